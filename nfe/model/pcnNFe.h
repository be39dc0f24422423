/*
 * Holds the contents of one electronic invoice in memory, from identification and parties through
 * items, taxes and totals to payments and signature, all reachable from TNFe. Types are declared
 * from the leaves up, because a class has to be complete before another can hold it by value.
 * Public fields are assigned directly and nothing is computed on the way, so amounts that depend
 * on one another, such as item values and note totals, agree only if the code filling them keeps
 * them in step. Two macros supply the behaviour the groups share: one the deep copy, the other the
 * field list for the walk.
 */
#pragma once
// The NF-e / NFC-e of layout 4.00 as a tree of plain objects.
//
// One class per group of the layout, one owning list per repeatable group,
// one field per layout field. The tree does no input or output and checks no
// rule of the tax authority: the issuer fills it, the XML writer writes it,
// the reader fills it from a stored note.
//
// Ownership: a group holds its child groups by value, so a child exists from
// the parent's construction to its destruction, is never absent and never
// shared. Repeatable groups are TZUZuObjectList lists that own their items.
// Copying a group (Assign, or plain C++ copy) copies the whole subtree; the
// copy shares nothing with the source. Assigning a list-valued field
// (nfe.Det = otherList) replaces the held list's content by copies of the
// other list's items and leaves the other list to its owner.
//
// Value kinds: text std::string (empty = absent), integer int, fixed-point
// Currency (four decimals: money, rates, most quantities), double for unit
// values, the layout version and every IS/IBS/CBS value, TDateTime for dates
// (0 = empty), enumerations as their one-byte members. Every field not given
// a default below starts at zero: empty text, 0, first enumeration member.
//
// ZUZU_FIELDS lists each class's fields in declaration order for the field
// walk (ZUZuFieldWalk.h); a field added to a class must be added there too.

#include "platform/uCurrency.h"
#include "platform/uDateUtils.h"

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/model/ZUZuFieldWalk.h"
#include "nfe/model/ZUZuObjectList.h"
#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/model/pcnProcNFe.h"
#include "nfe/model/pcnSignature.h"

#include <string>

// A card payment without brand: outside the 28 members of TpcnBandeiraCartao,
// written as an empty code.
inline constexpr TpcnBandeiraCartao bcNenhuma = static_cast<TpcnBandeiraCartao>(255);

// Every group and list of the tree copies itself deeply with Assign; copying
// a group from itself changes nothing.
#define ZUZU_ASSIGN(T)                       \
    void Assign(const T& Source)             \
    {                                        \
        if (this != &Source) *this = Source; \
    }

// ---------------------------------------------------------------- note frame

class TinfNFe {
public:
    std::string ID;     // "NFe" + the 44-digit access key, once generated
    double Versao = 0;  // layout version, set by the owning note
    // Copies through the implicit copy assignment, so a field added to the class is carried along
    // without touching Assign, while a hand-written operator= would change what Assign does. A
    // member named Assign does not suppress the implicit copy operations, which is why plain C++
    // copies keep working beside it.
    ZUZU_ASSIGN(TinfNFe)
    ZUZU_FIELDS(ID, Versao)
};

// Held by TNFe beside infNFe instead of inside it. The XML signature of the layout covers the
// infNFe element, so a change to these two texts does not invalidate a signature already made.
class TinfNFeSupl {
public:
    std::string qrCode;
    std::string urlChave;
    ZUZU_ASSIGN(TinfNFeSupl)
    ZUZU_FIELDS(qrCode, urlChave)
};

// ------------------------------------------------------------ identification

class TRefNF {
public:
    int cUF = 0;
    std::string AAMM;
    // Text because the 14 digits of a CNPJ exceed the range of an int and may begin with zeros,
    // which a number would drop.
    std::string CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
    ZUZU_ASSIGN(TRefNF)
    ZUZU_FIELDS(cUF, AAMM, CNPJ, modelo, serie, nNF)
};

class TRefNFP {
public:
    int cUF = 0;
    std::string AAMM;
    std::string CNPJCPF;
    std::string IE;
    std::string modelo;  // a text here, not a number
    int serie = 0;
    int nNF = 0;
    ZUZU_ASSIGN(TRefNFP)
    ZUZU_FIELDS(cUF, AAMM, CNPJCPF, IE, modelo, serie, nNF)
};

class TRefECF {
public:
    // An enumeration has a value from the start, so this field cannot show whether the group was
    // filled; nECF and nCOO start empty and can.
    TpcnECFModRef modelo{};
    std::string nECF;
    std::string nCOO;
    ZUZU_ASSIGN(TRefECF)
    ZUZU_FIELDS(modelo, nECF, nCOO)
};

// One reference to an earlier document, with the possible kinds side by side: three texts and
// three groups. No field records which kind is meant, and the groups exist even when unused, so
// the kind has to be told from whichever member holds data. Filling two kinds in one item leaves
// that choice ambiguous; a second reference belongs in a second item.
class TNFrefCollectionItem {
public:
    std::string refNFe;
    std::string refNFeSig;
    std::string refCTe;
    TRefNF RefNF;
    TRefECF RefECF;
    TRefNFP RefNFP;
    ZUZU_ASSIGN(TNFrefCollectionItem)
    ZUZU_FIELDS(refNFe, refNFeSig, refCTe, RefNF, RefECF, RefNFP)
};

// An empty subclass: behaviour and ownership come from the template, and the derived name merely
// gives this collection a type of its own. Its implicit copy assignment calls the template's,
// which is how Assign on the owning group reaches the items. The other empty collection classes
// below work the same way.
class TNFrefCollection : public TZUZuObjectList<TNFrefCollectionItem> {};

class TgCompraGov {
public:
    TtpEnteGov tpEnteGov{};
    double pRedutor = 0;
    TtpOperGov tpOperGov{};
    ZUZU_ASSIGN(TgCompraGov)
    ZUZU_FIELDS(tpEnteGov, pRedutor, tpOperGov)
};

class TgPagAntecipadoCollectionItem {
public:
    std::string refNFe;
    ZUZU_ASSIGN(TgPagAntecipadoCollectionItem)
    ZUZU_FIELDS(refNFe)
};

class TgPagAntecipadoCollection : public TZUZuObjectList<TgPagAntecipadoCollectionItem> {};

class TIde {
public:
    int cUF = 0;
    int cNF = 0;
    std::string natOp;
    // Starts at the first member of the enumeration, whereas the field of the same type in
    // TpagCollectionItem starts at ipNenhum. The two are independent, so setting one leaves the
    // other as it was.
    TpcnIndicadorPagamento indPag{};
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
    TDateTime dEmi = 0;
    TDateTime dSaiEnt = 0;
    // Separate from dSaiEnt, so whoever wants both a date and a time has to fill both fields. In a
    // TDateTime the whole part counts days and the fraction is the time of day: 0.5 is noon.
    TDateTime hSaiEnt = 0;
    TTipoNFe tpNF{};
    TpcnDestinoOperacao idDest{};
    int cMunFG = 0;
    TNFrefCollection NFref;
    TZUZuTipoImpressao tpImp{};
    TZUZuTipoEmissao tpEmis{};
    int cDV = 0;
    // Carries a member of the enumeration even when untouched, as do tpEmis, finNFe and the other
    // enumerations of this group. Unlike an empty text, it gives no hint that it was forgotten, so
    // the issuer has to set it on purpose.
    TZUZuTipoAmbiente tpAmb{};
    TpcnFinalidadeNFe finNFe{};
    TpcnConsumidorFinal indFinal{};
    TpcnPresencaComprador indPres{};
    TindIntermed indIntermed{};
    TZUZuProcessoEmissao procEmi{};
    std::string verProc;
    TDateTime dhCont = 0;
    std::string xJust;
    TDateTime dPrevEntrega = 0;
    int cMunFGIBS = 0;
    TtpNFDebito tpNFDebito{};
    TtpNFCredito tpNFCredito{};
    TgCompraGov gCompraGov;
    TgPagAntecipadoCollection gPagAntecipado;
    ZUZU_ASSIGN(TIde)
    ZUZU_FIELDS(cUF, cNF, natOp, indPag, modelo, serie, nNF, dEmi, dSaiEnt, hSaiEnt, tpNF, idDest, cMunFG, NFref, tpImp,
                tpEmis, cDV, tpAmb, finNFe, indFinal, indPres, indIntermed, procEmi, verProc, dhCont, xJust,
                dPrevEntrega, cMunFGIBS, tpNFDebito, tpNFCredito, gCompraGov, gPagAntecipado)
};

// ------------------------------------------------------------------- parties

class TenderEmit {
public:
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    // As a number the postal code loses its leading zeros: 01001-000 is held as 1001000. Output
    // has to pad it back to eight digits.
    int CEP = 0;
    // Country code and country name start as a pair. A foreign address has to replace both, or it
    // keeps the half left behind. Because of these defaults an untouched address is not entirely
    // empty, so a test for "no address" must look at other fields, such as xLgr.
    int cPais = 1058;
    std::string xPais = "BRASIL";
    std::string fone;
    ZUZU_ASSIGN(TenderEmit)
    ZUZU_FIELDS(xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, cPais, xPais, fone)
};

// Field for field the same as TenderEmit, defaults included, yet an unrelated type. Assign takes
// its own class, so moving an address from issuer to recipient means copying field by field.
class TEnderDest {
public:
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    int CEP = 0;
    int cPais = 1058;
    std::string xPais = "BRASIL";
    std::string fone;
    ZUZU_ASSIGN(TEnderDest)
    ZUZU_FIELDS(xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, cPais, xPais, fone)
};

class TEmit {
public:
    // One field for either kind of taxpayer number; the length tells them apart, 14 digits for a
    // CNPJ and 11 for a CPF. Punctuation stored here would upset a test by length.
    std::string CNPJCPF;
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IEST;
    std::string IM;
    std::string CNAE;
    // Named default instead of the zero start, so it stays the same if the enumeration's members
    // are reordered. An issuer under another regime has to set it.
    TpcnCRT CRT = crtRegimeNormal;
    ZUZU_ASSIGN(TEmit)
    ZUZU_FIELDS(CNPJCPF, xNome, xFant, EnderEmit, IE, IEST, IM, CNAE, CRT)
};

class TAvulsa {
public:
    std::string CNPJ;
    std::string xOrgao;
    std::string matr;
    std::string xAgente;
    std::string fone;
    std::string UF;
    std::string nDAR;
    TDateTime dEmi = 0;
    Currency vDAR;
    std::string repEmi;
    TDateTime dPag = 0;
    ZUZU_ASSIGN(TAvulsa)
    ZUZU_FIELDS(CNPJ, xOrgao, matr, xAgente, fone, UF, nDAR, dEmi, vDAR, repEmi, dPag)
};

class TDest {
public:
    std::string CNPJCPF;
    // An identification for a foreign recipient, next to CNPJCPF. The class does not stop both
    // from being filled, so the code that fills one should leave the other empty.
    std::string idEstrangeiro;
    std::string xNome;
    TEnderDest EnderDest;
    // Has a member from the start, while IE starts empty. Nothing here makes the two agree, so
    // they should be set together.
    TindIEDest indIEDest{};
    std::string IE;
    std::string ISUF;
    std::string IM;
    std::string Email;
    ZUZU_ASSIGN(TDest)
    ZUZU_FIELDS(CNPJCPF, idEstrangeiro, xNome, EnderDest, indIEDest, IE, ISUF, IM, Email)
};

// Pick-up and delivery places: no country default here.
class TRetirada {
public:
    std::string CNPJCPF;
    std::string xNome;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    int CEP = 0;
    // Starts at 0, not 1058 as in the party addresses, so an untouched place is empty in all its
    // fields and can be told from one that was filled in.
    int cPais = 0;
    std::string xPais;
    std::string fone;
    std::string Email;
    std::string IE;
    ZUZU_ASSIGN(TRetirada)
    ZUZU_FIELDS(CNPJCPF, xNome, xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, cPais, xPais, fone, Email, IE)
};

// Same fields as TRetirada but a distinct type, so a routine serving both places has to be a
// template or exist twice. A field added to one is not added to the other.
class TEntrega {
public:
    std::string CNPJCPF;
    std::string xNome;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais;
    std::string fone;
    std::string Email;
    std::string IE;
    ZUZU_ASSIGN(TEntrega)
    ZUZU_FIELDS(CNPJCPF, xNome, xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, cPais, xPais, fone, Email, IE)
};

class TautXMLCollectionItem {
public:
    std::string CNPJCPF;
    ZUZU_ASSIGN(TautXMLCollectionItem)
    ZUZU_FIELDS(CNPJCPF)
};

class TautXMLCollection : public TZUZuObjectList<TautXMLCollectionItem> {};

class TinfIntermed {
public:
    std::string CNPJ;
    std::string idCadIntTran;
    ZUZU_ASSIGN(TinfIntermed)
    ZUZU_FIELDS(CNPJ, idCadIntTran)
};

class TinfRespTec {
public:
    std::string CNPJ;
    std::string xContato;
    std::string email;
    std::string fone;
    int idCSRT = 0;
    // Stored as given: no method here computes the hash, and changing idCSRT or the access key
    // leaves the old text standing.
    std::string hashCSRT;
    ZUZU_ASSIGN(TinfRespTec)
    ZUZU_FIELDS(CNPJ, xContato, email, fone, idCSRT, hashCSRT)
};

// ------------------------------------------------------------------ products

class TNVECollectionItem {
public:
    std::string NVE;
    ZUZU_ASSIGN(TNVECollectionItem)
    ZUZU_FIELDS(NVE)
};

class TNVECollection : public TZUZuObjectList<TNVECollectionItem> {};

class TAdiCollectionItem {
public:
    int nAdicao = 0;
    int nSeqAdi = 0;
    std::string cFabricante;
    Currency vDescDI;
    std::string nDraw;
    ZUZU_ASSIGN(TAdiCollectionItem)
    ZUZU_FIELDS(nAdicao, nSeqAdi, cFabricante, vDescDI, nDraw)
};

class TAdiCollection : public TZUZuObjectList<TAdiCollectionItem> {};

class TDICollectionItem {
public:
    std::string nDi;
    TDateTime dDi = 0;
    std::string xLocDesemb;
    std::string UFDesemb;
    TDateTime dDesemb = 0;
    TpcnTipoViaTransp tpViaTransp{};
    Currency vAFRMM;
    TpcnTipoIntermedio tpIntermedio{};
    std::string CNPJ;
    std::string UFTerceiro;
    std::string cExportador;
    // A list inside a list item: copying one product copies its import documents and, within each
    // of them, these entries. Code that visits them needs a loop nested in the one over DI.
    TAdiCollection adi;
    ZUZU_ASSIGN(TDICollectionItem)
    ZUZU_FIELDS(nDi, dDi, xLocDesemb, UFDesemb, dDesemb, tpViaTransp, vAFRMM, tpIntermedio, CNPJ, UFTerceiro,
                cExportador, adi)
};

class TDICollection : public TZUZuObjectList<TDICollectionItem> {};

class TdetExportCollectionItem {
public:
    std::string nDraw;
    std::string nRE;
    std::string chNFe;
    Currency qExport;
    ZUZU_ASSIGN(TdetExportCollectionItem)
    ZUZU_FIELDS(nDraw, nRE, chNFe, qExport)
};

class TdetExportCollection : public TZUZuObjectList<TdetExportCollectionItem> {};

class TRastroCollectionItem {
public:
    std::string nLote;
    // Fixed-point with four decimals, so a fifth one does not survive: 1.23456 cannot be held
    // exactly here.
    Currency qLote;
    TDateTime dFab = 0;
    TDateTime dVal = 0;
    std::string cAgreg;
    ZUZU_ASSIGN(TRastroCollectionItem)
    ZUZU_FIELDS(nLote, qLote, dFab, dVal, cAgreg)
};

class TRastroCollection : public TZUZuObjectList<TRastroCollectionItem> {};

// New vehicle. Power, cylinders, weights and distance are texts.
class TveicProd {
public:
    TpcnTipoOperacao tpOP{};
    std::string chassi;
    std::string cCor;
    std::string xCor;
    std::string pot;
    std::string Cilin;
    std::string pesoL;
    std::string pesoB;
    std::string nSerie;
    // Kept as text so that the leading zero of a code such as "02" survives, and so that a value
    // outside the fuel table can be handed back by CombDescricao unchanged.
    std::string tpComb;
    std::string nMotor;
    std::string CMT;
    std::string dist;
    int anoMod = 0;
    int anoFab = 0;
    std::string tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    std::string VIN;
    TpcnCondicaoVeiculo condVeic{};
    std::string cMod;
    std::string cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;

    // The fuel's description for tpComb codes 1 to 18; tpComb itself otherwise.
    std::string CombDescricao() const;

    ZUZU_ASSIGN(TveicProd)
    ZUZU_FIELDS(tpOP, chassi, cCor, xCor, pot, Cilin, pesoL, pesoB, nSerie, tpComb, nMotor, CMT, dist, anoMod, anoFab,
                tpPint, tpVeic, espVeic, VIN, condVeic, cMod, cCorDENATRAN, lota, tpRest)
};

class TMedCollectionItem {
public:
    std::string cProdANVISA;
    std::string xMotivoIsencao;
    std::string nLote;
    Currency qLote;
    TDateTime dFab = 0;
    TDateTime dVal = 0;
    Currency vPMC;
    ZUZU_ASSIGN(TMedCollectionItem)
    ZUZU_FIELDS(cProdANVISA, xMotivoIsencao, nLote, qLote, dFab, dVal, vPMC)
};

class TMedCollection : public TZUZuObjectList<TMedCollectionItem> {};

class TArmaCollectionItem {
public:
    TpcnTipoArma tpArma{};
    std::string nSerie;
    std::string nCano;
    std::string descr;
    ZUZU_ASSIGN(TArmaCollectionItem)
    ZUZU_FIELDS(tpArma, nSerie, nCano, descr)
};

class TArmaCollection : public TZUZuObjectList<TArmaCollectionItem> {};

class TCIDE {
public:
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCIDE;
    ZUZU_ASSIGN(TCIDE)
    ZUZU_FIELDS(qBCProd, vAliqProd, vCIDE)
};

class TICMSComb {
public:
    Currency vBCICMS;
    Currency vICMS;
    Currency vBCICMSST;
    Currency vICMSST;
    ZUZU_ASSIGN(TICMSComb)
    ZUZU_FIELDS(vBCICMS, vICMS, vBCICMSST, vICMSST)
};

class TICMSInter {
public:
    Currency vBCICMSSTDest;
    Currency vICMSSTDest;
    ZUZU_ASSIGN(TICMSInter)
    ZUZU_FIELDS(vBCICMSSTDest, vICMSSTDest)
};

class TICMSCons {
public:
    Currency vBCICMSSTCons;
    Currency vICMSSTCons;
    std::string UFcons;
    ZUZU_ASSIGN(TICMSCons)
    ZUZU_FIELDS(vBCICMSSTCons, vICMSSTCons, UFcons)
};

class Tencerrante {
public:
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    Currency vEncIni;
    Currency vEncFin;
    ZUZU_ASSIGN(Tencerrante)
    ZUZU_FIELDS(nBico, nBomba, nTanque, vEncIni, vEncFin)
};

class TorigCombCollectionItem {
public:
    TindImport indImport{};
    // A number, where UFcons in TComb is a text. The two forms of a state cannot be compared
    // without a conversion.
    int cUFOrig = 0;
    Currency pOrig;
    ZUZU_ASSIGN(TorigCombCollectionItem)
    ZUZU_FIELDS(indImport, cUFOrig, pOrig)
};

class TorigCombCollection : public TZUZuObjectList<TorigCombCollectionItem> {};

class TComb {
public:
    // Starts at 0 in every product, because TProd holds this group by value whether or not the
    // item is a fuel.
    int cProdANP = 0;
    Currency pMixGN;
    std::string descANP;
    Currency pGLP;
    Currency pGNn;
    Currency pGNi;
    Currency vPart;
    std::string CODIF;
    Currency qTemp;
    std::string UFcons;
    TCIDE CIDE;
    // Four amounts of type TICMSComb, not the item's own ICMS group: Prod.comb.ICMS and
    // Imposto.ICMS are different classes with the same member name, and writing to one does not
    // reach the other.
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    Currency pBio;
    TorigCombCollection origComb;
    ZUZU_ASSIGN(TComb)
    ZUZU_FIELDS(cProdANP, pMixGN, descANP, pGLP, pGNn, pGNi, vPart, CODIF, qTemp, UFcons, CIDE, ICMS, ICMSInter,
                ICMSCons, encerrante, pBio, origComb)
};

class TCredPresumidoCollectionItem {
public:
    std::string cCredPresumido;
    double pCredPresumido = 0;
    double vCredPresumido = 0;
    ZUZU_ASSIGN(TCredPresumidoCollectionItem)
    ZUZU_FIELDS(cCredPresumido, pCredPresumido, vCredPresumido)
};

class TCredPresumidoCollection : public TZUZuObjectList<TCredPresumidoCollectionItem> {};

class TProd {
public:
    std::string cProd;
    // A plain field: neither TProd nor TDetCollection assigns it. Code that inserts or removes
    // items has to renumber the rest itself.
    int nItem = 0;
    std::string cEAN;
    std::string cBarra;
    std::string xProd;
    std::string NCM;
    TNVECollection NVE;
    std::string EXTIPI;
    std::string CFOP;
    std::string uCom;
    Currency qCom;
    // A double because unit values may need more than Currency's four decimals. A price of
    // 0.123456 would lose its last two digits there, and over a quantity of 10000 that moves the
    // product from 1234.56 to 1235.00 or 1234.00.
    double vUnCom = 0;
    // Stored, not derived: a change to qCom or vUnCom leaves it as it was. The filler multiplies
    // and rounds, for example 3 x 3.333333 = 9.999999, entered as 10.00.
    Currency vProd;
    std::string cEANTrib;
    std::string cBarraTrib;
    // Second set of unit, quantity and unit value, kept beside uCom, qCom and vUnCom. An example
    // is 2 boxes at 60.00 against 24 bottles at 5.00, both worth 120.00. Nothing here converts one
    // set into the other, so a change to the first has to be repeated in the second.
    std::string uTrib;
    Currency qTrib;
    double vUnTrib = 0;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vOutro;
    // An item counts in the note's total unless it is told otherwise.
    TpcnIndicadorTotal IndTot = itSomaTotalNFe;
    TDICollection DI;
    std::string xPed;
    std::string nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    // Exists in each product, as comb does, whatever the item is; med and arma are lists and hold
    // nothing until an entry is added. Presence has to be judged by content for the first two and
    // by the number of entries for the others.
    TveicProd veicProd;
    TMedCollection med;
    TArmaCollection arma;
    TComb comb;
    std::string nRECOPI;
    std::string nFCI;
    std::string CEST;
    // Set by name to the "none" member, so an item nobody touched states no scale indicator
    // whatever the order of the enumeration.
    TpcnIndEscala indEscala = ieNenhum;
    std::string CNPJFab;
    std::string cBenef;
    TCredPresumidoCollection CredPresumido;
    // Takes the first member of TIndicadorEx, whereas TICMS.indDeduzDeson, of the same type, names
    // tieNenhum. Reordering that enumeration would change the start value here and in
    // TIBSCBS.indDoacao but not there.
    TIndicadorEx indBemMovelUsado{};
    // TCredPresIBSZFM has a field of the same name and type under the item's taxes. They are not
    // linked, so code that changes one has to decide about the other as well.
    TTpCredPresIBSZFM tpCredPresIBSZFM{};

    // Stores the text as given, without a check, so calling this and assigning CFOP directly have
    // the same effect.
    void setCFOP(const std::string& Value) { CFOP = Value; }

    ZUZU_ASSIGN(TProd)
    ZUZU_FIELDS(cProd, nItem, cEAN, cBarra, xProd, NCM, NVE, EXTIPI, CFOP, uCom, qCom, vUnCom, vProd, cEANTrib,
                cBarraTrib, uTrib, qTrib, vUnTrib, vFrete, vSeg, vDesc, vOutro, IndTot, DI, xPed, nItemPed, detExport,
                rastro, veicProd, med, arma, comb, nRECOPI, nFCI, CEST, indEscala, CNPJFab, cBenef, CredPresumido,
                indBemMovelUsado, tpCredPresIBSZFM)
};

// --------------------------------------------------------------- item taxes

// Every CST and CSOSN variant of the ICMS lives in this one object; the XML
// writer picks the fields of the situation. modBCST, motDesICMS and
// motDesICMSST may also hold 255 (no value, empty code).
class TICMS {
public:
    TOrigemMercadoria orig{};
    // CST and CSOSN are both present and both start at their first member, so neither can show by
    // itself that it is unused. The reader of this group has to know from elsewhere, such as the
    // issuer's CRT, which of the two applies.
    TCSTIcms CST{};
    TCSOSNIcms CSOSN{};
    TpcnDeterminacaoBaseIcms modBC{};
    Currency pRedBC;
    Currency vBC;
    Currency pICMS;
    // Base, rate and amount are three separate fields, with the rate as a percentage: vBC 1000.00
    // and pICMS 18 go with vICMS 180.00. With a base reduced by 10 percent, vBC is 900.00 and
    // vICMS 162.00. The class does not recompute the amount when either of the others changes.
    Currency vICMS;
    // Starts at the first member, not at 255. An untouched field therefore counts as a real
    // choice, and "no value" has to be assigned explicitly; the same holds for motDesICMS and
    // motDesICMSST. Code that switches on these fields or indexes a table with them must deal with
    // 255 first.
    TpcnDeterminacaoBaseIcmsST modBCST{};
    Currency pMVAST;
    Currency pRedBCST;
    Currency vBCST;
    Currency pICMSST;
    Currency vICMSST;
    std::string UFST;
    Currency pBCOp;
    Currency vBCSTRet;
    Currency vICMSSTRet;
    TpcnMotivoDesoneracaoICMS motDesICMS{};
    Currency pCredSN;
    Currency vCredICMSSN;
    Currency vBCSTDest;
    Currency vICMSSTDest;
    Currency vICMSDeson;
    Currency vICMSOp;
    Currency pDif;
    Currency vICMSDif;
    Currency vBCFCP;
    Currency pFCP;
    Currency vFCP;
    Currency vBCFCPST;
    Currency pFCPST;
    Currency vFCPST;
    Currency vBCFCPSTRet;
    Currency pFCPSTRet;
    Currency vFCPSTRet;
    Currency pST;
    Currency pRedBCEfet;
    Currency vBCEfet;
    Currency pICMSEfet;
    Currency vICMSEfet;
    Currency vICMSSubstituto;
    Currency vICMSSTDeson;
    TpcnMotivoDesoneracaoICMS motDesICMSST{};
    Currency pFCPDif;
    Currency vFCPDif;
    Currency vFCPEfet;
    Currency adRemICMS;
    Currency vICMSMono;
    // Base of the per-unit taxation: a quantity multiplied by adRemICMS, an amount per unit, not a
    // percentage of a value. For example, 1000 units at 1.2500 give a vICMSMono of 1250.00. The
    // Reten and Ret fields hold triples of the same shape.
    Currency qBCMono;
    Currency adRemICMSReten;
    Currency vICMSMonoReten;
    Currency qBCMonoReten;
    Currency pRedAdRem;
    TmotRedAdRem motRedAdRem{};
    Currency vICMSMonoOp;
    Currency vICMSMonoDif;
    Currency adRemICMSRet;
    Currency vICMSMonoRet;
    Currency qBCMonoRet;
    TIndicadorEx indDeduzDeson = tieNenhum;
    std::string cBenefRBC;
    ZUZU_ASSIGN(TICMS)
    ZUZU_FIELDS(orig, CST, CSOSN, modBC, pRedBC, vBC, pICMS, vICMS, modBCST, pMVAST, pRedBCST, vBCST, pICMSST, vICMSST,
                UFST, pBCOp, vBCSTRet, vICMSSTRet, motDesICMS, pCredSN, vCredICMSSN, vBCSTDest, vICMSSTDest, vICMSDeson,
                vICMSOp, pDif, vICMSDif, vBCFCP, pFCP, vFCP, vBCFCPST, pFCPST, vFCPST, vBCFCPSTRet, pFCPSTRet,
                vFCPSTRet, pST, pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet, vICMSSubstituto, vICMSSTDeson, motDesICMSST,
                pFCPDif, vFCPDif, vFCPEfet, adRemICMS, vICMSMono, qBCMono, adRemICMSReten, vICMSMonoReten, qBCMonoReten,
                pRedAdRem, motRedAdRem, vICMSMonoOp, vICMSMonoDif, adRemICMSRet, vICMSMonoRet, qBCMonoRet,
                indDeduzDeson, cBenefRBC)
};

class TIPI {
public:
    std::string clEnq;
    std::string CNPJProd;
    std::string cSelo;
    int qSelo = 0;
    std::string cEnq;
    TpcnCstIpi CST{};
    Currency vBC;
    // The tax can be stated by value, with vBC and pIPI, or by unit, with this field and vUnid:
    // 100 units at 0.50 give a vIPI of 50.00. Both sets of fields exist in the object, so the one
    // not used should stay at zero.
    Currency qUnid;
    Currency vUnid;
    Currency pIPI;
    Currency vIPI;
    ZUZU_ASSIGN(TIPI)
    ZUZU_FIELDS(clEnq, CNPJProd, cSelo, qSelo, cEnq, CST, vBC, qUnid, vUnid, pIPI, vIPI)
};

class TII {
public:
    // Spelled vBc here and in TPISST, but vBC in TPIS, TCOFINS and TCOFINSST. C++ tells the two
    // apart, so a template shared by these classes cannot reach the base under a single name.
    Currency vBc;
    Currency vDespAdu;
    Currency vII;
    Currency vIOF;
    ZUZU_ASSIGN(TII)
    ZUZU_FIELDS(vBc, vDespAdu, vII, vIOF)
};

class TPIS {
public:
    TCSTPis CST{};
    Currency vBC;
    Currency pPIS;
    Currency vPIS;
    Currency qBCProd;
    Currency vAliqProd;
    ZUZU_ASSIGN(TPIS)
    ZUZU_FIELDS(CST, vBC, pPIS, vPIS, qBCProd, vAliqProd)
};

class TPISST {
public:
    Currency vBc;
    Currency pPis;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vPIS;
    TIndSomaPISST indSomaPISST{};
    ZUZU_ASSIGN(TPISST)
    ZUZU_FIELDS(vBc, pPis, qBCProd, vAliqProd, vPIS, indSomaPISST)
};

class TCOFINS {
public:
    TCSTCofins CST{};
    Currency vBC;
    Currency pCOFINS;
    Currency vCOFINS;
    // Has no counterpart in TPIS, which has qBCProd but no vBCProd. Code copied from the PIS group
    // to this one has to take care which of the two fields it fills.
    Currency vBCProd;
    Currency vAliqProd;
    Currency qBCProd;
    ZUZU_ASSIGN(TCOFINS)
    ZUZU_FIELDS(CST, vBC, pCOFINS, vCOFINS, vBCProd, vAliqProd, qBCProd)
};

class TCOFINSST {
public:
    Currency vBC;
    Currency pCOFINS;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCOFINS;
    TIndSomaCOFINSST indSomaCOFINSST{};
    ZUZU_ASSIGN(TCOFINSST)
    ZUZU_FIELDS(vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS, indSomaCOFINSST)
};

class TISSQN {
public:
    Currency vBC;
    Currency vAliq;
    Currency vISSQN;
    int cMunFG = 0;
    std::string cListServ;
    TpcnISSQNcSitTrib cSitTrib{};
    Currency vDeducao;
    // One of several fields of this name: Prod, the ICMS totals and the ISSQN totals have their
    // own vOutro, and none of them feeds another.
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    TpcnindISSRet indISSRet{};
    Currency vISSRet;
    TpcnindISS indISS{};
    std::string cServico;
    int cMun = 0;
    // Starts at 0, unlike the country code of the party addresses, so a service's country has to
    // be filled in when it is needed.
    int cPais = 0;
    std::string nProcesso;
    TindIncentivo indIncentivo{};
    ZUZU_ASSIGN(TISSQN)
    ZUZU_FIELDS(vBC, vAliq, vISSQN, cMunFG, cListServ, cSitTrib, vDeducao, vOutro, vDescIncond, vDescCond, indISSRet,
                vISSRet, indISS, cServico, cMun, cPais, nProcesso, indIncentivo)
};

class TICMSUFDest {
public:
    Currency vBCUFDest;
    Currency vBCFCPUFDest;
    Currency pFCPUFDest;
    Currency pICMSUFDest;
    Currency pICMSInter;
    Currency pICMSInterPart;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
    ZUZU_ASSIGN(TICMSUFDest)
    ZUZU_FIELDS(vBCUFDest, vBCFCPUFDest, pFCPUFDest, pICMSUFDest, pICMSInter, pICMSInterPart, vFCPUFDest, vICMSUFDest,
                vICMSUFRemet)
};

// ------------------------------------------- item taxes of the tax reform
// Every amount, base, rate and quantity of these groups is a double.

class TgIS {
public:
    TCSTIS CSTIS{};
    std::string cClassTribIS;
    // A double holds most decimal fractions approximately: 0.1 + 0.2 gives 0.30000000000000004.
    // Sums over these groups need rounding before they are compared with each other or with a
    // Currency, where the same addition is exact.
    double vBCIS = 0;
    double pIS = 0;
    double pISEspec = 0;
    // Unit and quantity belong to this tax alone and are not read from Prod.uTrib and Prod.qTrib.
    // The quantity also differs in type, double here and Currency there, so copying between them
    // needs a conversion.
    std::string uTrib;
    double qTrib = 0;
    double vIS = 0;
    ZUZU_ASSIGN(TgIS)
    ZUZU_FIELDS(CSTIS, cClassTribIS, vBCIS, pIS, pISEspec, uTrib, qTrib, vIS)
};

class TgDif {
public:
    double pDif = 0;
    double vDif = 0;
    ZUZU_ASSIGN(TgDif)
    ZUZU_FIELDS(pDif, vDif)
};

class TgDevTrib {
public:
    double vDevTrib = 0;
    ZUZU_ASSIGN(TgDevTrib)
    ZUZU_FIELDS(vDevTrib)
};

// The nominal rate stays in the parent group, as pIBSUF, pIBSMun or pCBS, and this group holds the
// reduction and its outcome. A rate of 10 with a pRedAliq of 60 leaves a pAliqEfet of 4. All three
// are entered separately, so changing the nominal rate calls for a new pAliqEfet.
class TgRed {
public:
    double pRedAliq = 0;
    double pAliqEfet = 0;
    ZUZU_ASSIGN(TgRed)
    ZUZU_FIELDS(pRedAliq, pAliqEfet)
};

class TgIBSUF {
public:
    double pIBSUF = 0;
    // The state, municipal and CBS groups each hold their own TgDif, TgDevTrib and TgRed. A
    // deferral entered for one tax does not apply to the others, and a field added to one of these
    // three types appears in all three places.
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    // Stored beside the groups that influence it and not recalculated from them, so an edit to
    // gDif, gDevTrib or gRed has to be followed by a new amount here.
    double vIBSUF = 0;
    ZUZU_ASSIGN(TgIBSUF)
    ZUZU_FIELDS(pIBSUF, gDif, gDevTrib, gRed, vIBSUF)
};

class TgIBSMun {
public:
    double pIBSMun = 0;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vIBSMun = 0;
    ZUZU_ASSIGN(TgIBSMun)
    ZUZU_FIELDS(pIBSMun, gDif, gDevTrib, gRed, vIBSMun)
};

class TgCBS {
public:
    double pCBS = 0;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vCBS = 0;
    ZUZU_ASSIGN(TgCBS)
    ZUZU_FIELDS(pCBS, gDif, gDevTrib, gRed, vCBS)
};

class TgTribRegular {
public:
    TCSTIBSCBS CSTReg{};
    std::string cClassTribReg;
    double pAliqEfetRegIBSUF = 0;
    double vTribRegIBSUF = 0;
    double pAliqEfetRegIBSMun = 0;
    double vTribRegIBSMun = 0;
    double pAliqEfetRegCBS = 0;
    double vTribRegCBS = 0;
    ZUZU_ASSIGN(TgTribRegular)
    ZUZU_FIELDS(CSTReg, cClassTribReg, pAliqEfetRegIBSUF, vTribRegIBSUF, pAliqEfetRegIBSMun, vTribRegIBSMun,
                pAliqEfetRegCBS, vTribRegCBS)
};

class TgTribCompraGov {
public:
    double pAliqIBSUF = 0;
    double vTribIBSUF = 0;
    double pAliqIBSMun = 0;
    double vTribIBSMun = 0;
    double pAliqCBS = 0;
    double vTribCBS = 0;
    ZUZU_ASSIGN(TgTribCompraGov)
    ZUZU_FIELDS(pAliqIBSUF, vTribIBSUF, pAliqIBSMun, vTribIBSMun, pAliqCBS, vTribCBS)
};

// Easily confused with TIBSCBS, which wraps it: the path from an item is Imposto.IBSCBS.gIBSCBS.
// The wrapper carries the tax situation; this class carries base, rates and amounts.
class TgIBSCBS {
public:
    // One base for all three rates below it, since gIBSUF, gIBSMun and gCBS have no base field of
    // their own.
    double vBC = 0;
    // State and municipal parts together: a vIBSUF of 1.00 and a vIBSMun of 0.50 go with 1.50
    // here. The CBS amount stays apart in gCBS.vCBS.
    double vIBS = 0;
    TgIBSUF gIBSUF;
    TgIBSMun gIBSMun;
    TgCBS gCBS;
    TgTribRegular gTribRegular;
    TgTribCompraGov gTribCompraGov;
    ZUZU_ASSIGN(TgIBSCBS)
    ZUZU_FIELDS(vBC, vIBS, gIBSUF, gIBSMun, gCBS, gTribRegular, gTribCompraGov)
};

// Lists both rates first and then both amounts, whereas TgMonoReten and TgMonoRet put each amount
// right after its rate. The field walk follows the declared order, so lines copied from one of
// these classes to another may need rearranging.
class TgMonoPadrao {
public:
    double qBCMono = 0;
    double adRemIBS = 0;
    double adRemCBS = 0;
    double vIBSMono = 0;
    double vCBSMono = 0;
    ZUZU_ASSIGN(TgMonoPadrao)
    ZUZU_FIELDS(qBCMono, adRemIBS, adRemCBS, vIBSMono, vCBSMono)
};

class TgMonoReten {
public:
    double qBCMonoReten = 0;
    double adRemIBSReten = 0;
    double vIBSMonoReten = 0;
    double adRemCBSReten = 0;
    double vCBSMonoReten = 0;
    ZUZU_ASSIGN(TgMonoReten)
    ZUZU_FIELDS(qBCMonoReten, adRemIBSReten, vIBSMonoReten, adRemCBSReten, vCBSMonoReten)
};

class TgMonoRet {
public:
    double qBCMonoRet = 0;
    double adRemIBSRet = 0;
    double vIBSMonoRet = 0;
    double adRemCBSRet = 0;
    double vCBSMonoRet = 0;
    ZUZU_ASSIGN(TgMonoRet)
    ZUZU_FIELDS(qBCMonoRet, adRemIBSRet, vIBSMonoRet, adRemCBSRet, vCBSMonoRet)
};

// Works with percentages, unlike the three groups before it, which pair a quantity with amounts
// per unit. It has no quantity or base field of its own.
class TgMonoDif {
public:
    double pDifIBS = 0;
    double vIBSMonoDif = 0;
    double pDifCBS = 0;
    double vCBSMonoDif = 0;
    ZUZU_ASSIGN(TgMonoDif)
    ZUZU_FIELDS(pDifIBS, vIBSMonoDif, pDifCBS, vCBSMonoDif)
};

class TgIBSCBSMono {
public:
    TgMonoPadrao gMonoPadrao;
    TgMonoReten gMonoReten;
    TgMonoRet gMonoRet;
    TgMonoDif gMonoDif;
    // Item totals, entered beside the four groups and not summed from them here. A change in one
    // of the groups leaves both totals as they were.
    double vTotIBSMonoItem = 0;
    double vTotCBSMonoItem = 0;
    ZUZU_ASSIGN(TgIBSCBSMono)
    ZUZU_FIELDS(gMonoPadrao, gMonoReten, gMonoRet, gMonoDif, vTotIBSMonoItem, vTotCBSMonoItem)
};

class TgTransfCred {
public:
    double vIBS = 0;
    double vCBS = 0;
    ZUZU_ASSIGN(TgTransfCred)
    ZUZU_FIELDS(vIBS, vCBS)
};

class TgAjusteCompet {
public:
    TDateTime competApur = 0;
    double vIBS = 0;
    double vCBS = 0;
    ZUZU_ASSIGN(TgAjusteCompet)
    ZUZU_FIELDS(competApur, vIBS, vCBS)
};

// Also the credit reversal of the totals.
class TgEstornoCred {
public:
    double vIBSEstCred = 0;
    double vCBSEstCred = 0;
    ZUZU_ASSIGN(TgEstornoCred)
    ZUZU_FIELDS(vIBSEstCred, vCBSEstCred)
};

class TgIBSCBSCredPres {
public:
    double pCredPres = 0;
    double vCredPres = 0;
    double vCredPresCondSus = 0;
    ZUZU_ASSIGN(TgIBSCBSCredPres)
    ZUZU_FIELDS(pCredPres, vCredPres, vCredPresCondSus)
};

class TgCredPresOper {
public:
    // A single base and a single credit code serve both taxes, while rate and amounts are held
    // twice, once in gIBSCredPres and once in gCBSCredPres. On a base of 1000.00, a pCredPres of 2
    // gives a credit of 20.00.
    double vBCCredPres = 0;
    TcCredPres cCredPres{};
    TgIBSCBSCredPres gIBSCredPres;
    TgIBSCBSCredPres gCBSCredPres;
    ZUZU_ASSIGN(TgCredPresOper)
    ZUZU_FIELDS(vBCCredPres, cCredPres, gIBSCredPres, gCBSCredPres)
};

class TCredPresIBSZFM {
public:
    TDateTime competApur = 0;
    TTpCredPresIBSZFM tpCredPresIBSZFM{};
    double vCredPresIBSZFM = 0;
    ZUZU_ASSIGN(TCredPresIBSZFM)
    ZUZU_FIELDS(competApur, tpCredPresIBSZFM, vCredPresIBSZFM)
};

class TIBSCBS {
public:
    TCSTIBSCBS CST{};
    std::string cClassTrib;
    TIndicadorEx indDoacao{};
    // This group and the ones after it exist in every item, used or not, and CST starts at its
    // first member either way. Nothing marks which of them belong to the situation, so the reader
    // has to decide from the codes and the contents.
    TgIBSCBS gIBSCBS;
    TgIBSCBSMono gIBSCBSMono;
    TgTransfCred gTransfCred;
    TgAjusteCompet gAjusteCompet;
    TgEstornoCred gEstornoCred;
    TgCredPresOper gCredPresOper;
    TCredPresIBSZFM gCredPresIBSZFM;
    ZUZU_ASSIGN(TIBSCBS)
    ZUZU_FIELDS(CST, cClassTrib, indDoacao, gIBSCBS, gIBSCBSMono, gTransfCred, gAjusteCompet, gEstornoCred,
                gCredPresOper, gCredPresIBSZFM)
};

class TImposto {
public:
    Currency vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    // A group of its own next to PIS, with its own base, rate and amount; filling it does not
    // alter PIS. COFINS and COFINSST are split in the same way.
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
    // Holds the TgIS group under a member name that differs from the type's, so a search for the
    // type name will not find each use of the data.
    TgIS ISel;
    TIBSCBS IBSCBS;
    ZUZU_ASSIGN(TImposto)
    ZUZU_FIELDS(vTotTrib, ICMS, IPI, II, PIS, PISST, COFINS, COFINSST, ISSQN, ICMSUFDest, ISel, IBSCBS)
};

// --------------------------------------------------------------------- items

class TobsItem {
public:
    std::string xCampo;
    std::string xTexto;
    ZUZU_ASSIGN(TobsItem)
    ZUZU_FIELDS(xCampo, xTexto)
};

class TDFeReferenciado {
public:
    std::string chaveAcesso;
    // Refers to an item of the other document. It has no link to Prod.nItem, and 0 is its empty
    // value.
    int nItem = 0;
    ZUZU_ASSIGN(TDFeReferenciado)
    ZUZU_FIELDS(chaveAcesso, nItem)
};

class TDetCollectionItem {
public:
    TProd Prod;
    TImposto Imposto;
    Currency pDevol;
    Currency vIPIDevol;
    std::string infAdProd;
    // One remark per item, held by value, and the same for obsFisco. At note level InfAdic has
    // members with these same names, but there they are lists of other types.
    TobsItem obsCont;
    TobsItem obsFisco;
    // Currency, although the tax reform amounts that may enter into it are doubles, so those have
    // to be rounded to four decimals or fewer on the way in.
    Currency vItem;
    TDFeReferenciado DFeReferenciado;
    ZUZU_ASSIGN(TDetCollectionItem)
    ZUZU_FIELDS(Prod, Imposto, pDevol, vIPIDevol, infAdProd, obsCont, obsFisco, vItem, DFeReferenciado)
};

class TDetCollection : public TZUZuObjectList<TDetCollectionItem> {};

// -------------------------------------------------------------------- totals

class TICMSTot {
public:
    // The fields from here on are note-wide sums over the items in Det, entered by the issuer.
    // They do not follow the items: after an item is added, removed or changed, they are stale
    // until summed again.
    Currency vBC;
    Currency vICMS;
    Currency vICMSDeson;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
    Currency vFCP;
    Currency vBCST;
    // The name differs from the item side: the amount there is Imposto.ICMS.vICMSST, and the base
    // is vBCST in both places. Code that matches totals to items by field name misses this pair.
    Currency vST;
    Currency vFCPST;
    Currency vFCPSTRet;
    // Prod.IndTot decides whether an item enters this sum. With items of 10.00, 20.00 and 5.00,
    // the last one marked as not counting, the total is 30.00, not 35.00.
    Currency vProd;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vII;
    Currency vIPI;
    Currency vIPIDevol;
    Currency vPIS;
    Currency vCOFINS;
    Currency vOutro;
    Currency vNF;
    Currency vTotTrib;
    Currency vICMSMono;
    Currency vICMSMonoReten;
    Currency vICMSMonoRet;
    Currency qBCMono;
    Currency qBCMonoReten;
    Currency qBCMonoRet;
    ZUZU_ASSIGN(TICMSTot)
    ZUZU_FIELDS(vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST, vFCPST, vFCPSTRet,
                vProd, vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro, vNF, vTotTrib, vICMSMono,
                vICMSMonoReten, vICMSMonoRet, qBCMono, qBCMonoReten, qBCMonoRet)
};

class TISSQNtot {
public:
    Currency vServ;
    Currency vBC;
    Currency vISS;
    Currency vPIS;
    Currency vCOFINS;
    TDateTime dCompet = 0;
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    Currency vISSRet;
    TRegTribISSQN cRegTrib{};
    ZUZU_ASSIGN(TISSQNtot)
    ZUZU_FIELDS(vServ, vBC, vISS, vPIS, vCOFINS, dCompet, vDeducao, vOutro, vDescIncond, vDescCond, vISSRet, cRegTrib)
};

class TretTrib {
public:
    Currency vRetPIS;
    Currency vRetCOFINS;
    Currency vRetCSLL;
    Currency vBCIRRF;
    Currency vIRRF;
    Currency vBCRetPrev;
    Currency vRetPrev;
    ZUZU_ASSIGN(TretTrib)
    ZUZU_FIELDS(vRetPIS, vRetCOFINS, vRetCSLL, vBCIRRF, vIRRF, vBCRetPrev, vRetPrev)
};

class TISTot {
public:
    double vIS = 0;
    ZUZU_ASSIGN(TISTot)
    ZUZU_FIELDS(vIS)
};

class TgIBSUFTot {
public:
    double vDif = 0;
    double vDevTrib = 0;
    double vIBSUF = 0;
    ZUZU_ASSIGN(TgIBSUFTot)
    ZUZU_FIELDS(vDif, vDevTrib, vIBSUF)
};

class TgIBSMunTot {
public:
    double vDif = 0;
    double vDevTrib = 0;
    double vIBSMun = 0;
    ZUZU_ASSIGN(TgIBSMunTot)
    ZUZU_FIELDS(vDif, vDevTrib, vIBSMun)
};

class TgIBSTot {
public:
    TgIBSUFTot gIBSUFTot;
    TgIBSMunTot gIBSMunTot;
    // Total across the state and municipal parts, whose own totals sit in the two groups above.
    // The credit fields that follow are held once for both parts.
    double vIBS = 0;
    double vCredPres = 0;
    double vCredPresCondSus = 0;
    ZUZU_ASSIGN(TgIBSTot)
    ZUZU_FIELDS(gIBSUFTot, gIBSMunTot, vIBS, vCredPres, vCredPresCondSus)
};

// Flat, because CBS has no state and municipal split: the deferral and refund totals that IBS
// keeps in two subgroups are direct fields here.
class TgCBSTot {
public:
    double vDif = 0;
    double vDevTrib = 0;
    double vCBS = 0;
    double vCredPres = 0;
    double vCredPresCondSus = 0;
    ZUZU_ASSIGN(TgCBSTot)
    ZUZU_FIELDS(vDif, vDevTrib, vCBS, vCredPres, vCredPresCondSus)
};

// Amounts without their quantities or rates, as these may differ from item to item. There is no
// total for the deferred amounts of TgMonoDif.
class TgMono {
public:
    double vIBSMono = 0;
    double vCBSMono = 0;
    double vIBSMonoReten = 0;
    double vCBSMonoReten = 0;
    double vIBSMonoRet = 0;
    double vCBSMonoRet = 0;
    ZUZU_ASSIGN(TgMono)
    ZUZU_FIELDS(vIBSMono, vCBSMono, vIBSMonoReten, vCBSMonoReten, vIBSMonoRet, vCBSMonoRet)
};

class TIBSCBSTot {
public:
    double vBCIBSCBS = 0;
    TgIBSTot gIBS;
    TgCBSTot gCBS;
    TgMono gMono;
    TgEstornoCred gEstornoCred;
    ZUZU_ASSIGN(TIBSCBSTot)
    ZUZU_FIELDS(vBCIBSCBS, gIBS, gCBS, gMono, gEstornoCred)
};

class TTotal {
public:
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
    TISTot ISTot;
    TIBSCBSTot IBSCBSTot;
    // A double beside ICMSTot.vNF, which is a Currency. The two are separate fields, and comparing
    // them needs rounding first.
    double vNFTot = 0;
    ZUZU_ASSIGN(TTotal)
    ZUZU_FIELDS(ICMSTot, ISSQNtot, retTrib, ISTot, IBSCBSTot, vNFTot)
};

// ------------------------------------------------ transport, billing, payment

class TTransporta {
public:
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    std::string xEnder;
    std::string xMun;
    std::string UF;
    ZUZU_ASSIGN(TTransporta)
    ZUZU_FIELDS(CNPJCPF, xNome, IE, xEnder, xMun, UF)
};

class TretTransp {
public:
    Currency vServ;
    Currency vBCRet;
    Currency pICMSRet;
    Currency vICMSRet;
    std::string CFOP;
    int cMunFG = 0;
    ZUZU_ASSIGN(TretTransp)
    ZUZU_FIELDS(vServ, vBCRet, pICMSRet, vICMSRet, CFOP, cMunFG)
};

class TveicTransp {
public:
    std::string placa;
    std::string UF;
    std::string RNTC;
    ZUZU_ASSIGN(TveicTransp)
    ZUZU_FIELDS(placa, UF, RNTC)
};

// Same three fields as TveicTransp, but as a list item: a note has one vehicle, held by value, and
// any number of trailers. The types are unrelated, so Assign does not work between them.
class TReboqueCollectionItem {
public:
    std::string placa;
    std::string UF;
    std::string RNTC;
    ZUZU_ASSIGN(TReboqueCollectionItem)
    ZUZU_FIELDS(placa, UF, RNTC)
};

class TReboqueCollection : public TZUZuObjectList<TReboqueCollectionItem> {};

class TLacresCollectionItem {
public:
    std::string nLacre;
    ZUZU_ASSIGN(TLacresCollectionItem)
    ZUZU_FIELDS(nLacre)
};

class TLacresCollection : public TZUZuObjectList<TLacresCollectionItem> {};

class TVolCollectionItem {
public:
    int qVol = 0;
    std::string esp;
    std::string marca;
    std::string nVol;
    // Numeric, while pesoL and pesoB in TveicProd are texts. Adding vehicle weights to package
    // weights requires parsing those first.
    Currency pesoL;
    Currency pesoB;
    TLacresCollection Lacres;
    ZUZU_ASSIGN(TVolCollectionItem)
    ZUZU_FIELDS(qVol, esp, marca, nVol, pesoL, pesoB, Lacres)
};

class TVolCollection : public TZUZuObjectList<TVolCollectionItem> {};

class TTransp {
public:
    // Starts at the first member, which is one of the freight arrangements as far as a reader of
    // the field can tell; the issuer has to choose it deliberately.
    TpcnModalidadeFrete modFrete{};
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TReboqueCollection Reboque;
    std::string vagao;
    std::string balsa;
    ZUZU_ASSIGN(TTransp)
    ZUZU_FIELDS(modFrete, Transporta, retTransp, veicTransp, Vol, Reboque, vagao, balsa)
};

class TFat {
public:
    std::string nFat;
    Currency vOrig;
    Currency vDesc;
    // Entered, not derived: a vOrig of 1000.00 less a vDesc of 50.00 goes with 950.00 here.
    Currency vLiq;
    ZUZU_ASSIGN(TFat)
    ZUZU_FIELDS(nFat, vOrig, vDesc, vLiq)
};

class TDupCollectionItem {
public:
    std::string nDup;
    TDateTime dVenc = 0;
    // The instalments are not checked against Fat.vLiq. Splitting 950.00 in three gives 316.67,
    // 316.67 and 316.66; the last one absorbs the cent that equal rounding would add.
    Currency vDup;
    ZUZU_ASSIGN(TDupCollectionItem)
    ZUZU_FIELDS(nDup, dVenc, vDup)
};

class TDupCollection : public TZUZuObjectList<TDupCollectionItem> {};

class TCobr {
public:
    TFat Fat;
    TDupCollection Dup;
    ZUZU_ASSIGN(TCobr)
    ZUZU_FIELDS(Fat, Dup)
};

class TpagCollectionItem {
public:
    TpcnIndicadorPagamento indPag = ipNenhum;
    TpcnFormaPagamento tPag{};
    std::string xPag;
    Currency vPag;
    TtpIntegra tpIntegra{};
    std::string CNPJ;
    // Starts outside the enumeration, so a payment in cash names no card brand. Code that switches
    // on this field or uses it as an index has to handle bcNenhuma before the 28 members.
    TpcnBandeiraCartao tBand = bcNenhuma;
    std::string cAut;
    TDateTime dPag = 0;
    std::string CNPJPag;
    std::string UFPag;
    std::string CNPJReceb;
    std::string idTermPag;
    ZUZU_ASSIGN(TpagCollectionItem)
    ZUZU_FIELDS(indPag, tPag, xPag, vPag, tpIntegra, CNPJ, tBand, cAut, dPag, CNPJPag, UFPag, CNPJReceb, idTermPag)
};

// The payments, with the change given to the consumer.
class TpagCollection : public TZUZuObjectList<TpagCollectionItem> {
public:
    // Belongs to the payments as a whole, not to one of them. A payment of 100.00 for a note of
    // 87.50 goes with 12.50 here. Copying the items one by one into another list would leave it
    // behind.
    Currency vTroco;
    // Copies vTroco and the payments.
    void Assign(const TpagCollection& Source)
    {
        // The implicit assignment copies the list part first and then vTroco. Declaring Assign in
        // this class hides one of the same name in the template, so a call on this type does not
        // stop at the items.
        if (this != &Source) *this = Source;
    }
};

// ----------------------------------------------- additional and other groups

class TobsContCollectionItem {
public:
    std::string xCampo;
    std::string xTexto;
    ZUZU_ASSIGN(TobsContCollectionItem)
    ZUZU_FIELDS(xCampo, xTexto)
};

class TobsContCollection : public TZUZuObjectList<TobsContCollectionItem> {};

// Same two texts as TobsContCollectionItem, but a separate type, so an entry cannot be added to
// the wrong list by accident.
class TobsFiscoCollectionItem {
public:
    std::string xCampo;
    std::string xTexto;
    ZUZU_ASSIGN(TobsFiscoCollectionItem)
    ZUZU_FIELDS(xCampo, xTexto)
};

class TobsFiscoCollection : public TZUZuObjectList<TobsFiscoCollectionItem> {};

class TprocRefCollectionItem {
public:
    std::string nProc;
    TpcnIndicadorProcesso indProc{};
    TtpAto tpAto{};
    ZUZU_ASSIGN(TprocRefCollectionItem)
    ZUZU_FIELDS(nProc, indProc, tpAto)
};

class TprocRefCollection : public TZUZuObjectList<TprocRefCollectionItem> {};

class TInfAdic {
public:
    std::string infAdFisco;
    std::string infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
    ZUZU_ASSIGN(TInfAdic)
    ZUZU_FIELDS(infAdFisco, infCpl, obsCont, obsFisco, procRef)
};

class TExporta {
public:
    std::string UFembarq;
    std::string xLocEmbarq;
    std::string UFSaidaPais;
    std::string xLocExporta;
    std::string xLocDespacho;
    ZUZU_ASSIGN(TExporta)
    ZUZU_FIELDS(UFembarq, xLocEmbarq, UFSaidaPais, xLocExporta, xLocDespacho)
};

class TCompra {
public:
    std::string xNEmp;
    std::string xPed;
    std::string xCont;
    ZUZU_ASSIGN(TCompra)
    ZUZU_FIELDS(xNEmp, xPed, xCont)
};

class TForDiaCollectionItem {
public:
    int dia = 0;
    Currency qtde;
    ZUZU_ASSIGN(TForDiaCollectionItem)
    ZUZU_FIELDS(dia, qtde)
};

class TForDiaCollection : public TZUZuObjectList<TForDiaCollectionItem> {};

class TDeducCollectionItem {
public:
    std::string xDed;
    Currency vDed;
    ZUZU_ASSIGN(TDeducCollectionItem)
    ZUZU_FIELDS(xDed, vDed)
};

class TDeducCollection : public TZUZuObjectList<TDeducCollectionItem> {};

class Tcana {
public:
    std::string safra;
    std::string ref;
    TForDiaCollection fordia;
    // The three quantity totals are doubles, while the daily qtde is a Currency. The daily entries
    // are not added up here, so a change in fordia has to be carried into the totals by hand.
    double qTotMes = 0;
    double qTotAnt = 0;
    double qTotGer = 0;
    TDeducCollection deduc;
    Currency vFor;
    Currency vTotDed;
    // Stored like the other two amounts and not worked out from them: a vFor of 5000.00 less a
    // vTotDed of 300.00 goes with 4700.00.
    Currency vLiqFor;
    ZUZU_ASSIGN(Tcana)
    ZUZU_FIELDS(safra, ref, fordia, qTotMes, qTotAnt, qTotGer, deduc, vFor, vTotDed, vLiqFor)
};

class TdefensivoCollectionItem {
public:
    std::string nReceituario;
    std::string CPFRespTec;
    ZUZU_ASSIGN(TdefensivoCollectionItem)
    ZUZU_FIELDS(nReceituario, CPFRespTec)
};

class TdefensivoCollection : public TZUZuObjectList<TdefensivoCollectionItem> {};

class TguiaTransito {
public:
    std::string UFGuia;
    // Named as "none" from the start, so a note without a transit guide can be recognised by this
    // field as well as by its empty texts.
    TtpGuia tpGuia = tpgNenhum;
    std::string serieGuia;
    std::string nGuia;
    ZUZU_ASSIGN(TguiaTransito)
    ZUZU_FIELDS(UFGuia, tpGuia, serieGuia, nGuia)
};

class Tagropecuario {
public:
    // A list that may stay empty, next to a single guide held by value. Only the list can be truly
    // absent; the guide has to be judged by its fields.
    TdefensivoCollection defensivo;
    TguiaTransito guiaTransito;
    ZUZU_ASSIGN(Tagropecuario)
    ZUZU_FIELDS(defensivo, guiaTransito)
};

// ---------------------------------------------------------------- the note

// One NF-e or NFC-e. Created and freed by its note in the note list; every
// other user borrows it.
class TNFe {
public:
    TinfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TautXMLCollection autXML;
    // Each item carries its own product and taxes, while the sums are kept in Total. Changing this
    // list does not touch them, so items come first and totals after.
    TDetCollection Det;
    TTotal Total;
    TCobr Cobr;
    TpagCollection pag;
    TTransp Transp;
    TinfIntermed infIntermed;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    Tcana cana;
    TinfNFeSupl infNFeSupl;
    // Assign copies this too. A copy used as the starting point for a new note still carries the
    // source's signature, along with its infNFe.ID and procNFe, until those are replaced, and an
    // edit to the tree does not update any of them.
    TSignature signature;
    TProcNFe procNFe;
    TinfRespTec infRespTec;
    Tagropecuario agropecuario;

    // Makes this tree an independent deep copy of Source.
    ZUZU_ASSIGN(TNFe)
    ZUZU_FIELDS(infNFe, Ide, Emit, Avulsa, Dest, Retirada, Entrega, autXML, Det, Total, Cobr, pag, Transp, infIntermed,
                InfAdic, exporta, compra, cana, infNFeSupl, signature, procNFe, infRespTec, agropecuario)
};
