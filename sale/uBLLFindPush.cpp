/*
 * Answers whether a table holds a matching row by delegating to the base class.
 */
#include "sale/uBLLFindPush.h"

std::shared_ptr<TBLLFindPush> bllFindPush;

bool TBLLFindPush::Find(const std::string& ATableName, const std::vector<std::string>& AFields,
                        const std::vector<std::string>& AValues)
{
    return FindPush(ATableName, AFields, AValues);
}
