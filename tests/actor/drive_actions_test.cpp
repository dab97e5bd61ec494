// The character driver's weapons and actions: firing by press and by hold, empty clicks and
// reloads, switching with and without a draw delay, action requests, emotes, stun and flinch,
// the halved hit capsule, game::Acting, and a loadout item that is no weapon.
#include <gtest/gtest.h>

#include "driver_fixture.hpp"
#include "engine/log.hpp"
#include "game/trace.hpp"

namespace driver_test {
namespace {

using actor::states::Action;
using actor::states::Free;
using actor::states::Reload;

Entity settled(Stage& s, std::vector<std::uint32_t> items) {
    const Entity e = s.spawn(glm::vec3(0.0f), 0.0f, std::move(items));
    s.frames(5);
    return e;
}

TEST(DriveWeapons, APistolFiresOncePerPressAndAnEarlyPressWhenReady) {
    Stage s;
    const Entity e = settled(s, {kPistol});
    s.intent(e).fire = true;
    s.frame();
    std::vector<game::Fire> shots = s.shots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].weapon, kPistol);
    EXPECT_EQ(shots[0].shooter, e);
    // The local player fires from the eyes, 0.35 m to the right, along the view.
    EXPECT_NEAR(glm::length(shots[0].origin - glm::vec3(0.35f, 1.75f, 0.0f)), 0.0f, 0.01f);
    EXPECT_NEAR(glm::length(shots[0].direction - glm::vec3(0, 0, -1)), 0.0f, 1e-5f);
    EXPECT_EQ(s.loadout(e).weapons[0].loaded, 11u);
    s.run_for(1.0f);  // held: no more shots
    EXPECT_TRUE(s.shots().empty());

    // Pressed again 0.08 s before the pistol is ready (0.25 s between shots): fires when ready.
    s.intent(e).fire = false;
    s.frame();
    s.intent(e).fire = true;
    s.frame();
    ASSERT_EQ(s.shots().size(), 1u);
    const float shot_at = s.now();
    s.intent(e).fire = false;
    s.frames(9);  // 0.15 s after the shot
    s.intent(e).fire = true;
    s.frame();
    s.intent(e).fire = false;
    EXPECT_TRUE(s.shots().empty());
    float fired_at = 0.0f;
    for (int i = 0; i < 20 && fired_at == 0.0f; ++i) {
        s.frame();
        if (!s.shots().empty()) fired_at = s.now();
    }
    EXPECT_NEAR(fired_at - shot_at, 0.25f, kFrame + 1e-4f);
}

TEST(DriveWeapons, PlayersAndPeersFireFromTheShoulderEveryoneElseFromTheEyes) {
    enum class Who { Player, Peer, Bot };
    struct Case {
        const char* what;
        Who who;
        float yaw;
        glm::vec3 origin;
    } cases[] = {
        {"the local player", Who::Player, 0.0f, {0.35f, 1.75f, 0.0f}},
        {"the player turned to -X: the right shoulder is at -Z",
         Who::Player,
         kPi / 2,
         {0.0f, 1.75f, -0.35f}},
        {"a LAN peer", Who::Peer, 0.0f, {0.35f, 1.75f, 0.0f}},
        {"a bot", Who::Bot, kPi / 2, {0.0f, 1.55f, 0.0f}},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity e = s.spawn(glm::vec3(0.0f), c.yaw, {kPistol});
        if (c.who != Who::Player) s.w.remove<game::Player>(e);
        if (c.who == Who::Peer) s.w.insert(e, game::Remote{});
        s.frames(5);
        const glm::vec3 feet = s.feet(e);
        s.intent(e).fire = true;
        s.frame();
        const std::vector<game::Fire> shots = s.shots();
        ASSERT_EQ(shots.size(), 1u) << c.what;
        EXPECT_NEAR(glm::length(shots[0].origin - (feet + c.origin)), 0.0f, 1e-3f) << c.what;
    }
}

TEST(DriveWeapons, AMachineGunFiresWhileHeldThenClicksAndReloads) {
    Stage s;
    const Entity e = settled(s, {kMachineGun});
    s.intent(e).fire = true;
    std::vector<float> times;
    for (int i = 0; i < 6 * 60 && s.loadout(e).weapons[0].loaded > 0; ++i) {
        s.frame();
        for (std::size_t n = s.shots().size(); n > 0; --n) times.push_back(s.now());
    }
    ASSERT_EQ(times.size(), 30u);
    for (std::size_t i = 1; i < times.size(); ++i) {  // one every 0.1 s, on the next frame
        EXPECT_GE(times[i] - times[i - 1], 0.1f - 1e-4f) << i;
        EXPECT_LE(times[i] - times[i - 1], 0.1f + kFrame + 1e-4f) << i;
    }

    // The next pull clicks, and with rounds in reserve the reload starts.
    int clicks = 0;
    for (int i = 0; i < 10 && clicks == 0; ++i) {
        s.frame();
        for (const game::ActorSound& a : s.sounds())
            clicks += std::holds_alternative<game::sound::DryFire>(a.sound);
    }
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(in_state<Reload>(s.actor(e)));
    EXPECT_NEAR(std::get<Reload>(s.actor(e).state).left, 1.0f, kFrame);  // the "reload" clip
    s.intent(e).fire = false;
    s.run_for(1.05f);
    EXPECT_TRUE(in_state<Free>(s.actor(e)));
    EXPECT_EQ(s.loadout(e).weapons[0].loaded, 10u);
    EXPECT_EQ(s.loadout(e).weapons[0].reserve, 0u);

    // Empty with nothing in reserve: a click at most every 0.4 s, and no reload.
    s.loadout(e).weapons[0].loaded = 0;
    s.intent(e).fire = true;
    clicks = 0;
    s.sounds();
    s.run_for(1.0f);
    for (const game::ActorSound& a : s.sounds())
        clicks += std::holds_alternative<game::sound::DryFire>(a.sound);
    EXPECT_EQ(clicks, 3);  // at 0, 0.4 and 0.8 s
    EXPECT_TRUE(in_state<Free>(s.actor(e)));
}

TEST(DriveWeapons, AReloadTakesWhatTheMagazineLacksFromTheReserve) {
    struct Case {
        std::uint32_t loaded, reserve, loaded_after, reserve_after;
    };
    // A magazine of 30: the reserve runs out, only what fits is taken, a full one stays.
    for (const Case c : {Case{3, 10, 13, 0}, Case{25, 10, 30, 5}, Case{30, 10, 30, 10}}) {
        Stage s;
        const Entity e = settled(s, {kMachineGun});
        s.loadout(e).weapons[0] = {kMachineGun, c.loaded, c.reserve};
        s.intent(e).reload = true;
        s.frame();
        EXPECT_EQ(in_state<Reload>(s.actor(e)), c.loaded < 30) << c.loaded;
        s.intent(e).reload = false;
        s.run_for(1.05f);
        EXPECT_EQ(s.loadout(e).weapons[0].loaded, c.loaded_after);
        EXPECT_EQ(s.loadout(e).weapons[0].reserve, c.reserve_after);
    }
    // Arms taken away during the reload (a mode handing out new ones): it ends, touching nothing.
    Stage s;
    const Entity e = settled(s, {kMachineGun});
    s.loadout(e).weapons[0] = {kMachineGun, 3, 10};
    s.intent(e).reload = true;
    s.frame();
    ASSERT_TRUE(in_state<Reload>(s.actor(e)));
    s.intent(e).reload = false;
    s.loadout(e).weapons = std::vector<game::Weapon>();
    s.run_for(1.05f);
    EXPECT_TRUE(in_state<Free>(s.actor(e)));
    EXPECT_TRUE(s.loadout(e).weapons.empty());
}

// Reloading, a character runs at 0.8 of its speed: 7.2 m/s with a pistol's 0.9.
TEST(DriveWeapons, AReloadingCharacterRunsAtEightTenths) {
    Stage s;
    const Entity e = settled(s, {kPistol});
    s.intent(e).move = {0, 1};
    s.frame();
    EXPECT_NEAR(s.actor(e).velocity.z, -9.0f, 1e-4f);
    s.loadout(e).weapons[0].loaded = 5;
    s.intent(e).reload = true;
    s.frame();
    s.intent(e).reload = false;
    s.frame();
    ASSERT_TRUE(in_state<Reload>(s.actor(e)));
    EXPECT_NEAR(s.actor(e).velocity.z, -7.2f, 1e-4f);
    s.run_for(2.1f);
    EXPECT_TRUE(in_state<Free>(s.actor(e)));
    EXPECT_NEAR(s.actor(e).velocity.z, -9.0f, 1e-4f);
}

TEST(DriveWeapons, ASwitchDrawsForThreeTenthsUnlessItCutsAQuickReload) {
    struct Case {
        const char* what;
        bool reloading;
        float since_shot;  // before the reload began
        float draw;        // seconds until the new slot may fire
    } cases[] = {
        {"a plain switch", false, 10.0f, 0.3f},
        {"out of a reload long after a shot", true, 1.0f, 0.3f},
        {"out of a reload right after a shot", true, 0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity e = settled(s, {kMachineGun, kPistol});
        s.frames(static_cast<int>(10.0f / kFrame) / 10);
        if (c.reloading) {
            s.loadout(e).weapons[0].loaded = 20;
            s.actor(e).last_shot_time = s.now() - c.since_shot;
            s.intent(e).reload = true;
            s.frame();
            ASSERT_TRUE(in_state<Reload>(s.actor(e))) << c.what;
            s.intent(e).reload = false;
        }
        s.intent(e).switch_to = 1;
        s.frame();
        s.intent(e).switch_to.reset();
        EXPECT_EQ(s.loadout(e).current, 1u) << c.what;
        EXPECT_EQ(s.actor(e).last_slot, 1u);
        EXPECT_TRUE(in_state<Free>(s.actor(e))) << c.what;
        EXPECT_NEAR(s.actor(e).ready_at[1] - s.now(), c.draw, 1e-4f) << c.what;
        EXPECT_EQ(s.loadout(e).weapons[0].loaded, c.reloading ? 20u : 30u) << c.what;
    }
}

// A shot less than 1.5 s after a reload cancel, a switch cancel or a launch's cancel is traced
// as the technique it ends, the first that applies, once.
TEST(DriveWeapons, AShotSoonAfterACancelIsTracedOnceAsItsTechnique) {
    struct Case {
        const char* what;
        float reload, slash, launch;  // seconds since each cancel at the shot; < 0 for never
        const char* trace;            // none: no technique
    } cases[] = {
        {"1.4 s after a reload cancel", 1.4f, -1, -1, "reload shot"},
        {"1.6 s after a reload cancel", 1.6f, -1, -1, nullptr},
        {"after a switch cancel", -1, 1.4f, -1, "slash shot"},
        {"after a launch recovery's switch", -1, -1, 1.4f, "insta-kill shot"},
        {"the reload cancel first", 1.0f, 1.0f, 1.0f, "reload shot"},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity e = settled(s, {kPistol});
        const float shot_at = s.now() + kFrame;
        auto since = [&](float ago) { return ago < 0 ? actor::kNever : shot_at - ago; };
        s.actor(e).reload_cancel_time = since(c.reload);
        s.actor(e).switch_cancel_time = since(c.slash);
        s.actor(e).launch_cancel_time = since(c.launch);
        const engine::LogLevel was = engine::log_level();
        engine::set_log_level(engine::LogLevel::Debug);
        engine::LogCapture log;
        engine::capture_log_lines(&log);
        s.intent(e).fire = true;
        s.frame();
        ASSERT_EQ(s.shots().size(), 1u) << c.what;
        const std::string first = log.err;
        // The next shot, 0.3 s later, is not traced so again.
        s.intent(e).fire = false;
        s.run_for(0.3f);
        s.intent(e).fire = true;
        s.frame();
        engine::capture_log_lines(nullptr);
        engine::set_log_level(was);
        ASSERT_EQ(s.shots().size(), 1u) << c.what;
        const std::string line = c.trace ? "t=" + game::fixed(s.now() - 0.3f - kFrame, 2) +
                                               " tech: " + c.trace + " Tester"
                                         : "tech: ";
        EXPECT_EQ(first.find(line) != std::string::npos, c.trace != nullptr) << c.what << first;
        if (c.trace) {  // a cancel's time is spent by its trace
            EXPECT_EQ(log.err.substr(first.size()).find(std::string("tech: ") + c.trace),
                      std::string::npos)
                << c.what;
        }
    }
}

TEST(DriveWeapons, ASwitchToASlotBeyondTheLoadoutOrWhileActingIsRefused) {
    Stage s;
    const Entity e = settled(s, {kKatana, kPistol});
    s.intent(e).switch_to = 2;
    s.frame();
    EXPECT_EQ(s.loadout(e).current, 0u);
    s.send(game::ActionRequest{e, "attack1", 1.0f, 1, 1.0f, 0.4f});
    s.intent(e).switch_to.reset();
    s.frame();
    ASSERT_TRUE(in_state<Action>(s.actor(e)));
    s.intent(e).switch_to = 1;  // a ground attack before its cancel time
    s.frame();
    EXPECT_EQ(s.loadout(e).current, 0u);
}

TEST(DriveWeapons, ASwitchCutsAnAirSlashOrALaunchsRecoveryAndNeverComesFromTheDead) {
    // In the air a slash gives way to the gun at once, without the draw delay.
    Stage s;
    const Entity e = s.spawn({0, 10, 0}, 0.0f, {kKatana, kPistol});
    s.frames(5);
    s.send(game::ActionRequest{e, "attack1", 1.0f, 2, 1.0f, 0.2f});
    s.frame();
    ASSERT_TRUE(in_state<Action>(s.actor(e)));
    s.intent(e).switch_to = 1;
    s.frame();
    s.intent(e).switch_to.reset();
    EXPECT_EQ(s.loadout(e).current, 1u);
    EXPECT_TRUE(in_state<Free>(s.actor(e)));
    EXPECT_NEAR(s.actor(e).ready_at[1] - s.now(), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(s.actor(e).switch_cancel_time, s.now());

    // On the ground an uppercut's recovery, after its cancel time, gives way too; before it not.
    for (const auto& [wait, cut] : {std::pair{0.1f, false}, std::pair{0.3f, true}}) {
        Stage g;
        const Entity f = settled(g, {kKatana, kPistol});
        g.send(game::ActionRequest{f, "uppercut", 1.0f, 1, 1.0f, 0.2f});
        g.frame();
        g.run_for(wait);
        ASSERT_TRUE(in_state<Action>(g.actor(f))) << wait;
        g.intent(f).switch_to = 1;
        g.frame();
        EXPECT_EQ(g.loadout(f).current, cut ? 1u : 0u) << wait;
        EXPECT_EQ(in_state<Free>(g.actor(f)), cut) << wait;
        EXPECT_EQ(g.actor(f).launch_cancel_time == g.now(), cut) << wait;
    }

    // The dead keep the weapon they fell with.
    Stage d;
    const Entity dead = settled(d, {kKatana, kPistol});
    d.w.insert(dead, game::Dead{5.0f});
    d.intent(dead).switch_to = 1;
    d.frame();
    EXPECT_EQ(d.loadout(dead).current, 0u);
}

TEST(DriveActions, TheLastRequestOfAFrameStartsAndRunsItsLength) {
    Stage s;
    const Entity e = settled(s, {kKatana});
    s.send(game::ActionRequest{e, "no such clip", 1.0f});
    s.send(game::ActionRequest{e, "attack1", 1.0f, 1, 1.0f, 0.3f});
    s.send(game::ActionRequest{e, "uppercut", 0.5f, 0, 0.0f, 0.8f});
    s.frame();
    const auto* action = std::get_if<Action>(&s.actor(e).state);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->clip, "uppercut");
    EXPECT_NEAR(action->length, 1.0f, 1e-5f);  // the 0.5 s clip at half speed
    const game::Acting* acting = s.w.get<game::Acting>(e);
    ASSERT_TRUE(acting);
    EXPECT_EQ(acting->clip, "uppercut");
    EXPECT_NEAR(acting->cancel_after, 0.8f, 1e-6f);
    s.run_for(1.0f);
    EXPECT_TRUE(in_state<Free>(s.actor(e)));
    EXPECT_FALSE(s.w.get<game::Acting>(e));

    // Speeds below 0.05 count as 0.05.
    s.send(game::ActionRequest{e, "attack1", 0.0f});
    s.frame();
    EXPECT_NEAR(std::get<Action>(s.actor(e).state).length, 10.0f, 1e-4f);

    // The last request names a clip the character lacks: nothing starts.
    s.run_for(10.1f);
    s.send(game::ActionRequest{e, "attack1", 1.0f});
    s.send(game::ActionRequest{e, "no such clip", 1.0f});
    s.frame();
    EXPECT_TRUE(in_state<Free>(s.actor(e)));
}

TEST(DriveActions, AnAirSlashHoldsTheAltitudeOnceAndCutsADash) {
    Stage s;
    const Entity e = s.spawn({0, 10, 0});
    s.frames(10);
    ASSERT_LT(s.actor(e).velocity.y, 0.0f);
    s.send(game::ActionRequest{e, "attack1", 1.0f, 2, 1.0f, 0.2f});
    s.frame();
    EXPECT_TRUE(s.actor(e).gravity_cancel_used);
    EXPECT_EQ(s.actor(e).velocity.y, 0.0f);
    const float y = s.feet(e).y;
    s.run_for(0.2f);  // hovering for 0.25 s
    EXPECT_EQ(s.actor(e).velocity.y, 0.0f);
    EXPECT_NEAR(s.feet(e).y, y, 1e-5f);
    s.run_for(0.1f);
    EXPECT_LT(s.actor(e).velocity.y, 0.0f);
    // Once per time in the air: a second slash falls on.
    s.send(game::ActionRequest{e, "attack1", 1.0f, 2, 1.0f, 0.2f});
    s.frame();
    EXPECT_LT(s.actor(e).velocity.y, 0.0f);

    // Out of a dash a slash frees the air dash again and slows to the run speed.
    Stage g;
    const Entity f = g.spawn({0, 0, 0});
    g.frames(5);
    g.intent(f).dash = true;
    g.frame();
    g.actor(f).air_dash_used = true;
    g.send(game::ActionRequest{f, "attack1", 1.0f, 1, 1.0f, 0.2f});
    g.frame();
    EXPECT_FALSE(g.actor(f).air_dash_used);
    EXPECT_TRUE(in_state<Action>(g.actor(f)));
}

// An air slash holds the altitude only when it is not rising faster than 4 m/s.
TEST(DriveActions, AnAirSlashCancelsGravityUpToARiseOfFourMetresPerSecond) {
    for (const float rise : {-6.0f, 0.0f, 4.0f, 4.5f}) {
        Stage s;
        const Entity e = s.spawn({0, 10, 0});
        s.frame();
        s.actor(e).velocity.y = rise;
        s.send(game::ActionRequest{e, "attack1", 1.0f, 2, 1.0f, 0.2f});
        s.frame();
        const bool hover = rise <= 4.0f;
        EXPECT_EQ(s.actor(e).gravity_cancel_used, hover) << rise;
        EXPECT_NEAR(s.actor(e).hover, hover ? 0.25f - kFrame : 0.0f, 1e-5f) << rise;
        EXPECT_NEAR(s.actor(e).velocity.y, hover ? 0.0f : rise - 25.0f * kFrame, 1e-4f) << rise;
    }
}

// A slash out of an air dash gives the air dash back and slows the dash to the run speed.
TEST(DriveActions, ASlashOutOfAnAirDashGivesTheAirDashBack) {
    Stage s;
    const Entity e = s.spawn({0, 10, 0});
    s.frame();
    s.intent(e).dash = true;
    s.frame();
    ASSERT_TRUE(s.actor(e).air_dash_used);
    ASSERT_GT(glm::length(glm::vec2(s.actor(e).velocity.x, s.actor(e).velocity.z)), 10.5f);
    s.send(game::ActionRequest{e, "attack1", 1.0f, 2, 1.0f, 0.2f});
    s.frame();
    EXPECT_TRUE(in_state<Action>(s.actor(e)));
    EXPECT_FALSE(s.actor(e).air_dash_used);
    EXPECT_NEAR(glm::length(glm::vec2(s.actor(e).velocity.x, s.actor(e).velocity.z)), 10.0f, 1e-3f);
}

TEST(DriveActions, AnEmoteStartsOncePerPressAndMovingEndsIt) {
    Stage s;
    s.data().clips[0][1]["bow"].seconds = 2.0f;  // longer than its cancel time of 0.5 s
    const Entity e = settled(s, {kKatana});
    s.intent(e).emote = "bow";
    s.frame();
    ASSERT_TRUE(in_state<Action>(s.actor(e)));
    int voices = 0;
    for (const game::ActorSound& a : s.sounds())
        voices += std::holds_alternative<game::sound::Voice>(a.sound);
    EXPECT_EQ(voices, 1);
    s.run_for(2.1f);  // held past the clip: not again
    EXPECT_TRUE(in_state<Free>(s.actor(e)));
    s.intent(e).emote.reset();
    s.frame();
    s.intent(e).emote = "bow";
    s.frame();
    ASSERT_TRUE(in_state<Action>(s.actor(e)));
    s.intent(e).move = {0, 1};  // before the cancel time of 0.5 s: goes on
    s.frame();
    EXPECT_TRUE(in_state<Action>(s.actor(e)));
    s.intent(e).taunt = true;  // a new request while acting starts nothing
    s.run_for(0.5f);
    EXPECT_TRUE(in_state<Free>(s.actor(e)));  // cancelled by the move from 0.5 s on
}

TEST(DriveActions, StunHoldsAnEndlessClipAndGunshotsFlinchInTurn) {
    Stage s;
    const Entity e = settled(s, {kKatana});
    game::Status stunned;
    stunned.stun_left = 1.0f;
    s.w.insert(e, stunned);
    s.frame();
    ASSERT_TRUE(in_state<Action>(s.actor(e)));
    EXPECT_EQ(std::get<Action>(s.actor(e).state).clip, "stun");
    s.w.get_mut<game::Status>(e)->stun_left = 0.0f;
    s.frame();
    EXPECT_TRUE(in_state<Free>(s.actor(e)));

    // Two gunshots in two frames: "damage", then "damage2"; a blade does not flinch.
    const std::pair<std::uint32_t, const char*> hits[] = {
        {kPistol, "damage"}, {kPistol, "damage2"}, {kKatana, nullptr}};
    for (const auto& [item, clip] : hits) {
        game::Damage hit;
        hit.target = e;
        hit.amount = 10.0f;
        hit.weapon = item;
        s.send(hit);
        s.frame();
        if (clip) {
            EXPECT_EQ(s.actor(e).overlay, std::optional<std::string>(clip));
        }
        if (!clip) {
            EXPECT_EQ(s.actor(e).overlay, std::optional<std::string>("damage2"));
        }
    }
}

TEST(DriveActions, ADashHalvesTheHitCapsuleWhileItLasts) {
    Stage s;
    const Entity e = settled(s, {kKatana});
    s.intent(e).dash = true;
    s.frame();
    const game::HitShape* shape = s.w.get<game::HitShape>(e);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->radius, 0.175f);
    EXPECT_EQ(shape->height, 0.875f);
    s.intent(e).dash = false;
    s.run_for(0.6f);
    EXPECT_FALSE(s.w.get<game::HitShape>(e));
    EXPECT_FALSE(s.actor(e).phantom);
}

TEST(DriveActions, AnItemWithoutAWeaponRecordLeavesOnlyItsHolderUnarmed) {
    Stage s;
    testing::internal::CaptureStderr();
    const Entity coat = settled(s, {kCoat});
    const Entity other = s.spawn({5, 0, 0}, 0.0f, {kPistol});
    s.frames(5);
    for (Entity e : {coat, other}) {
        s.intent(e).move = {0, 1};
        s.intent(e).fire = true;
    }
    s.run_for(0.5f);
    const std::string log = testing::internal::GetCapturedStderr();
    std::size_t warnings = 0;
    for (std::size_t at = log.find("is not a weapon"); at != std::string::npos;
         at = log.find("is not a weapon", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << log;
    EXPECT_NE(log.find("item 600"), std::string::npos) << log;
    // Both still run; only the armed one shot.
    EXPECT_LT(s.feet(coat).z, -4.0f);
    EXPECT_LT(s.feet(other).z, -4.0f);
    std::size_t by_other = 0;
    for (const game::Fire& f : s.shots()) {
        EXPECT_EQ(f.shooter, other);
        by_other += f.shooter == other;
    }
    EXPECT_EQ(by_other, 1u);

    // A respawn refills what it can and leaves the coat alone.
    s.w.insert(coat, game::Dead{0.01f});
    s.w.insert(other, game::Dead{0.01f});
    s.loadout(other).weapons[0].loaded = 0;
    s.frames(2);
    EXPECT_FALSE(s.w.get<game::Dead>(coat));
    EXPECT_EQ(s.loadout(other).weapons[0].loaded, 12u);
}

}  // namespace
}  // namespace driver_test
