// The settings and texts of the fiscal report base and the receipt's own
// layer, and the contents of the receipt's tables: the edge cases a
// template relies on.

#include "platform/uFiles.h"
#include "platform/ui/uReportPrintTarget.h"

#include "nfce/report/ZUZuNFeDANFCEClass.h"
#include "nfce/report/ZUZuNFeDANFCEFR.h"

#include "tests/nfce/uDANFCEFixture.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Both setters accept a path, so a folder can come in through the document name and a file name
// through the folder. The cases pin how the parts are split, and which part keeps its old value
// when the input lacks it.
TEST(ZUZuDFeReport, PdfFolderAndDocumentNameSplitWhatTheyAreGiven)
{
    struct TCaso {
        const char* caso;
        std::function<void(TZUZuDFeReport&)> fazer;
        std::string pasta, nome;
    };
    const std::vector<TCaso> casos = {
        {"blank folder",
         [](auto& r) {
             // The second call is made of spaces and must be ignored, so the folder of the first
             // call survives. The stored value also shows that a closing slash is added: "/pdfs"
             // becomes "/pdfs/".
             r.SetPathPDF("/pdfs");
             r.SetPathPDF("   ");
         },
         "/pdfs/", ""},
        {"full file name", [](auto& r) { r.SetPathPDF(" /arq/2025/nota.pdf "); }, "/arq/2025/", "nota.pdf"},
        {"name without folder",
         [](auto& r) {
             // "so.pdf" has no folder part, so it replaces the document name and leaves "/a/" as
             // it was.
             r.SetPathPDF("/a/");
             r.SetPathPDF("so.pdf");
         },
         "/a/", "so.pdf"},
        {"folder in the name", [](auto& r) { r.SetNomeDocumento("/saida/cupom"); }, "/saida/", "cupom.pdf"},
        {"other extension", [](auto& r) { r.SetNomeDocumento("relatorio.txt"); }, "", "relatorio.txt"},
        {"blank name",
         [](auto& r) {
             // "a" has no extension and becomes "a.pdf", and the blank name that follows does not
             // erase it. A name that brings its own extension, such as "relatorio.txt", is kept
             // unchanged.
             r.SetNomeDocumento("a");
             r.SetNomeDocumento("  ");
         },
         "", "a.pdf"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.caso);
        // A new report for each case, because the setters keep earlier values and one case would
        // otherwise leak into the next.
        TZUZuDFeReport r;
        c.fazer(r);
        EXPECT_EQ(r.PathPDFArmazenado(), c.pasta);
        EXPECT_EQ(r.NomeDocumento(), c.nome);
    }
    TZUZuDFeReport r;
    // With no folder set, the getter falls back to "pdf/" under the program's folder.
    // PathPDFArmazenado, used in the cases above, gives the stored value without that fallback.
    EXPECT_EQ(r.GetPathPDF(), ProgramFolder() + "pdf/");
    // Without a linked component the archive sub-folders add nothing.
    TZUZuDFeDANFeReport d;
    // The switch alone is not enough to extend the path. The sub-folders come from the linked
    // component's settings, as ArchiveSubFoldersFollowTheNoteBeingPrinted shows further down.
    d.UsaSeparadorPathPDF = true;
    d.SetPathPDF("/pdfs");
    EXPECT_EQ(d.GetPathPDF(), "/pdfs/");
}

TEST(ZUZuDFeReport, CountsAreKeptInRangeAndNumbersFormatTheBrazilianWay)
{
    TZUZuDFeReport r;
    r.SetNumCopias(3);
    // A negative count is dropped and the earlier 3 stays, while zero is a valid value and is
    // stored.
    r.SetNumCopias(-1);
    EXPECT_EQ(r.NumCopias(), 3);
    r.SetNumCopias(0);
    EXPECT_EQ(r.NumCopias(), 0);

    TCasasDecimais& c = r.CasasDecimais();
    // Decimal places are clamped to a range instead of being refused: 7 for the quantity comes
    // down to 4, 12 for the unit price to 10, and -3 for the rate goes up to 0.
    c.SetqCom(7);
    EXPECT_EQ(c.qCom(), 4);
    c.SetvUnCom(12);
    EXPECT_EQ(c.vUnCom(), 10);
    c.SetAliquota(-3);
    EXPECT_EQ(c.Aliquota(), 0);
    // Zero decimals gives a bare "0", without the thousands separator that the two-decimal mask
    // has.
    EXPECT_EQ(MascaraCasasDecimais(0), "0");
    EXPECT_EQ(MascaraCasasDecimais(2), ",0.00");
    EXPECT_EQ(FormatFloatBr(1234.5), "1.234,50");
    EXPECT_EQ(FormatFloatBr(0), "0,00");

    TZUZuDFeReport p;  // the defaults: 2 decimals
    EXPECT_EQ(p.FormatarQuantidade(1.5), "1,50");
    // The second argument decides what happens to a whole quantity: true keeps the decimals
    // ("3,00"), false drops them ("3").
    EXPECT_EQ(p.FormatarQuantidade(3, true), "3,00");
    EXPECT_EQ(p.FormatarQuantidade(3, false), "3");
    EXPECT_EQ(p.FormatarValorUnitario(4.99), "4,99");
    EXPECT_EQ(p.FormatarAliquota(18), "18,00");
    // In this mode the text of MaskqCom rules and the number of decimals is not used. The mask is
    // written with a comma for thousands and a point for decimals, and the result comes out the
    // other way round, the Brazilian way.
    p.CasasDecimais().Formato = tdetMascara;
    p.CasasDecimais().MaskqCom = ",0.000";
    EXPECT_EQ(p.FormatarQuantidade(1234567.891), "1.234.567,891");
    p.CasasDecimais().Formato = tdetInteger;
    // Back in the mode that counts decimals, three places turn 1.2345 into "1,235": the 5 in the
    // fourth place rounds up.
    p.CasasDecimais().SetvUnCom(3);
    EXPECT_EQ(p.FormatarValorUnitario(1.2345), "1,235");
}

TEST(ZUZuDFeReport, OneLineAndTwoLineItemsExcludeEachOther)
{
    TZUZuNFeDANFCEClass r;
    // Two-line printing is set first so that switching one-line printing on has something to
    // clear. A layout that saw both flags on would have no single answer.
    r.SetImprimeEmDuasLinhas(true);
    r.SetImprimeEmUmaLinha(true);
    EXPECT_TRUE(r.ImprimeEmUmaLinha());
    EXPECT_FALSE(r.ImprimeEmDuasLinhas());
    // Switching off a flag that is already off must not disturb the other one, so one-line
    // printing stays on. Line by line, the same is then tried from the other side.
    r.SetImprimeEmDuasLinhas(false);
    EXPECT_TRUE(r.ImprimeEmUmaLinha());
    r.SetImprimeEmDuasLinhas(true);
    EXPECT_FALSE(r.ImprimeEmUmaLinha());
    r.SetImprimeEmUmaLinha(false);
    EXPECT_TRUE(r.ImprimeEmDuasLinhas());
}

TEST(ZUZuDFeReport, PaymentLinesSayWhatTheSettingAsks)
{
    struct TCaso {
        TpcnFormaPagamento tPag;
        TpcnBandeiraCartao tBand;
        std::string cAut;
        // A set of the parts wanted in the text: payment type, card brand and authorisation code.
        // An empty set gives an empty text, even when the payment has a brand and a code.
        TDescricaoPagamentos descricao;
        std::string texto;
    };
    // Type and brand are each followed by a space even when the brand is empty, hence the two
    // spaces after "Dinheiro". For the third case, "Cartão de Crédito " plus an empty brand and
    // its space plus "- Aut: 778899" gives two spaces before the dash.
    const std::vector<TCaso> casos = {
        {fpDinheiro, bcNenhuma, "", {icaTipo, icaBandeira}, "Dinheiro  "},
        {fpCartaoCredito, bcVisa, "", {icaTipo, icaBandeira}, "Cartão de Crédito Visa "},
        {fpCartaoCredito,
         bcNenhuma,
         "778899",
         {icaTipo, icaBandeira, icaAutorizacao},
         "Cartão de Crédito  - Aut: 778899"},
        {fpCartaoDebito, bcElo, "1", {icaAutorizacao}, "- Aut: 1"},
        {fpCartaoDebito, bcElo, "1", {}, ""},
    };
    for (const TCaso& c : casos) {
        TZUZuNFeDANFCEClass r;
        r.DescricaoPagamentos = c.descricao;
        TpagCollectionItem p;
        p.tPag = c.tPag;
        p.tBand = c.tBand;
        p.cAut = c.cAut;
        EXPECT_EQ(r.ManterDescricaoPagamentos(p), c.texto);
    }
}

TEST(ZUZuDFeReport, NoteTextsFollowTheBreakCharacterAndTheSwitches)
{
    TZUZuDFeDANFeReport r;
    TNFe n;
    // Three processes show that the break character closes each entry, the last one included, and
    // that one space ends the whole text.
    for (const char* p : {"111", "222", "333"}) {
        auto* item = n.InfAdic.procRef.New();
        item->nProc = p;
        item->indProc = ipSEFAZ;
    }
    EXPECT_EQ(r.ManterProcreferenciado(n),
              "PROCESSO OU ATO CONCESSÓRIO Nº: 111 - ORIGEM: SEFAZ|PROCESSO OU ATO CONCESSÓRIO Nº: 222 - ORIGEM: "
              "SEFAZ|PROCESSO OU ATO CONCESSÓRIO Nº: 333 - ORIGEM: SEFAZ| ");

    struct TFisco {
        std::string infAdFisco, infCpl, esperado;
    };
    // The break character is wanted only as a separator from the complementary text. It is added
    // when infCpl follows, not doubled when the text already ends in "|", put in place of a
    // closing line break, and left out when infCpl is empty.
    for (const TFisco& f : std::vector<TFisco>{{"Fisco|", "compl", "Fisco|"},
                                               {"Fisco", "compl", "Fisco|"},
                                               {"Fisco\r\n", "compl", "Fisco|"},
                                               {"Fisco", "", "Fisco"},
                                               {"", "compl", ""}}) {
        TNFe m;
        m.InfAdic.infAdFisco = f.infAdFisco;
        m.InfAdic.infCpl = f.infCpl;
        EXPECT_EQ(r.ManterInfAdFisco(m), f.esperado) << f.infAdFisco;
    }

    // Under crtSimplesNacional the CSOSN is printed, but cst61 wins over it. crtMEI prints the
    // CSOSN as well, and crtRegimeNormal prints the CST and ignores the CSOSN passed along.
    EXPECT_EQ(r.ManterCst(crtSimplesNacional, csosn102, cst61), "61");
    EXPECT_EQ(r.ManterCst(crtSimplesNacional, csosn102, cst00), "102");
    EXPECT_EQ(r.ManterCst(crtMEI, csosn500, cst00), "500");
    EXPECT_EQ(r.ManterCst(crtRegimeNormal, csosn102, cst20), "20");

    // The length picks the label: 14 digits are masked as a CNPJ and 11 as a CPF. Anything else
    // that is not empty, such as "123", gets the CPF label with its digits unmasked. The leading
    // space belongs to the result, so callers can append it directly.
    EXPECT_EQ(r.TrataDocumento(""), "");
    EXPECT_EQ(r.TrataDocumento("11222333000181"), " CNPJ: 11.222.333/0001-81");
    EXPECT_EQ(r.TrataDocumento("52998224725"), " CPF: 529.982.247-25");
    EXPECT_EQ(r.TrataDocumento("123"), " CPF: 123");

    auto* det = n.Det.New();
    det->Prod.xProd = "CAFE";
    det->Prod.cProd = " 77 ";
    // "SEM GTIN" is the standard's marker for a product without a barcode. With ImprimeCodigoEan
    // on, it must count as no EAN, so the trimmed product code "77" is printed instead.
    det->Prod.cEAN = "SEM GTIN";
    det->infAdProd = "lote 5|validade 12/25";
    det->Prod.xPed = "PED9";
    det->Prod.nItemPed = "3";
    r.ImprimeCodigoEan = true;
    EXPECT_EQ(r.ManterCodigo(det->Prod.cEAN, det->Prod.cProd), "77");
    EXPECT_EQ(r.ManterCodigo(" 7891000100103 ", "77"), "7891000100103");
    r.ImprimeXPedNItemPed = true;
    // The description is followed by the item's additional text, its "|" turned into line breaks,
    // and then by the order number and order item.
    EXPECT_EQ(r.ManterXProd(n, 0), "CAFE\r\nlote 5\r\nvalidade 12/25\r\nN.Pedido = PED9  N.Item = 3");
    // Without line breaks in the details, the same parts are joined by " - ", including the place
    // where the "|" stood.
    r.QuebraLinhaEmDetalhamentos = false;
    EXPECT_EQ(r.ManterXProd(n, 0), "CAFE - lote 5 - validade 12/25 - N.Pedido = PED9  N.Item = 3");
    // The note has one item, so indexes 5 and 9 are out of range. They give an empty text and zero
    // instead of an error.
    EXPECT_EQ(r.ManterXProd(n, 5), "");
    EXPECT_EQ(r.CalcularValorLiquidoItem(n, 9), 0);
}

TEST(ZUZuDFeReport, SlotsTheClassDoesNotFillNameThemselvesAndTheClass)
{
    TZUZuNFeDANFCEClass r;
    std::stringstream s;
    // The message carries the name of the method called and of the object's actual class, which
    // tells a maintainer which override is absent.
    EXPECT_EQ(MessageOf([&] { r.ImprimirDANFE(); }), "ImprimirDANFE não implementado em: TZUZuNFeDANFCEClass");
    EXPECT_EQ(MessageOf([&] { r.ImprimirEVENTOPDF(s); }), "ImprimirEVENTOPDF não implementado em: TZUZuNFeDANFCEClass");
    // The cancelled flag is cleared again after a failed print.
    EXPECT_EQ(MessageOf([&] { r.ImprimirDANFECancelado(); }), "ImprimirDANFE não implementado em: TZUZuNFeDANFCEClass");
    EXPECT_FALSE(r.Cancelada);
}

// ------------------------------------------------------------ data sets

TEST(ZUZuNFeFRClass, PostalCodesPhonesAndFoldedNames)
{
    // Short numbers are read as the first part of the code: 1234 is padded to "01234" and gets
    // "-000". The seven digits of 1310100 have lost a leading zero, so they are padded to eight
    // instead.
    for (auto [cep, texto] : std::vector<std::pair<int, std::string>>{{0, "00000-000"},
                                                                      {1234, "01234-000"},
                                                                      {12345, "12345-000"},
                                                                      {1310100, "01310-100"},
                                                                      {88010400, "88010-400"}})
        EXPECT_EQ(FormatarCEPRelatorio(cep), texto) << cep;
    // Punctuation is ignored and the count of digits picks the mask: 8 or 9 without area code, 10
    // or 11 with it, 12 or 13 with the country code. A leading zero is dropped first, so "011
    // 3333-4444" is read as ten digits and not as an eleven-digit mobile number.
    for (auto [fone, texto] : std::vector<std::pair<std::string, std::string>>{{"", ""},
                                                                               {"0", ""},
                                                                               {"1133334444", "(11)3333-4444"},
                                                                               {"011 3333-4444", "(11)3333-4444"},
                                                                               {"11987654321", "(11)98765-4321"},
                                                                               {"551133334444", "+55(11)3333-4444"},
                                                                               {"5511987654321", "+55(11)98765-4321"},
                                                                               {"987654321", "98765-4321"},
                                                                               {"33334444", "3333-4444"}})
        EXPECT_EQ(FormatarFoneRelatorio(fone), texto) << fone;
    EXPECT_EQ(TZUZuNFeFRClass::CollateBr("São Paulo"), "SAO PAULO");
    EXPECT_EQ(TZUZuNFeFRClass::CollateBr("Conceição-do Mato/Dentro."), "CONCEICAO-DO MATODENTRO");
    // Hyphen and apostrophe stay, while comma, full stop and slash disappear. A letter without a
    // plain equivalent, here "ß", becomes a space, which is why the result ends in two.
    EXPECT_EQ(TZUZuNFeFRClass::CollateBr("Ñandú d'Oeste, Ýpsilon ß"), "NANDU D'OESTE YPSILON  ");
}

// Fills the engine's tables from a loaded note without printing, so the tests can read the fields
// a template would see.
class DadosDoCupomTest : public DANFCETest {
protected:
    TZUZuNFeFRClass& Engine() { return danfe->Engine(); }
    void CarregarNota(int i = 0)
    {
        // The note is assigned before loading because the tables are filled from it. They do not
        // follow later edits, so a test that changes the note or the component has to call this
        // again.
        Engine().NFe = &Nota(i);
        Engine().CarregaDadosNFe();
    }
};

TEST_F(DadosDoCupomTest, TheConsumerBlockByDocumentAndAddress)
{
    Carregar("nfce-simples-ibscbs-sem-consumidor");
    CarregarNota();
    EXPECT_EQ(Campo("Destinatario", "Consumidor"), "CONSUMIDOR NÃO IDENTIFICADO");
    EXPECT_EQ(Campo("Destinatario", "CEP"), "00000-000");
    EXPECT_EQ(Campo("Destinatario", "CMun"), "0");

    Carregar("nfce-autorizada");
    // Loading adds to the list, so the second note has index 1. The reference lets the test edit
    // the note in place before it is loaded into the tables again.
    TDest& d = Nota(1).Dest;
    CarregarNota(1);
    EXPECT_EQ(Campo("Destinatario", "Consumidor"), "CONSUMIDOR CPF: 529.982.247-25 MARIA DA SILVA");
    d.EnderDest.xLgr = "RUA DAS FLORES";
    d.EnderDest.nro = "10";
    d.EnderDest.xCpl = "APTO 3";
    d.EnderDest.xBairro = "CENTRO";
    d.EnderDest.xMun = "São José dos Campos";
    d.EnderDest.UF = "SP";
    CarregarNota(1);
    // The address appears once it is filled in, its lines separated by a bare carriage return. The
    // city alone is folded to plain capitals, as CollateBr does.
    EXPECT_EQ(
        Campo("Destinatario", "Consumidor"),
        "CONSUMIDOR CPF: 529.982.247-25 MARIA DA SILVA\rRUA DAS FLORES, 10\rAPTO 3\rCENTRO - SAO JOSE DOS CAMPOS/SP");
    d.idEstrangeiro = "AB123456";
    CarregarNota(1);
    // A foreign document takes the place of the CPF that is still on the note. The first 36
    // characters end just after the name, which leaves the address lines out of the comparison.
    EXPECT_EQ(Copy(Campo("Destinatario", "Consumidor"), 1, 36), "ESTRANGEIRO: AB123456 MARIA DA SILVA");
}

TEST_F(DadosDoCupomTest, MessagesAndTheProtocolBlockByEmissionAndEnvironment)
{
    Carregar("nfce-homologacao-ibscbs");
    CarregarNota();
    EXPECT_EQ(Campo("Identificacao", "MensagemFiscal"), "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
    EXPECT_EQ(Campo("Parametros", "Mensagem0"), "SEM VALOR FISCAL\r\nSem Autorização de Uso da SEFAZ\n\r");
    EXPECT_EQ(Campo("Parametros", "Contingencia_Valor"), "NFe sem Autorização de Uso da SEFAZ");
    EXPECT_EQ(Campo("Parametros", "ChaveAcesso_Descricao"), "CHAVE DE ACESSO");

    Carregar("nfce-contingencia-pix");
    CarregarNota(1);
    EXPECT_EQ(Campo("Identificacao", "MensagemFiscal"), "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização");
    // RightStr has to count characters here: the expected ending has 23 of them but takes more
    // bytes in UTF-8.
    EXPECT_EQ(RightStr(Campo("InformacoesAdicionais", "MensagemSEFAZ"), 23), "Pendente de Autorização");
    EXPECT_EQ(Campo("Parametros", "Contingencia_Valor"), " ");
    // In contingency the caption is null, which is different from the single space expected in
    // Contingencia_Valor.
    EXPECT_TRUE(danfe->Engine().DataSet("Parametros").FieldByName("ChaveAcesso_Descricao").IsNull());

    Carregar("nfce-autorizada");
    CarregarNota(2);
    EXPECT_EQ(Campo("Parametros", "Mensagem0"), "");
    EXPECT_EQ(Campo("Parametros", "nProt"), "135250001234567");
    EXPECT_EQ(Campo("Parametros", "Contingencia_Descricao"), "PROTOCOLO DE AUTORIZAÇÃO DE USO");
    // A protocol given by the caller takes the note's place.
    danfe->Protocolo = "135999 - 10/03/2025 15:30:00";
    CarregarNota(2);
    EXPECT_EQ(Campo("Parametros", "Contingencia_Valor"), "135999 - 10/03/2025 15:30:00");
    EXPECT_EQ(Campo("Parametros", "nProt"), "135999");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss",
                             danfe->Engine().DataSet("Parametros").FieldByName("dhRecbto").AsDateTime()),
              "10/03/2025 15:30:00");
    // A protocol without a date is accepted too, and the number still reaches nProt. The cancelled
    // flag then changes both the message and the caption of the protocol block.
    danfe->Protocolo = "135999";
    danfe->Cancelada = true;
    CarregarNota(2);
    EXPECT_EQ(Campo("Parametros", "nProt"), "135999");
    EXPECT_EQ(Campo("Parametros", "Mensagem0"), "NFE CANCELADA\n\r");
    EXPECT_EQ(Campo("Parametros", "Contingencia_Descricao"), "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO");
}

TEST_F(DadosDoCupomTest, PaymentRowsChangeItemsAndObservations)
{
    Carregar("nfce-autorizada");
    TNFe& n = Nota();
    // The scenario's own payments are removed so that the rows and their order are known exactly.
    n.pag.Clear();
    struct TPag {
        TpcnFormaPagamento t;
        TpcnBandeiraCartao b;
        double v;
    };
    for (TPag p : {TPag{fpDinheiro, bcNenhuma, 20}, TPag{fpCartaoCredito, bcMasterCard, 30},
                   TPag{fpDinheiro, bcNenhuma, 16.17}}) {
        auto* item = n.pag.New();
        item->tPag = p.t;
        item->tBand = p.b;
        item->vPag = p.v;
    }
    n.pag.vTroco = Currency(5);
    CarregarNota();
    TClientDataSet& pag = Engine().DataSet("Pagamento");
    // Three payments plus one row for the change. The two cash payments stay separate rows and are
    // not summed.
    ASSERT_EQ(pag.RecordCount(), 4);
    std::vector<std::string> bandeiras, formas;
    for (pag.First(); !pag.Eof(); pag.Next()) {
        bandeiras.push_back(pag.FieldByName("tBand").AsString());
        formas.push_back(pag.FieldByName("tPag").AsString());
    }
    EXPECT_EQ(bandeiras, (std::vector<std::string>{"", "MasterCard", "", ""}));
    EXPECT_EQ(formas,
              (std::vector<std::string>{"Dinheiro  ", "Cartão de Crédito MasterCard ", "Dinheiro  ", "Troco R$"}));
    pag.Last();
    EXPECT_EQ(pag.FieldByName("vPag").AsFloat(), 5);
    pag.First();
    // A payment without a CNPJ shows the mask filled with zeros, not an empty text.
    EXPECT_EQ(pag.FieldByName("CNPJ").AsString(), "00.000.000/0000-00");
    EXPECT_EQ(Engine().DataSet("CalculoImposto").FieldByName("vTroco").AsFloat(), 5);

    // No change on the note: the component's own.
    n.pag.vTroco = Currency();
    danfe->vTroco = Currency(2.5);
    CarregarNota();
    pag.Last();
    EXPECT_EQ(pag.FieldByName("tPag").AsString(), "Troco R$");
    EXPECT_EQ(pag.FieldByName("vPag").AsFloat(), 2.5);

    // Leaving the items out empties their table but not the count: QtdeItens still says 5, since
    // it describes the note and not the printed rows.
    danfe->ImprimeItens = false;
    CarregarNota();
    EXPECT_TRUE(Engine().DataSet("DadosProdutos").IsEmpty());
    EXPECT_EQ(Engine().DataSet("Parametros").FieldByName("QtdeItens").AsInteger(), 5);

    n.InfAdic = TInfAdic{};
    CarregarNota();
    EXPECT_EQ(Campo("InformacoesAdicionais", "OBS"), "");
    EXPECT_EQ(Engine().DataSet("InformacoesAdicionais").FieldByName("LinhasOBS").AsInteger(), 0);
    n.InfAdic.infCpl = "Volte sempre|Troca em 7 dias";
    CarregarNota();
    // Each piece of text ends in its own line break, the last one too. LinhasOBS is 1 for this
    // text with one "|", so it must not be read as the number of lines shown.
    EXPECT_EQ(Campo("InformacoesAdicionais", "OBS"), "Volte sempre\r\nTroca em 7 dias\r\n");
    EXPECT_EQ(Engine().DataSet("InformacoesAdicionais").FieldByName("LinhasOBS").AsInteger(), 1);
}

TEST_F(DadosDoCupomTest, TheTablesAreTheOnesTheTemplatesName)
{
    std::vector<std::string> nomes;
    // The list is read before any note is loaded, so the tables and their names exist from the
    // start. Both the names and their order are compared.
    for (TClientDataSet* ds : Engine().DataSetsDoRelatorio()) nomes.push_back(ds->Name());
    EXPECT_EQ(nomes,
              (std::vector<std::string>{"Identificacao", "Emitente", "Destinatario", "DadosProdutos", "CalculoImposto",
                                        "Transportador", "Veiculo", "Volumes", "Eventos", "ISSQN", "Fatura",
                                        "LocalRetirada", "LocalEntrega", "InformacoesAdicionais", "Pagamento",
                                        "Parametros", "Duplicatas", "Inutilizacao"}));
    Carregar("nfce-autorizada");
    CarregarNota();
    TClientDataSet& p = Engine().DataSet("DadosProdutos");
    // Field counts and the position of DescricaoProduto are fixed here, so a field added, removed
    // or moved makes the test fail and calls for a look at the templates.
    EXPECT_EQ(p.FieldCount(), 45);
    EXPECT_EQ(p.Fields(36).FieldName(), "DescricaoProduto");
    EXPECT_EQ(Engine().DataSet("Parametros").FieldCount(), 37);
    EXPECT_EQ(Engine().DataSet("Identificacao").FieldCount(), 25);
    // The access key has 44 digits, so this length means the "NFe" prefix of the note's ID was
    // removed.
    EXPECT_EQ(Campo("Identificacao", "Id").size(), 44u);
    EXPECT_EQ(Campo("Identificacao", "Mod_"), "65");
    EXPECT_EQ(Campo("Emitente", "XMun"), "SAO PAULO");
    EXPECT_EQ(Campo("Emitente", "DESCR_CST"), "CSOSN / CST");
    EXPECT_EQ(Campo("Parametros", "DescricaoViaEstabelec"), "Via Estabelecimento");
    EXPECT_EQ(Campo("Parametros", "QrCodeLateral"), "S");
    EXPECT_EQ(Campo("Parametros", "Sistema"), "KIVO-SAT");
    // Tables that this receipt does not need are present but have no rows, so a template that
    // names them still finds them.
    EXPECT_TRUE(Engine().DataSet("Duplicatas").IsEmpty());
    EXPECT_TRUE(Engine().DataSet("Fatura").IsEmpty());
    EXPECT_TRUE(Engine().DataSet("LocalEntrega").IsEmpty());
}

}  // namespace

namespace {

TEST_F(DadosDoCupomTest, ArchiveSubFoldersFollowTheNoteBeingPrinted)
{
    Carregar("nfce-autorizada");
    TTempFolder arquivo;
    danfe->SetPathPDF(arquivo.Path());
    danfe->UsaSeparadorPathPDF = true;
    TArquivosConfNFe& a = nfe->Configuracoes().Arquivos();
    a.SepararPorCNPJ = true;
    a.AdicionarLiteral = true;
    a.EmissaoPathNFe = true;
    const std::string pasta = danfe->GetPathPDF();
    // Searching backwards from position 0 is a test for "starts with": the sub-folders must come
    // below the folder given, not replace it.
    EXPECT_EQ(pasta.rfind(arquivo.Path(), 0), 0u) << pasta;
    EXPECT_NE(pasta.find(Nota().Emit.CNPJCPF), std::string::npos) << pasta;
    EXPECT_NE(pasta.find("NFCe"), std::string::npos) << pasta;
    EXPECT_EQ(pasta.back(), '/');
    // Without notes the folder is the one given.
    nfe->NotasFiscais().Clear();
    EXPECT_EQ(danfe->GetPathPDF(), arquivo.Path());
}

TEST_F(DadosDoCupomTest, WithPreviewOnTheReceiptOpensInAWindowAndPrintsNothing)
{
    Carregar("nfce-autorizada");
    danfe->MostraPreview = true;
    danfe->BorderIcon() = {biSystemMenu, biMaximize};
    bool aberta = false;
    // The handler has to be in place before the print call, which does not return while the modal
    // window is open. Closing the window from the handler lets the test go on.
    WhenModal([&](QWidget* janela) {
        aberta = true;
        EXPECT_TRUE(janela->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(janela->windowFlags() & Qt::WindowMinimizeButtonHint);
        SaveScreenshot(janela, "nfce/danfce-preview");
        janela->close();
    });
    danfe->ImprimirDANFE();
    // Without this check the expectations inside the handler would pass unnoticed if no window
    // ever opened.
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(ReportPrintJobs().empty());
}

}  // namespace
