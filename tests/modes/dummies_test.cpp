// Training dummies: up to four in a row ahead of the player, on firm ground in sight, facing it.
#include "actor/fixture.hpp"
#include "col/col.hpp"
#include "fixture.hpp"

namespace modes_test {
namespace {

using namespace engine::render;
using vorl::col::Face;

// Two triangles sharing the diagonal a-c. The corners must follow one another round the rim; given
// crosswise, the triangles would overlap and leave part of the area open.
void quad(std::vector<Face>& f, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    f.push_back({a, b, c});
    f.push_back({a, c, d});
}
// A floor at height y over x0..x1, z0..z1.
void floor_at(std::vector<Face>& f, float y, float x0, float z0, float x1, float z1) {
    quad(f, {x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1});
}

// The static local is filled on the first call, so the sample set is loaded once for all the tests
// here. Callers get a const reference, and each world takes its own copy.
const actor::ActorData& sample_data() {
    static const actor::ActorData data = [] {
        vorl::level::Level l;
        l.data = actor_test::sample();
        return *actor::load_actor_data(l);
    }();
    return data;
}

struct Training {
    engine::App app;
    engine::World& w = app.world();
    explicit Training(const std::vector<Face>& faces, int players = 1) {
        app.init_asset<Mesh>();
        app.init_asset<Image>();
        app.init_asset<StandardMaterial>();
        app.init_asset<SkinnedMeshInverseBindposes>();
        vorl::level::Level level;
        level.data = actor_test::sample();
        w.insert_resource(std::move(level));
        w.insert_resource(sample_data());
        w.insert_resource(vorl::col::build(faces));
        // At the origin, facing -Z: the right hand is +X.
        for (int i = 0; i < players; ++i) w.spawn(engine::Transform{}, game::Player{});
        // The rule runs just once, inside the constructor, so the level, actor data, collision and
        // players must all be in the world before this line. Anything a test changes afterwards
        // has no effect on the dummies.
        add_system(w, &modes::dummies).run();
    }
    struct Dummy {
        std::string name;
        glm::vec3 home;
        glm::vec3 facing;
    };
    std::vector<Dummy> dummies() {
        std::vector<Dummy> out;
        for (auto [name, at] : engine::Query<const engine::Name&, const game::SpawnAt&,
                                             engine::With<modes::Home>, engine::With<game::Bot>>(w))
            out.push_back({name.value, at.position, at.facing});
        // Query order follows the entities, not the row, so the tests need a sort. Comparing text
        // is enough while the numbers have a single digit.
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
        return out;
    }
};

std::vector<Face> open_ground() {
    std::vector<Face> f;
    floor_at(f, 0, -30, -30, 30, 30);
    return f;
}

TEST(Dummies, StandInARowOnOpenGroundFacingThePlayer) {
    Training t(open_ground());
    const auto d = t.dummies();
    ASSERT_EQ(d.size(), 4u);
    // Ahead is -Z, so the rows lie 4, 6.5, 9 and 12 m away, shifted 1.5 m right, 1.5 m left, not
    // at all, and 1.5 m right.
    const glm::vec3 homes[4] = {{1.5f, 0, -4}, {-1.5f, 0, -6.5f}, {0, 0, -9}, {1.5f, 0, -12}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d[i].name, "Dummy " + std::to_string(i + 1));
        EXPECT_NEAR(glm::distance(d[i].home, homes[i]), 0.0f, 1e-4f) << d[i].name;
        // The player stands at the origin, so the way to him is the negated home: {0, 0, -9} gives
        // (0, 0, 1).
        const glm::vec3 towards = glm::normalize(glm::vec3(-homes[i].x, 0, -homes[i].z));
        EXPECT_NEAR(glm::distance(d[i].facing, towards), 0.0f, 1e-5f) << d[i].name;
    }
    // Spawned 0.1 m above their home, as bots of the two bodies in turn.
    auto q = engine::Query<const engine::Name&, const engine::Transform&, const actor::Actor&,
                           engine::With<modes::Home>>(t.w);
    for (auto [name, place, who] : q) {
        // The slot number is the last character of the name. Odd numbers get body 0 and even ones
        // body 1: "Dummy 3" gives (3 - 1) % 2 = 0.
        const int n = name.value.back() - '0';
        EXPECT_NEAR(place.translation.y, 0.1f, 1e-5f);
        EXPECT_EQ(who.body, (n - 1) % 2) << name.value;
    }
}

TEST(Dummies, SkipTheSlotsWithoutGroundInSightAndKeepTheirNumbers) {
    struct Case {
        const char* what;
        std::vector<Face> faces;
        int players;
        std::vector<std::string> names;
    } cases[] = {
        {"a wall 3 m ahead", {}, 1, {}},
        {"a pit across the second row", {}, 1, {"Dummy 1", "Dummy 3", "Dummy 4"}},
        {"the third row 1 m up, the fourth 0.9 m up", {}, 1, {"Dummy 1", "Dummy 2", "Dummy 4"}},
        {"two players", open_ground(), 2, {}},
        {"no player", open_ground(), 0, {}},
    };
    // A wall wider and higher than the probes.
    cases[0].faces = open_ground();
    // The nearest home is 4 m ahead, so this wall at 3 m hides all four although each has ground
    // under it.
    quad(cases[0].faces, {-10, -1, -3}, {10, -1, -3}, {10, 6, -3}, {-10, 6, -3});
    // Ground up to 5.5 m ahead and from 7.5 m on.
    floor_at(cases[1].faces, 0, -30, -5.5f, 30, 30);
    // The second home, at z = -6.5, falls into the gap between -5.5 and -7.5; the other three keep
    // their ground, and the sight across the pit stays free.
    floor_at(cases[1].faces, 0, -30, -30, 30, -7.5f);
    // Steps beyond 8 m: 1.0 m up to 10.5 m, then 0.9 m.
    floor_at(cases[2].faces, 0, -30, -8, 30, 30);
    floor_at(cases[2].faces, 1.0f, -30, -10.5f, 30, -8);
    // The third home at z = -9 stands on the 1.0 m level and is refused, the fourth at -12 on the
    // 0.9 m level and is kept, so the two heights enclose the limit. No upright faces join the
    // levels, so no riser blocks the view.
    floor_at(cases[2].faces, 0.9f, -30, -30, 30, -10.5f);
    for (const Case& c : cases) {
        Training t(c.faces, c.players);
        std::vector<std::string> names;
        for (const auto& d : t.dummies()) names.push_back(d.name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST(Dummies, LookTheSameInTwoMatchesOfOneSeed) {
    // Neither world is given a seed, and both are built alike in one process. Looks drawn from a
    // generator that runs on from the first world to the second would differ here.
    Training a(open_ground()), b(open_ground());
    const auto looks = [](engine::World& w) {
        std::vector<vorl::character::Look> out;
        for (const actor::Actor& who :
             engine::Query<const actor::Actor&, engine::With<modes::Home>>(w))
            out.push_back(who.look);
        return out;
    };
    EXPECT_EQ(looks(a.w), looks(b.w));
}

}  // namespace
}  // namespace modes_test
