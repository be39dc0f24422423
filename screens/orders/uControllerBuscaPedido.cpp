/*
 * Loads one back-office order, checks its items and imports it into the caller's sale. The
 * constructor sets up the connections, the business object and the view, then blocks in
 * MostrarForm; while the screen is open the view calls back into BuscarPedido and Confirma.
 * BuscarPedido leaves its result in FItens and FCliCod, and Confirma depends on it: with no loaded
 * items it returns without importing. Refusals and failures leave these methods as exceptions, for
 * the view to handle.
 */
#include "screens/orders/uControllerBuscaPedido.h"

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uDMConexao.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaItem.h"

#include "screens/orders/uAguarde.h"
#include "screens/orders/uItensDePedido.h"

namespace {

// A connection passed in wins. The module is consulted only for a null one, so a caller that
// supplies both connections can work without DMConexao.
TDBConnection* ConexaoLocal(TDBConnection* c)
{
    if (c) return c;
    if (!DMConexao) throw Exception("Módulo de conexão não criado");
    return DMConexao->GetLocalSatConnection();
}

TDBConnection* ConexaoRetaguarda(TDBConnection* c)
{
    if (c) return c;
    if (!DMConexao) throw Exception("Módulo de conexão não criado");
    return DMConexao->GetZIRADoduConnection();
}

std::string Texto(const Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }

}  // namespace

TControllerBuscaPedido::TControllerBuscaPedido(std::unique_ptr<TVenda>& pVenda, TDBConnection* pConnectionLocalSat,
                                               TDBConnection* pConnectionZIRADodu,
                                               const TCriadorViewBuscaPedido& criarView)
    : FVenda(pVenda)
{
    {
        // The input lock covers the setup only. The destructor of libera unlocks at the end of the
        // inner block, also when a step throws; without that block the lock would last until the
        // modal screen had closed.
        if (Teclado) Teclado->Bloquear();
        struct TLibera {
            ~TLibera()
            {
                if (Teclado) Teclado->Desbloquear();
            }
        } libera;
        FConnectionLocalSat = ConexaoLocal(pConnectionLocalSat);
        FConnectionZIRADodu = ConexaoRetaguarda(pConnectionZIRADodu);
        FBLLVenda = std::make_unique<TBLLVenda>(FConnectionLocalSat, FConnectionZIRADodu);
        FTelaBuscaPedido = criarView(*this);
    }
    FTelaBuscaPedido->MostrarForm();
}

TControllerBuscaPedido::~TControllerBuscaPedido()
{
    // The view goes first: it may still look at the items.
    FTelaBuscaPedido.reset();
    FItens.reset();
}

void TControllerBuscaPedido::TeclaPressionada(char& key)
{
    // Zeroing the key marks it as handled: the view's FormKeyPress tests for 0 and then clears its
    // own key.
    if (key == 27) {
        key = 0;
        Cancela();
    } else if (key == '\r') {
        key = 0;
        FTelaBuscaPedido->ProximoControle();
    }
}

void TControllerBuscaPedido::Cancela() { FTelaBuscaPedido->FecharForm(); }

void TControllerBuscaPedido::BuscarPedido(int pPedNum)
{
    TAguarde aguarde("Buscando pedido...");
    if (pPedNum <= 0) return;
    // The previous order is dropped before the query, so a search that fails early leaves FItens
    // null and Confirma has nothing to import.
    FItens.reset();
    FCliCod = 0;

    ICommandPtr cab = FConnectionZIRADodu->CreateCommand();
    cab->SetCommandText(
        "select pedres.pednum, pedres.clicod, cadcli.clinome, cadcli.clicgc, pedres.situacao, pedres.PROTOCOLO,"
        " pedres.PEDOBS, pedres.PEDTOT from pedres left join cadcli on cadcli.clicod = pedres.clicod"
        " where pedres.pednum = :PEDNUM");
    cab->Params().ParamByName("PEDNUM").SetAsInteger(pPedNum);
    const TDataPacket pedido = cab->ExecuteReader();
    if (pedido.Rows.empty()) throw Exception("Pedido número " + std::to_string(pPedNum) + " não localizado");
    const auto& r = pedido.Rows[0];
    auto campo = [&](const char* nome) -> const Variant& { return r[size_t(pedido.ColumnIndex(nome))]; };

    const std::string situacao = Trim(Texto(campo("SITUACAO")));
    // "P" is accepted in any case. "F" passes only with parameter 215 on and a blank PEDOBS, so
    // "F" with a note is refused, and so is "F" when parametros is null.
    const bool fechadoUtilizavel =
        parametros && parametros->GetBoolean(215) && situacao == "F" && Trim(Texto(campo("PEDOBS"))).empty();
    if (situacao != "P" && !fechadoUtilizavel) throw Exception("Pedido indisponível para utilização");
    if (UpperCase(Trim(Texto(campo("PROTOCOLO")))) == "EM USO")
        throw Exception("Pedido sendo utilizado por outro usuário");

    FCliCod = campo("CLICOD").IsNull() ? 0 : campo("CLICOD").AsInteger();
    FTelaBuscaPedido->SetNomeCliente(Texto(campo("CLINOME")));
    const std::string documento = Texto(campo("CLICGC"));
    if (documento.size() == 14) FTelaBuscaPedido->SetCPF_CNPJ_Cliente(formataCNPJ(documento));
    else if (documento.size() == 11)
        FTelaBuscaPedido->SetCPF_CNPJ_Cliente(formataCPF(documento));
    FTelaBuscaPedido->SetValotTotal(campo("PEDTOT").IsNull() ? 0.0 : campo("PEDTOT").AsDouble());

    // The lines stay in a local until they are known to exist; an order without lines leaves
    // FItens null.
    std::unique_ptr<TModelList<TVendaItem>> itens = ItensDosPedidos(FConnectionZIRADodu, {pPedNum});
    if (itens->Count() == 0) throw Exception("Pedido número " + std::to_string(pPedNum) + " não tem itens");
    FItens = std::move(itens);
    // The result is not tested here: SetItens reads Erro and OBS of each item, shows the failures
    // and decides whether the import can be confirmed. The check therefore has to come before it.
    FBLLVenda->PrevalidarItens(*FItens, FCliCod);
    FTelaBuscaPedido->SetItens(*FItens);
}

void TControllerBuscaPedido::Confirma()
{
    TAguarde aguarde("Adicionando itens...");
    const int pedido = FTelaBuscaPedido->GetPedido();
    if (pedido == 0 || !FItens) return;
    try {
        if (!FBLLVenda->PrevalidarItens(*FItens, FCliCod)) return;
        FBLLVenda->BuscaDePedido(pedido, FVenda);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const std::string msg = e.what();
        FTelaBuscaPedido->Limpa();
        throw Exception(msg);
    }
    FTelaBuscaPedido->FecharForm();
}
