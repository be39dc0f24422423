// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators are named as the terminal configuration's stock kinds are.
#include "nfce/report/ZUZuNFeDANFCEFR.h"

#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/webservices/ZUZuNFeEventoLote.h"

TZUZuNFeDANFCEFR::TZUZuNFeDANFCEFR() : FFastReportNFe(std::make_unique<TZUZuNFeFRClass>(this)) {}

TZUZuNFeDANFCEFR::~TZUZuNFeDANFCEFR()
{
    FFastReportNFe.reset();
    // Unlinked here, while this is still a receipt component: the base's
    // destructor would tell the component too late.
    SetZUZuNFe(nullptr);
}

void TZUZuNFeDANFCEFR::ImprimirDANFE(TNFe* NFE) { FFastReportNFe->ImprimirDANFE(NFE); }
void TZUZuNFeDANFCEFR::ImprimirDANFEResumido(TNFe* NFE) { FFastReportNFe->ImprimirDANFEResumido(NFE); }

void TZUZuNFeDANFCEFR::ImprimirDANFEPDF(TNFe* NFE)
{
    FFastReportNFe->ImprimirDANFEPDF(NFE);
    FArquivoPDF = FFastReportNFe->ArquivoExportado();
}

void TZUZuNFeDANFCEFR::ImprimirDANFEPDF(std::stringstream& AStream, TNFe* NFE)
{
    FFastReportNFe->ImprimirDANFEPDF(NFE, &AStream);
}

void TZUZuNFeDANFCEFR::ImprimirEVENTO(TNFe* NFE) { FFastReportNFe->ImprimirEVENTO(NFE); }

void TZUZuNFeDANFCEFR::ImprimirEVENTOPDF(TNFe* NFE)
{
    FFastReportNFe->ImprimirEVENTOPDF(NFE);
    FArquivoPDF = FFastReportNFe->ArquivoExportado();
}

void TZUZuNFeDANFCEFR::ImprimirEVENTOPDF(std::stringstream& AStream, TNFe* NFE)
{
    FFastReportNFe->ImprimirEVENTOPDF(NFE, &AStream);
}

void TZUZuNFeDANFCEFR::ImprimirINUTILIZACAO(TNFe* NFE) { FFastReportNFe->ImprimirINUTILIZACAO(NFE); }

void TZUZuNFeDANFCEFR::ImprimirINUTILIZACAOPDF(TNFe* NFE)
{
    FFastReportNFe->ImprimirINUTILIZACAOPDF(NFE);
    FArquivoPDF = FFastReportNFe->ArquivoExportado();
}

void TZUZuNFeDANFCEFR::ImprimirINUTILIZACAOPDF(std::stringstream& AStream, TNFe* NFE)
{
    FFastReportNFe->ImprimirINUTILIZACAOPDF(NFE, &AStream);
}

TZUZuNFe& TZUZuNFeDANFCEFR::Vinculado()
{
    if (!ZUZuNFe()) throw EZUZuNFeDANFEFR("Propriedade ZUZuNFe não assinalada.");
    return *ZUZuNFe();
}

void TZUZuNFeDANFCEFR::ImprimirEvento(const std::string& AEventoXML)
{
    TZUZuNFe& nfe = Vinculado();
    nfe.EventoNFe().Evento.Clear();
    nfe.EventoNFe().LerXMLFromString(AEventoXML);
    nfe.ImprimirEvento();
}

void TZUZuNFeDANFCEFR::ImprimirEventoPDF(const std::string& AEventoXML)
{
    TZUZuNFe& nfe = Vinculado();
    nfe.EventoNFe().Evento.Clear();
    nfe.EventoNFe().LerXMLFromString(AEventoXML);
    nfe.ImprimirEventoPDF();
}

std::unique_ptr<TZUZuNFeDANFCEFR> CriarZUZuNFeDANFCEFR()
{
    auto d = std::make_unique<TZUZuNFeDANFCEFR>();
    d->SetNomeDocumento("cupom.pdf");
    d->MostraPreview = false;
    // The system's temporary folder stands where the report module's
    // setting names the Windows one; the module points it at the program's
    // folder before every PDF it keeps.
    d->SetPathPDF("/tmp/");
    d->Sistema = "KIVO-SAT";
    d->Site = "www.kivosat.com.br";
    d->MargemInferior = 8.0;
    d->MargemSuperior = 8.0;
    d->MargemEsquerda = 6.0;
    d->MargemDireita = 5.099999999999999;
    d->CasasDecimais().Formato = tdetInteger;
    d->CasasDecimais().SetqCom(2);
    d->CasasDecimais().SetvUnCom(2);
    d->CasasDecimais().SetAliquota(2);
    d->SetTipoDANFE(tiNFCe);
    d->ImprimeQRCodeLateral = true;
    d->FastFile() = "DANFeNFCe5_00.fr3";
    d->FastFileEvento() = "EventosNFCe.fr3";
    d->FastFileInutilizacao() = "INUTILIZACAONFCE.fr3";
    d->BorderIcon() = {biSystemMenu, biMinimize, biMaximize};
    d->ThreadSafe() = false;
    return d;
}

void InstalarZUZuNFeDANFCEFR()
{
    SetZUZuNFeDANFCEFRFactory([]() -> std::unique_ptr<IZUZuNFeDANFCEFR> { return CriarZUZuNFeDANFCEFR(); });
}
