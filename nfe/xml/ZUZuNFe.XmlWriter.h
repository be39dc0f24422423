#pragma once
// The writer of one NF-e (model 55) or NFC-e (model 65) of the layout held in
// its tree (4.00 in this system): it computes the access key and the note's
// Id, builds NFe with its infNFe, adds the NFC-e's infNFeSupl and the
// XML-DSig Signature once the note is signed, and wraps everything in
// nfeProc with protNFe once the note is authorised.
//
// Every group of infNFe has its writer here, each a table of rows in layout
// order (tag, layout identifier, kind, minimum, maximum, occurrence, value,
// description) written through AddNode; a group writer answers its
// unattached element, or nothing when the group is not written. Field
// problems become alert lines; only the DOM raises.
//
// The writer changes the tree in a few places, always before the field
// concerned is written: infNFe.ID, Ide.cDV and Ide.cNF from the key,
// signature.URI, Dest.xNome in homologation, the first item's xProd of an
// NFC-e in homologation, empty cEAN/cEANTrib ("SEM GTIN") and an empty IPI
// cEnq ("999"). Writing again without other changes gives the same text.

#include "nfe/model/pcnNFe.h"
#include "nfe/xml/ZUZuXmlWriter.h"

#include <string>
#include <vector>

enum TZUZuTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };

class TNFeXmlWriterOptions : public TZUZuXmlWriterOptions {
public:
    bool AjustarTagNro = false;
    bool GerarTagIPIparaNaoTributado = true;
    bool NormatizarMunicipios = false;
    TZUZuTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = fgtNunca;

    bool operator==(const TNFeXmlWriterOptions&) const = default;
};

// The namespace of every element of an NF-e document.
inline constexpr const char* NAME_SPACE_NFE = "http://www.portalfiscal.inf.br/nfe";

class TNFeXmlWriter : public TZUZuXmlWriter {
public:
    // The tree is borrowed: its note owns it.
    explicit TNFeXmlWriter(TNFe& AOwner);

    TNFe& NFe;
    TNFeXmlWriterOptions& Opcoes() { return static_cast<TNFeXmlWriterOptions&>(TZUZuXmlWriter::Opcoes()); }

    // The technical responsible's code id and token (0 and empty in this
    // system), set by the note before each generation.
    int IdCSRT = 0;
    std::string CSRT;

    // State of the current generation.
    std::string FpChaveNFe;
    bool FpUsar_tcDe4 = false;
    TZUZuTipoCampo FormatoValor4ou2 = tcDe2;
    TZUZuTipoCampo FormatoValor10ou4 = tcDe4;
    TZUZuTipoCampo FormatoAliq4ou2 = tcDe4;  // set by the ICMS53 writer before its pDif
    bool FpGerarGrupoIBSCBSTot = false;

    bool GerarXml() override;
    // Writes infNFeSupl and Signature again, from the note as it stands now,
    // on the tree the last GerarXml left, whose infNFe stays as it was
    // written: for a note whose QR code or signature is all that changed
    // since. The tree and the alerts then equal those of a new GerarXml.
    // Answers false, changing nothing, when that tree is not a bare NFe (an
    // authorised note is framed by nfeProc) or is no longer the document.
    bool CompletarXml();
    // Counts the trees written (GerarXml and CompletarXml).
    unsigned Geracao() const { return FGeracao; }

    // The municipality code, name and state an address writes: the tree's for
    // Brazil (1058), 9999999/"EXTERIOR"/"EX" abroad, completed from the
    // municipality table with NormatizarMunicipios. The tree is not changed.
    void AjustarMunicipioUF(std::string& xUF, std::string& xMun, int& cMun, int cPais, const std::string& vxUF,
                            const std::string& vxMun, int vcMun);

    // ------------------------------------------------------------ frame
    TZUZuXmlNode GerarInfNFe();
    void GerarGruposFinais(TZUZuXmlNode nfe);
    TZUZuXmlNode GerarAgropecuario();
    std::vector<TZUZuXmlNode> Gerardefensivo();

    // --------------------------------------------------- identification
    TZUZuXmlNode GerarIde();
    std::vector<TZUZuXmlNode> GerarIdeNFref();
    TZUZuXmlNode GerarRefNF(int i);
    TZUZuXmlNode GerarRefNFP(int i);
    TZUZuXmlNode GerarRefECF(int i);
    TZUZuXmlNode Gerar_Ide_CompraGov();
    TZUZuXmlNode Gerar_gPagAntecipado();

    // ---------------------------------------------------------- parties
    TZUZuXmlNode GerarEmit();
    TZUZuXmlNode GerarEnderEmit();
    TZUZuXmlNode GerarAvulsa();
    TZUZuXmlNode GerarDest();
    TZUZuXmlNode GerarEnderDest(std::string& UF);
    TZUZuXmlNode GerarRetirada();
    TZUZuXmlNode GerarEntrega();
    std::vector<TZUZuXmlNode> GerarautXML();

    // ------------------------------------------------ items and products
    std::vector<TZUZuXmlNode> GerarDet();
    TZUZuXmlNode GerarDetProd(int i);
    std::vector<TZUZuXmlNode> GerarDetProdDI(int i);
    std::vector<TZUZuXmlNode> GerarDetProdDIadi(int i, int j);
    std::vector<TZUZuXmlNode> GerarDetProddetExport(int i);
    std::vector<TZUZuXmlNode> GerarDetProdRastro(int i);
    TZUZuXmlNode GerarDetProdVeicProd(int i);
    std::vector<TZUZuXmlNode> GerarDetProdMed(int i);
    std::vector<TZUZuXmlNode> GerarDetProdArma(int i);
    TZUZuXmlNode GerarDetProdComb(int i);
    std::vector<TZUZuXmlNode> GerarDetProdCombOrigComb(int i);
    void GerarDetProdgCred(int i, std::vector<TZUZuXmlNode>& gCred);

    // -------------------------------------------------------- item taxes
    TZUZuXmlNode GerarDetImposto(int i);
    TZUZuXmlNode GerarDetImpostoICMS(int i);
    TZUZuXmlNode GerarDetImpostoIPI(int i);
    TZUZuXmlNode GerarDetImpostoII(int i);
    TZUZuXmlNode GerarDetImpostoPIS(int i);
    TZUZuXmlNode GerarDetImpostoPISST(int i);
    TZUZuXmlNode GerarDetImpostoCOFINS(int i);
    TZUZuXmlNode GerarDetImpostoCOFINSST(int i);
    TZUZuXmlNode GerarDetImpostoISSQN(int i);
    TZUZuXmlNode GerarDetImpostoICMSUFDest(int i);
    TZUZuXmlNode GerarDetDevol(int i);
    TZUZuXmlNode GerarDetObsItem(int i);

    // ------------------------------------------------- IBS/CBS (reform)
    TZUZuXmlNode Gerar_IBSCBS(const TIBSCBS& IBSCBS);
    TZUZuXmlNode Gerar_IBSCBS_gIBSCBS(const TgIBSCBS& g);
    TZUZuXmlNode Gerar_IBSCBS_gIBSCBS_gIBSUF(const TgIBSUF& g);
    TZUZuXmlNode Gerar_IBSCBS_gIBSCBS_gIBSMun(const TgIBSMun& g);
    TZUZuXmlNode Gerar_IBSCBS_gIBSCBS_gCBS(const TgCBS& g);
    TZUZuXmlNode Gerar_IBSCBS_gIBSCBS_gDif(const TgDif& g);
    TZUZuXmlNode Gerar_IBSCBS_gIBSCBS_gDevTrib(const TgDevTrib& g);
    TZUZuXmlNode Gerar_IBSCBS_gIBSCBS_gRed(const TgRed& g);
    TZUZuXmlNode Gerar_IBSCBS_gIBSCBS_gTribRegular(const TgTribRegular& g);
    TZUZuXmlNode Gerar_IBSCBS_gIBSCBS_gTribCompraGov(const TgTribCompraGov& g);
    TZUZuXmlNode Gerar_IBSCBS_gIBSCBSMono(const TgIBSCBSMono& g);
    TZUZuXmlNode Gerar_gMonoPadrao(const TgMonoPadrao& g);
    TZUZuXmlNode Gerar_gMonoReten(const TgMonoReten& g);
    TZUZuXmlNode Gerar_gMonoRet(const TgMonoRet& g);
    TZUZuXmlNode Gerar_gMonoDif(const TgMonoDif& g);
    TZUZuXmlNode Gerar_IBSCBS_gTransfCred(const TgTransfCred& g);
    TZUZuXmlNode Gerar_IBSCBS_gAjusteCompet(const TgAjusteCompet& g);
    TZUZuXmlNode Gerar_IBSCBS_gEstornoCred(const TgEstornoCred& g);
    TZUZuXmlNode Gerar_IBSCBS_gCredPresOper(const TgCredPresOper& g);
    TZUZuXmlNode Gerar_IBSCBS_gIBSCBSCredPres(const TgIBSCBSCredPres& g, const std::string& Grupo);
    TZUZuXmlNode Gerar_IBSCBS_gCredPresIBSZFM(const TCredPresIBSZFM& g);
    TZUZuXmlNode Gerar_Det_DFeReferenciado(const TDFeReferenciado& g);
    TZUZuXmlNode Gerar_IBSCBSTot(const TIBSCBSTot& g);
    TZUZuXmlNode Gerar_IBSCBSTot_gIBS(const TgIBSTot& g);
    TZUZuXmlNode Gerar_IBSCBSTot_gIBS_gIBSUFTot(const TgIBSUFTot& g);
    TZUZuXmlNode Gerar_IBSCBSTot_gIBS_gIBSMunTot(const TgIBSMunTot& g);
    TZUZuXmlNode Gerar_IBSCBSTot_gCBS(const TgCBSTot& g);
    TZUZuXmlNode Gerar_IBSCBSTot_gMono(const TgMono& g);
    TZUZuXmlNode Gerar_IBSCBSTot_gEstornoCred(const TgEstornoCred& g);

    // ------------------------------------------------ totals and billing
    TZUZuXmlNode GerarTotal();
    TZUZuXmlNode GerarTotalICMSTotal();
    TZUZuXmlNode GerarTotalISSQNtot();
    TZUZuXmlNode GerarTotalretTrib();
    TZUZuXmlNode GerarCobr();
    TZUZuXmlNode GerarCobrFat();
    std::vector<TZUZuXmlNode> GerarCobrDup();

    // --------------------------------------------- transport and payment
    TZUZuXmlNode GerarTransp();
    TZUZuXmlNode GerarTranspTransporta();
    TZUZuXmlNode GerarTranspRetTransp();
    TZUZuXmlNode GerarTranspVeicTransp();
    std::vector<TZUZuXmlNode> GerarTranspReboque();
    std::vector<TZUZuXmlNode> GerarTranspVol();
    std::vector<TZUZuXmlNode> GerarTranspVolLacres(int i);
    std::vector<TZUZuXmlNode> Gerarpag();

    // -------------------------------------------------- closing groups
    TZUZuXmlNode GerarInfIntermed();
    TZUZuXmlNode GerarInfAdic();
    std::vector<TZUZuXmlNode> GerarInfAdicObsCont();
    std::vector<TZUZuXmlNode> GerarInfAdicObsFisco();
    std::vector<TZUZuXmlNode> GerarInfAdicProcRef();
    TZUZuXmlNode GerarExporta();
    TZUZuXmlNode GerarCompra();
    TZUZuXmlNode GerarCana();
    std::vector<TZUZuXmlNode> GerarforDia();
    std::vector<TZUZuXmlNode> GerarDeduc();
    TZUZuXmlNode GerarinfRespTec();
    TZUZuXmlNode GerarProtNFe();

protected:
    std::unique_ptr<TZUZuXmlWriterOptions> CreateOptions() override;

private:
    bool Versao(double minima) const { return NFe.infNFe.Versao >= minima - 1e-9; }
    TZUZuXmlNode GerarEnderecoLocal(const std::string& grupo, bool retirada);
    void AppendAll(TZUZuXmlNode pai, const std::vector<TZUZuXmlNode>& filhos);
    void AlertaSeExcede(size_t count, size_t maximo, const std::string& ID, const std::string& TAG,
                        const std::string& Descricao);

    unsigned FGeracao = 0;
    // The NFe element of the last GerarXml and the alerts its infNFe raised.
    TZUZuXmlNode FpNoNFe;
    int FpAlertasInfNFe = 0;
};
