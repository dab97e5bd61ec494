// The damage report over a life, and its messages while there is no single player.
#include <gtest/gtest.h>

#include "hud/fx/fx.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::hud::fx;
using engine::Entity;

namespace {

// A world with the resources and messages the report system works on. The helpers only queue
// messages, so a whole sequence of wounds and a death can be handled by one run of the system.
struct Tally {
    engine::World w;
    test_support::Sys sys;
    Entity player, a, b;
    Tally() {
        w.insert_resource(engine::Time<>{});
        w.insert_resource(engine::Messages<combat::Wounded>{});
        w.insert_resource(engine::Messages<game::Killed>{});
        w.insert_resource(engine::Messages<game::NewRound>{});
        w.insert_resource(Taken{});
        w.insert_resource(Report{});
        actor::ActorData data;
        actor::ItemDef rifle;
        rifle.display_name = "Rifle";
        data.catalogue.items[7] = rifle;
        w.insert_resource(std::move(data));
        player = w.spawn(game::Player{}, engine::Name{"Me"});
        a = w.spawn(engine::Name{"Ann"});
        // Bob alone has vitals, with armour below zero, so that a report on him shows what the
        // killer had left and how a negative value is treated.
        b = w.spawn(engine::Name{"Bob"}, game::Vitals{42, -3, 100, 50});
        sys = test_support::add_system(w, &report);
    }
    // The victim is the player in each wound written here; only the source and the amounts vary.
    void hit(Entity from, float health, float armour = 0) {
        w.resource_mut<engine::Messages<combat::Wounded>>()->write({player, from, health, armour});
    }
    void kill(Entity by, std::uint32_t weapon = 7) {
        w.resource_mut<engine::Messages<game::Killed>>()->write({player, by, weapon, false});
    }
    const Report& r() { return *w.resource<Report>(); }
};

}  // namespace

TEST(DamageReport, TalliesTheLifeAndNamesTheKiller) {
    Tally t;
    for (int i = 0; i < 3; ++i) t.hit(t.a, 20);
    t.hit(t.b, 15, 10);
    t.kill(t.b);
    t.sys.run();
    ASSERT_TRUE(t.r().killer);
    EXPECT_EQ(t.r().killer->name, "Bob");
    EXPECT_EQ(t.r().killer->weapon, "Rifle");
    EXPECT_FLOAT_EQ(t.r().taken_health, 75);
    EXPECT_FLOAT_EQ(t.r().taken_armour, 10);
    // Damage is summed over all attackers, 3 x 20 + 15 = 75, but hits counts only the killer's
    // own: Bob's one, not Ann's three.
    EXPECT_EQ(t.r().hits, 1u);
    ASSERT_TRUE(t.r().killer_left);
    EXPECT_FLOAT_EQ(t.r().killer_left->health, 42);
    EXPECT_FLOAT_EQ(t.r().killer_left->armour, 0);  // raised to 0
    // The death closes the tally, so the next report starts from zero: 30 below, not 105.
    EXPECT_TRUE(t.w.resource<Taken>()->entries.empty());
    EXPECT_EQ(report_line(12.346, t.r()), "t=12.35 damage report: 75 HP 10 AP from 1 hits by Bob");

    // A self-kill, and a killer that is gone with an unknown weapon.
    t.hit(t.player, 30);
    t.kill(t.player);
    t.sys.run();
    EXPECT_FALSE(t.r().killer);
    EXPECT_FLOAT_EQ(t.r().taken_health, 30);
    // The player's own wound adds to the damage but not to the hits, and the missing killer is
    // worded as "yourself".
    EXPECT_EQ(report_line(1.0, t.r()), "t=1.00 damage report: 30 HP 0 AP from 0 hits by yourself");
    t.w.despawn(t.a);
    t.kill(t.a, 99);
    t.sys.run();
    // The despawned killer has no name or vitals left to read, and item 99 is not in the
    // catalogue, so the report falls back to "?", an empty weapon and no remaining health.
    EXPECT_EQ(t.r().killer->name, "?");
    EXPECT_EQ(t.r().killer->weapon, "");
    EXPECT_FALSE(t.r().killer_left);
    // Ann's three hits belonged to an earlier life.
    EXPECT_EQ(t.r().hits, 0u);
}

TEST(DamageReport, ARoundStartEmptiesTheTallyButKeepsTheReport) {
    Tally t;
    t.hit(t.a, 20);
    t.kill(t.a);
    t.sys.run();
    t.hit(t.a, 50);
    t.sys.run();
    // Makes sure the wound after the death was recorded; otherwise the empty tally below would
    // prove nothing.
    ASSERT_EQ(t.w.resource<Taken>()->entries.size(), 1u);
    t.w.resource_mut<engine::Messages<game::NewRound>>()->write({});
    t.sys.run();
    EXPECT_TRUE(t.w.resource<Taken>()->entries.empty());
    // Still the 20 of the finished life; the 50 never reached a report.
    EXPECT_FLOAT_EQ(t.r().taken_health, 20);
}

// What arrives while there is no single player is dropped: a later death never reports an
// earlier killer.
TEST(DamageReport, MessagesWithoutASinglePlayerAreDropped) {
    Tally t;
    const Entity second = t.w.spawn(game::Player{});
    t.hit(t.a, 90);
    t.kill(t.a);
    // This run must use up both messages even though two players exist. Left unread, they would
    // make the run after the despawn report Ann.
    t.sys.run();
    t.w.despawn(second);
    t.sys.run();
    EXPECT_FALSE(t.r().killer);
    EXPECT_FLOAT_EQ(t.r().taken_health, 0);
    t.hit(t.b, 10);
    t.kill(t.b);
    t.sys.run();
    EXPECT_EQ(t.r().killer->name, "Bob");
    // 10 and not 100: Ann's 90 did not stay in the tally either.
    EXPECT_FLOAT_EQ(t.r().taken_health, 10);
}
