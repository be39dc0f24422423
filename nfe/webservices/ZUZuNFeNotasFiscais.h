#pragma once
// The list of notes an NF-e component works on. Each note owns its document
// tree with the XML writer and reader bound to it and keeps the texts that
// belong to it: the generated text, the signed text, the writer's alerts and
// the errors of the last failed check. The list generates, signs (adding
// the NFC-e QR code), validates, saves, loads and prints its notes.

#include "platform/uTimeZones.h"

#include "nfe/model/pcnNFe.h"
#include "nfe/webservices/ZUZuNFeConfiguracoes.h"
#include "nfe/xml/ZUZuNFe.XmlReader.h"
#include "nfe/xml/ZUZuNFe.XmlWriter.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

class TZUZuNFe;
class TZUZuDFe;
class TNotasFiscais;

class NotaFiscal {
public:
    explicit NotaFiscal(TNotasFiscais& ACollection);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal&) = delete;
    NotaFiscal& operator=(const NotaFiscal&) = delete;

    TNFe& NFe() { return *FNFe; }
    const TNFe& NFe() const { return *FNFe; }

    // Position in the list, from 0.
    int Index() const;

    std::string GerarXML();
    void Assinar();
    // Raises EZUZuNFeException when the note does not pass its schema.
    void Validar();
    bool VerificarAssinatura();
    bool LerXML(const std::string& AXML);
    bool GravarXML(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});
    bool GravarStream(std::stringstream& AStream);
    std::string GerarTXT() const { return {}; }
    bool GravarTXT(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});

    void Imprimir();
    void ImprimirPDF();
    bool ImprimirPDF(std::stringstream& AStream);

    // No mail component is ever linked: raises "Componente ZUZuMail não
    // associado".
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                     const std::vector<std::string>& sMensagem = {}, bool EnviaPDF = true);

    // XML: reading gives XMLOriginal, writing parses the text (LerXML).
    const std::string& XML() const { return FXMLOriginal; }
    void SetXML(const std::string& AValue) { LerXML(AValue); }
    const std::string& XMLOriginal() const { return FXMLOriginal; }
    void SetXMLOriginal(const std::string& AValue);
    // Signs first when there is no signed text yet.
    const std::string& GetXMLAssinado();
    const std::string& XMLAssinado() { return GetXMLAssinado(); }
    void SetXMLAssinado(const std::string& AValue)
    {
        FUltimaGeracao.Valida = false;
        FXMLAssinado = AValue;
    }
    const std::string& NomeArq() const { return FNomeArq; }
    void SetNomeArq(const std::string& AValue) { FNomeArq = AValue; }
    const std::string& Alertas() const { return FAlertas; }
    const std::string& ErroValidacao() const { return FErroValidacao; }
    const std::string& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }

    int cStat() const;
    std::string Msg() const;
    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    // The digits of infNFe.ID.
    std::string NumID() const;

    std::string CalcularNomeArquivo() const;
    std::string CalcularPathArquivo();
    std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = {}, std::string PathArquivo = {});

    TNFeXmlWriter& Writer() { return *FWriter; }
    TNFeXmlReader& Reader() { return *FReader; }

private:
    // What the last generation wrote from. While it is valid, XMLOriginal
    // and XMLAssinado are still what that generation left.
    struct TUltimaGeracao {
        bool Valida = false;
        unsigned Geracao = 0;  // the writer's count after it
        std::string Campos;    // the bytes of the tree's fields after it
        TNFeXmlWriterOptions Opcoes;
        int IdCSRT = 0;
        std::string CSRT;
        TTimeZoneConf Fuso;
    };

    // What the last signing left. While the tree (its signature and QR code
    // included), both texts, the writer's settings, the digest and the
    // certificate are as it left them, signing again gives the same text.
    struct TUltimaAssinatura {
        bool Valida = false;
        std::string Campos;  // the bytes of the tree's fields after it
        std::string Texto;   // the signed text
        TNFeXmlWriterOptions Opcoes;
        int IdCSRT = 0;
        std::string CSRT;
        TTimeZoneConf Fuso;
        TSSLDgst Dgst = dgstSHA1;
        TSSLXmlSignLib XmlSignLib = xsNone;
        std::string Certificado;  // DER (Base64) of the certificate that signed
        // The file the signed text was saved into, and how that file stood
        // right after.
        std::string Arquivo;
        std::string EstadoArquivo;
    };

    TZUZuNFe& Componente() const;
    void ExigirDANFE() const;
    // Generates when needed and signs (with the QR code of an NFC-e).
    void Assinatura();
    void GuardarAssinatura();
    bool AssinaturaEmDia();
    void PrepararWriter();
    const std::string& Gerar();
    void AposGeracao(const std::string& idAnterior, bool guardar);
    void GuardarGeracao();
    bool MesmasOpcoesDaGeracao() const;
    bool MesmaGeracao();
    // GerarXML, or the text of the last generation when neither the tree
    // nor the settings changed since (generating again would write it anew).
    const std::string& GerarXMLSeAlterada();
    // The text again after the QR code and signature went into the tree.
    void RegerarComAssinatura(unsigned geracaoAssinada);
    void AtribuirXMLOriginal(const std::string& AValue);
    TNotasFiscais& FCollection;
    std::unique_ptr<TNFe> FNFe;
    std::unique_ptr<TNFeXmlWriter> FWriter;
    std::unique_ptr<TNFeXmlReader> FReader;
    TConfiguracoesNFe& FConfiguracoes;
    std::string FXMLAssinado;
    std::string FXMLOriginal;
    std::string FAlertas;
    std::string FErroValidacao;
    std::string FErroValidacaoCompleto;
    std::string FNomeArq;
    TUltimaGeracao FUltimaGeracao;
    TUltimaAssinatura FUltimaAssinatura;
    std::string FCamposAtuais;
};

class TNotasFiscais {
public:
    // AOwner must be an NF-e component: "AOwner deve ser do tipo TZUZuNFe".
    explicit TNotasFiscais(TZUZuDFe* AOwner);
    ~TNotasFiscais();
    TNotasFiscais(const TNotasFiscais&) = delete;
    TNotasFiscais& operator=(const TNotasFiscais&) = delete;

    TZUZuNFe& ZUZuNFe() const { return *FZUZuNFe; }
    TConfiguracoesNFe& Configuracoes() const { return *FConfiguracoes; }

    NotaFiscal& Add();
    NotaFiscal& Insert(int Index);
    int Count() const { return int(FItens.size()); }
    void Clear();
    void Delete(int Index);
    // Raises the list's range error outside 0..Count-1.
    NotaFiscal& GetItem(int Index) const;
    NotaFiscal& Items(int Index) const { return GetItem(Index); }
    NotaFiscal& operator[](int Index) const { return GetItem(Index); }
    int IndexOf(const NotaFiscal* ANota) const;

    void GerarNFe();
    void Assinar();
    void Validar();
    bool VerificarAssinatura(std::string& Erros);

    // One note per note of the text (TDocumentosNFe: an nfeProc or procNFe
    // whole, or an NFe, in the NF-e namespace under any prefix), each read
    // from its own text; true when the list holds a note afterwards. A note
    // that does not read raises, and the notes before it stay loaded.
    bool LoadFromString(const std::string& AXMLString, bool AGerarNFe = false);
    bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = false);
    bool LoadFromStream(std::stringstream& AStream, bool AGerarNFe = false);
    bool GravarXML(const std::string& APathNomeArquivo = {});
    bool GravarTXT(const std::string& APathNomeArquivo = {});
    std::string GetNamePath() const { return "NotaFiscal"; }

    void Imprimir();
    void ImprimirCancelado();
    void ImprimirResumido();
    void ImprimirPDF();
    void ImprimirPDF(std::stringstream& AStream);
    void ImprimirResumidoPDF();
    void ImprimirResumidoPDF(std::stringstream& AStream);

private:
    class TZUZuDFeDANFeReport& DANFEAssociado() const;
    TZUZuNFe* FZUZuNFe;
    TConfiguracoesNFe* FConfiguracoes;
    std::vector<std::unique_ptr<NotaFiscal>> FItens;
};
