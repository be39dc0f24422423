// What the tax-authority simulator keeps in its data folder: its state as
// the last start left it (estado.json) and the journal of each change since
// (estado-alteracoes.jsonl). A copy of the folder taken while the simulator
// runs is what a simulator killed at that moment leaves behind.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfews/uSefazDeTeste.h"
#include "tests/support/uPausasGravadas.h"
#include "tests/support/uTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::string kFilial = "11222333000262";  // a branch of the issuer, a recipient

std::string Diario(const std::string& pasta) { return pasta + "/estado-alteracoes.jsonl"; }

// What a simulator killed now leaves: its folder as it stands.
std::string Copiar(const std::string& de, const std::string& para)
{
    fs::remove_all(para);
    fs::copy(de, para, fs::copy_options::recursive);
    return para;
}

std::vector<std::string> Linhas(const std::string& texto)
{
    std::vector<std::string> r;
    for (size_t p = 0; p < texto.size();) {
        const size_t f = texto.find('\n', p);
        r.push_back(texto.substr(p, f == std::string::npos ? std::string::npos : f + 1 - p));
        if (f == std::string::npos) break;
        p = f + 1;
    }
    return r;
}

class SimuladorEstado : public ::testing::Test {
protected:
    void Configurar(TZUZuNFe& c, TSefazDeTeste& s, TpcnModeloDF modelo)
    {
        s.ConfigurarNFe(c, modelo, 5000, pasta.File("docs"));
    }

    NotaFiscal& Nota(TZUZuNFe& c, int nNF, const std::string& dest = {})
    {
        c.NotasFiscais().Clear();
        NotaFiscal& n = c.NotasFiscais().Add();
        PreencherNFCe(n.NFe(), CenarioCorpus("nfce-homologacao-ibscbs"));
        n.NFe().Ide.nNF = nNF;
        n.NFe().Ide.cNF = 10000000 + nNF;
        if (!dest.empty()) n.NFe().Dest.CNPJCPF = dest;
        return n;
    }

    TInfEvento& Evento(TZUZuNFe& c, TZUZuTipoEvento tipo, const std::string& chave)
    {
        c.EventoNFe().Evento.Clear();
        TInfEvento& e = c.EventoNFe().Evento.New()->InfEvento;
        e.CNPJ = "11222333000181";
        e.chNFe = chave;
        e.dhEvento = Now();
        e.tpEvento = tipo;
        return e;
    }

    // The issuer's and the recipient's documents in the national distribution.
    std::pair<int, int> Documentos(TSefazDeTeste& s)
    {
        TZUZuNFe d;
        Configurar(d, s, moNFe);
        int conta[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(d.DistribuicaoDFePorUltNSU(35, i == 0 ? "11222333000181" : kFilial, "0"));
            conta[i] = d.WebServices().DistribuicaoDFe().retDistDFeInt().docZip.Count();
        }
        return {conta[0], conta[1]};
    }

    TTerminalSaoPaulo sp;
    TTempFolder pasta;
};

TEST_F(SimuladorEstado, EveryAnsweredChangeOutlivesASimulatorKilledAfterIt)
{
    REQUIRE_OFFICIAL_DATA();
    auto sefaz = std::make_unique<TSefazDeTeste>(pasta.File("sefaz"));
    TZUZuNFe nfe;
    Configurar(nfe, *sefaz, moNFCe);

    // An NFC-e with a recipient, cancelled by the event service.
    NotaFiscal& n1 = Nota(nfe, 1, kFilial);
    ASSERT_TRUE(nfe.Enviar(1, false, true));
    const std::string cancelada = n1.NFe().infNFe.ID.substr(3);
    nfe.NotasFiscais().Clear();
    TInfEvento& c = Evento(nfe, teCancelamento, cancelada);
    c.detEvento.nProt = sefaz->Sim().ProtocoloDe(cancelada);
    c.detEvento.xJust = "Venda cancelada pelo cliente";
    ASSERT_TRUE(nfe.EnviarEvento(1));
    ASSERT_EQ(nfe.EventoNFe().Evento[0]->RetInfEvento.cStat, 135);
    const std::string protCanc = nfe.EventoNFe().Evento[0]->RetInfEvento.nProt;
    // A voided range.
    ASSERT_TRUE(nfe.Inutilizar("11222333000181", "Numero pulado pelo sistema", 2025, 1, 40, 41));
    const std::string protInut = nfe.WebServices().Inutilizacao().Protocolo;
    const std::string aposInutilizar = Copiar(pasta.File("sefaz"), pasta.File("apos-inutilizar"));

    // An NF-e batch, the folder taken while it is polled: after its first
    // query answered "in processing".
    TZUZuNFe lote;
    Configurar(lote, *sefaz, moNFe);
    NotaFiscal& n2 = Nota(lote, 2);
    std::string copia;
    {
        TPausasGravadas pausas;
        pausas.AoPausar = [&](int) {
            if (copia.empty()) copia = Copiar(pasta.File("sefaz"), pasta.File("morto"));
        };
        ASSERT_TRUE(lote.Enviar(7, false, false));
    }
    ASSERT_FALSE(copia.empty());
    const std::string emLote = n2.NFe().infNFe.ID.substr(3);
    const std::string recibo = lote.WebServices().Enviar().Recibo;

    struct TVisto {
        std::vector<std::string> validas;
        std::string prot1, prot2, dig2;
        std::pair<int, int> documentos;
    };
    auto ver = [&](TSefazDeTeste& s) {
        return TVisto{s.Sim().NotasValidas(), s.Sim().ProtocoloDe(cancelada), s.Sim().ProtocoloDe(emLote),
                      s.Sim().DigValDe(emLote), Documentos(s)};
    };
    const TVisto antes = ver(*sefaz);
    EXPECT_EQ(antes.validas, std::vector<std::string>{emLote});
    EXPECT_EQ(antes.documentos, std::make_pair(3, 2));  // two notes and the cancellation; summary and cancellation
    sefaz.reset();

    // The simulator on what the kill left.
    TSefazDeTeste depois(copia);
    EXPECT_TRUE(FileExists(copia + "/estado.json"));
    EXPECT_EQ(ReadFileBytes(Diario(copia)), "") << "the journal is emptied at the start";
    const TVisto visto = ver(depois);
    EXPECT_EQ(visto.validas, antes.validas);
    EXPECT_EQ(visto.prot1, antes.prot1);
    EXPECT_EQ(visto.prot2, antes.prot2);
    EXPECT_EQ(visto.dig2, antes.dig2);
    EXPECT_EQ(visto.documentos, antes.documentos);
    Configurar(nfe, depois, moNFCe);
    TNFeConsulta& consulta = nfe.WebServices().Consulta();
    nfe.NotasFiscais().Clear();
    consulta.SetNFeChave("NFe" + cancelada);
    EXPECT_TRUE(consulta.Executar());
    EXPECT_EQ(consulta.cStat, 101) << "the cancellation is kept with its note";
    TNFeInutilizacao& inut = nfe.WebServices().Inutilizacao();
    EXPECT_NE(OutcomeOf([&] { nfe.Inutilizar("11222333000181", "Numero pulado pelo sistema", 2025, 1, 40, 41); }),
              "<no exception>");
    EXPECT_EQ(inut.cStat, 563);
    // The batch goes on from the one query it had answered.
    Configurar(lote, depois, moNFe);
    {
        TPausasGravadas pausas;
        TNFeRetRecepcao& ret = lote.WebServices().Retorno();
        ret.Clear();
        ret.Recibo = recibo;
        EXPECT_TRUE(ret.Executar());
        EXPECT_EQ(ret.NFeRetorno().cStat, 104);
        EXPECT_EQ(ret.Protocolo, antes.prot2);
        EXPECT_EQ(pausas.Pausas, std::vector<int>{1000}) << "105 once more, then 104";
    }
    // Protocols go on past every one handed out, the voiding's too.
    const std::string protNovo = depois.Sim().RegistrarCancelamento(emLote);
    EXPECT_GT(protNovo, std::max(protCanc, protInut));
    EXPECT_GT(protNovo, antes.prot2);

    // Killed right after the voiding: its protocol is not handed out again.
    {
        TSefazDeTeste s(aposInutilizar);
        EXPECT_GT(s.Sim().RegistrarCancelamento(cancelada), protInut);
    }

    // And once more from the state the start wrote, with the changes since.
    depois.Sim().Parar();
    TSefazDeTeste terceiro(Copiar(copia, pasta.File("terceiro")));
    EXPECT_EQ(terceiro.Sim().NotasValidas(), std::vector<std::string>{});
    EXPECT_EQ(terceiro.Sim().ProtocoloDe(emLote), antes.prot2);
    EXPECT_EQ(Documentos(terceiro), std::make_pair(4, 2));
}

// Three notes authorised by an older simulator, whose whole state was its
// estado.json. One of them carries a cancellation registered back then.
const std::string kNota123 = "35251211222333000181650010000001231000001239";
const std::string kNota124 = "35251211222333000181650010000001241000001244";
const std::string kNota125 = "35251211222333000181650010000001251000001259";

std::string EstadoAntigo()
{
    std::string notas;
    for (const std::string& k : {kNota123, kNota124, kNota125}) {
        const std::string eventos = k == kNota125 ? "[\"<procEventoNFe versao=\\\"1.00\\\"><evento><infEvento>"
                                                    "<tpEvento>110111</tpEvento></infEvento></evento><retEvento>"
                                                    "<infEvento><cStat>135</cStat></infEvento></retEvento>"
                                                    "</procEventoNFe>\"]"
                                                  : "[]";
        notas += std::string(notas.empty() ? "" : ",") + "\"" + k + "\":{\"nProt\":\"135250000000" + k.substr(31, 3) +
                 "\",\"dhRecbto\":\"2025-12-10T10:00:05-03:00\",\"digVal\":\"abc=\",\"tpAmb\":\"2\",\"cStat\":\"100\","
                 "\"xMotivo\":\"Autorizado o uso da NF-e\",\"eventos\":" +
                 eventos + ",\"xml\":\"<NFe/>\"}";
    }
    return "{\n \"sequencia\": 125,\n \"notas\": {" + notas +
           "},\n \"lotes\": {\"351000000000126\": {\"tpAmb\": \"2\", \"cUF\": \"35\", \"consultas\": 2, \"cStat\": 104,"
           " \"protocolos\": []}},\n \"inutilizacoes\": [\"35|25|11222333000181|65|1|40|41\"],\n"
           " \"distribuicao\": {\"11222333000181\": [{\"schema\": \"procNFe_v4.00.xsd\", \"chave\": \"" +
           kNota123 + "\", \"xml\": \"<nfeProc/>\"}]}\n}";
}

TEST(SimuladorEstadoAntigo, AnOlderSimulatorsFolderLoadsAndGoesOn)
{
    TTempFolder pasta;
    const std::string dados = pasta.File("sefaz");
    ForceDirectories(dados);
    WriteFileBytes(dados + "/estado.json", EstadoAntigo());
    {
        TSefazDeTeste sefaz(dados);
        EXPECT_EQ(ReadFileBytes(dados + "/estado.json"), EstadoAntigo()) << "nothing to apply: left as it was";
        EXPECT_EQ(sefaz.Sim().NotasValidas(), (std::vector<std::string>{kNota123, kNota124}));
        EXPECT_EQ(sefaz.Sim().ProtocoloDe(kNota124), "135250000000124");
        EXPECT_EQ(sefaz.Sim().DigValDe(kNota124), "abc=");
        // The protocol sequence goes on from the older one's.
        EXPECT_EQ(sefaz.Sim().RegistrarCancelamento(kNota124).substr(5), "0000000126");
    }
    TSefazDeTeste outra(dados);
    EXPECT_EQ(outra.Sim().NotasValidas(), std::vector<std::string>{kNota123});
    EXPECT_EQ(outra.Sim().RegistrarCancelamento(kNota123).substr(5), "0000000127");
}

// A journal of two cancellations, then what a stop may have done to it.
TEST(SimuladorEstadoAntigo, AJournalsTornLastLineIsIgnored)
{
    TTempFolder pasta;
    const std::string base = pasta.File("base");
    ForceDirectories(base);
    WriteFileBytes(base + "/estado.json", EstadoAntigo());
    std::string prot124;
    {
        TSefazDeTeste sefaz(base);
        sefaz.Sim().RegistrarCancelamento(kNota123);
        prot124 = sefaz.Sim().RegistrarCancelamento(kNota124);
    }
    const std::string diario = ReadFileBytes(Diario(base));
    const std::vector<std::string> linhas = Linhas(diario);
    ASSERT_EQ(linhas.size(), 2u);
    ASSERT_EQ(linhas[1].back(), '\n');

    const struct {
        const char* nome;
        std::string diario;
        std::vector<std::string> validas;
        std::string protocolo;  // the next one handed out
    } casos[] = {
        {"whole", diario, {}, "0000000128"},
        {"last line cut in its middle",
         linhas[0] + linhas[1].substr(0, linhas[1].size() / 2),
         {kNota124},
         "0000000127"},
        {"last line without its end", diario.substr(0, diario.size() - 1), {kNota124}, "0000000127"},
        {"zeros after the last line", diario + std::string(4096, '\0'), {}, "0000000128"},
        {"empty", "", {kNota123, kNota124}, "0000000126"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string dados = Copiar(base, pasta.File("caso"));
        WriteFileBytes(Diario(dados), c.diario);
        std::string prot;
        {
            TSefazDeTeste sefaz(dados);
            EXPECT_EQ(sefaz.Sim().NotasValidas(), c.validas);
            EXPECT_EQ(ReadFileBytes(Diario(dados)), "");
            // A change after the torn line is read back whole.
            prot = sefaz.Sim().RegistrarCancelamento(kNota124);
            EXPECT_EQ(prot.substr(5), c.protocolo);
        }
        TSefazDeTeste outra(dados);
        const std::vector<std::string> restam = c.validas.empty() || c.validas == std::vector<std::string>{kNota124}
                                                    ? std::vector<std::string>{}
                                                    : std::vector<std::string>{kNota123};
        EXPECT_EQ(outra.Sim().NotasValidas(), restam);
        EXPECT_EQ(outra.Sim().ProtocoloDe(kNota124), "135250000000124");
    }

    // A line that cannot be read before others that can is no torn write:
    // the start refuses the folder instead of losing what follows.
    const std::string dados = Copiar(base, pasta.File("danificado"));
    const std::string danificado = "{\"n\":1,\"tipo\":\"evento\",\"cha\n" + linhas[1];
    WriteFileBytes(Diario(dados), danificado);
    std::string erro;
    try {
        TSefazDeTeste s(dados);
    } catch (const std::exception& e) {
        erro = e.what();
    }
    EXPECT_NE(erro.find("danificado na linha 1"), std::string::npos) << erro;
    EXPECT_EQ(ReadFileBytes(Diario(dados)), danificado) << "left as it was";
}

}  // namespace
