/*
 * Produces the NFC-e documents tests compare and validate. A named scenario sets regime, consumer,
 * payments and tax options; PreencherNFCe turns it into a filled TNFe, and GerarNFCeAssinada
 * writes it, adds signature fields and QR code, and writes it again. Dates, numbers and signature
 * bytes are fixed or derived from the scenario, so they repeat from run to run. ComPrefixo
 * rewrites a document with namespace prefixes, and ErrosXsd checks one against a schema. The two
 * classes at the end change process-wide time zone settings and put them back on destruction.
 */
#include "tests/support/nfe/uNFeCorpus.h"

#include "platform/uBase64Codec.h"
#include "platform/uCheckDigit.h"
#include "platform/uTimeZones.h"
#include "platform/uXmlParse.h"

#include "nfe/xml/ZUZuDFeUtil.h"
#include "nfe/xml/ZUZuXmlDocument.h"

#include "tests/support/uTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <libxml/xmlschemas.h>
#include <map>
#include <mutex>
#include <openssl/sha.h>
#include <stdexcept>

namespace {

// A product as the sale item carries it.
struct TProduto {
    const char* ref;
    const char* gtin12;  // the GTIN's first twelve digits; empty: no barcode
    const char* descricao;
    const char* ncm;
    const char* cest;
    const char* unidade;
    double quantidade;
    double unitario;
    double desconto;
    const char* cstSimples;  // origin + CSOSN
    const char* cstNormal;   // origin + CST
    const char* cstPisCofins;
};

// Items take these rows in order, so a changed price, quantity or position alters the totals of
// the scenarios. The rows mix items with and without barcode, weighed quantities, discounts and
// different tax situations.
const TProduto kProdutos[] = {
    {"1001", "789490001151", "REFRIGERANTE COLA LATA 350ML", "2202.10.00", "03.007.00", "UN", 2, 4.99, 0, "0500", "060",
     "04"},
    {"2034", "", "QUEIJO MUSSARELA FATIADO", "0406.10.10", "", "KG", 0.750, 19.9, 0, "0102", "000", "01"},
    {"3310", "789600671601", "ARROZ TIPO 1 5KG", "1006.30.21", "", "UN", 1, 24.9, 1.50, "0102", "020", "01"},
    {"4120", "789100010071", "DETERGENTE LIQUIDO 500ML", "3402.20.00", "11.001.00", "UN", 3, 2.79, 0.37, "0102", "000",
     "01"},
    {"5001", "", "PAO FRANCES", "1905.90.90", "", "KG", 0.325, 14.99, 0, "0102", "000", "01"},
};

// Appends the check digit: 789490001151 has a weighted sum of 73, so the digit is 7 and the result
// 7894900011517. An empty input stays empty and means no barcode.
std::string Gtin(const char* doze)
{
    const std::string d = doze;
    return d.empty() ? std::string() : d + char('0' + GS1CheckDigit(d));
}

Currency Moeda(double v) { return Currency(v); }
Currency Centavos(double v) { return Currency(RoundTo(v, 2)); }
// The small addition lifts halves that binary stores slightly too low: 1.005 is held as
// 1.00499..., and becomes 1.01 instead of 1.00.
double FM2(double v) { return RoundTo(v + 0.0000001, 2); }

// Two digits per byte, high half first: byte 79 gives "4f", or "4F" in upper case.
std::string Hex(const unsigned char* bytes, size_t n, bool upper)
{
    static const char* lo = "0123456789abcdef";
    static const char* up = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += (upper ? up : lo)[bytes[i] >> 4];
        out += (upper ? up : lo)[bytes[i] & 15];
    }
    return out;
}

// Returns the 20 raw bytes, not text; callers encode them in Base64 or hexadecimal.
std::string Sha1(const std::string& s)
{
    unsigned char d[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(s.data()), s.size(), d);
    return std::string(reinterpret_cast<const char*>(d), sizeof d);
}

// Deterministic bytes standing for a signature or a certificate.
std::string Bytes(const std::string& semente, size_t n)
{
    // Each block is the SHA-256 of the one before, starting from the seed, which is not part of
    // the output. Asking for 1200 bytes takes 38 blocks of 32, 1216 bytes, cut to length.
    std::string out;
    std::string bloco = semente;
    while (out.size() < n) {
        unsigned char d[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(bloco.data()), bloco.size(), d);
        bloco.assign(reinterpret_cast<const char*>(d), sizeof d);
        out += bloco;
    }
    return out.substr(0, n);
}

std::string Valor2(Currency c)
{
    // The decimal point is set here because this text enters the QR code and its hash, which must
    // not vary with the machine's regional settings.
    TFormatSettings fs;
    fs.DecimalSeparator = '.';
    return FloatToStrFixed(c.ToDouble(), 2, fs);
}

std::string ValorTexto(double v)
{
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = '.';
    return FormatFloat("###,##0.00", v, fs);
}

// This value goes into the hash of the QR code but not into its address; the identifier below goes
// into both.
const char* const kCSC = "0123456789ABCDEF0123456789ABCDEF";
const char* const kIdCSC = "1";

}  // namespace

const std::vector<TCenarioNFCe>& CenariosCorpus()
{
    // Built at the first call and never changed, so references to its scenarios stay valid while
    // the program runs.
    static const std::vector<TCenarioNFCe> cenarios = [] {
        std::vector<TCenarioNFCe> c;
        TCenarioNFCe normal;
        normal.Nome = "nfce-normal";
        normal.Itens = 5;
        // Five items come to about 61 net, so 100 in cash leaves change of almost 39.
        normal.Pagamentos = {{1, Currency(100)}};
        c.push_back(normal);

        TCenarioNFCe cartao;
        cartao.Nome = "nfce-regime-normal-cartoes";
        cartao.Itens = 4;
        cartao.Regime = TRegimeCorpus::Normal;
        cartao.Consumidor = TConsumidorCorpus::Nenhum;
        cartao.Pagamentos = {{3, Currency(30)}, {4, Currency(0)}};  // the debit pays the rest
        c.push_back(cartao);

        TCenarioNFCe contingencia;
        contingencia.Nome = "nfce-contingencia-pix";
        contingencia.Itens = 3;
        contingencia.Consumidor = TConsumidorCorpus::CNPJ;
        contingencia.Contingencia = true;
        contingencia.Pagamentos = {{17, Currency(20)}, {1, Currency(50)}};
        c.push_back(contingencia);

        TCenarioNFCe homologacao;
        homologacao.Nome = "nfce-homologacao-ibscbs";
        homologacao.Itens = 5;
        homologacao.Regime = TRegimeCorpus::Normal;
        homologacao.Homologacao = true;
        homologacao.IBSCBS = true;
        homologacao.Pagamentos = {{3, Currency(40)}, {1, Currency(50)}};
        c.push_back(homologacao);

        TCenarioNFCe simplesIbs;
        simplesIbs.Nome = "nfce-simples-ibscbs-sem-consumidor";
        simplesIbs.Itens = 2;
        simplesIbs.Consumidor = TConsumidorCorpus::Nenhum;
        simplesIbs.IBSCBS = true;
        // No payments are listed, so PreencherNFCe picks a cash amount.
        c.push_back(simplesIbs);

        // Copies the normal scenario; the longer name still gives it document numbers of its own.
        TCenarioNFCe autorizada = normal;
        autorizada.Nome = "nfce-autorizada";
        autorizada.Autorizada = true;
        c.push_back(autorizada);
        return c;
    }();
    return cenarios;
}

const TCenarioNFCe& CenarioCorpus(const std::string& nome)
{
    for (const TCenarioNFCe& c : CenariosCorpus())
        if (c.Nome == nome) return c;
    // A misspelt name stops the test here instead of running it on some other scenario.
    throw std::runtime_error("cenário desconhecido: " + nome);
}

// Expects a fresh TNFe. Items and payments are appended and totals are added to, so filling the
// same object twice would double them.
void PreencherNFCe(TNFe& nfe, const TCenarioNFCe& cenario)
{
    const bool simples = cenario.Regime == TRegimeCorpus::Simples;
    nfe.infNFe.Versao = 4.0;

    TIde& ide = nfe.Ide;
    ide.tpAmb = cenario.Homologacao ? taHomologacao : taProducao;
    ide.natOp = "VENDA";
    ide.indPag = ipVista;
    ide.modelo = 65;
    ide.serie = 1;
    // The numbers come from the length of the name: "nfce-normal" has 11 letters and signs, giving
    // 4722 here and 40011143 below. A new scenario whose name is as long as an existing one gets
    // the same pair.
    ide.nNF = 4711 + int(cenario.Nome.size());
    ide.cNF = 40000000 + int(cenario.Nome.size()) * 1013;
    ide.cUF = 35;
    ide.dEmi = EncodeDateTime(2025, 3, 14, 10, 30, 15, 0);
    ide.dSaiEnt = ide.dEmi;
    ide.hSaiEnt = ide.dEmi;
    ide.tpNF = tnSaida;
    ide.tpEmis = cenario.Contingencia ? teOffLine : teNormal;
    // The contingency starts at 10:05, before the issue time of 10:30:15.
    if (cenario.Contingencia) {
        ide.xJust = "Falha técnica de conexão";
        ide.dhCont = EncodeDateTime(2025, 3, 14, 10, 5, 0, 0);
    }
    ide.finNFe = fnNormal;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.indIntermed = iiSemOperacao;
    ide.cMunFG = 3550308;
    ide.tpImp = tiNFCe;
    ide.verProc = "ZUZuNFe";

    TEmit& emit = nfe.Emit;
    emit.CNPJCPF = "11222333000181";
    emit.IE = "110.042.490.114";
    emit.xNome = "KIVO COMERCIO DE ALIMENTOS LTDA";
    emit.xFant = "MERCADO KIVO";
    emit.EnderEmit.fone = "(11) 3333-4444";
    emit.EnderEmit.CEP = 1310100;
    emit.EnderEmit.xLgr = "AVENIDA PAULISTA";
    emit.EnderEmit.nro = "1000";
    emit.EnderEmit.xCpl = "LOJA 2";
    emit.EnderEmit.xBairro = "BELA VISTA";
    emit.EnderEmit.xMun = "São Paulo";
    emit.EnderEmit.cMun = 3550308;
    emit.EnderEmit.UF = "SP";
    emit.EnderEmit.cPais = 1058;
    emit.EnderEmit.xPais = "BRASIL";
    emit.IEST = "";
    emit.CRT = simples ? crtSimplesNacional : crtRegimeNormal;

    switch (cenario.Consumidor) {
    case TConsumidorCorpus::CPF:
        nfe.Dest.CNPJCPF = "52998224725";
        nfe.Dest.xNome = "MARIA DA SILVA";
        break;
    case TConsumidorCorpus::CNPJ:
        nfe.Dest.CNPJCPF = "11444777000161";
        nfe.Dest.xNome = "PADARIA BOM PAO LTDA";
        break;
    case TConsumidorCorpus::Nenhum: break;
    }
    // Must follow the switch: it replaces the consumer's name, and sets one even when the scenario
    // has no consumer.
    if (cenario.Homologacao) nfe.Dest.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
    nfe.Dest.indIEDest = inNaoContribuinte;
    nfe.Transp.modFrete = mfSemFrete;

    TICMSTot& tot = nfe.Total.ICMSTot;
    double federal = 0, estadual = 0;
    for (int n = 0; n < cenario.Itens; ++n) {
        const TProduto& p = kProdutos[n % 5];
        TDetCollectionItem& det = *nfe.Det.New();
        TProd& prod = det.Prod;
        prod.nItem = n + 1;
        // The table repeats after five items, and the suffix keeps the codes apart: the sixth item
        // is "1001-1".
        prod.cProd = std::string(p.ref) + (n >= 5 ? "-" + std::to_string(n / 5) : std::string());
        const std::string gtin = Gtin(p.gtin12);
        prod.cEAN = gtin.empty() ? "SEM GTIN" : gtin;
        prod.cEANTrib = prod.cEAN;
        prod.xProd = p.descricao;
        prod.NCM = StringReplace(p.ncm, ".", "");
        prod.EXTIPI = "";
        // 5405 is used when the row's normal situation is 060 and the issuer is in the normal
        // regime; otherwise it is 5102, also for that product under Simples.
        prod.setCFOP(std::string(p.cstNormal) == "060" && !simples ? "5405" : "5102");
        prod.uCom = prod.uTrib = p.unidade;
        prod.qCom = prod.qTrib = Moeda(p.quantidade);
        prod.vUnCom = prod.vUnTrib = p.unitario;
        // Gross and discount are rounded to cents before the subtraction, so the totals added up
        // below match the amounts shown per item.
        const Currency bruto = Centavos(p.quantidade * p.unitario);
        const Currency desconto = Centavos(p.desconto);
        prod.vProd = bruto;
        prod.vDesc = desconto;
        prod.CEST = p.cest;
        prod.IndTot = itSomaTotalNFe;
        const Currency liquido = bruto - desconto;
        const Currency tributos = Centavos(liquido.ToDouble() * 0.3128);
        det.Imposto.vTotTrib = tributos;
        federal += RoundTo(liquido.ToDouble() * 0.1361, 2);
        // The state share is the remainder, so both shares add up to the item's tax. For the rice,
        // 24.90 - 1.50 = 23.40 net: tax 7.32, federal 3.18, state 4.14.
        estadual += tributos.ToDouble() - RoundTo(liquido.ToDouble() * 0.1361, 2);

        // PIS and COFINS: rate values only for the taxed situations.
        const std::string cstPis = simples ? "49" : p.cstPisCofins;
        det.Imposto.PIS.CST = ZUZuDFe::Conversao::StrToCSTPIS(cstPis);
        det.Imposto.COFINS.CST = ZUZuDFe::Conversao::StrToCSTCOFINS(cstPis);
        Currency vPis, vCofins;
        // Simples items carry 49 and skip this. For a net of 23.40 the values are 0.39 and 1.78.
        // When skipped, vPis and vCofins add nothing to the totals.
        if (cstPis == "01") {
            vPis = Centavos(liquido.ToDouble() * 0.0165);
            vCofins = Centavos(liquido.ToDouble() * 0.076);
            det.Imposto.PIS.vBC = liquido;
            det.Imposto.PIS.pPIS = Moeda(1.65);
            det.Imposto.PIS.vPIS = vPis;
            det.Imposto.COFINS.vBC = liquido;
            det.Imposto.COFINS.pCOFINS = Moeda(7.6);
            det.Imposto.COFINS.vCOFINS = vCofins;
        }

        TICMS& icms = det.Imposto.ICMS;
        icms.modBC = dbiValorOperacao;
        Currency vBC, vICMS;
        if (simples) {
            // The first digit is the origin and the other three the CSOSN: "0500" splits into "0"
            // and "500".
            icms.orig = ZUZuDFe::Conversao::StrToOrig(std::string(p.cstSimples).substr(0, 1));
            icms.CSOSN = ZUZuDFe::Conversao::StrToCSOSNIcms(std::string(p.cstSimples).substr(1, 3));
            icms.pCredSN = Moeda(0);
            icms.vCredICMSSN = Moeda(0);
        } else {
            const std::string cst = p.cstNormal;
            icms.orig = ZUZuDFe::Conversao::StrToOrig(cst.substr(0, 1));
            icms.CST = ZUZuDFe::Conversao::StrToCSTICMS(cst.substr(1, 2));
            if (cst != "060") {
                // The base is reduced and rounded first, then the tax is taken from the rounded
                // base: 23.40 less 33.33% is 15.60, and 18% of that is 2.81.
                const double reducao = cst == "020" ? 33.33 : 0;
                vBC = Centavos(liquido.ToDouble() * (1 - reducao / 100));
                vICMS = Centavos(vBC.ToDouble() * 0.18);
                icms.vBC = vBC;
                icms.pICMS = Moeda(18);
                icms.vICMS = vICMS;
                icms.pRedBC = Moeda(reducao);
            }
        }

        if (cenario.IBSCBS) {
            TIBSCBS& g = det.Imposto.IBSCBS;
            g.CST = ZUZuDFe::Conversao::StrToCSTIBSCBS("000");
            g.cClassTrib = "000001";
            // Rates are stored as percentages but applied as fractions: 0.1 goes with the factor
            // 0.001 and 0.9 with 0.009. A net of 23.40 gives 0.02 of IBS and 0.21 of CBS. The
            // municipal part is zero, so vIBS equals the state part.
            const double base = FM2(liquido.ToDouble());
            g.gIBSCBS.vBC = base;
            g.gIBSCBS.gIBSUF.pIBSUF = FM2(0.1);
            g.gIBSCBS.gIBSUF.vIBSUF = FM2(base * 0.001);
            g.gIBSCBS.gIBSMun.pIBSMun = FM2(0);
            g.gIBSCBS.gIBSMun.vIBSMun = FM2(0);
            g.gIBSCBS.vIBS = FM2(base * 0.001);
            g.gIBSCBS.gCBS.pCBS = FM2(0.9);
            g.gIBSCBS.gCBS.vCBS = FM2(base * 0.009);
            TIBSCBSTot& t = nfe.Total.IBSCBSTot;
            // Totals add the rounded item values. Computing them from the summed base could differ
            // by cents.
            t.vBCIBSCBS += base;
            t.gIBS.gIBSUFTot.vIBSUF += g.gIBSCBS.gIBSUF.vIBSUF;
            t.gIBS.gIBSMunTot.vIBSMun += g.gIBSCBS.gIBSMun.vIBSMun;
            t.gIBS.vIBS += g.gIBSCBS.vIBS;
            t.gCBS.vCBS += g.gIBSCBS.gCBS.vCBS;
        }

        tot.vTotTrib += tributos;
        tot.vBC += vBC;
        tot.vICMS += vICMS;
        tot.vDesc += desconto;
        tot.vProd += bruto;
        tot.vPIS += vPis;
        tot.vCOFINS += vCofins;
    }
    // Computed after the loop, once products and discounts are complete. The payments below depend
    // on it.
    tot.vNF = tot.vProd - tot.vDesc;

    // Payments as the CF-e input carries them; the last one closes the sale
    // when the listed amounts do not reach it, and cash gives change.
    std::vector<TPagamentoCorpus> pagamentos = cenario.Pagamentos;
    // Without listed payments, cash is rounded up to the next ten: about 24.90 becomes 30, with
    // some 5.10 of change. A total that is already a multiple of ten gives no change.
    if (pagamentos.empty()) pagamentos = {{1, Currency(std::ceil(tot.vNF.ToDouble() / 10) * 10)}};
    Currency pago;
    for (auto& p : pagamentos) pago += p.valor;
    // The last payment takes what is missing: with 30 on credit and 0 on debit against about
    // 56.30, debit becomes about 26.30. This works on a local copy, so the shared scenario keeps
    // its amounts.
    if (pago < tot.vNF) {
        pagamentos.back().valor += tot.vNF - pago;
        pago = tot.vNF;
    }
    for (const auto& p : pagamentos) {
        TpagCollectionItem& pag = *nfe.pag.New();
        switch (p.cMP) {
        case 3: pag.tPag = fpCartaoCredito; break;
        case 4: pag.tPag = fpCartaoDebito; break;
        case 17: pag.tPag = fpPagamentoInstantaneo; break;
        // A code not listed above is treated as cash.
        default: pag.tPag = fpDinheiro; break;
        }
        pag.vPag = p.valor;
        if (pag.tPag == fpCartaoCredito || pag.tPag == fpCartaoDebito || pag.tPag == fpPagamentoInstantaneo)
            pag.tpIntegra = tiPagNaoIntegrado;
    }
    // Cannot be negative, because the amount paid was raised to the total where it fell short.
    nfe.pag.vTroco = pago - tot.vNF;

    if (tot.vTotTrib > Currency(0)) {
        std::string texto = "Trib aprox R$: ";
        if (federal > 0) texto += ValorTexto(federal) + " Federal";
        // The joining word appears when both shares are present, so a single share reads without
        // it.
        if (federal > 0 && estadual > 0) texto += " e ";
        if (estadual > 0) texto += ValorTexto(estadual) + " Estadual";
        texto += "\r\nFonte: IBPT 1lm8yC";
        nfe.InfAdic.infCpl = texto;
    }
}

std::unique_ptr<TNFeXmlWriter> CriarWriterNFCe(TNFe& nfe)
{
    // The writer works on this document, so the TNFe has to outlive it and is filled before
    // GerarXml is called.
    auto writer = std::make_unique<TNFeXmlWriter>(nfe);
    TNFeXmlWriterOptions& op = writer->Opcoes();
    op.RetirarAcentos = true;
    op.RetirarEspacos = true;
    op.IdentarXML = false;
    op.NormatizarMunicipios = false;
    op.CamposFatObrigatorios = true;
    op.ForcarGerarTagRejeicao938 = fgtNunca;
    op.ForcarGerarTagRejeicao906 = fgtNunca;
    op.QuebraLinha = "|";
    writer->IdCSRT = 0;
    writer->CSRT.clear();
    return writer;
}

// The writer must have been created for this same nfe. The document is written twice, and a third
// time when authorised, because each stage needs results of the one before.
std::string GerarNFCeAssinada(TNFe& nfe, TNFeXmlWriter& writer, const TCenarioNFCe& cenario)
{
    PreencherNFCe(nfe, cenario);
    writer.GerarXml();
    const std::string rascunho = writer.Document().Xml();

    // What signing stores in the tree.
    const std::string chave = writer.FpChaveNFe;
    // The digest is taken over the whole draft text. The other two values derive from the access
    // key and the issuer's CNPJ, so they repeat for the same scenario.
    nfe.signature.DigestValue = EncodeBase64(Sha1(rascunho));
    nfe.signature.SignatureValue = EncodeBase64(Bytes("assinatura " + chave, 256));
    nfe.signature.X509Certificate = EncodeBase64(Bytes("certificado " + nfe.Emit.CNPJCPF, 1200));

    const bool homologacao = nfe.Ide.tpAmb == taHomologacao;
    const std::string ambiente = homologacao ? "2" : "1";
    std::string entrada = chave + "|2|" + ambiente + "|";
    if (nfe.Ide.tpEmis == teOffLine) {
        const std::string digest = nfe.signature.DigestValue;
        // Offline codes also carry the day of issue, the total and the digest, for example
        // "14|61.18|" and then the hexadecimal. It encodes the Base64 text, not the raw hash: 28
        // characters become 56 digits.
        entrada += FormatDateTime("dd", nfe.Ide.dEmi) + "|" + Valor2(nfe.Total.ICMSTot.vNF) + "|" +
                   Hex(reinterpret_cast<const unsigned char*>(digest.data()), digest.size(), false) + "|";
    }
    // Identifier and code are joined to the input without a separator. The address shows the same
    // input and identifier, then "|" and the hash as 40 upper-case digits.
    const std::string hash = Sha1(entrada + kIdCSC + kCSC);
    const std::string base = homologacao ? "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"
                                         : "https://www.nfce.fazenda.sp.gov.br/qrcode";
    nfe.infNFeSupl.qrCode = base + "?p=" + entrada + kIdCSC + "|" +
                            Hex(reinterpret_cast<const unsigned char*>(hash.data()), hash.size(), true);
    nfe.infNFeSupl.urlChave = homologacao ? "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"
                                          : "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica";
    // The second pass brings in the signature fields and the QR code, which were not set when the
    // draft was written.
    writer.GerarXml();

    if (cenario.Autorizada) {
        TProcNFe& p = nfe.procNFe;
        p.tpAmb = nfe.Ide.tpAmb;
        p.verAplic = "SP_NFCE_PL_009_V400";
        p.chNFe = chave;
        // Received two seconds after issue, at 10:30:17.
        p.dhRecbto = IncSecond(nfe.Ide.dEmi, 2);
        p.nProt = "135250001234567";
        p.digVal = nfe.signature.DigestValue;
        p.cStat = 100;
        p.xMotivo = "Autorizado o uso da NF-e";
        p.Versao = "4.00";
        // The protocol was filled after the last pass, so the text is generated once more to
        // include it.
        writer.GerarXml();
    }
    return writer.Document().Xml();
}

// ------------------------------------------------------------- prefixes

namespace {

const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";
const char* const kNsDSig = "http://www.w3.org/2000/09/xmldsig#";

// True when the element is in the given namespace, compared by address and not by prefix. An
// element without a namespace gives false.
bool NoNamespace(xmlNodePtr n, const char* ns) { return n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns); }

// Moves elements to prefixed declarations of the same namespace address, so the prefix changes and
// the meaning does not. The loop covers siblings and the recursion their children.
void Prefixar(xmlNodePtr n, xmlNsPtr nfe, xmlNsPtr dsig, const std::string& prefixoInf)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        // Reset for each sibling: the prefix of infNFe reaches its descendants but not the
        // elements beside it.
        xmlNsPtr aqui = nfe;
        if (!prefixoInf.empty() && xmlStrEqual(n->name, BAD_CAST "infNFe") && NoNamespace(n, kNsNFe))
            aqui = xmlNewNs(n, BAD_CAST kNsNFe, BAD_CAST prefixoInf.c_str());
        if (NoNamespace(n, kNsNFe)) xmlSetNs(n, aqui);
        if (dsig && NoNamespace(n, kNsDSig)) xmlSetNs(n, dsig);
        Prefixar(n->children, aqui, dsig, prefixoInf);
    }
}

// Drops the default declarations no element is left in.
void SemPadrao(xmlNodePtr n, bool dsig)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        // Walks the links themselves rather than the nodes, so the first declaration is unlinked
        // like the others.
        for (xmlNsPtr* d = &n->nsDef; *d;) {
            if (!(*d)->prefix &&
                (xmlStrEqual((*d)->href, BAD_CAST kNsNFe) || (dsig && xmlStrEqual((*d)->href, BAD_CAST kNsDSig)))) {
                xmlNsPtr fora = *d;
                *d = fora->next;
                fora->next = nullptr;
                xmlFreeNs(fora);
                // The link already points to the next declaration; moving on here would skip it.
                continue;
            }
            d = &(*d)->next;
        }
        SemPadrao(n->children, dsig);
    }
}

}  // namespace

// With prefixes "n" and "i" the result starts n:NFe, i:infNFe, and the contents of infNFe use "i"
// as well. An empty prefixoInf leaves infNFe with the general prefix, and an empty prefixoDSig
// leaves the signature as it was.
std::string ComPrefixo(const std::string& xml, const std::string& prefixoNFe, const std::string& prefixoInf,
                       const std::string& prefixoDSig)
{
    xmlDocPtr doc = ParseXmlText(xml);
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    xmlNsPtr nfe = xmlNewNs(raiz, BAD_CAST kNsNFe, BAD_CAST prefixoNFe.c_str());
    xmlNsPtr dsig = prefixoDSig.empty() ? nullptr : xmlNewNs(raiz, BAD_CAST kNsDSig, BAD_CAST prefixoDSig.c_str());
    Prefixar(raiz, nfe, dsig, prefixoInf);
    SemPadrao(raiz, dsig != nullptr);
    std::string texto;
    const bool ok = EscreverElementoXml(raiz, texto);
    xmlFreeDoc(doc);
    // Thrown after the document is freed, so the failing path does not leak it.
    if (!ok) throw std::runtime_error("ComPrefixo: documento que o escritor não escreve");
    return texto;
}

// ------------------------------------------------------------- schemas

std::string ArquivoXsdNFe(const std::string& arquivo) { return SharedDir() + "schemas/nfe/PL_010_V1.30/" + arquivo; }

namespace {

// Owns one parsed schema per file path, because parsing the schema set costs far more than
// validating a receipt. The lock guards the map, and the schemas are freed when the process ends.
struct TSchemaCache {
    std::mutex lock;
    std::map<std::string, xmlSchemaPtr> schemas;
    ~TSchemaCache()
    {
        for (auto& [path, schema] : schemas) xmlSchemaFree(schema);
    }
};

// Callback for libxml2: ctx must be the vector of strings that collects the messages. Trim removes
// the line break libxml2 ends them with.
void Coletar(void* ctx, xmlErrorPtr err)
{
    if (err && err->message) static_cast<std::vector<std::string>*>(ctx)->push_back(Trim(err->message));
}

}  // namespace

// An empty result means the document is valid. Text that cannot be parsed comes back as a single
// message, while a schema that cannot be loaded is thrown, as it says nothing about the document.
std::vector<std::string> ErrosXsd(const std::string& xml, const std::string& xsd)
{
    static TSchemaCache cache;
    // Held until the function returns, so validations run one at a time.
    std::lock_guard<std::mutex> guard(cache.lock);
    // A reference into the map, so the parsed schema is stored by assigning to it. After a failed
    // parse the entry stays null and the next call tries again.
    xmlSchemaPtr& schema = cache.schemas[xsd];
    if (!schema) {
        std::vector<std::string> erros;
        xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(xsd.c_str());
        xmlSchemaSetParserStructuredErrors(p, Coletar, &erros);
        schema = xmlSchemaParse(p);
        xmlSchemaFreeParserCtxt(p);
        if (!schema) throw std::runtime_error("schema " + xsd + ": " + (erros.empty() ? "?" : erros.front()));
    }
    std::vector<std::string> erros;
    xmlDocPtr doc = nullptr;
    try {
        doc = ParseXmlText(xml);
    } catch (const Exception& e) {
        return {e.Message()};
    }
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(v, Coletar, &erros);
    // The return value is not needed: the callback has put each problem in the list.
    xmlSchemaValidateDoc(v, doc);
    xmlSchemaFreeValidCtxt(v);
    xmlFreeDoc(doc);
    return erros;
}

TFusoDoSistema::TFusoDoSistema(const std::string& tz)
{
    const char* atual = std::getenv("TZ");
    // An unset variable and an empty one are different states, so the flag is kept beside the
    // text.
    FTinha = atual != nullptr;
    if (atual) FAnterior = atual;
    setenv("TZ", tz.c_str(), 1);
    // The C library takes the new zone into account after this call.
    tzset();
}

// Puts back the old value, or removes the variable if there was none. Nested objects must end in
// reverse order, as scopes do, for the first state to return.
TFusoDoSistema::~TFusoDoSistema()
{
    if (FTinha) setenv("TZ", FAnterior.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Saves mode and text but changes just the mode. The text is restored too, so a test may set it
// while the object lives.
TTerminalSaoPaulo::TTerminalSaoPaulo()
    : FModo(TimeZoneConfAtual().ModoDeteccao), FTexto(TimeZoneConfAtual().TimeZoneStr)
{
    TimeZoneConfAtual().ModoDeteccao = tzPCN;
}

TTerminalSaoPaulo::~TTerminalSaoPaulo()
{
    TimeZoneConfAtual().ModoDeteccao = static_cast<TTimeZoneModoDeteccao>(FModo);
    TimeZoneConfAtual().TimeZoneStr = FTexto;
}
