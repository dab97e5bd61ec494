// Bullet and blood decals on the map, their cap, and the queue across matches.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/plugin/plugin.hpp"
#include "hud/core/core.hpp"
#include "phase/phase.hpp"
#include "support/systems.hpp"

using namespace vorl;
using engine::Entity;

namespace {

// A wall in the plane z = -2 facing +Z, 20 m wide.
col::MapCollision wall() {
    const col::Face faces[] = {{{-10, -10, -2}, {10, -10, -2}, {10, 10, -2}},
                               {{-10, -10, -2}, {10, 10, -2}, {-10, 10, -2}}};
    return col::build(faces);
}

struct Map {
    engine::World w;
    test_support::Sys sys;
    Map() {
        w.insert_resource(engine::Messages<game::Impact>{});
        w.insert_resource(engine::Messages<game::Damage>{});
        w.insert_resource(wall());
        game::Settings settings;
        settings.realistic_blood = false;
        w.insert_resource(settings);
        hud::Decals d;
        d.bullet = {engine::Handle<hud::StandardMaterial>{},
                    engine::Handle<hud::StandardMaterial>{}};
        d.blood.resize(5);
        w.insert_resource(std::move(d));
        sys = test_support::add_system(w, &hud::decals);
    }
    void impact(bool blade = false) {
        w.resource_mut<engine::Messages<game::Impact>>()->write({{0, 0, -2}, {0, 0, 1}, 0, blade});
    }
    void hit(Entity target, glm::vec3 from) {
        game::Damage d;
        d.target = target;
        d.point = from;
        d.direction = {0, 0, -1};
        w.resource_mut<engine::Messages<game::Damage>>()->write(d);
    }
    std::vector<float> sizes() {
        std::vector<float> out;
        for (const engine::Transform& t :
             engine::Query<const engine::Transform&, engine::With<game::MapEntity>>(w))
            out.push_back(t.scale.x);
        return out;
    }
    const hud::Decals& decals() { return *w.resource<hud::Decals>(); }
};

}  // namespace

TEST(Decals, ShotsMarkWallsAndHitsBleedOntoTheSurfaceBehind) {
    Map m;
    m.impact();
    m.impact();
    m.impact(true);  // a blow: no mark
    const Entity a = m.w.spawn(), b = m.w.spawn();
    m.hit(a, {0, 1, -1});  // 1 m before the wall
    m.hit(a, {0, 1, -1});  // the same target again: no second attempt
    m.hit(b, {0, 1, 2});   // 4 m away: nothing within 2.5 m
    m.sys.run();
    const auto sizes = m.sizes();
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 0.22f), 2);
    for (float s : sizes)
        if (s != 0.22f) {
            EXPECT_GE(s, 0.5f);
            EXPECT_LT(s, 0.9f);
        }
    for (const engine::Transform& t :
         engine::Query<const engine::Transform&, engine::With<game::MapEntity>>(m.w)) {
        EXPECT_NEAR(t.translation.z, -2.0f + 0.006f, 1e-5f);  // 6 mm off the wall
        EXPECT_NEAR(glm::length(t.rotation * glm::vec3(0, 0, 1) - glm::vec3(0, 0, 1)), 0, 1e-4f);
    }
    m.w.resource_mut<game::Settings>()->realistic_blood = true;
    m.hit(a, {0, 1, -1});
    m.impact();
    m.sys.run();
    EXPECT_EQ(m.sizes().size(), 4u);  // the shot only
}

TEST(Decals, TheOldestGoesOnceThereAreMoreThan128) {
    Map m;
    for (int i = 0; i < 129; ++i) m.impact();
    m.sys.run();
    EXPECT_EQ(m.decals().live.size(), 128u);
    EXPECT_EQ(m.sizes().size(), 128u);
}

// A quest's next sector replaces the map within the match: the old decals go with the map's
// entities, and the queue must not keep their ids, or the 129th decal on the new map would
// despawn one that is gone while a real one stays beyond the cap.
TEST(Decals, ANewMapStartsTheQueueAgain) {
    Map m;
    for (int i = 0; i < 128; ++i) m.impact();
    m.sys.run();
    std::vector<Entity> old;
    for (Entity e : engine::Query<Entity, engine::With<game::MapEntity>>(m.w)) old.push_back(e);
    for (Entity e : old) m.w.despawn(e);
    m.w.increment_change_tick();  // as other systems of the frame would
    m.w.insert_resource(wall());
    m.impact();
    m.sys.run();
    ASSERT_EQ(m.decals().live.size(), 1u);
    EXPECT_TRUE(m.w.alive(m.decals().live.front()));
    // The same map goes on filling the queue.
    m.impact();
    m.sys.run();
    EXPECT_EQ(m.decals().live.size(), 2u);
}

TEST(Decals, RotationLaysTheSquareOntoTheNormal) {
    for (glm::vec3 n : {glm::vec3(0, 0, 1), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0),
                        glm::normalize(glm::vec3(1, 1, 0))})
        EXPECT_NEAR(glm::length(hud::decal_rotation(n, 1.3f) * glm::vec3(0, 0, 1) - n), 0, 1e-5f);
}

// The decals go with the map when a match ends; their ids must not be despawned in the next
// match, where the queue starts empty.
TEST(Decals, LeavingAMatchEmptiesTheQueue) {
    engine::App app;
    app.add_plugins(engine::CorePlugin{});
    app.add_plugins(phase::PhasePlugin{}, game::GamePlugin{});
    app.finish_plugins();
    app.update();
    engine::World& w = app.world();
    w.resource_mut<engine::NextState<phase::Screen>>()->set(phase::Screen::Match);
    app.update();
    hud::Decals d;
    d.live = {w.spawn(game::MapEntity{}), w.spawn(game::MapEntity{})};
    w.insert_resource(std::move(d));
    w.resource_mut<engine::NextState<phase::Screen>>()->set(phase::Screen::Menu);
    app.update();
    ASSERT_TRUE(w.contains_resource<hud::Decals>());
    EXPECT_TRUE(w.resource<hud::Decals>()->live.empty());
}
