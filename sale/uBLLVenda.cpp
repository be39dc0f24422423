/*
 * Drives a sale from opening to completion: it creates the sale, adds and taxes items, shares
 * discounts, takes payments and records the result. The TVenda passed in holds the state, and its
 * totals are derived values that Totalizar rebuilds from the items and payments after each change.
 * Sales are stored in the local database, while clients, seller limits and product data come from
 * the back office. The open cash session and the logged operator are read from globals, so both
 * must be set before a sale is opened.
 */
#include "sale/uBLLVenda.h"

#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"
#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCaixaMovimento.h"
#include "sale/uBLLProduto.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uCI_Impostos.h"
#include "sale/uCaixaDaInstalacao.h"
#include "sale/uConclusaoVenda.h"
#include "sale/uDMTBs.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelCarteira.h"
#include "sale/uModelCliente.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelUsuario.h"

#include <cmath>

namespace {

const char* const kCR = "\r";
const char* const kMascaraValor = "###,##0.00";

// Cancelled items stay in the sale's list, so code that sums or shares values has to filter with
// this.
bool Vivo(const TVendaItem* item) { return !item->Cancelado(); }

// FM(x, 2) without its text round trip, for the totals that run over every
// item of the sale. Away from a half cent the nearest cent is the same value
// FM reads back; near one (and for huge values) FM itself decides.
double FM2(double x)
{
    // The small shift makes an exact half cent go up: 1.235 becomes 123.50001 cents, whose
    // fraction is above one half, and gives 1.24; 1.234 gives 1.23.
    const double centavos = (x + 0.0000001) * 100;
    if (std::fabs(centavos) < 1e13) {
        const double inteiro = std::floor(centavos);
        const double fracao = centavos - inteiro;
        if (std::fabs(fracao - 0.5) > 1e-6) return (fracao < 0.5 ? inteiro : inteiro + 1) / 100;
    }
    return FM(x, 2);
}

// The reference points into the global configuration, so it must not be kept beyond the session
// held there.
const TCaixaControle& SessaoAberta()
{
    if (!configuracao || !configuracao->CaixaControle()) throw Exception("Caixa Fechado");
    return *configuracao->CaixaControle();
}

}  // namespace

// ====================================================================== object

TBLLVenda::TBLLVenda(TDBConnection* pConnectionLocalSat, TDBConnection* pConnectionZIRADodu)
    : TBaseBLL(&TVenda::ClassInfo(), pConnectionLocalSat, usuarioLogado ? usuarioLogado->USUOPID : ""),
      FConnectionZIRADodu(pConnectionZIRADodu),
      FConnectionZIRADoduDestino(nullptr),
      FConnectionLocalSat(pConnectionLocalSat)
{
    if (DMConexao) FConnectionZIRADoduDestino = DMConexao->GetZIRADoduDestinoConnection();
    // Without a separate destination connection, sale numbers are checked against the ordinary
    // back-office connection.
    if (!FConnectionZIRADoduDestino) FConnectionZIRADoduDestino = FConnectionZIRADodu;

    FBLLVendaArquivos = std::make_unique<TBLLVendaArquivo>(FConnectionLocalSat, FConnectionZIRADodu);
    FBLLProduto = std::make_unique<TBLLProduto>(FConnectionLocalSat, FConnectionZIRADodu, FUsuario);

    // The back office's commission tool: parameter 125 is its folder.
    std::string pasta = parametros ? parametros->GetString(125) : "";
    if (!pasta.empty()) {
        // The back office writes Windows folders; either separator ends one.
        if (pasta.back() != '\\' && pasta.back() != '/') pasta += '/';
        FRUVIdir = pasta + "ruvidir.exe";
        // A missing tool does not stop the sale object from being built: it is logged, and the
        // empty FRUVIdir marks it as unavailable.
        if (!FileExists(FRUVIdir)) {
            GravaLogTXT("Arquivo " + FRUVIdir + " não localizado, configure o parâmetro 125 no KIVO-Corp");
            FRUVIdir.clear();
        }
    }
    parametro73 = parametros ? parametros->GetString(73) : "";
}

// Defined here, where TBLLVendaArquivo and TBLLProduto are complete types, which unique_ptr needs
// to destroy them.
TBLLVenda::~TBLLVenda() = default;

// ============================================================ opening a sale

std::unique_ptr<TVenda> TBLLVenda::NovaVenda(int pCliCod)
{
    Excluir_Icms_BC_PISCofins = parametros && parametros->GetBoolean(319);
    if (!configuracao || !configuracao->CaixaAberto) throw Exception("Caixa Fechado");
    const TCaixaControle& sessao = SessaoAberta();

    // The whole part of a date-time is the day, so both sides are cut to it. With Parametro65 on,
    // a session opened at 22:00 refuses new sales from midnight on, though only two hours have
    // passed.
    const TDateTime hoje = std::floor(FConnectionLocalSat->getCurrentDate());
    if (configuracao->Parametro65 && hoje > std::floor(sessao.S1_DATA_ABERTURA))
        throw Exception("Data da abertura do caixa [" + FormatDateTime("dd/mm/yyyy", sessao.S1_DATA_ABERTURA) +
                        "] inferior a data corrente");

    auto venda = std::make_unique<TVenda>();
    venda->STCOD = StatusVenda::Digitando;
    venda->DTVENDA = hoje;
    venda->HRVENDA = FConnectionLocalSat->GetCurrentTime();
    // Runs before a number is chosen and before anything is saved, so a missing client stops the
    // opening without a trace in the database.
    TrocarCliente(pCliCod, venda.get());
    venda->NCAIXA = caixaPDV ? caixaPDV->NrCaixa : 0;
    venda->VENDEDOR = usuarioLogado ? usuarioLogado->VND_COD : 0;
    venda->CTRLABERTURA = sessao.S1_ID;
    venda->SITREG = "P";
    venda->NOPERADORCX = usuarioLogado ? usuarioLogado->USUNRO : 0;
    venda->Desconto_Previsto_No_Fechamento = 0;
    // Numbers the back office already holds under this terminal's number
    // are passed over: a posting never replaces another installation's sale.
    venda->NVENDA = NumeroDaNovaVenda(FConnectionLocalSat, FConnectionZIRADoduDestino, venda->NCAIXA);
    // The sale is written at once, still without items; if Save reports false, the new object is
    // dropped with the exception.
    if (!Save(venda.get())) throw EAbort();
    return venda;
}

void TBLLVenda::TrocarCliente(int pCliCod, TVenda* pVenda)
{
    // The client takes part in each item's tax calculation, so changing it is allowed only while
    // there are no items to recalculate.
    if (pVenda->Itens.Count() > 0) throw Exception("Não é permitido a troca do cliente. Esta venda já possui itens.");
    const int padrao = emitente ? emitente->DEFAULT_CLICOD : 0;
    // A code of 0 or below asks for the company's default client.
    const int codigo = pCliCod > 0 ? pCliCod : padrao;
    if (codigo == 0) throw Exception("Escolha um cliente ou configure o cliente padrão");
    std::unique_ptr<TCliente> cliente = TFactorySQL::Load<TCliente>(codigo, FConnectionZIRADodu);
    if (!cliente) throw Exception("Cliente código " + std::to_string(codigo) + " não localizado");
    pVenda->CODCLIE = codigo;
    pVenda->NOMCLIE = cliente->CLINOME;
    pVenda->CLICGC = cliente->CLICGC;
    // The coupon's identification fields are filled only for a client other than the default one.
    if (codigo != padrao) {
        pVenda->C2_CPF_CNPJ_PAULISTA = cliente->CLICGC;
        pVenda->NOMENFPAULISTA = cliente->CLINOME;
    }
    pVenda->Cliente = std::move(cliente);
    if (pVenda->NOMCLIE.size() < 2)
        throw Exception("O nome do cliente não pode ser [" + pVenda->NOMCLIE + "], deve ter pelo menos dois digitos");
}

// ===================================================================== items

void TBLLVenda::AdicionaItem(std::unique_ptr<TProduto>& pProduto, double pQTD, double pValorDesconto, TVenda* pVenda,
                             double pValorUnitario, const std::string& entrega_ou_retira)
{
    // On success the sale owns the product and pProduto comes back empty; on any exception the
    // caller still has it. The method changes the sale in memory only, and saving is left to the
    // caller.
    if (!pProduto) throw Exception("Para adicionar um item informe o produto");
    TProduto& produto = *pProduto;
    if (pVenda->STCOD != StatusVenda::Digitando)
        throw Exception("Para adicionar mais um item na venda ela deve estar com status igual à 10 (Em digitação)");
    if (!TemDuasCasasDecimais(pValorUnitario))
        throw Exception("O valor unitário do item (" + produto.ProRef + ") deve ter duas casas decimais");
    DebugTXT("Inicio de Adiciona Item");
    if (!(pValorUnitario > 0)) throw Exception("Produto sem preço");
    // Written as a negated comparison so that a NaN quantity is refused along with zero and
    // negative ones.
    if (!(pQTD > 0)) throw Exception("Quantidade Inválida");
    if (pQTD > QTDMaximaPermitida)
        throw Exception("Quantidade excede o máximo permitido que é de [" +
                        FormatFloat("###,###,##0.######", QTDMaximaPermitida) + "]");
    if (produto.INATIVO) throw Exception("Produto Inativo");
    if (produto.BLOQVEN) throw Exception("Produto está bloqueado no cadastro de Produtos");
    if (produto.FabricanteBloqueado) throw Exception("Fabricante deste produto esta bloqueado para venda");
    if (produto.GrupoBloqueado) throw Exception("Grupo deste produto esta bloqueado para venda");

    // Decimal places of the quantity as typed: a digit beyond what the unit
    // takes is refused here, not rounded away for the fiscal device to
    // refuse the coupon later.
    const int casas = CasasDecimais(pQTD);
    // A quantity of 1.255 has three places and is refused for a unit with Casadec 2; 1.25 passes.
    if (casas > produto.Casadec)
        throw Exception("Quantidade de casas decimais [" + std::to_string(casas) + "] não permitida para a unidade [" +
                        produto.ProUni + "] da Referencia [" + produto.ProRef + "]");

    pVenda->STCOD = StatusVenda::Digitando;
    const TCaixaControle& sessao = SessaoAberta();

    auto item = std::make_unique<TVendaItem>();
    item->SEQ = pVenda->GetNewSeqItem();
    item->DTVENDA = pVenda->DTVENDA;
    item->NVENDA = pVenda->NVENDA;
    item->NCAIXA = pVenda->NCAIXA;
    item->CTRLABERTURA = sessao.S1_ID;
    item->CODPROD = produto.ProCod;
    item->C3_PROREF = produto.ProRef;
    item->CODBARRA = produto.ProOri;
    item->DESCR = produto.ProNome;
    item->QTDE = pQTD;
    item->QTDVENDA = pQTD;
    item->CUSTOUNI = produto.ProCusto;
    item->CUSTOTOT = item->CUSTOUNI * item->QTDE;
    item->VALORUNI = pValorUnitario;
    item->C3_VDESC = pValorDesconto;
    item->UNVENDA = produto.ProUni;
    item->C3_ENTREGA_RETIRA = entrega_ou_retira;
    item->C3_CST_IBSCBS = produto.B8_FN_CST_IBS_CBS;
    // Without a row for the product's B8_FM_ID, the classification code is left as the new item
    // has it.
    if (DMTBs && DMTBs->cdsTB030 && DMTBs->cdsTB030->Locate("FM_ID", Variant(produto.B8_FM_ID)))
        item->C3_CCLASSTRIB_IBSCBS = DMTBs->cdsTB030->FieldByName("FM_CCLASSTRIB").AsString();

    // The item borrows the caller's product until it is in the sale.
    item->Produto = std::move(pProduto);
    try {
        // The order matters: the line amounts are brought up to date before the tax calculation,
        // and ValidarItem comes last because it checks the NCM, CST and CFOP, which this method
        // does not fill itself and which come from the calculation.
        TotalizaItem(item.get());
        CalculaImpostoDoItem(item.get(), pVenda->CODCLIE);
        ValidarItem(item.get());
    } catch (...) {
        pProduto = std::move(item->Produto);
        throw;
    }
    // Only a fully calculated and validated item reaches the list, so a refused one never counts
    // in the totals.
    pVenda->UltimoItem = pVenda->Itens.Add(std::move(item));
    Totalizar(pVenda);
}

void TBLLVenda::TotalizaItem(TVendaItem* pItem)
{
    // TOTALITEM is the gross line value and DESCTUNI the discount of the whole line, not of one
    // unit. For 3 units at 9.99 with an own discount of 1.00 and a shared one of 0.50, TOTALITEM
    // is 29.97 and DESCTUNI 1.50.
    pItem->DESCTUNI = FM2(pItem->C3_VDESC + pItem->C3_VRATDESC);
    pItem->TOTALITEM = FM2(pItem->QTDE * pItem->VALORUNI);
    pItem->CUSTOTOT = FM2(pItem->QTDE * pItem->CUSTOUNI);
    pItem->M_VTOTALTRIB =
        FM2(pItem->M_VTOTALTRIB_ESTADUAL + pItem->M_VTOTALTRIB_MUNICIPAL + pItem->M_VTOTALTRIB_FEDERAL);
}

void TBLLVenda::Totalizar(TVenda* pVenda)
{
    TVenda& v = *pVenda;
    // Everything summed below starts from zero, so this can be called as often as needed without
    // counting anything twice. A total added to the sale must be cleared here too.
    v.VALTOTMERC = v.C2_VCFELEI12741 = v.C2_VTOTALTRIB_FEDERAL = v.C2_VTOTALTRIB_ESTADUAL = 0;
    v.C2_VTOTALTRIB_MUNICIPAL = v.VALACRES = v.VALTOTAL = v.VALDESCT = v.TOTDESCTITENS = 0;
    v.TOTRECEBIDO = v.VALTROCO = v.C2_VALSAQUE = v.CUSTOTOT = 0;
    v.C2_VBC_IBSCBS = v.C2_VIBSUF = v.C2_VIBSMUN = v.C2_VIBS = v.C2_VCBS = 0;
    v.QTITENS = v.Itens.Count();
    v.QTITENSCANC = 0;
    for (TVendaItem* item : v.Itens) {
        TotalizaItem(item);
        // A cancelled item counts in QTITENS and QTITENSCANC but adds no value, cost or tax.
        if (!Vivo(item)) {
            ++v.QTITENSCANC;
            continue;
        }
        v.VALTOTMERC += item->VALORUNI * item->QTDE;
        v.VALDESCT += item->DESCTUNI;
        v.VALACRES += item->ACRESUNI;
        v.TOTDESCTITENS += item->C3_VDESC;
        // The net value of the line: 29.97 gross less 1.50 of discounts adds 28.47 to the sale.
        v.VALTOTAL += item->TOTALITEM - item->DESCTUNI + item->ACRESUNI;
        v.CUSTOTOT += item->CUSTOTOT;
        v.C2_VCFELEI12741 += item->M_VTOTALTRIB;
        v.C2_VTOTALTRIB_FEDERAL += item->M_VTOTALTRIB_FEDERAL;
        v.C2_VTOTALTRIB_ESTADUAL += item->M_VTOTALTRIB_ESTADUAL;
        v.C2_VTOTALTRIB_MUNICIPAL += item->M_VTOTALTRIB_MUNICIPAL;
        v.C2_VBC_IBSCBS += item->C3_VBC_IBSCBS;
        v.C2_VIBSUF += item->C3_VIBSUF;
        v.C2_VIBSMUN += item->C3_VIBSMUN;
        v.C2_VIBS += item->C3_VIBS;
        v.C2_VCBS += item->C3_VCBS;
    }
    for (TPagamento* pag : v.Pagamentos) {
        // VALOR is what was handed over, change included: 50.00 paid for a sale of 42.50 adds
        // 50.00 here and 7.50 to VALTROCO.
        v.TOTRECEBIDO += pag->VALOR;
        v.C2_VALSAQUE += pag->SAQUE;
        v.VALTROCO += pag->TROCO;
    }
}

void TBLLVenda::CalculaImpostoDoItem(TVendaItem* pItem, int pCodCli)
{
    // An item that has no product attached gets it from the cache here; one that has it keeps the
    // same object.
    if (!pItem->Produto) pItem->Produto = FBLLProduto->LoadProduto(pItem->CODPROD);
    TCI_Impostos impostos(FConnectionZIRADodu);
    // The calculator only borrows the product, which stays owned by the item and must live until
    // the results are copied.
    impostos.Produto = pItem->Produto.get();
    impostos.PreencheSolicitacao(*pItem, pCodCli);
    impostos.Calcular();
    // Results are copied only after a successful calculation, so a refused
    // item keeps its former tax columns.
    impostos.CopiaParaItem(*pItem);
}

void TBLLVenda::RecalcularImpostos(TVenda* pVenda)
{
    // Totalizar first brings each item's discount and line total in step, so the taxes are worked
    // out from current amounts.
    Totalizar(pVenda);
    for (TVendaItem* item : pVenda->Itens) CalculaImpostoDoItem(item, pVenda->CODCLIE);
}

void TBLLVenda::Calcula_Retrocompatibilidade(TVenda* pVenda)
{
    for (TVendaItem* item : pVenda->Itens) {
        // At most one of the three columns ends up filled, with the net value of the line.
        // Cancelled items and items that carry ICMS keep all three at zero.
        item->VAL_NINSIDE = item->VAL_SUBST_TRIBUTARIA = item->VAL_ISENCAO = 0;
        if (!Vivo(item) || item->VAL_ICMS > 0) continue;
        const double valor = FM(item->TOTALITEM - item->DESCTUNI + item->ACRESUNI, 2);
        // The situation code without its origin digit.
        const std::string codigo = Trim(::Copy(item->CST_ICMS, 2, 3));
        if (codigo == "40" || codigo == "103") item->VAL_ISENCAO = valor;
        else if (codigo == "500" || codigo == "60")
            item->VAL_SUBST_TRIBUTARIA = valor;
        else
            item->VAL_NINSIDE = valor;
    }
}

void TBLLVenda::ValidarItem(TVendaItem* pItem)
{
    // Price and quantity stop the check at once. The problems found further down are gathered, so
    // the operator sees all of them in one message, one per line.
    if (!(pItem->VALORUNI > 0)) throw Exception("Produto sem preço");
    if (!(pItem->QTDE > 0)) throw Exception("Quantidade Inválida");
    if (!pItem->Produto) pItem->Produto = FBLLProduto->LoadProduto(pItem->CODPROD);
    const TProduto& produto = *pItem->Produto;

    std::vector<std::string> erros;
    if (produto.INATIVO) erros.push_back("Produto Inativo");
    if (produto.BLOQVEN) erros.push_back("Produto está bloqueado no cadastro de Produtos");
    if (produto.FabricanteBloqueado) erros.push_back("Fabricante deste produto esta bloqueado para venda");
    if (produto.GrupoBloqueado) erros.push_back("Grupo deste produto esta bloqueado para venda");
    // The item keeps the cleaned code: "8471.30.12" becomes "84713012" and passes the length test,
    // while a shorter code is refused.
    pItem->C3_NCM = SomenteNumero(pItem->C3_NCM);
    if (pItem->C3_NCM.size() != 8) erros.push_back("NCM [" + pItem->C3_NCM + "] inválido");
    if (Trim(pItem->CST_ICMS).empty()) erros.push_back("CST de ICMS não informado");
    if (Trim(pItem->CFOP).empty()) erros.push_back("CFOP não informado");
    if (Trim(pItem->CST_PISCOFINS).empty()) erros.push_back("CST PIS e COFINS não informado");
    if (!TemDuasCasasDecimais(pItem->VALORUNI))
        erros.push_back("O valor unitário do item (" + produto.ProRef + ") deve ter duas casas decimais");
    if (erros.empty()) return;
    std::string msg;
    for (const std::string& e : erros) msg += e + sLineBreak;
    throw Exception(msg);
}

bool TBLLVenda::PrevalidarItens(const TModelList<TVendaItem>& pItens, int pCodCli)
{
    bool result = true;
    for (TVendaItem* item : pItens) {
        // The verdict of an earlier run is wiped first, so an item corrected since then does not
        // keep its old message.
        item->Erro = false;
        item->OBS.clear();
        try {
            // Descriptive data, cost and NCM are taken afresh from the cached product, while
            // quantity and unit price stay as the item has them.
            item->Produto = FBLLProduto->LoadProduto(item->CODPROD);
            const TProduto& p = *item->Produto;
            item->CTRLABERTURA = SessaoAberta().S1_ID;
            item->C3_PROREF = p.ProRef;
            item->CODBARRA = p.ProOri;
            item->DESCR = p.ProNome;
            item->CUSTOUNI = p.ProCusto;
            item->UNVENDA = p.ProUni;
            item->C3_NCM = p.PROCLASS;
            item->CUSTOTOT = item->CUSTOUNI * item->QTDE;
            TotalizaItem(item);
            CalculaImpostoDoItem(item, pCodCli);
            ValidarItem(item);
        } catch (const std::exception& e) {
            // A bad item does not end the loop: the reason is kept in its OBS and the remaining
            // items are still checked.
            result = false;
            item->Erro = true;
            item->OBS = e.what();
        }
    }
    return result;
}

TVendaItem* TBLLVenda::ProcuraItem(int pSeq, TVenda* pVenda)
{
    // The item found stays owned by the sale, so the pointer is good only while the item remains
    // in the list.
    for (TVendaItem* item : pVenda->Itens)
        if (item->SEQ == pSeq) return item;
    return nullptr;
}

std::unique_ptr<TBaseData> TBLLVenda::Load(int64_t AKeyID)
{
    std::unique_ptr<TBaseData> obj = TBaseBLL::Load(AKeyID);
    // For a missing sale obj is null, the cast yields null, and null is returned. The client is
    // not part of the local row and is read from the back office.
    if (auto* venda = dynamic_cast<TVenda*>(obj.get())) {
        if (venda->CODCLIE > 0) venda->Cliente = TFactorySQL::Load<TCliente>(venda->CODCLIE, FConnectionZIRADodu);
    }
    return obj;
}

std::unique_ptr<TVenda> TBLLVenda::LoadVenda(int64_t AKeyID)
{
    std::unique_ptr<TBaseData> obj = Load(AKeyID);
    return std::unique_ptr<TVenda>(static_cast<TVenda*>(obj.release()));
}

TValidacao& TBLLVenda::Validar(const TBaseData& ABaseData)
{
    TValidacao& v = TBaseBLL::Validar(ABaseData);
    if (auto* venda = dynamic_cast<const TVenda*>(&ABaseData)) {
        // An empty name is accepted here, and only a name of exactly one character is refused;
        // TrocarCliente is stricter and refuses both.
        if (venda->NOMCLIE.size() == 1) v.AddErro("Nome do cliente inválido [" + venda->NOMCLIE + "]");
    }
    return v;
}

void TBLLVenda::MudarStatus(TVenda* pVenda, int pSTCOD)
{
    // Writes the status column alone, so other unsaved changes in pVenda do not reach the
    // database.
    const int id = FConnectionLocalSat->StarTransaction();
    try {
        ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
        cmd->SetCommandText("Update Vend a set a.STCOD = " + std::to_string(pSTCOD) +
                            " where a.NVENDA = " + std::to_string(pVenda->NVENDA));
        cmd->ExecuteCommand();
        FConnectionLocalSat->Commit(id);
    } catch (const std::exception& e) {
        try {
            FConnectionLocalSat->Rollback(id);
        } catch (...) {
        }
        throw Exception(e.what());
    }
    // Set only after the commit, so a failed update leaves the object with its former status.
    pVenda->STCOD = pSTCOD;
}

// ================================================================= discounts

double TBLLVenda::LimiteDescontoVendedor(const TVenda& pVenda, const char* sql)
{
    // The text passed in ends with the comparison on VENCOD, and the seller's code is appended to
    // it. An unknown seller or a null limit counts as 0, which allows no discount.
    ICommandPtr cmd = FConnectionZIRADodu->CreateCommand();
    cmd->SetCommandText(std::string(sql) + std::to_string(pVenda.VENDEDOR));
    TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.empty() || rows.Rows[0][0].IsNull()) return 0;
    return rows.Rows[0][0].AsDouble();
}

void TBLLVenda::DescontoNoItem(int pSeq, double pDesconto, TTipoDescoto pTipoDesconto, TVenda* pVenda)
{
    pVenda->STCOD = StatusVenda::Digitando;
    const double limite =
        LimiteDescontoVendedor(*pVenda, "SELECT Coalesce(PERCDESCT, 0) as PERCDESCT FROM CADVEN WHERE VENCOD = ");
    // A percentage is compared with the limit directly; an amount can only be judged once the
    // item's gross value is known.
    if (pTipoDesconto == tdPercentual && pDesconto > limite) throw Exception("Desconto acima do permitido");

    if (TVendaItem* item = ProcuraItem(pSeq, pVenda)) {
        const double bruto = item->QTDE * item->VALORUNI;
        double desconto;
        if (pTipoDesconto == tdValor) {
            // Compared in cents so that floating-point residue does not refuse the exact maximum.
            // For 2 units at 50.00 and a limit of 5, a discount of 5.00 passes and 5.01 is
            // refused.
            if (Centavos(pDesconto) > Centavos(bruto * limite / 100)) throw Exception("Desconto acima do permitido");
            desconto = pDesconto;
        } else {
            desconto = bruto / 100 * pDesconto;
        }
        if (Centavos(desconto) > Centavos(item->TOTALITEM)) throw Exception("Desconto maior que o valor do item!");

        item->C3_VDESC = desconto;
        item->DESCTUNI = item->C3_VDESC + item->C3_VRATDESC;
        item->TOTALITEM = item->VALORUNI * item->QTDE - item->DESCTUNI + item->ACRESUNI;
        CalculaImpostoDoItem(item, pVenda->CODCLIE);
        pVenda->UltimoItem = item;
    }
    // Must follow the tax calculation, so that the sale's sums take in the item's new taxes. It
    // also sets TOTALITEM back to the gross value after the net one assigned above. An unknown
    // pSeq skips the change, but the sale is still totalled and saved.
    Totalizar(pVenda);
    Save(pVenda);
    pVenda->notityObserves();
}

void TBLLVenda::ValidaDescontoNoFechamentoDaVenda(TVenda* pVenda, double pValor)
{
    const double D = pValor;
    // Item discounts already given reduce what is left to discount at closing.
    if (Centavos(pVenda->VALTOTMERC - pVenda->TOTDESCTITENS) < Centavos(D))
        throw Exception("Valor do desconto superior ao valor da venda");
    if (!(Centavos(D) > 0 && Centavos(pVenda->VALTOTMERC) > 0)) return;
    // The limit covers item discounts and the closing discount together. With goods of 200.00,
    // item discounts of 5.00 and a limit of 5%, the maximum M is 10.00: a closing discount of 5.00
    // makes W 10.00 and passes, while 7.00 makes it 12.00 and is refused.
    const double W = D + pVenda->TOTDESCTITENS;
    const double L =
        LimiteDescontoVendedor(*pVenda, "SELECT Coalesce(PERCDESCT, 0.00) as PERCDESCT FROM CADVEN WHERE VENCOD = ");
    const double M = FM(pVenda->VALTOTMERC / 100 * L, 2);
    const double previsto = pVenda->Desconto_Previsto_No_Fechamento;
    // The discount's percentage above the limit is the discount above the
    // limit's value; measured in cents, as every amount is, a discount of
    // exactly the maximum the message shows passes.
    if (!(Centavos(W) > Centavos(previsto) && Centavos(W) > Centavos(M))) return;
    std::string msg = std::string("Operação não permitida ") + kCR + kCR;
    if (Centavos(previsto) > 0) msg += "Desconto pré-autorizado R$ " + FormatFloat(kMascaraValor, previsto) + kCR;
    msg += "Valor do desconto R$ " + FormatFloat(kMascaraValor, W) + kCR;
    if (Centavos(M) > Centavos(previsto))
        msg += "Desconto máximo permitido (" + FormatFloat("0.##", L) + "%) R$ " + FormatFloat(kMascaraValor, M);
    else
        msg += "Desconto máximo permitido R$ " + FormatFloat(kMascaraValor, previsto);
    throw Exception(msg);
}

// Splits the closing discount over the items that are not cancelled, in proportion to their value
// net of their own discounts. The item of greatest value, G, is left out of the sharing and takes
// whatever remains, so the shares add up to the discount to the cent despite rounding.
void TBLLVenda::DescontoNoFechamentoDaVenda(TVenda* pVenda, double pValor, bool byPass)
{
    const double D = FM(pValor, 2);
    if (Centavos(D) < 0) throw Exception("O valor do desconto não pode ser negativo");
    if (Centavos(pVenda->VALTOTMERC - pVenda->TOTDESCTITENS) < Centavos(D))
        throw Exception("Valor do desconto superior ao valor da venda");
    // byPass lifts only the seller's limit; a negative discount or one above the sale's value has
    // already been refused.
    if (!byPass) ValidaDescontoNoFechamentoDaVenda(pVenda, D);

    // What the sharing changes, so that a sharing that cannot settle leaves
    // the sale as it was.
    struct TAntes {
        TVendaItem* item;
        double vratdesc, desctuni, totalitem, custotot, vtotaltrib;
    };
    std::vector<TAntes> antes;
    const double valdesctrateioAntes = pVenda->VALDESCTRATEIO;

    std::vector<TVendaItem*> vivos;
    for (TVendaItem* item : pVenda->Itens)
        if (Vivo(item)) vivos.push_back(item);

    double B = 0;
    TVendaItem* G = nullptr;
    double valorG = 0;
    for (TVendaItem* item : vivos) {
        // The copy must be taken before the next line clears the share, as it is what the failure
        // path below restores.
        antes.push_back({item, item->C3_VRATDESC, item->DESCTUNI, item->TOTALITEM, item->CUSTOTOT, item->M_VTOTALTRIB});
        item->C3_VRATDESC = 0;
        TotalizaItem(item);
        const double valor = item->TOTALITEM - item->C3_VDESC;
        B += valor;
        // Strictly greater, so among items of equal value the first one becomes G.
        if (!G || Centavos(valor) > Centavos(valorG)) {
            G = item;
            valorG = valor;
        }
    }

    // The loop above has already cleared the shares, so a zero discount simply removes an earlier
    // one.
    if (Centavos(D) == 0) {
        pVenda->VALDESCTRATEIO = 0;
        Totalizar(pVenda);
        return;
    }

    pVenda->VALDESCTRATEIO = D;
    double S = 0;
    if (G && B != 0) {
        // S is only an estimate of G's share, raised by one cent when G can bear it, and it helps
        // decide when to stop. For items of 60.00, 30.00 and 10.00 and a discount of 10.00, S is
        // 6.01; the others get 3.00 and 1.00, and G finally takes 6.00, not S.
        S = FM(valorG / B * D, 2);
        if (Centavos(S + 0.01) < Centavos(valorG)) S = FM(S + 0.01, 2);
    }

    double R = 0;
    if (G && Centavos(B) > 0) {
        const TVendaItem* ultimo = vivos.back();
        bool parar = false;
        for (int k = 1; !parar; ++k) {
            // Items already at their value accept no more cents, so the passes are limited. On
            // giving up, the items and VALDESCTRATEIO are put back; the sale's totals have not
            // been recalculated yet and need no restoring.
            if (k > MaxPassesRateio) {
                for (const TAntes& a : antes) {
                    a.item->C3_VRATDESC = a.vratdesc;
                    a.item->DESCTUNI = a.desctuni;
                    a.item->TOTALITEM = a.totalitem;
                    a.item->CUSTOTOT = a.custotot;
                    a.item->M_VTOTALTRIB = a.vtotaltrib;
                }
                pVenda->VALDESCTRATEIO = valdesctrateioAntes;
                throw Exception("Não foi possível ratear o desconto de R$ " + FormatFloat(kMascaraValor, D) +
                                " entre os itens da venda");
            }
            for (TVendaItem* item : vivos) {
                if (item == G) {
                    // When G is the last item, one pass is enough, because G takes the remainder
                    // anyway.
                    if (item == ultimo) parar = true;
                    continue;
                }
                const double v = FM(item->TOTALITEM - item->C3_VDESC, 2);
                double parte;
                // The first pass hands out the proportional parts; later passes add one cent per
                // item to make up for what rounding down left over.
                if (k == 1) {
                    parte = FM(v / B * D, 2);
                    // A part that rounds to zero becomes one cent. Five items of 10.00 sharing
                    // 0.02 would each get 0.004; instead the two items after G take 0.01 each, the
                    // discount is used up, and G gets nothing.
                    if (Centavos(parte) == 0) parte = 0.01;
                } else {
                    parte = 0.01;
                }
                // A share never exceeds what the item is still worth after its own discount, so
                // the item cannot go below zero here; a part that does not fit is skipped.
                if (Centavos(item->C3_VRATDESC + parte) <= Centavos(v)) {
                    item->C3_VRATDESC = FM(item->C3_VRATDESC + parte, 2);
                    TotalizaItem(item);
                    R = FM(R + parte, 2);
                }
                const bool chegou =
                    (item == ultimo || k > 1) ? Centavos(R + S) >= Centavos(D) : Centavos(R) >= Centavos(D);
                if (chegou) {
                    parar = true;
                    break;
                }
            }
        }
    }

    if (G) {
        // The difference goes to G in either direction: a shortfall becomes its share, and an
        // excess from rounding up is taken back from it.
        const double F = FM(D - R, 2);
        if (Centavos(F) > 0) G->C3_VRATDESC = F;
        else if (Centavos(F) < 0)
            G->C3_VRATDESC = G->C3_VRATDESC - std::fabs(F);
        if (Centavos(F) != 0) TotalizaItem(G);
    }

    Totalizar(pVenda);
    // The shares changed each item's net value, so the taxes are worked out again once the
    // discounts are final.
    RecalcularImpostos(pVenda);
}

TVendaItem* TBLLVenda::GetItemDeMaiorValor(TVenda* pVenda)
{
    // Stays null when the sale has no items or all are cancelled. The value compared is net of own
    // and shared discounts, and the first item wins a tie.
    TVendaItem* maior = nullptr;
    double valorMaior = 0;
    for (TVendaItem* item : pVenda->Itens) {
        if (!Vivo(item)) continue;
        const double valor = item->TOTALITEM - item->DESCTUNI;
        if (!maior || Centavos(valor) > Centavos(valorMaior)) {
            maior = item;
            valorMaior = valor;
        }
    }
    return maior;
}

void TBLLVenda::Teste_DescontoNoFechamentoDaVenda(TVenda* pVenda, double pValor)
{
    const double D = FM(pValor, 2);
    if (D > 0 && pVenda->VALTOTMERC > 0) {
        const double L = LimiteDescontoVendedor(
            *pVenda, "SELECT Coalesce(PERCDESCT, 0.00) as PERCDESCT FROM CADVEN WHERE VENCOD = ");
        if ((D + pVenda->TOTDESCTITENS) / pVenda->VALTOTMERC * 100 > L) throw Exception("Desconto acima do permitido");
    }
    for (TVendaItem* item : pVenda->Itens)
        if (Vivo(item)) item->C3_VRATDESC = 0;
    if (Centavos(D) == 0) {
        pVenda->VALDESCTRATEIO = 0;
        Totalizar(pVenda);
        return;
    }
    TVendaItem* G = GetItemDeMaiorValor(pVenda);
    double soma = 0;
    for (TVendaItem* item : pVenda->Itens)
        if (Vivo(item)) soma += item->TOTALITEM - item->DESCTUNI;
    double acumulado = 0;
    for (TVendaItem* item : pVenda->Itens) {
        if (!Vivo(item) || item == G || soma == 0) continue;
        if (Centavos(acumulado) >= Centavos(pVenda->VALDESCTRATEIO)) break;
        double parte = TruncVal(D * (item->TOTALITEM - item->DESCTUNI) / soma, 2);
        if (Centavos(parte) == 0) parte = 0.01;
        item->C3_VRATDESC = parte;
        acumulado += parte;
    }
}

// ================================================================== payments

TPagamento* TBLLVenda::AdicionaPagamento(TVenda* pVenda, int pCarCod, double pValor)
{
    // The amount still due is derived from the totals, so they are refreshed before it is read.
    Totalizar(pVenda);
    const double falta = FM(pVenda->GetFaltaReceber(), 2);
    // Nothing left to pay is not an error: the caller gets nullptr and no payment is created.
    if (Centavos(falta) == 0) return nullptr;

    const double V = FM(pValor, 2);
    if (!(Centavos(V) > 0)) throw Exception("Valor do pagamento deve ser superior a zero");
    if (Centavos(pVenda->TOTRECEBIDO) >= Centavos(pVenda->VALTOTAL))
        throw Exception("Total recebido já é maior que o total da venda, não pode mais adicionar outro pagamento");
    if (pVenda->Pagamentos.Count() >= 10) throw Exception("Maximo de 10 meios de pagamento por venda excedido");

    std::unique_ptr<TCarteira> carteira = DMTBs ? DMTBs->GetCarteira(pCarCod) : nullptr;
    // A wallet object with code 0 is treated as not found.
    if (!carteira || carteira->CARCOD == 0) throw Exception("Carteira não localizada");
    if (carteira->CARDEBCRE != "C") throw Exception("A carteira deve ser de Crédito para poder receber um pagamento");
    if (carteira->D6_S9_CMP.empty())
        throw Exception("A Carteira " + carteira->CARTIPO + " está com o campo meio de pagamento em branco");
    // A wallet that starts the card program never gives change; for the others only an explicit
    // "N" forbids it, so a blank setting allows it.
    const bool aceitaTroco = !carteira->D6_ACIONA_TEF && carteira->ACEITATROCO != "N";
    const bool comTroco = Centavos(V) > Centavos(falta);
    if (comTroco && !aceitaTroco) throw Exception("A Carteira " + carteira->CARTIPO + " não aceita troco");

    auto pag = std::make_unique<TPagamento>();
    pag->S6_QTD_PARCELAS = 1;
    // Instalments apply only to wallets of type "AP" that allow more than one; otherwise the
    // payment keeps the single instalment set above.
    if (carteira->D6_QTD_MAX_PARCELA > 1 && carteira->TPVENDA == "AP") {
        const int maximo = carteira->D6_QTD_MAX_PARCELA;
        if (carteira->D6_ESCOLHER_PARCELAS) {
            // Starting at -1 means a dialog confirmed without a choice is caught by the check for
            // zero or less.
            int parcelas = -1;
            if (!OperatorDialogs().AskOption("A carteira " + carteira->CARTIPO + " Permite parcelamento de até " +
                                                 std::to_string(maximo) + " vezes" + kCR +
                                                 "Informe a quantidade de parcelas que deseja?",
                                             "Parcelamento", parcelas))
                throw Exception("Quantidade de parcelas não informada");
            if (parcelas <= 0) throw Exception("Quantidade de parcelas inválida");
            if (parcelas > maximo)
                throw Exception("Quantidade de parcelas superior ao permitido (" + std::to_string(maximo) +
                                ") para carteira " + carteira->CARTIPO);
            pag->S6_QTD_PARCELAS = parcelas;
        } else {
            pag->S6_QTD_PARCELAS = maximo;
        }
    }
    // The NSU is typed by the operator only when the wallet demands it and does not start the card
    // program.
    if (!carteira->D6_ACIONA_TEF && carteira->D6_OBRIGA_NSU) {
        std::string nsu;
        if (!OperatorDialogs().AskText("Informe o NSU", "NSU", "NSU:", nsu)) throw Exception("NSU não informado");
        pag->S6_NSU = nsu;
    }

    pag->NVENDA = pVenda->NVENDA;
    pag->CARCOD = carteira->CARCOD;
    pag->NCAIXA = caixaPDV ? caixaPDV->NrCaixa : 0;
    pag->VALOR = V;
    // VALOR keeps the full amount handed over. With 42.50 due and 50.00 given, VALOR is 50.00 and
    // TROCO 7.50.
    pag->TROCO = comTroco ? FM(V - falta, 2) : 0;
    pag->TPG_CODIGO = std::to_string(carteira->CARCOD);
    pag->TPVENDA = carteira->TPVENDA;
    pag->DESCRICAO = carteira->CARTIPO;
    pag->CTRLABERTURA = SessaoAberta().S1_ID;
    pag->S6_AceitaTroco = aceitaTroco;
    // A payment the card program is about to charge is saved as such from
    // its first write: stopped before its transaction is recorded, it is
    // taken for what it is (not charged) and removed at the next start,
    // never counted as paid.
    pag->S6_Aciona_TEF = carteira->D6_ACIONA_TEF && caixaPDV && caixaPDV->H4_V9_ID > 0;
    pag->SEQ = pVenda->Pagamentos.Count() + 1;
    pag->SITREG = "V";
    pag->S6_S9_CMP = SatEhNFCe() ? carteira->D6_S9_CMP_NFE : carteira->D6_S9_CMP;
    pag->S6_T1_CODIGO = carteira->D6_T1_CODIGO;
    pag->NRDIASCOMP = carteira->NRDIASCOMP;
    pag->PERTXADM = carteira->PERTXADM;

    // The payment joins the sale only now, so a refusal or a cancelled dialog above leaves the
    // payment list unchanged. After the move the sale owns it, and the returned pointer is
    // borrowed.
    TPagamento* novo = pVenda->Pagamentos.Add(std::move(pag));
    Totalizar(pVenda);
    pVenda->STCOD = StatusVenda::EmPagamento;
    // Saved before the payment is returned, so the caller works with one that is already recorded.
    Save(pVenda);
    PontoDeParada("venda.pagamento.gravado");
    pVenda->notityObserves();
    return novo;
}

void TBLLVenda::RemovePagamento(TVenda* pVenda, TPagamento* pPagamento)
{
    pVenda->Pagamentos.Remove(pPagamento);
    Totalizar(pVenda);
    Save(pVenda);
    pVenda->notityObserves();
}

void TBLLVenda::RemovePagamentoID(TVenda* pVenda, int pVenTp_Id)
{
    for (TPagamento* pag : pVenda->Pagamentos)
        if (pag->VenTP_ID == pVenTp_Id) {
            RemovePagamento(pVenda, pag);
            // Leaving at once is required: the removal changes the list this loop is walking
            // through.
            return;
        }
}

void TBLLVenda::CancelarPagamentos(TVenda* pVenda)
{
    // The card rows, the removed payments and the sale's new state share one transaction, so they
    // are committed or undone together.
    const int id = FConnectionLocalSat->StarTransaction();
    try {
        // Must come before the list is cleared, as the payments supply the keys of the card rows
        // to delete.
        for (TPagamento* pag : pVenda->Pagamentos) {
            ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
            cmd->SetCommandText("Delete From VenTef Where W1_VenTp_Id = " + std::to_string(pag->VenTP_ID));
            cmd->ExecuteCommand();
        }
        pVenda->Pagamentos.Clear();
        pVenda->STCOD = StatusVenda::Digitando;
        // A closing discount of zero withdraws the shared discount and leaves the discounts given
        // on single items.
        DescontoNoFechamentoDaVenda(pVenda, 0, false);
        Totalizar(pVenda);
        // Saves inside the transaction already opened above.
        SaveNoTransaction(pVenda);
        FConnectionLocalSat->Commit(id);
    } catch (const std::exception& e) {
        try {
            FConnectionLocalSat->Rollback(id);
        } catch (...) {
        }
        throw Exception(e.what());
    }
    // Observers are told only after the commit, so they are not shown a cancellation that was
    // rolled back.
    pVenda->notityObserves();
}

// A card payment's cash withdrawal is paid out of the drawer as change. The
// payment remembers that it was applied (its change equals the withdrawal:
// a card payment gives no change otherwise), so confirming the payment again
// after a failed send does not pay the withdrawal twice.
static bool SaqueAplicado(const TPagamento& pag) { return Centavos(pag.TROCO) == Centavos(pag.SAQUE); }

void TBLLVenda::SaqueParaTroco(TVenda* pVenda)
{
    if (!pVenda) throw Exception("A variavél pVenda não está instânciada!");
    for (TPagamento* pag : pVenda->Pagamentos) {
        // Payments without a withdrawal, or with one already applied, are passed over, which makes
        // repeated calls harmless.
        if (!(Centavos(pag->SAQUE) > 0) || SaqueAplicado(*pag)) continue;
        pag->TROCO = pag->SAQUE;
        // A card payment of 100.00 with a withdrawal of 50.00 becomes VALOR 150.00 and TROCO
        // 50.00, so VALOR less TROCO is still the 100.00 that pays for the goods.
        pag->VALOR = pag->VALOR + pag->SAQUE;
        // The sale's totals move by the same amount, in agreement with what Totalizar would sum
        // from the changed payments.
        pVenda->TOTRECEBIDO += pag->SAQUE;
        pVenda->VALTROCO += pag->SAQUE;
    }
}

// The exact reverse of SaqueParaTroco: 150.00 with 50.00 of change goes back to 100.00 with none.
// Only an applied withdrawal is undone, so a second call does not subtract it again.
void TBLLVenda::TrocoParaSaque(TVenda* pVenda)
{
    if (!pVenda) throw Exception("A variavél pVenda não está instânciada!");
    for (TPagamento* pag : pVenda->Pagamentos) {
        if (!(Centavos(pag->SAQUE) > 0) || !SaqueAplicado(*pag)) continue;
        pag->TROCO = 0;
        pag->VALOR = pag->VALOR - pag->SAQUE;
        pVenda->TOTRECEBIDO -= pag->SAQUE;
        pVenda->VALTROCO -= pag->SAQUE;
    }
}

bool TBLLVenda::TemComprovantesTEF(TVenda* pVenda)
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    // Driven from the sale's payments (an index on their sale) to their card
    // transactions (an index on their payment): the rows of this sale only,
    // however many card transactions the terminal holds. A join lets the
    // engine start from the card transactions and read them all.
    cmd->SetCommandText("select count(1) as tefs From ventp b where b.nvenda = " + std::to_string(pVenda->NVENDA) +
                        " and exists (select 1 from ventef a where a.w1_ventp_id = b.ventp_id)"
                        " and exists (select 1 from vend c where c.nvenda = b.nvenda)");
    TDataPacket rows = cmd->ExecuteReader();
    return !rows.Rows.empty() && rows.Rows[0][0].AsInteger() > 0;
}

void TBLLVenda::ValidarValorMaximoVenda(const TVenda* pVenda)
{
    // The maximum itself is allowed; the sale is refused from one cent above it.
    if (Centavos(ValorMaximoVenda) < Centavos(pVenda->VALTOTAL))
        throw Exception("Valor máximo da venda excede o máximo permitido que é de [" +
                        FormatFloat(kMascaraValor, ValorMaximoVenda) + "]");
}

void TBLLVenda::FinalizarVenda(TVenda* pVenda, std::optional<int> pCarteiraCredito)
{
    // Opens no transaction of its own: the caller must hold one on the local connection around
    // this call, so that the cash entries, the sale and the owed steps are committed together.
    if (pVenda->STCOD < StatusVenda::Pago) throw Exception("Informe o pagamento para finalizar a digitação");
    // Known before anything is written: a wallet that cannot be read leaves
    // the sale as it was.
    const int carteiraCredito = pCarteiraCredito ? *pCarteiraCredito : CarteiraCreditoDoTerminal();
    Totalizar(pVenda);
    if (Centavos(pVenda->GetFaltaReceber()) > 0) throw Exception("Valor do pagamento diferente do total da venda");
    ValidarValorMaximoVenda(pVenda);
    pVenda->SITREG = "V";
    // Needs the totals refreshed above, because it spreads each item's net value, and must precede
    // the save that stores its columns.
    Calcula_Retrocompatibilidade(pVenda);

    TBLLCaixaMovimento movimento(FConnectionLocalSat, FConnectionZIRADodu);
    // The cash entry is net of change: 50.00 handed over with 7.50 returned enters as 42.50. The
    // logged operator is dereferenced here, so there must be one.
    for (TPagamento* pag : pVenda->Pagamentos)
        movimento.CriarLancamento(pag->VALOR - pag->TROCO, "E", pag->CARCOD, *usuarioLogado,
                                  "VENDA NÚMERO " + std::to_string(pVenda->NVENDA), "", "VENDA");
    // A sale already at Emitida or beyond keeps its status and is not moved back to Finalizada.
    if (pVenda->STCOD < StatusVenda::Emitida) pVenda->STCOD = StatusVenda::Finalizada;
    SaveNoTransaction(pVenda);
    // Owed from the same commit: a program stopped before they run finds
    // them at its next start.
    RegistrarEtapaDevida(FConnectionLocalSat, *pVenda, EtapaConclusao::Arquivos);
    for (const TPagamento* pag : pVenda->Pagamentos)
        if (carteiraCredito != 0 && pag->CARCOD == carteiraCredito) {
            RegistrarEtapaDevida(FConnectionLocalSat, *pVenda, EtapaConclusao::Credito);
            break;
        }
}
