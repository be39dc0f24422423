// The event model's derived values and the reader of the event documents.

#include "platform/uDateUtils.h"

#include "nfe/webservices/pcnRetEnvEventoNFe.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

const char* const kNs = "http://www.portalfiscal.inf.br/nfe";
// Starts with 35, the state code that the derived cOrgao must return.
const char* const kChave = "35250311222333000181650010000047261400151959";

// A cOrgao that was set wins, so 91 stays 91 although the key says 35. With 0 the first two
// characters of the key are taken: "NFe35" starts with "NF", which is no number, and "4" is too
// short, so both give 0 rather than an exception or a wrong state.
TEST(EventModel, AuthorityCodeFromTheKey)
{
    struct {
        int cOrgao;
        const char* chave;
        int esperado;
    } casos[] = {{0, kChave, 35}, {91, kChave, 91}, {0, "", 0}, {0, "NFe35", 0}, {0, "4", 0}};
    for (const auto& c : casos) {
        TInfEvento e;
        e.cOrgao = c.cOrgao;
        e.chNFe = c.chave;
        EXPECT_EQ(e.getcOrgao(), c.esperado) << c.chave;
    }
}

// The three texts are independent of each other. A type may have a code and no description, such
// as 610130, or a description and only the title "Não Definido", such as 112150. An unmapped type
// gives "-99999", so that code must not be mistaken for a real one.
TEST(EventModel, DescriptionCodeAndTitleOfEachType)
{
    struct {
        TZUZuTipoEvento tipo;
        const char* descricao;
        const char* codigo;
        const char* titulo;
    } casos[] = {
        {teCancelamento, "Cancelamento", "110111", "CANCELAMENTO DE NF-e"},
        {teCCe, "Carta de Correcao", "110110", "CARTA DE CORREÇÃO ELETRÔNICA"},
        {teCancGenerico, "Cancelamento de Evento", "110001", "Evento de Cancelamento"},
        {teAtualizacaoDataPrevisaoEntrega, "Atualização da Data de Previsão de Entrega", "112150", "Não Definido"},
        {teNaoMapeado, "", "-99999", "Não Definido"},
        {teEPECNFe, "EPEC", "110140", "EPEC"},
        {teRegistroCTe, "CT-e Autorizado para NF-e", "610600", "CT-e Autorizado para NF-e"},
        {teComprEntregaCTe, "", "610130", "Não Definido"},
        {teCancConcFinanceira, "Cancelamento Conciliação Financeira", "110751", "Cancelamento Conciliação Financeira"},
    };
    for (const auto& c : casos) {
        TInfEvento e;
        e.tpEvento = c.tipo;
        EXPECT_EQ(e.DescEvento(), c.descricao) << c.codigo;
        EXPECT_EQ(e.TipoEvento(), c.codigo);
        // The title comes from a static function of the type alone; the two calls above need an
        // event whose tpEvento is set.
        EXPECT_EQ(TInfEvento::DescricaoTipoEvento(c.tipo), c.titulo) << c.codigo;
    }
}

TEST(EventModel, ConditionsOfUseAndOwnedSubObjects)
{
    TDetEvento d;
    // Setting an empty text stores the standard conditions instead, so this setter can't clear the
    // field. Any other text is kept as given, like "X" below.
    d.setxCondUso("");
    // The exact length guards the standard text against a lost or altered character that the check
    // of its beginning would miss.
    EXPECT_EQ(d.xCondUso.size(), 525u);
    EXPECT_EQ(d.xCondUso.rfind("A Carta de Correcao e disciplinada", 0), 0u);
    d.setxCondUso("X");
    EXPECT_EQ(d.xCondUso, "X");
    // Both New() and Add() append an item and return a pointer to it. The collection keeps
    // ownership, so the test fills the items in and deletes nothing.
    TgConsumoCollectionItem* item = d.gConsumo.New();
    item->gControleEstoque.uConsumo = "UN";
    item->DFeReferenciado.nItem = 2;
    TgCredPresCollectionItem* cred = d.gCredPres.Add();
    cred->gCBS.pCredPres = 1;
    EXPECT_EQ(d.gConsumo.Count(), 1);
    EXPECT_EQ(d.gCredPres.Items(0)->gCBS.pCredPres, 1);
}

// ------------------------------------------------------------ the reader

std::string Assinatura(const char* digest)
{
    // The reference URI is a fixed short text, not built from the event's identifier. The reader
    // is expected to hand it back as written; it doesn't compare the two or verify the signature.
    return std::string(
               "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#ID1101113525\">"
               "<DigestValue>") +
           digest +
           "</DigestValue></Reference></SignedInfo><SignatureValue>SV</SignatureValue><KeyInfo><X509Data>"
           "<X509Certificate>CERT</X509Certificate></X509Data></KeyInfo></Signature>";
}

// Builds one event around the given detail, with the type code used both in the identifier and in
// tpEvento. The author is given as CPF, which the reader has to store in the CNPJ field. With
// assinado false the signature is left out and nothing else changes.
std::string Evento(const std::string& tipo, const std::string& detalhe, bool assinado = true)
{
    return std::string("<evento xmlns=\"") + kNs + "\" versao=\"1.00\"><infEvento Id=\"ID" + tipo + kChave +
           "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CPF>52998224725</CPF><chNFe>" + kChave +
           "</chNFe><dhEvento>2025-03-14T11:00:00-03:00</dhEvento><tpEvento>" + tipo +
           "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">" + detalhe +
           "</detEvento></infEvento>" + (assinado ? Assinatura("DV") : "") + "</evento>";
}

// The reason is the letter M and the status, so 573 gives "M573" and each registration can be
// recognised after reading. extra is inserted before dhRegEvento, for elements that only some
// replies have. A protocol is written whatever the status.
std::string Registro(int cStat, const std::string& extra = "")
{
    return "<retEvento versao=\"1.00\"><infEvento Id=\"ID135\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS</verAplic>"
           "<cOrgao>35</cOrgao><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>M" + std::to_string(cStat) + "</xMotivo><chNFe>" + kChave +
           "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>" + extra +
           "<dhRegEvento>2025-03-14T11:00:05-03:00</dhRegEvento><nProt>135250000000001</nProt></infEvento></retEvento>";
}

std::string RetEnvEvento(const std::string& registros)
{
    // The batch number 12345678901 exceeds 2147483647, the largest 32-bit integer, so a reader
    // that stored it in an int would fail the check on idLote.
    return std::string("<retEnvEvento xmlns=\"") + kNs +
           "\" versao=\"1.00\"><idLote>12345678901</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS</verAplic>"
           "<cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>" +
           registros + "</retEnvEvento>";
}

// Must stay above kCasosEvento: both are built at start-up in the order of this file, and the
// cases copy this text.
const std::string kCancelamento = "<descEvento>Cancelamento</descEvento><nProt>135250001234567</nProt>"
                                  "<xJust>Venda cancelada pelo cliente</xJust>";

// One document with its expected result. conferir also runs where resultado is false, because a
// failed read may leave part of the data filled in and that part is checked as well.
struct TCasoEvento {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* nome;
    std::string xml;
    bool resultado;
    std::function<void(const TRetEventoNFe&)> conferir;
};

class EventReplyReader : public ::testing::TestWithParam<TCasoEvento> {};

TEST_P(EventReplyReader, ReadsTheDocument)
{
    TRetEventoNFe r;
    r.XmlRetorno = GetParam().xml;
    // A wrong result is recorded without ending the test, so the field checks of the case still
    // run.
    EXPECT_EQ(r.LerXml(), GetParam().resultado);
    GetParam().conferir(r);
}

const TCasoEvento kCasosEvento[] = {
    {"batch_reply_with_two_registrations", RetEnvEvento(Registro(135) + Registro(573)), true,
     [](const TRetEventoNFe& r) {
         EXPECT_EQ(r.cStat, 128);
         EXPECT_EQ(r.idLote, 12345678901LL);
         EXPECT_EQ(r.versao, "1.00");
         EXPECT_EQ(r.tpAmb, taHomologacao);
         // The assertion stops the checks here if an item is missing, since the next lines index
         // into the collection.
         ASSERT_EQ(r.retEvento.Count(), 2);
         EXPECT_EQ(r.retEvento.Items(0)->RetInfEvento.cStat, 135);
         EXPECT_EQ(r.retEvento.Items(1)->RetInfEvento.cStat, 573);
         EXPECT_EQ(r.retEvento.Items(1)->RetInfEvento.xMotivo, "M573");
         EXPECT_EQ(r.retEvento.Items(0)->RetInfEvento.tpEvento, teCancelamento);
         EXPECT_EQ(r.retEvento.Items(0)->RetInfEvento.dhRegEvento, EncodeDateTime(2025, 3, 14, 11, 0, 5, 0));
         // Each registration also keeps its own piece of the reply as text, beside the parsed
         // fields.
         EXPECT_NE(r.retEvento.Items(0)->RetInfEvento.XML.find("<nProt>135250000000001</nProt>"), std::string::npos);
         // A batch reply holds outcomes only, so the request side of the object stays at its
         // defaults.
         EXPECT_EQ(r.InfEvento.chNFe, "");
         EXPECT_EQ(r.signature.DigestValue, "");
     }},
    {"processed_cancellation",
     std::string("<procEventoNFe xmlns=\"") + kNs + "\" versao=\"1.00\">" + Evento("110111", kCancelamento) +
         Registro(135) + "</procEventoNFe>",
     true,
     [](const TRetEventoNFe& r) {
         EXPECT_EQ(r.InfEvento.tpEvento, teCancelamento);
         EXPECT_EQ(r.InfEvento.detEvento.nProt, "135250001234567");
         EXPECT_EQ(r.InfEvento.detEvento.xJust, "Venda cancelada pelo cliente");
         // The cancellation has no conditions of use, but the reader goes through the same default
         // as setxCondUso("") and stores the standard text.
         EXPECT_EQ(r.InfEvento.detEvento.xCondUso.size(), 525u);
         // The document says CPF; the model has one field for both kinds of author.
         EXPECT_EQ(r.InfEvento.CNPJ, "52998224725");
         EXPECT_EQ(r.InfEvento.id, std::string("ID110111") + kChave + "01");
         EXPECT_EQ(r.InfEvento.dhEvento, EncodeDateTime(2025, 3, 14, 11, 0, 0, 0));
         EXPECT_EQ(r.retEvento.Count(), 1);
         // The status 135 belongs to the registration. The object's own cStat is that of a batch
         // reply, which this document isn't, so code must look in retEvento instead.
         EXPECT_EQ(r.cStat, 0);
         // The event inside is signed with "DV", yet the signature is not taken over from a
         // procEventoNFe. The signed_event case shows that it is read when evento is the root.
         EXPECT_EQ(r.signature.DigestValue, "");
     }},
    {"signed_event", Evento("110111", kCancelamento), true,
     [](const TRetEventoNFe& r) {
         EXPECT_EQ(r.InfEvento.tpAmb, taHomologacao);
         EXPECT_EQ(r.InfEvento.versaoEvento, "1.00");
         EXPECT_EQ(r.signature.URI, "#ID1101113525");
         EXPECT_EQ(r.signature.DigestValue, "DV");
         EXPECT_EQ(r.signature.X509Certificate, "CERT");
         EXPECT_EQ(r.retEvento.Count(), 0);
         // The object's version is left blank for a bare event, even though evento carries a
         // versao attribute.
         EXPECT_EQ(r.versao, "");
     }},
    {"soap_envelope_reads_nothing",
     "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>" + RetEnvEvento(Registro(135)) +
         "</soap:Body></soap:Envelope>",
     true,
     [](const TRetEventoNFe& r) {
         // The reply inside the envelope is complete, but the reader goes by the root element and
         // doesn't look into the SOAP body. It still returns true, so the caller has to unwrap the
         // reply first and can't take the result as proof that something was read.
         EXPECT_EQ(r.cStat, 0);
         EXPECT_EQ(r.retEvento.Count(), 0);
     }},
    {"unknown_indPag_fails_keeping_what_was_read",
     Evento("110750", "<detPag><indPag>1</indPag><vPag>5.00</vPag></detPag><detPag><indPag>5</indPag></detPag>"), false,
     [](const TRetEventoNFe& r) {
         EXPECT_EQ(r.InfEvento.chNFe, kChave);
         // The code 5 is unknown and ends the reading, but the second item was appended before its
         // fields were read. Hence a count of 2 along with a false result, and an intact first
         // item with indPag 1 as ipPrazo and its value of 5.
         ASSERT_EQ(r.InfEvento.detEvento.detPag.Count(), 2);
         EXPECT_EQ(r.InfEvento.detEvento.detPag.Items(0)->indPag, ipPrazo);
         EXPECT_EQ(r.InfEvento.detEvento.detPag.Items(0)->vPag, Currency(5));
     }},
    {"empty_text", "", false, [](const TRetEventoNFe& r) { EXPECT_EQ(r.cStat, 0); }},
    {"unparsable_text", "<retEnvEvento><cStat>1", false, [](const TRetEventoNFe&) {}},
    {"processed_event_without_event",
     std::string("<procEventoNFe xmlns=\"") + kNs + "\" versao=\"1.00\">" + Registro(135) + "</procEventoNFe>", false,
     [](const TRetEventoNFe& r) { EXPECT_EQ(r.versao, "1.00"); }},
    {"unknown_event_code", Evento("999999", ""), true,
     [](const TRetEventoNFe& r) { EXPECT_EQ(r.InfEvento.tpEvento, teNaoMapeado); }},
    {"registration_with_CPF_and_pending_keys",
     RetEnvEvento(Registro(135, "<CPFDest>52998224725</CPFDest><chNFePend>K1</chNFePend><chNFePend>K2</chNFePend>")),
     true,
     [](const TRetEventoNFe& r) {
         const TRetInfEvento& reg = r.retEvento.Items(0)->RetInfEvento;
         // As with the author, a CPF of the recipient goes into the CNPJ field.
         EXPECT_EQ(reg.CNPJDest, "52998224725");
         ASSERT_EQ(reg.chNFePend.Count(), 2);
         // Repeated chNFePend elements become items in document order.
         EXPECT_EQ(reg.chNFePend.Items(1)->ChavePend, "K2");
     }},
    {"extension_request_item_number_from_element_or_attribute",
     Evento("111500", "<nProt>1</nProt><itemPedido numItem=\"3\"><qtdeItem>2.5</qtdeItem></itemPedido>"
                      "<itemPedido><numItem>4</numItem><qtdeItem>1</qtdeItem></itemPedido>"),
     true,
     [](const TRetEventoNFe& r) {
         const TitemPedidoCollection& itens = r.InfEvento.detEvento.itemPedido;
         ASSERT_EQ(itens.Count(), 2);
         // The first item gives its number as the attribute numItem="3", the second as a child
         // element with 4. Both forms occur in the case and must end in the same field.
         EXPECT_EQ(itens.Items(0)->numItem, 3);
         EXPECT_EQ(itens.Items(0)->qtdeItem, Currency(2.5));
         EXPECT_EQ(itens.Items(1)->numItem, 4);
     }},
    {"acceptance_must_be_zero_or_one", Evento("211128", "<indAceitacao></indAceitacao>"), false,
     [](const TRetEventoNFe& r) { EXPECT_EQ(r.InfEvento.tpEvento, teAceiteDebitoApuracaoNotaCredito); }},
    {"acceptance_read", Evento("211128", "<indAceitacao>1</indAceitacao>"), true,
     [](const TRetEventoNFe& r) { EXPECT_EQ(r.InfEvento.detEvento.indAceitacao, iaAceite); }},
    {"presumed_credit_items_numbered_by_position",
     Evento("211110", "<gCredPres nItem=\"9\"><vBC>10.00</vBC><gIBS><cCredPres>3</cCredPres><pCredPres>1.5</pCredPres>"
                      "</gIBS></gCredPres><gCredPres><gCBS><cCredPres>13</cCredPres></gCBS></gCredPres>"),
     true,
     [](const TRetEventoNFe& r) {
         const TgCredPresCollection& g = r.InfEvento.detEvento.gCredPres;
         ASSERT_EQ(g.Count(), 2);
         // The document says nItem="9" here and gives no number on the second element. The reader
         // ignores the attribute and counts positions, so the items become 1 and 2.
         EXPECT_EQ(g.Items(0)->nItem, 1);
         EXPECT_EQ(g.Items(1)->nItem, 2);
         // The code is read as a number and mapped to the enumeration: 3 gives cp03 and 13 gives
         // cp13. The next case shows that a text such as "x" makes the whole read fail.
         EXPECT_EQ(g.Items(0)->gIBS.cCredPres, cp03);
         EXPECT_EQ(g.Items(1)->gCBS.cCredPres, cp13);
         EXPECT_DOUBLE_EQ(g.Items(0)->vBC, 10);
     }},
    {"presumed_credit_code_not_a_number",
     Evento("211110", "<gCredPres><gIBS><cCredPres>x</cCredPres></gIBS></gCredPres>"), false,
     [](const TRetEventoNFe&) {}},
    {"personal_consumption_with_stock_and_reference",
     Evento("211120", "<gConsumo><vIBS>1.10</vIBS><gControleEstoque><qConsumo>2.0000</qConsumo><uConsumo>UN</uConsumo>"
                      "</gControleEstoque><DFeReferenciado><chaveAcesso>K</chaveAcesso><nItem>7</nItem>"
                      "</DFeReferenciado></gConsumo>"),
     true,
     [](const TRetEventoNFe& r) {
         const TgConsumoCollectionItem& i = *r.InfEvento.detEvento.gConsumo.Items(0);
         // Amounts such as 1.10 have no exact binary form, so they are compared with the small
         // tolerance of EXPECT_DOUBLE_EQ.
         EXPECT_DOUBLE_EQ(i.vIBS, 1.1);
         EXPECT_DOUBLE_EQ(i.gControleEstoque.qConsumo, 2);
         EXPECT_EQ(i.gControleEstoque.uConsumo, "UN");
         EXPECT_EQ(i.DFeReferenciado.nItem, 7);
     }},
    {"wrapper_of_a_processed_event",
     std::string("<NFeDFe versao=\"9.99\"><procEventoNFe versao=\"1.00\"><procEventoNFe>") +
         Evento("110111", kCancelamento, false) + "</procEventoNFe></procEventoNFe></NFeDFe>",
     true,
     [](const TRetEventoNFe& r) {
         EXPECT_EQ(r.InfEvento.tpEvento, teCancelamento);
         // Three nested wrappers surround this event. The version is taken from the outermost,
         // 9.99, not from the inner procEventoNFe with 1.00, while the event itself is found at
         // the innermost level.
         EXPECT_EQ(r.versao, "9.99");
     }},
};

// The generator turns nome into the test name, so a failure shows the case by its description
// instead of by its index.
INSTANTIATE_TEST_SUITE_P(Casos, EventReplyReader, ::testing::ValuesIn(kCasosEvento),
                         [](const ::testing::TestParamInfo<TCasoEvento>& i) { return std::string(i.param.nome); });

}  // namespace
