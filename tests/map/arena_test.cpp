// The generated sample maps: they load, carry what the game looks for, and their geometry has
// the heights the movement and navigation code is tried on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "col/col.hpp"
#include "map/map.hpp"
#include "mkdata.hpp"
#include "pex/temp_game.hpp"

using namespace vorl;

namespace {

// Runs the map content (the only content linked into this test) and mounts the result.
class SampleMaps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        game_ = new pex::test::TempGame;
        mkdata::Tree tree;
        mkdata::run_contents(tree);
        ASSERT_TRUE(tree.errors.empty()) << tree.errors.front();
        auto packed = mkdata::pack(tree, game_->root());
        ASSERT_TRUE(packed.ok()) << packed.error().text;
        auto opened = pex::open(game_->root());
        ASSERT_TRUE(opened.ok()) << opened.error().text;
        index_ = new pex::Index(*opened);
    }
    static void TearDownTestSuite() {
        delete index_;
        delete game_;
    }

    static map::Map load(const char* name) {
        const auto path = map::find_map(*index_, name);
        EXPECT_TRUE(path.has_value()) << name;
        auto m = map::load_map(*index_, path.value_or(""));
        EXPECT_TRUE(m.ok()) << m.error().text;
        return m.ok() ? *m : map::Map{};
    }

    static bool has_dummy(const map::Map& m, std::string_view prefix) {
        return std::any_of(m.dummies.begin(), m.dummies.end(),
                           [&](const map::Dummy& d) { return d.name.starts_with(prefix); });
    }

    static inline pex::test::TempGame* game_ = nullptr;
    static inline pex::Index* index_ = nullptr;
};

}  // namespace

TEST_F(SampleMaps, ArenaCarriesEveryKindOfData) {
    const map::Map m = load("arena");
    EXPECT_EQ(m.path, "maps/arena/arena.kt");

    // Every flag and the surface suffix occur; every diffuse map is in the data set.
    bool opacity = false, alpha_test = false, additive = false, two_sided = false, surface = false;
    for (const auto& mat : m.materials) {
        opacity |= mat.use_opacity;
        alpha_test |= mat.use_alpha_test;
        additive |= mat.additive;
        two_sided |= mat.two_sided;
        surface |= mat.name.find("_mt_") != std::string::npos;
        ASSERT_TRUE(mat.diffuse_map.has_value()) << mat.name;
        EXPECT_TRUE(pex::index_contains(*index_, m.folder + *mat.diffuse_map)) << *mat.diffuse_map;
    }
    EXPECT_TRUE(opacity && alpha_test && additive && two_sided && surface);

    // Lightmaps: several 24-bit BMP pages, every polygon on one, every UV on the page.
    ASSERT_GE(m.lightmaps.size(), 2u);
    for (const auto& page : m.lightmaps) {
        ASSERT_GT(page.size(), 54u);
        EXPECT_EQ(page[0], 'B');
        EXPECT_EQ(page[1], 'M');
        EXPECT_EQ(page[28], 24);  // bits per pixel
    }
    for (const auto& p : m.polygons) {
        EXPECT_LT(p.lightmap, m.lightmaps.size());
        EXPECT_LT(p.material, m.materials.size());
    }
    for (const auto& v : m.vertices) {
        EXPECT_TRUE(v.lightmap_uv.x >= 0 && v.lightmap_uv.x <= 1 && v.lightmap_uv.y >= 0 &&
                    v.lightmap_uv.y <= 1);
    }

    for (const char* prefix :
         {"spawn_solo", "spawn_team1", "spawn_team2", "spawn_npc_melee", "spawn_npc_range",
          "spawn_npc_boss", "spawn_item_solo_", "spawn_item_team_"})
        EXPECT_TRUE(has_dummy(m, prefix)) << prefix;
    EXPECT_GE(m.objects.size(), 3u);
    EXPECT_TRUE(index_contains(*index_, "maps/arena/flag.xml"));
}

// Front faces run clockwise in the file's Z-up axes, so that they are counter-clockwise once
// the game swaps Y and Z.
TEST_F(SampleMaps, PolygonsAreWoundAgainstTheirNormal) {
    for (const char* name : {"arena", "yard"}) {
        const map::Map m = load(name);
        for (const auto& p : m.polygons) {
            const auto* v = &m.vertices[p.first_vertex];
            const glm::vec3 c =
                glm::cross(v[1].position - v[0].position, v[2].position - v[0].position);
            ASSERT_LT(glm::dot(c, v[0].normal), 0.0f) << name << " polygon at " << p.first_vertex;
        }
    }
}

// One-sided faces are culled from behind, so each must face open space: nothing right in
// front of it, and a face with open sky above it points up.
TEST_F(SampleMaps, OneSidedFacesFaceOpenSpace) {
    const map::Map m = load("arena");
    auto collision = col::load(*index_, m.path);
    ASSERT_TRUE(collision.ok()) << collision.error().text;
    for (const auto& p : m.polygons) {
        if (p.material < m.materials.size() && m.materials[p.material].two_sided) continue;
        glm::vec3 centre{0.0f};
        for (std::uint32_t k = 0; k < p.vertex_count; ++k)
            centre += m.vertices[p.first_vertex + k].position;
        centre /= float(p.vertex_count);
        const glm::vec3 n = m.vertices[p.first_vertex].normal;
        const glm::vec3 front = col::to_world(centre + n * 0.5f);
        EXPECT_FALSE(col::raycast(*collision, front, col::to_world(n) - col::to_world({}), 0.05f))
            << "polygon at vertex " << p.first_vertex << " faces a wall";
        const glm::vec3 above = col::to_world(centre + glm::vec3(0, 0, 1));
        if (std::abs(n.z) > 0.3f && !col::raycast(*collision, above, {0, 1, 0}, 100.0f)) {
            EXPECT_GT(n.z, 0.0f) << "polygon at vertex " << p.first_vertex << " faces down";
        }
    }
}

TEST_F(SampleMaps, ArenaHeightsUnderFoot) {
    auto collision = col::load(*index_, "maps/arena/arena.kt");
    ASSERT_TRUE(collision.ok()) << collision.error().text;
    // Data-set point (cm, Z up) -> the height of the first floor below it, in centimetres.
    auto floor_below = [&](float x, float y, float z) {
        const auto hit = col::raycast(*collision, col::to_world({x, y, z}), {0, -1, 0}, 50.0f);
        return hit ? std::round(hit->point.y * 100.0f) : -1.0f;
    };
    struct Case {
        const char* what;
        float x, y, z;
        float floor;
    };
    const Case cases[] = {
        {"plaza", 0, 0, 200, 0},
        {"0.6 m step", -2500, -800, 200, 60},
        {"0.8 m step", -2500, -200, 200, 80},
        {"ledge", -2900, 0, 300, 150},
        {"east platform", 2500, 2500, 500, 300},
        {"bridge", 0, 2075, 500, 300},
        {"walkway under the bridge", 0, 2075, 200, 0},
        {"ramp half way", 700, 1500, 500, 150},
        {"stairs, step 8", -200 - 7.5f * 1000 / 15, 1500, 500, 160},
        {"south-east block", 2500, -2500, 500, 200},
    };
    for (const Case& c : cases) EXPECT_EQ(floor_below(c.x, c.y, c.z), c.floor) << c.what;
}

TEST_F(SampleMaps, YardHasNoLightmapsNorTeamStarts) {
    EXPECT_FALSE(pex::index_contains(*index_, "maps/yard/yard.kt.lm"));
    const map::Map m = load("yard");
    EXPECT_TRUE(m.lightmaps.empty());
    EXPECT_TRUE(has_dummy(m, "spawn_solo"));
    EXPECT_FALSE(has_dummy(m, "spawn_team"));
    EXPECT_TRUE(col::load(*index_, "maps/yard/yard.kt").ok());
}
