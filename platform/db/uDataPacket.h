#pragma once
// A whole query result as it travels from the database layer to an in-memory
// dataset: column descriptions and rows of values. Text values are UTF-8;
// binary blobs are raw bytes in the string.

#include "platform/db/uFieldTypes.h"
#include "platform/uVariant.h"

#include <string>
#include <vector>

struct TColumnInfo {
    std::string Name;      // the column's name in the result (alias, as the server writes it)
    std::string Origin;    // underlying table column; empty for expressions
    std::string Relation;  // underlying table; empty for expressions
    TFieldType DataType = ftUnknown;
    int Size = 0;           // characters for text, 0 for the others
    int Precision = 0;      // digits of a fixed-point number
    int Scale = 0;          // decimals of a fixed-point number
    bool Required = false;  // NOT NULL in the database
    bool InKey = false;     // part of the table's primary key
};

struct TDataPacket {
    std::vector<TColumnInfo> Columns;
    std::vector<std::vector<Variant>> Rows;

    bool IsEmpty() const { return Columns.empty(); }
    // Case-insensitive; -1 when absent.
    int ColumnIndex(const std::string& name) const;
};

// The system's code keeps packets in OleVariant values (cds.Data := ...).
using OleVariant = TDataPacket;
