// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators are named as the terminal configuration's stock kinds are.
#include "sat/uBLLVendaArquivoCFe.h"

#include "sale/uModelVenda.h"

#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uIZUZuNFe.h"
#include "sat/uXMLUtils.h"

#include "nfe/model/pcnNFe.h"

namespace {
const char* const kModeloNFCe = "65";
}

std::unique_ptr<TCFe> TLeitorArquivoFiscalCFe::LerCFe(TBLLVendaArquivo& pArquivo, const TVenda& pVenda)
{
    const std::string xml = pArquivo.GetXML(pVenda.NVENDA);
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

std::unique_ptr<TCFeCanc> TLeitorArquivoFiscalCFe::LerCFeCanc(TBLLVendaArquivo& pArquivo, const TVenda& pVenda)
{
    const std::string xml = pArquivo.GetXMLCancelamento(pVenda.NVENDA);
    std::unique_ptr<TCFeCanc> canc;
    {
        TDecimalSeparatorScope ponto('.');
        canc = TXMLUtils::Ler<TCFeCanc>(xml);
    }
    if (!canc)
        throw Exception("O arquivo xml da venda " + IntToStr(pVenda.NVENDA) + " não contém um CF-e de cancelamento");
    return canc;
}
