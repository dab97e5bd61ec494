// The character driver's movement: run speeds, the frame cap, air control, steps, ledges, falls
// and landings, wall contact, separation, impulses, death and respawn.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "driver_fixture.hpp"

namespace driver_test {
namespace {

// A character standing on the floor after a few frames.
Entity settled(Stage& s, glm::vec3 feet = glm::vec3(0.0f), float yaw = 0.0f,
               std::vector<std::uint32_t> items = {kKatana}) {
    const Entity e = s.spawn(feet, yaw, std::move(items));
    s.frames(5);
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns an Entity. A failure here is reported, but the test goes on.
    EXPECT_TRUE(s.actor(e).grounded);
    return e;
}

// World z lands in the result's y, so `v.y` in the tests below is the speed along Z, negative when
// running forward at yaw 0.
glm::vec2 flat(glm::vec3 v) {
    return {v.x, v.z};
}

// `factor` multiplies the run speed while `left`, in seconds, is above zero. With 0 left the
// factor must have no effect, as the "spent slow" row shows.
game::Status slowed(float factor, float left) {
    game::Status s;
    s.slow = factor;
    s.slow_left = left;
    return s;
}

game::Mods faster(float factor) {
    game::Mods m;
    m.speed = factor;
    return m;
}

TEST(DriveMovement, RunsAtTheWeaponsSpeedAlongTheMoveAxes) {
    struct Case {
        const char* what;
        std::uint32_t item;
        glm::vec2 move;
        float yaw;
        glm::vec2 velocity;                                      // x, z
        std::optional<std::uint32_t> limitspeed = std::nullopt;  // per cent
    } cases[] = {
        {"forward faces -Z at yaw 0", kKatana, {0, 1}, 0.0f, {0, -10}},
        {"a firearm runs at 0.9", kPistol, {0, 1}, 0.0f, {0, -9}},
        {"a limitspeed of 80 runs at 0.8", kPistol, {0, 1}, 0.0f, {0, -8}, 80},
        {"back", kKatana, {0, -1}, 0.0f, {0, 10}},
        {"right is +X", kKatana, {1, 0}, 0.0f, {10, 0}},
        {"diagonal", kKatana, {0.7071f, 0.7071f}, 0.0f, {7.071f, -7.071f}},
        {"a quarter turn left faces -X", kKatana, {0, 1}, kPi / 2, {-10, 0}},
    };
    for (const Case& c : cases) {
        Stage s;
        // Written for all rows, also when empty, so the catalogue's own value cannot interfere. A
        // limit of 80 replaces the firearm's 0.9 instead of multiplying it: the result is 8 m/s,
        // not 7.2.
        s.data().catalogue.items[c.item].weapon->limitspeed = c.limitspeed;
        const Entity e = settled(s, glm::vec3(0.0f), c.yaw, {c.item});
        s.intent(e).move = c.move;
        // A single frame is enough because a run on the ground takes its full speed at once, with
        // no build-up.
        s.frame();
        const glm::vec2 v = flat(s.actor(e).velocity);
        EXPECT_NEAR(v.x, c.velocity.x, 1e-3f) << c.what;
        EXPECT_NEAR(v.y, c.velocity.y, 1e-3f) << c.what;
        const glm::vec2 start = flat(s.feet(e));
        s.frames(30);
        // Thirty frames are half a second, so the distance is half the speed: 5 m at 10 m/s. The
        // diagonal row covers 5 m too, as (7.071, -7.071) is 10 long.
        EXPECT_NEAR(glm::length(flat(s.feet(e)) - start), 0.5f * glm::length(c.velocity), 0.02f)
            << c.what;
        EXPECT_TRUE(s.actor(e).grounded) << c.what;
    }
}

TEST(DriveMovement, ADeadBodySlidesToAStopAtTwentyMetresPerSecondSquared) {
    Stage s;
    const Entity e = settled(s, glm::vec3(0.0f), 0.0f, {kKatana});
    s.intent(e).move = {0, 1};
    s.frame();
    ASSERT_NEAR(glm::length(flat(s.actor(e).velocity)), 10.0f, 1e-3f);
    // The value is the seconds until respawn; 5 is well beyond this test, so the body is not moved
    // to a spawn point while its slide is measured.
    s.w.insert(e, game::Dead{5.0f});
    s.frame();  // the move axes still held: the dead do not run
    EXPECT_NEAR(glm::length(flat(s.actor(e).velocity)), 10.0f - 20.0f * kFrame, 1e-3f);
    const glm::vec2 fell = flat(s.feet(e));
    // After the first frame 9.67 m/s remain, which takes about 0.48 s to lose, so 0.6 s is enough.
    s.run_for(0.6f);
    // Compared exactly: the last slowing step must stop at zero, not overshoot and push the body
    // backwards.
    EXPECT_EQ(flat(s.actor(e).velocity), glm::vec2(0.0f));
    // 10 m/s down to 0 at 20 m/s²: 2.5 m, less the first frame's share.
    EXPECT_NEAR(glm::length(flat(s.feet(e)) - fell), 2.5f - 10.0f * kFrame, 0.2f);
}

TEST(DriveMovement, SlowsAndModsScaleTheRunAndLongFramesAreCapped) {
    struct Case {
        const char* what;
        std::optional<game::Status> status;
        std::optional<game::Mods> mods;
        float dt;
        // The speed times the frame's length, with that length capped at 0.05 s: 10 x 0.05 = 0.5
        // m, and a 0.2 s frame must give the same instead of 2 m. The factor 1.2 gives 0.6 m.
        float distance;  // in one frame
    } cases[] = {
        {"a 0.05 s frame", {}, {}, 0.05f, 0.5f},
        {"a 0.2 s frame moves as far", {}, {}, 0.2f, 0.5f},
        {"slowed to half", slowed(0.5f, 2.0f), {}, 0.05f, 0.25f},
        {"a spent slow", slowed(0.5f, 0.0f), {}, 0.05f, 0.5f},
        {"a zombie's speed", {}, faster(1.2f), 0.05f, 0.6f},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity e = settled(s);
        if (c.status) s.w.insert(e, *c.status);
        if (c.mods) s.w.insert(e, *c.mods);
        s.intent(e).move = {0, 1};
        // Forward is -Z, so the old z minus the new one is a positive distance.
        const float z = s.feet(e).z;
        s.frame(c.dt);
        EXPECT_NEAR(z - s.feet(e).z, c.distance, 1e-3f) << c.what;
    }
}

TEST(DriveMovement, KeepsItsSpeedInTheAirAndSteersAtTenMetresPerSecondSquared) {
    Stage s;
    const Entity e = settled(s);
    s.intent(e).move = {0, 1};
    s.frame();
    s.intent(e).jump = true;
    s.frame();
    EXPECT_FALSE(s.actor(e).grounded);
    s.intent(e) = game::Intent{};  // every key let go in the air
    float apex = 0.0f;
    // The flight lasts about 2 x 9 / 25 = 0.72 s. The limit of 3 s keeps a character that never
    // lands from hanging the test; the grounded check after the loop then fails.
    while (!s.actor(e).grounded && s.now() < 3.0f) {
        s.frame();
        apex = std::max(apex, s.feet(e).y);
        // The landing frame is left out, because on the ground without input the speed drops to
        // zero.
        if (!s.actor(e).grounded) {
            EXPECT_NEAR(s.actor(e).velocity.z, -10.0f, 1e-4f);
        }
    }
    EXPECT_TRUE(s.actor(e).grounded);
    // The height of a throw is v² / 2g: 81 / 50 = 1.62 m. The tolerance allows for the finite
    // frames.
    EXPECT_NEAR(apex, 9.0f * 9.0f / 50.0f, 0.1f);  // 9 m/s against 25 m/s²
    s.frame();
    EXPECT_EQ(flat(s.actor(e).velocity), glm::vec2(0.0f));  // on ground without input: stands

    // Steering in the air: toward the new wanted velocity by at most 10 m/s² x dt.
    s.intent(e).move = {0, 1};
    s.frame();
    s.intent(e).jump = true;
    s.frame();
    s.intent(e) = game::Intent{};
    s.intent(e).move = {1, 0};
    const glm::vec2 before = flat(s.actor(e).velocity);
    s.frame();
    const glm::vec2 after = flat(s.actor(e).velocity);
    // The length of the change is checked, about 0.167 m/s for one frame, because the velocity
    // turns toward the wanted one as a vector: x grows while the speed along -Z shrinks.
    EXPECT_NEAR(glm::length(after - before), 10.0f * kFrame, 1e-4f);
    EXPECT_GT(after.x, 0.0f);
}

TEST(DriveMovement, ClimbsLowStepsStopsAtHighOnesAndWalksOffLedges) {
    struct Case {
        const char* what;
        std::vector<col::Face> extra;
        glm::vec3 start;
        float end_height;
        bool passes;  // gets beyond z = -3.5
    } cases[] = {
        {"a 0.3 m step", box({-2, 0, -10}, {2, 0.3f, -2}), {0, 0, 0}, 0.3f, true},
        {"a 1 m step", box({-2, 0, -10}, {2, 1.0f, -2}), {0, 0, 0}, 0.0f, false},
        {"off a 2 m ledge", box({-2, 0, -3}, {2, 2, 2}), {0, 2, 0}, 0.0f, true},
    };
    for (const Case& c : cases) {
        Stage s(join({floor_slab(), c.extra}));
        const Entity e = settled(s, c.start);
        s.intent(e).move = {0, 1};
        // At 10 m/s this is up to 8 m, far enough to pass z = -3.5 yet short of the low step's far
        // end at z = -10, so the character finishes on top of it.
        s.run_for(0.8f);
        s.intent(e).move = {0, 0};
        // Standing still gives the one leaving the ledge time to land: 2 m of fall takes sqrt(4 /
        // 25) = 0.4 s.
        s.run_for(0.5f);
        EXPECT_NEAR(s.feet(e).y, c.end_height, 0.02f) << c.what;
        EXPECT_EQ(s.feet(e).z < -3.5f, c.passes) << c.what << " z=" << s.feet(e).z;
        if (!c.passes) {
            // The step's face is at z = -2 and the radius is 0.35 m, so the character stops near
            // -1.65; the bound leaves 0.05 m to spare.
            EXPECT_GT(s.feet(e).z, -1.7f) << c.what;  // the capsule's radius off
        }
    }
}

TEST(DriveMovement, WalksDownARampWithoutLeavingTheGround) {
    // A 15 degree ramp falling away along -Z: 0.045 m of drop per frame at the run speed, which
    // the ground stick of 0.05 m follows.
    const float drop = std::tan(15.0f * kPi / 180.0f) * 10.0f;
    std::vector<col::Face> faces = box({-50, -1, 0}, {50, 0, 50});
    // Two triangles form the ramp's rectangle, with their normals pointing up. Its upper edge
    // meets the flat floor at z = 0, so there is no gap or lip to trip over.
    faces.push_back({{-5, 0, 0}, {5, 0, 0}, {5, -drop, -10}});
    faces.push_back({{-5, 0, 0}, {5, -drop, -10}, {-5, -drop, -10}});
    Stage s(faces);
    const Entity e = settled(s, {0, 0, 1});
    s.intent(e).move = {0, 1};
    // Forty frames cover about 6.7 m: 1 m on the flat and the rest on the ramp, which lowers the
    // feet by about 1.5 m, hence the bound of -1.4 below.
    for (int i = 0; i < 40; ++i) {
        s.frame();
        // Checked inside the loop, because a short hop between two contacts would not be visible
        // at the end.
        EXPECT_TRUE(s.actor(e).grounded) << i;
    }
    EXPECT_LT(s.feet(e).y, -1.4f);
}

TEST(DriveMovement, FallsNoFasterThanThirtyAndLandsHardFromHigh) {
    // With a pull of 25 m/s², 1 m takes 0.28 s and ends at 7 m/s, 3 m takes 0.49 s and ends at 12
    // m/s, and 10 m takes 0.89 s and ends at 22 m/s. From 40 m the cap of 30 m/s is reached after
    // 1.2 s and 18 m, and the remaining 22 m take 0.73 s more.
    struct Case {
        float height;
        bool landing_cue;       // more than 0.35 s in the air
        bool hard;              // faster than 11 m/s
        std::string_view dust;  // faster than 20 m/s: the big cloud
        bool whoosh;            // falling beyond 1.2 s
    } cases[] = {
        {1.0f, false, false, "", false},
        {3.0f, true, true, "ef_dust_1m", false},
        {10.0f, true, true, "ef_dust_2m", false},
        {40.0f, true, true, "ef_dust_2m", true},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity e = s.spawn({0, c.height, 0});
        float fastest = 0.0f;
        while (!s.actor(e).grounded && s.now() < 5.0f) {
            s.frame();
            // Falling speeds are negative in y, so the sign is turned to keep the greatest one.
            fastest = std::max(fastest, -s.actor(e).velocity.y);
        }
        ASSERT_TRUE(s.actor(e).grounded) << c.height;
        EXPECT_LE(fastest, 30.0f) << c.height;
        if (c.height > 30.0f) {
            // Exact equality is meant: the speed is cut to the limit itself, and 40 m is high
            // enough to reach it.
            EXPECT_EQ(fastest, 30.0f);
        }
        int cues = 0, grunts = 0, whooshes = 0;
        // The sounds have not been read since the spawn, so this list covers the whole fall as
        // well as the landing, and a repeated sound would raise its count above 1.
        for (const game::ActorSound& a : s.sounds()) {
            if (const auto* cue = std::get_if<game::sound::Cue>(&a.sound))
                cues += cue->name == "man_jump";
            grunts += std::holds_alternative<game::sound::Grunt>(a.sound);
            whooshes += std::holds_alternative<game::sound::Whoosh>(a.sound);
        }
        EXPECT_EQ(cues, c.landing_cue ? 1 : 0) << c.height;
        EXPECT_EQ(grunts, c.hard ? 1 : 0) << c.height;
        EXPECT_EQ(whooshes, c.whoosh ? 1 : 0) << c.height;
        const std::vector<combat::Vfx> fx = s.effects();
        if (c.dust.empty()) {
            EXPECT_TRUE(fx.empty()) << c.height;
        } else {
            ASSERT_EQ(fx.size(), 1u) << c.height;
            const auto* dust = std::get_if<combat::Model>(&fx[0]);
            ASSERT_TRUE(dust) << c.height;
            EXPECT_EQ(dust->name, c.dust);
            EXPECT_NEAR(dust->transform.translation.y, 0.0f, 0.01f);
        }
    }
}

TEST(DriveMovement, ATouchedWallIsRecordedInTheAirAndStopsTheMoveIntoIt) {
    // A wall across the way 3 m ahead (-Z), its face at z = -3.
    Stage s(join({floor_slab(), box({-5, 0, -4}, {5, 6, -3})}));
    const Entity e = settled(s);
    s.intent(e).move = {0, 1};
    s.run_for(0.5f);  // reaches the wall on foot
    // A wall met on foot leaves no contact, although the character is still pressing into it.
    // Contacts are what the wall moves start from, so running against a wall must not offer one.
    EXPECT_FALSE(s.actor(e).wall_contact);
    // The character's centre stays one radius, 0.35 m, off the face, at z = -2.65.
    EXPECT_NEAR(s.feet(e).z, -3.0f + 0.35f, 0.02f);
    EXPECT_NEAR(s.actor(e).velocity.z, 0.0f, 1e-4f);

    s.intent(e).jump = true;
    s.frame();
    s.intent(e).jump = false;
    // Forward is still held, so this airborne frame presses into the wall again and records the
    // touch.
    s.frame();
    ASSERT_TRUE(s.actor(e).wall_contact);
    // The normal points out of the wall toward the character, so a wall ahead along -Z has +Z.
    EXPECT_NEAR(s.actor(e).wall_contact->normal.z, 1.0f, 1e-4f);
    EXPECT_NEAR(s.actor(e).wall_contact->time, s.now(), 1e-4f);
    EXPECT_NEAR(s.actor(e).velocity.z, 0.0f, 1e-4f);
}

TEST(DriveMovement, CharactersStandingInEachOtherArePushedApart) {
    struct Case {
        const char* what;
        std::optional<game::Team> a, b;
        // The distance between the two after one frame. Pushed apart, they stand two radii of 0.35
        // m from each other; 0.3 is the distance they start with, so it means that nothing pushed
        // them.
        float gap;
    } cases[] = {
        {"no teams", {}, {}, 0.7f},
        {"team-mates too", game::Team::red(), game::Team::red(), 0.7f},
        {"the same duel", game::Team::duel(1), game::Team::duel(1), 0.7f},
        {"sides of two duels pass through", game::Team::duel(1), game::Team::duel(2), 0.3f},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity a = s.spawn({0, 0, 0});
        const Entity b = s.spawn({0.3f, 0, 0});
        // A row without a team adds no Team component at all, which is a different case from two
        // equal teams.
        if (c.a) s.w.insert(a, *c.a);
        if (c.b) s.w.insert(b, *c.b);
        s.frame();
        EXPECT_NEAR(glm::length(flat(s.feet(a) - s.feet(b))), c.gap, 1e-3f) << c.what;
    }
}

TEST(DriveMovement, AnUpwardPushOfFiveThrowsAndItLandsStraightIntoTheDrop) {
    Stage s;
    const Entity e = settled(s);
    s.w.insert(e, game::Push{{2, 5, 0}});
    s.frame();
    EXPECT_FALSE(s.w.get<game::Push>(e));  // applied once
    const auto* blast = std::get_if<actor::states::Blast>(&s.actor(e).state);
    ASSERT_TRUE(blast);
    EXPECT_EQ(blast->phase, 0);
    EXPECT_NEAR(s.actor(e).velocity.x, 2.0f, 1e-4f);
    EXPECT_TRUE(s.w.get<game::Motor>(e)->launched);
    bool airborne_phase = false;
    // An upward speed of 5 m/s brings it down after about 2 x 5 / 25 = 0.4 s. The loop also ends
    // at 3 s, so the check for Free after it tells a finished throw from a stuck one.
    while (s.now() < 3.0f && !in_state<actor::states::Free>(s.actor(e))) {
        s.frame();
        if (const auto* b = std::get_if<actor::states::Blast>(&s.actor(e).state))
            airborne_phase |= b->phase == 1;
    }
    EXPECT_FALSE(airborne_phase);  // down before the "blast" clip ran out
    EXPECT_TRUE(in_state<actor::states::Free>(s.actor(e)));

    // A push below 5 m/s up only moves.
    s.w.insert(e, game::Push{{0, 4, 0}});
    // An upward 4 m/s still lifts the character off the ground, but it stays in Free and keeps its
    // normal control.
    s.frame();
    EXPECT_TRUE(in_state<actor::states::Free>(s.actor(e)));
    EXPECT_FALSE(s.actor(e).grounded);
}

TEST(DriveMovement, AThrowKeepsItsSpeedThenSteersAtEightAndTheDropSlowsAtEighteen) {
    Stage s;
    const Entity e = settled(s);
    s.w.insert(e, game::Push{{2, 12, 0}});  // about a second in the air
    s.frame();
    s.frame();  // thrown: the speed is kept
    // The state is looked up afresh on every call, since a pointer kept across frames would go
    // stale once the character leaves Blast. The result is then null, which also ends the loops
    // below.
    auto blast = [&] { return std::get_if<actor::states::Blast>(&s.actor(e).state); };
    ASSERT_TRUE(blast());
    ASSERT_EQ(blast()->phase, 0);
    EXPECT_NEAR(s.actor(e).velocity.x, 2.0f, 1e-4f);
    while (blast() && blast()->phase == 0) s.frame();
    ASSERT_TRUE(blast());
    ASSERT_EQ(blast()->phase, 1);
    s.frame();  // airborne without a move: still kept
    EXPECT_NEAR(s.actor(e).velocity.x, 2.0f, 1e-4f);
    EXPECT_NEAR(s.actor(e).velocity.z, 0.0f, 1e-4f);

    // Forward (-Z) steers toward (0, -5) by 8 m/s² of the gap (-2, -5).
    s.intent(e).move = {0, 1};
    s.frame();
    // The share of the gap closed in one frame: (8 / 60) / 5.39, about 0.025. The expected
    // velocity is therefore about (1.95, -0.12).
    const float step = 8.0f * kFrame / std::sqrt(29.0f);
    EXPECT_NEAR(s.actor(e).velocity.x, 2.0f - 2.0f * step, 1e-4f);
    EXPECT_NEAR(s.actor(e).velocity.z, -5.0f * step, 1e-4f);

    s.intent(e).move = {0, 0};
    while (blast() && blast()->phase == 1) s.frame();
    ASSERT_TRUE(blast());
    ASSERT_EQ(blast()->phase, 2);
    const float landed = glm::length(flat(s.actor(e).velocity));
    // One frame of slowing takes 18 / 60 = 0.3 m/s. Requiring more than 1 m/s first ensures that
    // the stop at zero cannot distort the next check.
    ASSERT_GT(landed, 1.0f);
    s.frame();
    EXPECT_NEAR(glm::length(flat(s.actor(e).velocity)), landed - 18.0f * kFrame, 1e-4f);
}

TEST(DriveMovement, AThrowByADaggerHitIsMarkedForTheDaggerClips) {
    struct Case {
        const char* what;
        // When empty, no Damage message is sent, as opposed to the last row, where a dagger's hit
        // arrives with an amount of 0 and must not mark the throw either.
        std::optional<std::uint32_t> weapon;
        float amount;
        bool dagger;
    } cases[] = {
        {"no hit", std::nullopt, 0.0f, false},
        {"a katana hit", kKatana, 10.0f, false},
        {"a dagger hit", kDagger, 10.0f, true},
        {"a dagger hit that did no damage", kDagger, 0.0f, false},
    };
    for (const Case& c : cases) {
        Stage s;
        const Entity e = settled(s);
        if (c.weapon) {
            game::Damage hit;
            hit.target = e;
            hit.amount = c.amount;
            hit.weapon = *c.weapon;
            // Sent before the push is added and before the frame runs, so the driver meets the hit
            // and the throw in the same frame.
            s.send(hit);
        }
        s.w.insert(e, game::Push{{0, 6, 0}});
        s.frame();
        const auto* blast = std::get_if<actor::states::Blast>(&s.actor(e).state);
        ASSERT_TRUE(blast) << c.what;
        EXPECT_EQ(blast->dagger, c.dagger) << c.what;
    }
}

TEST(DriveMovement, TheDeadRespawnAtTheFarthestPointRestored) {
    Stage s;
    s.data().spawn_points = {
        {{10, 0, 0}, {0, 0, 1}}, {{-10, 0, 0}, {1, 0, 0}}, {{0, 0, 10}, {0, 0, -1}}};
    const Entity e = settled(s);
    // Stands on the third spawn point, which makes that one the nearest and leaves the first two
    // to compete.
    const Entity other = settled(s, {0, 0, 10});
    (void)other;
    auto& vitals = *s.w.get_mut<game::Vitals>(e);
    // Health and armour are put below the 100 and 50 expected at the end, so that the respawn has
    // something to restore.
    vitals.hp = 0;
    vitals.ap = 3;
    s.loadout(e).weapons[0].loaded = 0;
    s.w.insert(e, game::Dead{0.5f});
    s.frame();
    EXPECT_TRUE(in_state<actor::states::Dead>(s.actor(e)));
    // The prefix alone is compared, which leaves open which death clip was chosen.
    EXPECT_EQ(s.actor(e).death_clip.substr(0, 3), "die");
    s.run_for(0.5f);
    EXPECT_FALSE(s.w.get<game::Dead>(e));
    // The two points 10 m from the origin tie against the other character at (0, 0, 10)...
    // (10, 0, 0) and (-10, 0, 0) are both 14.1 m from it: the later one wins.
    EXPECT_NEAR(s.feet(e).x, -10.0f, 0.05f);
    // The chosen point faces +X, and yaw is atan2(-x, -z) of the facing, here -pi/2. This fits the
    // run test, where +pi/2 faces -X.
    EXPECT_NEAR(s.intent(e).yaw, std::atan2(-1.0f, -0.0f), 1e-4f);
    EXPECT_EQ(s.w.get<game::Vitals>(e)->hp, 100.0f);
    EXPECT_EQ(s.w.get<game::Vitals>(e)->ap, 50.0f);
    EXPECT_EQ(s.loadout(e).weapons[0].loaded, 0u);  // a blade has no magazine
}

TEST(DriveMovement, SpawnPointChoiceTiesGoToTheLaterPoint) {
    const std::vector<level::SpawnPoint> points = {
        {{0, 0, 0}, {0, 0, -1}}, {{5, 0, 0}, {0, 0, -1}}, {{-5, 0, 0}, {0, 0, -1}}};
    struct Case {
        const char* what;
        std::vector<std::pair<Entity, glm::vec3>> others;
        // The three points differ in x alone, so it is enough to identify the one chosen.
        float x;
    } cases[] = {
        {"nobody else: the last point", {}, -5.0f},
        {"one at +5: the farthest", {{Entity{7, 0}, {5, 0, 0}}}, -5.0f},
        {"one at -5: the farthest", {{Entity{7, 0}, {-5, 0, 0}}}, 5.0f},
        {"one at the origin: +5 and -5 tie", {{Entity{7, 0}, {0, 0, 0}}}, -5.0f},
        {"the character itself does not count", {{Entity{9, 0}, {-5, 0, 0}}}, -5.0f},
    };
    // The last argument, Entity{9, 0}, is the character being placed. In the final row its own
    // position at -5 is skipped, so all points tie and the last wins; if it counted, +5 would be
    // the farthest. With another at the origin the distances are 0, 5 and 5, and the later 5 wins.
    for (const Case& c : cases)
        EXPECT_EQ(actor::farthest_spawn_point(points, points[0], c.others, Entity{9, 0}).position.x,
                  c.x)
            << c.what;
}

TEST(DriveMovement, BelowTheKillHeightACharacterReturnsWithoutHealing) {
    Stage s;
    s.data().spawn_points = {{{3, 0, 0}, {0, 0, -1}}};
    s.data().kill_height = -20.0f;
    // Spawned already below the kill height, so the first frame has to bring it back without a
    // fall.
    const Entity alive = s.spawn({0, -25, 0});
    const Entity dead = s.spawn({0, -25, 5});
    s.w.get_mut<game::Vitals>(alive)->hp = 40;
    // With 100 s to wait, the respawn timer cannot be what moves the body; the kill height must
    // be.
    s.w.insert(dead, game::Dead{100.0f});
    s.frame();
    EXPECT_NEAR(s.feet(alive).x, 3.0f, 1e-4f);
    EXPECT_GT(s.feet(alive).y, 0.0f);
    EXPECT_EQ(s.w.get<game::Vitals>(alive)->hp, 40.0f);
    EXPECT_NEAR(s.feet(dead).x, 3.0f, 1e-4f);
    EXPECT_TRUE(s.w.get<game::Dead>(dead));  // moved, still dead

    // Without spawn points: the origin, facing -Z.
    Stage bare;
    bare.data().kill_height = -20.0f;
    // Placed off the origin and turned by 1 radian, so that both the position and the yaw have to
    // change for the checks to pass.
    const Entity lost = bare.spawn({4, -25, 4}, 1.0f);
    bare.frame();
    EXPECT_NEAR(glm::length(flat(bare.feet(lost))), 0.0f, 1e-4f);
    EXPECT_NEAR(bare.intent(lost).yaw, 0.0f, 1e-5f);
}

}  // namespace
}  // namespace driver_test
