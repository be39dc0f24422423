#include "tools/demo/uInstalacaoDemo.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

// kivo-demo-setup [--nfce [--schemas <pasta>] [--certificado <arquivo.pfx>
//                  --senha <senha>] | --cartao] [--descartavel] <pasta>
// creates the demo installation the program runs on with
// `KIVOSat --folder <pasta>`. --descartavel writes the databases without
// forced writes: faster, for installations thrown away afterwards (tests);
// a crash may then corrupt them.
namespace {

int Uso()
{
    std::fprintf(stderr,
                 "uso: kivo-demo-setup [--nfce [--schemas <pasta>] [--certificado <arquivo.pfx> --senha <senha>]"
                 " | --cartao] [--descartavel] <pasta>\n"
                 "  (sem modo)     terminal SAT com o simulador SAT\n"
                 "  --nfce         terminal NFC-e (homologação) com o simulador da SEFAZ; --schemas indica a pasta\n"
                 "                 do pacote oficial de schemas da NF-e (PL_010_V1.30)\n"
                 "  --cartao       terminal SAT com pagamentos em cartão pelo simulador TEF (SiTef)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string pasta, schemas, certificado, senha;
    TModoDemo modo = TModoDemo::Sat;
    bool descartavel = false, temSenha = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto valor = [&](std::string& destino) {
            if (i + 1 >= argc) return false;
            destino = argv[++i];
            return true;
        };
        if (a == "--descartavel") {
            descartavel = true;
        } else if (a == "--nfce" || a == "--cartao") {
            if (modo != TModoDemo::Sat) return Uso();
            modo = a == "--nfce" ? TModoDemo::NFCe : TModoDemo::Cartao;
        } else if (a == "--schemas") {
            if (!valor(schemas)) return Uso();
        } else if (a == "--certificado") {
            if (!valor(certificado)) return Uso();
        } else if (a == "--senha") {
            if (!valor(senha)) return Uso();
            temSenha = true;
        } else if (!a.empty() && a[0] != '-' && pasta.empty()) {
            pasta = a;
        } else {
            return Uso();
        }
    }
    if (pasta.empty()) return Uso();
    if (modo != TModoDemo::NFCe && (!schemas.empty() || !certificado.empty() || temSenha)) {
        std::fprintf(stderr, "kivo-demo-setup: --schemas, --certificado e --senha valem só com --nfce\n");
        return 2;
    }
    if (!certificado.empty() && !temSenha) {
        std::fprintf(stderr, "kivo-demo-setup: informe a senha do certificado com --senha\n");
        return 2;
    }
    try {
        TOpcoesDemo opcoes = OpcoesDemoPadrao(pasta, modo);
        opcoes.GravacaoForcada = !descartavel;
        opcoes.PastaSchemas = schemas;
        opcoes.Certificado = certificado;
        opcoes.SenhaCertificado = senha;
        CriarInstalacaoDemo(opcoes);
    } catch (const std::exception& e) {
        // The program's messages break lines with carriage returns, which
        // on a terminal would write each line over the one before.
        std::string mensagem = e.what();
        std::replace(mensagem.begin(), mensagem.end(), '\r', '\n');
        std::fprintf(stderr, "kivo-demo-setup: %s\n", mensagem.c_str());
        return 1;
    }
    std::printf("Instalação de demonstração criada em %s (modo %s)\n", pasta.c_str(), NomeModoDemo(modo));
    std::printf("Operador: %s (código 01, senha 1234); supervisor: %s (código 02, senha 9999)\n", LoginOperadorDemo,
                LoginSupervisorDemo);
    return 0;
}
