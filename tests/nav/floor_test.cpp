// Floor sampling: which surfaces of a cell give a standing point.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.hpp"
#include "nav/detail/build.hpp"

namespace vorl::nav {
namespace {

using test::V;

// One cell at (0.25, 0.25): the column and row 0 of a grid from (0, -1, 0).
std::vector<detail::Sample> samples_of(const test::Faces& faces, std::int32_t nz = 1) {
    const col::MapCollision collision = test::collision_of(faces);
    detail::Grid grid;
    grid.nz = nz;
    grid.min = V(0, -1, 0);
    grid.max_y = 8;
    grid.row_begin = 0;
    grid.row_end = nz;
    return detail::sample_column(collision, grid, 0);
}

std::vector<float> heights(const std::vector<detail::Sample>& samples) {
    std::vector<float> out;
    for (const auto& s : samples) out.push_back(std::round(s.point.y * 100.0f) / 100.0f);
    return out;
}

// A panel over the cell, tilted about z so that its normal's up part is `up`, centred 3 m high.
void tilted_panel(test::Faces& f, float up) {
    const float slope = std::sqrt(1.0f - up * up) / up;
    col::test::quad(f, V(-1, 3 - slope, -1), V(1.5f, 3 + 1.5f * slope, -1),
                    V(1.5f, 3 + 1.5f * slope, 1.5f), V(-1, 3 - slope, 1.5f));
}

// A slab whose underside is `under` high, 0.2 m thick.
void slab(test::Faces& f, float under) {
    col::test::box(f, V(-1, under, -1), V(1.5f, under + 0.2f, 1.5f));
}

TEST(SampleColumn, KeepsEveryFloorACharacterStandsOnHighestFirst) {
    struct Case {
        const char* what;
        void (*add)(test::Faces&);
        std::vector<float> heights;
    };
    const Case cases[] = {
        {"open floor", [](test::Faces&) {}, {0.0f}},
        {"a walkway over the floor", [](test::Faces& f) { slab(f, 2.3f); }, {2.5f, 0.0f}},
        {"a ceiling 1.7 m up", [](test::Faces& f) { slab(f, 1.7f); }, {1.9f}},
        {"a ceiling 1.8 m up", [](test::Faces& f) { slab(f, 1.8f); }, {2.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        test::Faces faces = test::open_floor(4);
        c.add(faces);
        const auto samples = samples_of(faces);
        EXPECT_EQ(heights(samples), c.heights) << c.what;
        for (const auto& s : samples) EXPECT_EQ(s.row, 0u) << c.what;
    }
}

TEST(SampleColumn, PassesOverSlopesTooSteepToStandOn) {
    test::Faces steep = test::open_floor(4);
    tilted_panel(steep, 0.69f);
    EXPECT_EQ(heights(samples_of(steep)), std::vector<float>{0.0f});

    // Just walkable: the capsule rests on the slope, a little above where the ray met it.
    test::Faces walkable = test::open_floor(4);
    tilted_panel(walkable, 0.71f);
    const auto samples = samples_of(walkable);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_NEAR(samples[0].point.y, 3.25f, 0.08f);
    EXPECT_NEAR(samples[1].point.y, 0.0f, 0.01f);
}

TEST(SampleColumn, GivesNothingWithoutRowsOrFloor) {
    EXPECT_TRUE(samples_of(test::open_floor(4), 0).empty());
    EXPECT_TRUE(samples_of(test::open_floor(4), -3).empty());
    test::Faces elsewhere;
    col::test::floor_at(elsewhere, 0, 2, 2, 4, 4);
    EXPECT_TRUE(samples_of(elsewhere).empty());
}

}  // namespace
}  // namespace vorl::nav
