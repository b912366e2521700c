// The runs of a seeded property test: one a seed, from 1 on, each telling
// what failed, so that a failure is reported with the seed that reproduces
// it; and the draws of a run from its seed, the same on every machine.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

namespace seededruns {

// A run's draws (xorshift from the seed).
class Random {
public:
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double Uniform(double low, double high) { return low + (high - low) * (Next() / 4294967296.0); }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    // 0..n-1, and low..high with both included.
    int Below(int n) { return int(Next() % uint32_t(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }

private:
    uint32_t state;
};

// What a run tells when it failed: "(<what the run was>): <failure>"; empty
// when nothing failed.
inline std::string Failure(const std::string& failure, const std::string& run) {
    if (failure.empty())
        return failure;
    std::string told = "(";
    told.append(run).append("): ").append(failure);
    return told;
}

// run(seed) for the seeds 1 to runs: what failed, with what the run was
// (empty: nothing failed). Each failure is reported as "seed N: <it>"; the
// runs stop after the tenth.
template <class Run>
void ForEachSeed(uint32_t runs, Run run) {
    int failures = 0;
    for (uint32_t seed = 1; seed <= runs && failures < 10; seed++) {
        const std::string failure = run(seed);
        if (!failure.empty()) {
            failures++;
            ADD_FAILURE() << "seed " << seed << " " << failure;
        }
    }
}

}  // namespace seededruns
