/*
 * Normalizes the PDF folder and file name of a report and writes its numbers in Brazilian form.
 * SetPathPDF and SetNomeDocumento each accept a full path and split it, so either one can change
 * both the folder and the name. The three Formatar methods choose between a stored mask and one
 * built from a digit count, then pass it to FormatFloatBr.
 */
#include "nfe/webservices/ZUZuDFeReport.h"

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include <cmath>

const char* const kSistemaPadraoRelatorio = "KIVOSat - Frente de caixa";

namespace {
// Out-of-range counts are moved to the nearest limit, not refused: SetqCom(7) stores 4 and
// SetqCom(-1) stores 0.
int Limitar(int v, int maximo) { return v <= 0 ? 0 : (v > maximo ? maximo : v); }
}  // namespace

void TCasasDecimais::SetqCom(int AValue) { FqCom = Limitar(AValue, 4); }
void TCasasDecimais::SetvUnCom(int AValue) { FvUnCom = Limitar(AValue, 10); }
void TCasasDecimais::SetAliquota(int AValue) { FAliquota = Limitar(AValue, 4); }

std::string MascaraCasasDecimais(int ACasas)
{
    if (ACasas <= 0) return "0";
    return ",0." + std::string(size_t(ACasas), '0');
}

std::string FormatFloatBr(double AValue, const std::string& AMascara)
{
    // In the mask, comma and point are fixed symbols for grouping and decimals; these separators
    // affect only the text produced.
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    return FormatFloat(AMascara.empty() ? ",0.00" : AMascara, AValue, fs);
}

void TZUZuDFeReport::SetPathPDF(const std::string& AValue)
{
    if (AValue == FPathPDF) return;
    const std::string v = Trim(AValue);
    std::string pasta = v;
    std::string nome;
    if (!ExtractFileExt(v).empty()) {
        pasta = ExtractFilePath(v);
        nome = ExtractFileName(v);
    }
    // Each part is stored only when present: "nota.pdf" changes the name and keeps the folder.
    if (!pasta.empty()) FPathPDF = IncludeTrailingPathDelimiter(pasta);
    if (!nome.empty()) SetNomeDocumento(nome);
}

std::string TZUZuDFeReport::GetPathPDF()
{
    std::string pasta = Trim(FPathPDF);
    if (pasta.empty()) pasta = ProgramFolder() + "pdf" + PathDelim;
    // The delimiter is added again because an override of GetSeparadorPathPDF may return a folder
    // without one.
    if (UsaSeparadorPathPDF) pasta = IncludeTrailingPathDelimiter(GetSeparadorPathPDF(pasta));
    return pasta;
}

void TZUZuDFeReport::SetNumCopias(int AValue)
{
    if (AValue >= 0) FNumCopias = AValue;
}

void TZUZuDFeReport::SetNomeDocumento(const std::string& AValue)
{
    if (AValue == FNomeDocumento) return;
    std::string v = Trim(AValue);
    if (v.empty()) return;
    const std::string pasta = ExtractFilePath(v);
    if (!pasta.empty()) {
        FPathPDF = IncludeTrailingPathDelimiter(pasta);
        v = ExtractFileName(v);
    }
    if (v.empty()) return;
    if (ExtractFileExt(v).empty()) v += ".pdf";
    FNomeDocumento = v;
}

std::string TZUZuDFeReport::FormatarQuantidade(double AValue, bool ForcarDecimais)
{
    // Without forced decimals 3.0 is written as "3", whereas 2.5 with two digits still becomes
    // "2,50".
    if (!ForcarDecimais && AValue == std::trunc(AValue)) return FloatToStr(AValue);
    if (FCasasDecimais.Formato == tdetMascara) return FormatFloatBr(AValue, FCasasDecimais.MaskqCom);
    return FormatFloatBr(AValue, MascaraCasasDecimais(FCasasDecimais.qCom()));
}

std::string TZUZuDFeReport::FormatarValorUnitario(double AValue)
{
    if (FCasasDecimais.Formato == tdetMascara) return FormatFloatBr(AValue, FCasasDecimais.MaskvUnCom);
    return FormatFloatBr(AValue, MascaraCasasDecimais(FCasasDecimais.vUnCom()));
}

std::string TZUZuDFeReport::FormatarAliquota(double AValue)
{
    if (FCasasDecimais.Formato == tdetMascara) return FormatFloatBr(AValue, FCasasDecimais.MaskAliquota);
    return FormatFloatBr(AValue, MascaraCasasDecimais(FCasasDecimais.Aliquota()));
}
