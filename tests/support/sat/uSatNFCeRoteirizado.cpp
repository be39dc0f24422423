/*
 * Plays a note issuer whose outcomes a test scripts. EnviarDadosVendaV2 takes the next outcome,
 * settles number, batch and key, saves the sale, and turns the outcome into a pipe-separated reply
 * or an exception. Chave and XMLNota build the key and the document from the same series, CNPJ and
 * environment fields, so these should not change in the middle of a send. An attempt goes into
 * Envios before its scripted failure is raised, so tests can count failed sends too.
 */
#include "tests/support/sat/uSatNFCeRoteirizado.h"

#include "platform/uBase64Codec.h"
#include "platform/uCheckDigit.h"
#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include <cstdio>

namespace {

// The issuer's own sale logic: the signed sale outlives the caller's
// transaction, and a save never stops on a question.
class TBLLVendaDoEmissor : public TBLLVenda {
public:
    TBLLVendaDoEmissor(TDBConnection* local, TDBConnection* retaguarda) : TBLLVenda(local, retaguarda)
    {
        SetTransacaoPropria(true);
        SetSemPergunta(true);
    }
};

// Gives exactly largura characters for values of zero or more: Zeros(1, 3) is "001", while a
// longer value keeps only its last digits, so Zeros(1234567890, 9) is "234567890" and the key's
// length holds.
std::string Zeros(long long valor, int largura)
{
    std::string s = std::to_string(valor);
    return s.size() >= size_t(largura) ? s.substr(s.size() - largura) : std::string(largura - s.size(), '0') + s;
}

std::string Valor(double v, int casas)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", casas, v);
    return buf;
}

}  // namespace

TSatNFCeRoteirizado::TSatNFCeRoteirizado(TDBConnection* pConnectionLocalSat, TDBConnection* pConnectionZIRADodu)
    : FBLLVenda(std::make_unique<TBLLVendaDoEmissor>(pConnectionLocalSat, pConnectionZIRADodu))
{
}

// Defined here, where TBLLVenda is complete; the header only declares that class, and the
// unique_ptr could not delete it there.
TSatNFCeRoteirizado::~TSatNFCeRoteirizado() = default;

std::string TSatNFCeRoteirizado::TextoTransporte(int codigo)
{
    return "Erro Interno: " + std::to_string(codigo) +
           "\r\nErro HTTP: 0\r\nURL: https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx\r\n";
}

// The parts are 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43 digits, and the check digit makes 44. With
// series 1, number 1001, emission type 1 and sale 7, the part from the model on is 65 001
// 000001001 1 00000007. This needs a 14-digit CNPJ and a one-digit tpEmis. The year and month come
// from the clock, so the same note gets another key next month.
std::string TSatNFCeRoteirizado::Chave(int numero, int tpEmis, int nvenda) const
{
    const std::string base = "35" + FormatDateTime("yymm", Now()) + CNPJ + "65" + Zeros(Serie, 3) + Zeros(numero, 9) +
                             std::to_string(tpEmis) + Zeros(nvenda, 8);
    return base + std::to_string(Modulo11CheckDigit(base));
}

std::string TSatNFCeRoteirizado::XMLNota(const TVenda& venda, const std::string& chave, int numero, int tpEmis,
                                         bool autorizada) const
{
    const std::string dh = FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", Now()) + "-03:00";
    std::string det;
    int n = 0;
    for (const TVendaItem* item : venda.Itens) {
        // Skipped rows take no number: the counter moves only for rows written, so nItem stays
        // consecutive.
        if (item->SITREG == "C") continue;
        det += "<det nItem=\"" + std::to_string(++n) + "\"><prod><cProd>" + std::to_string(item->CODPROD) +
               "</cProd><cEAN>" + item->CODBARRA + "</cEAN><xProd>" + item->DESCR +
               "</xProd><NCM>21069090</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>" + Valor(item->QTDE, 4) +
               "</qCom><vUnCom>" + Valor(item->VALORUNI, 2) + "</vUnCom><vProd>" + Valor(item->TOTALITEM, 2) +
               "</vProd><cEANTrib>" + item->CODBARRA + "</cEANTrib><uTrib>UN</uTrib><qTrib>" + Valor(item->QTDE, 4) +
               "</qTrib><vUnTrib>" + Valor(item->VALORUNI, 2) + "</vUnTrib><indTot>1</indTot></prod></det>";
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (autorizada) xml += "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">";
    // The key is cut by position: the 8 digits from offset 35 are the padded sale number, and
    // offset 43 is the check digit.
    xml += "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + chave +
           "\" versao=\"4.00\"><ide><cUF>35</cUF><cNF>" + chave.substr(35, 8) +
           "</cNF><natOp>VENDA</natOp><mod>65</mod><serie>" + std::to_string(Serie) + "</serie><nNF>" +
           std::to_string(numero) + "</nNF><dhEmi>" + dh +
           "</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>" +
           std::to_string(tpEmis) + "</tpEmis><cDV>" + chave.substr(43) + "</cDV><tpAmb>" + std::to_string(Ambiente) +
           "</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
           "<verProc>1.0</verProc></ide><emit><CNPJ>" +
           CNPJ +
           "</CNPJ><xNome>LOJA TESTE</xNome><enderEmit><xLgr>RUA A</xLgr><nro>1</nro><xBairro>CENTRO</xBairro>"
           "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP></enderEmit><IE>111111111111</IE>"
           "<CRT>1</CRT></emit>" +
           det + "<total><ICMSTot><vProd>" + Valor(venda.VALTOTAL, 2) + "</vProd><vNF>" + Valor(venda.VALTOTAL, 2) +
           "</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp></infNFe></NFe>";
    // Also closes the nfeProc opened above, so both tests of autorizada must agree. The protocol
    // has 15 digits: note 1001 gives 135000000001001.
    if (autorizada)
        xml += "<protNFe versao=\"4.00\"><infProt><tpAmb>" + std::to_string(Ambiente) +
               "</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>" + chave + "</chNFe><dhRecbto>" + dh +
               "</dhRecbto><nProt>135" + Zeros(numero, 12) +
               "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
    return xml;
}

std::string TSatNFCeRoteirizado::EnviarDadosVendaV2(const std::string&, int numeroSessao, const std::string&,
                                                    TVenda& pVenda)
{
    TDesfecho desfecho = TDesfecho::Autorizar;
    if (!Roteiro.empty()) {
        desfecho = Roteiro.front();
        Roteiro.pop_front();
    }
    TEnvio envio;
    envio.NVenda = pVenda.NVENDA;
    envio.Desfecho = desfecho;
    // Raised before the counters are touched, so no number or batch is used up and the record
    // keeps number 0.
    if (desfecho == TDesfecho::FalharAntesDe35) {
        Envios.push_back(envio);
        throw Exception(TextoFalhaAntes);
    }

    // Only 9 is passed on; a missing terminal or another value counts as normal emission.
    const int tpEmis = caixaPDV && caixaPDV->H4_NFCE_TPEMIS() == 9 ? 9 : 1;
    // A resent sale keeps its number but still takes a new batch: sale A goes out as 1001 in batch
    // 1, its retry as 1001 in batch 2, and sale B as 1002 in batch 3.
    const int numero = pVenda.NRCUPFISCAL > 0 ? pVenda.NRCUPFISCAL : ProximoNumero++;
    const int lote = ProximoLote++;
    const std::string chave = Chave(numero, tpEmis, pVenda.NVENDA);
    envio.Numero = numero;
    envio.TpEmis = tpEmis;
    envio.Chave = chave;
    Envios.push_back(envio);

    // The signed note: status 35 with its number, committed on its own.
    pVenda.STCOD = StatusVenda::NFCeAssinada;
    pVenda.NRCUPFISCAL = numero;
    pVenda.C2_NFCE_SERIE = Serie;
    pVenda.C2_NFCE_LOTE = lote;
    try {
        FBLLVenda->Save(&pVenda);
    } catch (const std::exception& e) {
        throw Exception(std::string("E001: ") + e.what());
    }

    const std::string inicio = IntToStr(numeroSessao) + "|";
    // Has the same 13 fields as the authorised reply below, with the batch at the same position,
    // so a caller can split both alike.
    auto falha = [&](const std::string& texto) {
        return inicio + "06001|0000|" + texto + "||" + std::to_string(lote) + "|||||||";
    };
    switch (desfecho) {
    // The save above has already happened, so the sale stays at 35 with its number but without
    // this key.
    case TDesfecho::FalharDepoisDe35: throw Exception(TextoFalhaDepois);
    case TDesfecho::Rejeitar: return falha(TextoRejeicao);
    case TDesfecho::Sefaz12002:
    case TDesfecho::Sefaz12007: {
        // The issuer keeps the key on the sale before it consults the note.
        pVenda.CHAVE_ACESSO = chave;
        try {
            FBLLVenda->Save(&pVenda);
        } catch (const std::exception& e) {
            throw Exception(std::string("E001: ") + e.what());
        }
        return falha(TextoTransporte(desfecho == TDesfecho::Sefaz12002 ? 12002 : 12007));
    }
    // The key is not put on the sale here; a test finds it in Envios.
    case TDesfecho::Sefaz12030:
    case TDesfecho::Sefaz12031: return falha(TextoTransporte(desfecho == TDesfecho::Sefaz12030 ? 12030 : 12031));
    // FalharAntesDe35 was raised above and cannot arrive here; its label just completes the
    // switch.
    case TDesfecho::Autorizar:
    case TDesfecho::FalharAntesDe35: break;
    }
    // Set on the caller's object only. No save follows, so storing the key and moving the status
    // on from 35 is left to the caller.
    pVenda.CHAVE_ACESSO = chave;
    const bool normal = tpEmis == 1;
    // A contingency note also answers 06000, but its XML carries no protocol; this map is where a
    // test sees the difference.
    if (!normal) EmContingencia[chave] = pVenda.NVENDA;
    return inicio + "06000|0000|||" + std::to_string(lote) + "|" +
           EncodeBase64(XMLNota(pVenda, chave, numero, tpEmis, normal)) + "|" +
           FormatDateTime("yyyymmddhhnnss", Now()) + "|" + chave + "|" + Valor(pVenda.VALTOTAL, 2) + "|||";
}

std::string TSatNFCeRoteirizado::ConsultarStatusOperacional(int sessao, const std::string&)
{
    // A terminal in operation: connected, unblocked, its last note and
    // communication just now.
    const std::string agora = FormatDateTime("yyyymmddhhnnss", Now());
    // Both keys are built for number 1, so they follow Serie and CNPJ but not the notes actually
    // sent.
    return IntToStr(sessao) +
           "|10000||||9999|DHCP|127.127.127.100|22:d9:d0:45:17:02|255.255.000.000|"
           "127.127.127.100|127.127.127.100|127.127.127.100|CONECTADO|ALTO|1000.00|10.00|" +
           agora + "|00.00.03|0.06|" + Chave(1, 1, 1) + "|" + Chave(1, 1, 1) + "|" + agora + "|" + agora + "|" + agora +
           "|20180327|" + FormatDateTime("yyyymmdd", Now() + 365) + "|0";
}

std::string TSatNFCeRoteirizado::ConsultarSAT(int sessao) { return IntToStr(sessao) + "|08000|NFC-e em operação.||"; }
