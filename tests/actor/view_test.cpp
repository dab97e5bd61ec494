// What the player sees: the follow camera with the walls and ceilings around it and its orbit
// of the dead, aim assist, and the dash trail's after-images.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/detail/systems.hpp"
#include "driver_fixture.hpp"
#include "support/systems.hpp"

namespace vorl::actor {
namespace {

using driver_test::box;
using driver_test::kPi;
using engine::Entity;

// A world with one camera, one player at the origin and the follow system, without an app. Tests
// change the player between frames and read the camera's transform afterwards.
struct CameraRig {
    engine::World w;
    test_support::Sys follow;
    Entity camera;
    Entity player;

    explicit CameraRig(const std::vector<col::Face>& faces = {}) {
        w.insert_resource(engine::Time<>{});
        // An empty list of faces still builds a collision resource, so the open field takes the
        // same path as the walled cases.
        w.insert_resource(col::build(faces));
        camera = w.spawn(engine::Transform{}, engine::render::Camera3d{});
        game::Intent intent;
        player = w.spawn(engine::Transform{}, intent, game::Player{});
        follow = test_support::add_system(w, &follow_camera);
    }
    game::Intent& intent(Entity e) { return *w.get_mut<game::Intent>(e); }
    // Moves the clock by dt seconds, given to it in nanoseconds, and runs the system once. The
    // result refers to the camera's component in the world, so it is no snapshot: a later frame
    // changes what it shows.
    const engine::Transform& frame(float dt = 1.0f / 60.0f) {
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        follow.run();
        return *w.get<engine::Transform>(camera);
    }
};

// The default tolerance is 2 mm, as positions are in metres. Directions are compared with a
// tighter one.
void expect_near(glm::vec3 got, glm::vec3 want, const char* what, float tolerance = 2e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// At yaw 0 the view runs along -Z, so behind is +Z and right is +X. A ceiling at 1.9 m puts the
// camera 0.3 m below it, at 1.6. One at 1.6 m gives 1.55 and not 1.3, so the lowering has a limit.
// One at 2.1 m leaves 1.75 alone, as 1.75 + 0.3 is still under it.
TEST(FollowCamera, OverTheRightShoulderPulledInByWallsAndCeilings) {
    struct Case {
        const char* what;
        std::vector<col::Face> faces;
        // Walls leave a margin too: one at 0.2 m on the right gives x = 0.2 - 0.1, and one 2 m
        // behind gives z = 2 - 0.25. With a wall only 0.1 m behind, that sum would be negative,
        // and the camera stays 0.3 m back instead.
        glm::vec3 camera;
    } cases[] = {
        {"in the open: 3 m behind, 0.35 m right, 1.75 m up", {}, {0.35f, 1.75f, 3.0f}},
        {"a ceiling at 1.9 m", box({-5, 1.9f, -5}, {5, 2.5f, 5}), {0.35f, 1.6f, 3.0f}},
        {"a ceiling at 1.6 m", box({-5, 1.6f, -5}, {5, 2.5f, 5}), {0.35f, 1.55f, 3.0f}},
        {"a ceiling at 2.1 m is not seen", box({-5, 2.1f, -5}, {5, 2.5f, 5}), {0.35f, 1.75f, 3.0f}},
        {"a wall 0.2 m to the right", box({0.2f, 0, -5}, {1, 3, 5}), {0.1f, 1.75f, 3.0f}},
        {"a wall 2 m behind", box({-5, 0, 2}, {5, 3, 3}), {0.35f, 1.75f, 1.75f}},
        {"backed against a wall", box({-5, 0, 0.1f}, {5, 3, 1}), {0.35f, 1.75f, 0.3f}},
    };
    for (const Case& c : cases) {
        CameraRig rig(c.faces);
        const engine::Transform& cam = rig.frame();
        expect_near(cam.translation, c.camera, c.what);
        // The view direction must not change when the camera is pulled in. The absolute value
        // accepts both signs of the quaternion, which mean the same rotation.
        EXPECT_NEAR(std::fabs(glm::dot(cam.rotation, glm::quat(1, 0, 0, 0))), 1.0f, 1e-6f)
            << c.what;
    }
}

TEST(FollowCamera, LooksAlongTheViewFromBehindTheShoulder) {
    CameraRig rig;
    rig.w.get_mut<engine::Transform>(rig.player)->translation = {2, 0, 1};
    rig.intent(rig.player).yaw = kPi / 2;  // facing -X: the right shoulder is at -Z
    rig.intent(rig.player).pitch = -0.5f;  // looking down: the camera rises behind
    const engine::Transform& cam = rig.frame();
    const glm::quat q = view_rotation(kPi / 2, -0.5f);
    const glm::vec3 f = q * glm::vec3(0, 0, -1);
    // The shoulder offset turns with the yaw: at pi / 2 the right hand points to -Z, so z = 1 -
    // 0.35 = 0.65 while x stays 2.
    const glm::vec3 shoulder(2.0f, 1.75f, 1.0f - 0.35f);
    expect_near(cam.translation, shoulder - 3.0f * f, "yawed and pitched");
    EXPECT_NEAR(std::fabs(glm::dot(cam.rotation, q)), 1.0f, 1e-6f);
    // Three metres back along a view tilted down by 0.5 rad lifts the camera by 3 sin(0.5), about
    // 1.44 m, so it must be more than a metre above the shoulder.
    EXPECT_GT(cam.translation.y, 1.75f + 1.0f);
}

TEST(FollowCamera, OrbitsTheDeadAndSnapsBackOnRespawn) {
    CameraRig rig;
    rig.intent(rig.player).pitch = 0.5f;
    rig.w.insert(rig.player, game::Dead{});
    rig.frame(3.5f);  // a quarter of the 14 s turn
    // Refers to the component itself, so the check after the second frame reads the new position
    // through it without fetching it again.
    const engine::Transform& cam = *rig.w.get<engine::Transform>(rig.camera);
    // A quarter of the orbit is pi / 2 of yaw, and the pitch is the player's 0.5 less 0.3. The
    // camera circles at 3.8 m around a point 0.9 m above the feet.
    const glm::quat q = view_rotation(kPi / 2, 0.2f);
    expect_near(cam.translation, glm::vec3(0, 0.9f, 0) + 3.8f * (q * glm::vec3(0, 0, 1)),
                "a quarter round");
    rig.intent(rig.player).pitch = 1.3f;
    // The orbit's time adds up over frames: 3.5 + 3.5 = 7 s, half of the 14 s turn.
    rig.frame(3.5f);
    const glm::quat half = view_rotation(kPi, 0.6f);  // 1.3 - 0.3, kept within 0.6
    expect_near(cam.translation, glm::vec3(0, 0.9f, 0) + 3.8f * (half * glm::vec3(0, 0, 1)),
                "half round, pitch capped");

    rig.w.remove<game::Dead>(rig.player);
    rig.intent(rig.player).pitch = 0.0f;
    // One ordinary frame has to bring the camera all the way back; there is no easing to wait for.
    expect_near(rig.frame().translation, {0.35f, 1.75f, 3.0f}, "back at the shoulder");
    rig.w.insert(rig.player, game::Dead{});
    // No time passes in this frame, so the yaw shows where the orbit begins. Had the 7 s of the
    // first death been kept, it would start half round.
    rig.frame(0.0f);  // the orbit starts behind again, 0.3 rad lower than the view
    const glm::quat behind = view_rotation(0.0f, -0.3f);
    expect_near(rig.w.get<engine::Transform>(rig.camera)->translation,
                glm::vec3(0, 0.9f, 0) + 3.8f * (behind * glm::vec3(0, 0, 1)),
                "a new death starts behind");
}

TEST(FollowCamera, FollowsTheSpectatedCharacterWhileItExists) {
    CameraRig rig;
    // Carries no Player marker, so it can be followed only because the Spectate resource names it.
    const Entity other = rig.w.spawn(engine::Transform::from_xyz(10, 0, 0), game::Intent{});
    rig.w.insert_resource(game::Spectate{other});
    expect_near(rig.frame().translation, {10.35f, 1.75f, 3.0f}, "the spectated one");
    // The Spectate resource stays and now names an entity that is gone, so the system has to find
    // that out and fall back to the player by itself.
    rig.w.despawn(other);
    expect_near(rig.frame().translation, {0.35f, 1.75f, 3.0f}, "back to the player");
}

// ---- aim assist ----

struct AimRig {
    engine::World w;
    test_support::Sys assist;
    Entity player;

    // The strength goes into the settings, where 1 is full assist. AimLast carries the previous
    // frame's view from one run to the next, so it belongs to the rig and starts afresh with each
    // one.
    AimRig(float strength, const std::vector<col::Face>& faces = {}) {
        w.insert_resource(engine::Time<>{});
        game::Settings settings;
        settings.assist = strength;
        w.insert_resource(settings);
        w.insert_resource(col::build(faces));
        w.insert_resource(AimLast{});
        player = w.spawn(engine::Transform{}, game::Intent{}, game::Player{});
        assist = test_support::add_system(w, &aim_assist);
    }
    game::Intent& intent() { return *w.get_mut<game::Intent>(player); }
    // The aim origin of the player at the origin looking along yaw 0, pitch 0.
    static glm::vec3 origin() { return {0.35f, 1.75f, 0.0f}; }
    // A target whose aim point lies `distance` away at `angle` to the right of the view.
    Entity target_at(float distance, float angle) {
        // With yaw 0 looking along -Z, an angle to the right gives x = sin and z = -cos. The aim
        // point lies 1.2 m above a target's feet, so that height is taken off to get the position
        // to spawn at.
        const glm::vec3 d(std::sin(angle), 0.0f, -std::cos(angle));
        const glm::vec3 feet = origin() + distance * d - glm::vec3(0, 1.2f, 0);
        return w.spawn(engine::Transform::from_translation(feet), game::Intent{});
    }
    const game::Intent& frame() {
        w.resource_mut<engine::Time<>>()->advance_by(16'666'667);
        assist.run();
        return *w.get<game::Intent>(player);
    }
};

// At 10 m the cone is atan(0.12) + 0.03, about 0.149 rad, so 0.14 is inside and 0.16 outside. At 2
// m the formula would give about 0.57, which is why the limit of 0.25 decides there.
TEST(AimAssist, ChoosesTargetsInsideTheConeWithinRange) {
    struct Case {
        const char* what;
        float distance, angle;
        bool pulled;
    } cases[] = {
        {"10 m, inside atan(1.2 / 10) + 0.03", 10, 0.14f, true},
        {"10 m, outside it", 10, 0.16f, false},
        {"2 m: the cone stops at 0.25", 2, 0.24f, true},
        {"2 m, beyond 0.25", 2, 0.26f, false},
        {"nearer than 1 m", 0.99f, 0.05f, false},
        {"just beyond 1 m", 1.02f, 0.05f, true},
        {"beyond 60 m", 60.02f, 0.01f, false},
        {"59 m", 59, 0.01f, true},
    };
    for (const Case& c : cases) {
        AimRig rig(1.0f);
        rig.target_at(c.distance, c.angle);
        rig.intent().move = {0, 1};  // walking: pulls
        const float yaw = rig.frame().yaw;
        // Yaw grows to the left, so a pull toward a target on the right shows as a negative yaw;
        // without a pull it stays at zero.
        EXPECT_EQ(yaw < 0.0f, c.pulled) << c.what << " yaw " << yaw;
    }
}

TEST(AimAssist, SparesTeamMatesTheProtectedAndTargetsBehindWalls) {
    struct Case {
        const char* what;
        // An empty optional inserts no Team component at all. Two characters with the same team
        // are mates, but two in the same duel are opponents, and those of different duels leave
        // each other alone.
        std::optional<game::Team> mine, theirs;
        bool protect, wall;
        bool pulled;
    } cases[] = {
        {"an enemy", game::Team::red(), game::Team::blue(), false, false, true},
        {"a team-mate", game::Team::red(), game::Team::red(), false, false, false},
        {"a target without a team", game::Team::red(), {}, false, false, true},
        {"another duel", game::Team::duel(1), game::Team::duel(2), false, false, false},
        {"the same duel", game::Team::duel(1), game::Team::duel(1), false, false, true},
        {"a team seen from a duel", game::Team::duel(1), game::Team::blue(), false, false, true},
        {"spawn-protected", {}, {}, true, false, false},
        {"behind a wall", {}, {}, false, true, false},
    };
    for (const Case& c : cases) {
        // The wall spans z from -6 to -5, between the player and the target 10 m ahead, and is
        // wide and high enough to cover the line of sight.
        AimRig rig(1.0f, c.wall ? box({-3, 0, -6}, {3, 4, -5}) : std::vector<col::Face>{});
        const Entity t = rig.target_at(10, 0.05f);
        if (c.mine) rig.w.insert(rig.player, *c.mine);
        if (c.theirs) rig.w.insert(t, *c.theirs);
        if (c.protect) rig.w.insert(t, game::Protected{});
        // Firing counts as acting just as walking does, so the pull works here with the player
        // standing still.
        rig.intent().fire = true;
        EXPECT_EQ(rig.frame().yaw < 0.0f, c.pulled) << c.what;
    }
}

TEST(AimAssist, PullsOnlyWhileThePlayerActsAndDampsItsOwnTurn) {
    // The same step that frame() gives the clock, so the expected pull can be worked out exactly.
    const float dt = 16'666'667e-9f;
    AimRig rig(1.0f);
    rig.target_at(10, 0.1f);
    // The yaw toward the target's aim point, from the aim origin of a view at `yaw`.
    const glm::vec3 aim = AimRig::origin() + 10.0f * glm::vec3(std::sin(0.1f), 0, -std::cos(0.1f));
    // The aim origin sits 0.35 m to the right of the player and so moves as the view turns. The
    // yaw to the target therefore depends on the yaw it is seen from and has to be computed anew
    // for each view.
    auto target_yaw = [&](float yaw) {
        const glm::vec3 o =
            glm::vec3(0, 1.75f, 0) + 0.35f * glm::vec3(std::cos(yaw), 0, -std::sin(yaw));
        const glm::vec3 d = aim - o;
        return std::atan2(-d.x, -d.z);
    };
    EXPECT_EQ(rig.frame().yaw, 0.0f);  // standing still, not firing: no pull
    EXPECT_EQ(rig.frame().yaw, 0.0f);

    rig.intent().move = {0, 1};
    // The pull closes a fixed share of the remaining angle per frame: at 60 frames a second 1 -
    // exp(-0.1), about 0.095. From yaw 0 with the target at -0.1 that is a turn of roughly 0.0095
    // rad.
    const float k = 1.0f - std::exp(-6.0f * dt);
    EXPECT_NEAR(rig.frame().yaw, target_yaw(0.0f) * k, 1e-6f);

    // A mouse turn of 0.1 rad keeps only half of it at full strength, then the pull.
    const float before = rig.intent().yaw;
    // Neither walking nor firing now, so the mouse turn alone is what counts as acting here.
    rig.intent().move = {0, 0};
    rig.intent().yaw = before - 0.1f;  // toward the target, past it
    const float damped = before - 0.05f;
    // The target's yaw is taken from the view as the mouse left it, before - 0.1, while the pull
    // starts from the damped yaw, before - 0.05. Using one yaw for both would give a slightly
    // different result.
    EXPECT_NEAR(rig.frame().yaw, damped + (target_yaw(before - 0.1f) - damped) * k, 1e-6f);

    // A jump of 0.5 rad or more is no turn of the player's: neither damped nor pulled.
    rig.intent().yaw = -0.7f;  // the target is out of the cone from here
    EXPECT_NEAR(rig.frame().yaw, -0.7f, 1e-6f);
    // Back inside the cone, yet 0.55 rad from the last view, so it is again a jump, and without
    // acting there is no pull.
    rig.intent().yaw = -0.15f;
    EXPECT_NEAR(rig.frame().yaw, -0.15f, 1e-6f);

    // After a pause the first frame has nothing to damp.
    rig.w.insert_resource(game::Frozen{});
    rig.frame();
    rig.w.remove_resource<game::Frozen>();
    // The frozen frame drops the stored view. Were it kept, going from -0.15 to -0.05 would look
    // like a mouse turn of 0.1 rad and be halved.
    EXPECT_FALSE(rig.w.resource<AimLast>()->valid);
    rig.intent().yaw = -0.05f;
    EXPECT_NEAR(rig.frame().yaw, -0.05f, 1e-6f);
}

TEST(AimAssist, TakesTheShortWayRoundAndKeepsThePitchInItsLimits) {
    AimRig rig(1.0f);
    rig.intent().yaw = -3.1f;
    // A target seen at yaw 3.1: 0.083 rad away through pi.
    const glm::vec3 dir(-std::sin(3.1f), 0.0f, -std::cos(3.1f));
    rig.w.spawn(engine::Transform::from_translation(glm::vec3(0, 1.75f - 1.2f, 0) + 10.0f * dir),
                game::Intent{});
    // Shifts the player left by the shoulder offset for this yaw, so that the aim origin falls on
    // x = z = 0, the point from which the target's direction is laid out.
    rig.w.get_mut<engine::Transform>(rig.player)->translation = {-0.35f * std::cos(-3.1f), 0,
                                                                 0.35f * std::sin(-3.1f)};
    rig.intent().fire = true;
    const float yaw = rig.frame().yaw;
    EXPECT_LT(yaw, -3.1f);  // turned on past -pi, not back through 0
    // One frame covers about a tenth of the 0.083 rad, to roughly -3.108. The long way round would
    // have raised the yaw above -3.1.
    EXPECT_GT(yaw, -3.2f);

    // A target just above a view pitched up to the limit pulls no further than 1.3.
    AimRig high(1.0f);
    high.intent().pitch = 1.3f;
    const glm::vec3 up(0.0f, std::sin(1.4f), -std::cos(1.4f));
    high.w.spawn(
        engine::Transform::from_translation(AimRig::origin() + 10.0f * up - glm::vec3(0, 1.2f, 0)),
        game::Intent{});
    high.intent().fire = true;
    // The target is at a pitch of 1.4, so the pull would go upward; the limit has to give back
    // exactly 1.3. The target is straight ahead, so the yaw must stay practically still.
    EXPECT_EQ(high.frame().pitch, 1.3f);
    EXPECT_LT(high.intent().yaw * high.intent().yaw, 1e-10f);
}

// ---- dash trail ----

TEST(DashTrail, SevenAfterImagesInTheFirstThreeTenthsOfADash) {
    struct Case {
        const char* what;
        glm::vec3 velocity;
        std::optional<game::Team> team;
        bool dead;
        std::size_t images;
        // The direction is the velocity without its vertical part, scaled to length one: (3, -2,
        // 4) becomes (3, 0, 4) / 5 = (0.6, 0, 0.8). A purely vertical dash has nothing left to
        // scale and must give zero instead of a division by zero.
        glm::vec3 direction;
        std::uint8_t kind;
    } cases[] = {
        {"a dash to the right", {12, 0, 0}, game::Team::blue(), false, 7, {1, 0, 0}, 1},
        {"straight up", {0, 5, 0}, game::Team::duel(3), false, 7, {0, 0, 0}, 2},
        {"a bot without a team", {3, -2, 4}, {}, false, 7, {0.6f, 0, 0.8f}, 255},
        {"dead", {12, 0, 0}, {}, true, 0, {}, 0},
    };
    for (const Case& c : cases) {
        engine::World w;
        w.insert_resource(engine::Time<>{});
        w.insert_resource(engine::Messages<dashfx::Dash>{});
        // A bare entity is enough, as the trail passes on only its id. The images name the model
        // and not the character that owns it.
        const Entity model = w.spawn_empty();
        Actor a;
        a.model = model;
        game::Motor motor;
        motor.velocity = c.velocity;
        const Entity e = w.spawn(std::move(a), motor);
        if (c.team) w.insert(e, *c.team);
        if (c.dead) w.insert(e, game::Dead{});
        const test_support::Sys trail = test_support::add_system(w, &dash_trail);
        // Forty frames bring the dash to 39 / 60 = 0.65 s, well past 0.3, so a trail that did not
        // stop would give more images than expected.
        for (int frame = 0; frame < 40; ++frame) {
            w.resource_mut<engine::Time<>>()->advance_by(16'666'667);
            // No movement system runs here, so the time since the dash began is set by hand, in
            // step with the clock.
            w.get_mut<game::Motor>(e)->dash = static_cast<float>(frame) * 16'666'667e-9f;
            trail.run();
        }
        std::vector<dashfx::Dash> images;
        std::uint64_t cursor = 0;
        w.resource<engine::Messages<dashfx::Dash>>()->read_from(
            cursor, [&](const dashfx::Dash& d) { images.push_back(d); });
        ASSERT_EQ(images.size(), c.images) << c.what;
        // The dead case ends here, since it has no first image to look at.
        if (images.empty()) continue;
        EXPECT_EQ(images[0].entity, model) << c.what;
        expect_near(images[0].dir, c.direction, c.what, 1e-5f);
        EXPECT_EQ(images[0].team, c.kind) << c.what;
        // The character was spawned without the Player marker, so its images are not flagged as
        // the player's.
        EXPECT_FALSE(images[0].player);
    }
}

}  // namespace
}  // namespace vorl::actor
