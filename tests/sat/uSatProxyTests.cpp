// The fiscal proxy against a scripted device and a real journal: creation
// and the layout it picks, the communication test with the operator's
// retry, the sale and its reading (the refusal of a second send, the
// warnings, every kind of bad reply), the cancellation, the other device
// operations and the hand-over to the NFC-e issuer.

#include "platform/uBase64Codec.h"
#include "platform/uEncoding.h"

#include "shell/uTeclado.h"

#include "sat/uBLLSatLog.h"
#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uISatNFCe.h"
#include "sat/uIZUZuNFe.h"
#include "sat/uSatNulo.h"
#include "sat/uXMLUtils.h"

#include "tests/sat/uSatProxyNFeRoteiro.h"
#include "tests/sat/uSatProxyTestFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The bare key. The coupon's Id and the device's reply carry it with "CFe" in front, while the
// sale is expected to store it as written here.
const std::string kChave = "35261261099008000141599000040190000123456789";
// Differs from kChave so that a test can tell the cancellation's own key from that of the coupon
// it cancels.
const std::string kChaveCanc = "35261261099008000141599000040190000124456780";

// A signed coupon as a device returns it (UTF-8).
std::string CFeEmitido(const std::string& xProd = "CAFÉ TORRADO")
{
    TCFe cfe;
    cfe.infCFe->Id = "CFe" + kChave;
    cfe.infCFe->ide->cMod = "59";
    cfe.infCFe->ide->nserieSAT = "900004019";
    cfe.infCFe->ide->nCFe = 123;
    cfe.infCFe->ide->dEmi = EncodeDate(2026, 12, 14);
    // The item mirrors the one VendaPaga sells: two units at 25.90, 51.80 in all. The code ARR5
    // matters, because DeOutraVenda swaps it to make the proxy take the coupon for another sale's.
    CFe::TDet* det = cfe.infCFe->det.Add();
    det->nItem = 1;
    det->prod->cProd = "ARR5";
    det->prod->xProd = xProd;
    det->prod->qCom = 2;
    det->prod->vUnCom = 25.90;
    // Has to stand before Gerar, which turns the quantity and price into text: the XML needs a
    // point as decimal separator, whatever the program's setting.
    TDecimalSeparatorScope ponto('.');
    std::unique_ptr<TXMLDocument> xml;
    TXMLUtils::Gerar(xml, cfe, "1.0", "UTF-8");
    return xml->XML();
}

std::string RespostaVenda(const std::string& xml, const std::string& codigo = "06000",
                          const std::string& aviso = "0000", const std::string& mensagem = "Emitido com sucesso")
{
    // Fields counted from one: 1 session, 2 result code, 3 warning code, 4 message, 7 the coupon
    // in Base64, 8 time, 9 prefixed key, 10 total. The session is 777 whatever number the proxy
    // sent, so the tests can tell the session replied from the one requested.
    return "777|" + codigo + "|" + aviso + "|" + mensagem + "|||" + EncodeBase64(xml) + "|20261214100000|CFe" + kChave +
           "|51.80|||";
}

std::string CFeCancelado()
{
    TCFeCanc canc;
    // Id is the cancellation's own key and chCanc the key of the coupon being cancelled; the
    // sale's protocol is expected to come from the first.
    canc.infCFe->Id = "CFe" + kChaveCanc;
    canc.infCFe->chCanc = "CFe" + kChave;
    TDecimalSeparatorScope ponto('.');
    std::unique_ptr<TXMLDocument> xml;
    TXMLUtils::Gerar(xml, canc, "1.0", "UTF-8");
    return xml->XML();
}

std::string RespostaCancelamento(const std::string& xml, const std::string& codigo = "07000")
{
    // Same field order as RespostaVenda, but session 778, so that a test sees the sale's session
    // change from 777 when the cancellation is read.
    return "778|" + codigo + "|0000|Cupom cancelado|||" + EncodeBase64(xml) + "|20261214100500|CFe" + kChaveCanc +
           "|51.80|||";
}

class SatProxyTest : public TSatProxyTerminal {
protected:
    void SetUp() override
    {
        TSatProxyTerminal::SetUp();
        // The proxy is not handed a device: it uses the global one. It must be in place before
        // Proxy() is called, since creating a proxy already queries the status.
        sat = device;
    }

    // Each call builds a new proxy, and so costs one ConsultarStatusOperacional call on the device
    // and one journal row. Tests that count either must allow for it.
    std::unique_ptr<TSatProxy> Proxy() { return std::make_unique<TSatProxy>(bll.get(), &operador); }

    // The journal rows of one function as "RESPOSTA;|...", oldest first.
    std::string Respostas(const std::string& funcao)
    {
        // Linhas reads on a connection of its own, so a row shows here once the journal has
        // committed it, even when the sale's own transaction was rolled back.
        return Linhas("SELECT RESPOSTA FROM SATLOG WHERE FUNCAO = '" + funcao + "' ORDER BY ID");
    }

    // Journal rows of one function whose device call never answered.
    int SemResposta(const std::string& funcao)
    {
        // Looks at the reply's date and not its text: a blank or empty reply still counts as
        // answered.
        return Conta("SELECT COUNT(*) FROM SATLOG WHERE RESP_DATA IS NULL AND FUNCAO = '" + funcao + "'");
    }

    // Kept by the test as well as in the global, so replies can be scripted and calls read back
    // after the proxy exists.
    std::shared_ptr<TSatRoteiro> device = std::make_shared<TSatRoteiro>();
};

// ------------------------------------------------------------ creation

TEST_F(SatProxyTest, CreationFailsWhenTheStatusIsNotAnswered)
{
    // Result code 10001 instead of 10000 makes the constructor raise, with the whole reply quoted
    // after the message.
    device->Fixa["ConsultarStatusOperacional"] = "5|10001|Código de ativação inválido|||";
    EXPECT_EQ(MessageOf([&] { Proxy(); }), "Erro ao consultar sat fiscal: \r5|10001|Código de ativação inválido|||");
    // Like every status query it left its journal row, reply included.
    EXPECT_EQ(Respostas("ConsultarStatusOperacional"), "5|10001|Código de ativação inválido|||;|");
    // A single call: a refused status is not tried again.
    ASSERT_EQ(device->Chamadas.size(), 1u);
    EXPECT_EQ(device->Chamadas[0].codigo, kCodigoAtivacaoTeste);
}

// versao is what the device reports in its status; escolhido is the layout the sale's XML must
// then declare in versaoDadosEnt.
struct TCasoLayout {
    const char* versao;
    const char* escolhido;
};

class SatProxyLayoutTest : public SatProxyTest, public ::testing::WithParamInterface<TCasoLayout> {};

TEST_P(SatProxyLayoutTest, StatusField20PicksTheInputLayout)
{
    // Scripted before Proxy(), because the status that decides the layout is the one read at
    // creation.
    device->Fixa["ConsultarStatusOperacional"] = TSatRoteiro::Status(GetParam().versao);
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    // The getter returns the device's text untouched, while the XML carries the layout chosen from
    // it: for "00.07" the getter gives "00.07" and the XML "0.07".
    EXPECT_EQ(proxy->GetVersaoLayoutEntrada(), GetParam().versao);
    const std::string xml = proxy->GetXMLEnviaDadosVenda(*v);
    EXPECT_NE(xml.find(std::string("versaoDadosEnt=\"") + GetParam().escolhido + "\""), std::string::npos) << xml;
}

// The three layouts are known with one leading zero or two. Text that matches none of them, such
// as "07" or an empty field, falls back to 0.06.
INSTANTIATE_TEST_SUITE_P(Versoes, SatProxyLayoutTest,
                         ::testing::Values(TCasoLayout{"0.06", "0.06"}, TCasoLayout{"00.06", "0.06"},
                                           TCasoLayout{"0.07", "0.07"}, TCasoLayout{"00.07", "0.07"},
                                           TCasoLayout{"0.08", "0.08"}, TCasoLayout{"00.08", "0.08"},
                                           TCasoLayout{"07", "0.06"}, TCasoLayout{"", "0.06"}));

// ------------------------------------------------------------ communication test

struct TCasoConsultaProxy {
    // resposta is the device's raw reply and falha the part of the box's text that the proxy must
    // draw from it.
    const char* resposta;
    const char* falha;
};

class SatProxyComunicacaoTest : public SatProxyTest, public ::testing::WithParamInterface<TCasoConsultaProxy> {};

TEST_P(SatProxyComunicacaoTest, RetriesEveryTwoSecondsWithTheKeyboardReleasedWhileAsking)
{
    std::unique_ptr<TSatProxy> proxy = Proxy();
    // Two bad replies are queued. Once they are used up the scripted device gives its default
    // 08000 answer, so the third query succeeds and ends the loop.
    device->Fila["ConsultarSAT"] = {GetParam().resposta, GetParam().resposta};
    // One Retry for each bad reply; with fewer, the scripted operator would answer Cancel and the
    // proxy would raise.
    operador.Respostas = {true, true};
    proxy->TestaComunicacaoComSAT();

    EXPECT_EQ(device->Quantas("ConsultarSAT"), 3);
    // Two rounds of four events. The keyboard is locked again before the wait, so nothing can be
    // typed during the pause. Aguardar just records its argument, so the test itself does not
    // wait.
    EXPECT_EQ(operador.Eventos, (std::vector<std::string>{"libera", "pergunta", "bloqueia", "aguarda 2000", "libera",
                                                          "pergunta", "bloqueia", "aguarda 2000"}));
    ASSERT_FALSE(operador.Textos.empty());
    EXPECT_EQ(operador.Textos[0],
              std::string("Falha de comunicação com o SAT-Fiscal.\r\rO equipamento retornou a seguinte resposta:\r\"") +
                  GetParam().falha +
                  "\"\r\r- Verifique a conexão entre o equipamento SAT e o computador.\r- Verifique se a luz "
                  "indicativa de \"EM OPERAÇÃO\" está acessa e sem intermitência.");
    // The communication test is not journalled.
    EXPECT_EQ(Respostas("ConsultaSat"), "");
}

// Three ways of finding the text: a reply without fields is quoted whole behind a fixed prefix,
// one starting with "erro" gives what follows the bar, and a regular reply with a code other than
// 08000 gives its third field.
INSTANTIATE_TEST_SUITE_P(
    Falhas, SatProxyComunicacaoTest,
    ::testing::Values(TCasoConsultaProxy{"", "Erro retornado pelo equipamento SAT: -> "},
                      TCasoConsultaProxy{"porta fechada", "Erro retornado pelo equipamento SAT: -> porta fechada"},
                      TCasoConsultaProxy{"erro|Biblioteca sem resposta", "Biblioteca sem resposta"},
                      TCasoConsultaProxy{"4|08098|SAT em processamento. Tente novamente.||",
                                         "SAT em processamento. Tente novamente."}));

TEST_F(SatProxyTest, CancelOnTheFailureBoxStopsTheSaleBeforeAnythingIsSent)
{
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    // Fixed and not queued, so a retry would fail as well. The operator's script is empty, which
    // makes the first box answer Cancel.
    device->Fixa["ConsultarSAT"] = "1|08098|SAT em processamento||";
    std::string xml;
    EXPECT_EQ(MessageOf([&] { Emitir(*proxy, *v, xml); }), "Processo interrompido pelo usuário");
    // The keyboard is locked again after Cancel too, and the two-second wait is skipped.
    EXPECT_EQ(operador.Eventos, (std::vector<std::string>{"libera", "pergunta", "bloqueia"}));
    EXPECT_EQ(device->Quantas("EnviarDadosVenda"), 0);
    // Without a request row the stopped attempt leaves nothing to settle, and the sale can be sent
    // later as if it had not been tried.
    EXPECT_EQ(Respostas("EnviarDadosVenda"), "");
}

// The program's default: the operator dialogs' boxes and the keyboard lock
// of the program, released only while the failure box is up.
class TDialogosComTeclado : public IOperatorDialogs {
public:
    // One box as shown, with the keyboard's state at that moment, which could not be read after
    // the box has closed.
    struct TCaixa {
        std::string texto, titulo;
        TMsgDlgType tipo;
        TMsgDlgButtons botoes;
        TTecladoEstado teclado;
    };
    std::vector<TCaixa> Caixas;
    TModalResult Resposta = mrCancel;

    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn) override
    {
        // With no keyboard object the state is noted as locked, so a check for a released keyboard
        // cannot pass by accident.
        Caixas.push_back({text, caption, type, buttons, Teclado ? Teclado->GetEstado() : teBloqueado});
        return Resposta;
    }
};

TEST_F(SatProxyTest, TheDefaultOperatorShowsTheBoxesAndReleasesTheKeyboardMeanwhile)
{
    auto dialogos = std::make_shared<TDialogosComTeclado>();
    SetOperatorDialogs(dialogos);
    Teclado = new TTeclado();
    // Locked beforehand, so that both the release during the box and the new lock after it can be
    // observed.
    Teclado->Bloquear();
    // Built without an operator, which is what selects the default one under test.
    TSatProxy proxy(bll.get());

    device->Fixa["ConsultarSAT"] = "1|08098|SAT em processamento||";
    EXPECT_EQ(MessageOf([&] { proxy.TestaComunicacaoComSAT(); }), "Processo interrompido pelo usuário");
    ASSERT_EQ(dialogos->Caixas.size(), 1u);
    EXPECT_EQ(dialogos->Caixas[0].titulo, "ERRO");
    EXPECT_EQ(dialogos->Caixas[0].tipo, mtError);
    EXPECT_EQ(dialogos->Caixas[0].botoes, mbRetryCancel);
    EXPECT_EQ(dialogos->Caixas[0].teclado, teDesbloqueado);
    EXPECT_EQ(Teclado->GetEstado(), teBloqueado);

    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    // Back to the device's default 08000 answer; otherwise the send would stop at the
    // communication test again.
    device->Fixa.erase("ConsultarSAT");
    // A success code with a warning: the text of field 4 must reach the operator in an information
    // box although the coupon was issued.
    device->Fixa["EnviarDadosVenda"] = RespostaVenda(CFeEmitido(), "06000", "1012", "Certificado vence em 10 dias");
    std::string xml;
    Emitir(proxy, *v, xml);
    // The earlier error box is still in the list, so the warning is the second entry.
    ASSERT_EQ(dialogos->Caixas.size(), 2u);
    EXPECT_EQ(dialogos->Caixas[1].titulo, "ATENÇÃO");
    EXPECT_EQ(dialogos->Caixas[1].texto, "Certificado vence em 10 dias");
    EXPECT_EQ(dialogos->Caixas[1].tipo, mtInformation);
    // The input lock is the application's: left on, it would swallow the
    // clicks of the screen tests that run after this one.
    Teclado->Desbloquear();
    SetOperatorDialogs(nullptr);
}

// ------------------------------------------------------------ sale

TEST_F(SatProxyTest, IssuedSaleIsUpdatedSavedAndJournalled)
{
    AbrirSessao();
    // Type 9 goes with the check of C2_NRCUPFISCAL_CONTINGENCIA below, which then repeats the
    // coupon's number. SatProxyNFCeTest covers terminal type 1, where that field stays 0.
    caixaPDV->SetH4_NFCE_TPEMIS(9);
    std::unique_ptr<TVenda> v = VendaPaga();
    // Accented on purpose: plain ASCII would look the same in UTF-8 and ANSI and hide a missing
    // conversion.
    v->Itens[0]->DESCR = "CAFÉ TORRADO";
    std::unique_ptr<TSatProxy> proxy = Proxy();
    device->Fixa["EnviarDadosVenda"] = RespostaVenda(CFeEmitido(), "06000", "1012", "Aviso: certificado vence logo");

    std::string xml;
    std::unique_ptr<TCFe> cfe = Emitir(*proxy, *v, xml);
    ASSERT_TRUE(cfe);

    // The input XML went to the device in UTF-8 with the terminal's code.
    const TSatRoteiro::TChamada& envio = device->Chamadas.back();
    // Being the last call recorded, it also shows that nothing more was asked of the device after
    // the send.
    EXPECT_EQ(envio.funcao, "EnviarDadosVenda");
    EXPECT_EQ(envio.codigo, kCodigoAtivacaoTeste);
    EXPECT_TRUE(IsValidUtf8(envio.dados));
    EXPECT_NE(envio.dados.find("<xProd>CAFÉ TORRADO</xProd>"), std::string::npos) << envio.dados;
    // The warning was shown and did not stop the emission.
    EXPECT_EQ(operador.Eventos, std::vector<std::string>{"atencao"});
    EXPECT_EQ(operador.Textos, std::vector<std::string>{"Aviso: certificado vence logo"});
    // The CF-e text comes back in the ANSI code page.
    EXPECT_EQ(xml, Utf8ToAnsi(CFeEmitido()));
    EXPECT_EQ(cfe->xml, xml);
    // The model's strings are UTF-8 although the returned text is ANSI, so the coupon is read
    // before, or apart from, that conversion.
    EXPECT_EQ(cfe->infCFe->det[0]->prod->xProd, "CAFÉ TORRADO");

    EXPECT_EQ(v->STCOD, 40);
    // The session of the reply, not the one the proxy sent; the journal query below shows the two
    // side by side.
    EXPECT_EQ(v->SAT_SESSAO, 777);
    EXPECT_EQ(v->CHAVE_ACESSO, kChave);
    // The number comes from nCFe in the coupon, as the series and the model come from their own
    // elements.
    EXPECT_EQ(v->NRCUPFISCAL, 123);
    EXPECT_EQ(v->C2_NRCUPFISCAL_CONTINGENCIA, 123);
    EXPECT_EQ(v->NUM_SERIE_EQUIP, "900004019");
    EXPECT_EQ(v->MODELO_DOC, "59");
    // The sale's date is replaced by the coupon's date of issue, 14 December 2026 in CFeEmitido.
    EXPECT_EQ(v->DTVENDA, EncodeDate(2026, 12, 14));
    // Read on another connection after Emitir has committed, so this proves the sale was saved and
    // not just changed in memory.
    EXPECT_EQ(Linhas("SELECT STCOD, CHAVE_ACESSO, NRCUPFISCAL, NUM_SERIE_EQUIP FROM VEND WHERE NVENDA = " +
                     IntToStr(v->NVENDA)),
              "40;" + kChave + ";123;900004019;|");

    // The activation code went to the device, yet its column stays null: the journal does not keep
    // it for a sale.
    EXPECT_EQ(Linhas("SELECT NVENDA, NCAIXA, REQ_SESSAO, RESP_SESSAO, REQ_CODIGO_ATIVACAO_SAT FROM SATLOG "
                     "WHERE FUNCAO = 'EnviarDadosVenda'"),
              IntToStr(v->NVENDA) + ";3;" + IntToStr(envio.sessao) + ";777;null;|");
    EXPECT_EQ(Linhas("SELECT REQUISICAO FROM SATLOG WHERE FUNCAO = 'EnviarDadosVenda'"), envio.dados + ";|");
}

TEST_F(SatProxyTest, ASaleTheJournalShowsAsSentIsRefusedAlsoByANewProxy)
{
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    device->Fixa["EnviarDadosVenda"] = RespostaVenda(CFeEmitido());
    std::string xml;
    // The temporary proxy lives until Emitir returns, so nothing it remembers can help the refusal
    // below.
    Emitir(*Proxy(), *v, xml);

    // As after a restart: another proxy, the sale read again.
    std::unique_ptr<TVenda> denovo = bll->LoadVenda(v->NVENDA);
    // Set back to the status of a sale not yet issued, so that the refusal can come from the
    // journal alone and not from the sale's 40.
    denovo->STCOD = 30;
    std::unique_ptr<TSatProxy> outro = Proxy();
    // Taken just before the refused send, so the difference of one belongs to that attempt.
    const int consultas = device->Quantas("ConsultarSAT");
    EXPECT_EQ(MessageOf([&] { Emitir(*outro, *denovo, xml); }),
              "Venda já transmitida para o Sat, coloque ela como pendente e depois tente recuperar");
    EXPECT_EQ(device->Quantas("ConsultarSAT"), consultas + 1) << "refused after the communication test";
    EXPECT_EQ(device->Quantas("EnviarDadosVenda"), 1);
    EXPECT_EQ(denovo->STCOD, 30);
}

TEST_F(SatProxyTest, AnNFCeReplyInTheJournalBlocksWithoutBeingReadAsACFe)
{
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    // Writes the request and its reply by hand, as an NFC-e issuer would have left them, without
    // any send passing through the device.
    TBLLSatLog journal(Local(), BackOffice());
    std::unique_ptr<TSatLog> row = journal.Requisita_EnviarDadosVenda(*v, "", 9, "<CFe/>");
    // The success code 06000 is enough to block. The Base64 field holds an NFe, and an attempt to
    // read it as a CF-e would raise another message than the one expected.
    journal.Responde_EnviarDadosVenda(
        *row, "9|06000|0000||||" + EncodeBase64("<NFe><infNFe/></NFe>") + "|20261214100000|NFe" + kChave + "|51.80|||");
    std::string xml;
    EXPECT_EQ(MessageOf([&] { Emitir(*Proxy(), *v, xml); }),
              "Venda já transmitida para o Sat, coloque ela como pendente e depois tente recuperar");
    EXPECT_EQ(device->Quantas("EnviarDadosVenda"), 0);
}

TEST_F(SatProxyTest, FailedOrRaisingSendsDoNotBlockTheNextOne)
{
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    std::string xml;

    // The scripted device records the call and then raises, so this attempt counts as a send
    // although no reply came.
    device->Falha["EnviarDadosVenda"] = "Falha de acesso à biblioteca";
    EXPECT_EQ(MessageOf([&] { Emitir(*proxy, *v, xml); }), "Falha de acesso à biblioteca");
    // The request row stays without reply.
    EXPECT_EQ(SemResposta("EnviarDadosVenda"), 1);

    device->Falha.clear();
    // The device never saw that request: its session is unknown to it.
    device->Fixa["ConsultarNumeroSessao"] = "9|11003|Sessão não existe.||";
    // Queued for one use. The refusal is a real reply, so it closes its journal row, and the
    // message joins fields 3 and 4 as "1999 - Código de ativação inválido".
    device->Fila["EnviarDadosVenda"] = {"5|06001|1999|Código de ativação inválido|||||||"};
    EXPECT_EQ(MessageOf([&] { Emitir(*proxy, *v, xml); }), "1999 - Código de ativação inválido");

    device->Fixa["EnviarDadosVenda"] = RespostaVenda(CFeEmitido());
    Emitir(*proxy, *v, xml);
    EXPECT_EQ(v->STCOD, 40);
    // The raising send, the refused one and the issued one.
    EXPECT_EQ(device->Quantas("EnviarDadosVenda"), 3);
}

// Replies that cannot be read: the error, the sale not issued, the journal
// keeping what came.
struct TCasoRetornoRuim {
    // nome ends up in the test's name, resposta is the raw reply and mensagem the complete text of
    // the exception.
    const char* nome;
    std::string resposta;
    const char* mensagem;
};

class SatProxyRetornoRuimTest : public SatProxyTest, public ::testing::WithParamInterface<TCasoRetornoRuim> {};

TEST_P(SatProxyRetornoRuimTest, LeavesTheSaleUnissuedAndTheReplyJournalled)
{
    const TCasoRetornoRuim& c = GetParam();
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    device->Fixa["EnviarDadosVenda"] = c.resposta;
    std::string xml;
    const std::string erro = MessageOf([&] { Emitir(*proxy, *v, xml); });
    EXPECT_EQ(erro, c.mensagem);
    EXPECT_NE(v->STCOD, 40);
    // Status 30 is what VendaPaga saved; Emitir rolled back whatever the failed send had changed.
    EXPECT_EQ(Linhas("SELECT STCOD FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA)), "30;|");
    // The reply outlives that rollback and is kept exactly as received. An empty one is stored as
    // empty text, not null, which Linhas would write as "null".
    EXPECT_EQ(Respostas("EnviarDadosVenda"), c.resposta + ";|");
}

// The cases follow the reading of a reply: nothing at all, a driver error, a code other than
// 06000, then replies marked 06000 that fail on the fields, the session number, the Base64, the
// XML and finally its root. None of them may leave the sale at 40, even where the code says
// success.
INSTANTIATE_TEST_SUITE_P(
    Retornos, SatProxyRetornoRuimTest,
    ::testing::Values(
        TCasoRetornoRuim{"Vazia", "", "Erro retornado pelo equipamento SAT: -> "},
        TCasoRetornoRuim{"ErroDoDriver", "Erro|Função não encontrada na biblioteca",
                         "Função não encontrada na biblioteca"},
        TCasoRetornoRuim{"CodigoDesconhecido", "5|06098|0000|SAT em processamento|||||||",
                         "0000 - SAT em processamento"},
        TCasoRetornoRuim{"PoucosCampos", "5|06000|0000", "O retorno do equipamento SAT não contém um CF-e"},
        TCasoRetornoRuim{"SessaoNaoNumerica", "abc|06000|0000|||" + EncodeBase64(CFeEmitido()) + "|||||",
                         "'abc' is not a valid integer value"},
        TCasoRetornoRuim{"Base64Quebrado", "5|06000|0000||||#%não é base64%#|||||", "Texto Base64 inválido"},
        // The XML parser's own first complaint.
        TCasoRetornoRuim{"XMLQuebrado", "5|06000|0000||||" + EncodeBase64("<CFe><infCFe Id=\"CFe1") + "|||||",
                         "AttValue: ' expected"},
        TCasoRetornoRuim{"SemCFe", "5|06000|0000||||" + EncodeBase64("<?xml version=\"1.0\"?><outro/>") + "|||||",
                         "O retorno do equipamento SAT não contém um CF-e"}),
    [](const ::testing::TestParamInfo<TCasoRetornoRuim>& info) { return std::string(info.param.nome); });

TEST_F(SatProxyTest, TheNullDevicesCouponIsAlreadyAnsi)
{
    // Replaces the scripted device before the proxy is created, so the status and the sale both go
    // to the null device.
    sat = std::make_shared<TSatNulo>();
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    v->Itens[0]->DESCR = "AÇÚCAR CRISTAL";
    std::unique_ptr<TSatProxy> proxy = Proxy();
    std::string xml;
    std::unique_ptr<TCFe> cfe = Emitir(*proxy, *v, xml);
    // The accented letters are single ANSI bytes, which do not form valid UTF-8. Converting the
    // text again as if it were UTF-8 would spoil the description searched for below.
    EXPECT_FALSE(IsValidUtf8(xml));
    EXPECT_NE(xml.find(Utf8ToAnsi("AÇÚCAR CRISTAL")), std::string::npos);
    EXPECT_EQ(cfe->infCFe->det[0]->prod->xProd, "AÇÚCAR CRISTAL");
}

// ------------------------------------------------------------ cancellation

class SatProxyCancelamentoTest : public SatProxyTest {
protected:
    // A sale issued with the scripted coupon in the open session 1.
    std::unique_ptr<TVenda> VendaEmitida()
    {
        // The session's number is what the cancellation later compares, so the tests that change
        // session start from 1.
        AbrirSessao(1);
        std::unique_ptr<TVenda> v = VendaPaga();
        device->Fixa["EnviarDadosVenda"] = RespostaVenda(CFeEmitido());
        std::string xml;
        // Sent through a proxy that is then dropped: the cancellation tests create their own and
        // have to work from the sale and the journal.
        Emitir(*Proxy(), *v, xml);
        return v;
    }
};

TEST_F(SatProxyCancelamentoTest, SendsTheKeyAndTheRequestAndKeepsTheProtocol)
{
    std::unique_ptr<TVenda> v = VendaEmitida();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    device->Fixa["CancelarUltimaVenda"] = RespostaCancelamento(CFeCancelado());
    std::string xml;
    std::unique_ptr<TCFeCanc> canc = proxy->CancelarVenda(*v, xml);
    ASSERT_TRUE(canc);

    const TSatRoteiro::TChamada& c = device->Chamadas.back();
    EXPECT_EQ(c.funcao, "CancelarUltimaVenda");
    // The sale stores the bare key, so the proxy has to put the "CFe" prefix back for the device.
    EXPECT_EQ(c.chave, "CFe" + kChave);
    EXPECT_EQ(c.codigo, kCodigoAtivacaoTeste);
    // The terminal's number is padded to three digits: terminal 3 is sent as "003".
    for (const std::string& parte : {"chCanc=\"CFe" + kChave + "\"", std::string("<CNPJ>16716114000172</CNPJ>"),
                                     std::string("<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"),
                                     std::string("<numeroCaixa>003</numeroCaixa>")})
        EXPECT_NE(c.dados.find(parte), std::string::npos) << parte << " in " << c.dados;
    EXPECT_EQ(xml, CFeCancelado());
    // For a CF-e the protocol is the cancellation's own key, without its prefix. The sale's
    // session moves from 777 to 778 in the same step.
    EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO, kChaveCanc);
    EXPECT_EQ(v->SAT_SESSAO, 778);
    // No transaction is open around CancelarVenda here, and the protocol still shows on another
    // connection, so the save is committed by the call itself.
    EXPECT_EQ(Linhas("SELECT PROTOCOLO_CANCELAMENTO FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA)),
              kChaveCanc + ";|");
    EXPECT_EQ(Linhas("SELECT REQ_CHAVE_ACESSO, REQ_SESSAO, RESP_SESSAO FROM SATLOG WHERE FUNCAO = "
                     "'CancelarUltimaVenda'"),
              "CFe" + kChave + ";" + IntToStr(c.sessao) + ";778;|");
}

TEST_F(SatProxyCancelamentoTest, ASaleOfAnotherCashSessionIsRefusedBeforeTheDevice)
{
    std::unique_ptr<TVenda> v = VendaEmitida();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    std::string xml;
    // The sale belongs to session 1. With session 2 loaded it is refused whether that session is
    // open or closed.
    for (bool aberto : {true, false}) {
        AbrirSessao(2);
        // Set after AbrirSessao, which loads the session as open and would overwrite it.
        configuracao->CaixaAberto = aberto;
        const int consultas = device->Quantas("ConsultarSAT");
        EXPECT_EQ(MessageOf([&] { proxy->CancelarVenda(*v, xml); }),
                  "Este cupom não pode ser cancelado, devido pertencer a outro controle de abertura de caixa");
        EXPECT_EQ(device->Quantas("ConsultarSAT"), consultas + 1) << "after the communication test";
    }
    configuracao->CaixaAberto = false;
    AbrirSessao(1);
    // The session is the sale's own this time, so its being closed is the sole ground left for the
    // refusal.
    configuracao->CaixaAberto = false;
    EXPECT_EQ(MessageOf([&] { proxy->CancelarVenda(*v, xml); }),
              "Este cupom não pode ser cancelado, devido pertencer a outro controle de abertura de caixa")
        << "no session open";
    // The refusal came before the device each time, so no coupon was cancelled there.
    EXPECT_EQ(device->Quantas("CancelarUltimaVenda"), 0);
}

TEST_F(SatProxyCancelamentoTest, BadRepliesRaiseTheirMessages)
{
    std::unique_ptr<TVenda> v = VendaEmitida();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    std::string xml;
    // The unreadable replies of earlier rounds are asked of the device's
    // session before the next round: the device never had them.
    device->Fixa["ConsultarNumeroSessao"] = "9|11003|Sessão não existe.||";
    // Compared by its beginning only, because the XML error goes on with the parser's own text
    // after the line break.
    const struct {
        std::string resposta;
        std::string inicio;
    } casos[] = {
        {"  ", "Retorno da função de cancelamento em branco"},
        {"6|07007|1040|Chave inválida|||||||||", "1040 - Chave inválida"},
        {RespostaCancelamento("<CFeCanc><infCFe"), "Erro ao ler xml\r"},
        {RespostaCancelamento("<?xml version=\"1.0\"?><CFe/>"),
         "O retorno do equipamento SAT não contém um CF-e de cancelamento"},
    };
    // The same sale is used for each case: a failed cancellation must leave it open to another
    // attempt.
    for (const auto& c : casos) {
        device->Fixa["CancelarUltimaVenda"] = c.resposta;
        const std::string erro = MessageOf([&] { proxy->CancelarVenda(*v, xml); });
        EXPECT_EQ(erro.substr(0, c.inicio.size()), c.inicio) << erro;
    }
    EXPECT_EQ(Linhas("SELECT PROTOCOLO_CANCELAMENTO FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA)), "null;|");
    EXPECT_EQ(SemResposta("CancelarUltimaVenda"), 0) << "every reply, the blank one too, is journalled";
}

TEST_F(SatProxyCancelamentoTest, AnNFCeCancellationTakesTheKeyAndProtocolOfTheEvent)
{
    std::unique_ptr<TVenda> v = VendaEmitida();
    // The model of the sale, not the kind of device, makes the proxy read the reply as an NFC-e
    // event.
    v->MODELO_DOC = "65";
    std::unique_ptr<TSatProxy> proxy = Proxy();
    const std::string evento = "<retEnvEvento><retEvento><infEvento><chNFe>" + kChave +
                               "</chNFe><nProt>135260000123456</nProt></infEvento></retEvento></retEnvEvento>";
    // Field 9 holds no key here, unlike a CF-e's reply, so the key has to be taken from chNFe
    // inside the event.
    device->Fixa["CancelarUltimaVenda"] =
        "9|07000||Cumpom cancelado com sucesso|||" + EncodeBase64(evento) + "|20261214100500|51.80|||";
    std::string xml;
    std::unique_ptr<TCFeCanc> canc = proxy->CancelarVenda(*v, xml);
    // The Id is put together from the prefix "can" and the key of the note, since the event has no
    // infCFe to read it from.
    EXPECT_EQ(canc->infCFe->Id, "can" + kChave);
    EXPECT_EQ(canc->infCFe->ide->nserieSAT, "900004019");
    EXPECT_EQ(canc->infCFe->ide->cMod, "65");
    EXPECT_EQ(canc->xml, evento);
    // Here the protocol is the event's nProt, where a CF-e cancellation stores a key.
    EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO, "135260000123456");
}

// ------------------------------------------------------------ requests without reply

// The program stopped after the request was journalled and before the reply
// was: before the sale goes again, the device says what it answered for
// that session.
struct TCasoSessao {
    const char* nome;
    std::string consulta;  // what ConsultarNumeroSessao answers ("" for nothing)
    bool consultaFalha;    // the consultation itself raises
    int envios;            // sale sends the device sees in all
    const char* erro;      // beginning of the refusal; nullptr: issued
};

class SatProxySessaoTest : public SatProxyCancelamentoTest, public ::testing::WithParamInterface<TCasoSessao> {};

TEST_P(SatProxySessaoTest, TheSessionOfARequestWithoutReplyDecidesWhetherTheSaleGoesAgain)
{
    const TCasoSessao& c = GetParam();
    AbrirSessao(1);
    std::unique_ptr<TVenda> v = VendaPaga();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    std::string xml;
    // The first attempt: the device is called and the program stops before
    // the reply is journalled (the driver raising stands for the stop).
    device->Falha["EnviarDadosVenda"] = "programa interrompido";
    EXPECT_EQ(MessageOf([&] { Emitir(*proxy, *v, xml); }), "programa interrompido");
    ASSERT_EQ(SemResposta("EnviarDadosVenda"), 1);
    // Read now, while the interrupted send is still the last call; the consultation must ask for
    // exactly this session.
    const int sessao = device->Chamadas.back().sessao;

    device->Falha.clear();
    // A good reply waits in every case, so a sale sent again when it should not be would succeed
    // and show in the number of sends.
    device->Fixa["EnviarDadosVenda"] = RespostaVenda(CFeEmitido());
    if (c.consultaFalha) device->Falha["ConsultarNumeroSessao"] = "sem comunicação";
    else
        device->Fixa["ConsultarNumeroSessao"] = c.consulta;
    // Read from the database again, as after a restart, so that nothing changed in memory by the
    // first attempt remains.
    v = bll->LoadVenda(v->NVENDA);
    // OutcomeOf gives "<no exception>" when nothing was raised, which lets issued and refused
    // cases share this call.
    const std::string msg = OutcomeOf([&] { Emitir(*proxy, *v, xml); });

    ASSERT_EQ(device->Quantas("ConsultarNumeroSessao"), 1);
    for (const TSatRoteiro::TChamada& ch : device->Chamadas)
        if (ch.funcao == "ConsultarNumeroSessao") {
            // The scripted device records the session asked about as data; its sessao field holds
            // the session of the consultation itself.
            EXPECT_EQ(ch.dados, IntToStr(sessao));
        }
    // Includes the interrupted first send: 1 means the sale was not sent again, 2 that it was.
    EXPECT_EQ(device->Quantas("EnviarDadosVenda"), c.envios);
    if (c.erro) {
        // A search that may match at position 0 alone, that is, a test of how the message begins.
        EXPECT_EQ(msg.rfind(c.erro, 0), 0u) << msg;
        EXPECT_EQ(Linhas("SELECT STCOD FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA)), "30;|");
    } else {
        EXPECT_EQ(msg, "<no exception>");
        EXPECT_EQ(Linhas("SELECT STCOD, CHAVE_ACESSO FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA)),
                  "40;" + kChave + ";|");
        // One success for the sale in the journal, whichever way it came.
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'EnviarDadosVenda' AND RESPOSTA LIKE '%|06000|%'"),
                  1);
        // The interrupted request has been given an answer as well, whichever case applied, so it
        // will not be asked about again.
        EXPECT_EQ(SemResposta("EnviarDadosVenda"), 0);
    }
}

// A signed coupon of another sale (other items).
std::string DeOutraVenda()
{
    // The swap keeps the length and is done before the Base64 step. Key, number and total stay
    // those of the expected coupon, so just the item's code tells the proxy that it belongs to
    // another sale.
    std::string outra = CFeEmitido();
    outra.replace(outra.find("ARR5"), 4, "OUTR");
    return RespostaVenda(outra);
}

// The sale goes again only on a clear answer that nothing was issued: an unknown session or a
// refused sale. A signed coupon that matches is taken as the result. An empty answer, another
// function's reply, a foreign coupon or a failed consultation leaves the matter open, and a new
// send could then issue a second coupon for the same sale.
INSTANTIATE_TEST_SUITE_P(
    Consultas, SatProxySessaoTest,
    ::testing::Values(TCasoSessao{"NoSuchSessionSendsAgain", "9|11003|Sessão não existe.||", false, 2, nullptr},
                      TCasoSessao{"SignedBeforeTheStopIsTakenAndNotSentAgain", RespostaVenda(CFeEmitido()), false, 1,
                                  nullptr},
                      TCasoSessao{"RefusedByTheDeviceSendsAgain", "777|06010|1010|Erro de validação do conteúdo.|||",
                                  false, 2, nullptr},
                      TCasoSessao{"AnotherSalesDocumentRefusesTheSend", DeOutraVenda(), false, 1,
                                  "Não foi possível confirmar com o equipamento SAT se a venda"},
                      TCasoSessao{"AnEmptyAnswerRefusesTheSend", "", false, 1,
                                  "Não foi possível confirmar com o equipamento SAT se a venda"},
                      TCasoSessao{"AnotherFunctionsReplyRefusesTheSend", TSatRoteiro::Status(), false, 1,
                                  "Não foi possível confirmar com o equipamento SAT se a venda"},
                      TCasoSessao{"AFailingConsultationRefusesTheSend", "", true, 1,
                                  "Não foi possível confirmar com o equipamento SAT se a venda"}),
    [](const ::testing::TestParamInfo<TCasoSessao>& info) { return std::string(info.param.nome); });

TEST_F(SatProxyCancelamentoTest, ACancellationSignedBeforeTheStopIsTakenFromTheJournalOrTheDevice)
{
    // Signed and journalled, the local cancellation rolled back: the
    // device would refuse the coupon a second time (07002).
    {
        std::unique_ptr<TVenda> v = VendaEmitida();
        std::unique_ptr<TSatProxy> proxy = Proxy();
        device->Fixa["CancelarUltimaVenda"] = RespostaCancelamento(CFeCancelado());
        std::string xml;
        // The caller's transaction stands for the local cancellation: rolling it back undoes the
        // protocol on the sale but not the journal row.
        const int t = Local()->StarTransaction();
        proxy->CancelarVenda(*v, xml);
        Local()->Rollback(t);
        // From here a second request to the device would fail, so a success below can only have
        // come from the journal.
        device->Fixa["CancelarUltimaVenda"] = "9|07002|Cupom não encontrado.||||";
        // Loaded again because the object in memory still carries the protocol that the rollback
        // removed from the database.
        v = bll->LoadVenda(v->NVENDA);
        ASSERT_TRUE(proxy->CancelarVenda(*v, xml));
        EXPECT_EQ(device->Quantas("CancelarUltimaVenda"), 1);
        EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO, kChaveCanc);
    }
    // Signed, but the program stopped before the reply was journalled: the
    // device's session answers it.
    std::unique_ptr<TVenda> v = VendaEmitida();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    device->Falha["CancelarUltimaVenda"] = "programa interrompido";
    std::string xml;
    EXPECT_EQ(MessageOf([&] { proxy->CancelarVenda(*v, xml); }), "programa interrompido");
    device->Falha.clear();
    // CancelarUltimaVenda is still scripted with the 07002 refusal, so the cancellation can
    // succeed just through this session's answer.
    device->Fixa["ConsultarNumeroSessao"] = RespostaCancelamento(CFeCancelado());
    ASSERT_TRUE(proxy->CancelarVenda(*v, xml));
    EXPECT_EQ(device->Quantas("CancelarUltimaVenda"), 2) << "one per sale";
    EXPECT_EQ(v->PROTOCOLO_CANCELAMENTO, kChaveCanc);
    // One row per sale. For the second sale it is the interrupted request's row, completed with
    // what the consultation returned.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM SATLOG WHERE FUNCAO = 'CancelarUltimaVenda' AND RESPOSTA LIKE '%|07000|%'"),
              2);
}

// A cancellation whose reply was lost and whose session the device does not
// tell: the refusal says the cancellation, not a sale, was not sent again;
// the sale's own refusal keeps its words.
TEST_F(SatProxyCancelamentoTest, TheRefusalOfAnUnsettledCancellationSpeaksOfTheCancellation)
{
    std::unique_ptr<TVenda> v = VendaEmitida();
    std::unique_ptr<TSatProxy> proxy = Proxy();
    device->Falha["CancelarUltimaVenda"] = "programa interrompido";
    std::string xml;
    EXPECT_EQ(MessageOf([&] { proxy->CancelarVenda(*v, xml); }), "programa interrompido");
    device->Falha.clear();
    // Both rounds use the same sale: a refusal does not settle the request, so the next attempt
    // has to ask the device again.
    for (const bool falha : {false, true}) {
        SCOPED_TRACE(falha ? "the consultation fails" : "an empty answer");
        device->Falha.clear();
        // The empty reply scripted in the first round is still there, but the scripted device
        // checks its failures first, so the exception wins.
        if (falha) device->Falha["ConsultarNumeroSessao"] = "sem comunicação";
        else
            device->Fixa["ConsultarNumeroSessao"] = "";
        const std::string msg = MessageOf([&] { proxy->CancelarVenda(*v, xml); });
        EXPECT_EQ(msg.rfind("Não foi possível confirmar com o equipamento SAT se a venda " + IntToStr(v->NVENDA) +
                                " foi cancelada",
                            0),
                  0u)
            << msg;
        EXPECT_NE(msg.find(". O cancelamento não foi enviado de novo"), std::string::npos) << msg;
        EXPECT_EQ(msg.find("A venda não foi enviada de novo"), std::string::npos) << msg;
    }
    // The interrupted call alone; neither refusal reached the device's cancellation.
    EXPECT_EQ(device->Quantas("CancelarUltimaVenda"), 1);
}

TEST(SatProxyTag, ValueOfTheFirstElementOrEmpty)
{
    // The search is plain text, without an XML parser: the first opening tag and the closing tag
    // after it.
    EXPECT_EQ(TSatProxy::ExtrairValorTag("<a><nProt>1</nProt><nProt>2</nProt></a>", "nProt"), "1");
    // A missing closing or opening tag gives an empty string and no exception.
    EXPECT_EQ(TSatProxy::ExtrairValorTag("<a><nProt>1</a>", "nProt"), "");
    EXPECT_EQ(TSatProxy::ExtrairValorTag("<a>1</nProt></a>", "nProt"), "");
    // Both tags are present but in the wrong order, which must count as not found and not as a
    // negative length.
    EXPECT_EQ(TSatProxy::ExtrairValorTag("</nProt><nProt>", "nProt"), "");
}

// ------------------------------------------------------------ the other operations

struct TCasoOperacao {
    const char* nome;
    const char* funcaoSat;      // scripted function
    // Not always the device's name: the query ConsultarSAT is journalled as "ConsultaSat".
    const char* funcaoJournal;  // FUNCAO of its journal row
    std::string resposta;
    // Runs the operation under test on the proxy it is given and returns its result as text.
    std::function<std::string(TSatProxy&)> chama;
    std::string esperado;  // result, or the error when erro is set
    bool erro;
};

class SatProxyOperacaoTest : public SatProxyTest, public ::testing::WithParamInterface<TCasoOperacao> {};

TEST_P(SatProxyOperacaoTest, CallsTheDeviceJournalsAndReadsTheReply)
{
    const TCasoOperacao& c = GetParam();
    AbrirSessao(5);
    std::unique_ptr<TSatProxy> proxy = Proxy();
    // Scripted after the proxy exists. The case with status 10001 would otherwise fail in the
    // constructor, before the operation it is meant for.
    device->Fixa[c.funcaoSat] = c.resposta;
    std::string resultado;
    const std::string erro = OutcomeOf([&] { resultado = c.chama(*proxy); });
    // An error with an empty message is still an error: the empty end-to-end reply expects ""
    // here, which differs from "<no exception>".
    if (c.erro) {
        EXPECT_EQ(erro, c.esperado);
    } else {
        EXPECT_EQ(erro, "<no exception>");
        EXPECT_EQ(resultado, c.esperado);
    }
    // The journal's text passes through the ANSI code page, so the expected text makes the same
    // round trip.
    const std::string resp = AnsiToUtf8(Utf8ToAnsi(c.resposta));
    // Takes the newest row alone, because creating the proxy has already left a
    // ConsultarStatusOperacional row.
    EXPECT_EQ(Linhas(std::string("SELECT RESPOSTA FROM SATLOG WHERE FUNCAO = '") + c.funcaoJournal +
                     "' ORDER BY ID DESC ROWS 1"),
              resp + ";|");
    EXPECT_EQ(device->Chamadas.back().funcao, c.funcaoSat);
    // ConsultarSAT takes no activation code, so there is none to compare.
    if (std::string(c.funcaoSat) != "ConsultarSAT") {
        EXPECT_EQ(device->Chamadas.back().codigo, kCodigoAtivacaoTeste);
    }
}

// Evaluated while the tests are being registered, before any fixture is set up, so the table may
// use static helpers such as TSatRoteiro::Status but no fixture member.
std::vector<TCasoOperacao> Operacoes()
{
    const std::string log = "linha 1 do log ção";
    const std::string teste = "<CFe>teste ção</CFe>";
    auto status = [](TSatProxy& p) { return p.ConsultarStatusOperacional(); };
    auto consulta = [](TSatProxy& p) { return p.ConsultaSat(); };
    auto sessao = [](TSatProxy& p) { return p.ConsultarNumeroSessao(42); };
    auto fim = [](TSatProxy& p) { return p.TesteFimAFim("<CFe/>"); };
    auto logs = [](TSatProxy& p) { return p.ExtrairLogs(); };
    auto atualiza = [](TSatProxy& p) { return p.AtualizarSoftwareSAT(); };
    auto serie = [](TSatProxy& p) { return p.NumeroDeSerie(); };
    // Status, end-to-end test and logs come back in ANSI, the last two decoded from Base64 in
    // field 6, one place earlier than a sale's coupon. The two queries and the update are returned
    // untouched, accents in UTF-8 included. A driver error is recognised as "erro" or "ERRO".
    return {
        {"StatusConvertedToAnsi", "ConsultarStatusOperacional", "ConsultarStatusOperacional",
         TSatRoteiro::Status() + "|Operação", status, Utf8ToAnsi(TSatRoteiro::Status() + "|Operação"), false},
        {"SerialNumber", "ConsultarStatusOperacional", "ConsultarStatusOperacional", TSatRoteiro::Status(), serie,
         "900004019", false},
        {"SerialNumberFailure", "ConsultarStatusOperacional", "ConsultarStatusOperacional", "1|10001|Erro|||", serie,
         "Erro ao recuperar núemro de série do sat fiscal: \r1|10001|Erro|||", true},
        {"QueryAsItComes", "ConsultarSAT", "ConsultaSat", "3|08000|SAT em operação||", consulta,
         "3|08000|SAT em operação||", false},
        {"SessionQueryAsItComes", "ConsultarNumeroSessao", "ConsultarNumeroSessao", "42|06000|0000|ção|||", sessao,
         "42|06000|0000|ção|||", false},
        {"EndToEndDecoded", "TesteFimAFim", "TesteFimAFim", "4|09000|Emitido|||" + EncodeBase64(teste) + "|x", fim,
         Utf8ToAnsi(teste), false},
        {"EndToEndFailure", "TesteFimAFim", "TesteFimAFim", "4|09001|Código de ativação inválido|||", fim,
         "Código de ativação inválido", true},
        {"EndToEndDriverError", "TesteFimAFim", "TesteFimAFim", "erro|Sem biblioteca", fim, "Sem biblioteca", true},
        {"EndToEndEmpty", "TesteFimAFim", "TesteFimAFim", "", fim, "", true},
        {"LogsDecoded", "ExtrairLogs", "ExtrairLogs", "5|15000|Transferência completa|||" + EncodeBase64(log), logs,
         Utf8ToAnsi(log), false},
        {"LogsFailure", "ExtrairLogs", "ExtrairLogs", "5|15002|Falha na transferência|||", logs,
         "Falha na transferência", true},
        {"LogsDriverError", "ExtrairLogs", "ExtrairLogs", "ERRO|Sem biblioteca", logs, "Sem biblioteca", true},
        {"UpdateAsItComes", "AtualizarSoftwareSAT", "AtualizarSoftwareSAT", "7|14000|Software atualizado|||", atualiza,
         "7|14000|Software atualizado|||", false},
    };
}

INSTANTIATE_TEST_SUITE_P(Operacoes, SatProxyOperacaoTest, ::testing::ValuesIn(Operacoes()),
                         [](const ::testing::TestParamInfo<TCasoOperacao>& info) {
                             // The test framework wants names that are unique in the suite and
                             // made of letters, digits and underscores, which binds the values of
                             // nome.
                             return std::string(info.param.nome);
                         });

TEST_F(SatProxyTest, StatusFieldsAndTheCashSessionOfTheJournalRow)
{
    // Opened before the proxy is created, so that the creation's own journal row carries session 5
    // as well.
    AbrirSessao(5);
    std::unique_ptr<TSatProxy> proxy = Proxy();
    const TStatusSat s = proxy->GetStatus();
    EXPECT_EQ(s.NSERIE, "900004019");
    EXPECT_EQ(s.VER_LAYOUT, "0.06");
    EXPECT_EQ(s.ESTADO_OPERACAO, "Desbloqueado");
    EXPECT_EQ(s.DH_ATUAL, EncodeDateTime(2026, 12, 15, 10, 0, 0, 0));
    EXPECT_EQ(proxy->GetModelo(), "Sat de teste");
    // Two rows: one from creating the proxy and one from GetStatus.
    EXPECT_EQ(Linhas("SELECT CTRLABERTURA, MODELO_SAT FROM SATLOG WHERE FUNCAO = 'ConsultarStatusOperacional'"),
              "5;Sat de teste;|5;Sat de teste;|");
}

// ------------------------------------------------------------ NFC-e terminal

// An issuer whose V2 send answers from the script; its plain send must never
// be used.
class TSatNFCeRoteiro : public ISatNFCe {
public:
    std::string RespostaV2;
    std::string Recebido;
    int VendaRecebida = 0;
    int V2 = 0;
    int V1 = 0;

    std::string EnviarDadosVendaV2(const std::string&, int, const std::string& dadosVenda, TVenda& pVenda) override
    {
        ++V2;
        Recebido = dadosVenda;
        VendaRecebida = pVenda.NVENDA;
        // Stands for an issuer that changes the sale while sending. The tests expect 40 in the
        // end, so the proxy has to set the status after this call.
        pVenda.STCOD = 35;
        return RespostaV2;
    }
    std::string GetModelo() override { return "NFCe Sefaz"; }
    std::string GetVersaoLayoutEntrada() override { return "00.06"; }
    std::string EnviarDadosVenda(const std::string&, int, const std::string&) override
    {
        // Counted so that a test can prove the proxy picked the V2 send, which also receives the
        // sale.
        ++V1;
        return "";
    }
    std::string ConsultarStatusOperacional(int sessao, const std::string&) override
    {
        // The code 10000 is what lets a proxy be created on this issuer.
        return IntToStr(sessao) + "|10000|Resposta com Sucesso.|||9999||||||||||||||0.06||||||||";
    }
    std::string CancelarUltimaVenda(int, const std::string&, const std::string&, const std::string&) override
    {
        return "";
    }
    std::string ConsultarSAT(int sessao) override { return IntToStr(sessao) + "|08000|SAT-CFe em operação.||"; }
    std::string ConsultarNumeroSessao(int, const std::string&, int) override { return ""; }
    std::string TesteFimAFim(int, const std::string&, const std::string&) override { return ""; }
    std::string ExtrairLogs(int, const std::string&) override { return ""; }
    std::string AtualizarSoftwareSAT(const std::string&) override { return ""; }
};

// emissao and producao go into the note that is read back, tpEmisTerminal into the terminal's
// configuration; the fields after them are the values expected on the sale.
struct TCasoNFCe {
    const char* nome;
    TNotaRoteiro::TEmissao emissao;
    bool producao;
    int tpEmisTerminal;
    int tpEmisVenda;
    bool transmitido;
    int ambiente;
    int contingencia;
};

class SatProxyNFCeTest : public SatProxyTest, public ::testing::WithParamInterface<TCasoNFCe> {
protected:
    void SetUp() override
    {
        SatProxyTest::SetUp();
        // After the base SetUp, which puts the scripted CF-e device in the global.
        sat = issuer;
        nota.id = "NFe" + kChave;
        nota.serie = 4;
        nota.numero = 981;
        nota.dataEmissao = EncodeDateTime(2026, 12, 14, 9, 30, 0, 0);
        // The lambda keeps a pointer to this fixture and reads nota when it is called, so tests
        // may still change the note after SetUp.
        SetZUZuNFeFactory([this] { return CriaNFeRoteiro(nota); });
    }
    void TearDown() override
    {
        // Must go before the fixture is destroyed, or the factory would be left pointing at a dead
        // object.
        SetZUZuNFeFactory(nullptr);
        SatProxyTest::TearDown();
    }

    std::shared_ptr<TSatNFCeRoteiro> issuer = std::make_shared<TSatNFCeRoteiro>();
    TNotaRoteiro nota;
};

TEST_P(SatProxyNFCeTest, HandsTheSaleToTheIssuerAndReadsTheNoteBack)
{
    const TCasoNFCe& c = GetParam();
    nota.emissao = c.emissao;
    nota.producao = c.producao;
    caixaPDV->SetH4_NFCE_TPEMIS(c.tpEmisTerminal);
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    // Starting values that differ from what a normal or off-line note sets, so the third case can
    // show that they were left alone.
    v->C2_NFCE_TPEMIS = 5;
    v->C2_NFCE_TRANSMITIDO = true;
    const std::string nfce = Utf8ToAnsi("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe><infNFe><xProd>PÃO</xProd>"
                                        "</infNFe></NFe>");
    // Field 6 is the batch; "L17" is not a number and must give 0 instead of an error. The key in
    // field 9 has no prefix here.
    issuer->RespostaV2 = "12345|06000|0000|||L17|" + EncodeBase64(nfce) + "|20261214093000|" + kChave + "|51.80||";
    std::unique_ptr<TSatProxy> proxy = Proxy();
    std::string xml;
    std::unique_ptr<TCFe> cfe = Emitir(*proxy, *v, xml);

    EXPECT_EQ(issuer->V2, 1);
    EXPECT_EQ(issuer->V1, 0);
    EXPECT_EQ(issuer->VendaRecebida, v->NVENDA);
    EXPECT_TRUE(IsValidUtf8(issuer->Recebido));
    EXPECT_NE(issuer->Recebido.find("versaoDadosEnt=\"0.06\""), std::string::npos);
    // The issuer's ANSI note is kept as it came and read as UTF-8.
    EXPECT_EQ(xml, nfce);
    EXPECT_EQ(nota.texto, AnsiToUtf8(nfce));
    // TNotaRoteiro starts with true, so false proves that the proxy asked for the text to be
    // loaded without generating the note again.
    EXPECT_FALSE(nota.gerar);
    EXPECT_EQ(cfe->xml, nfce);

    EXPECT_EQ(v->C2_NFCE_SERIE, 4);
    EXPECT_EQ(v->C2_NFCE_AMBIENTE, c.ambiente);
    EXPECT_EQ(v->C2_NFCE_LOTE, 0) << "a batch field that is not a whole number";
    EXPECT_EQ(v->C2_NFCE_TPEMIS, c.tpEmisVenda);
    EXPECT_EQ(v->C2_NFCE_TRANSMITIDO, c.transmitido);
    EXPECT_EQ(v->CHAVE_ACESSO, kChave);
    EXPECT_EQ(v->MODELO_DOC, "65");
    // From the note's nNF, 981, since the reply has no field with that number.
    EXPECT_EQ(v->NRCUPFISCAL, 981);
    EXPECT_EQ(v->C2_NRCUPFISCAL_CONTINGENCIA, c.contingencia);
    EXPECT_EQ(v->STCOD, 40);
    EXPECT_EQ(Linhas("SELECT STCOD, MODELO_DOC, C2_NFCE_TPEMIS FROM VEND WHERE NVENDA = " + IntToStr(v->NVENDA)),
              "40;65;" + IntToStr(c.tpEmisVenda) + ";|");

    // The authorised NFC-e blocks a second send like a CF-e.
    EXPECT_EQ(MessageOf([&] { Emitir(*proxy, *v, xml); }),
              "Venda já transmitida para o Sat, coloque ela como pendente e depois tente recuperar");
    EXPECT_EQ(issuer->V2, 1);
}

// A normal note sets type 1 and transmitted; an off-line one sets 9, not transmitted, and repeats
// 981 as the contingency number. For SVCAN the sale keeps the 5 and the true it had. The
// environment is 1 for production and 2 otherwise.
INSTANTIATE_TEST_SUITE_P(
    Emissoes, SatProxyNFCeTest,
    ::testing::Values(TCasoNFCe{"Normal", TNotaRoteiro::Normal, true, 1, 1, true, 1, 0},
                      TCasoNFCe{"ContingenciaOffLine", TNotaRoteiro::OffLine, false, 9, 9, false, 2, 981},
                      TCasoNFCe{"OutraEmissaoNaoMuda", TNotaRoteiro::SVCAN, false, 1, 5, true, 2, 0}),
    [](const ::testing::TestParamInfo<TCasoNFCe>& info) { return std::string(info.param.nome); });

TEST_F(SatProxyNFCeTest, TheBatchNumberOfField6)
{
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    // The same reply with a plain 17 in field 6, the counterpart of the "L17" that gives 0.
    issuer->RespostaV2 = "12345|06000|0000|||17|" + EncodeBase64("<NFe/>") + "|20261214093000|" + kChave + "|51.80||";
    std::string xml;
    Emitir(*Proxy(), *v, xml);
    EXPECT_EQ(v->C2_NFCE_LOTE, 17);
}

TEST_F(SatProxyNFCeTest, AnIssuerFailureReachesTheCallerAndLeavesTheRowWithoutReply)
{
    struct TEmissorQueFalha : TSatNFCeRoteiro {
        std::string EnviarDadosVendaV2(const std::string&, int, const std::string&, TVenda&) override
        {
            throw Exception("E001: Falha ao assinar a NFC-e");
        }
    };
    // Replaces the issuer from SetUp before the proxy is created; it inherits the good status and
    // query answers, so the send is the first thing to fail.
    sat = std::make_shared<TEmissorQueFalha>();
    AbrirSessao();
    std::unique_ptr<TVenda> v = VendaPaga();
    std::string xml;
    EXPECT_EQ(MessageOf([&] { Emitir(*Proxy(), *v, xml); }), "E001: Falha ao assinar a NFC-e");
    EXPECT_EQ(SemResposta("EnviarDadosVenda"), 1);
}

}  // namespace
