// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators are named as the terminal configuration's stock kinds are.
#include "sat/uCFe.h"

#include "platform/uSysUtils.h"

#include "nfe/model/pcnNFe.h"

const TModelClass& TCFe::ClassInfo()
{
    static const TModelClass info =
        TModelClassBuilder<TCFe>("TCFe").Object("infCFe", &TCFe::infCFe).Prop("xml", &TCFe::xml).XMLIgnore().Build();
    return info;
}

void TCFe::PreencherComNFe(const TNFe& nfe)
{
    infCFe->Id = nfe.infNFe.ID;

    CFe::TIde& ide = *infCFe->ide;
    ide.cUF = nfe.Ide.cUF;
    ide.cNF = nfe.Ide.cNF;
    ide.cMod = IntToStr(nfe.Ide.modelo);
    // An NFC-e has no device: a fixed serial keeps the receipt layouts filled.
    ide.nserieSAT = "9999";
    // The note carries one emission date-time; the date and time formats of
    // the tree each print their own part of it.
    ide.dEmi = nfe.Ide.dEmi;
    ide.hEmi = nfe.Ide.dEmi;
    ide.nCFe = nfe.Ide.nNF;
    ide.tpAmb = nfe.Ide.tpAmb == taProducao ? 1 : 2;

    CFe::TEmit& emit = *infCFe->emit;
    emit.CNPJ = nfe.Emit.CNPJCPF;
    emit.xNome = nfe.Emit.xNome;
    emit.xFant = nfe.Emit.xFant;
    emit.IE = nfe.Emit.IE;
    emit.IM = nfe.Emit.IM;
    auto ender = std::make_unique<CFe::TEnderEmit>();
    ender->xLgr = nfe.Emit.EnderEmit.xLgr;
    ender->nro = nfe.Emit.EnderEmit.nro;
    ender->xCpl = nfe.Emit.EnderEmit.xCpl;
    ender->xBairro = nfe.Emit.EnderEmit.xBairro;
    ender->xMun = nfe.Emit.EnderEmit.xMun;
    ender->CEP = IntToStr(nfe.Emit.EnderEmit.CEP);
    emit.enderEmit = std::move(ender);

    // The note keeps one field for either number; the receipt shows whichever
    // of the two it finds.
    infCFe->dest->CNPJ = nfe.Dest.CNPJCPF;
    infCFe->dest->CPF = nfe.Dest.CNPJCPF;
    infCFe->dest->xNome = nfe.Dest.xNome;

    for (int i = 0; i < nfe.Det.Count(); ++i) {
        const TDetCollectionItem& item = *nfe.Det.Items(i);
        auto det = std::make_unique<CFe::TDet>();
        det->nItem = item.Prod.nItem;
        CFe::TProd& prod = *det->prod;
        prod.cProd = item.Prod.cProd;
        prod.cEAN = item.Prod.cEAN;
        prod.xProd = item.Prod.xProd;
        prod.NCM = item.Prod.NCM;
        prod.uCom = item.Prod.uCom;
        prod.qCom = item.Prod.qCom.ToDouble();
        prod.vUnCom = item.Prod.vUnCom;
        prod.vDesc = item.Prod.vDesc.ToDouble();
        prod.vOutro = item.Prod.vOutro.ToDouble();
        prod.vProd = item.Prod.vProd.ToDouble();
        prod.CFOP = StrToInt(item.Prod.CFOP);
        det->infAdProd = item.infAdProd;
        infCFe->det.Add(std::move(det));
    }
}
