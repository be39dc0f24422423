// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators are named as the terminal configuration's stock kinds are.
// The proxy's reading of an NFC-e returned by the NFC-e issuer. It lives in a
// source of its own because the NF-e model and the terminal configuration
// both name an enumerator "teNormal".

#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "sale/uModelVenda.h"

#include "sat/uCFe.h"
#include "sat/uISat.h"
#include "sat/uIZUZuNFe.h"
#include "sat/uSatProxy.h"

#include "nfe/model/pcnNFe.h"

#include <memory>
#include <string>

std::unique_ptr<TCFe> TSatProxy::LerNFCe(std::unique_ptr<IZUZuNFe>& pComponente, TVenda* pVenda,
                                         const std::string& sXML, const std::string& pRetorno)
{
    if (!pComponente) pComponente = CreateZUZuNFe();
    INotasFiscais& notas = pComponente->NotasFiscais();
    notas.Clear();
    // The note list reads UTF-8 text; the issuer's note is ANSI.
    const std::string texto = TextoUTF8(sXML);
    if (!notas.LoadFromString(texto, false) || notas.Count() == 0)
        throw Exception("O retorno do emissor de NFC-e não contém uma NFC-e");
    const TNFe& nfe = notas.Items(0).NFe();
    auto cfe = std::make_unique<TCFe>();
    cfe->PreencherComNFe(nfe);
    // The note's total is the document's: recovery pays what it lacks.
    cfe->infCFe->total->vCFe = nfe.Total.ICMSTot.vNF.ToDouble();
    if (!pVenda) return cfe;

    pVenda->C2_NFCE_SERIE = nfe.Ide.serie;
    pVenda->C2_NFCE_AMBIENTE = nfe.Ide.tpAmb == taProducao ? 1 : 2;
    pVenda->C2_NFCE_LOTE = StrToIntDef(CampoRetornoSat(pRetorno, 6), 0);
    if (nfe.Ide.tpEmis == teNormal) {
        pVenda->C2_NFCE_TPEMIS = 1;
        pVenda->C2_NFCE_TRANSMITIDO = true;
    } else if (nfe.Ide.tpEmis == teOffLine) {
        pVenda->C2_NFCE_TPEMIS = 9;
        pVenda->C2_NFCE_TRANSMITIDO = false;
    }
    return cfe;
}
