#pragma once
// Free functions shared by the fiscal XML writer, the web services, the
// signing layer and the NFC-e side: the 44-digit access key (build, check,
// pick apart, print), the random numeric code of a note, the printed form of
// a document number, the field validators the XML writer calls while it
// writes, the municipality look-up, the responsible-technician hash and small
// text functions over XML used by signing and validation.
//
// Validators and extractors never raise: a slice that is no number gives 0,
// a failure inside ValidarChave gives False.

#include "platform/uDateUtils.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Digest of XML signatures (the certificate facade's setting; the system
// signs with SHA-1).
enum TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };

// ------------------------------------------------------------- access key

// The 44-digit key: state (2), YYMM of the emission moved to the state's
// zone (4), issuer (14), model (2), series (3), number (9), emission type (1),
// numeric code (8; with a site of authorisation 0..9 the site digit and a
// 7-digit code), check digit. A code of 0 or -1 is drawn by GerarCodigoDFe,
// one below -1 is written as 0. Each part is left-padded with zeros to its
// width; a longer one keeps its left-most digits. The issuer's digits keep
// the upper-case letters of an alphanumeric CNPJ.
std::string GerarChaveAcesso(int AUF, const std::string& ACNPJCPF, int ASerie, int ASiteAutorizacao, int AModelo,
                             int ACodigo, int ATipoEmissao, int ANumero, TDateTime ADataEmissao);

// A random code of ADigitos digits (drawn from the system's cryptographic
// generator) that ValidarCodigoDFe accepts.
int GerarCodigoDFe(int ANumero, int ADigitos = 8);
// False for the note's own number and, for 7 or 8 digits, for 0, the nine
// repeated-digit codes and the ten windows of the cyclic sequence 1234567890.
bool ValidarCodigoDFe(int ACodigo, int ANumero, int ADigitos = 8);

// Modulo-11 check digit (weights 2 to 9 from the right) of the first 43
// digits of the key's digits; False when they are not exactly 43.
bool GerarDigito(int& ADigito, const std::string& AChave);
// 44 digits, the right check digit, a valid state code and YYMM and a valid
// CPF (11 significant digits) or CNPJ of the issuer; separators between the
// digits are ignored.
bool ValidarChave(const std::string& AChave);

std::string ExtrairModeloChaveAcesso(const std::string& AChave);
int ExtrairUFChaveAcesso(const std::string& AChave);
std::string ExtrairCNPJCPFChaveAcesso(const std::string& AChave);
int ExtrairSerieChaveAcesso(const std::string& AChave);
int ExtrairCodigoChaveAcesso(const std::string& AChave);
int ExtrairTipoEmissaoChaveAcesso(const std::string& AChave);
int ExtrairDigitoChaveAcesso(const std::string& AChave);

// The key's digits in groups of four separated by blanks.
std::string FormatarChaveAcesso(const std::string& AChave);
// 999.999.999 (left-padded with zeros, the first nine of a longer text).
std::string FormatarNumeroDocumentoFiscal(const std::string& AValor);

// --------------------------------------------------------------- validators

bool ValidarUF(const std::string& AUF);
bool ValidarCodigoUF(int AUF);
bool ValidarMunicipio(int AMunicipio);
// 1 for a code of the country table; 0 for a code outside it whose check
// digit is right (0000 included); -1 for one whose check digit is wrong.
int ValidarCodigoPais(int ACodigo);
bool ValidarIE(const std::string& AIE, const std::string& AUF);
bool ValidarISUF(const std::string& AISUF);
bool ValidaRE(const std::string& ARE);
bool ValidaDrawback(const std::string& ADrawback);
bool ValidaRECOPI(const std::string& ARECOPI);
bool ValidaNVE(const std::string& ANVE);
bool ValidarAAMM(const std::string& AAAMM);
bool ValidarMod(int AModelo, double AVersao);
bool ValidarCListServ(int ACListServ);
bool ValidarNumeros(const std::string& ATexto);
bool ValidarCNPJ(const std::string& ACNPJ);
bool ValidarCPF(const std::string& ACPF);
bool ValidarCNPJouCPF(const std::string& ADocumento);
bool ValidarGTIN(const std::string& AGTIN);
bool ValidarPrefixoGTIN(const std::string& AGTIN);

// ---------------------------------------------------- municipality look-up

// The municipality table is the file AArquivoPasta joined with the table's
// file name (ZUZuIBGE.txt unless changed), the program's folder when the
// folder is empty. By code: clears AUF, answers the name and sets AUF; the
// empty text when the code's state is not valid or it is not found; a
// failure of the look-up raises EZUZuDFeException only with ALevantarExcecao.
std::string ObterNomeMunicipio(int AcMun, std::string& AUF, const std::string& AArquivoPasta = {},
                               bool ALevantarExcecao = false);
// By name within the state; 0 when not found.
int ObterCodigoMunicipio(const std::string& AxMun, const std::string& AxUF, const std::string& AArquivoPasta = {});

// -------------------------------------------------------------------- misc

// Base64 of the SHA-1 of the token followed by the key, in the ANSI code
// page: 28 characters.
std::string CalcularHashCSRT(const std::string& ACSRT, const std::string& AChave);
// The number trimmed; with ACorrigirNumero a number of one or two digits is
// left-padded with zeros to three.
std::string ExecutarAjusteTagNro(bool ACorrigirNumero, const std::string& ANro);

// ---------------------------------------------------------- XML text tools

// The text holds a Signature start tag, written bare or under a prefix
// ("<Signature", "<ds:Signature"), in any letter case.
bool XmlEstaAssinado(const std::string& AXML);
// The XML-DSig template the signer fills (one line, empty DigestValue,
// SignatureValue and certificate).
std::string SignatureElement(const std::string& URI, bool AddX509Data, const std::string& IdSignature = {},
                             TSSLDgst Digest = dgstSHA1, const std::string& IdSignatureValue = {});
// The value of the Id attribute of the document element docElement, found
// in the text; raises EZUZuDFeException on a missing quote.
std::string EncontrarURI(const std::string& AXML, const std::string& docElement = {}, const std::string& IdAttr = "Id");
// The group AGrupo taken out of a larger document, with the namespace
// ANameSpace and the input's XML declaration.
std::string ObterDFeXML(const std::string& AXML, const std::string& AGrupo, const std::string& ANameSpace);

// The notes of a text that holds one or more NF-e documents, in document
// order: every nfeProc or procNFe that holds an NFe, and every other NFe that
// is not empty, of the NF-e namespace (whatever prefix it is written with) or
// of no namespace, wherever it stands (alone, one after another, inside a
// batch, a reply or any other element). Comments, processing instructions,
// CDATA sections and attribute values are skipped as markup, not searched
// as text.
//
// Each note is handed as its own text, byte for byte as it stands, so its
// signature still verifies; a note that takes namespace declarations from the
// elements around it gets those it uses added to its start tag. A text that
// breaks off inside a note hands the rest of the text as that note, so that
// its reader names the fault. An element of one of those names in another
// namespace, or under a prefix never declared, raises EZUZuDFeException
// naming it.
class TDocumentosNFe {
public:
    explicit TDocumentosNFe(std::string ATexto);
    // The next note's text; false when there is none left.
    bool Proximo(std::string& ADocumento);

private:
    using TDeclaracao = std::pair<std::string_view, std::string_view>;  // prefix ("" default), namespace
    // The namespace of a prefix in scope; false when it was never declared.
    bool Resolver(std::string_view prefixo, std::string_view& ns, size_t ate) const;
    void Desempilhar(size_t nivel);

    std::string FTexto;
    size_t FPos = 0;
    std::vector<TDeclaracao> FDeclaracoes;  // of the open elements, outermost first
    std::vector<size_t> FAbertos;           // where each open element's declarations start
};
