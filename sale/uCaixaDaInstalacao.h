#pragma once
// Which installation holds a terminal number and wrote a sale in the back
// office. Terminals are told apart in the back office by their number
// alone, so two installations given the same number would write each
// other's rows. Each terminal row (CAIXAPDV.H4_INSTALACAO) and each posted
// sale (VEND.C2_INSTALACAO) carries the identity of the installation that
// holds or wrote it (uInstalacao.h); a terminal replaces only sales it
// wrote, and is told at start-up when its number is held by another.
//
// A back office made before these columns existed gets them from the
// terminal set-up command (PrepararRetaguardaParaInstalacoes); until then a
// posted sale is recognised by its fiscal key alone.

#include "shell/uInstalacao.h"

#include <string>
#include <vector>

class TDBConnection;
struct TDataPacket;

inline constexpr const char* kColunaInstalacaoDoCaixa = "H4_INSTALACAO";
inline constexpr const char* kColunaInstalacaoDaVenda = "C2_INSTALACAO";

// Whether the back office has both columns.
bool RetaguardaIdentificaInstalacoes(TDBConnection* pRetaguarda);
// Adds the columns that are missing (each in a committed transaction of its
// own); answers whether it added any.
bool PrepararRetaguardaParaInstalacoes(TDBConnection* pRetaguarda);

// A terminal row as the back office holds it.
struct TCaixaNaRetaguarda {
    bool Existe = false;
    std::string Identificacao;
    std::string Instalacao;  // "" when no installation holds it
};
TCaixaNaRetaguarda LerCaixaNaRetaguarda(TDBConnection* pRetaguarda, int pNrCaixa);

// The start-up's check of the terminal row: the warning that names the
// installation holding it when that is another one, "" otherwise (this
// installation holds it, or none does). Nothing is checked on a back office
// without the columns.
std::string VerificarCaixaDaInstalacao(TDBConnection* pRetaguarda, int pNrCaixa, const std::string& pIdentidade);

// A posted sale as the back office holds it (read before it is replaced).
struct TVendaNaRetaguarda {
    bool Existe = false;
    std::string SitReg;
    std::string ChaveAcesso;
    std::string Instalacao;
    bool ComInstalacao = false;  // the back office has the column
};
TVendaNaRetaguarda LerVendaNaRetaguarda(TDBConnection* pRetaguarda, int pNVenda, int pNCaixa);
// The same from the rows of "select * from VEND" under the sale's numbers
// (none when the back office does not hold it).
TVendaNaRetaguarda VendaNaRetaguarda(const TDataPacket& pVenda);
// Whether the sale a terminal posts (its fiscal key, the installation
// posting it) is the one the back office holds under its numbers: a row
// that names an installation is that installation's; one that names none
// (posted before the column existed) is told by the fiscal key.
bool MesmaVenda(const TVendaNaRetaguarda& pNoDestino, const std::string& pChaveAcesso, const std::string& pIdentidade);
// "A venda N do caixa C não foi enviada ..." naming both installations.
std::string MensagemVendaDeOutraInstalacao(int pNVenda, int pNCaixa, const TVendaNaRetaguarda& pNoDestino,
                                           const std::string& pIdentidade);

// The highest sale number the back office's sales table holds under a
// terminal number (0 when none). Raises when the table cannot be read.
int MaiorVendaDoCaixa(TDBConnection* pRetaguarda, int pNCaixa);
// The same in a monthly archive database (its VEND_ARQUIVOS).
int MaiorVendaDoCaixaNoArquivo(TDBConnection* pArquivo, int pNCaixa);

// Puts the terminal's sale numbering past pUltima (and past every sale the
// local database holds): the next sale opened takes at least pUltima + 1.
// Answers the number the next sale takes.
int NumerarVendasDepoisDe(TDBConnection* pLocal, int pUltima);

// The number a new sale of terminal pNCaixa takes: the next one of the
// terminal's numbering, past any number the back office already holds under
// this terminal number (another installation with the same number posted
// it, or this one's local database is younger than its postings). Raises
// when the back office cannot be read, as opening a sale would.
int NumeroDaNovaVenda(TDBConnection* pLocal, TDBConnection* pDestino, int pNCaixa);

// A sale of this terminal waiting to be posted whose numbers the back
// office holds for another installation's sale: the posting refuses it for
// as long as that stays so.
struct TVendaRecusada {
    int NVenda = 0;
    int NCaixa = 0;
    TVendaNaRetaguarda NoDestino;
};
std::vector<TVendaRecusada> VendasRecusadasPelaRetaguarda(TDBConnection* pLocal, TDBConnection* pDestino,
                                                          const std::string& pIdentidade);
// One message listing them ("" for none), shown at every start.
std::string MensagemVendasRecusadas(const std::vector<TVendaRecusada>& pVendas, const std::string& pIdentidade);
