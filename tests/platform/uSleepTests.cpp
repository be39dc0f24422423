// Pauses, the beep and the tick count: the replacements tests install see
// every call, and the real ones come back when the replacements go.

#include "platform/uSleep.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(Sleep, ReplacementsSeeTheCallsAndTheRealOnesComeBack)
{
    std::vector<int> pausas;
    std::vector<std::pair<int, int>> beeps;
    SetSleepHook([&](int ms) { pausas.push_back(ms); });
    SetBeepHook([&](int f, int d) { beeps.emplace_back(f, d); });
    SetTickCountHook([] { return uint64_t(42); });
    Sleep(500);
    Sleep(0);
    Beep(3000, 500);
    EXPECT_EQ(GetTickCount64(), 42u);
    EXPECT_EQ(pausas, (std::vector<int>{500, 0}));
    EXPECT_EQ(beeps, (std::vector<std::pair<int, int>>{{3000, 500}}));

    SetSleepHook(nullptr);
    SetBeepHook(nullptr);
    SetTickCountHook(nullptr);
    const uint64_t antes = GetTickCount64();
    Sleep(20);
    const uint64_t depois = GetTickCount64();
    EXPECT_GE(depois - antes, 20u) << "the real pause waits";
    EXPECT_NE(antes, 42u);
    EXPECT_EQ(pausas.size(), 2u);
}

}  // namespace
