// Kept apart from anything that includes Qt, whose "emit" keyword would
// eat the documents' issuer groups.

#include "tests/devices/uCFeExemplo.h"

#include "platform/uDateUtils.h"

namespace {

// The same issuer on the sale and on its cancellation.
template <class TEmitente>
void Emitente(TEmitente& emit)
{
    emit.xFant = "MERCADO BOM PREÇO";
    emit.xNome = "BOM PRECO COMERCIO DE ALIMENTOS LTDA";
    emit.CNPJ = "61099008000141";
    emit.IE = "111111111111";
    emit.enderEmit = std::make_unique<typename decltype(emit.enderEmit)::element_type>();
    emit.enderEmit->xLgr = "RUA DAS FLORES";
    emit.enderEmit->nro = "100";
    emit.enderEmit->xCpl = "LOJA 2";
    emit.enderEmit->xBairro = "CENTRO";
    emit.enderEmit->xMun = "SÃO PAULO";
    emit.enderEmit->CEP = "01001000";
}

}  // namespace

std::unique_ptr<TCFe> CFeExemplo()
{
    auto cfe = std::make_unique<TCFe>();
    CFe::TInfCFE& inf = *cfe->infCFe;
    inf.Id = std::string("CFe") + kChaveVenda;
    inf.ide->cMod = "59";
    inf.ide->nserieSAT = "900004019";
    inf.ide->nCFe = 3412;
    inf.ide->dEmi = EncodeDate(2016, 8, 1);
    inf.ide->hEmi = EncodeTime(13, 53, 23, 0);
    inf.ide->assinaturaQRCODE = "QmFzZTY0QXNzaW5hdHVyYQ==";

    Emitente(*inf.emit);

    inf.dest->CPF = "12345678909";

    auto item = [&](int n, const char* cProd, const char* xProd, double q, const char* un, double vUn, double vProd,
                    double vTrib) {
        CFe::TDet* d = inf.det.Add();
        d->nItem = n;
        d->prod->cProd = cProd;
        d->prod->xProd = xProd;
        d->prod->qCom = q;
        d->prod->uCom = un;
        d->prod->vUnCom = vUn;
        d->prod->vProd = vProd;
        d->imposto->vItem12741 = vTrib;
    };
    item(1, "7891000100103", "ARROZ TIPO 1 5KG", 2, "UN", 21.90, 43.80, 5.12);
    item(2, "123", "BANANA PRATA", 1.255, "KG", 5.99, 7.52, 0.90);

    inf.total->ICMSTot = std::make_unique<CFe::TICMSTot>();
    inf.total->ICMSTot->vProd = 51.32;
    inf.total->vCFe = 51.32;
    inf.total->vCFeLei12741 = 6.02;

    CFe::TMP* cartao = inf.pgto->MP.Add();
    cartao->cMP = "03";
    cartao->vMP = 20;
    CFe::TMP* dinheiro = inf.pgto->MP.Add();
    dinheiro->cMP = "01";
    dinheiro->vMP = 40;
    inf.pgto->vTroco = 8.68;

    inf.infAdic->infCpl = "Caixa 003 Venda 17\r\n   Operador ANA\n\nVolte sempre!";
    cfe->xml = "<CFe>venda</CFe>";
    return cfe;
}

std::unique_ptr<TCFeCanc> CFeCancExemplo()
{
    auto canc = std::make_unique<TCFeCanc>();
    TinfCFeCanc& inf = *canc->infCFe;
    inf.Id = std::string("CFe") + kChaveCancelamento;
    inf.chCanc = std::string("CFe") + kChaveVenda;
    inf.dEmi = EncodeDate(2016, 8, 1);
    inf.hEmi = EncodeTime(13, 53, 23, 0);
    inf.ide->cMod = "59";
    inf.ide->nserieSAT = "900004019";
    inf.ide->nCFe = 3413;
    inf.ide->dEmi = EncodeDate(2016, 8, 1);
    inf.ide->hEmi = EncodeTime(14, 2, 9, 0);
    inf.ide->assinaturaQRCODE = "QXNzaW5hdHVyYUNhbmM=";
    Emitente(*inf.emit);
    inf.dest->CPF = "12345678909";
    inf.total->vCFe = 51.32;
    canc->xml = "<CFeCanc>cancelamento</CFeCanc>";
    return canc;
}
