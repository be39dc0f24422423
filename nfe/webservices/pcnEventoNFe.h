#pragma once
// The in-memory form of a fiscal event about an authorised note (TInfEvento
// with its detail TDetEvento) and of the authority's registration of one
// (TRetInfEvento), with the values derived from them: the receiving
// authority's code from the access key, the official description and the
// printed title of each event type, and the type's code as text.
//
// Every NF-e event type is covered, not only the cancellation the terminal
// sends, because replies, consultations and stored documents bring events
// of any type.

#include "platform/uCurrency.h"
#include "platform/uDateUtils.h"

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/model/ZUZuObjectList.h"
#include "nfe/model/pcnConversaoNFe.h"

#include <string>

// The recipient of an EPEC event.
class TDestinatario {
public:
    std::string UF;
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string IE;
};

class TitemPedidoCollectionItem {
public:
    int numItem = 0;
    Currency qtdeItem;
};
class TitemPedidoCollection : public TZUZuObjectList<TitemPedidoCollectionItem> {};

// The parties of an interested-party event (distinct from the note's own
// list of the same name, hence the namespace).
namespace pcnEventoNFe {
class TautXMLCollectionItem {
public:
    std::string CNPJCPF;
    void Assign(const TautXMLCollectionItem& Source) { CNPJCPF = Source.CNPJCPF; }
};
class TautXMLCollection : public TZUZuObjectList<TautXMLCollectionItem> {};
}  // namespace pcnEventoNFe

class TdetPagCollectionItem {
public:
    TpcnIndicadorPagamento indPag{};
    TpcnFormaPagamento tPag{};
    std::string xPag;
    Currency vPag;
    TDateTime dPag = 0;
    std::string CNPJPag;
    std::string UFPag;
    std::string CNPJIF;
    TpcnBandeiraCartao tBand{};
    std::string cAut;
    std::string CNPJReceb;
    std::string UFReceb;
};
class TdetPagCollection : public TZUZuObjectList<TdetPagCollectionItem> {};

class TgIBSgCBS {
public:
    TcCredPres cCredPres{};
    double pCredPres = 0;
    double vCredPres = 0;
};

class TgCredPresCollectionItem {
public:
    int nItem = 0;
    double vBC = 0;
    TgIBSgCBS gIBS;
    TgIBSgCBS gCBS;
};
class TgCredPresCollection : public TZUZuObjectList<TgCredPresCollectionItem> {};

class TgControleEstoque {
public:
    double qConsumo = 0;
    std::string uConsumo;
};

class TDFeReferenciadoEvento {
public:
    std::string chaveAcesso;
    int nItem = 0;
};

class TgConsumoCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoque gControleEstoque;
    TDFeReferenciadoEvento DFeReferenciado;
};
class TgConsumoCollection : public TZUZuObjectList<TgConsumoCollectionItem> {};

class TgControleEstoqueZFM {
public:
    double qtde = 0;
    std::string unidade;
};
class TgConsumoZFMCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueZFM gControleEstoque;
};
class TgConsumoZFMCollection : public TZUZuObjectList<TgConsumoZFMCollectionItem> {};

class TgControleEstoquePerecimento {
public:
    double qPerecimento = 0;
    std::string uPerecimento;
};
class TgPerecimentoCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoquePerecimento gControleEstoque;
};
class TgPerecimentoCollection : public TZUZuObjectList<TgPerecimentoCollectionItem> {};

class TgControleEstoquePerecimentoForn {
public:
    double qPerecimento = 0;
    std::string uPerecimento;
    double vIBS = 0;
    double vCBS = 0;
};
class TgPerecimentoFornCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoquePerecimentoForn gControleEstoque;
};
class TgPerecimentoFornCollection : public TZUZuObjectList<TgPerecimentoFornCollectionItem> {};

class TgControleEstoqueItemNaoFornecido {
public:
    double qNaoFornecida = 0;
    std::string uNaoFornecida;
};
class TgItemNaoFornecidoCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueItemNaoFornecido gControleEstoque;
};
class TgItemNaoFornecidoCollection : public TZUZuObjectList<TgItemNaoFornecidoCollectionItem> {};

class TgControleEstoqueImobilizacao {
public:
    double qImobilizado = 0;
    std::string uImobilizado;
};
class TgImobilizacaoCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueImobilizacao gControleEstoque;
};
class TgImobilizacaoCollection : public TZUZuObjectList<TgImobilizacaoCollectionItem> {};

class TgControleEstoqueComb {
public:
    double qComb = 0;
    std::string uComb;
};
class TgConsumoCombCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueComb gControleEstoque;
};
class TgConsumoCombCollection : public TZUZuObjectList<TgConsumoCombCollectionItem> {};

class TgCreditoCollectionItem {
public:
    int nItem = 0;
    double vCredIBS = 0;
    double vCredCBS = 0;
};
class TgCreditoCollection : public TZUZuObjectList<TgCreditoCollectionItem> {};

// The fixed conditions of use of a correction letter.
extern const char* const CONDICOES_USO_CCE;

class TDetEvento {
public:
    std::string versao;
    std::string descEvento;
    std::string xCorrecao;
    std::string xCondUso;
    std::string nProt;
    std::string xJust;
    int cOrgaoAutor = 0;
    TpcnTipoAutor tpAutor{};
    std::string verAplic;
    std::string chNFeRef;
    TDateTime dhEmi = 0;
    TTipoNFe tpNF{};
    std::string IE;
    TDestinatario dest;
    Currency vNF;
    Currency vICMS;
    Currency vST;
    TitemPedidoCollection itemPedido;
    std::string idPedidoCancelado;
    TDateTime dhEntrega = 0;
    std::string nDoc;
    std::string xNome;
    double latGPS = 0;
    double longGPS = 0;
    std::string hashComprovante;
    TDateTime dhHashComprovante = 0;
    std::string nProtEvento;
    pcnEventoNFe::TautXMLCollection autXML;
    TAutorizacao tpAutorizacao{};
    TDateTime dhTentativaEntrega = 0;
    int nTentativa = 0;
    TtpMotivo tpMotivo{};
    std::string xJustMotivo;
    std::string hashTentativaEntrega;
    TDateTime dhHashTentativaEntrega = 0;
    std::string UF;
    TdetPagCollection detPag;
    std::string tpEventoAut;
    TgCredPresCollection gCredPres;
    TgConsumoCollection gConsumo;
    TgConsumoZFMCollection gConsumoZFM;
    TgPerecimentoCollection gPerecimento;
    TgPerecimentoFornCollection gPerecimentoForn;
    TgItemNaoFornecidoCollection gItemNaoFornecido;
    TgImobilizacaoCollection gImobilizacao;
    TgConsumoCombCollection gConsumoComb;
    TgCreditoCollection gCredito;
    TIndAceitacao indAceitacao{};
    TDateTime dPrevEntrega = 0;

    // An empty text stores the fixed conditions of use instead.
    void setxCondUso(const std::string& Value);
};

class TInfEvento {
public:
    std::string id;
    int cOrgao = 0;  // read through getcOrgao
    TZUZuTipoAmbiente tpAmb{};
    std::string CNPJ;
    std::string chNFe;
    TDateTime dhEvento = 0;
    TZUZuTipoEvento tpEvento{};
    int nSeqEvento = 0;
    std::string versaoEvento;
    TDetEvento detEvento;

    // The stored code, or the state code at the start of the key.
    int getcOrgao() const;
    // The official description of the type (empty when it has none).
    std::string getDescEvento() const;
    std::string DescEvento() const { return getDescEvento(); }
    // The type's code ("110111"); empty when it has none.
    std::string getTipoEvento() const;
    std::string TipoEvento() const { return getTipoEvento(); }
    // The printed title of the given type; "Não Definido" when it has none.
    static std::string DescricaoTipoEvento(TZUZuTipoEvento TipoEvento);
};

class TRetchNFePendCollectionItem {
public:
    std::string ChavePend;
};
class TRetchNFePendCollection : public TZUZuObjectList<TRetchNFePendCollectionItem> {};

class TRetInfEvento {
public:
    std::string Id;
    TZUZuTipoAmbiente tpAmb{};
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chNFe;
    TZUZuTipoEvento tpEvento{};
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento = 0;
    std::string nProt;
    TRetchNFePendCollection chNFePend;
    std::string XML;          // the registration as read, or the joined document
    std::string NomeArquivo;  // where the joined document was saved
};
