/*
 * Keeps installations that share a register number from replacing each other's sales in the back
 * office. A sale is found there by number and register; an added column names the installation
 * that sent it, and MesmaVenda falls back on the access key when that name is blank or the column
 * is absent. The other functions build on these reads: a warning about the register, the numbering
 * of new sales past those already held, and the list of pending sales whose place is taken.
 */
#include "sale/uCaixaDaInstalacao.h"

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Tables and the column each one gets, in the order they are added.
const std::vector<std::pair<const char*, const char*>>& ColunasDeInstalacao()
{
    // Both the check and the set-up below walk this list, so a pair added here is at once required
    // by the one and created by the other.
    static const std::vector<std::pair<const char*, const char*>> colunas = {{"CAIXAPDV", kColunaInstalacaoDoCaixa},
                                                                             {"VEND", kColunaInstalacaoDaVenda}};
    return colunas;
}

// Asks Firebird's system table. The names are compared as given, so they must be in the stored
// case, which is upper case for names created without quotes.
bool ExisteColuna(TDBConnection* pConn, const std::string& pTabela, const std::string& pColuna)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :TABELA"
                        " and RDB$FIELD_NAME = :COLUNA");
    cmd->Params().ParamByName("TABELA").SetAsString(pTabela);
    cmd->Params().ParamByName("COLUNA").SetAsString(pColuna);
    return !cmd->ExecuteReader().Rows.empty();
}

// An absent column and a NULL both read as blank, which lets callers read a back office with or
// without the installation column. For a column that exists, the packet must hold a row.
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

// In SQL, max() over no rows returns one row holding NULL, so that case is tested besides the
// empty packet; both give 0.
int Maior(TDBConnection* pConn, const std::string& pSql)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText(pSql);
    const TDataPacket p = cmd->ExecuteReader();
    return p.Rows.empty() || p.Rows[0][0].IsNull() ? 0 : p.Rows[0][0].AsInteger();
}

std::string DescricaoDoDono(const TVendaNaRetaguarda& pNoDestino)
{
    if (!pNoDestino.Instalacao.empty()) return pNoDestino.Instalacao;
    return pNoDestino.ChaveAcesso.empty()
               ? "sem identificação da instalação"
               : "sem identificação da instalação, chave de acesso " + pNoDestino.ChaveAcesso;
}

}  // namespace

bool RetaguardaIdentificaInstalacoes(TDBConnection* pRetaguarda)
{
    for (const auto& [tabela, coluna] : ColunasDeInstalacao())
        if (!ExisteColuna(pRetaguarda, tabela, coluna)) return false;
    return true;
}

// It can be run again: columns already there are skipped, and the result is true only if something
// was added. With one transaction per column, a failure on VEND leaves the column already added to
// CAIXAPDV in place.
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
    // Naming the installation column in the query would fail where it has not been added yet; with
    // "select *" Texto reads it as blank.
    cmd->SetCommandText("select * from CAIXAPDV where NRCAIXA = " + std::to_string(pNrCaixa));
    const TDataPacket p = cmd->ExecuteReader();
    TCaixaNaRetaguarda caixa;
    if (p.Rows.empty()) return caixa;
    caixa.Existe = true;
    caixa.Identificacao = Texto(p, "IDENTIFICACAO");
    caixa.Instalacao = Texto(p, kColunaInstalacaoDoCaixa);
    return caixa;
}

// Returns the warning, also written to the log, or blank when there is nothing to report, as when
// the back office has no installation column or the row is this installation's own. It only warns
// and changes no data.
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
    // Taken from the columns before the row check, so it is known even when the sale is not there.
    venda.ComInstalacao = TemColuna(p, kColunaInstalacaoDaVenda);
    if (p.Rows.empty()) return venda;
    venda.Existe = true;
    venda.SitReg = Texto(p, "SITREG");
    venda.ChaveAcesso = Texto(p, "CHAVE_ACESSO");
    venda.Instalacao = Texto(p, kColunaInstalacaoDaVenda);
    return venda;
}

// Tells whether the back office's row may be taken as this sale. An absent row counts as the same,
// since nothing would be replaced. A recorded installation decides alone, even if the access keys
// are equal; only a row without one is judged by its key.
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

int MaiorVendaDoCaixa(TDBConnection* pRetaguarda, int pNCaixa)
{
    return Maior(pRetaguarda, "select max(NVENDA) from VEND where NCAIXA = " + std::to_string(pNCaixa));
}

int MaiorVendaDoCaixaNoArquivo(TDBConnection* pArquivo, int pNCaixa)
{
    return Maior(pArquivo, "select max(NVENDA) from VEND_ARQUIVOS where NCAIXA = " + std::to_string(pNCaixa));
}

// Moves the counter up to the highest of the given number and the local sales: given 120, with 135
// in VEND and 137 in VEND_ABORT, it asks for 137. The result is read back from CONTROLE, so it
// follows what is stored there and not what was asked.
int NumerarVendasDepoisDe(TDBConnection* pLocal, int pUltima)
{
    // A counter row missing (a new local database) is made from the value
    // given: it must not fall behind the sales the terminal already holds,
    // abandoned ones included, which keep their numbers.
    const int ultima = std::max(
        {pUltima, Maior(pLocal, "select max(NVENDA) from VEND"), Maior(pLocal, "select max(NVENDA) from VEND_ABORT")});
    TFactorySQL::SetID("VEND", "NVENDA", ultima, pLocal);
    return Maior(pLocal, "select CONVALOR from CONTROLE where CONTABELA = 'VEND' and CONCAMPO = 'NVENDA'") + 1;
}

// Takes a number from the local counter and, given a back office and a register, checks that it is
// free there. If 51 is taken and 80 is the highest held for the register, the numbering moves past
// 80 and another number is drawn and checked in the next round.
int NumeroDaNovaVenda(TDBConnection* pLocal, TDBConnection* pDestino, int pNCaixa)
{
    int numero = int(TFactorySQL::GetID("VEND", "NVENDA", pLocal));
    if (!pDestino || pNCaixa <= 0) return numero;
    // A few rounds at most: each one moves the numbering past everything
    // the back office held when it was read.
    for (int rodada = 0; rodada < 5; ++rodada) {
        TVendaNaRetaguarda noDestino;
        {
            // The grouped read lives only in this block, so it has ended before the numbering is
            // changed below.
            TLeituraAgrupada leitura(pDestino);
            noDestino = LerVendaNaRetaguarda(pDestino, numero, pNCaixa);
        }
        if (!noDestino.Existe) return numero;
        const int maior = MaiorVendaDoCaixa(pDestino, pNCaixa);
        GravaLogTXT("A venda " + std::to_string(numero) + " do caixa " + std::to_string(pNCaixa) +
                    " já está na retaguarda (" + DescricaoDoDono(noDestino) +
                    "): as vendas deste caixa passam a ser"
                    " numeradas depois da " +
                    std::to_string(maior) + ".");
        // The returned number is dropped because the sale's number has to be drawn from the
        // counter through GetID.
        NumerarVendasDepoisDe(pLocal, maior);
        numero = int(TFactorySQL::GetID("VEND", "NVENDA", pLocal));
    }
    return numero;
}

// Lists the local sales still to be sent whose number and register are held in the back office by
// another installation. It only reads; a sale whose place is free or already its own is left out.
std::vector<TVendaRecusada> VendasRecusadasPelaRetaguarda(TDBConnection* pLocal, TDBConnection* pDestino,
                                                          const std::string& pIdentidade)
{
    ICommandPtr cmd = pLocal->CreateCommand();
    // A NULL STATUS_ENVIADO counts as not sent. Environment 1 is production in the NFC-e layout,
    // so test sales are left out, while rows without an environment are kept.
    cmd->SetCommandText("select NVENDA, NCAIXA, CHAVE_ACESSO from VEND where coalesce(STATUS_ENVIADO, 0) <> 1 and"
                        " STCOD >= 40 and STCOD < 95 and (C2_NFCE_AMBIENTE is null or C2_NFCE_AMBIENTE = 1)"
                        " order by NVENDA");
    const TDataPacket pendentes = cmd->ExecuteReader();
    std::vector<TVendaRecusada> recusadas;
    // With nothing pending, the back office is not read at all.
    if (pendentes.Rows.empty()) return recusadas;
    TLeituraAgrupada leitura(pDestino);
    for (const auto& r : pendentes.Rows) {
        TVendaRecusada v;
        v.NVenda = r[0].AsInteger();
        v.NCaixa = r[1].IsNull() ? 0 : r[1].AsInteger();
        v.NoDestino = LerVendaNaRetaguarda(pDestino, v.NVenda, v.NCaixa);
        if (!MesmaVenda(v.NoDestino, r[2].IsNull() ? "" : r[2].AsString(), pIdentidade)) recusadas.push_back(v);
    }
    return recusadas;
}

// An empty list gives a blank text, so there is nothing to show. Otherwise the sales follow the
// heading one per line, parted by "\r", each with the owner the back office has for it.
std::string MensagemVendasRecusadas(const std::vector<TVendaRecusada>& pVendas, const std::string& pIdentidade)
{
    if (pVendas.empty()) return "";
    std::string s = pVendas.size() == 1
                        ? "Uma venda deste caixa não pode ser enviada ao KIVO-Corp"
                        : std::to_string(pVendas.size()) + " vendas deste caixa não podem ser enviadas ao KIVO-Corp";
    s += ": a retaguarda já tem, com os mesmos números, vendas enviadas por outra instalação, que não são"
         " substituídas.";
    for (const TVendaRecusada& v : pVendas)
        s += "\r- venda " + std::to_string(v.NVenda) + " do caixa " + std::to_string(v.NCaixa) +
             " (na retaguarda: " + DescricaoDoDono(v.NoDestino) + ")";
    s += "\rEsta instalação é " + pIdentidade +
         ". Enquanto for assim, ficam pendentes neste caixa e fora das contas da loja: chame o técnico"
         " (kivo-terminal-setup --verificar lista cada uma).";
    return s;
}
