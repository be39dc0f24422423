#pragma once
// The message of the event-sending service and the joining of its reply:
// a fresh batch is written from the component's events, each evento is
// signed on its own, the whole message is checked against the batch schema
// and each event's detail against its type's schema; every event the
// authority registers gets its procEventoNFe document.

#include "nfe/model/ZUZuDFe.Conversao.h"
#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/webservices/ZUZuDFeSSL.h"
#include "nfe/webservices/ZUZuNFeEventoLote.h"
#include "nfe/webservices/ZUZuNFeWebService.h"
#include "nfe/webservices/pcnRetEnvEventoNFe.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The schema name of a type's detail ("e110111"), the EPEC one with the
// model name; empty for a type that has none.
std::string NomeSchemaEvento(TZUZuTipoEvento t, const std::string& NomeModelo = "NFe");

struct TParamsEnvioEvento {
    int64_t idLote = 0;
    TZUZuTipoAmbiente TpAmb{};
    std::string VersaoServico;      // "1.00"
    std::string ArqSchemaMensagem;  // the batch schema file, for the whole message
    std::string PastaSchemas;       // with its trailing delimiter
    std::string NomeModelo = "NFe";
};

// Builds, signs and checks the message for the component's batch; writes
// each event's Id back into it. Raises EZUZuDFeException when signing
// fails and EZUZuNFeException when a check fails; nothing is left to send
// then.
std::string MontarMensagemEvento(TEventoNFe& Lote, const TParamsEnvioEvento& Params, TDFeSSL& SSL);

// The procEventoNFe of the event at IndiceEvento of the signed message,
// joined with the registration at IndiceRetEvento of the reply; with the
// UTF-8 declaration in front.
std::string MontarProcEventoNFe(const std::string& Versao, const std::string& DadosMsg, int IndiceEvento,
                                const std::string& RetWS, int IndiceRetEvento);

// Where a registered event's document is saved: the folder for the event
// (empty: not saved). Answers the full file name, or empty.
using TSalvarProcEvento =
    std::function<std::string(const TInfEventoCollectionItem& Item, const std::string& Nome, const std::string& XML)>;

// Writes the reply's outcome into the component's batch: nothing unless the
// batch was processed (128); then each event takes the first registration
// with its key and, when registered (135, 136, 155), its document. True
// for a processed batch.
bool TratarRetornoEvento(TEventoNFe& Lote, const TRetEventoNFe& Retorno, const std::string& DadosMsg,
                         const std::string& RetWS, const std::string& VersaoEvento,
                         const TSalvarProcEvento& Salvar = {});

// Where a batch goes, by its first event: the layout and the state letters
// ("SP", "SVC-AN", "SVRS", "AN") used to find the endpoint.
struct TDestinoEvento {
    TLayOut Layout = LayNFeEvento;
    std::string UF;
};
TDestinoEvento DestinoEvento(TZUZuTipoEvento tpEvento, const std::string& chNFe, int UFCodigoConfigurado,
                             bool NFCeConfigurada, TZUZuTipoEmissao tpEmis);

class TZUZuNFe;

// The event-sending service on the component's batch.
class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TZUZuNFe& AOwner, TEventoNFe& AEvento);
    std::string ClassName() const override { return "TNFeEnvEvento"; }

    void Clear() override;

    int64_t idLote = 0;
    int cStat = 0;
    std::string xMotivo;
    TZUZuTipoAmbiente TpAmb{};
    TRetEventoNFe& EventoRetorno() { return *FEventoRetorno; }

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarPrefixoArquivo() override;

private:
    TEventoNFe& FPEvento;
    std::unique_ptr<TRetEventoNFe> FEventoRetorno;
    TLayOut FLayout = LayNFeEvento;
    std::string FCNPJ, FIE;
};
