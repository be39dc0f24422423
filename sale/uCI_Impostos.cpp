/*
 * Works out the taxes of one sale item in two passes: codes, bases and rates first, from the
 * product, the request and the cached code tables, then the values computed from them. The steps
 * hand results on through the engine's fields, so their order matters: the ICMS code selects CFOP,
 * rate, base and CEST, and the ICMS value must exist before PIS and COFINS can leave it out of
 * their bases. A caller fills the request, sets Produto, runs Calcular and copies the outcome with
 * CopiaParaItem. Codes that are unknown or marked inactive raise an exception.
 */
#include "sale/uCI_Impostos.h"

#include "platform/db/uClientDataSet.h"
#include "platform/db/uSqlConnection.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBConnection.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uDMTBs.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelProduto.h"
#include "sale/uModelVendaItem.h"

#include <memory>

namespace {

// Standard IBS/CBS rates of the transition years, in percent.
constexpr double kAliqIBSUF = 0.1;
constexpr double kAliqIBSMun = 0;
constexpr double kAliqCBS = 0.9;

// The codes are cast to a wide text so that a longer value finds no row
// instead of failing on the column's size.
const char* const kSqlIBSCBS =
    "SELECT FIRST 1 T.FM_P_RED_IBS, T.FM_P_RED_CBS, T.FM_IND_GTRIBREGULAR "
    "FROM TB030 T INNER JOIN TB009 N ON T.FM_CST_IBS_CBS = N.FN_CST_IBS_CBS "
    "WHERE T.FM_CST_IBS_CBS = CAST(? AS VARCHAR(20)) AND T.FM_CCLASSTRIB = CAST(? AS VARCHAR(20))";

// Q8_NCM is a prefix of the NCM exactly when the NCM lies between the prefix
// filled with zeros and filled with nines; the longest prefix comes first.
const char* const kSqlCEST = "SELECT FIRST 1 Q8_CEST FROM TABNCM_CEST "
                             "WHERE CAST(? AS VARCHAR(20)) BETWEEN RPAD(Q8_NCM, 8, '0') AND RPAD(Q8_NCM, 8, '9') "
                             "ORDER BY Q8_NCM DESC";

// The two look-ups run for every item: prepared once per back-office
// connection (the connection keeps them), their results never kept.
TDataPacket Executa(TDBConnection* conn, const char* sqlText, const TSqlParams& params)
{
    // A missing connection raises, unlike a missing cached table, which Localiza treats as a row
    // not found.
    if (!conn || !conn->getConnection()) throw EDatabaseError("Sem conexão com o banco de dados da retaguarda");
    return conn->getConnection()->Prepared(sqlText).Fetch(params);
}

double Numero(const Variant& v) { return v.IsNull() ? 0 : v.AsDouble(); }

// The cached code tables, positioned on the row of a key. A module not yet
// loaded finds nothing.
TClientDataSet* Localiza(TClientDataSet* TDMTBs::*cache, const char* campo, const Variant& chave)
{
    if (!DMTBs) return nullptr;
    TClientDataSet* cds = DMTBs->*cache;
    if (!cds || !cds->Active()) return nullptr;
    // Locate moves the current row of a shared cache, so the returned dataset stays on this key
    // only until the next look-up in the same table.
    return cds->Locate(campo, chave) ? cds : nullptr;
}

TClientDataSet* TB005(const std::string& codigo) { return Localiza(&TDMTBs::cdsTB005, "I5_COD_CST", Variant(codigo)); }

TClientDataSet* TB003(const std::string& codigo) { return Localiza(&TDMTBs::cdsTB003, "I3_COD_CST", Variant(codigo)); }

std::string Campo(const TClientDataSet& cds, const char* nome) { return cds.FieldByName(nome).AsString(); }

TClientDataSet& TB005Obrigatoria(const std::string& codigo)
{
    TClientDataSet* cds = TB005(codigo);
    if (!cds) throw Exception("CST/CSOSN " + codigo + " Não localizada na tabela TB005");
    return *cds;
}

TClientDataSet& TB005DoICMS(const std::string& codigo)
{
    TClientDataSet* cds = TB005(codigo);
    if (!cds) throw Exception("CST de ICMS [" + codigo + "] inexistente");
    return *cds;
}

// The PIS/COFINS row of a code; imposto is "PIS" or "COFINS".
TClientDataSet& TB003Obrigatoria(const std::string& imposto, const std::string& codigo)
{
    TClientDataSet* cds = TB003(codigo);
    if (!cds) throw Exception("CST de " + imposto + " [" + codigo + "] inexistente");
    return *cds;
}

// The checks a PIS or COFINS code passes before it is taken.
void ValidaCSTPisCofins(const std::string& imposto, const std::string& codigo)
{
    TClientDataSet& cds = TB003Obrigatoria(imposto, codigo);
    // Only an explicit "N" here, or "E" below, refuses the code; a blank flag passes.
    if (Campo(cds, "I3_CST_ATIVO") == "N") throw Exception("CST de " + imposto + " [" + codigo + "] está inativa");
    if (Campo(cds, "I3_TIPO_CFOP") == "E")
        throw Exception("CST de " + imposto + " [" + codigo + "] inválida para saída");
}

bool Tributado(const std::string& imposto, const std::string& codigo)
{
    return Campo(TB003Obrigatoria(imposto, codigo), "I3_TRIBUTADO") == "S";
}

// Company values read at the step that needs them.
double AliquotaInterna() { return emitente ? emitente->AliquotaInterna : 0; }
double AliquotaPIS() { return emitente ? emitente->POPIS : 0; }
double AliquotaCofins() { return emitente ? emitente->POCOFINS : 0; }

bool TerminalNFCe() { return SatEhNFCe(); }

}  // namespace

// The issuer's regime is copied once here, while the internal, PIS and COFINS rates are read from
// the global emitente at the steps that use them.
TCI_Impostos::TCI_Impostos(TDBConnection* conn) : FConexao(conn), FEmitente(emitente.get()) {}

void TCI_Impostos::Rastro(const char* msg)
{
    // The trace file is looked for once per calculation: the engine runs for
    // every item, and each trace line would otherwise look for it again.
    if (FRastro < 0) FRastro = FileExists(ProgramFolder() + "Debug.txt") ? 1 : 0;
    if (FRastro) DebugTXT(msg);
}

// The other field is cleared because getCST_or_CSOSN prefers CST: under Simples Nacional a
// leftover CST would hide the new CSOSN.
void TCI_Impostos::AtribuiCodigoICMS(const std::string& codigo)
{
    if (SimplesNacional()) {
        ICMS_Proprio.CSOSN = codigo;
        ICMS_Proprio.CST.clear();
    } else {
        ICMS_Proprio.CST = codigo;
        ICMS_Proprio.CSOSN.clear();
    }
}

// CompletaCampos goes first because it refuses a null Produto and fills what the rest reads. The
// accounting value must precede the law 12741 and IBS/CBS steps, which use it as their base. Each
// item needs a new engine: CEST, the accounts and the IBS/CBS rates are written only under
// conditions, so an earlier item's values could remain.
void TCI_Impostos::Calcular()
{
    Rastro("Inicio TCI_Impostos.Calcular");
    CompletaCampos();
    Calcula_Valor_Contabil();
    Calcula_ICMS_Valor();
    Calcula_PIS_Valor();
    Calcula_Cofins_Valor();
    Calcula_IdxLei12741();
    Calcula_IBSCBS();
    Rastro("Fim TCI_Impostos.Calcular");
}

void TCI_Impostos::CompletaCampos()
{
    Rastro("Inicio TCI_Impostos.CompletaCampos");
    if (!Produto) throw Exception("Para Calcular os impostos informe o produto");
    ICMS_Proprio.Orig = Produto->B8_J3_COD_ORIGEM;
    // The order carries data: the merchandise value feeds the three bases, the reduction must be
    // known before the ICMS base, the NCM before the CEST and the CFOP before the accounts.
    Preenche_VlMercadorias();
    Preenche_CST_CSOSN();
    Preenche_NCM();
    Preenche_CFOP();
    Preenche_ICMS_Aliquota();
    Preenche_ICMS_BASE_REDUCAO();
    Preenche_ICMS_Base();
    Preenche_CST_Pis();
    Preenche_Base_Pis();
    Preenche_AliqPis();
    Preenche_CST_Cofins();
    Preenche_Base_Cofins();
    Preenche_AliqCofins();
    Preenche_CEST();
    Preenche_PlanoDeContas();
    Rastro("Fim TCI_Impostos.CompletaCampos");
}

// Cut, not rounded: 1.5 x 3.33 = 4.995 gives 4.99, while VL_Contabil keeps the 4.995.
void TCI_Impostos::Preenche_VlMercadorias() { VL_Mercadorias = TruncVal(Solicitacao.QTD * Solicitacao.Vl_Unitario, 2); }

// The product's code is stored first to find its TB005 row. When that row names a code for the
// point of sale, that code replaces it and the later steps look up the replacement. The swap
// happens once: the replacement's own I5_CST_CSOSN_PDV is not followed.
void TCI_Impostos::Preenche_CST_CSOSN()
{
    AtribuiCodigoICMS(Produto->B8_I5_COD_CST_ICMS);
    const std::string codigo = ICMS_Proprio.getCST_or_CSOSN();
    TClientDataSet& cds = TB005Obrigatoria(codigo);
    const std::string pdv = Campo(cds, "I5_CST_CSOSN_PDV");
    if (!pdv.empty()) AtribuiCodigoICMS(pdv);
}

void TCI_Impostos::Preenche_NCM() { NCM = Produto->PROCLASS; }

void TCI_Impostos::Preenche_CFOP()
{
    Rastro("Inicio TCI_Impostos.Preenche_CFOP");
    // In the CFOP table 5101 is the sale of own production and 5102 the resale of bought goods.
    // This default gives way to a CFOP set on the ICMS code's row.
    const std::string padrao = (Produto->TP_REG == 4 || Produto->TP_REG == 8) ? "5101" : "5102";
    const std::string codigo = ICMS_Proprio.getCST_or_CSOSN();
    TClientDataSet& cds = TB005Obrigatoria(codigo);
    if (Campo(cds, "I5_CST_ATIVO") == "N") throw Exception("CST/CSOSN " + codigo + " inativa");
    const std::string cfop = Campo(cds, "I5_CFOP_PDV");
    CFOP = cfop.empty() ? padrao : cfop;
    Rastro("Fim TCI_Impostos.Preenche_CFOP");
}

// A rate needs a taxed code and a CRT above 1, so Simples Nacional (1) and a missing company (0)
// keep zero. The product's own rate wins over the company's. Off NFC-e, 18 with a reduction of 50
// becomes 9.00; an NFC-e keeps 18.00 and shrinks the base instead.
void TCI_Impostos::Preenche_ICMS_Aliquota()
{
    TClientDataSet& cds = TB005DoICMS(ICMS_Proprio.getCST_or_CSOSN());
    ICMS_Proprio.pICMS = 0;
    if (Campo(cds, "I5_TRIBUTADO") == "S" && FEmitente.CRT > 1) {
        ICMS_Proprio.pICMS = Produto->PROICMSDIF > 0 ? FM(Produto->PROICMSDIF, 2) : FM(AliquotaInterna(), 2);
        // A SAT coupon has no base reduction: the reduction lowers the rate.
        if (!TerminalNFCe() && Produto->PROREDUZICMS > 0)
            ICMS_Proprio.pICMS = FM((1 - Produto->PROREDUZICMS / 100) * ICMS_Proprio.pICMS, 2);
    }
    if (!TerminalNFCe()) ICMS_Proprio.pReduz = 0;
}

// Fills the reduction only on an NFC-e terminal, for Preenche_ICMS_Base to apply. Elsewhere the
// rate step has already used it, and a value here would record a base reduction that was not made.
void TCI_Impostos::Preenche_ICMS_BASE_REDUCAO()
{
    ICMS_Proprio.pReduz = 0;
    if (TerminalNFCe() && Produto->PROREDUZICMS > 0) ICMS_Proprio.pReduz = FM(Produto->PROREDUZICMS, 2);
}

void TCI_Impostos::Preenche_ICMS_Base()
{
    Rastro("Inicio TCI_Impostos.Preenche_ICMS_Base");
    TClientDataSet& cds = TB005DoICMS(ICMS_Proprio.getCST_or_CSOSN());
    double base = 0;
    if (Campo(cds, "I5_TRIBUTADO") == "S" && FEmitente.CRT >= 2)
        base = VL_Mercadorias - Solicitacao.Vl_Desconto + Solicitacao.Vl_Acrescimo + Solicitacao.vl_Despesas;
    if (base > 0 && ICMS_Proprio.pReduz > 0 && TerminalNFCe()) base = base - FM(base * ICMS_Proprio.pReduz / 100, 2);
    ICMS_Proprio.vBC = FM(base, 2);
    Rastro("Fim TCI_Impostos.Preenche_ICMS_Base");
}

// PIS and COFINS share one product code and differ only in the error text. PIS.CST is set after
// the checks because the base and rate steps look that code up again.
void TCI_Impostos::Preenche_CST_Pis()
{
    const std::string codigo = Produto->CST_PISCOFINS;
    ValidaCSTPisCofins("PIS", codigo);
    PIS.CST = codigo;
}

void TCI_Impostos::Preenche_Base_Pis()
{
    PIS.vBC =
        Tributado("PIS", PIS.CST) ? FM(VL_Mercadorias - Solicitacao.Vl_Desconto + Solicitacao.Vl_Acrescimo, 2) : 0;
}

void TCI_Impostos::Preenche_AliqPis() { PIS.pPIS = Tributado("PIS", PIS.CST) ? FM(AliquotaPIS(), 2) : 0; }

void TCI_Impostos::Preenche_CST_Cofins()
{
    const std::string codigo = Produto->CST_PISCOFINS;
    ValidaCSTPisCofins("COFINS", codigo);
    Cofins.CST = codigo;
}

void TCI_Impostos::Preenche_Base_Cofins()
{
    Cofins.vBC = Tributado("COFINS", Cofins.CST)
                     ? FM(VL_Mercadorias - Solicitacao.Vl_Desconto + Solicitacao.Vl_Acrescimo, 2)
                     : 0;
}

void TCI_Impostos::Preenche_AliqCofins()
{
    Cofins.pCofins = Tributado("COFINS", Cofins.CST) ? FM(AliquotaCofins(), 2) : 0;
}

// A CEST is filled only when the ICMS code's row asks for it. The product's own comes first, then
// the table by NCM: 22021000 matches a Q8_NCM of 2202, whose span runs from 22020000 to 22029999.
// No match leaves it empty.
void TCI_Impostos::Preenche_CEST()
{
    Rastro("Inicio TCI_Impostos.Preenche_CEST");
    const std::string codigo = ICMS_Proprio.getCST_or_CSOSN();
    TClientDataSet* cds = TB005(codigo);
    if (!cds) throw Exception("A cst/csosn " + codigo + " não localizada na tabela TB005");
    if (Campo(*cds, "I5_GRAVA_CEST_NFE") == "S") {
        CEST = Produto->B8_CEST;
        if (CEST.empty()) {
            const TDataPacket p = Executa(FConexao, kSqlCEST, {TSqlParam{"", Variant(SomenteNumero(NCM))}});
            if (!p.Rows.empty() && !p.Rows[0][0].IsNull()) CEST = p.Rows[0][0].AsString();
        }
    }
    Rastro("Fim TCI_Impostos.Preenche_CEST");
}

// The CFOP's row chooses the source of the three accounts by its C4_CONAPELIDO alone: when filled,
// the three come from that row, even if the PIS or COFINS one is blank; when blank, they come from
// the product. Without a row they stay as they were. CONNOME follows the account chosen.
void TCI_Impostos::Preenche_PlanoDeContas()
{
    Rastro("Inicio TCI_Impostos.Preenche_PlanoDeContas");
    // NATCOD is numeric: a CFOP that is not a number has no nature.
    const int natcod = StrToIntDef(CFOP, -1);
    TClientDataSet* nat = natcod >= 0 ? Localiza(&TDMTBs::cdsNATOPE, "NATCOD", Variant(natcod)) : nullptr;
    if (nat) {
        const std::string apelido = Campo(*nat, "C4_CONAPELIDO");
        if (!apelido.empty()) {
            CONAPELIDO = apelido;
            CONAPELIDO_PIS = Campo(*nat, "C4_CONAPELIDO_PIS");
            CONAPELIDO_COFINS = Campo(*nat, "C4_CONAPELIDO_COFINS");
        } else {
            CONAPELIDO = Produto->B8_CONAPELIDO;
            CONAPELIDO_PIS = Produto->B8_CONAPELIDO_PIS;
            CONAPELIDO_COFINS = Produto->B8_CONAPELIDO_COFINS;
        }
    }
    if (!CONAPELIDO.empty()) {
        if (TClientDataSet* con = Localiza(&TDMTBs::cdsCadCon, "CONAPELIDO", Variant(CONAPELIDO)))
            CONNOME = Campo(*con, "CONNOME");
    }
    Rastro("Fim TCI_Impostos.Preenche_PlanoDeContas");
}

void TCI_Impostos::Calcula_Valor_Contabil()
{
    VL_Contabil = Solicitacao.QTD * Solicitacao.Vl_Unitario - Solicitacao.Vl_Desconto + Solicitacao.Vl_Acrescimo;
}

void TCI_Impostos::Calcula_ICMS_Valor()
{
    ICMS_Proprio.vICMS = ICMS_Proprio.vBC > 0 ? FM(FM(ICMS_Proprio.pICMS, 2) * ICMS_Proprio.vBC / 100, 2) : 0;
}

void TCI_Impostos::Calcula_PIS_Valor()
{
    if (PIS.CST == "01" && !SimplesNacional()) {
        if (Excluir_Icms_BC_PISCofins) PIS.vBC = PIS.vBC - ICMS_Proprio.vICMS;
        PIS.vPIS = FM(PIS.vBC / 100 * PIS.pPIS, 2);
    } else {
        PIS.vPIS = 0;
        PIS.vBC = 0;
        PIS.pPIS = 0;
    }
}

// Follows the same rule as PIS and subtracts the same vICMS from its own base, so neither tax
// depends on the other.
void TCI_Impostos::Calcula_Cofins_Valor()
{
    if (Cofins.CST == "01" && !SimplesNacional()) {
        if (Excluir_Icms_BC_PISCofins) Cofins.vBC = Cofins.vBC - ICMS_Proprio.vICMS;
        Cofins.vCofins = FM(Cofins.vBC / 100 * Cofins.pCofins, 2);
    } else {
        Cofins.vCofins = 0;
        Cofins.vBC = 0;
        Cofins.pCofins = 0;
    }
}

void TCI_Impostos::Calcula_IdxLei12741()
{
    // The rate keeps four decimals as a fraction, two as a percentage: 13.45 becomes 0.1345, which
    // on 200.00 gives 26.90.
    auto valor = [this](double aliquota) { return FM(FM(aliquota / 100, 4) * VL_Contabil, 2); };
    Vl_AproximadoDosTributos_Municipal = valor(Produto->AliqLei12741_Municipal);
    Vl_AproximadoDosTributos_Estadual = valor(Produto->AliqLei12741_Estadual);
    Vl_AproximadoDosTributos_Federal = valor(Produto->AliqLei12741_Federal);
    Vl_AproximadoDosTributos_Lei12741 = FM(
        Vl_AproximadoDosTributos_Municipal + Vl_AproximadoDosTributos_Estadual + Vl_AproximadoDosTributos_Federal, 2);
}

// Reads the reductions of the request's classification, chooses the rates, then applies them to
// the accounting value. A classification not found counts as no reduction. With 200.00 and both
// reductions at 60, the state rate is 0.1 x 0.4 = 0.04 and the CBS rate 0.9 x 0.4 = 0.36, so
// VIBSUF is 0.08 and VCBS 0.72.
void TCI_Impostos::Calcula_IBSCBS()
{
    double redIBS = 0, redCBS = 0;
    int regular = 0;
    const TDataPacket p = Executa(
        FConexao, kSqlIBSCBS,
        {TSqlParam{"", Variant(Solicitacao.CST_IBSCBS)}, TSqlParam{"", Variant(Solicitacao.CCLASSTRIB_IBSCBS)}});
    if (!p.Rows.empty()) {
        redIBS = Numero(p.Rows[0][0]);
        redCBS = Numero(p.Rows[0][1]);
        regular = p.Rows[0][2].IsNull() ? 0 : p.Rows[0][2].AsInteger();
    }

    // Without code "000" or a reduction the rates stay zero, and the values and the base below end
    // at zero as well.
    if (Solicitacao.CST_IBSCBS == "000" || redIBS + redCBS > 0) {
        // A non-zero indicator sets the nominal rate to 0; the effective rate is still worked out
        // when there is a reduction.
        PIBSUF = regular == 0 ? FM(kAliqIBSUF, 2) : 0;
        if (redIBS > 0) {
            PIBSREDALIQUF = FM(redIBS, 2);
            PIBSREDALIQEFETIVAUF = FM((1 - redIBS / 100) * kAliqIBSUF, 2);
        }
        PIBSMUN = kAliqIBSMun;
        if (redIBS > 0) {
            PIBSREDALIQMUN = FM(redIBS, 2);
            PIBSREDALIQEFETIVAMUN = (1 - redIBS / 100) * kAliqIBSMun;
        }
        PCBS = regular == 0 ? kAliqCBS : 0;
        if (redCBS > 0) {
            PCBSREDALIQ = FM(redCBS, 2);
            PCBSREDALIQEFETIVA = FM((1 - redCBS / 100) * kAliqCBS, 2);
        }
    }

    VBC_IBSCBS = VL_Contabil;
    const double aliqUF = PIBSREDALIQUF > 0 ? PIBSREDALIQEFETIVAUF : PIBSUF;
    VIBSUF = FM(VBC_IBSCBS * (aliqUF / 100), 2);
    const double aliqMun = PIBSREDALIQMUN > 0 ? PIBSREDALIQEFETIVAMUN : PIBSMUN;
    VIBSMUN = FM(VBC_IBSCBS * (aliqMun / 100), 2);
    VIBS = FM(VIBSUF + VIBSMUN, 2);
    const double aliqCBS = PCBSREDALIQ > 0 ? PCBSREDALIQEFETIVA : PCBS;
    VCBS = FM(VBC_IBSCBS * (aliqCBS / 100), 2);

    // With no IBS value left, the reductions are cleared too, so the item does not report a
    // reduction of nothing; the nominal PIBSUF and PIBSMUN stay.
    if (VIBSUF == 0 && VIBSMUN == 0) {
        PIBSREDALIQUF = PIBSREDALIQEFETIVAUF = VIBSUF = 0;
        PIBSREDALIQMUN = PIBSREDALIQEFETIVAMUN = VIBSMUN = 0;
        VIBS = 0;
    }
    if (VCBS == 0) PCBSREDALIQ = PCBSREDALIQEFETIVA = VCBS = 0;
    if (VIBS + VCBS == 0) VBC_IBSCBS = 0;
}

// Discount and surcharge go in as they stand: the engine applies them once to the whole line and
// does not multiply them by the quantity. vl_Despesas is not taken from the item and keeps what it
// held.
void TCI_Impostos::PreencheSolicitacao(const TVendaItem& item, int CliCod)
{
    Solicitacao.ProCod = item.CODPROD;
    Solicitacao.Vl_Unitario = item.VALORUNI;
    Solicitacao.QTD = item.QTDE;
    Solicitacao.Vl_Desconto = item.DESCTUNI;
    Solicitacao.Vl_Acrescimo = item.ACRESUNI;
    Solicitacao.CliCod = CliCod;
    Solicitacao.CST_IBSCBS = item.C3_CST_IBSCBS;
    Solicitacao.CCLASSTRIB_IBSCBS = item.C3_CCLASSTRIB_IBSCBS;
}

void TCI_Impostos::CopiaParaItem(TVendaItem& item) const
{
    // The origin character followed by the code: "0" and "60" give "060".
    item.CST_ICMS = ICMS_Proprio.Orig + ICMS_Proprio.getCST_or_CSOSN();
    item.CFOP = CFOP;
    item.C3_NCM = NCM;
    item.C3_CEST = CEST;
    item.CST_PISCOFINS = PIS.CST;
    // The rate in hundredths of a percent, in at least four digits: 18 is written "1800" and 7
    // "0700".
    item.ALIQ_ICMS = FormatFloat("0000", ICMS_Proprio.pICMS * 100);
    item.C3_VL_BC_ICMS = ICMS_Proprio.vBC;
    item.C3_REDUCAO_BC_ICMS = ICMS_Proprio.pReduz;
    item.VAL_ICMS = ICMS_Proprio.vICMS;
    // The ICMS taken off the PIS/COFINS bases, for the back office's books.
    item.C3_PISCOFINS_VICMS_EXCLUIDO =
        Excluir_Icms_BC_PISCofins && PIS.vPIS + Cofins.vCofins > 0 ? ICMS_Proprio.vICMS : 0;
    item.VL_BC_PIS = PIS.vBC;
    item.VL_PIS = PIS.vPIS;
    item.ALIQ_PIS = PIS.pPIS;
    item.VL_BC_COFINS = Cofins.vBC;
    item.VL_COFINS = Cofins.vCofins;
    item.ALIQ_COFINS = Cofins.pCofins;
    item.M_VTOTALTRIB = Vl_AproximadoDosTributos_Lei12741;
    item.M_VTOTALTRIB_ESTADUAL = Vl_AproximadoDosTributos_Estadual;
    item.M_VTOTALTRIB_MUNICIPAL = Vl_AproximadoDosTributos_Municipal;
    item.M_VTOTALTRIB_FEDERAL = Vl_AproximadoDosTributos_Federal;
    item.C3_CONAPELIDO = CONAPELIDO;
    item.C3_CONNOME = CONNOME;
    item.C3_CONAPELIDO_PIS = CONAPELIDO_PIS;
    item.C3_CONAPELIDO_COFINS = CONAPELIDO_COFINS;
    item.C3_VL_TOTAL_BRUTO = VL_Mercadorias;
    item.TOTALITEM = VL_Contabil;
    item.C3_VBC_IBSCBS = VBC_IBSCBS;
    item.C3_PIBSUF = PIBSUF;
    item.C3_PIBSREDALIQUF = PIBSREDALIQUF;
    item.C3_PIBSREDALIQEFETIVAUF = PIBSREDALIQEFETIVAUF;
    item.C3_VIBSUF = VIBSUF;
    item.C3_PIBSMUN = PIBSMUN;
    item.C3_PIBSREDALIQMUN = PIBSREDALIQMUN;
    item.C3_PIBSREDALIQEFETIVAMUN = PIBSREDALIQEFETIVAMUN;
    item.C3_VIBSMUN = VIBSMUN;
    item.C3_VIBS = VIBS;
    item.C3_PCBS = PCBS;
    item.C3_PCBSREDALIQ = PCBSREDALIQ;
    item.C3_PCBSREDALIQEFETIVA = PCBSREDALIQEFETIVA;
    item.C3_VCBS = VCBS;
}
