#pragma once
// The contents of the sample data generator that a test links in, packed once per test program
// into a temporary game folder and mounted.
#include <gtest/gtest.h>

#include "mkdata.hpp"
#include "pex/pex.hpp"
#include "pex/temp_game.hpp"

namespace test_support {

struct SampleData {
    vorl::pex::test::TempGame game;
    vorl::pex::Index index;
    SampleData() {
        mkdata::Tree tree;
        mkdata::run_contents(tree);
        EXPECT_TRUE(tree.errors.empty());
        EXPECT_TRUE(mkdata::pack(tree, game.root()).ok());
        index = *vorl::pex::open(game.root());
    }
};

inline SampleData& sample() {
    static SampleData d;
    return d;
}

}  // namespace test_support
