#pragma once
// Replaces the platform's pauses, beep and tick count while the object
// lives: a pause is recorded and moves the tick count on by its length, a
// beep is recorded, nothing waits or sounds. AoPausar, when set, runs at
// each pause (a test may let its device answer there).
//
//   TPausasGravadas pausas;
//   balanca.GetPeso();
//   EXPECT_EQ(pausas.Pausas, (std::vector<int>{500, 500, 500}));

#include <cstdint>
#include <functional>
#include <vector>

class TPausasGravadas {
public:
    struct TBeep {
        int Frequencia, Duracao;
        bool operator==(const TBeep&) const = default;
    };

    TPausasGravadas();
    ~TPausasGravadas();
    TPausasGravadas(const TPausasGravadas&) = delete;
    TPausasGravadas& operator=(const TPausasGravadas&) = delete;

    std::vector<int> Pausas;
    std::vector<TBeep> Beeps;
    uint64_t Relogio = 1000000;
    std::function<void(int milissegundos)> AoPausar;
};
