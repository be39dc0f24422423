#include "sale/uCaixaDaInstalacao.h"

#include <utility>
#include <vector>

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "shell/uFuncoesUteis.h"
#include "platform/uSysUtils.h"

namespace {

// Tables and the column each one gets, in the order they are added.
const std::vector<std::pair<const char*, const char*>>& ColunasDeInstalacao()
{
    static const std::vector<std::pair<const char*, const char*>> colunas = {
        {"CAIXAPDV", kColunaInstalacaoDoCaixa}, {"VEND", kColunaInstalacaoDaVenda}};
    return colunas;
}

bool ExisteColuna(TDBConnection* pConn, const std::string& pTabela, const std::string& pColuna)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :TABELA"
                        " and RDB$FIELD_NAME = :COLUNA");
    cmd->Params().ParamByName("TABELA").SetAsString(pTabela);
    cmd->Params().ParamByName("COLUNA").SetAsString(pColuna);
    return !cmd->ExecuteReader().Rows.empty();
}

std::string Texto(const TDataPacket& p, const std::string& pColuna)
{
    for (size_t i = 0; i < p.Columns.size(); ++i)
        if (SameText(p.Columns[i].Name, pColuna)) return p.Rows[0][i].IsNull() ? "" : Trim(p.Rows[0][i].AsString());
    return "";
}

bool TemColuna(const TDataPacket& p, const std::string& pColuna)
{
    for (const auto& c : p.Columns)
        if (SameText(c.Name, pColuna)) return true;
    return false;
}

std::string DescricaoDoDono(const TVendaNaRetaguarda& pNoDestino)
{
    if (!pNoDestino.Instalacao.empty()) return pNoDestino.Instalacao;
    return pNoDestino.ChaveAcesso.empty() ? "sem identificação da instalação"
                                          : "sem identificação da instalação, chave de acesso " + pNoDestino.ChaveAcesso;
}

}  // namespace

bool RetaguardaIdentificaInstalacoes(TDBConnection* pRetaguarda)
{
    for (const auto& [tabela, coluna] : ColunasDeInstalacao())
        if (!ExisteColuna(pRetaguarda, tabela, coluna)) return false;
    return true;
}

bool PrepararRetaguardaParaInstalacoes(TDBConnection* pRetaguarda)
{
    bool alterou = false;
    for (const auto& [tabela, coluna] : ColunasDeInstalacao()) {
        if (ExisteColuna(pRetaguarda, tabela, coluna)) continue;
        const int id = pRetaguarda->StarTransaction();
        try {
            ICommandPtr cmd = pRetaguarda->CreateCommand();
            cmd->SetCommandText(std::string("alter table ") + tabela + " add " + coluna + " varchar(250)");
            cmd->ExecuteCommand();
            pRetaguarda->Commit(id);
        } catch (const std::exception& e) {
            pRetaguarda->RollbackSeAberta(id);
            throw Exception(std::string("Não foi possível acrescentar a coluna ") + coluna + " à tabela " + tabela +
                            " da retaguarda: " + e.what());
        }
        alterou = true;
    }
    return alterou;
}

TCaixaNaRetaguarda LerCaixaNaRetaguarda(TDBConnection* pRetaguarda, int pNrCaixa)
{
    ICommandPtr cmd = pRetaguarda->CreateCommand();
    cmd->SetCommandText("select * from CAIXAPDV where NRCAIXA = " + std::to_string(pNrCaixa));
    const TDataPacket p = cmd->ExecuteReader();
    TCaixaNaRetaguarda caixa;
    if (p.Rows.empty()) return caixa;
    caixa.Existe = true;
    caixa.Identificacao = Texto(p, "IDENTIFICACAO");
    caixa.Instalacao = Texto(p, kColunaInstalacaoDoCaixa);
    return caixa;
}

std::string VerificarCaixaDaInstalacao(TDBConnection* pRetaguarda, int pNrCaixa, const std::string& pIdentidade)
{
    if (pNrCaixa <= 0 || !ExisteColuna(pRetaguarda, "CAIXAPDV", kColunaInstalacaoDoCaixa)) return "";
    const TCaixaNaRetaguarda caixa = LerCaixaNaRetaguarda(pRetaguarda, pNrCaixa);
    // A row held by none (no installation was set up with this number) is
    // not claimed here: the set-up gives it out.
    if (!caixa.Existe || caixa.Instalacao.empty()) return "";
    if (MesmaInstalacao(caixa.Instalacao, pIdentidade)) return "";
    const std::string aviso =
        "O caixa número " + std::to_string(pNrCaixa) + " (" + caixa.Identificacao +
        ") está registrado na retaguarda para outra instalação: " + caixa.Instalacao + ".\rEsta instalação é " +
        pIdentidade +
        ".\rAs vendas deste caixa com o mesmo número de uma venda daquela instalação não serão enviadas ao KIVO-Corp."
        " Peça ao técnico que configure este terminal com outro número de caixa (kivo-terminal-setup).";
    GravaLogTXT(aviso);
    return aviso;
}

TVendaNaRetaguarda LerVendaNaRetaguarda(TDBConnection* pRetaguarda, int pNVenda, int pNCaixa)
{
    ICommandPtr cmd = pRetaguarda->CreateCommand();
    cmd->SetCommandText("select * from VEND where NVENDA = :NVENDA and NCAIXA = :NCAIXA");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pNVenda);
    cmd->Params().ParamByName("NCAIXA").SetAsInteger(pNCaixa);
    return VendaNaRetaguarda(cmd->ExecuteReader());
}

TVendaNaRetaguarda VendaNaRetaguarda(const TDataPacket& p)
{
    TVendaNaRetaguarda venda;
    venda.ComInstalacao = TemColuna(p, kColunaInstalacaoDaVenda);
    if (p.Rows.empty()) return venda;
    venda.Existe = true;
    venda.SitReg = Texto(p, "SITREG");
    venda.ChaveAcesso = Texto(p, "CHAVE_ACESSO");
    venda.Instalacao = Texto(p, kColunaInstalacaoDaVenda);
    return venda;
}

bool MesmaVenda(const TVendaNaRetaguarda& pNoDestino, const std::string& pChaveAcesso, const std::string& pIdentidade)
{
    if (!pNoDestino.Existe) return true;
    if (!pNoDestino.Instalacao.empty()) return MesmaInstalacao(pNoDestino.Instalacao, pIdentidade);
    return pNoDestino.ChaveAcesso == Trim(pChaveAcesso);
}

std::string MensagemVendaDeOutraInstalacao(int pNVenda, int pNCaixa, const TVendaNaRetaguarda& pNoDestino,
                                           const std::string& pIdentidade)
{
    const std::string venda = std::to_string(pNVenda) + " do caixa " + std::to_string(pNCaixa);
    return "A venda " + venda + " não foi enviada ao KIVO-Corp: a retaguarda já tem a venda " + venda +
           " enviada por outra instalação (" + DescricaoDoDono(pNoDestino) + ") e não a substitui. Esta instalação é " +
           pIdentidade + ". Confira o número deste caixa (kivo-terminal-setup).";
}
