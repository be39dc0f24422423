#pragma once
// Shared routines of the point of sale: the two trace logs, money rounding,
// apportioning, text cleaning and fixed-width filling for printers and fiscal
// texts, CPF/CNPJ formatting and check digits, fixed-layout dates, file
// listing and console capture of a child program.
//
// Text is UTF-8; lengths and positions count characters.

#include "platform/db/uComponent.h"
#include "platform/uDateUtils.h"
#include "platform/uLogTXT.h"

#include "persistence/uRegistroCDS.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStringList;
class TDBConnection;
class TClientDataSet;
class TBaseData;

// ---------------------------------------------------------------- numbers

// The rounding of every money, quantity and tax value: NUMERO + 0.0000001
// formatted with CASADEC decimals (halves away from zero) and read back.
double FM(double NUMERO, uint8_t CASADEC);
// Money as a whole number of cents, rounded as FM rounds to 2 decimals.
// Every decision that compares amounts compares these: amounts kept as
// binary fractions that add up exactly (0.1 + 0.2 paid against 0.30) can
// otherwise compare a hair short or over.
int64_t Centavos(double Valor);
// Whether Valor has no digit beyond the cent, binary noise aside (0.1 + 0.2
// has two decimals, 1.005 has three).
bool TemDuasCasasDecimais(double Valor);
// The decimal digits of Valor, binary noise aside, up to 9 (0,125 has 3,
// 0,00001 has 5, 2 has none).
int CasasDecimais(double Valor);
// Apportions ValorARatear over the parts in proportion to them; the cents
// left over go to the largest share (the first one on ties). A total of zero
// raises EMathError.
std::vector<double> Rateio(double ValorARatear, const std::vector<double>& Parcelas);
// Cuts Value to Casas decimals without rounding (on its 15-digit text form).
double TruncVal(double Value, int Casas);

// ------------------------------------------------------------------- text

std::string SomenteNumero(const std::string& pTexto);
std::string SomenteNumeroVirgula(const std::string& pTexto);
// The index-th (1-based) piece of valor cut at every caracter; empty when
// there is no such piece.
std::string Split(const std::string& valor, char caracter, int index);
std::string Centralizar(const std::string& pTexto, int TamanhoLihha);
// Fixed-width field for printers and fiscal texts: only printable ASCII is
// kept (accented letters become their plain capitals, anything else a
// blank), filled to the width with CaracterAcrescentar on the right
// (AcrescentarADireita) or on the left.
std::string Formatar(const std::string& Texto, int TamanhoDesejado, bool AcrescentarADireita = true,
                     char CaracterAcrescentar = ' ', bool upperCase = false);
// Cleans a text for fiscal documents and device libraries. Tamanho_Maximo 0
// keeps the whole length.
std::string Limpa(const std::string& pTexto, int Tamanho_Maximo = 0, bool pUpperCase = true, bool pTrim = true,
                  bool pRemovePIPE = true);
// -1 when TxtStr fits in AtePos characters; otherwise the 1-based position of
// the last blank among its first AtePos characters, or AtePos + 1 when there
// is none (the text then breaks right after the width).
int QuebraLinha(const std::string& TxtStr, int AtePos);
std::string formataCPF(const std::string& CPF);
std::string formataCNPJ(const std::string& cnpj);
// Five characters: the number with five digits up to 99999, above that "#"
// and the alphabetic code of intNumero - 100000 (the back office's
// receivable keys are built from it).
std::string PDVToStr(int intNumero);
// The digit writer of PDVToStr: 0..34 as the characters '<'..'^'.
char getAlphaCaracter(int digito);

// ------------------------------------------------------ validation, dates

bool ValidaCpfCgc(const std::string& pCpfCgc);
bool ValidaCpf(const std::string& Cpf);
bool ValidaCgc(const std::string& Cgc);
// Layouts (any case): "YYYYMMDD", "HHMMSS", "DD/MM/YYYY", "YYYYMMDDHHMMSS",
// "DDMMYYYY". A value that does not parse raises EConvertError.
TDateTime StrToDateTimeForaDoPadrao(const std::string& sValor, const std::string& sFormato);

// ------------------------------------------------------ files, processes

// Appends to listtemp2 the entries of diretorioInicial matching mascara (with
// the folder in front when listtotaldir), then, when recursive, does the
// same in every subfolder whose name has no extension.
void ListarArquivos(const std::string& diretorioInicial, const std::string& mascara, TStringList& listtemp2,
                    bool listtotaldir, bool recursive);

inline constexpr std::chrono::milliseconds GetDosOutputTimeLimit{120000};

// Runs the program argv[0] with its arguments directly (no shell in between)
// in the folder Work and returns everything it wrote to standard output and
// standard error, converted from the 8-bit code page to UTF-8. pShowWindow
// is the window show state of the original desktop platform and has no
// effect here. At the time limit the program is ended and the output read so
// far is returned. A program that cannot be started raises Exception.
std::string GetDosOutput(const std::vector<std::string>& argv, const std::string& Work, int pShowWindow = 0,
                         std::chrono::milliseconds timeLimit = GetDosOutputTimeLimit);
// The same for a command line: it is split at blanks into the program and its
// arguments, a double-quoted stretch ("C:\Program Files\x" or "a b") staying
// one argument without its quotes. Nothing else is interpreted: no
// redirection, pipes, variables or wildcards.
std::string GetDosOutput(const std::string& CommandLine, const std::string& Work, int pShowWindow = 0,
                         std::chrono::milliseconds timeLimit = GetDosOutputTimeLimit);
// The splitting used by the command-line form.
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);

// ------------------------------------------------------------ TFuncoesUteis

class TFuncoesUteis : public TComponent {
public:
    explicit TFuncoesUteis(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    // Borrowed connection for the server date/time and generator queries.
    TDBConnection* Conexao() const { return FConexao; }
    void setConexao(TDBConnection* c) { FConexao = c; }

    // Word-wraps texto into lines of at most tamanhoLinha characters, breaking
    // at the last blank within the width (the blank begins the next line); a
    // word longer than the width is cut at the width.
    static std::unique_ptr<TStringList> QuebraFrase(const std::string& texto, int tamanhoLinha);

    // Appends TXT as one line to Path, creating the file; errors are swallowed.
    void CriaTxt(const std::string& Path, const std::string& TXT);
    // "dd/mm/yyyy hh:mm:ss -> pMsg" into "<PROGRAM NAME>.Log" of the current folder.
    void CriaLog(const std::string& pMsg);
    // The program's name in capitals ("KIVOSAT").
    std::string getSystem_Name();
    std::string GetIni(const std::string& Sessao, const std::string& Variavel, const std::string& Default,
                       const std::string& FileName);

    // On Conexao (uFuncoesUteisDB.cpp); errors reach the caller.
    TDateTime getDataHoraServidor();
    TDateTime getDataServidor();
    TDateTime getHoraServidor();
    int64_t RetornaGenerator(const std::string& vGen);

private:
    TDBConnection* FConexao = nullptr;
};
