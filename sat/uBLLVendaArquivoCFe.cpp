// The document trees of TBLLVendaArquivo: the stored XML read back into a
// CF-e (or, for an NFC-e, into a CF-e filled from the note) and into the
// cancellation CF-e. They live here, beside the trees and the NF-e
// component, so that the sale library stays below the fiscal one.

#include "uBLLVendaArquivo.h"

#include "pcnNFe.h"
#include "uCFe.h"
#include "uCFeCanc.h"
#include "uIZUZuNFe.h"
#include "uModelVenda.h"
#include "uXMLUtils.h"

namespace {
const char* const kModeloNFCe = "65";
}

std::unique_ptr<TCFe> TBLLVendaArquivo::GetCFeNormal(const TVenda& pVenda)
{
    const std::string xml = GetXML(pVenda.NVENDA);
    std::unique_ptr<TCFe> cfe;
    {
        TDecimalSeparatorScope ponto('.');
        if (pVenda.MODELO_DOC != kModeloNFCe) {
            cfe = TXMLUtils::Ler<TCFe>(xml);
        } else {
            std::unique_ptr<IZUZuNFe> nfe = CreateZUZuNFe();
            nfe->NotasFiscais().Clear();
            nfe->NotasFiscais().LoadFromString(xml, false);
            cfe = std::make_unique<TCFe>();
            cfe->PreencherComNFe(nfe->NotasFiscais().Items(0).NFe());
        }
    }
    // A stored text that is well-formed but holds no CF-e gives no tree.
    if (!cfe) throw Exception("O arquivo xml da venda " + IntToStr(pVenda.NVENDA) + " não contém um CF-e");
    cfe->Setxml(xml);
    return cfe;
}

std::unique_ptr<TCFeCanc> TBLLVendaArquivo::GetCFeCanc(const TVenda& pVenda)
{
    const std::string xml = LerArquivo(pVenda.NVENDA, XML_CFe_Cancelado);
    std::unique_ptr<TCFeCanc> canc;
    {
        TDecimalSeparatorScope ponto('.');
        canc = TXMLUtils::Ler<TCFeCanc>(xml);
    }
    if (!canc)
        throw Exception("O arquivo xml da venda " + IntToStr(pVenda.NVENDA) + " não contém um CF-e de cancelamento");
    return canc;
}
