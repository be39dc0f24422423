// The cancellation of an NFC-e through the fiscal proxy and the NFC-e
// issuer, when the terminal lost what the authority did: an event whose
// local save was rolled back is applied from the journal, and an event
// whose reply never came is settled by the issuer's consultation of the
// note before anything is sent again.

#include "sat/uBLLSatLog.h"
#include "sat/uCFeCanc.h"

#include "tests/sat/uSatProxyTestFixture.h"
#include "tests/support/sat/uEmissorNFCeRoteiro.h"

#include <gtest/gtest.h>

namespace {

const std::string kChaveNFCe = "35261261099008000141650040000009811000009810";

class SatProxyCancelamentoNFCe : public TSatProxyTerminal {
protected:
    void SetUp() override
    {
        TSatProxyTerminal::SetUp();
        sat = emissor;
        AbrirSessao(1);
    }

    // An NFC-e sale issued in the open session.
    std::unique_ptr<TVenda> NotaEmitida()
    {
        std::unique_ptr<TVenda> v = VendaPaga();
        v->MODELO_DOC = "65";
        v->CHAVE_ACESSO = kChaveNFCe;
        v->NUM_SERIE_EQUIP = "9999";
        v->NRCUPFISCAL = 981;
        v->STCOD = 40;
        v->SITREG = "V";
        bll->Save(v.get());
        return v;
    }
    std::unique_ptr<TSatProxy> Proxy() { return std::make_unique<TSatProxy>(bll.get(), &operador); }

    // The proxy's cancellation inside a local transaction that is then
    // committed or rolled back, as the cancellation screen runs it.
    std::string Cancelar(TSatProxy& proxy, std::unique_ptr<TVenda>& v, bool confirmar)
    {
        std::string xml;
        const int t = Local()->StarTransaction();
        const std::string r = OutcomeOf([&] { proxy.CancelarVenda(*v, xml); });
        if (confirmar && r == "<no exception>") Local()->Commit(t);
        else
            Local()->Rollback(t);
        v = bll->LoadVenda(v->NVENDA);
        return r;
    }

    int Conta(const std::string& sql) { return TTestDatabases::Valor(*Local(), sql).AsInteger(); }

    TOperadorRoteiro operador;
    std::shared_ptr<TEmissorNFCeRoteiro> emissor = std::make_shared<TEmissorNFCeRoteiro>();
};

TEST_F(SatProxyCancelamentoNFCe, AnEventWhoseSaveWasRolledBackIsAppliedFromTheJournal)
{
    std::unique_ptr<TVenda> v = NotaEmitida();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    ASSERT_EQ(Cancelar(*proxy, v, false), "<no exception>");
    EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO, "") << "rolled back";

    // A new event would be refused as a duplicate; the journal's reply is
    // applied instead, read as the event it is.
    ASSERT_EQ(Cancelar(*Proxy(), v, true), "<no exception>");
    EXPECT_EQ(emissor->Cancelamentos, 1);
    EXPECT_EQ(emissor->Duplicidades, 0);
    EXPECT_EQ(emissor->Consultas, 0);
    EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO, "135260000000001");

    TBLLSatLog journal(Local(), BackOffice());
    std::string resposta;
    ASSERT_TRUE(journal.ExisteCancelamentoTransmitido(v->NVENDA, v->NCAIXA, resposta));
    EXPECT_EQ(resposta.substr(resposta.find('|')),
              TEmissorNFCeRoteiro::RespostaCancelamento(0, kChaveNFCe, "135260000000001").substr(1));
}

// The event's reply was lost on the way back; the next cancellation asks
// the issuer what the authority holds.
struct TCasoConsulta {
    const char* nome;
    bool registrado;    // the authority registered the lost event
    const char* falha;  // the consultation raises this ("" answers)
    int cancelamentos;  // events asked of the authority in all
    const char* erro;   // start of the refusal; nullptr: cancelled
};

class SatProxyCancelamentoNFCeConsulta : public SatProxyCancelamentoNFCe,
                                         public ::testing::WithParamInterface<TCasoConsulta> {};

TEST_P(SatProxyCancelamentoNFCeConsulta, TheNoteConsultationDecidesWhetherTheEventGoesAgain)
{
    const TCasoConsulta& c = GetParam();
    std::unique_ptr<TVenda> v = NotaEmitida();
    emissor->PerderRespostaCancelamento = true;
    EXPECT_EQ(Cancelar(*Proxy(), v, true), "Retorno da função de cancelamento em branco");
    EXPECT_EQ(v->SITREG, "V");
    if (!c.registrado) emissor->Eventos.clear();
    emissor->FalhaConsulta = c.falha;

    const std::string r = Cancelar(*Proxy(), v, true);
    EXPECT_EQ(emissor->Consultas, 1);
    EXPECT_EQ(emissor->Cancelamentos, c.cancelamentos);
    EXPECT_EQ(emissor->Duplicidades, 0);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'ConsultarNFCe' AND NVENDA = " + IntToStr(v->NVENDA)),
              1)
        << "the consultation is journalled";
    if (c.erro) {
        EXPECT_EQ(r.rfind(c.erro, 0), 0u) << r;
        EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO, "");
        return;
    }
    EXPECT_EQ(r, "<no exception>");
    EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO, emissor->Eventos.at(kChaveNFCe));
    // The lost request now carries the answer: it is not asked about again.
    TBLLSatLog journal(Local(), BackOffice());
    EXPECT_FALSE(journal.ExisteRequisicaoSemResposta(v->NVENDA, v->NCAIXA, true));
    // One success in the journal, whichever way it came.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'CancelarUltimaVenda' AND RESPOSTA LIKE '%|07000|%'"),
              1);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SatProxyCancelamentoNFCeConsulta,
    ::testing::Values(TCasoConsulta{"RegisteredEventIsApplied", true, "", 1, nullptr},
                      TCasoConsulta{"NoEventSendsTheCancellationAgain", false, "", 2, nullptr},
                      TCasoConsulta{"AnUnansweredConsultationRefuses", true, "E001: Tempo esgotado", 1,
                                    "Não foi possível confirmar com a Sefaz se a venda"}),
    [](const ::testing::TestParamInfo<TCasoConsulta>& info) { return std::string(info.param.nome); });

// The interface's own consultation cannot ask anything: an issuer that
// does not answer it never has a cancellation sent twice.
TEST_F(SatProxyCancelamentoNFCe, AnIssuerWithoutTheConsultationRefusesInsteadOfSendingAgain)
{
    class TSemConsulta : public TEmissorNFCeRoteiro {
    public:
        std::string ConsultarNFCe(int numeroSessao, TVenda& pVenda) override
        {
            return ISatNFCe::ConsultarNFCe(numeroSessao, pVenda);
        }
    };
    auto semConsulta = std::make_shared<TSemConsulta>();
    sat = semConsulta;
    std::unique_ptr<TVenda> v = NotaEmitida();
    semConsulta->PerderRespostaCancelamento = true;
    Cancelar(*Proxy(), v, true);
    EXPECT_EQ(Cancelar(*Proxy(), v, true),
              "Não foi possível confirmar com a Sefaz se a venda " + IntToStr(v->NVENDA) +
                  " foi cancelada: Consulta da NFC-e não disponível neste emissor. O cancelamento não foi enviado "
                  "de novo");
    EXPECT_EQ(semConsulta->Cancelamentos, 1);
}

}  // namespace
