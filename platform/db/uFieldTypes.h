/*
 * Sorts column types into families by plain comparison, so that callers such as DisplayText need
 * not list the types themselves. The families overlap and leave gaps: ftMemo is both text and
 * blob, while ftBoolean belongs to none.
 */
#pragma once
// Dataset field types, in the order database programmers know them.

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo
};

inline bool IsTextFieldType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo || t == ftWideMemo || t == ftFmtMemo ||
           t == ftFixedWideChar;
}
// ftOraClob counts here but not as text, unlike ftMemo, ftFmtMemo and ftWideMemo, which are in
// both families.
inline bool IsBlobFieldType(TFieldType t)
{
    return t == ftBlob || t == ftMemo || t == ftGraphic || t == ftFmtMemo || t == ftTypedBinary || t == ftWideMemo ||
           t == ftOraBlob || t == ftOraClob;
}
inline bool IsIntegerFieldType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}
// TFbStatement::Describe reports integer columns with a scale as ftFMTBcd, so a column stored with
// two decimals counts as float, not integer.
inline bool IsFloatFieldType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd; }
inline bool IsDateFieldType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }
