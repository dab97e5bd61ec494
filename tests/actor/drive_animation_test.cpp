// The character driver's animation: the main clip of every state, blends, playback speed,
// footsteps, the upper-body clips, the model's turn, missing clips and the light step.
#include <gtest/gtest.h>

#include <cmath>

#include "driver_fixture.hpp"

namespace driver_test {
namespace {

namespace st = actor::states;

// Calls main_clip directly on a default-built Actor, without a Stage, so no frame runs and a row's
// result comes from its state, grounded flag, vertical speed, move axes and jump key.
TEST(DriveAnimation, TheMainClipOfEachState) {
    struct Case {
        const char* what;
        actor::DriveState state;
        bool grounded;
        // Upward speed in m/s. In the air its sign separates the free clips: 3 gives "jumpU" and
        // -3 gives "jumpD". It also tells a climb up a wall from a slide down it.
        float vy;
        // x is right and y is forward, so {0, -1} takes "runB" while a strafe shares "run". The
        // push of {0.05, 0.05}, about 0.07 long, must still count as standing.
        glm::vec2 move;
        bool jump;
        std::string_view clip;
    } cases[] = {
        {"standing", st::Free{}, true, 0, {0, 0}, false, "idle"},
        {"barely pushed", st::Free{}, true, 0, {0.05f, 0.05f}, false, "idle"},
        {"running", st::Free{}, true, 0, {0, 1}, false, "run"},
        {"strafing", st::Free{}, true, 0, {1, 0}, false, "run"},
        {"backing off", st::Free{}, true, 0, {0, -1}, false, "runB"},
        {"reloading on the run", st::Reload{1.0f}, true, 0, {0, 1}, false, "run"},
        {"rising", st::Free{}, false, 3, {0, 1}, false, "jumpU"},
        {"falling", st::Free{}, false, -3, {0, 0}, false, "jumpD"},
        {"dashing", st::Dash{{0, 0, -1}, 0.3f, 0.5f, "tumbleL"}, true, 0, {}, false, "tumbleL"},
        {"kicking", st::Kick{0.3f, {0, 0, 1}, "jumpwallB"}, false, 5, {}, false, "jumpwallB"},
        {"acting", st::Action{0, 1, 1, 0, "attack1", 1, 0}, true, 0, {}, false, "attack1"},
        {"up a wall", st::WallRun{{0, 0, 1}, 0, 0.3f}, false, 3, {0, 1}, false, "runW"},
        {"a wall on the left", st::WallRun{{1, 0, 0}, -1, 1.0f}, false, 0, {0, 1}, false, "runLW"},
        {"a wall on the right", st::WallRun{{-1, 0, 0}, 1, 1.0f}, false, 0, {0, 1}, false, "runRW"},
        {"sliding down the left",
         st::WallRun{{1, 0, 0}, -1, 0},
         false,
         -2,
         {0, 1},
         false,
         "runLW_down"},
        {"sliding down the right",
         st::WallRun{{-1, 0, 0}, 1, 0},
         false,
         -2,
         {0, 1},
         false,
         "runRW_down"},
        {"sliding down a faced wall",
         st::WallRun{{0, 0, 1}, 0, 0},
         false,
         -2,
         {0, 1},
         false,
         "runW_downF"},
        {"sliding down a wall behind",
         st::WallRun{{0, 0, -1}, 0, 0},
         false,
         -2,
         {0, 1},
         false,
         "runW_downB"},
        {"hanging", st::Hang{{0, 0, 1}}, false, 0, {0, 0}, false, "runW_downF"},
        {"climbing from a hang", st::Hang{{0, 0, 1}}, false, 4, {0, 1}, true, "runW"},
        {"thrown", st::Blast{0, false, 0}, false, 5, {}, false, "blast"},
        {"thrown by a dagger", st::Blast{0, true, 0}, false, 5, {}, false, "blast_dagger"},
        {"flying", st::Blast{1, false, 0}, false, 0, {0, 0}, false, "blast_fall"},
        {"flying and steering", st::Blast{1, false, 0}, false, 0, {1, 0}, false, "blast_airmove"},
        {"down", st::Blast{2, false, 0}, true, 0, {}, false, "blast_drop"},
        {"down after a dagger", st::Blast{2, true, 0}, true, 0, {}, false, "blast_drop_dagger"},
        {"getting up", st::Blast{3, true, 0}, true, 0, {}, false, "blast_stand"},
        {"dead", st::Dead{}, true, 0, {}, false, "die3"},
    };
    for (const Case& c : cases) {
        actor::Actor a;
        a.state = c.state;
        a.grounded = c.grounded;
        a.velocity.y = c.vy;
        // Set for all rows, though just the dead one expects it; the others thereby show that a
        // chosen death clip does not leak into a living state.
        a.death_clip = "die3";
        game::Intent in;
        in.jump = c.jump;
        EXPECT_EQ(actor::detail::main_clip(a, in, c.move), c.clip) << c.what;
    }
}

// A character standing still, with the frames' sounds drained.
Entity standing(Stage& s, std::vector<std::uint32_t> items = {kKatana}) {
    const Entity e = s.spawn(glm::vec3(0.0f), 0.0f, std::move(items));
    // Ten frames, a sixth of a second, let the character settle on the floor, so that a test
    // starts from a grounded idle.
    s.frames(10);
    // The returned lists are dropped on purpose: reading them empties them, so a later count holds
    // just what the test itself caused.
    s.sounds();
    s.effects();
    return e;
}

// The animator sits on the model's entity, not on the character's. The pointer is dereferenced
// unchecked, so the character must already have its model.
anim::Animator& animator(Stage& s, Entity e) {
    return *s.w.get_mut<anim::Animator>(s.actor(e).model);
}

// Sliding down a wall it ran up, the character shows its back to the wall once it faces away
// from it by more than 0.3 (the dot of the wall's normal and its view).
TEST(DriveAnimation, SlidingDownAWallFacingAwayShowsItsBack) {
    // The two values straddle the limit: exactly 0.3 must still show "runW_downF", and 0.31 must
    // show "runW_downB", which makes the comparison a strict one.
    for (const float away : {0.3f, 0.31f}) {
        Stage s;
        const Entity e = s.spawn({0, 20, 0});
        s.frame();
        // A unit vector by construction, as (1 - away²) + away² = 1. Its dot with the view (0, 0,
        // -1) is exactly `away`; for 0.3 the normal is about (0.954, 0, -0.3).
        const glm::vec3 n(std::sqrt(1.0f - away * away), 0.0f, -away);  // the view is -Z
        // The state is written straight in with no time left, so the run is already sliding. The
        // contact below carries the current time to count as a fresh touch, and the start 20 m up
        // keeps the floor out of it.
        s.actor(e).state = actor::states::WallRun{n, 0, 0.0f};
        s.actor(e).wall_contact = actor::WallContact{n, s.now()};
        s.intent(e).move = {0, 1};
        s.frame();
        ASSERT_TRUE(in_state<actor::states::WallRun>(s.actor(e))) << away;
        EXPECT_EQ(s.actor(e).clip.name, away > 0.3f ? "runW_downB" : "runW_downF") << away;
    }
}

TEST(DriveAnimation, RunningBlendsInAndPlaysFasterWithSpeed) {
    Stage s;
    const Entity e = standing(s);
    EXPECT_EQ(s.actor(e).clip.name, "idle");
    EXPECT_EQ(s.actor(e).clip.motion, 1u);
    s.intent(e).move = {0, 1};
    s.frame();
    EXPECT_EQ(s.actor(e).clip.name, "run");
    ASSERT_TRUE(animator(s, e).blend);
    EXPECT_NEAR(animator(s, e).blend->duration, 0.12f, 1e-6f);
    EXPECT_NEAR(animator(s, e).speed, 1.0f, 1e-5f);  // 10 m/s

    struct Case {
        float axis;
        float speed;
    } cases[] = {{0.8f, 0.8f}, {0.3f, 0.6f}, {0.2f, 0.6f}};  // 8, 3 and 2 m/s, never a tap
    // The clip's speed is the run speed over 10 m/s, held between 0.6 and 1. An axis of 0.8 gives
    // 0.8, while 0.3 and 0.2 would give less than 0.6 and are raised to it.
    for (const Case& c : cases) {
        s.intent(e).move = {0, c.axis};
        s.frame();
        EXPECT_NEAR(animator(s, e).speed, c.speed, 1e-4f) << c.axis;
    }
    // Faster than 10 m/s the clip plays at its own speed still.
    game::Mods fast;
    fast.speed = 1.2f;
    s.w.insert(e, fast);
    // The axis has sunk to 0.2, so raising it to 1 again is a new press. Coming within 0.3 s of
    // the first one, it would be a second tap and start a dash instead of the run measured below.
    s.run_for(0.35f);  // past the double tap's window
    s.intent(e).move = {0, 1};
    s.frame();
    ASSERT_NEAR(s.actor(e).velocity.z, -12.0f, 1e-3f);
    EXPECT_NEAR(animator(s, e).speed, 1.0f, 1e-5f);

    s.intent(e).dash = true;
    s.frame();
    EXPECT_EQ(s.actor(e).clip.name, "tumbleF");
    EXPECT_FALSE(animator(s, e).blend);  // a dash starts at once
}

TEST(DriveAnimation, FootstepsAlternateTwiceALoop) {
    Stage s;
    const Entity e = standing(s);
    s.intent(e).move = {0, 1};
    s.run_for(1.0f);  // two loops of the 0.5 s "run" at full speed
    std::vector<bool> feet;
    // A footstep is one kind among the sounds a character makes, so the variant is filtered and
    // other kinds are passed over.
    for (const game::ActorSound& a : s.sounds())
        if (const auto* step = std::get_if<game::sound::Footstep>(&a.sound))
            feet.push_back(step->left);
    // Two loops with two steps in each make four, but the last may fall just beyond the measured
    // second, so three are accepted as well.
    ASSERT_GE(feet.size(), 3u);
    EXPECT_LE(feet.size(), 4u);
    // Neighbours are compared with each other, which leaves open which foot starts.
    for (std::size_t i = 1; i < feet.size(); ++i) EXPECT_NE(feet[i], feet[i - 1]) << i;
}

TEST(DriveAnimation, UpperBodyClipsFollowShotsSwitchesAndReloads) {
    Stage s;
    const Entity e = standing(s, {kPistol, kMachineGun});
    s.intent(e).fire = true;
    s.frame();
    EXPECT_EQ(s.actor(e).overlay, std::optional<std::string>("attackS"));
    ASSERT_EQ(anim::upper_state(animator(s, e)), anim::UpperState::Playing);
    s.intent(e).fire = false;

    // The value is an index into the character's weapons, here the machine gun. It is reset after
    // one frame so that the request is made once.
    s.intent(e).switch_to = 1;
    s.frame();
    s.intent(e).switch_to.reset();
    EXPECT_EQ(s.actor(e).overlay, std::optional<std::string>("load"));
    EXPECT_EQ(s.actor(e).clip.motion, 4u);  // the machine gun's animation set

    s.loadout(e).weapons[1].loaded = 5;
    s.intent(e).reload = true;
    // The reload comes one frame after the switch, so "reload" has to take the overlay over from
    // "load" without waiting for it to end. The switch below checks the opposite order.
    s.frame();
    s.intent(e).reload = false;
    EXPECT_EQ(s.actor(e).overlay, std::optional<std::string>("reload"));
    s.intent(e).switch_to = 0;  // switching away cuts the reload and fades its clip
    s.frame();
    s.intent(e).switch_to.reset();
    EXPECT_EQ(s.actor(e).overlay, std::optional<std::string>("load"));
    s.frames(40);
    EXPECT_FALSE(s.actor(e).overlay);  // a clip played once clears when it has run
}

TEST(DriveAnimation, TheModelTurnsTowardASideRunAndAlongAWall) {
    Stage s;
    const Entity e = standing(s);
    s.intent(e).move = {1, 0};  // strafing right: the model turns halfway, to -pi/4
    // The turn closes a sixth of the remaining gap per frame. After 60 frames about 0.00002 of it
    // is left, far inside the tolerance.
    s.run_for(1.0f);
    EXPECT_NEAR(s.actor(e).model_yaw, -kPi / 4, 1e-3f);
    const glm::quat turn = s.w.get<engine::Transform>(s.actor(e).model)->rotation;
    // At yaw 0 the model's rotation is half a turn plus model_yaw, hence pi - pi/4. A quaternion
    // and its negative are the same rotation, so the dot's absolute value is compared with 1.
    EXPECT_NEAR(std::fabs(glm::dot(turn, glm::angleAxis(kPi - kPi / 4, glm::vec3(0, 1, 0)))), 1.0f,
                1e-4f);
    s.intent(e).move = {0, 0};
    s.frame();
    // One frame eases it back by min(1, 10 dt) of the way.
    EXPECT_NEAR(s.actor(e).model_yaw, -kPi / 4 * (1.0f - 10.0f * kFrame), 1e-4f);
}

TEST(DriveAnimation, AMissingClipWarnsOncePerChangeAndKeepsThePlayingOne) {
    Stage s;
    // The first index is the body and the second the motion type, the 1 that the warning names.
    s.data().clips[0][1].erase("jumpU");
    const Entity e = standing(s);
    const anim::ClipRef idle = animator(s, e).main.clip;
    testing::internal::CaptureStderr();
    s.intent(e).jump = true;
    // A jump rises for 9 / 25 = 0.36 s, so "jumpU" is wanted in all five frames and a warning
    // given per frame would show up repeatedly.
    s.frames(5);
    const std::string log = testing::internal::GetCapturedStderr();
    // Equal first and last positions mean that the message occurs at most once. They are also
    // equal when it is absent, so the next check is needed to prove that it occurs at all.
    EXPECT_EQ(log.find("character has no animation jumpU for motion type 1"),
              log.rfind("character has no animation jumpU for motion type 1"));
    EXPECT_NE(log.find("character has no animation jumpU"), std::string::npos) << log;
    EXPECT_EQ(animator(s, e).main.clip, idle);
}

TEST(DriveAnimation, ADashOutOfAnAttackIsALightStepWithoutEffectOrSound) {
    for (bool after_attack : {false, true}) {
        Stage s;
        // The cue is put on "tumbleF" for all bodies, so the test does not depend on which one the
        // character has.
        for (auto& body : s.data().clips) body[1]["tumbleF"].sound = "tumble_whoosh";
        const Entity e = standing(s);
        if (after_attack) {
            // The request needs a frame to start the attack. Sounds from that frame are then
            // drained, so they cannot be mistaken for the dash's.
            s.send(game::ActionRequest{e, "attack1", 1.0f, 1, 1.0f, 0.0f});
            s.frame();
            s.sounds();
        }
        s.intent(e).dash = true;
        s.frame();
        ASSERT_TRUE(in_state<st::Dash>(s.actor(e))) << after_attack;
        int whooshes = 0;
        for (const game::ActorSound& a : s.sounds())
            if (const auto* cue = std::get_if<game::sound::Cue>(&a.sound))
                whooshes += cue->name == "tumble_whoosh";
        EXPECT_EQ(whooshes, after_attack ? 0 : 1);
        // The ordinary dash must leave effects and the light step none, so emptiness has to equal
        // `after_attack`. This relies on standing() having emptied the list.
        EXPECT_EQ(s.effects().empty(), after_attack);
    }
}

}  // namespace
}  // namespace driver_test
