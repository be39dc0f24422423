#pragma once
// The fiscal library's reader of the archive's stored XML: a CF-e text
// into its CF-e tree, an NFC-e text (model 65) into a CF-e filled from the
// note through the NF-e component, a cancellation text into its CF-e
// cancellation tree. The program installs it at start-up
// (SetLeitorArquivoFiscal), so that the sale library stays below this one.

#include "sale/uBLLVendaArquivo.h"

class TLeitorArquivoFiscalCFe : public ILeitorArquivoFiscal {
public:
    std::unique_ptr<TCFe> LerCFe(TBLLVendaArquivo& pArquivo, const TVenda& pVenda) override;
    std::unique_ptr<TCFeCanc> LerCFeCanc(TBLLVendaArquivo& pArquivo, const TVenda& pVenda) override;
};
