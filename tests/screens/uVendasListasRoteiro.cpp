/*
 * Drives sales through the SAT proxy and the sale logic to the states the list tests start from.
 * Issuing pays, sends, finishes and archives a sale; cancelling goes through a small adapter that
 * hands the cancellation XML back for the archive. The lost-reply case goes around the proxy,
 * journals the request by itself and then returns the sale to typing. The journal and archive
 * hooks are global, so a test that installs them must also remove them.
 */
#include "tests/screens/uVendasListasRoteiro.h"

#include "platform/uBase64Codec.h"
#include "platform/uEncoding.h"

#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uIJornalFiscal.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVenda.h"

#include "sat/uBLLSatLog.h"
#include "sat/uBLLVendaArquivoCFe.h"
#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uISat.h"
#include "sat/uJornalFiscalSatLog.h"
#include "sat/uSatProxy.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Commits when f returns. On an exception it rolls back and throws again, so the failure still
// reaches the test.
template <class F>
void NaTransacaoLocal(TDBConnection* pLocal, F&& f)
{
    const int t = pLocal->StarTransaction();
    try {
        f();
        pLocal->Commit(t);
    } catch (...) {
        pLocal->Rollback(t);
        throw;
    }
}

void PagarEmDinheiro(TBLLVenda& pBLL, TVenda& pVenda)
{
    pBLL.MudarStatus(&pVenda, StatusVenda::EmPagamento);
    // The payment equals the sale's total, so nothing is left owing when the status is set to Pago
    // and saved.
    pBLL.AdicionaPagamento(&pVenda, 1, pVenda.VALTOTAL);
    pVenda.STCOD = StatusVenda::Pago;
    pBLL.Save(&pVenda);
}

// Fields count from 1. For "a|b|c" and n = 2, the loop moves inicio to 2, the next bar is at 3,
// and "b" is returned. Too few fields give "", and the last one runs to the end of the text.
std::string Campo(const std::string& texto, int n)
{
    size_t inicio = 0;
    for (int i = 1; i < n; ++i) {
        inicio = texto.find('|', inicio);
        if (inicio == std::string::npos) return "";
        ++inicio;
    }
    const size_t fim = texto.find('|', inicio);
    return texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
}

}  // namespace

void InstalarLeitorFiscal(bool pInstalar)
{
    SetLeitorArquivoFiscal(pInstalar ? std::make_shared<TLeitorArquivoFiscalCFe>() : nullptr);
}

void InstalarJornalFiscal(bool pInstalar)
{
    // The connections are taken at this moment, so DMConexao must already be set when installing.
    // Removal does not touch it.
    SetJornalFiscal(pInstalar ? std::make_shared<TJornalFiscalSatLog>(DMConexao->GetLocalSatConnection(),
                                                                      DMConexao->GetZIRADoduConnection())
                              : nullptr);
}

std::string EmitirVenda(TBLLVenda& pBLL, TVenda& pVenda, bool pImpressa)
{
    PagarEmDinheiro(pBLL, pVenda);
    std::string xml;
    {
        TSatProxy proxy(&pBLL);
        // Sending and finishing use separate transactions: if finishing fails, what the send wrote
        // is already committed.
        NaTransacaoLocal(pBLL.ConnectionLocalSat(), [&] { proxy.EnviarDadosVenda(pVenda, xml); });
    }
    NaTransacaoLocal(pBLL.ConnectionLocalSat(), [&] { pBLL.FinalizarVenda(&pVenda); });
    TBLLVendaArquivo(pBLL.ConnectionLocalSat(), pBLL.ConnectionZIRADodu()).GuardarArquivo(pVenda, xml, XML_Cfe_Normal);
    if (pImpressa) pBLL.MudarStatus(&pVenda, StatusVenda::Impressa);
    return xml;
}

namespace {
// Passed to the sale logic as the device to cancel on. It keeps the XML the proxy fills in, which
// the caller archives afterwards.
class TCancelamentoNoSat : public ICancelamentoFiscal {
public:
    TCancelamentoNoSat(TBLLVenda& pBLL) : FBLL(pBLL) {}
    void CancelarVenda(TVenda* pVenda) override
    {
        TSatProxy proxy(&FBLL);
        std::unique_ptr<TCFeCanc> canc = proxy.CancelarVenda(*pVenda, Xml);
        FBLL.Save(pVenda);
    }
    std::string Xml;

private:
    TBLLVenda& FBLL;
};
}  // namespace

void CancelarVendaEmitida(TBLLVenda& pBLL, std::unique_ptr<TVenda>& pVenda)
{
    TCancelamentoNoSat dispositivo(pBLL);
    pBLL.CancelarVendaNoDispositivo(pVenda, dispositivo);
    // The sale is still read here, so the cancellation must leave an object in pVenda.
    TBLLVendaArquivo(pBLL.ConnectionLocalSat(), pBLL.ConnectionZIRADodu())
        .GuardarArquivo(*pVenda, dispositivo.Xml, XML_CFe_Cancelado);
}

std::string EnviarSemResposta(TBLLVenda& pBLL, TVenda& pVenda, bool pAlcancaDispositivo)
{
    PagarEmDinheiro(pBLL, pVenda);
    std::string dados;
    {
        TSatProxy proxy(&pBLL);
        dados = AnsiToUtf8(proxy.GetXMLEnviaDadosVenda(pVenda));
    }
    const std::string ativacao = caixaPDV->CODIGO_ATIVACAO_SAT;
    const int sessao = NovoNumeroSessaoSat();
    TBLLSatLog log(pBLL.ConnectionLocalSat(), pBLL.ConnectionZIRADodu());
    // The request is journalled before the device is called, with the same session number and
    // data, so the journal has a send without a reply whether or not the device was reached.
    log.Requisita_EnviarDadosVenda(pVenda, ativacao, sessao, dados);
    std::string xml;
    if (pAlcancaDispositivo) {
        // Calling the device directly, not through the proxy, is what keeps its reply out of the
        // journal. Field 2 must be 06000, and field 7 carries the signed XML in Base64.
        const std::string resposta = sat->EnviarDadosVenda(ativacao, sessao, dados);
        EXPECT_EQ(Campo(resposta, 2), "06000") << resposta;
        xml = DecodeBase64(Campo(resposta, 7));
    }
    // The payment given up after the program came back: typing again.
    pBLL.CancelarPagamentos(&pVenda);
    pBLL.MudarStatus(&pVenda, StatusVenda::Digitando);
    return xml;
}

bool JornalTemEmissao(const TVenda& pVenda)
{
    std::string resposta;
    TBLLSatLog log(DMConexao->GetLocalSatConnection(), DMConexao->GetZIRADoduConnection());
    // The reply text is a required output that is dropped here; the answer is the return value,
    // looked up by sale and till number.
    return log.ExisteVendaTransmitida(pVenda.NVENDA, pVenda.NCAIXA, resposta);
}
