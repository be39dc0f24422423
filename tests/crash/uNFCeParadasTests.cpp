// The NFC-e roads stopped (SIGKILL) at every point, then started again, on
// a demo installation made an NFC-e terminal in production: the normal
// road, offline contingency sent later, the contingency copy of a send left
// unsure (its first note withdrawn), the re-issue under a new number and
// the rebuild of a note; and a stop during the start-up's settlement itself,
// followed by a second start (NFCeLiquidacaoParadas).
//
// A road is walked to its end once, by the first of its stops that runs. Its
// stops then start from copies taken on that walk, with the program frozen
// at each point (what it left on disk there is what a kill leaves), except
// on the copy road, and a sample of points is also stopped by a real kill.
//
// The driver (tools/crashdrive, "nfce") sells on the payment controller
// through the NFC-e issuer; the tax-authority simulator runs in this
// process, so it outlives the stopped program and tells what the authority
// holds. After the restart ("recuperar-nfce": the start-up's settlement,
// the pending sales confirmed again, the contingency list sent, the
// posting, the closing of the cash session):
// - the notes the authority holds as standing and the terminal's finished
//   sales match one to one, by key;
// - every finished sale has its authorised note and PDF, locally and in
//   the month's archive, and reached the back office once, with its items
//   and payments;
// - no sale is left signed, pending or finished twice, and the cash closes;
// - every note number the terminal's counter gave is held by a sale or was
//   listed as skipped and voided, and no number a standing sale holds was.

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "tools/demo/uInstalacaoDemo.h"

#include "tests/crash/uBancoDeTeste.h"
#include "tests/crash/uPilotoDeParadas.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/nfews/uSefazDeTeste.h"
#include "tests/support/uTestSupport.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPassos = 40;

// The simulator validates every message against the official schemas.
bool SharedDataAvailable() { return DirectoryExists(SharedDir() + "/schemas/nfe/PL_010_V1.30"); }
const char* const kEstradas[] = {"normal", "contingencia", "copia", "reemissao", "refazer"};

// The authority for one run: a simulator of its own (its state survives the
// stopped program), the installation pointed at it. The copy road's
// authority keeps its answers past the send's time-out.
struct TAutoridade {
    // pDados: the data folder of an authority to go on from (what it held),
    // empty for a new one.
    TAutoridade(const std::string& pPasta, const std::string& pEstrada, const std::string& pDados = {}) : sefaz(pDados)
    {
        const std::string pfx = pPasta + "empresa.pfx";
        WriteFileBytes(pfx, TPKITeste::Instancia().Empresa().Pfx);
        WriteFileBytes(pPasta + "sefaz.ini", "[SEFAZ]\nTABELA=" + sefaz.ArquivoTabela() + "\nCA=" + sefaz.ArquivoCA() +
                                                 "\nSCHEMAS=" + SharedDir() + "/schemas/nfe/PL_010_V1.30\nPFX=" + pfx +
                                                 "\nSENHA=" + TPKITeste::Instancia().Empresa().Senha +
                                                 "\nTIMEOUT=1500\nTIMEOUT_TRANSMISSAO=8000\n");
        if (std::string(pEstrada) == "copia") sefaz.Sim().DefinirFalha(TFalhaSefaz::SegurarResposta, 3000);
    }
    void Normalizar() { sefaz.Sim().DefinirFalha(TFalhaSefaz::Nenhuma); }
    TSefazDeTeste sefaz;
};

// The installation every run copies, and the checks after a restart.
class NFCeParadasBase : public ::testing::Test {
protected:
    // False when the suite cannot run here (its tests skip).
    static bool Preparar()
    {
        std::signal(SIGPIPE, SIG_IGN);
        if (TestPath("KIVO_CRASH_DRIVER").empty() || !SharedDataAvailable()) return false;
        pastas = new TTempFolder();
        modelo = pastas->File("modelo") + "/";
        for (const char* acao : {"preparar", "preparar-nfce"}) {
            TResultadoPiloto p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), acao, modelo}, 0);
            EXPECT_EQ(p.Saida, 0) << p.Texto;
            if (p.Saida != 0) return false;
        }
        return true;
    }
    static void Desfazer()
    {
        delete pastas;
        pastas = nullptr;
    }
    static std::string Copia(const std::string& nome, const std::string& origem = modelo)
    {
        const std::string destino = pastas->File(nome) + "/";
        fs::copy(origem, destino, fs::copy_options::recursive);
        EscreverIniDemo(destino);
        return destino;
    }
    // Whether a file of pCopia names pOrigem, the folder it was copied
    // from (a run on the copy would reach back into it), besides the two
    // settings files a copy writes for itself (the program's and the
    // authority's).
    static bool CitaAOrigem(const std::string& pCopia, const std::string& pOrigem)
    {
        std::string caminho = pOrigem;
        while (!caminho.empty() && caminho.back() == '/') caminho.pop_back();
        for (const auto& e : fs::recursive_directory_iterator(pCopia)) {
            if (!e.is_regular_file()) continue;
            const std::string nome = e.path().filename().string();
            if (nome == "KIVOSat.ini" || nome == "sefaz.ini") continue;
            if (ReadFileBytes(e.path().string()).find(caminho) != std::string::npos) return true;
        }
        return false;
    }

    static std::string Texto(TBanco& b, const std::string& sql)
    {
        TDataPacket p = b.Linhas(sql);
        return p.Rows.empty() || p.Rows[0][0].IsNull() ? std::string() : p.Rows[0][0].AsString();
    }

    static void Conferir(const std::string& pasta, TAutoridade& autoridade, const std::string& saida)
    {
        EXPECT_NE(saida.find("FECHAMENTO OK"), std::string::npos) << "the cash session closes";
        TBanco local(pasta + "LOCAL.FDB");
        TBanco ret(pasta + "ZIRADODU.FDB");

        EXPECT_EQ(local.Numero("select count(*) from VEND where STCOD = 35"), 0) << "no note left signed";
        EXPECT_EQ(local.Numero("select count(*) from VEND where STCOD <= 30 or (STCOD = 40 and SITREG = 'P')"), 0)
            << "no sale left pending";
        // A contingency copy's first row never stands beside its copy: its
        // note withdrawn or its number voided (posted afterwards as such).
        EXPECT_EQ(local.Numero("select count(*) from VEND where C2_NVENDA_COPIA_CONTINGENCIA > 0 and (SITREG <> '*'"
                               " or STCOD not in (55, 60, 90, 95))"),
                  0);

        TDataPacket vendas = local.Linhas(
            "select NVENDA, NCAIXA, CHAVE_ACESSO, C2_NFCE_TRANSMITIDO, DTVENDA from VEND where SITREG = 'V' and STCOD in"
            " (40, 50, 90, 95) and coalesce(C2_NVENDA_COPIA_CONTINGENCIA, 0) = 0 order by NVENDA");
        std::set<std::string> chaves;
        for (const auto& l : vendas.Rows) {
            const std::string n = l[0].AsString(), caixa = l[1].AsString();
            const std::string chave = l[2].IsNull() ? std::string() : l[2].AsString();
            SCOPED_TRACE("venda " + n);
            EXPECT_EQ(chave.size(), 44u);
            EXPECT_TRUE(chaves.insert(chave).second) << "one note, one sale";
            EXPECT_EQ(l[3].AsString(), "S") << "sent to the authority";
            const std::string k = " where NVENDA = " + n + " and NCAIXA = " + caixa;
            for (int tipo : {1, 2})
                EXPECT_EQ(
                    local.Numero("select count(*) from VEND_ARQUIVOS" + k + " and TIPCOD = " + std::to_string(tipo)), 1)
                    << "file kind " << tipo;
            const std::string xml = Texto(local, "select ARQUIVO from VEND_ARQUIVOS" + k + " and TIPCOD = 1");
            EXPECT_NE(xml.find("Id=\"NFe" + chave + "\""), std::string::npos) << "the stored note is the sale's";
            EXPECT_NE(xml.find("<protNFe"), std::string::npos) << "authorised";
            // The back office, once, with the sale's items and payments.
            EXPECT_EQ(ret.Numero("select count(*) from VEND" + k), 1);
            EXPECT_EQ(ret.Numero("select count(*) from VENPR" + k), local.Numero("select count(*) from VENPR" + k));
            EXPECT_GT(ret.Numero("select count(*) from VENPR" + k), 0);
            EXPECT_EQ(ret.Numero("select count(*) from VENTP" + k), local.Numero("select count(*) from VENTP" + k));
            EXPECT_GT(ret.Numero("select count(*) from VENTP" + k), 0);
            const std::string arquivo = pasta + "DBArquivos/DB" + FormatDateTime("yyyymm", l[4].AsDateTime()) + ".FDB";
            ASSERT_TRUE(FileExists(arquivo));
            TBanco mensal(arquivo);
            for (int tipo : {1, 2})
                EXPECT_EQ(
                    mensal.Numero("select count(*) from VEND_ARQUIVOS" + k + " and TIPCOD = " + std::to_string(tipo)),
                    1)
                    << "archived file kind " << tipo;
        }
        const std::vector<std::string> validas = autoridade.sefaz.Sim().NotasValidas();
        EXPECT_EQ(std::set<std::string>(validas.begin(), validas.end()), chaves)
            << "the authority's standing notes are the finished sales'";

        // Every number the terminal's counter gave (series 1) is held by a
        // sale or was voided from the list of skipped numbers, and none a
        // standing sale holds was listed or voided.
        EXPECT_EQ(local.Numero("select count(*) from NFCE_NUMERO_RESERVADO"), 0) << "no number left unaccounted";
        EXPECT_EQ(local.Numero("select count(*) from NFCE_NUMERO_PULADO"), 0) << "every skipped number voided";
        const int ultimo = int(ret.Numero("select H4_NFCE_NNF from CAIXAPDV where NRCAIXA = 1"));
        for (int n = 1; n <= ultimo; ++n) {
            const std::string numero = std::to_string(n);
            const bool comVenda =
                local.Numero("select count(*) from VEND where C2_NFCE_SERIE = 1 and (NRCUPFISCAL = " + numero +
                             " or C2_NRCUPFISCAL_CONTINGENCIA = " + numero + ")") > 0;
            const bool inutilizado =
                ret.Numero("select count(*) from NFCE_INUTILIZACAO where SERIE = 1 and NUMERO = " + numero) > 0;
            EXPECT_TRUE(comVenda || inutilizado) << "number " << n << " is neither held nor voided";
            if (inutilizado) {
                EXPECT_EQ(local.Numero("select count(*) from VEND where C2_NFCE_SERIE = 1 and NRCUPFISCAL = " + numero +
                                       " and SITREG = 'V' and STCOD in (40, 50, 90, 95)"),
                          0)
                    << "number " << n << " voided while a standing sale holds it";
            }
        }
    }

    static TTempFolder* pastas;
    static std::string modelo;
};

TTempFolder* NFCeParadasBase::pastas = nullptr;
std::string NFCeParadasBase::modelo;

// The copy road's authority still holds an answer at some of its points:
// what it holds goes on changing after a kill, so its stops are real kills
// on a road walked to the point. The other roads are walked once, frozen at
// each point while the installation and the authority's data are copied:
// each stop starts from its copy, and every fourth point is also stopped by
// a real SIGKILL on a road walked to it, which checks the copies against
// the kill they stand for.
bool CopiadaNosPontos(const std::string& pEstrada) { return pEstrada != "copia"; }
bool TambemMorta(int pPonto) { return pPonto % 4 == 1; }

class NFCeParadasTest : public NFCeParadasBase, public ::testing::WithParamInterface<std::tuple<const char*, int>> {
public:
    static void SetUpTestSuite()
    {
        if (!Preparar()) return;
        estradas = new std::map<std::string, TEstrada>();
    }
    static void TearDownTestSuite()
    {
        delete estradas;
        estradas = nullptr;
        Desfazer();
    }

protected:
    struct TEstrada {
        bool Percorrida = false;
        std::string Erro;  // why the whole road did not end as it must
        std::vector<std::string> Nomes;
        // Per point: the installation as the frozen program held it, with
        // the authority's data in "sefaz-dados" (absent: walked to it).
        std::map<int, std::string> Copias;
    };

    // Each road once to its end, by the first of its stops that runs (an
    // entry runs the stops of one road): its points, everything in place.
    static TEstrada& Estrada(const std::string& pEstrada)
    {
        TEstrada& e = (*estradas)[pEstrada];
        if (e.Percorrida) return e;
        e.Percorrida = true;
        const std::string pasta = Copia("inteira-" + pEstrada);
        TAutoridade autoridade(pasta, pEstrada);
        const std::vector<std::string> argumentos{TestPath("KIVO_CRASH_DRIVER"), "nfce", pasta, pEstrada};
        TResultadoPiloto r;
        if (CopiadaNosPontos(pEstrada)) {
            r = RodarPiloto(
                argumentos,
                [&](int k, const std::string&) {
                    const std::string copia = pastas->File(pEstrada + "-ponto" + std::to_string(k)) + "/";
                    fs::copy(pasta, copia, fs::copy_options::recursive);
                    fs::copy(autoridade.sefaz.PastaDados(), copia + "sefaz-dados", fs::copy_options::recursive);
                    if (CitaAOrigem(copia, pasta)) fs::remove_all(copia);
                    else
                        e.Copias[k] = copia;
                },
                120, true);
        } else {
            r = RodarPiloto(argumentos, 0);
        }
        if (r.Saida != 0) {
            e.Erro = "the whole " + pEstrada + " road failed:\n" + r.Texto;
            return e;
        }
        if (int(r.Nomes.size()) >= kMaxPassos) {
            e.Erro = "raise kMaxPassos";
            return e;
        }
        e.Nomes = r.Nomes;
        autoridade.Normalizar();
        TResultadoPiloto f = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "recuperar-nfce", pasta}, 0);
        if (f.Saida != 0) {
            e.Erro = "the restart after the whole " + pEstrada + " road failed:\n" + f.Texto;
            return e;
        }
        Conferir(pasta, autoridade, r.Texto + f.Texto);
        if (::testing::Test::HasFailure()) e.Erro = "the whole " + pEstrada + " road:\n" + r.Texto + f.Texto;
        return e;
    }

    static std::map<std::string, TEstrada>* estradas;
};

std::map<std::string, NFCeParadasTest::TEstrada>* NFCeParadasTest::estradas = nullptr;

TEST_P(NFCeParadasTest, StoppedAtThisPointEveryNoteEndsWithItsOneSale)
{
    if (TestPath("KIVO_CRASH_DRIVER").empty()) GTEST_SKIP() << "driver not built";
    REQUIRE_OFFICIAL_DATA();
    ASSERT_TRUE(estradas);
    const std::string estrada = std::get<0>(GetParam());
    const int k = std::get<1>(GetParam());
    const TEstrada& e = Estrada(estrada);
    ASSERT_TRUE(e.Erro.empty()) << e.Erro;
    if (k > int(e.Nomes.size())) GTEST_SKIP() << "the road has " << e.Nomes.size() << " points";
    SCOPED_TRACE(estrada + " parado em " + std::to_string(k) + " " + e.Nomes[size_t(k - 1)]);
    const auto copia = e.Copias.find(k);
    // How the stop was made, in the results: from a copy, a real kill, or both.
    RecordProperty("parada", copia == e.Copias.end() ? "kill" : TambemMorta(k) ? "copy+kill" : "copy");
    if (copia != e.Copias.end()) {
        SCOPED_TRACE("from the copy taken at the point");
        const std::string nome = estrada + std::to_string(k) + "-copia";
        const std::string pasta = Copia(nome, copia->second);
        const std::string dados = pastas->File(nome + "-sefaz");
        fs::copy(pasta + "sefaz-dados", dados, fs::copy_options::recursive);
        fs::remove_all(pasta + "sefaz-dados");
        fs::remove_all(copia->second);
        TAutoridade autoridade(pasta, estrada, dados);
        autoridade.Normalizar();
        TResultadoPiloto r = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "recuperar-nfce", pasta}, 0);
        ASSERT_EQ(r.Saida, 0) << r.Texto;
        Conferir(pasta, autoridade, r.Texto);
        if (::testing::Test::HasFailure()) ADD_FAILURE() << r.Texto;
        if (!TambemMorta(k)) return;
    }
    const std::string pasta = Copia(estrada + std::to_string(k));
    TAutoridade autoridade(pasta, estrada);
    TResultadoPiloto p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "nfce", pasta, estrada}, k);
    ASSERT_TRUE(p.Parado) << p.Texto;
    autoridade.Normalizar();
    TResultadoPiloto r = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "recuperar-nfce", pasta}, 0);
    ASSERT_EQ(r.Saida, 0) << r.Texto;
    Conferir(pasta, autoridade, r.Texto);
    if (::testing::Test::HasFailure()) ADD_FAILURE() << p.Texto << r.Texto;
}

// The start-up's settlement stopped in turn: a road stopped where it leaves
// a note the authority holds and the terminal does not (the normal road
// right after the authority's answer; the copy road with its copy posted and
// its first note standing; the copy road with the copy saved before its
// contingency, so that the start sends the copy on line and withdraws the
// first note as it finishes it), then the start stopped at each of its own
// points, then a second start that runs to its end.
struct TCasoLiquidacao {
    const char* nome;
    const char* estrada;
    const char* ponto;
    // The driver's start whose points are stopped: the settlement's, or
    // the settlement's and the pending sales' recovery's.
    const char* inicio;
};
const TCasoLiquidacao kCasosLiquidacao[] = {
    {"normal", "normal", "sat.venda.respondida", "recuperar-nfce-paradas"},
    {"copia", "copia", "venda.postada", "recuperar-nfce-paradas"},
    {"copia_em_linha", "copia", "pagamento.copia.confirmada", "recuperar-nfce-retomada"}};
constexpr int kMaxPassosLiquidacao = 40;

class NFCeLiquidacaoParadas : public NFCeParadasBase,
                              public ::testing::WithParamInterface<std::tuple<TCasoLiquidacao, int>> {
public:
    static void SetUpTestSuite()
    {
        if (!Preparar()) return;
        indices = new std::map<std::string, int>();
        bases = new std::map<std::string, std::string>();
        pontosLiquidacao = new std::map<std::string, std::vector<std::string>>();
        for (const TCasoLiquidacao& c : kCasosLiquidacao) {
            // Where the road stops, then the settlement's points after it.
            const std::string pasta = Copia(std::string("liquidacao-") + c.nome);
            TAutoridade autoridade(pasta, c.estrada);
            TResultadoPiloto r = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "nfce", pasta, c.estrada}, 0);
            ASSERT_EQ(r.Saida, 0) << r.Texto;
            const auto i = std::find(r.Nomes.begin(), r.Nomes.end(), c.ponto);
            ASSERT_NE(i, r.Nomes.end()) << c.ponto << " is no point of the " << c.estrada << " road";
            const int k = int(i - r.Nomes.begin()) + 1;
            (*indices)[c.nome] = k;
            const std::string parada = Copia(std::string("liquidacao-parada-") + c.nome);
            TAutoridade outra(parada, c.estrada);
            ASSERT_TRUE(RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "nfce", parada, c.estrada}, k).Parado);
            outra.Normalizar();
            // What the stop left (the installation and what the authority
            // holds), before any start touches it: every stop of the case
            // starts from a copy of it instead of walking the road to the
            // same point again. Kept only when nothing in it names its own
            // folder, so that a copy stands on its own.
            const std::string base = pastas->File(std::string("liquidacao-base-") + c.nome) + "/";
            fs::copy(parada, base, fs::copy_options::recursive);
            fs::copy(outra.sefaz.PastaDados(), base + "sefaz-dados", fs::copy_options::recursive);
            if (!CitaAOrigem(base, parada)) (*bases)[c.nome] = base;
            TResultadoPiloto f = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), c.inicio, parada}, 0);
            ASSERT_EQ(f.Saida, 0) << f.Texto;
            ASSERT_LT(int(f.Nomes.size()), kMaxPassosLiquidacao) << "raise kMaxPassosLiquidacao";
            ASSERT_GT(f.Nomes.size(), 0u) << "the settlement announces its points";
            (*pontosLiquidacao)[c.nome] = f.Nomes;
            Conferir(parada, outra, f.Texto);
            ASSERT_FALSE(::testing::Test::HasFailure()) << c.nome << ":\n" << f.Texto;
        }
    }
    static void TearDownTestSuite()
    {
        delete indices;
        indices = nullptr;
        delete bases;
        bases = nullptr;
        delete pontosLiquidacao;
        pontosLiquidacao = nullptr;
        Desfazer();
    }

protected:
    static std::map<std::string, int>* indices;
    // Per case: the installation as the road's stop left it, with the
    // authority's data in "sefaz-dados" (absent: each stop walks the road).
    static std::map<std::string, std::string>* bases;
    static std::map<std::string, std::vector<std::string>>* pontosLiquidacao;
};

std::map<std::string, int>* NFCeLiquidacaoParadas::indices = nullptr;
std::map<std::string, std::string>* NFCeLiquidacaoParadas::bases = nullptr;
std::map<std::string, std::vector<std::string>>* NFCeLiquidacaoParadas::pontosLiquidacao = nullptr;

TEST_P(NFCeLiquidacaoParadas, StoppedAgainAtStartUpTheNextStartStillSettlesEveryNote)
{
    if (TestPath("KIVO_CRASH_DRIVER").empty()) GTEST_SKIP() << "driver not built";
    REQUIRE_OFFICIAL_DATA();
    ASSERT_TRUE(pontosLiquidacao);
    const TCasoLiquidacao c = std::get<0>(GetParam());
    const int k = std::get<1>(GetParam());
    const std::vector<std::string>& pontos = (*pontosLiquidacao)[c.nome];
    if (k > int(pontos.size())) GTEST_SKIP() << "the settlement has " << pontos.size() << " points";
    SCOPED_TRACE(std::string(c.nome) + " em " + c.ponto + ", início parado em " + std::to_string(k) + " " +
                 pontos[size_t(k - 1)]);
    const std::string nome = std::string("liquidacao-") + c.nome + std::to_string(k);
    const auto base = bases->find(c.nome);
    std::string pasta;
    std::unique_ptr<TAutoridade> autoridade;
    TResultadoPiloto p;
    if (base != bases->end()) {
        // The road stopped where the case stops it, as the suite's set-up
        // left it: the installation and the authority's data copied.
        pasta = Copia(nome, base->second);
        const std::string dados = pastas->File(nome + "-sefaz");
        fs::copy(pasta + "sefaz-dados", dados, fs::copy_options::recursive);
        fs::remove_all(pasta + "sefaz-dados");
        autoridade = std::make_unique<TAutoridade>(pasta, c.estrada, dados);
    } else {
        pasta = Copia(nome);
        autoridade = std::make_unique<TAutoridade>(pasta, c.estrada);
        p = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "nfce", pasta, c.estrada}, (*indices)[c.nome]);
        ASSERT_TRUE(p.Parado) << p.Texto;
    }
    autoridade->Normalizar();
    TResultadoPiloto q = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), c.inicio, pasta}, k);
    ASSERT_TRUE(q.Parado) << q.Texto;
    TResultadoPiloto r = RodarPiloto({TestPath("KIVO_CRASH_DRIVER"), "recuperar-nfce", pasta}, 0);
    ASSERT_EQ(r.Saida, 0) << r.Texto;
    Conferir(pasta, *autoridade, r.Texto);
    if (::testing::Test::HasFailure()) ADD_FAILURE() << p.Texto << q.Texto << r.Texto;
}

INSTANTIATE_TEST_SUITE_P(Pontos, NFCeLiquidacaoParadas,
                         ::testing::Combine(::testing::ValuesIn(kCasosLiquidacao),
                                            ::testing::Range(1, kMaxPassosLiquidacao)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param).nome) + "_" + std::to_string(std::get<1>(i.param));
                         });

INSTANTIATE_TEST_SUITE_P(Pontos, NFCeParadasTest,
                         ::testing::Combine(::testing::ValuesIn(kEstradas), ::testing::Range(1, kMaxPassos)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param)) + "_" + std::to_string(std::get<1>(i.param));
                         });

}  // namespace
