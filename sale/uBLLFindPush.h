#pragma once
// Existence queries over one table, for the code that only asks whether a
// matching row is there.

#include "persistence/uBLL.h"

#include <memory>
#include <string>
#include <vector>

class TBLLFindPush : public TBaseBLL {
public:
    using TBaseBLL::TBaseBLL;

    // True when a row of ATableName has every field equal to its value.
    bool Find(const std::string& ATableName, const std::vector<std::string>& AFields,
              const std::vector<std::string>& AValues);
};

// The one start-up creates over the company table on the back-office
// connection; empty until then.
extern std::shared_ptr<TBLLFindPush> bllFindPush;
