#include "sat/uSatEmuladorOffLine.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCadEmp.h"

#include "sat/uSatTanca.h"

const TPerfilSat& TSatEmuladorOffLine::Perfil()
{
    static const TPerfilSat perfil = [] {
        std::vector<TLigacaoFuncaoSat> ligacoes = TSatTanca::LigacoesTanca();
        ligacoes.back().MensagemAusente = "Erro ao carregar a função AtualizarSoftwareSAT";
        return TPerfilSat{
            "TSatEmuladorOffLine",
            "Emulador Off-Line",
            "00.06",
            "libsatsim.so",
            "DLL Sat.dll não localizada",
            ligacoes,
            TFormaRespostaSat::Utf8ParaAnsi,
            TFormaRespostaSat::Bytes,
        };
    }();
    return perfil;
}

TSatEmuladorOffLine::TSatEmuladorOffLine(const std::string& biblioteca) : TSatPadrao(Perfil(), biblioteca)
{
    // Only a usable emulator changes the company: when its library fails to
    // load, the terminal may go on without the fiscal device, and the real
    // CNPJ and state registration must stay for everything else it does.
    if (emitente) {
        emitente->EMPCGC = CNPJ_TESTE;
        emitente->EMPIE = IE_TESTE;
    }
}
