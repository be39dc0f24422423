// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators are named as the terminal configuration's stock kinds are.
#include "nfce/report/ZUZuNFeFRClass.h"

#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/ui/uReport.h"

#include "nfce/report/ZUZuNFeDANFCEClass.h"

#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/webservices/ZUZuNFeDANFEClass.h"
#include "nfe/webservices/ZUZuNFeEventoLote.h"
#include "nfe/xml/ZUZuDFeException.h"
#include "nfe/xml/ZUZuDFeUtil.h"

#include <cmath>

using namespace pcnConversao;

namespace {

// One column of a report table: its name, its type and its length. The length counts for text
// columns; number, date and most blob columns here give 0. The names are the contract with the
// templates and with the loaders below, which look columns up by these exact texts.
struct TCampo {
    const char* Nome;
    TFieldType Tipo;
    int Tamanho;
};

// Gives a table its columns and leaves it open and empty. Each loader starts with this call, so
// rows of the note printed before do not reach the next one. The table is closed first because its
// column list is cleared and rebuilt before the data set is created again. Rows already in it are
// lost, so call it before Append and not between Append and Post.
void Definir(TClientDataSet& ds, const std::vector<TCampo>& campos)
{
    if (ds.Active()) ds.Close();
    ds.FieldDefs().Clear();
    for (const TCampo& c : campos) ds.FieldDefs().Add(c.Nome, c.Tipo, c.Tamanho);
    ds.CreateDataSet();
}

// Columns of the single row that identifies the note. Numbers such as series and note number are
// kept as text and print without a numeric format. DEmi has 19 characters because a model 65 note
// prints date and time, and dd/mm/yyyy hh:nn:ss fills exactly 19. Mod_ is also read back by
// CarregaDestinatario.
const std::vector<TCampo> kIdentificacao = {{"Id", ftString, 44},
                                            {"Versao", ftFloat, 0},
                                            {"Chave", ftString, 60},
                                            {"cUF", ftString, 2},
                                            {"cNF", ftString, 9},
                                            {"NatOp", ftString, 60},
                                            {"IndPag", ftString, 1},
                                            {"Mod_", ftString, 2},
                                            {"Serie", ftString, 3},
                                            {"NNF", ftString, 11},
                                            {"DEmi", ftString, 19},
                                            {"DSaiEnt", ftString, 10},
                                            {"TpNF", ftString, 1},
                                            {"CMunFG", ftString, 7},
                                            {"TpImp", ftString, 1},
                                            {"TpEmis", ftString, 1},
                                            {"CDV", ftString, 1},
                                            {"TpAmb", ftString, 1},
                                            {"FinNFe", ftString, 1},
                                            {"ProcEmi", ftString, 1},
                                            {"VerProc", ftString, 6},
                                            {"HoraSaida", ftString, 10},
                                            {"MensagemFiscal", ftString, 200},
                                            {"URL", ftString, 1000},
                                            {"xPed", ftString, 20}};

// Columns of the issuer's row. DADOS_ENDERECO is the whole address block, put together by
// CarregaEmitente from the other columns of the same row, so it can hold only what those columns
// could hold.
const std::vector<TCampo> kEmitente = {
    {"CNPJ", ftString, 18},  {"XNome", ftString, 60}, {"XFant", ftString, 60},     {"XLgr", ftString, 60},
    {"Nro", ftString, 60},   {"XCpl", ftString, 60},  {"XBairro", ftString, 60},   {"CMun", ftString, 7},
    {"XMun", ftString, 60},  {"UF", ftString, 2},     {"CEP", ftString, 9},        {"CPais", ftString, 4},
    {"XPais", ftString, 60}, {"Fone", ftString, 17},  {"IE", ftString, 15},        {"IM", ftString, 15},
    {"IEST", ftString, 15},  {"CRT", ftString, 1},    {"DESCR_CST", ftString, 30}, {"DADOS_ENDERECO", ftString, 1000}};

const std::vector<TCampo> kDestinatario = {
    {"CNPJCPF", ftString, 20}, {"XNome", ftString, 60},   {"XLgr", ftString, 60},       {"Nro", ftString, 60},
    {"XCpl", ftString, 60},    {"XBairro", ftString, 60}, {"CMun", ftString, 7},        {"XMun", ftString, 60},
    {"UF", ftString, 2},       {"CEP", ftString, 9},      {"CPais", ftString, 4},       {"XPais", ftString, 60},
    {"Fone", ftString, 17},    {"IE", ftString, 18},      {"Consumidor", ftString, 400}};

// Columns of the item table, one row per item of the note. Quantities and unit prices are there
// twice: as numbers (QCom, VUnCom) and as ready text (Quantidade, ValorUnitario) formatted with
// the owner's decimal settings. The other amounts are text that was already formatted when the row
// was loaded.
const std::vector<TCampo> kDadosProdutos = {{"CProd", ftString, 60},
                                            {"cEAN", ftString, 60},
                                            {"XProd", ftString, 120},
                                            {"infAdProd", ftString, 1000},
                                            {"NCM", ftString, 9},
                                            {"EXTIPI", ftString, 8},
                                            {"genero", ftString, 8},
                                            {"CFOP", ftString, 4},
                                            {"UCom", ftString, 6},
                                            {"QCom", ftFloat, 0},
                                            {"VUnCom", ftFloat, 0},
                                            {"VProd", ftString, 18},
                                            {"cEANTrib", ftString, 60},
                                            {"UTrib", ftString, 6},
                                            {"QTrib", ftFloat, 0},
                                            {"vUnTrib", ftFloat, 0},
                                            {"vFrete", ftString, 18},
                                            {"vOutro", ftString, 18},
                                            {"vSeg", ftString, 18},
                                            {"vDesc", ftString, 18},
                                            {"ORIGEM", ftString, 1},
                                            {"CST", ftString, 3},
                                            {"vBC", ftString, 18},
                                            {"pICMS", ftString, 18},
                                            {"vICMS", ftString, 18},
                                            {"vIPI", ftString, 18},
                                            {"vIPIDevol", ftString, 18},
                                            {"pIPI", ftString, 18},
                                            {"VTotTrib", ftString, 18},
                                            {"ChaveNFe", ftString, 50},
                                            {"vISSQN", ftString, 18},
                                            {"vBcISSQN", ftString, 18},
                                            {"vBcST", ftString, 18},
                                            {"pMVAST", ftString, 18},
                                            {"pICMSST", ftString, 18},
                                            {"vICMSST", ftString, 18},
                                            {"DescricaoProduto", ftString, 10000},
                                            {"Unidade", ftString, 14},
                                            {"Quantidade", ftString, 50},
                                            {"ValorUnitario", ftString, 50},
                                            {"ValorLiquido", ftString, 18},
                                            {"ValorAcrescimos", ftString, 18},
                                            {"ValorDescontos", ftString, 18},
                                            {"xPed", ftString, 15},
                                            {"nItemPed", ftString, 6}};

// Columns of the single settings row. Besides the templates, the print hook reads it: Imagem tells
// whether there is a logo, LogoCarregado holds the picture's bytes, and Contingencia_Valor decides
// whether one of the memos shows. Renaming one of these means changing the hook too.
const std::vector<TCampo> kParametros = {{"poscanhoto", ftString, 1},
                                         {"ResumoCanhoto", ftString, 200},
                                         {"Mensagem0", ftString, 60},
                                         {"Imagem", ftString, 256},
                                         {"Sistema", ftString, 300},
                                         {"Usuario", ftString, 60},
                                         {"Site", ftString, 60},
                                         {"Email", ftString, 60},
                                         {"Desconto", ftString, 60},
                                         {"TotalLiquido", ftString, 60},
                                         {"ChaveAcesso_Descricao", ftString, 90},
                                         {"Contingencia_ID", ftString, 36},
                                         {"Contingencia_Descricao", ftString, 60},
                                         {"Contingencia_Valor", ftString, 60},
                                         {"LinhasPorPagina", ftInteger, 0},
                                         {"LogoExpandido", ftString, 1},
                                         {"DESCR_CST", ftString, 30},
                                         {"ConsultaAutenticidade", ftString, 300},
                                         {"sDisplayFormat", ftString, 25},
                                         {"iFormato", ftInteger, 0},
                                         {"Casas_qCom", ftInteger, 0},
                                         {"Casas_vUnCom", ftInteger, 0},
                                         {"Mask_qCom", ftString, 30},
                                         {"Mask_vUnCom", ftString, 30},
                                         {"LogoCarregado", ftBlob, 0},
                                         {"QrCodeCarregado", ftGraphic, 1000},
                                         {"QrCodeLateral", ftString, 1},
                                         {"ImprimeEm1Linha", ftString, 1},
                                         {"ImprimeEmDuasLinhas", ftString, 1},
                                         {"DescricaoViaEstabelec", ftString, 30},
                                         {"QtdeItens", ftInteger, 0},
                                         {"ExpandirDadosAdicionaisAuto", ftString, 1},
                                         {"ImprimeDescAcrescItem", ftInteger, 0},
                                         {"nProt", ftString, 30},
                                         {"dhRecbto", ftDateTime, 0},
                                         {"poscanhotolayout", ftString, 1},
                                         {"ExibeICMSDesoneradoComoDesconto", ftBoolean, 0}};

const std::vector<TCampo> kDuplicatas = {
    {"NDup", ftString, 60}, {"DVenc", ftString, 10}, {"VDup", ftFloat, 0}, {"ChaveNFe", ftString, 50}};

const std::vector<TCampo> kCalculoImposto = {
    {"VBC", ftFloat, 0},         {"VICMS", ftFloat, 0},         {"VBCST", ftFloat, 0},    {"VST", ftFloat, 0},
    {"VProd", ftFloat, 0},       {"VFrete", ftFloat, 0},        {"VSeg", ftFloat, 0},     {"VDesc", ftFloat, 0},
    {"vICMSDeson", ftFloat, 0},  {"VII", ftFloat, 0},           {"VIPI", ftFloat, 0},     {"VPIS", ftFloat, 0},
    {"VCOFINS", ftFloat, 0},     {"VOutro", ftFloat, 0},        {"VNF", ftFloat, 0},      {"VTotTrib", ftFloat, 0},
    {"VTribPerc", ftFloat, 0},   {"VTribFonte", ftString, 100}, {"vTotPago", ftFloat, 0}, {"vTroco", ftFloat, 0},
    {"ValorApagar", ftFloat, 0}, {"VFCP", ftFloat, 0},          {"VFCPST", ftFloat, 0},   {"VFCPSTRet", ftFloat, 0},
    {"VIPIDevol", ftFloat, 0}};

const std::vector<TCampo> kTransportador = {
    {"ModFrete", ftString, 20}, {"CNPJCPF", ftString, 18}, {"XNome", ftString, 60}, {"IE", ftString, 15},
    {"XEnder", ftString, 60},   {"XMun", ftString, 60},    {"UF", ftString, 2}};

const std::vector<TCampo> kVeiculo = {{"PLACA", ftString, 8}, {"UF", ftString, 2}, {"RNTC", ftString, 20}};

const std::vector<TCampo> kVolumes = {{"QVol", ftFloat, 0},   {"Esp", ftString, 60}, {"Marca", ftString, 60},
                                      {"NVol", ftString, 60}, {"PesoL", ftFloat, 0}, {"PesoB", ftFloat, 0}};

// Columns of the single event row. The three long texts, xJust, xCondUso and xCorrecao, are blobs
// without a length limit and are therefore written with SetAsBytes, unlike the text columns. The
// engine's constructor does not create this table; CarregaDadosEventos does.
const std::vector<TCampo> kEventos = {{"DescricaoTipoEvento", ftString, 150},
                                      {"Modelo", ftString, 2},
                                      {"Serie", ftString, 3},
                                      {"Numero", ftString, 9},
                                      {"MesAno", ftString, 5},
                                      {"Barras", ftString, 44},
                                      {"ChaveAcesso", ftString, 60},
                                      {"cOrgao", ftInteger, 0},
                                      {"tpAmb", ftString, 100},
                                      {"dhEvento", ftDateTime, 0},
                                      {"TipoEvento", ftString, 6},
                                      {"DescEvento", ftString, 100},
                                      {"nSeqEvento", ftInteger, 0},
                                      {"versaoEvento", ftString, 10},
                                      {"cStat", ftInteger, 0},
                                      {"xMotivo", ftString, 100},
                                      {"nProt", ftString, 20},
                                      {"dhRegEvento", ftDateTime, 0},
                                      {"xJust", ftBlob, 0},
                                      {"xCondUso", ftBlob, 0},
                                      {"xCorrecao", ftBlob, 0}};

const std::vector<TCampo> kISSQN = {{"vSERV", ftFloat, 0},
                                    {"vBC", ftFloat, 0},
                                    {"vISS", ftFloat, 0},
                                    {"vDescIncond", ftFloat, 0},
                                    {"vISSRet", ftFloat, 0}};

const std::vector<TCampo> kFatura = {{"iForma", ftInteger, 0}, {"Pagamento", ftString, 20}, {"nFat", ftString, 60},
                                     {"vOrig", ftFloat, 0},    {"vDesc", ftFloat, 0},       {"vLiq", ftFloat, 0}};

// Shared by the pickup and the delivery tables, which therefore have the same columns and go
// through the same loader, CarregaLocal.
const std::vector<TCampo> kLocal = {{"CNPJ", ftString, 18}, {"XLgr", ftString, 60},    {"Nro", ftString, 60},
                                    {"XCpl", ftString, 60}, {"XBairro", ftString, 60}, {"CMun", ftString, 7},
                                    {"XMun", ftString, 60}, {"UF", ftString, 2},       {"XNome", ftString, 60},
                                    {"CEP", ftString, 9},   {"CPais", ftString, 4},    {"XPais", ftString, 60},
                                    {"Fone", ftString, 17}, {"IE", ftString, 15}};

// OBS takes the notes' free text with its line ends already made uniform. LinhasOBS works as a
// flag, 1 with text and 0 without, and is not a count of lines.
const std::vector<TCampo> kInformacoesAdicionais = {
    {"OBS", ftString, 6900}, {"LinhasOBS", ftInteger, 0}, {"MensagemSEFAZ", ftString, 200}};

const std::vector<TCampo> kPagamento = {{"tPag", ftString, 50}, {"vPag", ftFloat, 0},    {"vTroco", ftFloat, 0},
                                        {"CNPJ", ftString, 50}, {"tBand", ftString, 50}, {"cAut", ftString, 20}};

const std::vector<TCampo> kInutilizacao = {
    {"ID", ftString, 44},    {"CNPJ", ftString, 20},    {"nProt", ftString, 20},  {"Modelo", ftInteger, 0},
    {"Serie", ftInteger, 0}, {"Ano", ftInteger, 0},     {"nNFIni", ftInteger, 0}, {"nNFFin", ftInteger, 0},
    {"xJust", ftString, 50}, {"versao", ftString, 20},  {"TpAmb", ftString, 32},  {"verAplic", ftString, 20},
    {"cStat", ftInteger, 0}, {"xMotivo", ftString, 50}, {"cUF", ftString, 2},     {"dhRecbto", ftDateTime, 0}};

// Where the national portal answers for the authenticity of a note.
const char* const kPortalNacionalNFe = "https://www.nfe.fazenda.gov.br/portal";

// Short forms for the loaders: D turns a money value into the double that number columns take, and
// Money turns it into Brazilian-style text for the columns that are printed as they stand.
double D(Currency c) { return c.ToDouble(); }
std::string Money(double v) { return FormatFloatBr(v); }
std::string Money(Currency v) { return FormatFloatBr(v.ToDouble()); }
// Keeps the ASCII digits and drops the rest. It is how the letters in front of a note's or an
// event's identifier are removed before the key is shown, compared or used in a file name.
std::string Digitos(const std::string& s)
{
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// The code points of a UTF-8 text; a malformed byte stands for itself.
std::vector<char32_t> CodePoints(const std::string& s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many bytes follow: below 0x80 none, 110xxxxx one, 1110xxxx two,
        // 11110xxx three. Any other value, such as a lone continuation byte, gives -1.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A malformed lead byte, or a sequence that would run past the end of the text, is passed
        // on as one code point of its own, and reading goes on at the next byte. A Latin-1 text
        // therefore still gives its accented letters.
        if (n < 0 || i + size_t(n) >= s.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F for one following byte, 0x0F for
        // two, 0x07 for three. For the bytes C3 A3 the lead gives 3, and then 3 * 64 + 0x23 =
        // 0xE3, the letter ã.
        char32_t cp = n == 0 ? c : (c & (0x3F >> n));
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // A follower without the 10xxxxxx pattern spoils the sequence. Only the lead byte is
        // consumed, so the bytes after it are read again on their own and no text is skipped.
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(n) + 1;
    }
    return out;
}
// A date of zero means that none was given and prints as nothing, rather than as the first day of
// the calendar.
std::string DataHora(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("dd/mm/yyyy hh:nn:ss", d); }

void S(TClientDataSet& ds, const char* campo, const std::string& v) { ds.FieldByName(campo).SetAsString(v); }
void F(TClientDataSet& ds, const char* campo, double v) { ds.FieldByName(campo).SetAsFloat(v); }
void I(TClientDataSet& ds, const char* campo, int v) { ds.FieldByName(campo).SetAsInteger(v); }

// An owner without a line-break mark gives an empty search text; the text is then returned
// unchanged and no replacement is tried.
std::string Trocar(const std::string& s, const std::string& de, const std::string& para)
{
    return de.empty() ? s : StringReplace(s, de, para);
}

// The event as printed. A raw reply of the tax authority (retEnvEvento, as
// the issuer keeps it after a cancellation) carries only the registration:
// the note's key, the type, the sequence and the authority are taken from it.
TInfEvento EventoImpresso(const TInfEventoCollectionItem& item)
{
    // Works on a copy, so filling in the missing fields does not change the event in the
    // component's batch.
    TInfEvento e = item.InfEvento;
    const TRetInfEvento& r = item.RetInfEvento;
    // The registration's data is used only when the event itself has no key and the reply has one.
    // An event that was read in full keeps its own values, even where the reply differs.
    if (e.chNFe.empty() && !r.chNFe.empty()) {
        e.chNFe = r.chNFe;
        e.tpEvento = r.tpEvento;
        e.nSeqEvento = r.nSeqEvento;
        e.cOrgao = r.cOrgao;
        e.tpAmb = r.tpAmb;
        std::string seq = std::to_string(r.nSeqEvento);
        if (seq.size() < 2) seq = "0" + seq;
        // Rebuilds the identifier as ID, event type, note key and a sequence of at least two
        // digits. Type 110111 with sequence 1 gives ID110111, the 44-digit key and 01.
        // PrepareReportEvento takes the key out of this text by position, and the PDF's default
        // name comes from it, so the order of the parts matters.
        e.id = "ID" + e.getTipoEvento() + r.chNFe + seq;
    }
    return e;
}

// Status codes for which CarregaParametros prints the note as cancelled. The next function does
// the same for the codes printed as denied.
bool CancelamentoStat(int c) { return c == 101 || c == 135 || c == 151 || c == 155; }
bool DenegacaoStat(int c) { return c == 110 || c == 301 || c == 302 || c == 303; }

}  // namespace

// ------------------------------------------------------------ free helpers

std::string FormatarCEPRelatorio(int ACEP)
{
    // The postal code comes as a number and has lost its leading zeros. Up to five digits are
    // taken as the first part alone: 1234 becomes 01234, then 01234000, and prints as 01234-000.
    // Six or seven digits are filled on the left to eight: 1310100 becomes 01310100 and prints as
    // 01310-100. Zero prints as 00000-000, and digits after the eighth are dropped.
    std::string d = std::to_string(ACEP < 0 ? -ACEP : ACEP);
    if (d.size() < 5) d = std::string(5 - d.size(), '0') + d;
    if (d.size() == 5) d += "000";
    else if (d.size() < 8)
        d = std::string(8 - d.size(), '0') + d;
    return d.substr(0, 5) + "-" + d.substr(5, 3);
}

// Picks a mask by the number of digits left once punctuation and leading zeros are gone. 011
// 98765-4321 leaves 11987654321, eleven digits, and prints as (11)98765-4321. Nothing but zeros,
// or no digit, gives an empty text.
std::string FormatarFoneRelatorio(const std::string& AFone)
{
    std::string d = Digitos(AFone);
    size_t zeros = d.find_first_not_of('0');
    d = zeros == std::string::npos ? std::string() : d.substr(zeros);
    if (d.empty()) return "";
    const char* mascara;
    switch (d.size()) {
    case 9: mascara = "*****-****"; break;
    case 10: mascara = "(**)****-****"; break;
    case 11: mascara = "(**)*****-****"; break;
    case 12: mascara = "+**(**)****-****"; break;
    default: mascara = d.size() < 9 ? "****-****" : "+**(**)*****-****"; break;
    }
    // Short numbers fill the mask from the right.
    std::string m = mascara;
    // The asterisks are the places for digits. Padding the number to that count is what keeps the
    // index k inside the text in the loop below. Seven digits, 1234567, get one blank in front,
    // fill the eight places as " 123-4567", and the final Trim leaves 123-4567. A number longer
    // than the mask loses its last digits: of fourteen, the first thirteen are printed.
    int estrelas = 0;
    for (char c : m) estrelas += c == '*';
    std::string digitos = d;
    if (int(digitos.size()) < estrelas) digitos = std::string(size_t(estrelas) - digitos.size(), ' ') + digitos;
    else if (int(digitos.size()) > estrelas)
        digitos = digitos.substr(0, size_t(estrelas));
    std::string out;
    size_t k = 0;
    for (char c : m) out += c == '*' ? digitos[k++] : c;
    return Trim(out);
}

// Reduces a text to plain capitals: accented Latin letters lose their accent, blanks, apostrophes,
// hyphens and digits stay, and "São João d'Água" becomes "SAO JOAO D'AGUA". Other characters above
// 127 become a blank, while ASCII punctuation such as a full stop or a slash is dropped. It works
// on code points, because an accented letter takes two bytes in UTF-8 and would otherwise give two
// characters.
std::string TZUZuNFeFRClass::CollateBr(const std::string& Str)
{
    std::string out;
    for (char32_t c : CodePoints(Str)) {
        if (c == ' ' || c == '\'' || c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) out += char(c);
        else if (c >= 'a' && c <= 'z')
            out += char(c - 32);
        else if ((c >= 0xC0 && c <= 0xC5) || (c >= 0xE0 && c <= 0xE5))
            out += 'A';
        else if (c == 0xC7 || c == 0xE7)
            out += 'C';
        else if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB))
            out += 'E';
        else if ((c >= 0xCC && c <= 0xCF) || (c >= 0xEC && c <= 0xEF))
            out += 'I';
        else if (c == 0xD1 || c == 0xF1)
            out += 'N';
        else if ((c >= 0xD2 && c <= 0xD6) || (c >= 0xF2 && c <= 0xF6))
            out += 'O';
        else if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC))
            out += 'U';
        else if (c == 0xDD || c == 0xFD || c == 0xFF)
            out += 'Y';
        else if (c > 127)
            out += ' ';
    }
    return out;
}

// ------------------------------------------------------------ the engine

struct TZUZuNFeFRClass::TDataSets {
    // The tables the templates read. They live as long as the engine and are emptied and filled
    // again for each document, so the report can keep pointers to them.
    TClientDataSet Identificacao, Emitente, Destinatario, DadosProdutos, Parametros, Duplicatas, CalculoImposto,
        Transportador, Veiculo, Volumes, Eventos, ISSQN, Fatura, LocalRetirada, LocalEntrega, InformacoesAdicionais,
        Pagamento, Inutilizacao;
};

// Builds the report and its tables. The owner holds the settings and is kept as a plain pointer,
// so it must outlive the engine; a null owner is refused here because the methods use it without a
// test.
TZUZuNFeFRClass::TZUZuNFeFRClass(TZUZuDFeDANFeReport* AOwner)
{
    if (!AOwner) throw EZUZuNFeException("AOwner deve ser do tipo TZUZuDFeDANFeReport");
    FDANFEClassOwner = AOwner;
    FReport = std::make_unique<TReport>();
    FDataSets = std::make_unique<TDataSets>();
    TDataSets& d = *FDataSets;
    struct {
        TClientDataSet* ds;
        const char* nome;
        const std::vector<TCampo>* campos;
    } tabelas[] = {{&d.Identificacao, "Identificacao", &kIdentificacao},
                   {&d.Emitente, "Emitente", &kEmitente},
                   {&d.Destinatario, "Destinatario", &kDestinatario},
                   {&d.DadosProdutos, "DadosProdutos", &kDadosProdutos},
                   {&d.Parametros, "Parametros", &kParametros},
                   {&d.Duplicatas, "Duplicatas", &kDuplicatas},
                   {&d.CalculoImposto, "CalculoImposto", &kCalculoImposto},
                   {&d.Transportador, "Transportador", &kTransportador},
                   {&d.Veiculo, "Veiculo", &kVeiculo},
                   {&d.Volumes, "Volumes", &kVolumes},
                   {&d.Eventos, "Eventos", nullptr},
                   {&d.ISSQN, "ISSQN", &kISSQN},
                   {&d.Fatura, "Fatura", &kFatura},
                   {&d.LocalRetirada, "LocalRetirada", &kLocal},
                   {&d.LocalEntrega, "LocalEntrega", &kLocal},
                   {&d.InformacoesAdicionais, "InformacoesAdicionais", &kInformacoesAdicionais},
                   {&d.Pagamento, "Pagamento", &kPagamento},
                   {&d.Inutilizacao, "Inutilizacao", nullptr}};
    // Every table gets its name now, since templates and DataSet find it by name, but two have no
    // columns yet. The event and the voiding tables stay closed until their own loaders define
    // them.
    for (auto& t : tabelas) {
        t.ds->SetName(t.nome);
        if (t.campos) Definir(*t.ds, *t.campos);
    }
    // The hook captures this object, which also owns the report, so the callback cannot outlast
    // what it points to.
    FReport->SetOnBeforePrint([this](const std::string& nome) { frxReportBeforePrint(nome); });
}

// Defined here and not in the class, because deleting the table holder needs its full type, which
// only this source has.
TZUZuNFeFRClass::~TZUZuNFeFRClass() = default;

// Finds a table by name without regard to case. An unknown name throws, so the reference returned
// is to a real table.
TClientDataSet& TZUZuNFeFRClass::DataSet(const std::string& ANome)
{
    for (TClientDataSet* ds : DataSetsDoRelatorio())
        if (SameText(ds->Name(), ANome)) return *ds;
    throw Exception("Tabela do relatório desconhecida: " + ANome);
}

// The one list of tables used for both lookup and registration with the report. A new table has to
// be added here as well as in the constructor; otherwise it has a name and columns, but no
// template can reach it.
std::vector<TClientDataSet*> TZUZuNFeFRClass::DataSetsDoRelatorio()
{
    TDataSets& d = *FDataSets;
    return {&d.Identificacao,  &d.Emitente,
            &d.Destinatario,   &d.DadosProdutos,
            &d.CalculoImposto, &d.Transportador,
            &d.Veiculo,        &d.Volumes,
            &d.Eventos,        &d.ISSQN,
            &d.Fatura,         &d.LocalRetirada,
            &d.LocalEntrega,   &d.InformacoesAdicionais,
            &d.Pagamento,      &d.Parametros,
            &d.Duplicatas,     &d.Inutilizacao};
}

// Asks the owner's real type, not the model of the note. The receipt settings, such as the change
// amount, exist only on that type.
bool TZUZuNFeFRClass::IsNFCe() const { return dynamic_cast<TZUZuNFeDANFCEClass*>(FDANFEClassOwner) != nullptr; }

// Registers the tables under the names given in the constructor. Each of the prepare methods does
// this before it loads a template.
void TZUZuNFeFRClass::SetDataSetsToFrxReport()
{
    for (TClientDataSet* ds : DataSetsDoRelatorio()) FReport->SetDataSet(ds->Name(), ds);
}

// ------------------------------------------------------------ templates

void TZUZuNFeFRClass::CarregarModelo(TTipo ATipo)
{
    // Blanks around the setting are ignored, and a setting of blanks alone counts as not set and
    // throws, which also lets the code below read the first character.
    const std::string nome = Trim(ATipo == tpDANFE    ? FastFile
                                  : ATipo == tpEvento ? FastFileEvento
                                                      : FastFileInutilizacao);
    const std::string tipo = ATipo == tpDANFE ? "do DANFE" : ATipo == tpEvento ? "do EVENTO" : "de INUTILIZAÇÃO";
    if (nome.empty()) throw EZUZuNFeDANFEFR("Caminho do arquivo de impressão " + tipo + " não assinalado.");
    TReportTemplate modelo;
    // The ending is compared in capitals, so .fr3 and .FR3 both mean a file. Any other text goes
    // to the reader as the template's content, with a label that names the kind of document.
    if (UpperCase(RightStr(nome, 4)) != ".FR3") {
        modelo = ReadReportTemplate(nome, ATipo == tpDANFE ? "DANFE" : ATipo == tpEvento ? "EVENTO" : "INUTILIZACAO");
    } else {
        // A relative name is the program's own template, whatever the
        // process's current folder: beside the program first.
        const bool absoluto = nome[0] == PathDelim;
        // An absolute name is looked up as it stands, through one empty folder name. A relative
        // one is tried in the program's folders, and if it is in none of them the message lists
        // the folders searched.
        const std::vector<std::string> pastas = absoluto ? std::vector<std::string>{""} : ProgramFileFolders();
        const std::string arquivo = FindFileInFolders(pastas, nome);
        if (arquivo.empty()) {
            std::string procurado;
            for (const std::string& p : absoluto ? std::vector<std::string>{} : pastas)
                procurado += (procurado.empty() ? " Procurado em: " : ", ") + p;
            throw EZUZuNFeDANFEFR("Caminho do arquivo de impressão " + tipo + " \"" + nome + "\" inválido." +
                                  procurado);
        }
        modelo = ReadReportTemplateFile(arquivo);
    }
    // The three kinds of document share this one report object, so loading a template replaces the
    // one before. Variables are cleared for the same reason: PossuiNFe, set for an event with its
    // note, must not carry over. FPreparado goes back to -1 until the new template has been
    // prepared, so the getters hand nothing out meanwhile.
    FReport->LoadTemplate(std::move(modelo));
    FReport->ClearVariables();
    FPreparado = -1;
}

// Runs the loaded template over the tables as they are filled now. The margins belong to the
// template's page, so they are set after the template is loaded and just before this run.
// PrepareReport passes true for the first note and false for the following ones, which keeps a
// batch in one prepared report.
bool TZUZuNFeFRClass::Preparar(bool ALimpar)
{
    AjustaMargensReports();
    return FReport->Prepare(ALimpar) > 0;
}

void TZUZuNFeFRClass::AjustaMargensReports()
{
    TReportPage& p = FReport->Page();
    p.MarginTop = FDANFEClassOwner->MargemSuperior;
    p.MarginBottom = FDANFEClassOwner->MargemInferior;
    p.MarginLeft = FDANFEClassOwner->MargemEsquerda;
    p.MarginRight = FDANFEClassOwner->MargemDireita;
}

// Prepares the note passed in or, with a null pointer, the notes of the linked component. For each
// note the order is fixed: NFe is set, the tables are filled from it, then the template runs,
// because the tables hold one note at a time. NFe is not owned and stays set afterwards, since the
// print hook and the PDF name still use it.
bool TZUZuNFeFRClass::PrepareReport(TNFe* ANFe)
{
    SetDataSetsToFrxReport();
    CarregarModelo(tpDANFE);
    bool ok = false;
    if (ANFe) {
        NFe = ANFe;
        CarregaDadosNFe();
        ok = Preparar(true);
    } else {
        TZUZuNFe* nfe = FDANFEClassOwner->ZUZuNFe();
        if (!nfe) throw EZUZuNFeDANFEFR("Propriedade ZUZuNFe não assinalada.");
        const int indice = FDANFEClassOwner->ImprimirIndiceNota();
        // An index of zero or less takes all loaded notes; from 1 up it picks one, so index 2
        // reads element 1. An index past the last note, like an empty batch, prepares nothing and
        // returns false.
        if (indice <= 0) {
            for (int i = 0; i < nfe->NotasFiscais().Count(); ++i) {
                NFe = &nfe->NotasFiscais()[i].NFe();
                CarregaDadosNFe();
                ok = Preparar(i == 0);
            }
        } else if (indice <= nfe->NotasFiscais().Count()) {
            NFe = &nfe->NotasFiscais()[indice - 1].NFe();
            CarregaDadosNFe();
            ok = Preparar(true);
        }
    }
    FPreparado = ok ? tpDANFE : -1;
    return ok;
}

// Prepares one event of the linked component's batch, plus the data of its note when that is
// known. An index of 0 is first turned into 1, so the first event is printed by default. Without a
// linked component this throws even when a note is passed, because the event itself comes from the
// component.
bool TZUZuNFeFRClass::PrepareReportEvento(TNFe* ANFe)
{
    SetDataSetsToFrxReport();
    if (FDANFEClassOwner->ImprimirIndiceEvento() == 0) FDANFEClassOwner->SetImprimirIndiceEvento(1);
    CarregarModelo(tpEvento);
    TZUZuNFe* nfe = FDANFEClassOwner->ZUZuNFe();
    if (!nfe) throw EZUZuNFeDANFEFR("Propriedade ZUZuNFe não assinalada.");
    Evento = &nfe->EventoNFe();
    const int ie = FDANFEClassOwner->ImprimirIndiceEvento();
    // The event printed must be there: an empty batch or an index past it
    // has nothing to print.
    if (ie < 1 || ie > Evento->Evento.Count()) throw EZUZuNFeDANFEFR("Evento não foi assinalado.");
    CarregaDadosEventos();

    // Cleared first, so that an event without its note does not print with the note of the job
    // before. The print hook does nothing while this is null.
    NFe = nullptr;
    if (ANFe) {
        NFe = ANFe;
    } else {
        // In the digits of the identifier, the event type takes the first six places and the
        // note's key the next 44, so the copy starts at place 7, counted from 1. For ID110111, a
        // key and 01, that is exactly the key. It is then compared with the digits of each loaded
        // note's identifier.
        const std::string chave = Copy(Digitos(EventoImpresso(*Evento->Evento[ie - 1]).id), 7, 44);
        for (int i = 0; i < nfe->NotasFiscais().Count(); ++i) {
            TNFe& n = nfe->NotasFiscais()[i].NFe();
            if (SameText(Digitos(n.infNFe.ID), chave)) {
                NFe = &n;
                // Leaves the owner pointing at the note that was found, counted from 1. The
                // setting outlasts this call; ImprimirDANFE sets it back to -1 before it prints.
                FDANFEClassOwner->SetImprimirIndiceNota(i + 1);
                break;
            }
        }
    }
    if (NFe) {
        // Tells the template that note data is present. It has to follow CarregarModelo, which
        // clears the variables. The inner quotes are part of the value.
        FReport->SetVariable("PossuiNFe", "'S'");
        CarregaDadosNFe();
    }
    const bool ok = Preparar(true);
    FPreparado = ok ? tpEvento : -1;
    return ok;
}

// Prepares the voiding of a range of numbers from the linked component's voiding service. The
// reply is copied field by field into FInutilizacao, which both the loader and the PDF's default
// name read afterwards. The copy starts from an empty record, so nothing of an earlier voiding
// remains.
bool TZUZuNFeFRClass::PrepareReportInutilizacao()
{
    SetDataSetsToFrxReport();
    CarregarModelo(tpInutilizacao);
    TZUZuNFe* nfe = FDANFEClassOwner->ZUZuNFe();
    if (!nfe) throw EZUZuNFeDANFEFR("Propriedade ZUZuNFe não assinalada.");
    const TNFeInutilizacao& inu = nfe->WebServices().Inutilizacao();
    // The component always holds a voiding service; one that has neither
    // sent nor read a voiding holds no reply to print.
    if (inu.ID.empty() && inu.cStat == 0) throw EZUZuNFeDANFEFR("INUTILIZAÇÃO não foi assinalada.");
    TRetInutNFe& r = FInutilizacao;
    r = TRetInutNFe{};
    r.versao = inu.versao;
    r.Id = inu.ID;
    r.tpAmb = inu.TpAmb;
    r.verAplic = inu.verAplic;
    r.cStat = inu.cStat;
    r.xMotivo = inu.xMotivo;
    r.xJust = inu.Justificativa();
    r.cUF = inu.cUF;
    r.ano = inu.Ano;
    r.CNPJ = inu.CNPJ;
    r.Modelo = inu.Modelo;
    r.Serie = inu.Serie;
    r.nNFIni = inu.NumeroInicial;
    r.nNFFin = inu.NumeroFinal;
    r.dhRecbto = inu.dhRecbto;
    r.nProt = inu.Protocolo;
    FTemInutilizacao = true;
    // A voiding belongs to no note. With a null note the settings loader skips all texts that
    // depend on one, and the print hook returns at once.
    NFe = nullptr;
    CarregaDadosInutilizacao();
    const bool ok = Preparar(true);
    FPreparado = ok ? tpInutilizacao : -1;
    return ok;
}

// Gives the report out only if the last thing prepared was a note; after an event or a voiding it
// returns null, as the same object then holds other pages. The two getters below follow the same
// rule for their kinds. The engine keeps ownership, and the next prepare replaces the content.
TReport* TZUZuNFeFRClass::GetPreparedReport()
{
    return FPreparado == tpDANFE && !Trim(FastFile).empty() ? FReport.get() : nullptr;
}
TReport* TZUZuNFeFRClass::GetPreparedReportEvento()
{
    return FPreparado == tpEvento && !Trim(FastFileEvento).empty() ? FReport.get() : nullptr;
}
TReport* TZUZuNFeFRClass::GetPreparedReportInutilizacao()
{
    return FPreparado == tpInutilizacao && !Trim(FastFileInutilizacao).empty() ? FReport.get() : nullptr;
}

// ------------------------------------------------------------ output

void TZUZuNFeFRClass::ImprimirOuMostrar(bool AOk)
{
    if (!AOk) return;
    TZUZuDFeDANFeReport& r = *FDANFEClassOwner;
    if (r.MostraPreview) {
        TReportPreviewOptions o;
        o.SystemMenu = BorderIcon.count(biSystemMenu) > 0;
        o.Minimize = BorderIcon.count(biMinimize) > 0;
        o.Maximize = BorderIcon.count(biMaximize) > 0;
        o.Help = BorderIcon.count(biHelp) > 0;
        FReport->ShowPreview(o);
    } else {
        FReport->PrintPrepared(Trim(r.Impressora), r.NumCopias());
    }
}

// The index goes back to -1 first, so a call without a note prints the whole batch, whatever index
// an earlier event print left behind.
void TZUZuNFeFRClass::ImprimirDANFE(TNFe* ANFe)
{
    FDANFEClassOwner->SetImprimirIndiceNota(-1);
    ImprimirOuMostrar(PrepareReport(ANFe));
}

// Unlike ImprimirDANFE, this keeps the owner's note index, so a positive index still picks a
// single note when none is passed.
void TZUZuNFeFRClass::ImprimirDANFEResumido(TNFe* ANFe) { ImprimirOuMostrar(PrepareReport(ANFe)); }
// The note passed in is not used: the event's note is looked up by key among the loaded ones. The
// PDF form does hand its note on.
void TZUZuNFeFRClass::ImprimirEVENTO(TNFe*) { ImprimirOuMostrar(PrepareReportEvento(nullptr)); }
void TZUZuNFeFRClass::ImprimirINUTILIZACAO(TNFe*) { ImprimirOuMostrar(PrepareReportInutilizacao()); }

// Writes what was just prepared as a PDF, to the stream if there is one and to a file otherwise.
// The callers prepare the report in the argument list, so AOk is the result of that step.
void TZUZuNFeFRClass::ExportarPDF(bool AOk, TTipo ATipo, std::stringstream* AStream)
{
    if (!AOk) {
        // The component copies this name after an export, so it is emptied when nothing was
        // prepared; otherwise it would name the file of an earlier job.
        FArquivoExportado.clear();
        return;
    }
    TZUZuDFeDANFeReport& r = *FDANFEClassOwner;
    TReportPdfInfo info;
    info.Author = info.Creator = info.Producer = r.Sistema;
    info.Title = info.Subject = info.Keywords = ATipo == tpDANFE    ? "Nota Fiscal Eletrônica"
                                                : ATipo == tpEvento ? "Eventos Nota Fiscal Eletrônica"
                                                                    : "Inutilização de Numeração";
    FReport->SetPdfInfo(info);
    if (AStream) {
        // The stream's whole content is replaced, not added to. No file is written, and the name
        // of the last exported file stays as it was.
        AStream->str(FReport->ExportPreparedPDF());
        return;
    }
    std::string padrao;
    if (ATipo == tpDANFE) {
        // Default name from the note's digits, with -nfe.pdf after them. After a batch, NFe is the
        // last note loaded, so the single file carries that note's key.
        padrao = (NFe ? Digitos(NFe->infNFe.ID) : std::string()) + "-nfe.pdf";
    } else if (ATipo == tpEvento) {
        const int ie = std::max(r.ImprimirIndiceEvento(), 1);
        // The same event that was printed gives the name, through the same completion of raw
        // replies, so an event that has only a registration still gets a name made of its digits.
        std::string id = Evento && ie <= Evento->Evento.Count() ? EventoImpresso(*Evento->Evento[ie - 1]).id : "";
        padrao = Digitos(id) + "-procEventoNFe.pdf";
    } else {
        padrao = Digitos(FInutilizacao.Id) + "-procInutNFe.pdf";
    }
    std::string pasta = r.GetPathPDF();
    // A document name set by the owner wins over the default. If it contains a folder, that folder
    // wins over the PDF path too: /tmp/a/cupom.pdf goes to /tmp/a/, while plain cupom.pdf goes to
    // the owner's PDF folder.
    std::string nome = Trim(r.NomeDocumento()).empty() ? padrao : Trim(r.NomeDocumento());
    if (!ExtractFilePath(nome).empty()) {
        pasta = ExtractFilePath(nome);
        nome = ExtractFileName(nome);
    }
    const std::string arquivo = IncludeTrailingPathDelimiter(pasta) + nome;
    FArquivoExportado = arquivo;
    // A missing folder is created before the write. If that fails an exception is thrown, so the
    // caller does not take a file that was not written for a finished export.
    if (!DirectoryExists(ExtractFilePath(arquivo)) && !ForceDirectories(ExtractFilePath(arquivo)))
        throw Exception("Não foi possível criar a pasta " + ExtractFilePath(arquivo));
    // Replaced whole: a reader (or a stop) never meets a half-written PDF.
    WriteFileBytes(arquivo, FReport->ExportPreparedPDF());
}

void TZUZuNFeFRClass::ImprimirDANFEPDF(TNFe* ANFe, std::stringstream* AStream)
{
    ExportarPDF(PrepareReport(ANFe), tpDANFE, AStream);
}
void TZUZuNFeFRClass::ImprimirEVENTOPDF(TNFe* ANFe, std::stringstream* AStream)
{
    ExportarPDF(PrepareReportEvento(ANFe), tpEvento, AStream);
}
void TZUZuNFeFRClass::ImprimirINUTILIZACAOPDF(TNFe*, std::stringstream* AStream)
{
    ExportarPDF(PrepareReportInutilizacao(), tpInutilizacao, AStream);
}

// ------------------------------------------------------------ print hook

void TZUZuNFeFRClass::frxReportBeforePrint(const std::string& AObjeto)
{
    // The report calls this with an object's name before printing it, and visibility or picture is
    // decided from the note and the tables at that moment. Without a note, the objects stay as the
    // template has them.
    if (!NFe) return;
    TReport& rep = *FReport;
    TClientDataSet& par = FDataSets->Parametros;
    // Reads a column as text, or gives an empty text when the table is closed or has no row.
    auto texto = [](TClientDataSet& ds, const char* campo) {
        return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(campo).AsString() : std::string();
    };
    const bool temImagem = !texto(par, "Imagem").empty();
    // Acts only when the object about to be printed is the one named. The calls below therefore
    // read as a list of rules, and each run of the hook applies just those that match its object.
    auto mostrar = [&](const char* nome, bool visivel) {
        if (SameText(AObjeto, nome)) rep.SetVisible(nome, visivel);
    };
    // A simplified model 55 note has only its page header and logo handled here; the receipt rules
    // further down are for model 65 alone. In both cases the logo's place is hidden when no logo
    // is set.
    if (NFe->Ide.modelo == 55 && NFe->Ide.tpImp == tiSimplificado) {
        mostrar("PageHeader1", temImagem);
        if (rep.HasObject("PageHeader1")) mostrar("ImgLogo", temImagem);
        return;
    }
    if (NFe->Ide.modelo != 65) return;
    mostrar("ReportTitle1", temImagem);
    mostrar("ImgLogo", temImagem);
    if (SameText(AObjeto, "ImgLogo") && temImagem)
        rep.SetPicture("ImgLogo", {TReportPicture::pkImage, par.FieldByName("LogoCarregado").AsBytes()});
    // Compares just the first nine characters, so a template may have several QR code objects,
    // ImgQrCode and any name that begins with it. The text stored in the note is preferred; if it
    // is empty, the linked component builds the address. Without a component the text stays empty.
    if (SameText(Copy(AObjeto, 1, 9), "ImgQrCode")) {
        std::string qr = Trim(NFe->infNFeSupl.qrCode);
        if (qr.empty() && FDANFEClassOwner->ZUZuNFe()) qr = FDANFEClassOwner->ZUZuNFe()->GetURLQRCode(*NFe);
        rep.SetPicture(AObjeto, {TReportPicture::pkQRCode, qr});
    }
    mostrar("Memo25", !texto(par, "Contingencia_Valor").empty());
    TClientDataSet& ci = FDataSets->CalculoImposto;
    mostrar("ValorTributos", ci.Active() && !ci.IsEmpty() && ci.FieldByName("VTotTrib").AsFloat() > 0);
    // The two contingency bands are shown for any issue type other than the normal one, whether or
    // not the note has been authorized since.
    mostrar("ChildContingenciaCabecalho", NFe->Ide.tpEmis != teNormal);
    mostrar("ChildContingenciaIdentificacao", NFe->Ide.tpEmis != teNormal);
}

// ------------------------------------------------------------ loaders

void TZUZuNFeFRClass::CarregaDadosNFe()
{
    CarregaParametros();
    CarregaIdentificacao();
    CarregaEmitente();
    CarregaDestinatario();
    CarregaDadosProdutos();
    CarregaCalculoImposto();
    CarregaTransportador();
    CarregaVeiculo();
    CarregaVolumes();
    CarregaDuplicatas();
    CarregaISSQN();
    CarregaLocalRetirada();
    CarregaLocalEntrega();
    CarregaFatura();
    CarregaPagamento();
    CarregaInformacoesAdicionais();
}

void TZUZuNFeFRClass::CarregaIdentificacao()
{
    TClientDataSet& ds = FDataSets->Identificacao;
    Definir(ds, kIdentificacao);
    if (!NFe) return;
    const TNFe& n = *NFe;
    const TIde& ide = n.Ide;
    ds.Append();
    S(ds, "Id", Digitos(n.infNFe.ID));
    F(ds, "Versao", n.infNFe.Versao);
    S(ds, "Chave", FormatarChaveAcesso(Digitos(n.infNFe.ID)));
    S(ds, "cUF", std::to_string(ide.cUF));
    S(ds, "cNF", std::to_string(ide.cNF));
    S(ds, "NatOp", ide.natOp);
    S(ds, "IndPag", IndpagToStr(ide.indPag));
    S(ds, "Mod_", std::to_string(ide.modelo));
    S(ds, "Serie", std::to_string(ide.serie));
    S(ds, "NNF", std::to_string(ide.nNF));
    // A receipt shows the time of issue as well; other models show only the date.
    S(ds, "DEmi", ide.modelo == 65 ? DataHora(ide.dEmi) : FormatDateTime("dd/mm/yyyy", ide.dEmi));
    S(ds, "DSaiEnt", ide.dSaiEnt == 0 ? std::string() : FormatDateTime("dd/mm/yyyy", ide.dSaiEnt));
    S(ds, "TpNF", tpNFToStr(ide.tpNF));
    S(ds, "CMunFG", std::to_string(ide.cMunFG));
    S(ds, "TpImp", TpImpToStr(ide.tpImp));
    S(ds, "TpEmis", TpEmisToStr(ide.tpEmis));
    S(ds, "CDV", std::to_string(ide.cDV));
    S(ds, "TpAmb", TpAmbToStr(ide.tpAmb));
    S(ds, "FinNFe", FinNFeToStr(ide.finNFe));
    S(ds, "ProcEmi", procEmiToStr(ide.procEmi));
    S(ds, "VerProc", ide.verProc);
    // Layout version 2.0 keeps the departure time in its own field. In the others it is the time
    // part of the departure date. If the value chosen is zero, the hour stays empty.
    const TDateTime saida = n.infNFe.Versao == 2.0 ? ide.hSaiEnt : ide.dSaiEnt;
    S(ds, "HoraSaida", saida == 0 ? std::string() : FormatDateTime(FormatSettings().LongTimeFormat, saida));
    if (ide.modelo == 65) {
        // The contingency notice appears only while the receipt has no protocol and disappears
        // once it is authorized. The test-environment notice is added after it with two blank line
        // ends; when it stands alone, the final Trim removes those.
        std::string msg;
        if (ide.tpEmis != teNormal && n.procNFe.nProt.empty())
            msg = "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização";
        if (ide.tpAmb == taHomologacao) msg += "\r\n\r\nEMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
        S(ds, "MensagemFiscal", Trim(msg));
        // The address inside the note is preferred, and the linked component is asked only when
        // the note has none. Without either, the URL stays empty.
        std::string url = n.infNFeSupl.urlChave;
        if (url.empty() && FDANFEClassOwner->ZUZuNFe())
            url = FDANFEClassOwner->ZUZuNFe()->GetURLConsultaNFCe(ide.cUF, ide.tpAmb, n.infNFe.Versao);
        S(ds, "URL", url);
    } else {
        S(ds, "MensagemFiscal", "");
        S(ds, "URL", "");
        S(ds, "xPed", n.compra.xPed);
    }
    ds.Post();
}

namespace {
// The address fields the issuer and the recipient rows share.
template <class TEndereco>
void CamposEndereco(TClientDataSet& ds, const TEndereco& end)
{
    S(ds, "XLgr", end.xLgr);
    S(ds, "Nro", end.nro);
    S(ds, "XCpl", end.xCpl);
    S(ds, "XBairro", end.xBairro);
    S(ds, "CMun", std::to_string(end.cMun));
    // The town is printed in plain capitals, while street and district keep their accents. The
    // blocks that CarregaEmitente and CarregaDestinatario build read it back in this form.
    S(ds, "XMun", TZUZuNFeFRClass::CollateBr(end.xMun));
    S(ds, "UF", end.UF);
    S(ds, "CEP", FormatarCEPRelatorio(end.CEP));
    S(ds, "CPais", std::to_string(end.cPais));
    S(ds, "XPais", end.xPais);
    S(ds, "Fone", FormatarFoneRelatorio(end.fone));
}
}  // namespace

void TZUZuNFeFRClass::CarregaEmitente()
{
    TClientDataSet& ds = FDataSets->Emitente;
    Definir(ds, kEmitente);
    if (!NFe) return;
    const TEmit& e = NFe->Emit;
    const TenderEmit& end = e.EnderEmit;
    TZUZuDFeDANFeReport& r = *FDANFEClassOwner;
    ds.Append();
    S(ds, "CNPJ", FormatarCNPJouCPF(e.CNPJCPF));
    // The owner decides between legal and trade name for the printed name; the trade name also
    // goes unchanged into its own column.
    S(ds, "XNome", r.ManterNomeImpresso(e.xNome, e.xFant));
    S(ds, "XFant", e.xFant);
    CamposEndereco(ds, end);
    S(ds, "IE", e.IE);
    S(ds, "IM", e.IM);
    S(ds, "IEST", e.IEST);
    S(ds, "CRT", CRTToStr(e.CRT));
    S(ds, "DESCR_CST", e.CRT == crtSimplesNacional || e.CRT == crtMEI ? "CSOSN / CST" : "CST");
    // Reads back what was just written to the row, so the block below uses the formatted postal
    // code and telephone and the town in capitals. The columns must therefore be filled before
    // this point.
    auto campo = [&](const char* c) { return Trim(ds.FieldByName(c).AsString()); };
    // Street Rua A, number 10, district Centro, town SAO PAULO, state SP and code 1310100 give
    // "Rua A, 10 - Centro - SAO PAULO - SP - CEP: 01310-100", with the telephone on the next line.
    // The complement, the site and the e-mail are added only when they are not blank. Lines are
    // parted by a carriage return alone.
    std::string bloco = campo("XLgr") + ", " + campo("Nro");
    if (!campo("XCpl").empty()) bloco += ", " + campo("XCpl");
    bloco += " - " + campo("XBairro") + " - " + campo("XMun") + " - " + campo("UF") + " - CEP: " + campo("CEP") + "\r" +
             " Fone: " + campo("Fone");
    if (!Trim(r.Site).empty()) bloco += "\r" + Trim(r.Site);
    if (!Trim(r.Email).empty()) bloco += "\r" + Trim(r.Email);
    S(ds, "DADOS_ENDERECO", bloco);
    ds.Post();
}

void TZUZuNFeFRClass::CarregaDestinatario()
{
    TClientDataSet& ds = FDataSets->Destinatario;
    Definir(ds, kDestinatario);
    if (!NFe) return;
    const TDest& d = NFe->Dest;
    const TEnderDest& end = d.EnderDest;
    ds.Append();
    // A foreign buyer's document is printed as given; the CPF or CNPJ format is applied only when
    // there is none.
    S(ds, "CNPJCPF", !d.idEstrangeiro.empty() ? d.idEstrangeiro : FormatarCNPJouCPF(d.CNPJCPF));
    S(ds, "XNome", d.xNome);
    CamposEndereco(ds, end);
    S(ds, "IE", d.IE);
    TClientDataSet& ident = FDataSets->Identificacao;
    // Decided by the identification row loaded just before, not by the owner's type. For other
    // models the consumer text stays empty.
    const bool nfce = ident.Active() && !ident.IsEmpty() && ident.FieldByName("Mod_").AsString() == "65";
    std::string consumidor;
    if (nfce) {
        auto campo = [&](const char* c) { return Trim(ds.FieldByName(c).AsString()); };
        // A foreign document comes first, then the case of no document at all, then CPF for
        // exactly 11 characters and CNPJ for other lengths. The length is taken from the raw
        // value, because the formatted one also counts dots and dashes.
        if (!d.idEstrangeiro.empty()) consumidor = "ESTRANGEIRO: " + campo("CNPJCPF") + " " + campo("XNome");
        else if (campo("CNPJCPF").empty())
            consumidor = "CONSUMIDOR NÃO IDENTIFICADO";
        else
            consumidor = std::string(d.CNPJCPF.size() == 11 ? "CONSUMIDOR CPF: " : "CONSUMIDOR CNPJ: ") +
                         campo("CNPJCPF") + " " + campo("XNome");
        // Each address line is added only if its main field has text, so a receipt without an
        // address ends after the buyer's line and shows no stray commas.
        if (!campo("XLgr").empty()) consumidor += "\r" + campo("XLgr") + ", " + campo("Nro");
        if (!campo("XCpl").empty()) consumidor += "\r" + campo("XCpl");
        if (!campo("XMun").empty()) consumidor += "\r" + campo("XBairro") + " - " + campo("XMun") + "/" + campo("UF");
    }
    S(ds, "Consumidor", consumidor);
    ds.Post();
}

void TZUZuNFeFRClass::CarregaDadosProdutos()
{
    TClientDataSet& ds = FDataSets->DadosProdutos;
    Definir(ds, kDadosProdutos);
    if (!NFe) return;
    // When the receipt is set to print without items, the table is left defined but empty, so the
    // template finds its columns and has no rows to print.
    if (auto* c = dynamic_cast<TZUZuNFeDANFCEClass*>(FDANFEClassOwner); c && !c->ImprimeItens) return;
    if (!FDataSets->Parametros.Active()) CarregaParametros();
    TZUZuDFeDANFeReport& r = *FDANFEClassOwner;
    const std::string q = r.CaractereQuebraDeLinha();
    const TNFe& n = *NFe;
    for (int i = 0; i < n.Det.Count(); ++i) {
        const TDetCollectionItem& det = *n.Det[i];
        const TProd& p = det.Prod;
        const TICMS& icms = det.Imposto.ICMS;
        ds.Append();
        S(ds, "CProd", r.ManterCodigo(p.cEAN, p.cProd));
        S(ds, "cEAN", p.cEAN);
        // The owner's line-break mark inside a description becomes a real line break, here a
        // carriage return alone.
        S(ds, "XProd", Trocar(p.xProd, q, "\r"));
        S(ds, "infAdProd", r.ManterinfAdProd(n, i));
        S(ds, "NCM", p.NCM);
        S(ds, "EXTIPI", p.EXTIPI);
        S(ds, "genero", "");
        S(ds, "CFOP", p.CFOP);
        S(ds, "UCom", p.uCom);
        F(ds, "QCom", D(p.qCom));
        F(ds, "VUnCom", p.vUnCom);
        S(ds, "VProd", r.ManterVprod(D(p.vProd), D(p.vDesc)));
        S(ds, "cEANTrib", p.cEANTrib);
        S(ds, "UTrib", p.uTrib);
        F(ds, "QTrib", D(p.qTrib));
        F(ds, "vUnTrib", p.vUnTrib);
        S(ds, "vFrete", Money(p.vFrete));
        S(ds, "vOutro", Money(p.vOutro));
        S(ds, "vSeg", Money(p.vSeg));
        S(ds, "vDesc", Money(p.vDesc));
        S(ds, "ORIGEM", OrigToStr(icms.orig));
        S(ds, "CST", r.ManterCst(n.Emit.CRT, icms.CSOSN, icms.CST));
        S(ds, "vBC", Money(icms.vBC));
        S(ds, "pICMS", Money(icms.pICMS));
        S(ds, "vICMS", Money(icms.vICMS));
        S(ds, "vIPI", Money(det.Imposto.IPI.vIPI));
        S(ds, "vIPIDevol", Money(det.vIPIDevol));
        S(ds, "pIPI", Money(det.Imposto.IPI.pIPI));
        S(ds, "VTotTrib", r.ManterdvTotTrib(D(det.Imposto.vTotTrib)));
        S(ds, "ChaveNFe", n.infNFe.ID);
        S(ds, "vISSQN", Money(det.Imposto.ISSQN.vISSQN));
        S(ds, "vBcISSQN", Money(det.Imposto.ISSQN.vBC));
        S(ds, "vBcST", Money(icms.vBCST));
        S(ds, "pMVAST", Money(icms.pMVAST));
        S(ds, "pICMSST", Money(icms.pICMSST));
        S(ds, "vICMSST", Money(icms.vICMSST));
        S(ds, "DescricaoProduto", r.ManterXProd(n, i));
        S(ds, "Unidade", ds.FieldByName("UCom").AsString());
        // Uses the number as the table holds it, so text and number column agree. Decimals and
        // mask come from the owner's settings, not from the note.
        S(ds, "Quantidade", r.FormatarQuantidade(ds.FieldByName("QCom").AsFloat(), true));
        S(ds, "ValorUnitario", r.FormatarValorUnitario(ds.FieldByName("VUnCom").AsFloat()));
        S(ds, "ValorLiquido", Money(r.CalcularValorLiquidoItem(n, i)));
        // Other costs, freight and insurance are added as money values before the conversion to
        // double, so cents add up exactly: 1.00 + 2.50 + 0.50 gives 4.00.
        S(ds, "ValorAcrescimos", Money(D(p.vOutro + p.vFrete + p.vSeg)));
        S(ds, "ValorDescontos", Money(r.CalcularValorDescontoItem(n, i)));
        S(ds, "xPed", p.xPed);
        S(ds, "nItemPed", p.nItemPed);
        ds.Post();
    }
}

// Fills the settings row. It is written even without a note, since a voiding prints with the same
// system, site and logo data; only the middle part needs a note with an identifier.
void TZUZuNFeFRClass::CarregaParametros()
{
    TClientDataSet& ds = FDataSets->Parametros;
    Definir(ds, kParametros);
    TZUZuDFeDANFeReport& r = *FDANFEClassOwner;
    auto* nfce = dynamic_cast<TZUZuNFeDANFCEClass*>(FDANFEClassOwner);
    ds.Append();
    for (const char* c : {"poscanhoto", "poscanhotolayout", "ResumoCanhoto", "Mensagem0", "Contingencia_ID"})
        S(ds, c, "");
    S(ds, "ConsultaAutenticidade",
      std::string("Consulta de autenticidade no portal nacional da NF-e\r") + kPortalNacionalNFe +
          " ou no site da Sefaz autorizadora");
    ds.FieldByName("ExibeICMSDesoneradoComoDesconto").SetAsBoolean(r.ExibeICMSDesoneradoComoDesconto);
    if (nfce) S(ds, "DescricaoViaEstabelec", nfce->ViaConsumidor ? "Via Consumidor" : "Via Estabelecimento");
    // Mensagem0 is kept here in full; the table's column would cut it.
    std::string mensagem;
    if (NFe && !NFe->infNFe.ID.empty()) {
        const TNFe& n = *NFe;
        const int cStat = n.procNFe.cStat;
        // Adds a message on a line of its own and trims the result, so the first one has no line
        // break before it. A test note without a protocol gives "SEM VALOR FISCAL" and, below it,
        // "Sem Autorização de Uso da SEFAZ".
        auto junta = [&](const std::string& m) { mensagem = Trim(mensagem.empty() ? m : mensagem + "\r\n" + m); };
        if (n.Ide.tpAmb == taHomologacao) junta("SEM VALOR FISCAL");
        if (CancelamentoStat(cStat) || r.Cancelada) junta("NFE CANCELADA");
        if (DenegacaoStat(cStat)) junta("NFe DENEGADA pelo Fisco");
        // A protocol set on the owner counts like one in the note, so the warning appears only
        // when both are empty.
        if (r.Protocolo.empty() && n.procNFe.nProt.empty()) junta("Sem Autorização de Uso da SEFAZ");
        if (n.Ide.tpImp == tiSimplificado) junta("EMISSÃO NORMAL");

        const std::string recebimento = DataHora(n.procNFe.dhRecbto);
        // The issue type decides what the field for key or protocol shows. Here the two
        // contingency types print a second key made by the linked component, and the text about
        // checking the note on the portal is removed. Without a component that key is empty.
        switch (n.Ide.tpEmis) {
        case teContingencia:
        case teFSDA: {
            const std::string chave = r.ZUZuNFe() ? r.ZUZuNFe()->GerarChaveContingencia(n) : std::string();
            S(ds, "ChaveAcesso_Descricao", "CHAVE DE ACESSO");
            S(ds, "Contingencia_ID", chave);
            S(ds, "Contingencia_Descricao", "DADOS DA NF-E");
            S(ds, "Contingencia_Valor", FormatarChaveAcesso(chave));
            S(ds, "ConsultaAutenticidade", "");
            break;
        }
        case teDPEC:
            // Once the note has its own protocol, that is printed. Until then the field shows the
            // registration number, which is the protocol text set on the owner.
            if (!n.procNFe.nProt.empty()) {
                S(ds, "Contingencia_Descricao", "PROTOCOLO DE AUTORIZAÇÃO DE USO");
                S(ds, "Contingencia_Valor", n.procNFe.nProt + " " + recebimento);
            } else {
                S(ds, "Contingencia_Descricao", "NÚMERO DE REGISTRO DPEC");
                if (!r.Protocolo.empty()) S(ds, "Contingencia_Valor", r.Protocolo);
            }
            break;
        case teOffLine:
            S(ds, "Contingencia_Valor", n.procNFe.nProt + " " + recebimento);
            S(ds, "nProt", n.procNFe.nProt);
            ds.FieldByName("dhRecbto").SetAsDateTime(n.procNFe.dhRecbto);
            break;
        default:
            S(ds, "ChaveAcesso_Descricao", "CHAVE DE ACESSO");
            S(ds, "Contingencia_ID", "");
            // Only the heading is chosen here, cancellation before denial before authorization.
            // The value below it is chosen separately, so the two depend on different tests.
            if (r.Cancelada || cStat == 101 || cStat == 151 || cStat == 155)
                S(ds, "Contingencia_Descricao", "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO");
            else if (DenegacaoStat(cStat))
                S(ds, "Contingencia_Descricao", "PROTOCOLO DE DENEGAÇÃO DE USO");
            else
                S(ds, "Contingencia_Descricao", "PROTOCOLO DE AUTORIZAÇÃO DE USO");
            if (r.Protocolo.empty()) {
                if (n.procNFe.nProt.empty()) {
                    S(ds, "Contingencia_Valor", "NFe sem Autorização de Uso da SEFAZ");
                } else {
                    S(ds, "Contingencia_Valor", n.procNFe.nProt + " " + recebimento);
                    S(ds, "nProt", n.procNFe.nProt);
                    ds.FieldByName("dhRecbto").SetAsDateTime(n.procNFe.dhRecbto);
                }
            } else {
                S(ds, "Contingencia_Valor", r.Protocolo);
                // The owner's protocol may be a number and a date in one text, parted by a hyphen.
                // The first hyphen splits it: "123 - " and a date give 123 as nProt and the rest
                // as the time received. A rest that is no date, or a text without a hyphen, gives
                // a date of zero.
                const size_t traco = r.Protocolo.find('-');
                if (traco != std::string::npos) {
                    S(ds, "nProt", Trim(r.Protocolo.substr(0, traco)));
                    TDateTime dh = 0;
                    if (!TryStrToDateTime(Trim(r.Protocolo.substr(traco + 1)), dh)) dh = 0;
                    ds.FieldByName("dhRecbto").SetAsDateTime(dh);
                } else {
                    S(ds, "nProt", Trim(r.Protocolo));
                    ds.FieldByName("dhRecbto").SetAsDateTime(0);
                }
            }
            break;
        }
        // Number of items in the note, also when the receipt is set to print without them. It is
        // written only for a note that has an identifier.
        I(ds, "QtdeItens", n.Det.Count());
    }
    if (!mensagem.empty()) mensagem += "\n\r";
    S(ds, "Mensagem0", mensagem);
    S(ds, "LogoExpandido", r.ExpandeLogoMarca ? "1" : "0");
    S(ds, "Sistema", r.Sistema.empty() ? std::string(kSistemaPadraoRelatorio) : r.Sistema);
    S(ds, "Usuario", r.Usuario.empty() ? std::string() : " - " + r.Usuario);
    S(ds, "Site", r.Site);
    S(ds, "Email", r.Email);
    S(ds, "Desconto", "VALOR");
    S(ds, "TotalLiquido", r.ImprimeTotalLiquido ? "LÍQUIDO" : "TOTAL");
    I(ds, "LinhasPorPagina", 0);
    S(ds, "ExpandirDadosAdicionaisAuto", "N");
    // A pattern for a pattern: formatted with a precision of 2 and the value 0, it becomes
    // ",0.00", a number mask with two decimals.
    S(ds, "sDisplayFormat", ",0.%.*d");
    I(ds, "iFormato", int(r.CasasDecimais().Formato));
    S(ds, "Mask_qCom", r.CasasDecimais().MaskqCom);
    S(ds, "Mask_vUnCom", r.CasasDecimais().MaskvUnCom);
    I(ds, "Casas_qCom", r.CasasDecimais().qCom());
    I(ds, "Casas_vUnCom", r.CasasDecimais().vUnCom());
    // These columns come from settings that only the receipt component has; with another owner
    // they are left unwritten.
    if (nfce) {
        S(ds, "ImprimeEm1Linha", nfce->ImprimeEmUmaLinha() ? "S" : "N");
        S(ds, "ImprimeEmDuasLinhas", nfce->ImprimeEmDuasLinhas() ? "S" : "N");
        S(ds, "QrCodeLateral", nfce->ImprimeQRCodeLateral ? "S" : "N");
        I(ds, "ImprimeDescAcrescItem", nfce->ImprimeDescAcrescItem ? 1 : 0);
    }
    // The logo setting is either a file name or the picture itself held as text. If no such file
    // exists, the text is converted back to single bytes and taken as the picture. Imagem gets the
    // same text, but the print hook only asks whether it is empty.
    if (!r.Logo.empty()) {
        S(ds, "Imagem", r.Logo);
        std::string bytes;
        if (FileExists(r.Logo)) bytes = ReadFileBytes(r.Logo);
        else
            bytes = Utf8ToAnsi(r.Logo);
        ds.FieldByName("LogoCarregado").SetAsBytes(bytes);
    }
    ds.Post();
}

// Change given to the buyer: the note's own value or, if that is zero and the owner is the receipt
// component, the one set there. It needs a current note, and the cast relies on IsNFCe having just
// confirmed the type.
Currency TZUZuNFeFRClass::Troco() const
{
    Currency troco = NFe->pag.vTroco;
    if (troco == Currency() && IsNFCe()) troco = static_cast<TZUZuNFeDANFCEClass*>(FDANFEClassOwner)->vTroco;
    return troco;
}

void TZUZuNFeFRClass::CarregaCalculoImposto()
{
    TClientDataSet& ds = FDataSets->CalculoImposto;
    Definir(ds, kCalculoImposto);
    if (!NFe) return;
    const TICMSTot& t = NFe->Total.ICMSTot;
    TZUZuDFeDANFeReport& r = *FDANFEClassOwner;
    ds.Append();
    F(ds, "VBC", D(t.vBC));
    F(ds, "VICMS", D(t.vICMS));
    F(ds, "VBCST", D(t.vBCST));
    F(ds, "VST", D(t.vST));
    F(ds, "VProd", D(t.vProd));
    F(ds, "VFrete", D(t.vFrete));
    F(ds, "VSeg", D(t.vSeg));
    F(ds, "VDesc", D(t.vDesc));
    F(ds, "vICMSDeson", D(t.vICMSDeson));
    F(ds, "VII", D(t.vII));
    F(ds, "VIPI", D(t.vIPI));
    F(ds, "VPIS", D(t.vPIS));
    F(ds, "VCOFINS", D(t.vCOFINS));
    F(ds, "VOutro", D(t.vOutro));
    F(ds, "VNF", D(t.vNF));
    // The approximate tax total is written when the owner asks for it in the normal way, and for
    // model 65 in any case. The print hook hides the tax line unless this value is above zero.
    if (r.ImprimeTributos == trbNormal || NFe->Ide.modelo == 65) F(ds, "VTotTrib", D(t.vTotTrib));
    if (!r.FonteTributos.empty()) S(ds, "VTribFonte", "(Fonte: " + r.FonteTributos + ")");
    const Currency troco = Troco();
    // The amount handed over is worked out from the note's total and the change, not from the
    // payment rows: a total of 47.50 with change of 2.50 gives 50.00.
    F(ds, "vTotPago", D(t.vNF + troco));
    F(ds, "vTroco", D(troco));
    F(ds, "ValorApagar", D(t.vNF));
    F(ds, "VFCP", D(t.vFCP));
    F(ds, "VFCPST", D(t.vFCPST));
    F(ds, "VFCPSTRet", D(t.vFCPSTRet));
    F(ds, "VIPIDevol", D(t.vIPIDevol));
    ds.Post();
}

void TZUZuNFeFRClass::CarregaTransportador()
{
    TClientDataSet& ds = FDataSets->Transportador;
    Definir(ds, kTransportador);
    if (!NFe) return;
    const TTransp& t = NFe->Transp;
    ds.Append();
    S(ds, "ModFrete", modFreteToDesStr(t.modFrete, ve400));
    S(ds, "CNPJCPF", FormatarCNPJouCPF(t.Transporta.CNPJCPF));
    S(ds, "XNome", t.Transporta.xNome);
    S(ds, "IE", t.Transporta.IE);
    S(ds, "XEnder", t.Transporta.xEnder);
    S(ds, "XMun", CollateBr(t.Transporta.xMun));
    S(ds, "UF", t.Transporta.UF);
    ds.Post();
}

void TZUZuNFeFRClass::CarregaVeiculo()
{
    TClientDataSet& ds = FDataSets->Veiculo;
    Definir(ds, kVeiculo);
    if (!NFe) return;
    ds.Append();
    S(ds, "PLACA", NFe->Transp.veicTransp.placa);
    S(ds, "UF", NFe->Transp.veicTransp.UF);
    S(ds, "RNTC", NFe->Transp.veicTransp.RNTC);
    ds.Post();
}

// One row per group of packages. A note without any leaves the table open and empty.
void TZUZuNFeFRClass::CarregaVolumes()
{
    TClientDataSet& ds = FDataSets->Volumes;
    Definir(ds, kVolumes);
    if (!NFe) return;
    for (int i = 0; i < NFe->Transp.Vol.Count(); ++i) {
        const TVolCollectionItem& v = *NFe->Transp.Vol[i];
        ds.Append();
        F(ds, "QVol", v.qVol);
        S(ds, "Esp", v.esp);
        S(ds, "Marca", v.marca);
        S(ds, "NVol", v.nVol);
        F(ds, "PesoL", D(v.pesoL));
        F(ds, "PesoB", D(v.pesoB));
        ds.Post();
    }
}

// These two tables are only emptied: their columns exist for templates that name them, but no rows
// are loaded here.
void TZUZuNFeFRClass::CarregaDuplicatas() { Definir(FDataSets->Duplicatas, kDuplicatas); }
void TZUZuNFeFRClass::CarregaFatura() { Definir(FDataSets->Fatura, kFatura); }

void TZUZuNFeFRClass::CarregaISSQN()
{
    TClientDataSet& ds = FDataSets->ISSQN;
    Definir(ds, kISSQN);
    if (!NFe) return;
    const TISSQNtot& t = NFe->Total.ISSQNtot;
    ds.Append();
    F(ds, "vSERV", D(t.vServ));
    F(ds, "vBC", D(t.vBC));
    F(ds, "vISS", D(t.vISS));
    F(ds, "vDescIncond", D(t.vDescIncond));
    F(ds, "vISSRet", D(t.vISSRet));
    ds.Post();
}

namespace {
// Common loader for the pickup and the delivery place. A place without a street counts as not
// given and leaves no row, so a template can tell from the empty table that there is nothing to
// print.
template <class TLocal>
void CarregaLocal(TClientDataSet& ds, const TLocal& l)
{
    Definir(ds, kLocal);
    if (l.xLgr.empty()) return;
    ds.Append();
    S(ds, "CNPJ", FormatarCNPJouCPF(l.CNPJCPF));
    S(ds, "XLgr", l.xLgr);
    S(ds, "Nro", l.nro);
    S(ds, "XCpl", l.xCpl);
    S(ds, "XBairro", l.xBairro);
    S(ds, "CMun", std::to_string(l.cMun));
    S(ds, "XMun", TZUZuNFeFRClass::CollateBr(l.xMun));
    S(ds, "UF", l.UF);
    S(ds, "XNome", l.xNome);
    S(ds, "CEP", FormatarCEPRelatorio(l.CEP));
    S(ds, "XPais", l.xPais);
    S(ds, "Fone", FormatarFoneRelatorio(l.fone));
    S(ds, "IE", l.IE);
    ds.Post();
}
}  // namespace

void TZUZuNFeFRClass::CarregaLocalRetirada()
{
    // Both branches leave the table defined, with or without a note, so no row of the note before
    // remains.
    if (NFe) CarregaLocal(FDataSets->LocalRetirada, NFe->Retirada);
    else
        Definir(FDataSets->LocalRetirada, kLocal);
}

void TZUZuNFeFRClass::CarregaLocalEntrega()
{
    if (NFe) CarregaLocal(FDataSets->LocalEntrega, NFe->Entrega);
    else
        Definir(FDataSets->LocalEntrega, kLocal);
}

void TZUZuNFeFRClass::CarregaPagamento()
{
    TClientDataSet& ds = FDataSets->Pagamento;
    Definir(ds, kPagamento);
    if (!NFe) return;
    auto* nfce = dynamic_cast<TZUZuNFeDANFCEClass*>(FDANFEClassOwner);
    for (int i = 0; i < NFe->pag.Count(); ++i) {
        const TpagCollectionItem& p = *NFe->pag[i];
        ds.Append();
        // The receipt component has its own way to describe a payment; with another owner the
        // description comes from the payment type and its free text.
        S(ds, "tPag", nfce ? nfce->ManterDescricaoPagamentos(p) : FormaPagamentoToDescricao(p.tPag, p.xPag));
        F(ds, "vPag", D(p.vPag));
        std::string cnpj = p.CNPJ;
        // Leading zeros lost on the way are put back before formatting: a CNPJ of 12 digits gets
        // two, so it is formatted with 14.
        if (cnpj.size() < 14) cnpj = std::string(14 - cnpj.size(), '0') + cnpj;
        S(ds, "CNPJ", FormatarCNPJouCPF(cnpj));
        // Card brands up to bcOutros have a description; an enumerator after it prints as an empty
        // text.
        S(ds, "tBand", p.tBand <= bcOutros ? BandeiraCartaoToDescStr(p.tBand) : std::string());
        S(ds, "cAut", p.cAut);
        ds.Post();
    }
    const Currency troco = Troco();
    // Change is printed as one more row after the payments, so the template needs no band of its
    // own for it. Without change there is no such row.
    if (troco > Currency()) {
        ds.Append();
        S(ds, "tPag", "Troco R$");
        F(ds, "vPag", D(troco));
        ds.Post();
    }
}

void TZUZuNFeFRClass::CarregaInformacoesAdicionais()
{
    TClientDataSet& ds = FDataSets->InformacoesAdicionais;
    Definir(ds, kInformacoesAdicionais);
    if (!NFe) return;
    TZUZuDFeDANFeReport& r = *FDANFEClassOwner;
    const TNFe& n = *NFe;
    // The order of these parts is the printed order. Each is already worded by the owner and they
    // are joined without a separator, so line breaks between them must come from the parts.
    std::string obs = r.ManterInfAdFisco(n) + r.ManterObsFisco(n) + r.ManterProcreferenciado(n) + r.ManterInfContr(n) +
                      r.ManterInfCompl(n);
    ds.Append();
    if (!Trim(obs).empty()) {
        obs = Trocar(obs, r.CaractereQuebraDeLinha(), "\r\n");
        std::string junto, linha;
        // Brings the line ends CR, LF and CRLF to CRLF and ends the last line with one too. A CR
        // followed by LF is taken as one break, since otherwise each would add an empty line. With
        // ; as the owner's mark, "a;b" comes out as a and b, each followed by CRLF.
        for (size_t i = 0; i < obs.size(); ++i) {
            const char c = obs[i];
            if (c == '\r' || c == '\n') {
                if (c == '\r' && i + 1 < obs.size() && obs[i + 1] == '\n') ++i;
                junto += linha + "\r\n";
                linha.clear();
            } else {
                linha += c;
            }
        }
        if (!linha.empty()) junto += linha + "\r\n";
        S(ds, "OBS", junto);
        I(ds, "LinhasOBS", 1);
    } else {
        S(ds, "OBS", "");
        I(ds, "LinhasOBS", 0);
    }
    std::string msg = n.procNFe.xMsg;
    // Applies only to the receipt component itself, found by its class name, and only to an
    // offline note without a protocol. The notice is added after the authority's message and
    // carries bold tags within the text.
    if (r.ClassName() == "TZUZuNFeDANFCEFR" && n.Ide.tpEmis == teOffLine && n.procNFe.nProt.empty())
        msg += "\r\n<b>EMITIDA EM CONTINGÊNCIA</b>\r\nPendente de Autorização";
    S(ds, "MensagemSEFAZ", msg);
    ds.Post();
}

void TZUZuNFeFRClass::CarregaDadosEventos()
{
    TClientDataSet& ds = FDataSets->Eventos;
    Definir(ds, kEventos);
    if (!Evento) return;
    // The same index rule as in the file name: below 1 means the first event. An index past the
    // batch leaves the table empty here, though PrepareReportEvento refuses it before it gets this
    // far.
    const int ie = std::max(FDANFEClassOwner->ImprimirIndiceEvento(), 1);
    if (ie > Evento->Evento.Count()) return;
    const TInfEventoCollectionItem& item = *Evento->Evento[ie - 1];
    // Taken through EventoImpresso so that a raw reply prints too. The status, the reason, the
    // protocol and the time of registration are read from the reply itself.
    const TInfEvento e = EventoImpresso(item);
    const TRetInfEvento& ret = item.RetInfEvento;
    const std::string q = FDANFEClassOwner->CaractereQuebraDeLinha();
    const std::string chave = e.chNFe;
    ds.Append();
    S(ds, "DescricaoTipoEvento", TInfEvento::DescricaoTipoEvento(e.tpEvento));
    // The printed parts are cut from the 44-digit key by position, counted from 1: model at 21,
    // series at 23, number at 26. The year stands at 3 and the month at 5, so they are swapped to
    // print the month first. An empty key leaves them empty.
    S(ds, "Modelo", Copy(chave, 21, 2));
    S(ds, "Serie", Copy(chave, 23, 3));
    S(ds, "Numero", Copy(chave, 26, 9));
    S(ds, "MesAno", Copy(chave, 5, 2) + "/" + Copy(chave, 3, 2));
    S(ds, "Barras", chave);
    S(ds, "ChaveAcesso", FormatarChaveAcesso(chave));
    I(ds, "cOrgao", e.getcOrgao());
    S(ds, "tpAmb", e.tpAmb == taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL");
    ds.FieldByName("dhEvento").SetAsDateTime(e.dhEvento);
    S(ds, "TipoEvento", e.TipoEvento());
    S(ds, "DescEvento", e.DescEvento());
    I(ds, "nSeqEvento", e.nSeqEvento);
    S(ds, "versaoEvento", e.versaoEvento);
    I(ds, "cStat", ret.cStat);
    S(ds, "xMotivo", ret.xMotivo);
    S(ds, "nProt", ret.nProt);
    ds.FieldByName("dhRegEvento").SetAsDateTime(ret.dhRegEvento);
    const TDetEvento& d = e.detEvento;
    // A correction letter and the interested-party event carry conditions of use and a correction
    // text; the other kinds have only a justification. In the conditions a carriage return is
    // added after the owner's mark, which stays, while in the correction the mark is replaced.
    if (e.tpEvento == teCCe || e.tpEvento == teAtorInteressadoNFe) {
        std::string cond = StringReplace(d.xCondUso, "com: I", "com:\r I");
        ds.FieldByName("xCondUso").SetAsBytes(Trocar(cond, q, q + "\r"));
        ds.FieldByName("xCorrecao").SetAsBytes(Trocar(d.xCorrecao, q, "\r"));
        if (e.tpEvento == teAtorInteressadoNFe) {
            // Only the first authorized document is printed. Fewer than 14 characters make it a
            // CPF, and with no document the line has just the label. It goes into the
            // justification column, which this event does not otherwise use.
            std::string doc = d.autXML.Count() > 0 ? d.autXML[0]->CNPJCPF : std::string();
            std::string j = (doc.size() < 14 ? "CPF: " : "CNPJ: ") + doc;
            if (d.tpAutorizacao != taNaoInformar) j += " - Tipo Autorização: " + AutorizacaoToStr(d.tpAutorizacao);
            ds.FieldByName("xJust").SetAsBytes(j);
        }
    } else {
        ds.FieldByName("xJust").SetAsBytes(e.tpEvento == teInsucessoEntregaNFe ? d.xJustMotivo : d.xJust);
    }
    ds.Post();
}

void TZUZuNFeFRClass::CarregaDadosInutilizacao()
{
    // Loaded first because the voiding template needs the settings row too.
    // PrepareReportInutilizacao has cleared the note by then, so no message of a note gets into
    // it.
    CarregaParametros();
    TClientDataSet& ds = FDataSets->Inutilizacao;
    Definir(ds, kInutilizacao);
    if (!FTemInutilizacao) return;
    const TRetInutNFe& r = FInutilizacao;
    ds.Append();
    S(ds, "ID", Digitos(r.Id));
    // The CNPJ is filled with zeros to 14 digits before formatting, as in the payment rows.
    S(ds, "CNPJ", FormatarCNPJouCPF(r.CNPJ.size() < 14 ? std::string(14 - r.CNPJ.size(), '0') + r.CNPJ : r.CNPJ));
    S(ds, "nProt", r.nProt);
    I(ds, "Modelo", r.Modelo);
    I(ds, "Serie", r.Serie);
    I(ds, "Ano", r.ano);
    I(ds, "nNFIni", r.nNFIni);
    I(ds, "nNFFin", r.nNFFin);
    S(ds, "xJust", r.xJust);
    S(ds, "versao", r.versao);
    S(ds, "TpAmb", r.tpAmb == taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL");
    S(ds, "verAplic", r.verAplic);
    I(ds, "cStat", r.cStat);
    S(ds, "xMotivo", r.xMotivo);
    S(ds, "cUF", CUFtoUF(r.cUF));
    ds.FieldByName("dhRecbto").SetAsDateTime(r.dhRecbto);
    ds.Post();
}
