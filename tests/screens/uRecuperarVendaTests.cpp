// Sales left behind taken up on the real sale screen: what the fiscal
// journal shows issued is finished without a new send, what it shows
// cancelled is recorded as cancelled, the rest goes back on the screen or to
// the payment screen, a paid sale whose issue failed is issued again, and F2
// reprints the last receipt. Sales are issued on the SAT simulator, posted
// to a destination database and printed on the recording printer.

#include "platform/db/uClientDataSet.h"
#include "platform/uFiles.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"
#include "sale/uTipoSat.h"

#include "sat/uIContingenciaNFCe.h"
#include "sat/uZUZuNFeAdaptador.h"

#include "nfce/uBLLNFCe.h"

#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFClientSiTefDiscado.h"
#include "devices/tef/uTEFProxy.h"
#include "devices/tef/uTEF_Helpers.h"
#include "devices/tef/uTEF_NTK_PayGo_Discado.h"

#include "screens/sale/uControllerVenda.h"
#include "screens/sale/uViewPagamento3.h"

#include "tools/tefsim/uSimuladorTEF.h"

#include "tests/screens/uRecuperarVendaRoteiro.h"
#include "tests/screens/uVendasListasFixture.h"
#include "tests/screens/uVendasListasRoteiro.h"
#include "tests/support/core/uSatMudo.h"
#include "tests/support/sat/uSatNFCeRoteirizado.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

const char* const kTransmitida =
    "Está venda já foi transmitida para o equipamento SAT, e será finalizada automaticamente\r\n\r\n"
    "Deseja imprimir o \"Extrato\"?";
const char* const kCancelada =
    "Está venda já foi cancelada no equipamento SAT.\r\n\r\nDeseja imprimir o \"Extrato de cancelamento\"?";

class RecuperarVenda : public TVendasListasTest {
protected:
    void SetUp() override
    {
        TVendasListasTest::SetUp();
        if (IsSkipped()) return;
        // The cash wallet a sale without payment is paid on.
        TTestDatabases::Exec(db.BackOffice(), "UPDATE PARAMETRO SET M6_VALOR = '1' WHERE M6_ID = 55;");
    }

    // Opens the sale screen, hands the sale to the recovery as the pending
    // list does, then runs the check on the screen. The recovery's error,
    // "" when none.
    std::string Recuperar(std::unique_ptr<TVenda> venda,
                          std::function<void(TfViewVenda3&, TControllerVenda&)> depois = nullptr)
    {
        std::string erro;
        EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& c) {
                      try {
                          c.RecuperarVenda(std::move(venda));
                      } catch (const std::exception& e) {
                          erro = e.what();
                      }
                      ProcessEvents();
                      if (depois) depois(tela, c);
                      Sair(tela, c, telas);
                  }),
                  "");
        return erro;
    }
    static std::string Display(TfViewVenda3& tela) { return tela.lblDisplayPrincipal->text().toStdString(); }

    // Coupons the simulator signed.
    int CuponsAssinados()
    {
        const std::string arquivo = simulador.File("satsim-estado.txt");
        if (!FileExists(arquivo)) return 0;
        const std::string estado = ReadFileBytes(arquivo);
        const size_t i = estado.find("NumeroCFe=");
        return i == std::string::npos ? 0 : std::stoi(estado.substr(i + 10));
    }
    int Local(const std::string& sql) { return TTestDatabases::Valor(db.Local(), sql).AsInteger(); }
    // "STCOD;SITREG;STATUS_ENVIADO;|" of the sale.
    std::string Estado(int nvenda)
    {
        return Linhas(db.Local(), "select STCOD, SITREG, COALESCE(STATUS_ENVIADO, 0) from VEND where NVENDA = " +
                                      std::to_string(nvenda));
    }
    int Da(const std::string& sql, int nvenda) { return Local(sql + std::to_string(nvenda)); }
    int Envios(int nvenda)
    {
        return Da("select count(*) from SATLOG where FUNCAO = 'EnviarDadosVenda' and NVENDA = ", nvenda);
    }
    int Movimentos(int nvenda)
    {
        return Local("select count(*) from CAIXA_MOVIMENTO where S2_DESCRICAO = 'VENDA NÚMERO " +
                     std::to_string(nvenda) + "'");
    }
    int Arquivos(int nvenda) { return Da("select count(*) from VEND_ARQUIVOS where NVENDA = ", nvenda); }
    std::vector<std::string> CaixasDe(const std::string& titulo, size_t desde = 0)
    {
        std::vector<std::string> r;
        for (size_t i = desde; i < caixas->Caixas.size(); ++i)
            if (caixas->Caixas[i].titulo == titulo) r.push_back(caixas->Caixas[i].texto);
        return r;
    }
    // A sale issued by the device and never finished here, held at that
    // status (and record state), with or without its payment.
    std::unique_ptr<TVenda> Retida(int stcod, bool comPagamento = true, const std::string& sitreg = "P")
    {
        auto v = Venda({1, 8});
        EmitirSemFinalizar(*bll, *v);
        if (!comPagamento) TTestDatabases::Exec(db.Local(), "DELETE FROM VENTP WHERE NVENDA = " + N(*v) + ";");
        TTestDatabases::Exec(db.Local(), "UPDATE VEND SET STCOD = " + std::to_string(stcod) + ", SITREG = '" + sitreg +
                                             "' WHERE NVENDA = " + N(*v) + ";");
        return v;
    }
    static std::string N(const TVenda& v) { return std::to_string(v.NVENDA); }
};

// A sale the journal shows issued is finished from the logged reply, never
// sent again: its key and number from the reply, one cash movement, the
// archive, the posting, and the receipt only when asked; it leaves the
// screen. Held at 25 or 20, at 40 "P", with or without its payment, and a
// send whose reply was lost that the device's session shows signed.
TEST_F(RecuperarVenda, AnIssuedSaleIsFinishedFromTheJournalWithoutANewSend)
{
    struct TCaso {
        const char* nome;
        int stcod;
        const char* sitreg;
        bool comPagamento;
        bool imprimir;
        bool respostaPerdida;
    };
    const TCaso casos[] = {
        {"held at 25, receipt not wanted", 25, "P", true, false, false},
        {"held at 25 without payment, receipt printed", 25, "P", false, true, false},
        {"held at 20", 20, "P", true, false, false},
        {"issued at 40 never finished", 40, "P", true, false, false},
        {"the reply lost, found signed by the device's session", 10, "P", true, false, true},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::unique_ptr<TVenda> v;
        std::string chave;
        if (c.respostaPerdida) {
            v = Venda({1, 8});
            EnviarSemResposta(*bll, *v);
        } else {
            v = Retida(c.stcod, c.comPagamento, c.sitreg);
            chave = v->CHAVE_ACESSO;
            ASSERT_EQ(chave.size(), 44u);
        }
        const int n = v->NVENDA;
        const double total = v->VALTOTAL;
        const int cupons = CuponsAssinados();
        imp->Chamadas.clear();
        const size_t desde = caixas->Caixas.size();
        caixas->Respostas["ATENÇÃO"] = {c.imprimir ? mrYes : mrNo};
        std::string display, estado;
        bool livre = false;
        EXPECT_EQ(Recuperar(bll->LoadVenda(n),
                            [&](TfViewVenda3& tela, TControllerVenda& ctl) {
                                display = Display(tela);
                                livre = !ctl.Venda();
                                estado = Estado(n);
                            }),
                  "");
        EXPECT_TRUE(livre) << "the sale left the screen";
        EXPECT_EQ(CaixasDe("ATENÇÃO", desde), std::vector<std::string>{kTransmitida});
        EXPECT_EQ(CaixasDe("ERRO", desde), std::vector<std::string>{});
        EXPECT_EQ(CuponsAssinados(), cupons) << "not sent again";
        EXPECT_EQ(Envios(n), 1);
        auto relida = bll->LoadVenda(n);
        if (!chave.empty()) {
            EXPECT_EQ(relida->CHAVE_ACESSO, chave);
        }
        EXPECT_GT(relida->NRCUPFISCAL, 0);
        EXPECT_EQ(estado, "90;V;1;|") << "finished and posted by the recovery";
        ASSERT_EQ(relida->Pagamentos.Count(), 1);
        EXPECT_NEAR(relida->Pagamentos[0]->VALOR, total, 0.001) << "one payment of the document's total";
        EXPECT_EQ(Movimentos(n), 1);
        EXPECT_EQ(Arquivos(n), 2) << "XML and PDF";
        const std::string impresso = Impresso();
        EXPECT_EQ(impresso.find("EXTRATO No.") != std::string::npos, c.imprimir) << impresso;
    }
}

// Without anything in the journal, the status decides: 10 back on the
// screen, 20 and 25 also open the payment screen with "J", 30 asks to issue
// again (No: nothing; Yes: issued, finished, posted and off the screen).
TEST_F(RecuperarVenda, WithoutJournalTheStatusDecidesWhatFollows)
{
    struct TCaso {
        const char* nome;
        int stcod;
        TModalResult resposta;  // to the retransmission question
        bool naTela;
        const char* display;
        const char* pagamento;  // the payment screen opened ("" none)
        const char* estado;
    };
    const TCaso casos[] = {
        {"typing", 10, mrNone, true, "Venda recuperada", "", "10;P;0;|"},
        {"in payment", 20, mrNone, true, "Venda recuperada", "Pagamento J", "20;P;0;|"},
        {"paid", 25, mrNone, true, "Venda recuperada", "Pagamento J", "25;P;0;|"},
        {"finished, not issued: No", 30, mrNo, false, "", "", "30;P;0;|"},
        {"finished, not issued: Yes", 30, mrYes, false, "", "", "90;V;1;|"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto v = Venda({1});
        if (c.stcod >= StatusVenda::Pago) {
            bll->MudarStatus(v.get(), StatusVenda::EmPagamento);
            bll->AdicionaPagamento(v.get(), 1, v->VALTOTAL);
        }
        TTestDatabases::Exec(db.Local(), "UPDATE VEND SET STCOD = " + std::to_string(c.stcod) +
                                             ", SITREG = 'P' WHERE NVENDA = " + N(*v) + ";");
        const int n = v->NVENDA;
        const int cupons = CuponsAssinados();
        const size_t desde = caixas->Caixas.size();
        if (c.resposta != mrNone) caixas->Respostas["Atenção"] = {c.resposta};
        telas.Chamadas.clear();
        std::string display, estado;
        int naTela = 0;
        EXPECT_EQ(Recuperar(bll->LoadVenda(n),
                            [&](TfViewVenda3& tela, TControllerVenda& ctl) {
                                display = Display(tela);
                                naTela = ctl.Venda() ? ctl.Venda()->NVENDA : 0;
                                estado = Estado(n);
                            }),
                  "");
        EXPECT_EQ(naTela, c.naTela ? n : 0);
        if (*c.display) {
            EXPECT_EQ(display, c.display);
        }
        const bool pagou =
            std::find(telas.Chamadas.begin(), telas.Chamadas.end(), "Pagamento J") != telas.Chamadas.end();
        EXPECT_EQ(pagou, *c.pagamento != 0);
        const std::vector<std::string> atencao = CaixasDe("Atenção", desde);
        if (c.stcod == 30) {
            EXPECT_EQ(atencao, std::vector<std::string>{"A venda número " + N(*v) +
                                                        " teve problemas ao ser transmitida, deseja retransmiti-la?"});
        } else {
            EXPECT_EQ(atencao, std::vector<std::string>{});
        }
        EXPECT_EQ(CaixasDe("ERRO", desde), std::vector<std::string>{});
        EXPECT_EQ(estado, c.estado);
        const bool emitida = c.resposta == mrYes;
        EXPECT_EQ(CuponsAssinados() - cupons, emitida ? 1 : 0);
        if (emitida) {
            EXPECT_EQ(Movimentos(n), 1);
            EXPECT_EQ(Arquivos(n), 2);
            EXPECT_EQ(Impresso().find("EXTRATO No."), std::string::npos) << "nothing printed on this road";
        }
    }
}

// Issued again at 30 but its finishing refused (the cash movement): held,
// off the screen, the cause named; the next recovery finishes it from the
// journal without a second coupon. Not issued (the device refused): back
// at 25 on the screen with the cause.
TEST_F(RecuperarVenda, ARetransmissionThatFailsHoldsTheSaleOrPutsItBackAt25)
{
    auto v = Venda({1});
    bll->MudarStatus(v.get(), StatusVenda::EmPagamento);
    bll->AdicionaPagamento(v.get(), 1, v->VALTOTAL);
    TTestDatabases::Exec(db.Local(), "UPDATE VEND SET STCOD = 30 WHERE NVENDA = " + N(*v) + ";");
    const int n = v->NVENDA;
    TTestDatabases::Exec(db.Local(), "CREATE EXCEPTION E_RECUSA 'gravação recusada';\n"
                                     "SET TERM ^ ;\n"
                                     "CREATE TRIGGER RECUSA FOR CAIXA_MOVIMENTO BEFORE INSERT AS\n"
                                     "BEGIN EXCEPTION E_RECUSA; END^\n"
                                     "SET TERM ; ^\n");
    const int cupons = CuponsAssinados();
    caixas->Respostas["Atenção"] = {mrYes};
    std::string display;
    int naTela = -1;
    const std::string erro = Recuperar(bll->LoadVenda(n), [&](TfViewVenda3& tela, TControllerVenda& c) {
        display = Display(tela);
        naTela = c.Venda() ? c.Venda()->NVENDA : 0;
    });
    EXPECT_EQ(erro.rfind("Erro ao finalizar venda\r\n", 0), 0u) << erro;
    EXPECT_NE(erro.find("gravação recusada"), std::string::npos) << erro;
    EXPECT_EQ(naTela, 0);
    EXPECT_EQ(display, "Venda número " + N(*v) + " está pendente");
    EXPECT_EQ(CuponsAssinados() - cupons, 1);
    EXPECT_EQ(Estado(n), "30;P;0;|");
    EXPECT_EQ(Movimentos(n), 0);

    TTestDatabases::Exec(db.Local(), "DROP TRIGGER RECUSA;\nDROP EXCEPTION E_RECUSA;");
    caixas->Respostas["ATENÇÃO"] = {mrNo};
    EXPECT_EQ(Recuperar(bll->LoadVenda(n)), "");
    EXPECT_EQ(CuponsAssinados() - cupons, 1) << "never signed twice";
    EXPECT_EQ(Envios(n), 1);
    EXPECT_EQ(Estado(n), "90;V;1;|");
    EXPECT_EQ(Movimentos(n), 1);

    // The device refuses the sale: nothing issued, back at 25 on the screen.
    auto w = Venda({8});
    bll->MudarStatus(w.get(), StatusVenda::EmPagamento);
    bll->AdicionaPagamento(w.get(), 1, w->VALTOTAL);
    TTestDatabases::Exec(db.Local(), "UPDATE VEND SET STCOD = 30 WHERE NVENDA = " + N(*w) + ";");
    WriteFileBytes(simulador.File("satsim.ini"), "PastaEstado=.\nEnviarDadosVenda=06010\n");
    caixas->Respostas["Atenção"] = {mrYes};
    int stcodNaTela = 0;
    const std::string recusa = Recuperar(bll->LoadVenda(w->NVENDA), [&](TfViewVenda3&, TControllerVenda& c) {
        naTela = c.Venda() ? c.Venda()->NVENDA : 0;
        stcodNaTela = c.Venda() ? c.Venda()->STCOD : 0;
    });
    WriteFileBytes(simulador.File("satsim.ini"), "PastaEstado=.\n");
    EXPECT_EQ(recusa.rfind("Erro ao finalizar venda\r\n", 0), 0u) << recusa;
    EXPECT_EQ(naTela, w->NVENDA);
    EXPECT_EQ(stcodNaTela, StatusVenda::Pago);
    EXPECT_EQ(Movimentos(w->NVENDA), 0);
}

// A second sale is not taken up over an open one, which stays as it was.
TEST_F(RecuperarVenda, AnOpenSaleRefusesTheRecovery)
{
    auto outra = Venda({8});
    std::string erro;
    int naTela = 0;
    EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& c) {
                  Digitar(tela, "7890000000011");
                  try {
                      c.RecuperarVenda(bll->LoadVenda(outra->NVENDA));
                  } catch (const std::exception& e) {
                      erro = e.what();
                  }
                  naTela = c.Venda() ? c.Venda()->NVENDA : 0;
                  Sair(tela, c, telas);
              }),
              "");
    EXPECT_EQ(erro, "Existe uma venda em andamento, não é possível recuperar outra venda");
    EXPECT_NE(naTela, 0);
    EXPECT_NE(naTela, outra->NVENDA);
}

// A cancellation the journal holds is recorded: status 60, record state
// "*", the reversing movement, its archive and, when asked, its receipt. The
// finishing and the cancellation are one transaction: when its commit fails
// the sale is left as it was loaded, still pending (never finished and
// posted as a valid sale the device has cancelled), and the cause is named;
// the next recovery records both.
TEST_F(RecuperarVenda, AJournalledCancellationIsRecordedOrLeavesTheSaleAsItWas)
{
    auto v = Retida(25);
    CancelarSemRegistrar(*bll, *v);
    const int n = v->NVENDA;
    // The commit of a cancelled sale refused, as a full disk would.
    TTestDatabases::Exec(db.Local(),
                         "CREATE EXCEPTION E_RECUSA_COMMIT 'gravação recusada no commit';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER RECUSA_COMMIT ON TRANSACTION COMMIT AS\n"
                         "BEGIN IF (EXISTS(SELECT 1 FROM VEND WHERE STCOD = 60)) THEN EXCEPTION E_RECUSA_COMMIT; END^\n"
                         "SET TERM ; ^\n");
    caixas->Respostas["ATENÇÃO"] = {mrNo, mrYes};
    imp->Chamadas.clear();
    size_t desde = caixas->Caixas.size();
    const std::string erro = Recuperar(bll->LoadVenda(n));
    EXPECT_NE(erro.find("gravação recusada no commit"), std::string::npos) << erro;
    EXPECT_EQ(CaixasDe("ATENÇÃO", desde), (std::vector<std::string>{kTransmitida, kCancelada}));
    EXPECT_EQ(Estado(n), "25;P;0;|") << "as it was loaded: neither finished nor posted";
    EXPECT_EQ(Movimentos(n), 0);
    EXPECT_EQ(Linhas(db.Destination(), "select count(*) from VEND where NVENDA = " + N(*v)), "0;|");
    EXPECT_EQ(Impresso().find("CANCELAMENTO"), std::string::npos);
    EXPECT_EQ(Impresso().find("EXTRATO No."), std::string::npos);

    TTestDatabases::Exec(db.Local(), "DROP TRIGGER RECUSA_COMMIT;\nDROP EXCEPTION E_RECUSA_COMMIT;");
    caixas->Respostas["ATENÇÃO"] = {mrNo, mrYes};
    desde = caixas->Caixas.size();
    const int cupons = CuponsAssinados();
    EXPECT_EQ(Recuperar(bll->LoadVenda(n)), "");
    EXPECT_EQ(CaixasDe("ATENÇÃO", desde), (std::vector<std::string>{kTransmitida, kCancelada}))
        << "still pending: both are asked again";
    EXPECT_EQ(CaixasDe("ERRO", desde), std::vector<std::string>{});
    // Posted by the screen's exit, as every cancelled sale is.
    EXPECT_EQ(Linhas(db.Local(), "select STCOD, SITREG from VEND where NVENDA = " + N(*v)), "90;*;|");
    EXPECT_EQ(Local("select count(*) from CAIXA_MOVIMENTO where S2_DESCRICAO like '%" + N(*v) + "%'"), 2)
        << "the sale's movement and its reversal";
    EXPECT_EQ(Arquivos(n), 4) << "the sale's and the cancellation's XML and PDF";
    EXPECT_EQ(CuponsAssinados(), cupons);
    EXPECT_EQ(Da("select count(*) from SATLOG where FUNCAO = 'CancelarUltimaVenda' and NVENDA = ", n), 1)
        << "never cancelled again on the device";
    EXPECT_NE(Impresso().find("CANCELAMENTO"), std::string::npos);
}

// F2 reprints the session's last valid sale: one never printed without
// authorisation, one printed only for a supervisor (given up: nothing), a
// cancelled one with its cancellation receipt, and one whose XML is missing
// with the archive's message.
TEST_F(RecuperarVenda, F2ReprintsTheLastSale)
{
    struct TCaso {
        const char* nome;
        bool impressa, cancelada, semXml;
        std::optional<TQuemAutoriza> quem;
        bool pediu;         // the supervisor prompt shown
        const char* marca;  // printed ("" nothing)
        const char* erro;
    };
    const TCaso casos[] = {
        {"never printed", false, false, false, std::nullopt, false, "EXTRATO No.", ""},
        {"printed, prompt given up", true, false, false, std::nullopt, true, "", ""},
        {"printed, not a supervisor", true, false, false, Supervisor(false), true, "",
         "Só um supervisor pode reimprimir um cupom"},
        {"printed, supervisor", true, false, false, Supervisor(true), true, "EXTRATO No.", ""},
        {"cancelled", false, true, false, std::nullopt, false, "CANCELAMENTO", ""},
        {"XML missing", false, false, true, std::nullopt, false, "", "está sem arquivo xml"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each sale issued here is the session's last.
        auto v = Venda({1});
        EmitirVenda(*bll, *v, false);
        if (c.cancelada) {
            auto relida = bll->LoadVenda(v->NVENDA);
            CancelarVendaEmitida(*bll, relida);
        }
        TTestDatabases::Exec(db.Local(), std::string("UPDATE VEND SET C2_IMPRESSO = '") + (c.impressa ? "S" : "N") +
                                             "' WHERE NVENDA = " + N(*v) + ";");
        if (c.semXml) TTestDatabases::Exec(db.Local(), "DELETE FROM VEND_ARQUIVOS WHERE NVENDA = " + N(*v) + ";");
        telas.Usuario = c.quem;
        telas.Chamadas.clear();
        imp->Chamadas.clear();
        Erros();
        EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda&) { SendKey(tela.edtComando, Qt::Key_F2); }), "");
        const bool pediu =
            std::find(telas.Chamadas.begin(), telas.Chamadas.end(), "Supervisor") != telas.Chamadas.end();
        EXPECT_EQ(pediu, c.pediu);
        const std::string impresso = Impresso();
        if (*c.marca) {
            EXPECT_NE(impresso.find(c.marca), std::string::npos) << impresso;
        } else {
            EXPECT_EQ(impresso.find("EXTRATO"), std::string::npos) << impresso;
        }
        if (c.cancelada) {
            EXPECT_EQ(impresso.find("EXTRATO No."), std::string::npos);
        }
        const std::vector<std::string> erros = Erros();
        if (*c.erro) {
            ASSERT_EQ(erros.size(), 1u);
            EXPECT_NE(erros[0].find(c.erro), std::string::npos) << erros[0];
        } else {
            EXPECT_EQ(erros, std::vector<std::string>{});
        }
    }
}

// A sale held by the payment screen after its document was issued (its cash
// movement refused), on a SAT and on an NFC-e terminal, per card client,
// with the program started again between the hold and the recovery: the
// card transaction is confirmed once and its receipt printed, the store
// credit debited once, the sale posted; a second recovery does nothing more.
class RecuperarVendaCartao : public RecuperarVenda {
protected:
    void SetUp() override
    {
        RecuperarVenda::SetUp();
        if (IsSkipped()) return;
        TTestDatabases::Exec(db.BackOffice(), "UPDATE CADCAR SET TECLAPDV = 'C' WHERE CARCOD = 2;"
                                              "UPDATE CADCLI SET CLICREDITO = 40 WHERE CLICOD = 1;");
        DMTBs = nullptr;
        tbs = std::make_unique<TDMTBs>(&db.BackOffice());
        tbs->DataModuleCreate();
        DMTBs = tbs.get();
        TImpressoraProxyPadrao::SetPausa([](int) {});
    }
    void TearDown() override
    {
        TEFProxy.reset();
        TEF.reset();
        TTEF_Helpers::SetPausa(nullptr);
        sim.reset();
        LiberarNFCe();
        RecuperarVenda::TearDown();
    }
    // The NFC-e terminal as a start of the program makes it: a new scripted
    // issuer, answering from production so that its notes are posted.
    void IniciarNFCe()
    {
        LiberarNFCe();
        emitente->EMPCGC = "11222333000181";
        // The NF-e component reads the issuer's notes.
        InstalarZUZuNFe();
        emissor = std::make_shared<TSatNFCeRoteirizado>(&db.Local(), &db.BackOffice());
        emissor->Ambiente = 1;
        sat = emissor;
        MarcarSatNFCe(emissor);
        caixaPDV->SetH4_NFCE_TPEMIS(1);
        SetContingenciaNFCe(&TBLLNFCe::GetInstance(&db.BackOffice(), &db.Local()));
    }
    void LiberarNFCe()
    {
        if (!emissor) return;
        SetContingenciaNFCe(nullptr);
        TBLLNFCe::LiberarInstancia();
        MarcarSatNFCe(nullptr);
        emissor.reset();
        SetZUZuNFeFactory(nullptr);
    }
    int DanfesImpressos() const
    {
        return int(std::count_if(relatorios->Chamadas.begin(), relatorios->Chamadas.end(),
                                 [](const std::string& c) { return c.rfind("ImprimirDanfeNFCe:", 0) == 0; }));
    }
    int Debitos(int nvenda)
    {
        return TTestDatabases::Valor(db.BackOffice(), "SELECT COUNT(*) FROM CLI_CREDITO_MOVIM WHERE DV_TIPO = 'D'"
                                                      " AND DV_DESCRICAO = 'Venda " +
                                                          std::to_string(nvenda) + " cx 3'")
            .AsInteger();
    }
    double Saldo()
    {
        return TTestDatabases::Valor(db.BackOffice(), "SELECT CLICREDITO FROM CADCLI WHERE CLICOD = 1").AsDouble();
    }
    // The card program's client of the terminal, as a start of the program
    // makes it; the simulator (the card program) keeps its ledger.
    void IniciarCartoes(int cliente)
    {
        const std::string req = pastas.Path() + "req", resp = pastas.Path() + "resp";
        ForceDirectories(req);
        ForceDirectories(resp);
        caixaPDV->H4_V9_ID = cliente;
        caixaPDV->H4_TEF_PASTA_REQ = req;
        caixaPDV->H4_TEF_PASTA_RESP = resp;
        if (!sim) {
            sim = std::make_unique<TSimuladorTEF>(req, resp);
            sim->Padrao("CRT", cliente == 1 ? RoteiroSiTef::Aprovada() : RoteiroPayGo::Aprovada());
        }
        TTEF_Helpers::SetPausa([this](int ms) { sim->Avancar(ms); });
        TEFProxy.reset();
        TEF.reset();
        if (cliente == 1) {
            TEF = std::make_shared<TTEFClientSiTefDiscado>(&db.Local(), &db.BackOffice());
        } else {
            const std::string ini = pastas.File("KIVOSat.ini");
            WriteFileBytes(ini, "[TEF_PAYGO]\nRAZAO_SOCIAL=LOJA TESTE\nNOME_AUTOMACAO=KIVOSAT\n"
                                "REGISTRO_CERTIFICACAO=123\n");
            TEF = std::make_shared<TTEF_NTK_PayGo_Discado>(&db.Local(), &db.BackOffice(), ini);
        }
        TEFProxy = std::make_shared<TTEFProxy>(&db.Local(), &db.BackOffice());
    }
    static std::string Carteira(TfViewPagamento3& p) { return p.cdsCarteiras().FieldByName("CARTIPO").AsString(); }
    static void Ir(TfViewPagamento3& p, const std::string& carteira)
    {
        for (int i = 0; i < 10 && Carteira(p) != carteira; ++i) SendKey(p.edtValor, Qt::Key_Up);
        for (int i = 0; i < 10 && Carteira(p) != carteira; ++i) SendKey(p.edtValor, Qt::Key_Down);
        ASSERT_EQ(Carteira(p), carteira);
    }
    TTempFolder pastas;
    std::unique_ptr<TSimuladorTEF> sim;
    std::shared_ptr<TSatNFCeRoteirizado> emissor;
};

TEST_F(RecuperarVendaCartao, AHeldSaleIsFinishedAfterARestartWithItsCardAndCreditSettledOnce)
{
    struct TCaso {
        bool nfce;
        int cliente;
    };
    // The SAT terminal first: the NFC-e one is not undone between cases.
    const TCaso casos[] = {{false, 1}, {false, 3}, {true, 1}, {true, 3}};
    for (const TCaso& caso : casos) {
        const int cliente = caso.cliente;
        SCOPED_TRACE(std::string(caso.nfce ? "NFC-e" : "SAT") + ", card client " + std::to_string(cliente));
        sim.reset();
        TTestDatabases::Exec(db.BackOffice(), "UPDATE CADCLI SET CLICREDITO = 40 WHERE CLICOD = 1;");
        if (caso.nfce) IniciarNFCe();
        IniciarCartoes(cliente);
        TTestDatabases::Exec(db.Local(), "CREATE EXCEPTION E_RECUSA 'gravação recusada';\n"
                                         "SET TERM ^ ;\n"
                                         "CREATE TRIGGER RECUSA FOR CAIXA_MOVIMENTO BEFORE INSERT AS\n"
                                         "BEGIN EXCEPTION E_RECUSA; END^\n"
                                         "SET TERM ; ^\n");
        telas.PagamentoReal = true;
        int n = 0;
        std::string display;
        const size_t desde = caixas->Caixas.size();
        const int cuponsAntes = CuponsAssinados();
        EXPECT_EQ(Abrir([&](TfViewVenda3& tela, TControllerVenda& c) {
                      Digitar(tela, "7890000000011");
                      Digitar(tela, "7890000000011");
                      ASSERT_TRUE(c.Venda());
                      n = c.Venda()->NVENDA;
                      WhenModal([&](QWidget* m) {
                          auto* p = qobject_cast<TfViewPagamento3*>(m);
                          ASSERT_NE(p, nullptr) << m->windowTitle().toStdString();
                          ProcessEvents();
                          Ir(*p, "CREDITO CLIENTE");
                          p->edtValor->setFocus();
                          SendKey(p->edtValor, Qt::Key_Delete);
                          TypeText(p->edtValor, "20");
                          SendKey(p->edtValor, Qt::Key_Return);
                          Ir(*p, "CARTAO");
                          SendKey(p->edtValor, Qt::Key_Return);
                          SendKey(p->edtValor, Qt::Key_Return);
                          SendKey(p->btnConfirmar, Qt::Key_Return);
                          EXPECT_FALSE(p->isVisible()) << "held: the screen closed";
                      });
                      SendKey(tela.edtComando, Qt::Key_C, Qt::NoModifier, "C");
                      display = Display(tela);
                      Sair(tela, c, telas);
                  }),
                  "");
        telas.PagamentoReal = false;
        ASSERT_GT(n, 0);
        EXPECT_EQ(display, "Venda número " + std::to_string(n) + " está pendente");
        const std::vector<std::string> erros = CaixasDe("ERRO", desde);
        ASSERT_EQ(erros.size(), 1u);
        EXPECT_EQ(erros[0].rfind("Erro ao finalizar venda", 0), 0u) << erros[0];
        EXPECT_NE(erros[0].find("gravação recusada"), std::string::npos) << erros[0];
        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsPendente), 1);
        std::string chave;
        if (caso.nfce) {
            // Authorised, the issuer's "06000" journalled; the finishing
            // was not.
            ASSERT_EQ(emissor->Envios.size(), 1u);
            EXPECT_EQ(emissor->Envios[0].NVenda, n);
            EXPECT_EQ(emissor->Envios[0].Desfecho, TSatNFCeRoteirizado::TDesfecho::Autorizar);
            chave = emissor->Envios[0].Chave;
            EXPECT_EQ(Da("select count(*) from SATLOG where FUNCAO = 'EnviarDadosVenda' and RESPOSTA containing"
                         " '|06000|' and NVENDA = ",
                         n),
                      1);
        } else {
            EXPECT_EQ(CuponsAssinados() - cuponsAntes, 1);
        }
        EXPECT_EQ(Movimentos(n), 0);
        EXPECT_EQ(Debitos(n), 0);
        EXPECT_NEAR(Saldo(), 40, 0.001);
        TTestDatabases::Exec(db.Local(), "DROP TRIGGER RECUSA;\nDROP EXCEPTION E_RECUSA;");

        // The program starts again: new card client and proxy (which settles
        // the card transaction the journal shows issued), and on the NFC-e
        // terminal a new issuer.
        imp->Chamadas.clear();
        relatorios->Chamadas.clear();
        if (caso.nfce) IniciarNFCe();
        IniciarCartoes(cliente);
        caixas->Respostas["ATENÇÃO"] = {mrYes};
        const size_t antes = caixas->Caixas.size();
        const int cupons = CuponsAssinados();
        EXPECT_EQ(Recuperar(bll->LoadVenda(n)), "");
        EXPECT_EQ(CuponsAssinados(), cupons);
        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsConfirmada), 1);
        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsPendente), 0);
        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsDesfeita), 0);
        EXPECT_EQ(sim->Livro().Falhas, std::vector<std::string>{});
        const std::string impresso = imp->Texto();
        EXPECT_EQ(Local("SELECT COUNT(*) FROM VENTEF WHERE W1_IMPRESSO = 'S'"), 1) << "its receipt printed";
        // One printing: SiTef's receipt once, PayGo's as its customer's and
        // merchant's copies.
        const std::string linha = cliente == 1 ? "LINHA 01|" : "COMPROVANTE 01|";
        int vias = 0;
        for (size_t i = impresso.find(linha); i != std::string::npos; i = impresso.find(linha, i + 1)) ++vias;
        EXPECT_EQ(vias, cliente == 1 ? 1 : 2) << impresso;
        if (caso.nfce) {
            EXPECT_EQ(emissor->Envios.size(), 0u) << "no new note";
            auto relida = bll->LoadVenda(n);
            EXPECT_EQ(relida->MODELO_DOC, "65");
            EXPECT_EQ(relida->CHAVE_ACESSO, chave);
            EXPECT_EQ(DanfesImpressos(), 1);
        } else {
            EXPECT_NE(impresso.find("EXTRATO No."), std::string::npos);
        }
        EXPECT_EQ(Debitos(n), 1);
        EXPECT_NEAR(Saldo(), 20, 0.001);
        EXPECT_EQ(Movimentos(n), 2) << "credit and card";
        EXPECT_EQ(Estado(n), "90;V;1;|");
        EXPECT_EQ(CaixasDe("ERRO", antes), std::vector<std::string>{});

        // Taken up again: finished already, nothing more is done.
        imp->Chamadas.clear();
        relatorios->Chamadas.clear();
        const size_t segunda = caixas->Caixas.size();
        const size_t transacoes = sim->Livro().Transacoes.size();
        EXPECT_EQ(Recuperar(bll->LoadVenda(n)), "");
        EXPECT_EQ(CaixasDe("ATENÇÃO", segunda), std::vector<std::string>{});
        EXPECT_EQ(CaixasDe("ERRO", segunda), std::vector<std::string>{});
        EXPECT_EQ(CuponsAssinados(), cupons);
        if (caso.nfce) {
            EXPECT_EQ(emissor->Envios.size(), 0u);
        }
        EXPECT_EQ(sim->Livro().Transacoes.size(), transacoes);
        EXPECT_EQ(sim->Livro().Quantas(TTransacaoSimulada::tsConfirmada), 1);
        EXPECT_EQ(sim->Livro().Falhas, std::vector<std::string>{});
        EXPECT_EQ(Impresso(), "");
        EXPECT_EQ(relatorios->Chamadas, std::vector<std::string>{});
        EXPECT_EQ(Debitos(n), 1);
        EXPECT_NEAR(Saldo(), 20, 0.001);
        EXPECT_EQ(Movimentos(n), 2);
        EXPECT_EQ(Estado(n), "90;V;1;|");
        TTestDatabases::Exec(db.Local(), "DELETE FROM VENTEF;");
    }
}

// On an NFC-e terminal (the scripted issuer): a paid sale at 30 is issued
// again with one note and finished once, the issuer's own save of the
// sale at 35 neither waiting on nor failing against the recovery's
// transaction; a note the journal holds for a sale at 40 "P" whose payment
// went away is finished with one cash payment of the note's total.
class RecuperarVendaNFCe : public RecuperarVenda {
protected:
    void SetUp() override
    {
        RecuperarVenda::SetUp();
        if (IsSkipped()) return;
        emitente->EMPCGC = "11222333000181";
        // The NF-e component reads the issuer's notes.
        InstalarZUZuNFe();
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
        RecuperarVenda::TearDown();
    }
    std::shared_ptr<TSatNFCeRoteirizado> emissor;
};

TEST_F(RecuperarVendaNFCe, ASaleAt30IsIssuedOnceAndAHeldNoteIsFinishedWithItsTotal)
{
    // At 30, paid: issued again with Yes.
    auto v = Venda({1, 8});
    bll->MudarStatus(v.get(), StatusVenda::EmPagamento);
    bll->AdicionaPagamento(v.get(), 1, v->VALTOTAL);
    TTestDatabases::Exec(db.Local(), "UPDATE VEND SET STCOD = 30 WHERE NVENDA = " + N(*v) + ";");
    caixas->Respostas["Atenção"] = {mrYes};
    size_t desde = caixas->Caixas.size();
    int naTela = -1;
    EXPECT_EQ(Recuperar(bll->LoadVenda(v->NVENDA),
                        [&](TfViewVenda3&, TControllerVenda& c) { naTela = c.Venda() ? c.Venda()->NVENDA : 0; }),
              "");
    EXPECT_EQ(naTela, 0);
    ASSERT_EQ(emissor->Envios.size(), 1u);
    EXPECT_EQ(emissor->Envios[0].NVenda, v->NVENDA);
    EXPECT_EQ(emissor->Envios[0].Desfecho, TSatNFCeRoteirizado::TDesfecho::Autorizar);
    EXPECT_EQ(CaixasDe("ERRO", desde), std::vector<std::string>{});
    // A homologation note is never posted to the back office.
    EXPECT_EQ(Estado(v->NVENDA), "40;V;0;|");
    EXPECT_EQ(Movimentos(v->NVENDA), 1);
    auto relida = bll->LoadVenda(v->NVENDA);
    EXPECT_EQ(relida->MODELO_DOC, "65");
    EXPECT_EQ(relida->CHAVE_ACESSO, emissor->Envios[0].Chave);

    // Authorised, held at 40 "P", its payment gone: one cash payment of the
    // note's total, no new note.
    auto w = Venda({1, 1, 8});
    EmitirSemFinalizar(*bll, *w);
    TTestDatabases::Exec(db.Local(), "DELETE FROM VENTP WHERE NVENDA = " + N(*w) +
                                         ";"
                                         "UPDATE VEND SET STCOD = 40, SITREG = 'P' WHERE NVENDA = " +
                                         N(*w) + ";");
    ASSERT_EQ(emissor->Envios.size(), 2u);
    caixas->Respostas["ATENÇÃO"] = {mrNo};
    desde = caixas->Caixas.size();
    EXPECT_EQ(Recuperar(bll->LoadVenda(w->NVENDA)), "");
    EXPECT_EQ(emissor->Envios.size(), 2u) << "no new note";
    const std::vector<std::string> atencao = CaixasDe("ATENÇÃO", desde);
    EXPECT_EQ(std::count(atencao.begin(), atencao.end(), kTransmitida), 1);
    EXPECT_EQ(CaixasDe("ERRO", desde), std::vector<std::string>{});
    EXPECT_EQ(Estado(w->NVENDA), "40;V;0;|");
    auto finalizada = bll->LoadVenda(w->NVENDA);
    ASSERT_EQ(finalizada->Pagamentos.Count(), 1);
    EXPECT_EQ(finalizada->Pagamentos[0]->CARCOD, 1);
    EXPECT_NEAR(finalizada->Pagamentos[0]->VALOR, w->VALTOTAL, 0.001);
}

}  // namespace
