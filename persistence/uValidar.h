#pragma once
// Validation of a record before it is saved, and the field configuration
// table CONFIG_FIELDS (required columns and default values per table) that
// the business objects read.
//
// The validator collects two kinds of messages: alerts, which the saving code
// puts to the operator as a question, and errors, which stop the save.
// Validation itself never raises.

#include "platform/db/uClientDataSet.h"
#include "platform/db/uFieldTypes.h"

#include "persistence/uBaseData.h"
#include "persistence/uDBConnection.h"

#include <memory>
#include <string>
#include <vector>

enum TTipoMSG { tmAlerta, tmErro };

class TMenssagemValidacao {
public:
    TMenssagemValidacao(std::string pText, TTipoMSG pTipo) : FText(std::move(pText)), FTipo(pTipo) {}
    const std::string& Text() const { return FText; }
    void SetText(const std::string& v) { FText = v; }
    TTipoMSG Tipo() const { return FTipo; }
    void SetTipo(TTipoMSG v) { FTipo = v; }

private:
    std::string FText;
    TTipoMSG FTipo;
};

using TListaMenssagens = std::vector<std::unique_ptr<TMenssagemValidacao>>;

class TValidacao {
public:
    // Reads the columns CONFIG_FIELDS marks as required for the class's
    // table; a database without CONFIG_FIELDS fails here with the driver's
    // error.
    TValidacao(TDBConnection* AConn, TClass AClass);
    virtual ~TValidacao() = default;
    TValidacao(const TValidacao&) = delete;
    TValidacao& operator=(const TValidacao&) = delete;

    // Empties the messages and checks the record's required columns.
    virtual void Validar(const TBaseData& ABaseData);

    void AddAlerta(const std::string& Msg);
    void AddErro(const std::string& Msg);
    int CountAlertas() const;
    int CountErros() const;
    bool getValido() const { return CountErros() == 0; }
    bool Valido() const { return getValido(); }

    // One message per line, each ended by CR LF; empty when there are none.
    std::string getAlertMensages() const;
    std::string getErrorMensages() const;
    std::string getAllMensages() const;

    const TListaMenssagens& Menssagens() const { return FMenssagens; }
    void SetMenssagens(TListaMenssagens Value) { FMenssagens = std::move(Value); }

    TDBConnection* Conn() const { return FConn; }

private:
    bool ConfiguredAsRequired(const std::string& column) const;

    TDBConnection* FConn;
    TListaMenssagens FMenssagens;
    TClientDataSet CDSCamposObrigatorios;
    std::vector<std::string> FCamposObrigatorios;  // its CAMPO values
};

// One row of CONFIG_FIELDS, with descriptive values taken from the mapping.
class TConfigFields : public TBaseData {
    DECLARE_MODEL(TConfigFields, TBaseData)
public:
    int ID = 0;
    std::string Tabela;
    std::string Campo;
    std::string Usuario;
    TDateTime Alteracao = 0;
    bool Requerido = false;
    std::string ValorDefault;

    // Not stored.
    std::string Display;
    std::string Help;
    int Tamanho = 0;
    std::string Tipo;
    std::string DisplayTabela;
    bool RequeridoPeloSistema = false;
    TFieldType FieldType = ftUnknown;
    bool isPk = false;
    std::string Descricao;
};

// "Texto", "Numérico inteiro", ... for the column types; empty for the others.
std::string DescricaoTipoCampo(TFieldType t);
