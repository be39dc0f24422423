/*
 * Finds a column by linear search; among duplicate names the first wins.
 */
#include "platform/db/uDataPacket.h"

#include "platform/uSysUtils.h"

int TDataPacket::ColumnIndex(const std::string& name) const
{
    for (size_t i = 0; i < Columns.size(); ++i)
        if (SameText(Columns[i].Name, name)) return int(i);
    return -1;
}
