// The test name of a parameterised case: its "name" with every character that
// is not a letter or a digit turned into '_'.
#pragma once

#include <gtest/gtest.h>

#include <ctype.h>

#include <string>

struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!isalnum((unsigned char)ch)) {
                ch = '_';
            }
        }
        return name;
    }
};
