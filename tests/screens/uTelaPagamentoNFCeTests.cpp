// "Confirma" on an NFC-e terminal, through the real sale and payment
// screens with the scripted NFC-e issuer as fiscal driver, the real
// contingency switch of the NFC-e business object and the card-program
// simulator: the authorised note, the contingency question (before the send
// on a terminal already in contingency, after a tax authority that could not
// be reached), the copy sent in contingency that keeps the payment rows and
// card records, the notes of unknown outcome that stay at 35 with their
// payments and charges, rejections and failures that go back to payment.

#include "platform/db/uClientDataSet.h"
#include "platform/uFiles.h"

#include "persistence/uDBCommand.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uDMTBs.h"
#include "sale/uIVendasPendentes.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelVenda.h"
#include "sale/uTipoSat.h"
#include "sale/uVendaCopiaContingencia.h"

#include "sat/uIContingenciaNFCe.h"
#include "sat/uZUZuNFeAdaptador.h"

#include "nfce/report/uInstalarZUZuNFeDANFCEFR.h"
#include "nfce/uBLLNFCe.h"

#include "devices/printing/uDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFClientSiTefDiscado.h"
#include "devices/tef/uTEFProxy.h"
#include "devices/tef/uTEF_Helpers.h"
#include "devices/tef/uTEF_NTK_PayGo_Discado.h"

#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uControllerPendente.h"
#include "screens/sale/uViewPagamento3.h"

#include "tools/tefsim/uSimuladorTEF.h"

#include "tests/screens/uTelaVendaFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"
#include "tests/support/sat/uSatNFCeRoteirizado.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

using TDesfecho = TSatNFCeRoteirizado::TDesfecho;

// Parameters 303 (rule of the whole-sale discount) and 307 (the credit
// wallet), and the sale screen's keys of cash ("D") and card ("C", calls
// the card program).
const char* const kCarteiras = R"(
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (303, 'Desconto no fechamento', 1, '1', 'x', 1);
INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID) VALUES (307, 'Carteira credito', 1, '9', 'x', 1);
UPDATE CADCAR SET TECLAPDV = 'D' WHERE CARCOD = 1;
UPDATE CADCAR SET TECLAPDV = 'C' WHERE CARCOD = 2;
)";

const char* const kArroz = "7890000000011";  // 25,90

// Every status a sale's row took, in order, and every payment row
// inserted with its sale.
const char* const kHistoricoVend = R"(
CREATE TABLE VEND_HISTORICO (SEQ INTEGER NOT NULL, NVENDA INTEGER, STCOD INTEGER);
CREATE GENERATOR GEN_VEND_HISTORICO;
SET TERM ^ ;
CREATE TRIGGER VEND_HISTORICO_AIU FOR VEND AFTER INSERT OR UPDATE AS
BEGIN
  IF (INSERTING OR NEW.STCOD IS DISTINCT FROM OLD.STCOD) THEN
    INSERT INTO VEND_HISTORICO VALUES (GEN_ID(GEN_VEND_HISTORICO, 1), NEW.NVENDA, NEW.STCOD);
END^
CREATE TABLE VENTP_HISTORICO (VENTP_ID INTEGER, NVENDA INTEGER)^
CREATE TRIGGER VENTP_HISTORICO_AI FOR VENTP AFTER INSERT AS
BEGIN
  INSERT INTO VENTP_HISTORICO VALUES (NEW.VENTP_ID, NEW.NVENDA);
END^
SET TERM ; ^
)";

// Writes of one table refused by the database, as a full disk would.
std::string Recusar(const std::string& tabela)
{
    return "CREATE EXCEPTION E_RECUSA_" + tabela + " 'gravação recusada em " + tabela +
           "';\n"
           "SET TERM ^ ;\n"
           "CREATE TRIGGER RECUSA_" +
           tabela + " FOR " + tabela +
           " BEFORE INSERT OR UPDATE AS\n"
           "BEGIN EXCEPTION E_RECUSA_" +
           tabela +
           "; END^\n"
           "SET TERM ; ^\n";
}

const std::string kPergunta = "Falha na comunicação com a SEFAZ,\r\nDeseja emitir este cupom em contingência?";

int TeclaQt(char c) { return Qt::Key_A + (c - 'A'); }

// The contingency question answered from a queue of its own (the card
// programs' notices share its caption); every other box as the sale
// screen's tests answer it.
class TCaixasNFCe : public TCaixasVenda {
public:
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override
    {
        if (text != kPergunta) return TCaixasVenda::MessageBox(text, caption, type, buttons, defaultButton);
        Caixas.push_back({text, caption, type, buttons});
        Padroes.push_back(defaultButton == mbNo && buttons == mbYesNo && type == mtConfirmation);
        if (Contingencia.empty()) return defaultButton == mbYes ? mrYes : mrNo;
        const TModalResult r = Contingencia.front();
        Contingencia.erase(Contingencia.begin());
        return r;
    }
    std::vector<TModalResult> Contingencia;
    // Per question: Yes/No, question icon, No by default.
    std::vector<bool> Padroes;
};

class TelaPagamentoNFCe : public TTelaVendaTest {
protected:
    void SetUp() override
    {
        TTelaVendaTest::SetUp();
        if (IsSkipped()) return;
        caixasVenda = caixasNFCe;
        caixas = caixasNFCe;
        SetOperatorDialogs(caixas);
        TTestDatabases::Exec(db.BackOffice(), kCarteiras);
        TTestDatabases::Exec(db.Local(), kHistoricoVend);
        DMTBs = nullptr;
        tbs = std::make_unique<TDMTBs>(&db.BackOffice());
        tbs->DataModuleCreate();
        DMTBs = tbs.get();
        telas.PagamentoReal = true;

        emitente->EMPCGC = "11222333000181";
        emitente->EMPIE = "111111111111";
        emitente->EMPNOME = "EMPRESA DE TESTE LTDA";
        if (!MenssagensDoSistema) MenssagensDoSistema = std::make_shared<TStringList>();
        impressora = gravadora;
        TImpressoraProxyPadrao::SetPausa([](int) {});
        impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        const char* bin = std::getenv("KIVO_BINARY_DIR");
        DMFastReport = std::make_shared<TDMFastReport>(std::string(bin ? bin : ".") + "/app/");
        // The NFC-e receipt's template beside the program.
        std::filesystem::copy_file(std::string(bin ? bin : ".") + "/app/DANFeNFCe5_00.fr3",
                                   ProgramFolder() + "DANFeNFCe5_00.fr3",
                                   std::filesystem::copy_options::overwrite_existing);
        SetPausaPagamento([](int) {});
        ValorMaximoVenda = 100000;

        // The NF-e component reads the issuer's notes; the report module's
        // NFC-e receipt makes their PDF.
        InstalarZUZuNFe();
        InstalarZUZuNFeDANFCEFR();
        emissor = std::make_shared<TSatNFCeRoteirizado>(&db.Local(), &db.BackOffice());
        sat = emissor;
        MarcarSatNFCe(emissor);
        caixaPDV->SetH4_NFCE_TPEMIS(1);
        SetContingenciaNFCe(&TBLLNFCe::GetInstance(&db.BackOffice(), &db.Local()));
    }
    void TearDown() override
    {
        SetContingenciaNFCe(nullptr);
        TBLLNFCe::LiberarInstancia();
        MarcarSatNFCe(nullptr);
        emissor.reset();
        SetZUZuNFeFactory(nullptr);
        SetZUZuNFeDANFCEFRFactory(nullptr);
        SetPausaPagamento(nullptr);
        DMFastReport.reset();
        TEFProxy.reset();
        TEF.reset();
        impressoraProxy.reset();
        impressora.reset();
        TTEF_Helpers::SetPausa(nullptr);
        TImpressoraProxyPadrao::SetPausa(nullptr);
        sim.reset();
        TTelaVendaTest::TearDown();
    }

    // The card program on the simulator: client 1 (SiTef) or 3 (PayGo),
    // approving every card payment.
    void CartaoCliente(int cliente)
    {
        const std::string req = pastas.Path() + "req", resp = pastas.Path() + "resp";
        ForceDirectories(req);
        ForceDirectories(resp);
        caixaPDV->H4_V9_ID = cliente;
        caixaPDV->H4_TEF_PASTA_REQ = req;
        caixaPDV->H4_TEF_PASTA_RESP = resp;
        sim = std::make_unique<TSimuladorTEF>(req, resp);
        TTEF_Helpers::SetPausa([this](int ms) { sim->Avancar(ms); });
        if (cliente == 1) {
            TEF = std::make_shared<TTEFClientSiTefDiscado>(&db.Local(), &db.BackOffice());
            sim->Padrao("CRT", RoteiroSiTef::Aprovada());
        } else {
            const std::string ini = pastas.File("KIVOSat.ini");
            WriteFileBytes(ini, "[TEF_PAYGO]\nRAZAO_SOCIAL=LOJA TESTE\nNOME_AUTOMACAO=KIVOSAT\n"
                                "REGISTRO_CERTIFICACAO=123\n");
            TEF = std::make_shared<TTEF_NTK_PayGo_Discado>(&db.Local(), &db.BackOffice(), ini);
            sim->Padrao("CRT", RoteiroPayGo::Aprovada());
        }
        TEFProxy = std::make_shared<TTEFProxy>(&db.Local(), &db.BackOffice());
    }
    void SemCartao()
    {
        caixaPDV->H4_V9_ID = 0;
        TEFProxy.reset();
        TEF.reset();
        sim.reset();
        TTEF_Helpers::SetPausa(nullptr);
    }

    // Sells two rices on the real sale screen, pays them (cash 60,00 or all
    // on the card), runs antesDeConfirmar, presses "Confirma" and runs naTela
    // on the payment screen after it (still open or closed), depois on the sale screen once the
    // payment screen has gone. A screen left open is a test failure.
    void Vender(bool cartao, std::function<void()> antesDeConfirmar, std::function<void(TfViewPagamento3&)> naTela,
                std::function<void(TfViewVenda3&, TControllerVenda&)> depois)
    {
        nvenda = 0;
        bool aberta = false;
        EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& c) {
                      Digitar(tela, kArroz);
                      Digitar(tela, kArroz);
                      ASSERT_TRUE(c.Venda());
                      nvenda = c.Venda()->NVENDA;
                      Erros();
                      WhenModal([&](QWidget* m) {
                          auto* p = qobject_cast<TfViewPagamento3*>(m);
                          ASSERT_NE(p, nullptr) << m->windowTitle().toStdString();
                          aberta = true;
                          ProcessEvents();
                          // The whole sale on the card, or a 60,00 note: Enter
                          // takes it and moves the focus to "Confirma".
                          p->edtValor->setFocus();
                          SendKey(p->edtValor, Qt::Key_Delete);
                          TypeText(p->edtValor, cartao ? "51,80" : "60");
                          SendKey(p->edtValor, Qt::Key_Return);
                          ASSERT_TRUE(p->btnConfirmar->isEnabled());
                          if (antesDeConfirmar) antesDeConfirmar();
                          SendKey(p->btnConfirmar, Qt::Key_Return);
                          if (naTela) naTela(*p);
                          if (!p->isVisible()) return;
                          ADD_FAILURE() << "the payment screen did not close";
                          p->SetEventos(TEventosViewPagamento{});
                          p->Fechar();
                      });
                      SendKey(tela.edtComando, TeclaQt(cartao ? 'C' : 'D'), Qt::NoModifier,
                              QString(QChar(cartao ? 'C' : 'D')));
                      if (depois) depois(tela, c);
                      Sair(tela, c, telas);
                  }),
                  "");
        EXPECT_TRUE(aberta) << "the payment screen did not open: " << ::testing::PrintToString(Caixas("..:ERRO:..", 0));
    }

    int Local(const std::string& sql) { return TTestDatabases::Valor(db.Local(), sql).AsInteger(); }
    std::string Linhas(const std::string& sql) { return TTestDatabases::Linhas(db.Local(), sql); }
    std::string Historico(int n)
    {
        std::string h;
        ICommandPtr cmd = db.Local().CreateCommand();
        cmd->SetCommandText("SELECT STCOD FROM VEND_HISTORICO WHERE NVENDA = " + std::to_string(n) + " ORDER BY SEQ");
        for (const auto& r : cmd->ExecuteReader().Rows) h += (h.empty() ? "" : " ") + r[0].AsString();
        return h;
    }
    std::vector<std::string> Caixas(const std::string& titulo, size_t desde) const
    {
        std::vector<std::string> r;
        for (size_t i = desde; i < caixas->Caixas.size(); ++i)
            if (caixas->Caixas[i].titulo == titulo) r.push_back(caixas->Caixas[i].texto);
        return r;
    }
    // Payment ids of a sale, in order.
    std::string Pagamentos(int n)
    {
        return Linhas("SELECT VENTP_ID FROM VENTP WHERE NVENDA = " + std::to_string(n) + " ORDER BY VENTP_ID");
    }

    TTempFolder pastas;
    std::unique_ptr<TSimuladorTEF> sim;
    std::shared_ptr<TImpressoraGravadora> gravadora = std::make_shared<TImpressoraGravadora>();
    std::shared_ptr<TSatNFCeRoteirizado> emissor;
    std::shared_ptr<TCaixasNFCe> caixasNFCe = std::make_shared<TCaixasNFCe>();
    int nvenda = 0;
};

bool Contem(const std::vector<std::string>& textos, const std::string& parte)
{
    for (const std::string& t : textos)
        if (t.find(parte) != std::string::npos) return true;
    return false;
}

// Each row of the confirmation on an NFC-e terminal: the statuses of the
// sale (and of its contingency copy), the note's number and key, the
// journal, the cash movements, the card records against the card
// simulator's ledger, the terminal's emission type and the screens; then,
// as a restarted program sees it over new connections: the sale of unknown
// outcome still at 35 with its payments and waiting charge, the copy with
// the first row's payment ids and card record, the marked first row kept
// out of the pending list and of what the closing waits for.
TEST_F(TelaPagamentoNFCe, TheMatrixOfTheConfirmation)
{
    struct TCaso {
        const char* nome;
        int cliente;  // card client (0: cash)
        int tpEmisAntes;
        std::vector<TDesfecho> roteiro;
        std::vector<TModalResult> respostas;  // to the contingency question
        bool recusarFinalizacao;
        // expected
        int perguntas;
        bool fechou;
        const char* mensagem;     // in an error box or the "ERRO" box ("" none at all)
        const char* historico;    // of the first row
        bool numerada, comChave;  // the first row's note number and key
        int pagamentosPrimeira;   // payment rows left on the first row
        bool copia;
        const char* historicoCopia;
        int tpEmisNota;              // emission type of the note issued (0: none)
        int movimentos;              // cash movements of the sale holding the payments
        int sucessos;                // "06000" replies in the journal (first row and copy)
        int tpEmisDepois;            // the terminal's emission type afterwards
        int confirmadas, pendentes;  // at the card simulator
        const char* display;         // part of the sale screen's display ("" not looked at)
    };
    const std::string rejeicao = TSatNFCeRoteirizado::TextoRejeicao;
    const TCaso casos[] = {
        {"authorised, cash",
         0,
         1,
         {},
         {},
         false,
         0,
         true,
         "",
         "10 20 25 35 40",
         true,
         true,
         1,
         false,
         "",
         1,
         1,
         1,
         1,
         0,
         0,
         "TROCO 8,20"},
        {"authorised, SiTef",
         1,
         1,
         {},
         {},
         false,
         0,
         true,
         "",
         "10 20 25 35 40",
         true,
         true,
         1,
         false,
         "",
         1,
         1,
         1,
         1,
         1,
         0,
         ""},
        {"No when already in contingency",
         1,
         9,
         {},
         {mrNo},
         false,
         1,
         false,
         "Não foi possível emitir documento fiscal",
         "10 20 25 20",
         false,
         false,
         1,
         false,
         "",
         0,
         0,
         0,
         9,
         0,
         1,
         ""},
        {"Yes when already in contingency",
         3,
         9,
         {},
         {mrYes},
         false,
         1,
         true,
         "",
         "10 20 25 35 40",
         true,
         true,
         1,
         false,
         "",
         9,
         1,
         1,
         9,
         1,
         0,
         ""},
        {"a rejection keeps the number",
         3,
         1,
         {TDesfecho::Rejeitar},
         {},
         false,
         0,
         false,
         rejeicao.c_str(),
         "10 20 25 35 20",
         true,
         false,
         1,
         false,
         "",
         0,
         0,
         0,
         1,
         0,
         1,
         ""},
        {"a failure before 35",
         1,
         1,
         {TDesfecho::FalharAntesDe35},
         {},
         false,
         0,
         false,
         TSatNFCeRoteirizado::TextoFalhaAntes,
         "10 20 25 20",
         false,
         false,
         1,
         false,
         "",
         0,
         0,
         0,
         1,
         0,
         1,
         ""},
        {"12002 and No, SiTef",
         1,
         1,
         {TDesfecho::Sefaz12002},
         {mrNo},
         false,
         1,
         true,
         "",
         "10 20 25 35",
         true,
         true,
         1,
         false,
         "",
         0,
         0,
         0,
         1,
         0,
         1,
         ""},
        {"12007 and No, PayGo",
         3,
         1,
         {TDesfecho::Sefaz12007},
         {mrNo},
         false,
         1,
         true,
         "",
         "10 20 25 35",
         true,
         true,
         1,
         false,
         "",
         0,
         0,
         0,
         1,
         0,
         1,
         ""},
        {"12030 after 35, SiTef",
         1,
         1,
         {TDesfecho::Sefaz12030},
         {},
         false,
         0,
         true,
         "Erro Interno: 12030",
         "10 20 25 35",
         true,
         false,
         1,
         false,
         "",
         0,
         0,
         0,
         1,
         0,
         1,
         ""},
        {"12031 after 35, cash",
         0,
         1,
         {TDesfecho::Sefaz12031},
         {},
         false,
         0,
         true,
         "Erro Interno: 12031",
         "10 20 25 35",
         true,
         false,
         1,
         false,
         "",
         0,
         0,
         0,
         1,
         0,
         0,
         ""},
        {"a raise after 35, PayGo",
         3,
         1,
         {TDesfecho::FalharDepoisDe35},
         {},
         false,
         0,
         true,
         TSatNFCeRoteirizado::TextoFalhaDepois,
         "10 20 25 35",
         true,
         false,
         1,
         false,
         "",
         0,
         0,
         0,
         1,
         0,
         1,
         ""},
        {"12002 and Yes: the copy, SiTef",
         1,
         1,
         {TDesfecho::Sefaz12002, TDesfecho::Autorizar},
         {mrYes},
         false,
         1,
         true,
         "",
         "10 20 25 35",
         true,
         true,
         0,
         true,
         "25 35 40",
         9,
         1,
         1,
         1,
         1,
         0,
         ""},
        {"12007 and Yes: the copy, PayGo",
         3,
         1,
         {TDesfecho::Sefaz12007, TDesfecho::Autorizar},
         {mrYes},
         false,
         1,
         true,
         "",
         "10 20 25 35",
         true,
         true,
         0,
         true,
         "25 35 40",
         9,
         1,
         1,
         1,
         1,
         0,
         ""},
        {"12007 and Yes, the copy's send failing",
         1,
         1,
         {TDesfecho::Sefaz12007, TDesfecho::FalharAntesDe35},
         {mrYes},
         false,
         1,
         false,
         TSatNFCeRoteirizado::TextoFalhaAntes,
         "10 20 25 35",
         true,
         true,
         0,
         true,
         "25 20",
         0,
         0,
         0,
         9,
         0,
         1,
         ""},
        {"issued, finishing not committed, SiTef",
         1,
         1,
         {},
         {},
         true,
         0,
         true,
         "Erro ao finalizar venda\r\n",
         "10 20 25 35 20",
         true,
         false,
         1,
         false,
         "",
         0,
         0,
         1,
         1,
         0,
         1,
         "está pendente"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.cliente) CartaoCliente(c.cliente);
        else
            SemCartao();
        caixaPDV->SetH4_NFCE_TPEMIS(c.tpEmisAntes);
        emissor->Roteiro.assign(c.roteiro.begin(), c.roteiro.end());
        caixasNFCe->Contingencia = c.respostas;
        if (c.recusarFinalizacao) TTestDatabases::Exec(db.Local(), Recusar("CAIXA_MOVIMENTO"));
        const int numero = emissor->ProximoNumero;
        const size_t desde = caixas->Caixas.size();
        bool fechou = false, conferido = false;
        std::string idsAntes, display;
        int copia = 0;

        // What the road left, looked at as soon as it ended.
        auto conferir = [&](const std::vector<std::string>& erros) {
            conferido = true;
            copia = NVendaCopiaContingencia(&db.Local(), nvenda);
            // The payment rows written for the sale before the send.
            idsAntes = Linhas("SELECT VENTP_ID FROM VENTP_HISTORICO WHERE NVENDA = " + std::to_string(nvenda) +
                              " ORDER BY VENTP_ID");
            EXPECT_FALSE(idsAntes.empty());
            EXPECT_EQ(fechou, c.fechou);
            int perguntas = 0;
            for (const std::string& q : Caixas("ATENÇÃO", desde))
                if (q.find("SEFAZ") != std::string::npos) {
                    ++perguntas;
                    EXPECT_EQ(q, kPergunta);
                }
            for (bool padrao : caixasNFCe->Padroes) EXPECT_TRUE(padrao) << "Yes/No, question, No by default";
            EXPECT_EQ(perguntas, c.perguntas);
            std::vector<std::string> vistas = erros;
            for (const std::string& e : Caixas("ERRO", desde)) vistas.push_back(e);
            if (*c.mensagem) EXPECT_TRUE(Contem(vistas, c.mensagem)) << ::testing::PrintToString(vistas);
            else
                EXPECT_EQ(vistas, std::vector<std::string>{});

            const std::string n = std::to_string(nvenda);
            EXPECT_EQ(Historico(nvenda), c.historico);
            EXPECT_EQ(Local("SELECT COALESCE(NRCUPFISCAL, 0) FROM VEND WHERE NVENDA = " + n), c.numerada ? numero : 0);
            EXPECT_EQ(Local("SELECT CHAR_LENGTH(COALESCE(CHAVE_ACESSO, '')) FROM VEND WHERE NVENDA = " + n),
                      c.comChave ? 44 : 0);
            EXPECT_EQ(Local("SELECT COUNT(*) FROM VENTP WHERE NVENDA = " + n), c.pagamentosPrimeira);
            EXPECT_EQ(copia != 0, c.copia);
            const int comPagamentos = copia ? copia : nvenda;
            const std::string cp = std::to_string(comPagamentos);
            if (copia) {
                EXPECT_EQ(Historico(copia), c.historicoCopia);
                EXPECT_EQ(Local("SELECT COUNT(*) FROM VENPR WHERE NVENDA = " + n), 2)
                    << "the first row keeps its items";
                EXPECT_EQ(Pagamentos(copia), idsAntes) << "the copy holds the first row's payment rows";
                EXPECT_EQ(Local("SELECT COUNT(*) FROM VENTP p JOIN VENTP_HISTORICO h ON h.VENTP_ID = p.VENTP_ID"
                                " WHERE h.NVENDA = " +
                                std::to_string(copia)),
                          0)
                    << "the copy's own new payment rows are gone";
                EXPECT_EQ(Local("SELECT STCOD FROM VEND WHERE NVENDA = " + n), 35);
            }
            if (c.tpEmisNota) {
                EXPECT_EQ(Local("SELECT C2_NFCE_TPEMIS FROM VEND WHERE NVENDA = " + cp), c.tpEmisNota);
                EXPECT_EQ(Local("SELECT MODELO_DOC FROM VEND WHERE NVENDA = " + cp), 65);
                if (c.tpEmisNota == 9) {
                    EXPECT_EQ(Local("SELECT COALESCE(C2_NRCUPFISCAL_CONTINGENCIA, 0) FROM VEND WHERE NVENDA = " + cp),
                              Local("SELECT NRCUPFISCAL FROM VEND WHERE NVENDA = " + cp));
                }
            }
            EXPECT_EQ(Local("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'EnviarDadosVenda' AND RESPOSTA LIKE "
                            "'%|06000|%' AND NVENDA IN (" +
                            n + ", " + cp + ")"),
                      c.sucessos);
            EXPECT_EQ(Local("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE S2_DESCRICAO LIKE 'VENDA N%MERO ' || " + cp),
                      c.movimentos);
            EXPECT_EQ(caixaPDV->H4_NFCE_TPEMIS(), c.tpEmisDepois);
            if (c.cliente) {
                // One approved charge with its one record, on the payment
                // that carries it.
                EXPECT_EQ(Local("SELECT COUNT(*) FROM VENTEF"), 1);
                EXPECT_EQ(Local("SELECT COUNT(*) FROM VENTEF t JOIN VENTP p ON p.VENTP_ID = t.W1_VENTP_ID"
                                " WHERE p.NVENDA = " +
                                cp),
                          1);
                EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsConfirmada), c.confirmadas);
                EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsPendente), c.pendentes);
                EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsDesfeita), 0);
            }
        };

        Vender(
            c.cliente != 0, nullptr,
            [&](TfViewPagamento3& p) {
                fechou = !p.isVisible();
                conferir(Erros());
                if (fechou) return;
                EXPECT_TRUE(p.btnConfirmar->isEnabled()) << "enabled again after the failure";
                if (copia) {
                    // The copy leaves only issued: Escape is refused, and a
                    // new "Confirma" on the terminal left in contingency
                    // issues it in contingency.
                    SendKey(p.edtValor, Qt::Key_Escape);
                    EXPECT_EQ(Erros(), std::vector<std::string>{MensagemCopiaContingencia(copia, nvenda)});
                    ASSERT_TRUE(p.isVisible());
                    EXPECT_EQ(Local("SELECT COUNT(*) FROM VENTEF"), 1) << "nothing undone";
                    caixasNFCe->Contingencia = {mrYes};
                    // After a failure the focus is elsewhere: the
                    // operator clicks "Confirma".
                    p.btnConfirmar->click();
                    EXPECT_FALSE(p.isVisible());
                    EXPECT_EQ(Erros(), std::vector<std::string>{});
                    EXPECT_EQ(Historico(copia), std::string(c.historicoCopia) + " 25 35 40");
                    EXPECT_EQ(Local("SELECT C2_NFCE_TPEMIS FROM VEND WHERE NVENDA = " + std::to_string(copia)), 9);
                    if (sim) {
                        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsConfirmada), 1);
                    }
                    EXPECT_EQ(Pagamentos(copia), idsAntes);
                    return;
                }
                // Nobody issued it: given up, the charge undone (with the
                // supervisor).
                if (c.cliente) Autorizar("029999");
                SendKey(p.edtValor, Qt::Key_Escape);
                EXPECT_FALSE(p.isVisible()) << "Escape gives back a sale that nobody issued";
            },
            [&](TfViewVenda3& tela, TControllerVenda& ctl) {
                display = tela.lblDisplayPrincipal->text().toStdString();
                if (fechou) {
                    EXPECT_FALSE(ctl.Venda()) << "the sale screen lets the sale go";
                }
            });
        ASSERT_TRUE(conferido);
        if (*c.display) {
            EXPECT_NE(display.find(c.display), std::string::npos) << display;
        }
        if (std::string(c.display) == "está pendente") {
            EXPECT_EQ(display, "Venda número " + std::to_string(nvenda) + " está pendente");
        }

        // ---- as a restarted program sees it
        {
            std::unique_ptr<TDBConnection> local = db.NewConnection(TTestDatabases::dbLocal);
            std::unique_ptr<TDBConnection> retaguarda = db.NewConnection(TTestDatabases::dbBackOffice);
            const std::string n = std::to_string(nvenda);
            TVendasPendentesLocal pendentes(local.get());
            const std::string lista = TTestDatabases::Linhas(*local, TControllerPendente::SqlPendentes());
            const bool indefinida = c.fechou && !copia && std::string(c.historico).ends_with("35");
            if (indefinida) {
                EXPECT_EQ(TTestDatabases::Valor(*local, "SELECT STCOD FROM VEND WHERE NVENDA = " + n).AsInteger(), 35);
                EXPECT_EQ(TTestDatabases::Linhas(
                              *local, "SELECT VENTP_ID FROM VENTP WHERE NVENDA = " + n + " ORDER BY VENTP_ID"),
                          idsAntes)
                    << "payments kept";
                EXPECT_EQ(pendentes.VendaAguardandoConsultaNFCe(), nvenda) << "the closing waits for its note";
            }
            if (copia) {
                EXPECT_EQ(TTestDatabases::Linhas(*local, "SELECT VENTP_ID FROM VENTP WHERE NVENDA = " +
                                                             std::to_string(copia) + " ORDER BY VENTP_ID"),
                          idsAntes);
                if (c.cliente) {
                    EXPECT_EQ(TTestDatabases::Linhas(*local, "SELECT W1_VENTP_ID FROM VENTEF"), idsAntes)
                        << "the card record on the first row's payment id";
                }
                EXPECT_EQ(pendentes.VendaAguardandoConsultaNFCe(), 0) << "the marked first row is not waited for";
                EXPECT_EQ(lista.find(n + ";"), std::string::npos) << "the marked first row is not pending";
            }
            if (c.cliente && indefinida) {
                // A new card proxy leaves the charge of a note of unknown
                // outcome waiting.
                TEFProxy = std::make_shared<TTEFProxy>(local.get(), retaguarda.get());
                EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsPendente), 1);
                EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsDesfeita), 0);
                EXPECT_EQ(TTestDatabases::Valor(*local, "SELECT COUNT(*) FROM VENTEF").AsInteger(), 1);
                TEFProxy.reset();
            }
        }

        // Cleared for the next case: a sale of unknown outcome would keep
        // new card payments waiting.
        if (c.recusarFinalizacao)
            TTestDatabases::Exec(db.Local(),
                                 "DROP TRIGGER RECUSA_CAIXA_MOVIMENTO;\nDROP EXCEPTION E_RECUSA_CAIXA_MOVIMENTO;");
        TTestDatabases::Exec(db.Local(), "DELETE FROM VENTEF;\nUPDATE VEND SET STCOD = 95 WHERE STCOD < 90;");
        caixasNFCe->Contingencia.clear();
    }
}

// A rejected note keeps its number: the next "Confirma" sends the same
// number again and the sale is issued under it, one note for the sale.
TEST_F(TelaPagamentoNFCe, ARejectedNoteIsSentAgainUnderItsNumber)
{
    emissor->Roteiro = {TDesfecho::Rejeitar, TDesfecho::Autorizar};
    const int numero = emissor->ProximoNumero;
    std::vector<std::string> primeira, segunda;
    bool fechou = false;
    Vender(
        false, nullptr,
        [&](TfViewPagamento3& p) {
            primeira = Erros();
            ASSERT_TRUE(p.isVisible());
            // After a failure the operator clicks "Confirma".
            p.btnConfirmar->click();
            segunda = Erros();
            fechou = !p.isVisible();
        },
        nullptr);
    ASSERT_EQ(primeira.size(), 1u);
    EXPECT_NE(primeira[0].find(TSatNFCeRoteirizado::TextoRejeicao), std::string::npos) << primeira[0];
    EXPECT_EQ(segunda, std::vector<std::string>{});
    EXPECT_TRUE(fechou);
    ASSERT_EQ(emissor->Envios.size(), 2u);
    EXPECT_EQ(emissor->Envios[0].Numero, numero);
    EXPECT_EQ(emissor->Envios[1].Numero, numero);
    EXPECT_EQ(emissor->ProximoNumero, numero + 1) << "no second number drawn";
    const std::string n = std::to_string(nvenda);
    EXPECT_EQ(Historico(nvenda), "10 20 25 35 20 25 35 40");
    EXPECT_EQ(Local("SELECT NRCUPFISCAL FROM VEND WHERE NVENDA = " + n), numero);
    EXPECT_EQ(Local("SELECT COUNT(*) FROM CAIXA_MOVIMENTO WHERE S2_DESCRICAO LIKE 'VENDA N%MERO ' || " + n), 1);
}

}  // namespace
