#pragma once
// Base of every business-logic class: one model class on one connection on
// behalf of one operator. Load and delete each run in a numbered transaction
// of their own; every record is validated before it is saved.
//
// Which transaction a Save writes in (the one rule for every business
// object):
// - with no numbered transaction open on the connection, Save opens one of
//   its own and commits it;
// - inside a numbered transaction the caller holds open, Save joins it: the
//   record is committed or undone with the caller's work (a failed save is
//   undone back to where it started and raised; the caller decides);
// - except for the records that must outlive whatever the caller does next,
//   because they tell what a fiscal device or the tax authority was asked or
//   answered: the fiscal-device journal (TBLLSatLog), and, on the NFC-e
//   issuer, the sale saved at status 35 and the NFC-e send log and counters.
//   Their business objects call SetTransacaoPropria(true): each of their
//   saves commits in a transaction of its own before the call returns,
//   whatever the caller holds.
//
// The question about empty fields: a save that follows a device call (the
// journal rows, the sale state written after the device answered) must not
// be skipped by an operator's No, so those saves raise the empty-field text
// instead of asking (SetSemPergunta, SaveObrigatorio).
//
// Questions and progress go through the operator dialogs of uDialogs.h, so
// nothing here touches a screen.

#include "platform/db/uDataPacket.h"
#include "platform/uVariant.h"

#include "persistence/uBaseData.h"
#include "persistence/uDBConnection.h"
#include "persistence/uValidar.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TBaseBLL {
public:
    TBaseBLL(TClass AClass, TDBConnection* AConn, const std::string& AUsuario);
    virtual ~TBaseBLL();
    TBaseBLL(const TBaseBLL&) = delete;
    TBaseBLL& operator=(const TBaseBLL&) = delete;

    virtual bool Save(TBaseData* ABaseData);
    // Save that never asks: empty required fields raise instead.
    void SaveObrigatorio(TBaseData* ABaseData);
    virtual bool SaveNoTransaction(TBaseData* ABaseData);
    // nullptr when no row has that key; the caller owns the record.
    virtual std::unique_ptr<TBaseData> Load(int64_t AKeyID);
    virtual bool Delete(int64_t AKeyID);
    virtual bool DeleteNoTransaction(int64_t AKeyID);
    // The record loaded and prepared to be saved as a new row (nullptr when
    // no row has that key).
    virtual std::unique_ptr<TBaseData> Copy(int64_t AKeyID);
    // Runs this object's validator on the record and answers it.
    virtual TValidacao& Validar(const TBaseData& ABaseData);
    virtual void PreencheDefault(TBaseData& ABaseData);
    // The configuration row of one column (nullptr when the class has no
    // such column); the caller owns it.
    virtual std::unique_ptr<TConfigFields> getConfigFields(const std::string& propertyName);

    void SetConfigfields(TConfigFields& pConfigField);
    void ValidaConfigFields(TConfigFields& pConfigField);
    void PreencheProperty(const std::string& propertyName, const std::string& valor, TBaseData& pObj);

    TValidacao& GetValidacao() { return *FValidacao; }
    TDBConnection* getConn() const { return FConn; }
    TDBConnection* Conn() const { return FConn; }
    TClass ModelClass() const { return FClass; }
    const std::string& Usuario() const { return FUsuario; }
    void RefleshFindPush() { FListFindPush.clear(); }
    bool AbortarProcesso() const { return FAbortarProcesso; }
    void SetAbortarProcesso(bool Value) { FAbortarProcesso = Value; }

    // Whether a row of the table matches the conditions; answers are kept
    // until the next Save or RefleshFindPush. TableName and the column names
    // are the calling code's constants; the values travel as parameters.
    bool FindPush(const std::string& TableName, const std::vector<std::string>& Fields,
                  const std::vector<std::string>& Values);

    OleVariant GetAll();
    TModelList<TBaseData> GetAllList();
    // pCondition is a fragment written by the calling code (" and ...").
    TModelList<TBaseData> GetList(const std::string& pCondition);

    // Moves every reference from pID_Deletar to pID_QueFica and deletes the
    // former (Firebird only). Progress and cancel through OperatorProgress().
    void ElimiarRegistroDuplicado(const Variant& pID_QueFica, const Variant& pID_Deletar);

    void ExportarParaCSV(const std::string& FileName, const std::vector<int>& pListaIDs);
    void ExportarParaJSON(const std::string& FileName, const std::vector<int>& pListaIDs);
    // Summary packet: LINHA, MENSAGEM, SUCESSO, ACAO per imported line.
    OleVariant ImportarDeCSV(const std::string& FileName, const std::string& UniqueColum);
    OleVariant ImportDeJSON(const std::string& FileName);
    void GravaArquivo(const std::string& path, const std::string& txt);

protected:
    // See the rule at the top of this file.
    void SetTransacaoPropria(bool Value) { FTransacaoPropria = Value; }
    void SetSemPergunta(bool Value) { FSemPergunta = Value; }

    bool FAutoReflesh = true;
    std::map<std::string, bool> FListFindPush;
    TDBConnection* FConn;
    TClass FClass;
    std::string FUsuario;
    std::unique_ptr<TValidacao> FValidacao;
    bool FAbortarProcesso = false;

private:
    bool FTransacaoPropria = false;
    bool FSemPergunta = false;
    std::unique_ptr<TConfigFields> ConfigFieldsOf(TClass AClass, const std::string& column);
    void CheckAbort();
};
