#pragma once
// Numbered parameters of the back office (table Parametro), shared by every
// terminal. TParametro is both the record of one parameter and the service
// the system reads parameters through (the global `parametros`): each typed
// read loads the row again, so a change made in the back office is seen at
// the next read.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"
#include "persistence/uDBConnection.h"

#include <cstdint>
#include <string>

class TDMPesquisas;

// Colour value of the user-interface library: 0x00BBGGRR, system colours
// with the high byte 0xFF.
using TColor = int32_t;

// Colour named as the user-interface library writes it ("clRed",
// "$000000FF", a decimal number); False when the text names none.
bool TryStringToColor(const std::string& s, TColor& color);

class TParametro : public TBaseData {
    DECLARE_MODEL(TParametro, TBaseData)
public:
    // Persisted properties.
    int ID = 0;
    std::string Descricao;
    int Tipo = 0;
    std::string Valor;
    std::string Valor_Maximo;
    std::string Valor_Minimo;
    std::string Explicacao;
    int ID_SubCategoria = 0;
    int CasasDecimais = 0;
    bool Obrigatorio = false;
    std::string BuscaRapida;

    void SetID(int v) { ID = v; }
    void SetDescricao(const std::string& v) { Descricao = v; }
    void SetTipo(int v) { Tipo = v; }
    void SetValor(const std::string& v) { Valor = v; }
    void SetValor_Maximo(const std::string& v) { Valor_Maximo = v; }
    void SetValor_Minimo(const std::string& v) { Valor_Minimo = v; }
    void SetExplicacao(const std::string& v) { Explicacao = v; }
    void SetID_SubCategoria(int v) { ID_SubCategoria = v; }
    void SetCasasDecimais(int v) { CasasDecimais = v; }
    void SetObrigatorio(bool v) { Obrigatorio = v; }
    void SetBuscaRapida(const std::string& v) { BuscaRapida = v; }

    // Not persisted: where the service reads, which search module the
    // quick-search editor uses and whom the change log names.
    void SetConnection(TDBConnection* pConn) { FConn = pConn; }
    TDBConnection* GetConnection() const { return FConn; }
    void SetDMCombo(TDMPesquisas* pDMCombo) { FDMCombo = pDMCombo; }
    TDMPesquisas* GetDMCombo() const { return FDMCombo; }
    void SetUsuario(const std::string& pUsuario) { FUsuario = pUsuario; }
    const std::string& GetUsuario() const { return FUsuario; }

    // Typed reads by parameter number; each one queries the row again.
    bool GetBoolean(int pID_Parametro);
    int GetInteger(int pID_Parametro);
    double GetDouble(int pID_Parametro);
    TDateTime GetDate(int pID_Parametro);
    std::string GetString(int pID_Parametro);
    // Black (0) on any failure, a missing parameter included.
    TColor GetColor(int pID_Parametro);

    // On a record loaded for editing: checks the value against the type's
    // limits and stores it with a change-log row, in one transaction.
    void SalvarNovoValor(const std::string& pValor);

    // Loads parameter pID_Parametro and opens its editor.
    void AlterarValor(int pID_Parametro);
    // Opens the editor of this record's type, modally; a type outside 1 to 11
    // opens nothing.
    void CriarTela();
    // Opens the parameter list screen on this instance.
    void TelaConfiguracao();

private:
    std::unique_ptr<TParametro> Carregar(int pID_Parametro, bool comExclamacao = true);

    TDMPesquisas* FDMCombo = nullptr;
    TDBConnection* FConn = nullptr;
    std::string FUsuario;
};

// One saved change of a parameter (table Parametro_Log).
class TParametroLog : public TBaseData {
    DECLARE_MODEL(TParametroLog, TBaseData)
public:
    int ID = 0;
    int ID_PARAMETRO = 0;
    TDateTime DataHora = 0;
    std::string Usuario;
    std::string Valor;
};
