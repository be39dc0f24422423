/*
 * Builds the quick searches and the chain they read through: query, provider, then the in-memory
 * dataset, which all of them share. The constructor only configures; DataModuleCreate must follow
 * to give the query its connection and choose the price table. Because the dataset is shared, one
 * search's statement replaces the one before it, and results have to be taken out before another
 * search runs.
 */
#include "shell/uDMPesquisas.h"

#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"

TDMPesquisas* DMPesquisas = nullptr;

namespace {

// Columns start visible and left-aligned by this helper; a caller changes the copy it gets back.
TColunaBusca Col(const std::string& campo, const std::string& titulo, int largura = 64)
{
    TColunaBusca c;
    c.FieldName = campo;
    c.Title = titulo;
    c.Width = largura;
    return c;
}

}  // namespace

TDMPesquisas::TDMPesquisas(TDBConnection* conn, TComponent* AOwner) : TDataModule(AOwner), FConn(conn)
{
    sqlBR = new TSQLQuery(this);
    sqlBR->SetName("sqlBR");
    dspBR = new TDataSetProvider(this);
    dspBR->SetName("dspBR");
    // The searches set their own statements on the client side.
    dspBR->SetOptions(poAllowCommandText);
    dspBR->SetDataSet(sqlBR);
    cdsBR = new TClientDataSet(this);
    cdsBR->SetName("cdsBR");
    // The dataset must exist before the first Nova, which hands cdsBR to each search.
    cdsBR->SetProvider(dspBR);

    brCaixaPDV = Nova("brCaixaPDV", "CAIXAPDV", "NRCAIXA", "IDENTIFICACAO", "",
                      {Col("NRCAIXA", "Caixa"), Col("IDENTIFICACAO", "Identificação", 300)});
    // A filter is appended after an existing WHERE condition, so it must begin with AND or be
    // empty.
    brCarteira =
        Nova("brCarteira", "CADCAR", "CARCOD", "CARTIPO", "AND CARDEBCRE = 'C' and Coalesce(D6_S9_CMP, '') <> ''",
             {Col("CARCOD", "Código"), Col("CARTIPO", "Carteira", 300)});

    std::vector<TColunaBusca> produto = {Col("PROREF", "Referência", 100), Col("PRONOME", "Descrição", 300)};
    // The twelve price columns all start visible; SetProTab later leaves one of them.
    for (int i = 1; i <= 12; ++i) {
        TColunaBusca c = Col("PROTAB" + std::to_string(i), "Tabela " + std::to_string(i), 80);
        c.AlinhadoDireita = true;
        c.DisplayFormat = "###,###,##0.00";
        produto.push_back(c);
    }
    produto.push_back(Col("PROORI", "Cód. Barras", 110));
    TColunaBusca interno = Col("procod", "Cód. Interno");
    // Kept among the columns but out of the list the dialog is given. Its name has no "PROTAB" in
    // it, so SetProTab does not bring it back.
    interno.Visivel = false;
    produto.push_back(interno);
    brProduto = Nova("brProduto", "CADPRO", "PROCOD", "PRONOME", "and A.INATIVO = 'N'", produto);
    // The row is identified by PROCOD, while the search starts on PROREF.
    brProduto->SetCampoDefaultParaPesquisa("PROREF");

    brCliente = Nova("brCliente", "CADCLI", "CLICOD", "CLINOME", "",
                     {Col("CLICOD", "Código"), Col("CLINOME", "Razão Social", 250), Col("CLIMARCA", "Fantaisa", 200),
                      Col("CLICGC", "CNPJ", 120)});
    brVendedor = Nova("brVendedor", "CADVEN", "VENCOD", "VENNOME", "AND VENATIVO = 'S'",
                      {Col("VENCOD", "Código"), Col("VENNOME", "Nome", 300)});
    brCidade = Nova("brCidade", "CADCID", "CIDCOD", "CIDNOME", "",
                    {Col("CIDCOD", ""), Col("CIDNOME", "", 250), Col("CIDIBGE", ""), Col("UF", "")});
    brTB018 = Nova("brTB018", "TB018", "S9_CMP", "S9_DESCRICAO", "",
                   {Col("S9_CMP", "Código"), Col("S9_DESCRICAO", "Descrição", 300)});
    brTB019 = Nova("brTB019", "TB019", "T1_CODIGO", "T1_EMPRESA", "",
                   {Col("T1_CODIGO", "Código"), Col("T1_EMPRESA", "Empresa", 250), Col("T1_CNPJ", "", 120)});
    // ecNormal replaces the upper-case default of Nova, so typed text keeps its case here.
    brMotivo_Desistencia = Nova("brMotivo_Desistencia", "MOTIVO_DESISTENCIA", "V2_ID", "V2_MOTIVO", "",
                                {Col("V2_ID", "Código"), Col("V2_MOTIVO", "Motivo", 300)}, ecNormal);
    brMotivo_Desistencia->SetCampoDefaultParaPesquisa("V2_ID");
}

TDMPesquisas::~TDMPesquisas()
{
    // Only the module the global points to clears it; destroying another instance leaves the
    // global alone.
    if (DMPesquisas == this) DMPesquisas = nullptr;
}

// Creates one search owned by this module, with caching off and on the shared dataset.
TBuscaRapida* TDMPesquisas::Nova(const std::string& nome, const std::string& tabela, const std::string& chave,
                                 const std::string& lista, const std::string& filtro, std::vector<TColunaBusca> colunas,
                                 TEditCharCase charCase)
{
    auto* br = new TBuscaRapida(this);
    br->SetName(nome);
    br->SetNomeTabela(tabela);
    br->SetCampoChave(chave);
    br->SetCampoLista(lista);
    br->SetFiltroDefault(filtro);
    br->SetColunas(std::move(colunas));
    br->SetCharCase(charCase);
    br->SetCache(false);
    br->SetClientDataSet(cdsBR);
    return br;
}

TDBConnection* TDMPesquisas::Conexao() const
{
    // A connection given at construction wins over the connection module's.
    if (FConn) return FConn;
    return DMConexao ? DMConexao->GetZIRADoduConnection() : nullptr;
}

void TDMPesquisas::Conecta()
{
    TDBConnection* conn = FConn;
    if (!conn) {
        // Unlike Conexao, which answers nullptr, a missing connection module is an error here.
        if (!DMConexao) throw Exception("Conexão com o banco de dados da retaguarda não foi criada");
        conn = DMConexao->GetZIRADoduConnection();
    }
    sqlBR->SetSQLConnection(conn->getConnection());
}

void TDMPesquisas::DataModuleCreate()
{
    // Conecta may raise, and then no price table is chosen.
    Conecta();
    SetProTab(1);
}

void TDMPesquisas::SetProTab(int Value)
{
    FProTab = Value;
    const std::string visivel = "PROTAB" + IntToStr(Value);
    const std::vector<TColunaBusca>& colunas = brProduto->Colunas();
    // SetColunaVisivel replaces the whole column vector on each call, which would invalidate
    // iterators. The reference to the member and the index stay good, because the number and order
    // of columns do not change.
    for (int i = 0; i < int(colunas.size()); ++i) {
        const std::string campo = UpperCase(colunas[size_t(i)].FieldName);
        // The whole name is compared, so table 1 does not also show PROTAB10 to PROTAB12. Names
        // are in capitals here, whatever case the column was given in.
        if (campo == visivel) brProduto->SetColunaVisivel(i, true);
        else if (Pos("PROTAB", campo) > 0)
            brProduto->SetColunaVisivel(i, false);
    }
}
