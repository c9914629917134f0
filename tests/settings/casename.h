#pragma once
// Names table cases after their `name` field, as GoogleTest wants them.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace lirana::test {

struct ByName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &param) const
    {
        std::string name = param.param.name;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

} // namespace lirana::test
