// Every mode's match on the sample arena with bots, entered from the menu and left again: the
// world's resources afterwards are exactly those it had before, so whatever a module adds for a
// match and forgets to register cannot outlive it unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "actor/fixture.hpp"
#include "actor/stores.hpp"
#include "boom/boom.hpp"
#include "bot/bot.hpp"
#include "combat/combat.hpp"
#include "game/plugin/plugin.hpp"
#include "gore/gore.hpp"
#include "phase/launch.hpp"
#include "phase/phase.hpp"
#include "session/rules/rules.hpp"
#include "view/shot.hpp"

namespace {

using namespace vorl;

struct Program {
    engine::App app;
    engine::World& w = app.world();
    Program() {
        app.add_plugins(engine::CorePlugin{});
        app.insert_resource(engine::TimeUpdateStrategy{16'666'667});
        app.insert_resource(view::Shot{"unused.png"});  // leaves the user's profile alone
        app.insert_resource(phase::Mount{actor_test::sample(), "sample"});
        app.insert_resource(phase::Launch{});  // no map: the menu
        actor_test::init_character_stores(app);
        app.add_plugins(phase::PhasePlugin{}, game::GamePlugin{}, bot::BotPlugin{});
        app.finish_plugins();
    }
    phase::Screen screen() { return w.resource<engine::State<phase::Screen>>()->get(); }
    bool run_until(phase::Screen s) {
        for (int i = 0; i < 5000 && screen() != s; ++i) {
            app.update();
            if (screen() == phase::Screen::Loading)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return screen() == s;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app.update();
    }
};

std::string listed(std::vector<engine::TypeId> ids) {
    std::string out;
    for (engine::TypeId id : ids) out += " " + std::string(engine::type_name(id));
    return out;
}

TEST(MatchTeardown, EveryModeLeavesTheResourcesAsItFoundThem) {
    Program p;
    ASSERT_TRUE(p.run_until(phase::Screen::Menu));
    p.frames(2);
    const std::vector<engine::TypeId> before = p.w.resource_ids();
    for (std::uint8_t mode = 0; mode < 18; ++mode) {
        const std::string_view name = session::kModeNames[mode];
        phase::Launch& launch = *p.w.resource_mut<phase::Launch>();
        launch.setup.map = "arena";
        launch.setup.mode = mode;
        launch.setup.bots = 2;
        p.w.resource_mut<engine::NextState<phase::Screen>>()->set(phase::Screen::Loading);
        ASSERT_TRUE(p.run_until(phase::Screen::Match)) << name;
        p.frames(90);  // a second and a half: the first round set up, bots about
        p.w.resource_mut<engine::Messages<phase::Leave>>()->write({false});
        ASSERT_TRUE(p.run_until(phase::Screen::Menu)) << name;
        p.frames(2);
        const std::vector<engine::TypeId> after = p.w.resource_ids();
        std::vector<engine::TypeId> left, lost;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(left));
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                            std::back_inserter(lost));
        // Four are left behind today, each put in again at the next match start; they are
        // their modules' to register. The HUD's assets are built once for the run. Anything
        // else that outlives a match is new.
        const std::vector<std::string_view> known = {
            "vorl::combat::Fx",      "vorl::projectile::Assets3d",
            "vorl::profile::Ranks",  "engine::render::ClearColor",
            "vorl::hud::Hud",        "vorl::hud::Decals",
            "vorl::hud::fx::LensArt"};
        std::erase_if(left, [&](engine::TypeId id) {
            return std::find(known.begin(), known.end(), engine::type_name(id)) != known.end();
        });
        EXPECT_TRUE(left.empty()) << name << ": left behind:" << listed(left);
        EXPECT_TRUE(lost.empty()) << name << ": gone:" << listed(lost);
    }
}

// Blood and explosion pieces are neither map entities nor children of one: leaving the match
// must still take every one of them, decals included.
TEST(MatchTeardown, BloodAndExplosionsGoWithTheMatch) {
    Program p;
    ASSERT_TRUE(p.run_until(phase::Screen::Menu));
    phase::Launch& launch = *p.w.resource_mut<phase::Launch>();
    launch.setup.map = "arena";
    launch.setup.mode = 7;  // training: nobody fights back
    launch.setup.bots = 0;
    p.w.resource_mut<engine::NextState<phase::Screen>>()->set(phase::Screen::Loading);
    ASSERT_TRUE(p.run_until(phase::Screen::Match));
    p.frames(30);
    glm::vec3 at(0.0f);
    for (const engine::GlobalTransform& g :
         engine::Query<const engine::GlobalTransform&, engine::With<game::Player>>(p.w))
        at = g.translation();
    const auto count = [&]<class C>() {
        return engine::Query<engine::Entity, engine::With<C>>(p.w).count();
    };
    const auto pieces = [&] {
        return count.operator()<boom::Puff>() + count.operator()<boom::Spark>() +
               count.operator()<boom::Chunk>() + count.operator()<boom::Ring>() +
               count.operator()<gore::Droplet>() + count.operator()<gore::Mist>() +
               count.operator()<gore::Stain>();
    };
    for (int i = 0; i < 3; ++i) {
        p.w.resource_mut<engine::Messages<boom::Boom>>()->write(
            {at + glm::vec3(3, 0.3f, 0), 4.0f, true});
        p.w.resource_mut<engine::Messages<combat::Vfx>>()->write(
            combat::Blood{at + glm::vec3(0, 1.2f, 0), {0, -1, 0}, 60.0f});
        p.frames(10);
    }
    EXPECT_GT(count.operator()<gore::Stain>(), 0u);
    EXPECT_GT(pieces(), 0u);
    ASSERT_TRUE(p.w.contains_resource<boom::Look>());
    EXPECT_FALSE(p.w.resource<boom::Look>()->scorches.empty());
    p.w.resource_mut<engine::Messages<phase::Leave>>()->write({false});
    ASSERT_TRUE(p.run_until(phase::Screen::Menu));
    p.frames(2);
    EXPECT_EQ(pieces(), 0u);
    EXPECT_FALSE(p.w.contains_resource<boom::Look>());
    EXPECT_FALSE(p.w.contains_resource<gore::Gore>());
}

}  // namespace
