// The random calls' one source of chance: every draw of a run comes from the seed
// through here, so that one seed makes one run on every standard library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>

class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    uint32_t Next() { return engine_(); }
    // 0 to n - 1 from the engine's raw output, so that every standard library draws the same values.
    int32_t Below(int32_t n) { return n <= 1 ? 0 : int32_t(engine_() % uint32_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    int16_t Component() { return int16_t(uint16_t(engine_())); }
    // The index of one weight, drawn in proportion to it.
    int Weighted(std::initializer_list<int> weights) {
        int total = 0;
        for (int w : weights) total += w;
        int roll = Below(total), index = 0;
        for (int w : weights) {
            if (roll < w) return index;
            roll -= w;
            ++index;
        }
        return index - 1;
    }

private:
    std::mt19937 engine_;
};
