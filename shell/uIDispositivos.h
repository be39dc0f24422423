#pragma once
// What the shell and the sale domain see of the peripheral devices: the
// receipt printer, the scale and the card-payment client, and the observers
// of the printer status. The drivers themselves live with the devices; the
// shell only holds their references.

#include <string>

enum TTipoFonte { tfNormal, tfComprimida, tfElite };
enum TCodigoBarras { tc128C, tcCode39 };
enum TStatusImpressora { siOnLine, siOffLine, siPoucoPapel, siSemPapel, siTampaAberta, siDesconhecido };

// Receipt-printer driver held in the global `impressora`.
class IImpressora {
public:
    virtual ~IImpressora() = default;
    // Opens the printer for a print job.
    virtual void Preparar() = 0;
    virtual std::string GetModelo() = 0;
    virtual void ImprimirLn(const std::string& pLinha, TTipoFonte fonte = tfNormal, bool negrito = false,
                            bool sublinhado = false, bool expandido = false) = 0;
    // pDados: the bytes to encode.
    virtual void ImprimirCodigoBarras(const std::string& pDados, TCodigoBarras tipoCodigo) = 0;
    virtual void ImprimirQRCode(const std::string& pDados) = 0;
    virtual void CortaPapel() = 0;
    virtual TStatusImpressora Status() = 0;
    // Ends the print job; also called after a failure.
    virtual void Liberar() = 0;
};

// Scale driver held in the global `balanca`.
class IBalanca {
public:
    virtual ~IBalanca() = default;
    // The weight in kilograms; 0 when the scale gave none, -2 for a negative
    // weight and -9 when no reply could be read (the sale screen refuses
    // them all).
    virtual double GetPeso() = 0;
    // "Sem balança" for a terminal without a scale.
    virtual std::string GetModelo() = 0;
};

// Card-payment client held in the global `TEF`.
class ITEF {
public:
    virtual ~ITEF() = default;
};

// Told after every status read of the printer proxy.
class IObserverImpressora {
public:
    virtual ~IObserverImpressora() = default;
    virtual void UpdateImpressora() = 0;
};

// Status of a card transaction (VENTEF.W1_AI_ID) as the card-payment clients
// write it.
enum TStatusVenTef {
    stfAprovada = 10,
    stfDocumentoFiscalEmitido = 20,
    stfComprovantesImpressos = 30,
    stfPendenteEmConfirmacao = 40,
    stfConfirmacaoEnviada = 50,
    stfConfirmada = 60,
    stfNaoConfirmada = 70,
    stfCancelamentoSolicitado = 80,
    stfCancelada = 90
};
