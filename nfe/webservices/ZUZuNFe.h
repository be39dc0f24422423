#pragma once
// The NF-e / NFC-e component: the settings of one model, certificate and
// environment, the list of notes to issue, the web-service container, the
// link to a receipt report, and the texts printed on an NFC-e receipt (QR
// code, consultation address, contingency key).

#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/model/pcnNFe.h"
#include "nfe/webservices/ZUZuDFe.h"
#include "nfe/webservices/ZUZuNFeConfiguracoes.h"
#include "nfe/webservices/ZUZuNFeNotasFiscais.h"
#include "nfe/webservices/ZUZuNFeWebServices.h"

#include <memory>
#include <sstream>
#include <string>

class TZUZuDFeDANFeReport;

// The correction letters to send: a batch of its own, copied into the
// component's event batch when sent.
class TCartaCorrecao {
public:
    TCartaCorrecao() : FCCe(std::make_unique<TEventoNFe>()) {}
    TEventoNFe& CCe() { return *FCCe; }

private:
    std::unique_ptr<TEventoNFe> FCCe;
};

class TZUZuNFe : public TZUZuDFe {
public:
    TZUZuNFe();
    ~TZUZuNFe() override;

    virtual std::string ClassName() const { return "TZUZuNFe"; }

    TConfiguracoesNFe& Configuracoes() { return static_cast<TConfiguracoesNFe&>(TZUZuDFe::Configuracoes()); }
    TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
    TWebServices& WebServices() { return *FWebServices; }
    // The event batch that EnviarEvento sends.
    TEventoNFe& EventoNFe() { return *FEventoNFe; }
    TCartaCorrecao& CartaCorrecao() { return *FCartaCorrecao; }
    // A voiding request object of the component's own (the voiding service
    // builds its request itself).
    TinutNFe& InutNFe() { return *FInutNFe; }
    TStatusZUZuNFe Status() const { return FStatus; }
    void SetStatus(TStatusZUZuNFe AValue);

    TZUZuDFeDANFeReport* DANFE() const { return FDANFE; }
    void SetDANFE(TZUZuDFeDANFeReport* AValue);

    // Sending and consulting go through the web-service container.
    bool Enviar(long long ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    bool Enviar(const std::string& ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    bool Consultar(const std::string& AChave = {}, bool AExtrairEventos = false);
    // Completes the batch's events (sequence, environment, author, key and
    // a cancellation's protocol from the loaded note) and sends them; raises
    // the service's Msg when the batch is refused.
    bool EnviarEvento(int64_t idLote);
    // Cancels every loaded note by event with the protocol the authority
    // holds for it; raises the authority's reason when a batch fails.
    bool Cancelamento(const std::string& AJustificativa, int64_t ALote = 0);
    // Sends the correction letters held in CartaCorrecao.
    bool EnviarCartaCorrecao(int64_t idLote);
    // Documents of the national distribution; each raises the service's Msg
    // when the reply is neither 137 nor 138.
    bool DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                         const std::string& ANSU, const std::string& AchNFe = {});
    bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe);
    bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU);
    bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU);
    // The container's voiding with the model of the settings; true.
    bool Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie, int ANumInicial,
                    int ANumFinal);

    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();

    // ------------------------------------------------------- NFC-e texts
    std::string GetURLQRCode(const TNFe& NFe);
    std::string GetURLQRCode(int CUF, TZUZuTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                             const std::string& Destinatario, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                             Currency ValorTotalICMS, const std::string& DigestValue, TpcnVersaoDF Versao = ve400);
    std::string GetURLConsultaNFCe(int CUF, TZUZuTipoAmbiente TipoAmbiente, double Versao);
    TpcnVersaoQrCode AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML);
    std::string GerarChaveContingencia(const TNFe& FNFe);

    // --------------------------------------------------------- schemas
    std::string GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
    std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);
    std::string NomeServicoToNomeSchema(const std::string& NomeServico) override;
    TSchemaNFe IdentificaSchema(const std::string& AXML);
    bool EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo);

    // ------------------------------------------------------- endpoints
    void LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                            std::string& SoapAction);
    void LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL);
    std::string LerVersaoDeParams(TLayOut LayOutServico);
    using TZUZuDFe::LerServicoDeParams;
    using TZUZuDFe::LerVersaoDeParams;

    bool CstatConfirmada(int AValue) const;
    bool CstatProcessado(int AValue) const;
    bool CstatCancelada(int AValue) const;

    std::string GetNomeModeloDFe() override;
    std::string GetNameSpaceURI() override;
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                     const std::vector<std::string>& sMensagem = {}, const std::string& NomeArq = {}) override;
    // Mails the event batch's XML with the events printed to PDF.
    void EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>& sMensagem = {});

protected:
    std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override;
    // A receipt report that is going away.
    void Notification(TZUZuDFeDANFeReport* AReport);

private:
    friend class TZUZuDFeDANFeReport;
    TZUZuDFeDANFeReport& DANFEAssociado();
    std::string CSCEfetivo(const std::string& AChave, const std::string& AIdCSC) const;
    TZUZuDFeDANFeReport* FDANFE = nullptr;
    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    TStatusZUZuNFe FStatus = stIdle;
    std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
    std::unique_ptr<TEventoNFe> FEventoNFe;
    std::unique_ptr<TinutNFe> FInutNFe;
    std::unique_ptr<TWebServices> FWebServices;
};

// The current date-time, in the zone of the component's state when its
// time-zone setting detects one.
TDateTime DataHoraTimeZoneModoDeteccao(TZUZuDFe& AComponente);
