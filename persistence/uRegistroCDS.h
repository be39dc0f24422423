#pragma once
// Copies between the mapped properties of a record and the current row of an
// in-memory dataset. They belong with the records and the SQL factory that
// loads them through datasets; the shell's utilities unit offers them to its
// callers as before.

class TClientDataSet;
class TBaseData;

// Writes every mapped, writable property into the row being edited or
// inserted (booleans as "S"/"N", a related record by its key, null where the
// property is null-if-zero and zero). A dataset not in edit or insert state
// raises; a failing field raises with its name.
void PropertyToCDS(TClientDataSet& pCDS, TBaseData& pObj);
// Reads every mapped, writable property from the current row by the
// column's type ("S" is true); related records and lists are left alone.
void CDSToProperty(TClientDataSet& pCDS, TBaseData& pObj);
