// The runs of a seeded property test: one a seed, from 1 on, each telling
// what failed, so that a failure is reported with the seed that reproduces
// it.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

namespace seededruns {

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
