#pragma once
// The authorities' public tables (data/sefaz under SharedDir()) that the
// simulator's status-code table and the endpoint table built into the
// program are generated from. The tables themselves are in the repository;
// only the checks of their generators read these, and skip without them.

#include "tests/support/uTestSupport.h"

#include <string>

// Why the tables cannot be used, or empty when they are there.
std::string FaltamTabelasPublicas();

#define REQUIRE_PUBLIC_TABLES()                                                                          \
    do {                                                                                                 \
        if (const std::string falta_ = FaltamTabelasPublicas(); !falta_.empty()) GTEST_SKIP() << falta_; \
    } while (0)
