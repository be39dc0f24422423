/*
 * Turns printer calls into rows of the report module's line table and hands them to the line
 * report at each cut. A job runs from Preparar, through queued text and QR codes, to CortaPapel,
 * which alone prints; Liberar then drops rows that no cut has printed. The table belongs to the
 * module, while the mark of the last printed row stays in the driver.
 */
#include "devices/printer/uImpressoraFastReport.h"

#include "platform/uSysUtils.h"

#include "devices/printing/uDMFastReport.h"

TImpressoraFastReport::TImpressoraFastReport() = default;
TImpressoraFastReport::~TImpressoraFastReport() = default;

TDMFastReport& TImpressoraFastReport::Modulo()
{
    TDMFastReport* modulo = DMFastReportModulo();
    if (!modulo) throw Exception("Módulo de relatórios não disponível");
    return *modulo;
}

std::string TImpressoraFastReport::GetModelo() { return "Windows"; }

void TImpressoraFastReport::EsvaziarFila()
{
    // The table and the mark are reset together. Seq starts again at 1, so a mark left at 5 would
    // make the next cut skip the new job's first five rows.
    Modulo().RecriarLinhaALinha();
    FImpressoAte = 0;
}

void TImpressoraFastReport::Preparar()
{
    Texto = std::make_unique<TStringList>();
    EsvaziarFila();
}

void TImpressoraFastReport::Liberar()
{
    Texto.reset();
    EsvaziarFila();
}

void TImpressoraFastReport::Enfileirar(const std::string& texto, const char* tipo)
{
    TClientDataSet& fila = Modulo().cdsLInhaALinha();
    if (!fila.Active()) fila.CreateDataSet();
    const int seq = fila.RecordCount() + 1;
    fila.Append();
    fila.FieldByName("Seq").SetAsInteger(seq);
    fila.FieldByName("Text").SetAsString(Copy(texto, 1, 1000));
    fila.FieldByName("Tipo").SetAsString(tipo);
    fila.Post();
}

void TImpressoraFastReport::Imprimir(const std::string& pLinha, TTipoFonte, bool, bool, bool)
{
    Enfileirar(pLinha, "NORMAL");
}

void TImpressoraFastReport::ImprimirLn(const std::string& pLinha, TTipoFonte fonte, bool negrito, bool sublinhado,
                                       bool expandido)
{
    Imprimir(pLinha + "\n", fonte, negrito, sublinhado, expandido);
}

void TImpressoraFastReport::ImprimirTexto(const TStringList& pTexto)
{
    for (int i = 0; i < pTexto.Count(); ++i) ImprimirLn(pTexto[i], tfNormal, false, false, false);
}

void TImpressoraFastReport::ImprimirQRCode(const std::string& pDados) { Enfileirar(pDados, "QRCODE"); }

int TImpressoraFastReport::LinhasPendentes() const
{
    TDMFastReport* modulo = DMFastReportModulo();
    if (!modulo || !modulo->cdsLInhaALinha().Active()) return 0;
    return modulo->cdsLInhaALinha().RecordCount() - FImpressoAte;
}

void TImpressoraFastReport::CortaPapel()
{
    // Each cut prints what was queued since the previous one, so that a job
    // of several slips (the credit vouchers, a card receipt with its cut
    // line) prints each slip once. Only Preparar and Liberar empty the
    // queue.
    TDMFastReport& modulo = Modulo();
    const int ultima = modulo.cdsLInhaALinha().Active() ? modulo.cdsLInhaALinha().RecordCount() : 0;
    // With rows 1 to 3 printed and 4 and 5 queued, the mark 3 goes in, 4 and 5 print, and the mark
    // becomes 5. It moves only after printing, so a print that raises leaves the rows pending.
    modulo.ImprimirLinhaALinha(FImpressoAte);
    FImpressoAte = ultima;
}
