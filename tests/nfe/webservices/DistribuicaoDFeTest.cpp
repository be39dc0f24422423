// The distribution request and the reading of its reply: every docZip
// decoded (Base64, then gzip, zlib or ZIP), bounded by the settings, read
// into summaries, processed events and notes, and named and saved under
// names that only a received access key or Id digits can form.

#include "platform/uBase64Codec.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuDFe.h"
#include "nfe/webservices/ZUZuNFeConfiguracoes.h"
#include "nfe/webservices/ZUZuNFeDistribuicaoDFe.h"

#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
// A model 55 key issued in December 2025 (digits 3 to 6 are 2512), which agrees with the issue
// dates in the replies below.
const std::string kChave = "35251211222333000181550010000001231000001236";

// Builds one request message. The table fills at most one of nsu, chave and ult per case, and that
// decides the query group: consNSU, consChNFe, or distNSU when the first two are empty.
std::string Pedido(const std::string& doc, const std::string& nsu, const std::string& chave, const std::string& ult,
                   int cUF = 35)
{
    // The arguments name the version, the namespace attribute, the wrapping element, and the group
    // and element that carry a key.
    TDistDFeInt d("1.01", "xmlns=\"" + kNs + "\"", "nfeDadosMsg", "consChNFe", "chNFe", true);
    d.tpAmb = taHomologacao;
    d.cUFAutor = cUF;
    d.CNPJCPF = doc;
    d.NSU = nsu;
    d.Chave = chave;
    d.ultNSU = ult;
    return d.GerarXML();
}

// Cuts the distDFeInt element out of its nfeDadosMsg wrapper, because the schema describes only
// the inner element. The 13 is the length of the closing tag, which must stay in the cut. Both
// tags have to be present: without the opening one substr throws.
std::string Interno(const std::string& msg)
{
    const size_t a = msg.find("<distDFeInt");
    const size_t b = msg.find("</distDFeInt>");
    return msg.substr(a, b + 13 - a);
}

TEST(DistDFeInt, RequestTable)
{
    REQUIRE_OFFICIAL_DATA();
    const std::string ini = "<nfeDadosMsg><distDFeInt xmlns=\"" + kNs + "\" versao=\"1.01\"><tpAmb>2</tpAmb>";
    // The cases cover normalization. Punctuation is stripped from the document number. Its length
    // picks the element: 7 digits become an 11-digit CPF, 00001234567, and 13 digits a 14-digit
    // CNPJ, 01222333000181. An NSU is padded to 15 digits, so 12 becomes 000000000000012, and 12a
    // becomes all zeros. A state of 0 leaves out cUFAutor.
    struct Caso {
        const char* nome;
        std::string msg, esperado;
    } casos[] = {
        {"formatted CNPJ, NSU", Pedido("11.222.333/0001-81", "12", "", ""),
         ini + "<cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ><consNSU><NSU>000000000000012</NSU></consNSU>"
               "</distDFeInt></nfeDadosMsg>"},
        {"formatted CPF, key", Pedido("123.456.789-09", "", kChave, ""),
         ini + "<cUFAutor>35</cUFAutor><CPF>12345678909</CPF><consChNFe><chNFe>" + kChave +
             "</chNFe></consChNFe></distDFeInt></nfeDadosMsg>"},
        {"7 digits, last NSU empty", Pedido("1234567", "", "", ""),
         ini + "<cUFAutor>35</cUFAutor><CPF>00001234567</CPF><distNSU><ultNSU>000000000000000</ultNSU></distNSU>"
               "</distDFeInt></nfeDadosMsg>"},
        {"13 digits, state 0, a 15-digit NSU", Pedido("1222333000181", "", "", "123456789012345", 0),
         ini + "<CNPJ>01222333000181</CNPJ><distNSU><ultNSU>123456789012345</ultNSU></distNSU>"
               "</distDFeInt></nfeDadosMsg>"},
        {"NSU that is no number", Pedido("11222333000181", "12a", "", "", 0),
         ini + "<CNPJ>11222333000181</CNPJ><consNSU><NSU>000000000000000</NSU></consNSU></distDFeInt></nfeDadosMsg>"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(c.msg, c.esperado) << c.nome;
        // Checked against the schema as well, so that an expectation written wrongly in the table
        // cannot pass on its own.
        const auto erros = ErrosXsd(Interno(c.msg), ArquivoXsdNFe("distDFeInt_v1.01.xsd"));
        // The first error is read only when the assertion fails, so an empty list is never
        // indexed.
        EXPECT_TRUE(erros.empty()) << c.nome << ": " << erros[0];
    }
    TDistDFeInt d("1.01", "", "", "consChNFe", "chNFe", true);
    const std::string nome = d.ObterNomeArquivo();
    // Only the length of the leading part is checked, 14 characters; the fixed suffix follows it.
    EXPECT_EQ(nome.size(), 14 + std::string("-con-dist-dfe.xml").size());
    EXPECT_EQ(nome.substr(14), "-con-dist-dfe.xml");
}

// ---------------------------------------------------------------- replies

std::string ResNFe(const std::string& chave)
{
    // The key goes in as given, unchecked, so a test can pass one that is malformed. There is no
    // XML declaration here, and the value 3 in cSitNFe is what the reader must turn into
    // snCancelado.
    return "<resNFe xmlns=\"" + kNs + "\" versao=\"1.01\"><chNFe>" + chave +
           "</chNFe><CNPJ>11222333000181</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><IE>111222333444</IE>"
           "<dhEmi>2025-12-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>150.75</vNF><digVal>abc=</digVal>"
           "<dhRecbto>2025-12-10T10:00:05-03:00</dhRecbto><nProt>135250000000100</nProt><cSitNFe>3</cSitNFe>"
           "</resNFe>";
}

// A whole note with its protocol. The status is a parameter because a note has no cSitNFe: its
// situation has to come from the protocol, where 101 means cancelled. It carries its own
// declaration, so the saved text can be compared byte for byte.
std::string ProcNFe(int cStat)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"" + kNs +
           "\" versao=\"4.00\"><NFe><infNFe Id=\"NFe" + kChave +
           "\" versao=\"4.00\"><ide><tpNF>1</tpNF><dhEmi>2025-12-10T10:00:00-03:00</dhEmi></ide><emit><CNPJ>"
           "11222333000181</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><IE>111222333444</IE></emit><total><ICMSTot>"
           "<vNF>99.90</vNF></ICMSTot></total></infNFe></NFe><protNFe versao=\"4.00\"><infProt><digVal>xyz=</digVal>"
           "<dhRecbto>2025-12-10T10:00:05-03:00</dhRecbto><nProt>135250000000101</nProt><cStat>" +
           std::to_string(cStat) + "</cStat></infProt></protNFe></nfeProc>";
}

// Holds two infEvento elements, each with an Id, and two nProt values: 135250000000101 in the
// detail and 135250000000200 in the answer. A reader that mixes up the levels is caught by those
// values.
std::string ProcEvento()
{
    return "<procEventoNFe xmlns=\"" + kNs + "\" versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" +
           kChave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
           "</chNFe><dhEvento>2025-12-11T09:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
           "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
           "</descEvento><nProt>135250000000101</nProt><xJust>Venda cancelada pelo cliente</xJust></detEvento>"
           "</infEvento></evento><retEvento versao=\"1.00\"><infEvento Id=\"ID135250000000200\"><tpAmb>2</tpAmb>"
           "<verAplic>SIM</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
           "<chNFe>" +
           kChave +
           "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
           "<dhRegEvento>2025-12-11T09:00:03-03:00</dhRegEvento><nProt>135250000000200</nProt></infEvento>"
           "</retEvento></procEventoNFe>";
}

// Wraps bytes that the caller has already compressed, or deliberately has not. The NSU is padded
// to 15 digits: 12 gets 13 zeros in front. An int has at most 10 digits, so the count of zeros
// cannot go below zero.
std::string DocZip(int nsu, const std::string& schema, const std::string& bytes)
{
    return "<docZip NSU=\"" + std::string(15 - std::to_string(nsu).size(), '0') + std::to_string(nsu) + "\" schema=\"" +
           schema + "\">" + EncodeBase64(bytes) + "</docZip>";
}

// The NSU limits are fixed at 3 and 9 whatever documents are passed, so tests can tell them from
// the NSU of an item.
std::string Retorno(int cStat, const std::string& docs)
{
    std::string r = "<retDistDFeInt xmlns=\"" + kNs +
                    "\" versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>SIM-1.0"
                    "</verAplic><cStat>" +
                    std::to_string(cStat) + "</cStat><xMotivo>" +
                    (cStat == 138 ? "Documento localizado" : "Nenhum documento localizado") +
                    "</xMotivo><dhResp>2025-12-14T16:05:12-03:00</dhResp><ultNSU>000000000000003</ultNSU>"
                    "<maxNSU>000000000000009</maxNSU>";
    // With no documents the batch element is left out altogether, not written empty.
    if (!docs.empty()) r += "<loteDistDFeInt>" + docs + "</loteDistDFeInt>";
    return r + "</retDistDFeInt>";
}

// A one-file ZIP archive with the file stored.
std::string ZipArmazenado(const std::string& texto)
{
    // ZIP numbers are little-endian, so the low byte goes first: 10 is written as 0A 00.
    auto p16 = [](std::string& b, uint32_t v) {
        b += char(v & 0xFF);
        b += char((v >> 8) & 0xFF);
    };
    auto p32 = [&](std::string& b, uint32_t v) {
        p16(b, v & 0xFFFF);
        p16(b, v >> 16);
    };
    // The checksum covers the uncompressed text, which here is also the stored text.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(texto.data()), uInt(texto.size())));
    // Starts the local file header. The literal may hold no zero byte, since it is read as a C
    // string; the zeros that follow are appended one by one through p16 and p32.
    std::string z = "PK\x03\x04";
    p16(z, 10);
    // This zero and the next are the flags and the method; method 0 means stored, and so the two
    // sizes below are equal.
    p16(z, 0);
    p16(z, 0);
    p32(z, 0);
    p32(z, crc);
    p32(z, uint32_t(texto.size()));
    p32(z, uint32_t(texto.size()));
    // The length of the name a.xml; it must change together with that name.
    p16(z, 5);
    p16(z, 0);
    // The archive ends after the data, with no central directory, so a reader has to work from the
    // local header alone.
    z += "a.xml" + texto;
    return z;
}

// Reading through an owner component names the documents by its settings and saves them, so the
// save folder is directed into the temporary one.
class Distribuicao : public ::testing::Test {
protected:
    Distribuicao() { dfe.Configuracoes().Arquivos().SetPathSalvar(pasta.File("docs")); }
    // Declared before the component, so the folder is removed only after the component has been
    // destroyed.
    TTempFolder pasta;
    TZUZuDFe dfe;
};

TEST_F(Distribuicao, ReadsSummariesNotesAndEventsAndNamesThem)
{
    TRetDistDFeInt r(&dfe);
    // A reply with nothing found is still a successful reading: the head fields are filled and the
    // list is empty.
    r.XmlRetorno = Retorno(137, "");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 137);
    EXPECT_EQ(r.docZip.Count(), 0);
    EXPECT_EQ(r.ultNSU, "000000000000003");
    EXPECT_EQ(r.maxNSU, "000000000000009");
    EXPECT_EQ(r.tpAmb, taHomologacao);

    // One document for each accepted packing, gzip, zlib and ZIP, each with a different kind of
    // content.
    const std::string docs = DocZip(1, "resNFe_v1.01.xsd", GzipCompress(ResNFe(kChave))) +
                             DocZip(2, "procNFe_v4.00.xsd", ZlibDeflate(ProcNFe(101))) +
                             DocZip(3, "procEventoNFe_v1.00.xsd", ZipArmazenado(ProcEvento()));
    const std::string arquivo = pasta.File("ret.xml");
    WriteFileBytes(arquivo, Retorno(138, docs));
    TRetDistDFeInt s(&dfe);
    ASSERT_TRUE(s.LerXMLFromFile(arquivo)) << s.MsgErro();
    ASSERT_EQ(s.docZip.Count(), 3);

    const TdocZipCollectionItem& res = *s.docZip[0];
    EXPECT_EQ(res.NSU, "000000000000001");
    EXPECT_EQ(res.schema, schresNFe);
    EXPECT_EQ(res.resDFe.chDFe, kChave);
    EXPECT_EQ(res.resDFe.xNome, "EMPRESA TESTE LTDA");
    EXPECT_EQ(res.resDFe.vNF, Currency(150.75));
    // The summary states its situation directly, as 3; the note further down reaches the same
    // value through protocol status 101.
    EXPECT_EQ(res.resDFe.cSitDFe, snCancelado);
    // The summary arrived without a declaration, so one is put in front of it. Searching backwards
    // from position 0 makes this a test of how the text starts.
    EXPECT_EQ(res.XML.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><resNFe", 0), 0u);

    const TdocZipCollectionItem& nfe = *s.docZip[1];
    EXPECT_EQ(nfe.schema, schprocNFe);
    EXPECT_EQ(nfe.resDFe.chDFe, kChave);
    EXPECT_EQ(nfe.resDFe.CNPJCPF, "11222333000181");
    EXPECT_EQ(nfe.resDFe.vNF, Currency(99.90));
    EXPECT_EQ(nfe.resDFe.nProt, "135250000000101");
    EXPECT_EQ(nfe.resDFe.cSitDFe, snCancelado);
    EXPECT_EQ(nfe.XML, ProcNFe(101));  // the bytes as received

    const TdocZipCollectionItem& ev = *s.docZip[2];
    EXPECT_EQ(ev.schema, schprocEventoNFe);
    // The Id is that of the event itself, not the one inside its answer.
    EXPECT_EQ(ev.procEvento.Id, "ID110111" + kChave + "01");
    EXPECT_EQ(ev.procEvento.tpEvento, teCancelamento);
    EXPECT_EQ(ev.procEvento.RetinfEvento.cStat, 135);
    EXPECT_EQ(ev.procEvento.RetinfEvento.nProt, "135250000000200");
    // The detail is read from inside the event.
    EXPECT_EQ(ev.procEvento.detEvento.xJust, "Venda cancelada pelo cliente");
    EXPECT_EQ(ev.procEvento.detEvento.nProt, "135250000000101");

    // Summaries and notes are named by the key, events by the digits of their Id: ID is dropped
    // and 110111, the key and 01 remain.
    const std::pair<const TdocZipCollectionItem*, std::string> nomes[] = {
        {&res, kChave + "-resNFe.xml"},
        {&nfe, kChave + "-nfe.xml"},
        {&ev, "110111" + kChave + "01-procEventoNFe.xml"},
    };
    for (const auto& [item, nome] : nomes) {
        EXPECT_EQ(ExtractFileName(item->NomeArq), nome);
        // The item holds the full path, which has to begin with the configured folder.
        EXPECT_EQ(item->NomeArq.rfind(pasta.File("docs"), 0), 0u) << item->NomeArq;
    }
    // The documents were written where they are named.
    EXPECT_EQ(ReadFileBytes(res.NomeArq), res.XML);
    EXPECT_EQ(ReadFileBytes(nfe.NomeArq), nfe.XML);
}

TEST_F(Distribuicao, BadDocumentsFailTheReading)
{
    // 64 KiB, well below the 100 KiB of filler that follows.
    dfe.Configuracoes().Arquivos().DownloadDFe.TamanhoMaximoDocZip = 64 * 1024;
    // The repeated filler compresses to very little, so the document passes the bound only while
    // it is being expanded. The limit therefore has to act on the decoded size.
    const std::string grande = ResNFe(kChave) + "<!--" + std::string(100 * 1024, 'x') + "-->";
    // An empty msg means that only the failure is checked, not its text. The schema name in the
    // first message comes from the part of the file name before the version, with sch in front.
    struct Caso {
        const char* nome;
        std::string docs;
        std::string msg;
    } casos[] = {
        {"unknown schema", DocZip(1, "resFoo_v1.01.xsd", GzipCompress(ResNFe(kChave))),
         "\"schresFoo\" não é um valor TSchemaDFe válido."},
        {"past the size bound", DocZip(1, "resNFe_v1.01.xsd", GzipCompress(grande)), ""},
        {"not compressed", DocZip(1, "resNFe_v1.01.xsd", ResNFe(kChave)), "Dados compactados inválidos"},
        {"not Base64", "<docZip NSU=\"1\" schema=\"resNFe_v1.01.xsd\">@@@@</docZip>", "Texto Base64 inválido"},
    };
    for (const Caso& c : casos) {
        TRetDistDFeInt r(&dfe);
        // A good document goes first, so the loop also shows what a failure leaves behind.
        r.XmlRetorno = Retorno(138, DocZip(9, "resNFe_v1.01.xsd", GzipCompress(ResNFe(kChave))) + c.docs);
        EXPECT_FALSE(r.LerXml()) << c.nome;
        if (!c.msg.empty()) {
            EXPECT_EQ(r.MsgErro(), c.msg) << c.nome;
        }
        // What was read before the failure stays.
        ASSERT_EQ(r.docZip.Count(), 2) << c.nome;
        EXPECT_EQ(r.docZip[0]->resDFe.chDFe, kChave);
        EXPECT_EQ(r.cStat, 138);
    }

    // Without an owner the default bound of 10 MB holds.
    TRetDistDFeInt r(nullptr);
    // 11 shifted by 20 is 11,534,336 blanks, just over the default bound, and they too shrink to
    // little when compressed.
    r.XmlRetorno =
        Retorno(138, DocZip(1, "resNFe_v1.01.xsd", GzipCompress(std::string(11 << 20, ' ') + ResNFe(kChave))));
    EXPECT_FALSE(r.LerXml());
    EXPECT_NE(r.MsgErro().find("tamanho máximo"), std::string::npos) << r.MsgErro();

    TRetDistDFeInt vazio(&dfe);
    // Neither an empty text nor a cut-off one throws; both are reported through the return value.
    EXPECT_FALSE(vazio.LerXml());
    vazio.XmlRetorno = "<retDistDFeInt";
    EXPECT_FALSE(vazio.LerXml());
}

TEST_F(Distribuicao, AKeyThatIsNoKeyNamesNoFile)
{
    // One key is a relative path and the other has 45 digits, one too many. Both have to be
    // refused as file names, although the documents themselves are well formed.
    const std::string docs = DocZip(1, "resNFe_v1.01.xsd", GzipCompress(ResNFe("../../../tmp/invasao"))) +
                             DocZip(2, "resNFe_v1.01.xsd", GzipCompress(ResNFe(kChave + "0")));
    const std::string arquivo = pasta.File("ret.xml");
    WriteFileBytes(arquivo, Retorno(138, docs));
    TRetDistDFeInt r(&dfe);
    ASSERT_TRUE(r.LerXMLFromFile(arquivo));
    ASSERT_EQ(r.docZip.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        // The reading succeeds and the text is kept; an empty NomeArq is the sign that the
        // document was not named.
        EXPECT_EQ(r.docZip[i]->NomeArq, "");
        EXPECT_FALSE(r.docZip[i]->XML.empty());
    }
    EXPECT_FALSE(FileExists(pasta.File("tmp/invasao-resNFe.xml")));
    EXPECT_EQ(ChaveParaNomeArquivo(kChave), kChave);
    // The function does not strip a prefix: a valid key with NFe before it is refused, so callers
    // must pass the bare digits.
    EXPECT_EQ(ChaveParaNomeArquivo("NFe" + kChave), "");
}

TEST_F(Distribuicao, TheServiceListsAndSavesByTheSettings)
{
    // A set of settings apart from the component's own, to show that the service obeys the one it
    // is handed.
    TConfiguracoesNFe conf(&dfe);
    TArquivosConfNFe& arq = conf.Arquivos();
    arq.SetPathSalvar(pasta.File("serv"));
    arq.EmissaoPathNFe = true;
    // With folders by month and the issue date in charge, a note of December 2025 goes under
    // 202512.
    arq.SetSepararPorMes(true);
    // The third document claims the schema of a summary but holds another element. It reads
    // without error and must then be passed over when names are given.
    const std::string docs = DocZip(1, "resNFe_v1.01.xsd", GzipCompress(ResNFe(kChave))) +
                             DocZip(2, "procEventoNFe_v1.00.xsd", GzipCompress(ProcEvento())) +
                             DocZip(3, "resNFe_v1.01.xsd", GzipCompress("<outro/>")) +
                             DocZip(4, "procNFe_v4.00.xsd", GzipCompress(ProcNFe(100)));
    // The order matters: files of the first pass stay on disk, so the pass that must not save the
    // event has to come before the one that does.
    for (bool salvarEvento : {false, true}) {
        SCOPED_TRACE(salvarEvento);
        arq.SalvarEvento = salvarEvento;
        // Without an owner the reading neither names nor saves, which leaves that work to
        // NomearESalvarDistribuicao.
        TRetDistDFeInt r(nullptr);
        r.XmlRetorno = Retorno(138, docs);
        ASSERT_TRUE(r.LerXml());
        std::vector<std::string> lista;
        NomearESalvarDistribuicao(r, dfe, arq, lista);
        ASSERT_EQ(lista.size(), 3u);  // the unknown document is neither named nor listed
        EXPECT_EQ(r.docZip[2]->NomeArq, "");
        EXPECT_EQ(lista[0], r.docZip[0]->NomeArq);
        // The note's month of issue names its folder.
        EXPECT_NE(lista[0].find("202512"), std::string::npos) << lista[0];
        EXPECT_EQ(ExtractFileName(lista[0]), kChave + "-resNFe.xml");
        EXPECT_EQ(ExtractFileName(lista[1]), "110111" + kChave + "01-procEventoNFe.xml");
        // The list closes the gap left by the skipped document: its third entry belongs to the
        // fourth item.
        EXPECT_EQ(ExtractFileName(lista[2]), kChave + "-nfe.xml");
        EXPECT_TRUE(FileExists(lista[0]));
        EXPECT_TRUE(FileExists(lista[2]));
        // An event is named and listed in both passes; the setting decides only whether its file
        // is written.
        EXPECT_EQ(FileExists(lista[1]), salvarEvento);
    }
}

}  // namespace
