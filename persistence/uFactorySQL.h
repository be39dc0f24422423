#pragma once
// Turns the mapped model classes into SQL on a TDBConnection: loads a record
// by its key with its related lists, saves it (insert or update) with its
// children, deletes it with its children, lists records by keys, and hands
// out keys from the counter table CONTROLE.
//
// Table and column names come only from the class descriptors (or from the
// caller's code); values travel through the in-memory dataset and its
// provider or as bound parameters; only integer keys go into the text.
//
// The factory opens no transaction of its own except around the key
// counter: Save and Delete run in whatever transaction the caller has open,
// so a save that fails half-way is undone by the caller's rollback.

#include "platform/db/uClientDataSet.h"
#include "platform/db/uComponent.h"

#include "persistence/uBaseData.h"
#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The key table CONTROLE could not be made whole: the message says what to
// check, and the layers above pass it on as it is.
class ETabelaDeControle : public Exception {
public:
    using Exception::Exception;
};

class TFactorySQL {
public:
    // Firebird refuses IN lists longer than this; longer key lists are split.
    static constexpr int MaxInList = 1500;

    // A new record of the class, made with its parameterless constructor.
    static std::unique_ptr<TBaseData> CreateObj(TClass AClass);

    // Upper-cased TableName of the class; empty when it names none.
    static std::string getTableName(TClass AClass);
    static std::string getTableName(const TBaseData& pBaseData) { return getTableName(&pBaseData.ClassType()); }
    // Column of the KeyField property as written; empty when there is none.
    static std::string getKeyFieldName(TClass AClass);
    static std::string getKeyFieldName(const TBaseData& pBaseData) { return getKeyFieldName(&pBaseData.ClassType()); }
    // Raises "Não foi localizado o Custom Atribute KeyField na Classe Modelo!"
    // when the class has no key property.
    static int64_t getKeyValue(const TBaseData& pBaseData);
    static void setKeyValue(TBaseData& pBaseData, int64_t pNewKeyValue);
    // Raises "Informe o parametro keyField na Classe" when there is none.
    static const TModelProperty& getPropertyKey(TClass AClass);

    // Errors are swallowed into False.
    static bool TableExists(const std::string& pTableName, TDBConnection* pConn);
    static bool FieldExists(const std::string& pTableName, const std::string& pFieldName, TDBConnection* pConn);

    // A client dataset owned by pDM, bound through a provider of pDM
    // (poAllowCommandText, upWhereKeyOnly) to a statement dataset of pDM.
    static TClientDataSet* getClientDataSet(TDBConnection* pConn, TComponent* pDM);

    // The record with key id and its related lists; nullptr when no row has
    // that key. Raises "Código não pode ser menor ou igual a zero -> <class>"
    // for id <= 0.
    static std::unique_ptr<TBaseData> Load(int64_t id, TDBConnection* pConn, TClass AClass);
    template <class T>
    static std::unique_ptr<T> Load(int64_t id, TDBConnection* pConn)
    {
        return std::unique_ptr<T>(static_cast<T*>(Load(id, pConn, &T::ClassInfo()).release()));
    }

    // Inserts or updates the record and its related rows. pFieldNameFK and
    // pFKValue name the link column a parent writes into its children.
    static bool Save(TBaseData* pBaseData, TDBConnection* pConn, const std::string& pFieldNameFK = "",
                     int64_t pFKValue = 0);

    // Saves each record (as Save does, without a link); the new ones, all
    // of one class, draw their keys together in one counter transaction,
    // in the order given, as a parent's new children do.
    static void SaveNovos(const std::vector<TBaseData*>& pRegistros, TDBConnection* pConn);

    // Deletes the related rows and the record; True when any row went.
    static bool Delete(TClass AClass, int64_t pKeyID, TDBConnection* pConn);
    static std::string GetDeleteCommand(TClass AClass, int64_t pKeyValue);

    // The whole table as a data packet.
    static OleVariant GetAll(TClass AClass, TDBConnection* pConn);

    // Records whose keys are given (in the order the database returns them),
    // or those of sqlText when it is not empty. Related lists are not loaded.
    // With a dataset given, the rows are read through it and it stays open.
    static TModelList<TBaseData> LoadList(const std::vector<int64_t>& keys, TDBConnection* pConn, TClass AClass,
                                          TClientDataSet* clientDataSet = nullptr, const std::string& sqlText = "");
    template <class T>
    static TModelList<T> LoadList(const std::vector<int64_t>& keys, TDBConnection* pConn,
                                  TClientDataSet* clientDataSet = nullptr, const std::string& sqlText = "")
    {
        TModelList<TBaseData> all = LoadList(keys, pConn, &T::ClassInfo(), clientDataSet, sqlText);
        TModelList<T> out;
        while (!all.IsEmpty()) {
            std::unique_ptr<TBaseData> p = all.Extract(0);
            out.Add(std::unique_ptr<T>(static_cast<T*>(p.release())));
        }
        return out;
    }

    // Next key of the table's column, from CONTROLE (created on first use).
    static int64_t GetID(const std::string& pTableName, const std::string& pFieldName, TDBConnection* pConn);
    // pQuantidade keys at once, in one counter transaction: answers the last
    // (the keys are the last - pQuantidade + 1 .. the last).
    static int64_t GetIDs(const std::string& pTableName, const std::string& pFieldName, int64_t pQuantidade,
                          TDBConnection* pConn);
    // Raises the counter to a key that was inserted explicitly.
    static void SetID(const std::string& pTableName, const std::string& pFieldName, int64_t pID, TDBConnection* pConn);
    // Longest time GetID/SetID keep retrying a counter row that another
    // terminal holds, in milliseconds, before they give up with their message.
    static int MaxCounterWaitMs();
    static void SetMaxCounterWaitMs(int ms);

    // One INSERT of literal values with a new key; True when a row went in.
    static bool Insert(TBaseData& pBaseData, TDBConnection* pConn);
    static std::string GetInsertCommand(TBaseData& pBaseData, TDBConnection* pConn, const std::string& pLinkField = "",
                                        int pLinkValue = 0);
    static std::string GetValueSQL(const DBFieldInfo& pDBFieldInfo, const Variant& pValue, TDBConnection* pConn);

    // Null for 0 or for a text that is blank after trimming.
    static void SetFieldDouble(TField& PField, double Value);
    static void SetFieldInteger(TField& PField, int64_t Value);
    static void SetFieldString(TField& PField, const std::string& Value);

    static bool SynchronizeTable(const TBaseData& pBaseData, TDBConnection* pConn) { return false; }

private:
    static void LoadRelations(TBaseData& obj, TDBConnection* pConn);
    static void SaveRelations(TBaseData& obj, TDBConnection* pConn, int64_t key);
    // Draws the keys of new records of one table at once and marks them as
    // drawn for them (their saves insert them under those keys).
    static void ReservarChaves(const std::vector<TBaseData*>& pNovos, const std::string& pTabela,
                               const std::string& pCampo, TDBConnection* pConn);
    static void DeleteOrphans(TDBConnection* pConn, const std::string& childTable, const std::string& childKey,
                              const std::string& linkField, int64_t key, const std::vector<int64_t>& kept);
    // The rows of before that are not kept (the rows are known, not read).
    static void DeleteGone(TDBConnection* pConn, const std::string& childTable, const std::string& childKey,
                           const std::string& linkField, int64_t key, const std::vector<int64_t>& before,
                           const std::vector<int64_t>& kept);
    static void DeleteKeys(TDBConnection* pConn, const std::string& childTable, const std::string& childKey,
                           const std::string& linkField, int64_t key, const std::vector<int64_t>& gone,
                           const std::vector<int64_t>& kept);
    static void EnsureControle(TDBConnection* pConn);
    static int64_t CounterWork(const std::string& pTableName, const std::string& pFieldName, int64_t pID, bool isSet,
                               TDBConnection* pConn);
};
