/*
 * Runs the price check from the constructor, which returns once the modal screen has closed. The
 * screen calls back with a bar code, a search or a quantity; a product found either way goes
 * through MostrarProduto, which fills the one shared item, has it totalled and hands it to the
 * view.
 */
#include "screens/sale/uControllerConsultaPreco.h"

#include "platform/uSysUtils.h"

#include "shell/uDMPesquisas.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uModelProduto.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVendaItem.h"

#include "screens/uControllerLogin.h"

TControllerConsultaPreco::TControllerConsultaPreco(TDBConnection* pConnectionLocalSat,
                                                   TDBConnection* pConnectionZIRADodu,
                                                   const TCriadorViewConsultaPreco& criarView)
{
    TDBConnection* local = ConexaoLocalLogin(pConnectionLocalSat);
    TDBConnection* retaguarda = ConexaoRetaguardaLogin(pConnectionZIRADodu);
    FTelaConsultaPreco = criarView(*this);
    FBLLProduto = std::make_unique<TBLLProduto>(local, retaguarda, usuarioLogado ? usuarioLogado->USUOPID : "");
    FBLLVenda = std::make_unique<TBLLVenda>(local, retaguarda);
    // Both business objects must exist by now, because the view's callbacks use them while
    // MostrarForm runs.
    FTelaConsultaPreco->Limpar();
    FTelaConsultaPreco->MostrarForm();
}

TControllerConsultaPreco::~TControllerConsultaPreco() = default;

TVendaItem& TControllerConsultaPreco::GarantirItem()
{
    if (!FItem) {
        FItem = std::make_unique<TVendaItem>();
        FItem->QTDE = 1;
        FItem->ACRESUNI = 0;
        FItem->DESCTUNI = 0;
        FItem->C3_VDESC = 0;
        FItem->C3_VRATDESC = 0;
    }
    return *FItem;
}

// Copies the product's fields before the item takes ownership of it, and totals before showing. A
// quantity of 3 set earlier therefore applies to this product too.
void TControllerConsultaPreco::MostrarProduto(std::unique_ptr<TProduto> produto)
{
    TVendaItem& item = GarantirItem();
    item.CODPROD = produto->ProCod;
    item.DESCR = produto->ProNome;
    item.CUSTOUNI = produto->ProCusto;
    item.VALORUNI = produto->ProTab1;
    item.CODBARRA = produto->ProOri;
    item.UNVENDA = produto->ProUni;
    item.Produto = std::move(produto);
    FBLLVenda->TotalizaItem(&item);
    FTelaConsultaPreco->SetItemConsultado(&item);
}

void TControllerConsultaPreco::BuscarProdutoPorCodigoDeBarras(const std::string& pCodigoDeBarras)
{
    GarantirItem();
    MostrarProduto(FBLLProduto->BuscarPorCodigoDeBarras(pCodigoDeBarras, false));
}

void TControllerConsultaPreco::BuscarProduto()
{
    if (!DMPesquisas) throw Exception("Módulo de pesquisas não foi criado");
    // Price table 1 matches the ProTab1 price that MostrarProduto uses.
    DMPesquisas->SetProTab(1);
    TBuscaRapida& busca = *DMPesquisas->brProduto;
    if (!busca.showFormBusca()) return;
    const Variant chave = busca.ValorChave();
    int64_t procod = 0;
    // A null or non-numeric key becomes 0 and ends the search quietly, leaving the product on
    // screen unchanged.
    try {
        procod = chave.IsNull() ? 0 : chave.AsInt64();
    } catch (const EConvertError&) {
        procod = 0;
    }
    if (procod <= 0) return;
    MostrarProduto(FBLLProduto->LoadProduto(procod));
}

void TControllerConsultaPreco::AlterarQTD(const std::string& pQuantidade)
{
    const double qtd = StrToFloat(pQuantidade);
    // Written as a negation so that NaN is refused along with zero and negatives.
    if (!(qtd > 0)) throw Exception("Quantidade inválida");
    // The total follows with the next product read.
    GarantirItem().QTDE = qtd;
    FTelaConsultaPreco->SetItemConsultado(FItem.get());
    FTelaConsultaPreco->SetCommandText("");
}

void AbrirConsultaPreco() { TControllerConsultaPreco consulta; }
