// The null fiscal driver: the sale it simulates (totals worked out, serial
// "0", no key or number), its cancellation, its fixed status and the empty
// answers of the other operations.

#include "platform/uBase64Codec.h"
#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"

#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uISat.h"
#include "sat/uSatNulo.h"
#include "sat/uXMLUtils.h"

#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Turns a sale or cancellation document into the XML text a driver receives. The point is in force
// while the numbers are written, and the previous separator returns when the function ends.
std::string XMLDe(const TBaseData& doc)
{
    TDecimalSeparatorScope ponto('.');
    std::unique_ptr<TXMLDocument> xml;
    TXMLUtils::Gerar(xml, doc, "1.0", "UTF-8");
    return xml->XML();
}

CFe::TDet* Item(TCFe& cfe, const std::string& codigo, const std::string& nome, double q, double v, double desc)
{
    CFe::TDet* det = cfe.infCFe->det.Add();
    // Count is read after Add, so it already includes the new item and numbering starts at 1.
    det->nItem = cfe.infCFe->det.Count();
    det->prod->cProd = codigo;
    det->prod->xProd = nome;
    det->prod->qCom = q;
    det->prod->vUnCom = v;
    det->prod->vDesc = desc;
    return det;
}

// The CF-e of a sale reply, read back from field 7 (ANSI text).
std::unique_ptr<TCFe> CFeDoRetorno(const std::string& retorno)
{
    // Must stay in scope while Ler runs, because the amounts in the XML use a point. The ANSI text
    // is turned into UTF-8 before parsing, since the document declares UTF-8 and its raw accented
    // bytes would not match that.
    TDecimalSeparatorScope ponto('.');
    return TXMLUtils::Ler<TCFe>(AnsiToUtf8(DecodeBase64(CampoRetornoSat(retorno, 7))));
}

// Counts the separators, not the fields: a result of 12 means thirteen fields, the last of which
// may be empty.
int ContaCampos(const std::string& retorno)
{
    int n = 0;
    for (char c : retorno) n += c == '|';
    return n;
}

TEST(TSatNulo, SaleWorksOutTheTotalsAndAnswersASuccessfulReply)
{
    TCFe entrada;
    entrada.infCFe->versaoDadosEnt = "0.06";
    Item(entrada, "10", "AÇÚCAR CRISTAL", 2, 3.50, 0);
    Item(entrada, "20", "CAFÉ", 1, 10.00, 1.00);
    entrada.infCFe->total->DescAcrEntr = std::make_unique<CFe::TDescAcrEntr>();
    entrada.infCFe->total->DescAcrEntr->vDescSubtot = 0.50;
    CFe::TMP* mp = entrada.infCFe->pgto->MP.Add();
    mp->cMP = "01";
    mp->vMP = 20.00;

    // Fixing the clock at 14:30:05 makes both the timestamp in field 8 and the issue date in the
    // coupon predictable.
    SetPlatformClock(EncodeDateTime(2026, 12, 15, 14, 30, 5, 0));
    TSatNulo nulo;
    const std::string r = nulo.EnviarDadosVenda("123456", 42, XMLDe(entrada));
    SetPlatformClock(std::nullopt);

    EXPECT_EQ(ContaCampos(r), 12);
    // The session in the reply is checked for its range alone and not against the 42 passed in,
    // unlike the cancellation below, which must return the number it was given.
    const int sessao = SessaoRetornoSat(r);
    EXPECT_GE(sessao, 0);
    EXPECT_LE(sessao, 999998);
    EXPECT_EQ(CampoRetornoSat(r, 2), "06000");
    EXPECT_EQ(CampoRetornoSat(r, 3), "0000");
    for (int f : {4, 5, 6, 9, 11, 12}) EXPECT_EQ(CampoRetornoSat(r, f), "") << "campo " << f;
    EXPECT_EQ(CampoRetornoSat(r, 8), "20261215143005");
    EXPECT_EQ(CampoRetornoSat(r, 10), "15.50");

    // The coupon is ANSI text (it declares UTF-8 all the same).
    const std::string bytes = DecodeBase64(CampoRetornoSat(r, 7));
    // Bytes C7 and DA are "Ç" and "Ú" in the ANSI code page. The literal is split after \xDA
    // because "C" and "A" are hex digits too and would be read as part of the escape.
    EXPECT_NE(bytes.find("A\xC7\xDA"
                         "CAR"),
              std::string::npos);
    // C7 opens a two-byte UTF-8 sequence and DA cannot continue one, so this text cannot pass as
    // UTF-8.
    EXPECT_FALSE(IsValidUtf8(bytes));

    std::unique_ptr<TCFe> cfe = CFeDoRetorno(r);
    ASSERT_NE(cfe, nullptr);
    const CFe::TInfCFE& inf = *cfe->infCFe;
    EXPECT_EQ(inf.det[0]->prod->xProd, "AÇÚCAR CRISTAL");
    EXPECT_DOUBLE_EQ(inf.det[0]->prod->vProd, 7.00);
    EXPECT_DOUBLE_EQ(inf.det[0]->prod->vItem, 7.00);
    EXPECT_DOUBLE_EQ(inf.det[1]->prod->vProd, 10.00);
    EXPECT_DOUBLE_EQ(inf.det[1]->prod->vItem, 9.00);
    EXPECT_DOUBLE_EQ(inf.total->vCFe, 15.50);
    ASSERT_NE(inf.total->ICMSTot, nullptr);
    // ICMSTot adds up the gross item values, 7.00 + 10.00. Its vDesc holds the item discount of
    // 1.00, without the 0.50 taken off the subtotal.
    EXPECT_DOUBLE_EQ(inf.total->ICMSTot->vProd, 17.00);
    EXPECT_DOUBLE_EQ(inf.total->ICMSTot->vDesc, 1.00);
    EXPECT_DOUBLE_EQ(inf.pgto->vTroco, 4.50);
    // What the sale takes from this document: no key, number 0, no model,
    // serial "0", dated today.
    EXPECT_EQ(inf.Id, "");
    EXPECT_EQ(inf.ide->nCFe, 0);
    EXPECT_EQ(inf.ide->cMod, "");
    EXPECT_EQ(inf.ide->nserieSAT, "0");
    EXPECT_DOUBLE_EQ(inf.ide->dEmi, EncodeDate(2026, 12, 15));
}

// A sale without items is answered as a success, and its total must still be written as "0.00"
// instead of being left empty.
TEST(TSatNulo, SaleWithoutItemsTotalsZero)
{
    TCFe entrada;
    TSatNulo nulo;
    const std::string r = nulo.EnviarDadosVenda("", 1, XMLDe(entrada));
    EXPECT_EQ(CampoRetornoSat(r, 2), "06000");
    EXPECT_EQ(CampoRetornoSat(r, 10), "0.00");
    std::unique_ptr<TCFe> cfe = CFeDoRetorno(r);
    ASSERT_NE(cfe, nullptr);
    EXPECT_EQ(cfe->infCFe->total->vCFe, 0);
}

// Covers two ways to fail: XML that breaks off before its closing tags, and well-formed XML with
// the wrong root element. The driver switches the separator for its own work and must restore it
// on both paths.
TEST(TSatNulo, SaleRestoresTheDecimalSeparatorAlsoOnFailure)
{
    TSatNulo nulo;
    EXPECT_THROW(nulo.EnviarDadosVenda("", 1, "<CFe><infCFe>"), Exception);
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    EXPECT_THROW(nulo.EnviarDadosVenda("", 1, "<?xml version=\"1.0\"?><outro/>"), Exception);
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

TEST(TSatNulo, CancellingACouponOfTheNullDeviceEchoesTheRequest)
{
    TCFeCanc pedido;
    pedido.infCFe->ide->CNPJ = "16716114000172";
    pedido.infCFe->ide->signAC = "Assinatura com ç";
    pedido.infCFe->ide->numeroCaixa = "001";
    const std::string xml = XMLDe(pedido);

    SetPlatformClock(EncodeDateTime(2026, 12, 15, 9, 0, 1, 0));
    TSatNulo nulo;
    // The key is the bare prefix "CFe", which is what remains for a coupon of this driver, as its
    // sales carry no key.
    const std::string r = nulo.CancelarUltimaVenda(777, "123456", "CFe", xml);
    SetPlatformClock(std::nullopt);

    EXPECT_EQ(ContaCampos(r), 12);
    EXPECT_EQ(CampoRetornoSat(r, 1), "777");
    EXPECT_EQ(CampoRetornoSat(r, 2), "07000");
    EXPECT_EQ(CampoRetornoSat(r, 3), "");
    EXPECT_EQ(CampoRetornoSat(r, 4), "Cumpom cancelado com sucesso");
    // The document returned is the request itself, converted to ANSI like the coupon of a sale.
    // The amount is in field 9 here, whereas a sale reply has it in field 10.
    EXPECT_EQ(DecodeBase64(CampoRetornoSat(r, 7)), Utf8ToAnsi(xml));
    EXPECT_EQ(CampoRetornoSat(r, 8), "20261215090001");
    EXPECT_EQ(CampoRetornoSat(r, 9), "0.00");
    for (int f : {5, 6, 10, 11, 12}) EXPECT_EQ(CampoRetornoSat(r, f), "") << "campo " << f;
}

TEST(TSatNulo, CouponWithARealDeviceKeyCannotBeCancelled)
{
    TCFeCanc pedido;
    // The full key appears both in the document and in the argument, as it would for a coupon
    // issued by a real device. The driver must refuse by raising an exception, not by returning an
    // error code.
    pedido.infCFe->chCanc = "CFe35261216716114000172599000040190000123456789";
    TSatNulo nulo;
    EXPECT_EQ(MessageOf([&] { nulo.CancelarUltimaVenda(1, "", pedido.infCFe->chCanc, XMLDe(pedido)); }),
              "Cupom fiscal não pode ser cancelado");
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

TEST(TSatNulo, FixedStatusIsTheNullDeviceOnLayout006)
{
    TSatNulo nulo;
    const std::string r = nulo.ConsultarStatusOperacional(31337, "x");
    EXPECT_EQ(ContaCampos(r), 27);
    // The fixed reply goes through the same parser that reads a status reply, so the checks below
    // also cover the order of its fields.
    const TStatusSat s = LerStatusSat(r);
    EXPECT_EQ(s.numeroSessao, "31337");
    EXPECT_EQ(s.EEEEE, "10000");
    EXPECT_EQ(s.mensagem, "Resposta com Sucesso.");
    EXPECT_EQ(s.NSERIE, "0");
    EXPECT_EQ(s.TIPO_LAN, "DHCP");
    EXPECT_EQ(s.LAN_IP, "127.127.127.100");
    EXPECT_EQ(s.LAN_MASK, "255.255.000.000");
    EXPECT_EQ(s.STATUS_LAN, "CONECTADO");
    EXPECT_EQ(s.NIVEL_BATERIA, "ALTO");
    EXPECT_EQ(s.MT_TOTAL, "1000.00");
    EXPECT_EQ(s.MT_USADA, "10.00");
    EXPECT_DOUBLE_EQ(s.DH_ATUAL, EncodeDateTime(2016, 5, 13, 14, 13, 34, 0));
    EXPECT_EQ(s.VER_SB, "00.00.03");
    EXPECT_EQ(s.VER_LAYOUT, "0.06");
    EXPECT_EQ(s.ULTIMO_CFE_SAT.size(), 44u);
    EXPECT_EQ(s.LISTA_INICIAL.size(), 44u);
    // Stripping everything but digits changes nothing, so the 44 characters are all digits.
    EXPECT_EQ(SomenteNumero(s.ULTIMO_CFE_SAT), s.ULTIMO_CFE_SAT);
    EXPECT_EQ(s.DH_ULTIMA, 0);  // a date without its time
    EXPECT_DOUBLE_EQ(s.CERT_EMISSAO, EncodeDate(2018, 3, 27));
    EXPECT_DOUBLE_EQ(s.CERT_VENCIMENTO, EncodeDate(2050, 5, 1));
    EXPECT_EQ(s.ESTADO_OPERACAO, "Desbloqueado");
    // Six pairs of hex digits.
    ASSERT_EQ(s.LAN_MAC.size(), 17u);
    // Six pairs and five colons make 17 characters, which puts the colons at positions 2, 5, 8, 11
    // and 14.
    for (size_t i = 2; i < 17; i += 3) EXPECT_EQ(s.LAN_MAC[i], ':');
}

TEST(TSatNulo, QueryModelAndEmptyAnswers)
{
    TSatNulo nulo;
    EXPECT_EQ(nulo.GetModelo(), "Nenhum Sat Configurado");
    // The layout is spelled "00.06" here but "0.06" in the status reply, so comparing the two as
    // text would fail.
    EXPECT_EQ(nulo.GetVersaoLayoutEntrada(), "00.06");
    EXPECT_EQ(nulo.ConsultarSAT(5), "5|08000|SAT-CFe em operação.||");
    // These four operations answer with an empty string and raise nothing, so callers must cope
    // with a reply that has no fields, not even a session or a result code.
    EXPECT_EQ(nulo.ConsultarNumeroSessao(1, "x", 2), "");
    EXPECT_EQ(nulo.TesteFimAFim(1, "x", "<CFe/>"), "");
    EXPECT_EQ(nulo.ExtrairLogs(1, "x"), "");
    EXPECT_EQ(nulo.AtualizarSoftwareSAT("x"), "");
}

}  // namespace
