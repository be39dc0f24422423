#include "sat/uSatNulo.h"

#include "platform/uBase64Codec.h"
#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uXMLUtils.h"

#include <libxml/tree.h>
#include <memory>

namespace {

// Fields 2 to 28 of the status: serial "0", layout 0.06, state unlocked.
// Field 25 holds a date without its time, so the last communication with
// the tax authority reads as empty.
const char* const kStatusFixo =
    "|10000|Resposta com Sucesso.|||0|DHCP|127.127.127.100|00:1A:2B:3C:4D:5E|255.255.000.000"
    "|127.127.127.100|127.127.127.100|127.127.127.100|CONECTADO|ALTO|1000.00|10.00|20160513141334"
    "|00.00.03|0.06|35160561099008000141599000026310001164434601|35160561099008000141599000026310001154434608"
    "|20160513141334|20160513141334|20160406|20180327|20500501|0";

std::string Agora() { return FormatDateTime("yyyymmddhhnnss", Now()); }

bool Nome(xmlNodePtr n, const char* nome)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST nome) == 0;
}

xmlNodePtr Filho(xmlNodePtr pai, const char* nome)
{
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (Nome(n, nome)) return n;
    return nullptr;
}

// The writer leaves out a text field holding "0" as it does a zero number,
// but the serial "0" is what tells the screens that the coupon is not
// fiscal: it is put back in its place, after the model and before the
// number and the date.
std::string CupomEmAnsi(const TCFe& cfe)
{
    std::unique_ptr<TXMLDocument> xml;
    TXMLUtils::Gerar(xml, cfe, "1.0", "UTF-8");
    xmlNodePtr ide = Filho(Filho(xml->DocumentElement(), "infCFe"), "ide");
    if (ide && !Filho(ide, "nserieSAT")) {
        xmlNodePtr serie = xmlNewDocNode(xml->Doc(), nullptr, BAD_CAST "nserieSAT", BAD_CAST "0");
        xmlNodePtr depois = ide->children;
        while (depois &&
               (depois->type != XML_ELEMENT_NODE || Nome(depois, "cUF") || Nome(depois, "cNF") || Nome(depois, "mod")))
            depois = depois->next;
        if (depois) xmlAddPrevSibling(depois, serie);
        else
            xmlAddChild(ide, serie);
    }
    return Utf8ToAnsi(xml->XML());
}

}  // namespace

std::string TSatNulo::GetModelo() { return "Nenhum Sat Configurado"; }

std::string TSatNulo::GetVersaoLayoutEntrada() { return "00.06"; }

std::string TSatNulo::EnviarDadosVenda(const std::string& /*codigoDeAtivacao*/, int /*numeroSessao*/,
                                       const std::string& dadosVenda)
{
    TDecimalSeparatorScope ponto('.');
    std::unique_ptr<TCFe> cfe = TXMLUtils::Ler<TCFe>(dadosVenda);
    if (!cfe) throw Exception("Dados da venda sem o documento CFe");

    CFe::TInfCFE& inf = *cfe->infCFe;
    inf.ide->nserieSAT = "0";
    inf.ide->dEmi = Date();
    CFe::TTotal& total = *inf.total;
    total.vCFe = 0;
    total.ICMSTot = std::make_unique<CFe::TICMSTot>();
    for (CFe::TDet* det : inf.det) {
        CFe::TProd& p = *det->prod;
        p.vProd = p.qCom * p.vUnCom;
        p.vItem = p.vProd - p.vDesc + p.vOutro - p.vRatDesc + p.vRatAcr;
        total.vCFe += p.vItem;
        total.ICMSTot->vProd += p.vProd;
        total.ICMSTot->vDesc += p.vDesc;
    }
    if (total.DescAcrEntr) total.vCFe -= total.DescAcrEntr->vDescSubtot;

    double pago = 0;
    for (CFe::TMP* mp : inf.pgto->MP) pago += mp->vMP;
    inf.pgto->vTroco = pago - total.vCFe;

    const std::string base64 = EncodeBase64(CupomEmAnsi(*cfe));
    return IntToStr(NovoNumeroSessaoSat()) + "|06000|0000||||" + base64 + "|" + Agora() + "||" +
           FormatFloat("0.00", total.vCFe) + "|||";
}

std::string TSatNulo::ConsultarStatusOperacional(int numeroSessao, const std::string& /*codigoDeAtivacao*/)
{
    return IntToStr(numeroSessao) + kStatusFixo;
}

std::string TSatNulo::CancelarUltimaVenda(int numeroSessao, const std::string& /*codigoDeAtivacao*/,
                                          const std::string& /*chave*/, const std::string& dadosCancelamento)
{
    TDecimalSeparatorScope ponto('.');
    std::unique_ptr<TCFeCanc> canc = TXMLUtils::Ler<TCFeCanc>(dadosCancelamento);
    if (!canc) throw Exception("Dados do cancelamento sem o documento CFeCanc");
    // A key from a real device means the coupon is fiscal: only that device
    // can cancel it.
    if (!canc->infCFe->chCanc.empty()) throw Exception("Cupom fiscal não pode ser cancelado");

    const std::string base64 = EncodeBase64(Utf8ToAnsi(dadosCancelamento));
    return IntToStr(numeroSessao) + "|07000||Cumpom cancelado com sucesso|||" + base64 + "|" + Agora() + "|" +
           FormatFloat("0.00", canc->infCFe->total->vCFe) + "||||";
}

std::string TSatNulo::ConsultarSAT(int numeroSessao)
{
    return IntToStr(numeroSessao) + "|08000|SAT-CFe em operação.||";
}

std::string TSatNulo::ConsultarNumeroSessao(int, const std::string&, int) { return {}; }

std::string TSatNulo::TesteFimAFim(int, const std::string&, const std::string&) { return {}; }

std::string TSatNulo::ExtrairLogs(int, const std::string&) { return {}; }

std::string TSatNulo::AtualizarSoftwareSAT(const std::string&) { return {}; }
