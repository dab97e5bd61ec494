// The HUD's listener over frames: hurt records, the camera shake and the notice line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "hud/core/core.hpp"
#include "support/systems.hpp"

using namespace vorl;
using engine::Entity;

namespace {

engine::GlobalTransform at(glm::vec3 p) {
    return {glm::translate(glm::mat4(1.0f), p)};
}

struct Listener {
    engine::World w;
    test_support::Sys sys;
    Entity player;
    Listener() {
        w.insert_resource(engine::Time<engine::Real>{});
        w.insert_resource(engine::Messages<game::Damage>{});
        w.insert_resource(engine::Messages<game::Blast>{});
        w.insert_resource(engine::Messages<game::CameraShake>{});
        w.insert_resource(engine::Messages<hud::Notice>{});
        w.insert_resource(hud::Marks{});
        w.insert_resource(hud::Hurt{});
        w.insert_resource(hud::Shake{});
        player = w.spawn(game::Player{}, at({0, 0, 0}));
        sys = test_support::add_system(w, &hud::track);
    }
    void hit(Entity attacker) {
        game::Damage d;
        d.target = player;
        d.attacker = attacker;
        d.point = {1, 1, 1};
        d.direction = {0, 0, 1};
        w.resource_mut<engine::Messages<game::Damage>>()->write(d);
    }
    template <class M>
    void send(M m) {
        w.resource_mut<engine::Messages<M>>()->write(std::move(m));
    }
    void frame(float dt) {
        w.resource_mut<engine::Time<engine::Real>>()->advance_by(
            static_cast<std::int64_t>(dt * 1e9));
        sys.run();
    }
    const std::vector<hud::Hurt::Record>& hurt() { return w.resource<hud::Hurt>()->records; }
    float shake() { return w.resource<hud::Shake>()->amount; }
};

}  // namespace

TEST(HudTrack, HurtRecordsLiveOnePointFiveSecondsAtMostThree) {
    Listener l;
    const Entity a = l.w.spawn(at({0, 0, -5})), b = l.w.spawn(), c = l.w.spawn(), d = l.w.spawn();
    l.hit(a);
    l.hit(l.player);  // a self-hit is no attacker
    l.frame(0.0f);
    ASSERT_EQ(l.hurt().size(), 1u);
    EXPECT_EQ(l.hurt()[0].source, glm::vec3(0, 0, -5));
    // Frames of 0.5 s: 1.0, 0.5, then gone (0 is not above 0).
    const float left[] = {1.0f, 0.5f};
    for (float want : left) {
        l.frame(0.5f);
        ASSERT_EQ(l.hurt().size(), 1u);
        EXPECT_FLOAT_EQ(l.hurt()[0].time_left, want);
    }
    l.frame(0.5f);
    EXPECT_TRUE(l.hurt().empty());

    // b has no transform: the source is the hit point less three times the direction.
    l.hit(a);
    l.hit(b);
    l.hit(c);
    l.frame(0.0f);
    EXPECT_EQ(l.hurt()[1].source, glm::vec3(1, 1, -2));
    l.hit(a);  // refreshed in place: nothing evicted
    l.frame(0.1f);
    ASSERT_EQ(l.hurt().size(), 3u);
    EXPECT_EQ(l.hurt()[0].attacker, a);
    EXPECT_FLOAT_EQ(l.hurt()[0].time_left, 1.5f);
    l.hit(d);  // a fourth attacker evicts the oldest
    l.frame(0.0f);
    ASSERT_EQ(l.hurt().size(), 3u);
    EXPECT_EQ(l.hurt()[0].attacker, b);
    EXPECT_EQ(l.hurt()[2].attacker, d);
}

TEST(HudTrack, BlastsAddUpShakeRequestsTakeTheStrongestAndBothDecay) {
    Listener l;
    l.send(game::Blast{"", {0, 0, 0}});
    l.send(game::Blast{"", {0, 0, 0}});
    l.frame(0.0f);
    EXPECT_FLOAT_EQ(l.shake(), 1.0f);  // 0.7, then min(1.4, 1)
    // Amount 1 decays at 1.6 a second: gone after 0.625 s.
    const struct { float dt, want; } decay[] = {{0.125f, 0.8f}, {0.25f, 0.4f}, {0.25f, 0.0f}};
    for (auto [dt, want] : decay) {
        l.frame(dt);
        EXPECT_NEAR(l.shake(), want, 1e-5f);
    }
    l.send(game::Blast{"", {0, 0, 18}});  // 18 m: nothing
    l.send(game::Blast{"", {0, 0, 9}});   // half way: 0.7 * 0.25
    l.frame(0.0f);
    EXPECT_NEAR(l.shake(), 0.175f, 1e-5f);
    l.send(game::CameraShake{{0, 0, 0}, 0.1f, 5.0f});  // weaker: no change
    l.frame(0.0f);
    EXPECT_NEAR(l.shake(), 0.175f, 1e-5f);
    l.send(game::CameraShake{{0, 0, 0}, 0.6f, 0.0f});  // radius 0 is 0.1: full at distance 0
    l.frame(0.0f);
    EXPECT_NEAR(l.shake(), 0.6f, 1e-5f);

    // Without a single player blasts are consumed without effect.
    l.w.spawn(game::Player{}, at({0, 0, 0}));
    l.frame(1.0f);
    l.send(game::Blast{"", {0, 0, 0}});
    l.frame(0.0f);
    EXPECT_FLOAT_EQ(l.shake(), 0.0f);
}

TEST(HudTrack, TheLastNoticeOfAFrameStandsOnePointFiveSeconds) {
    Listener l;
    l.send(hud::Notice{"first"});
    l.send(hud::Notice{"second"});
    l.frame(0.0f);
    EXPECT_EQ(l.w.resource<hud::Marks>()->text, "second");
    l.frame(1.0f);
    EXPECT_FLOAT_EQ(l.w.resource<hud::Marks>()->time_left, 0.5f);
    l.frame(1.0f);
    EXPECT_FLOAT_EQ(l.w.resource<hud::Marks>()->time_left, 0.0f);
}

TEST(HudShake, SwaysInTheCameraPlaneAndTurnsAQuarterAsMuchAtHalfAmount) {
    for (float t : {0.0f, 0.37f, 1.9f}) {
        const hud::ShakePose full = hud::shake_pose(1.0f, t);
        const hud::ShakePose half = hud::shake_pose(0.5f, t);
        EXPECT_EQ(full.offset.z, 0.0f);
        EXPECT_NEAR(half.offset.x, 0.25f * full.offset.x, 1e-6f);
        EXPECT_NEAR(half.offset.y, 0.25f * full.offset.y, 1e-6f);
        EXPECT_LE(std::abs(full.offset.x), 0.08f);
    }
    EXPECT_NEAR(hud::shake_pose(1.0f, 0.0f).offset.y, 0.08f * std::sin(1.3f), 1e-6f);

    engine::World w;
    w.insert_resource(engine::Time<engine::Real>{});
    w.insert_resource(hud::Shake{0.0f});
    engine::Transform local = engine::Transform::from_xyz(1, 2, 3);
    const Entity cam =
        w.spawn(engine::render::Camera3d{}, local, engine::GlobalTransform{local.matrix()});
    auto sys = test_support::add_system(w, &hud::shake_camera);
    w.resource_mut<engine::Time<engine::Real>>()->advance_by(400'000'000);
    sys.run();  // amount 0: the propagated transform stays
    EXPECT_EQ(w.get<engine::GlobalTransform>(cam)->matrix, local.matrix());
    w.resource_mut<hud::Shake>()->amount = 1.0f;
    sys.run();
    const glm::vec3 moved = w.get<engine::GlobalTransform>(cam)->translation();
    EXPECT_NE(moved, glm::vec3(1, 2, 3));
    EXPECT_NEAR(moved.z, 3.0f, 1e-6f);  // never along the viewing axis
    EXPECT_EQ(w.get<engine::Transform>(cam)->translation, glm::vec3(1, 2, 3));
}

// A camera turned a quarter to the left (looking down -X) and scaled 2: the sway is rotated and
// scaled with it, so it moves across world Z and Y and never along world X, its viewing axis.
TEST(HudShake, ATurnedCameraSwaysInItsOwnPlane) {
    engine::World w;
    w.insert_resource(engine::Time<engine::Real>{});
    w.insert_resource(hud::Shake{1.0f});
    engine::Transform local = engine::Transform::from_xyz(1, 2, 3);
    local.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    local.scale = glm::vec3(2.0f);
    const Entity cam =
        w.spawn(engine::render::Camera3d{}, local, engine::GlobalTransform{local.matrix()});
    auto sys = test_support::add_system(w, &hud::shake_camera);
    w.resource_mut<engine::Time<engine::Real>>()->advance_by(400'000'000);
    sys.run();
    // At t = 0.4 s the local offset is (0.08 sin 14.8, 0.08 sin 17.7, 0) = (0.06306, -0.07301, 0);
    // the quarter turn takes local X to world -Z.
    const engine::GlobalTransform& world = *w.get<engine::GlobalTransform>(cam);
    EXPECT_NEAR(world.translation().x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.translation().y, 2.0f - 2.0f * 0.0730066f, 1e-5f);
    EXPECT_NEAR(world.translation().z, 3.0f - 2.0f * 0.0630602f, 1e-5f);
    // The view still looks down -X, turned by at most 0.012 rad about each axis, and keeps its
    // scale.
    const glm::vec3 forward = glm::normalize(world.forward());
    EXPECT_LT(std::acos(std::clamp(-forward.x, -1.0f, 1.0f)), 0.025f);
    EXPECT_NEAR(glm::length(glm::vec3(world.matrix[0])), 2.0f, 1e-5f);
}
