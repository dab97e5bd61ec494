#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "killcam/detail/systems.hpp"
#include "support/systems.hpp"

using namespace vorl;
using engine::Entity;
using engine::World;

namespace {

engine::GlobalTransform at(glm::vec3 p) {
    return {glm::translate(glm::mat4(1.0f), p)};
}

// The player at the origin, a killer 4 m away along -Z, the match camera behind the player.
struct Scene {
    World w;
    test_support::Sys sys;
    Entity player, killer, cam;
    std::uint64_t vfx_cursor = 0;
    Scene() {
        w.insert_resource(engine::Time<>{});
        w.insert_resource(game::Settings{});
        w.insert_resource(killcam::Active{});
        w.insert_resource(engine::Messages<game::Killed>{});
        w.insert_resource(engine::Messages<combat::Vfx>{});
        w.insert_resource(engine::AccumulatedMouseScroll{});
        player = w.spawn(game::Player{}, game::Intent{}, at({0, 0, 0}), engine::Name{"Me"});
        killer = w.spawn(at({0, 0, -4}), engine::Name{"Hunter"});
        cam = w.spawn(engine::render::Camera3d{}, engine::Transform::from_xyz(0, 2, 3));
        sys = test_support::add_system(w, &killcam::killcam);
    }
    void kill(Entity victim, Entity attacker) {
        w.resource_mut<engine::Messages<game::Killed>>()->write({victim, attacker, 0, false});
    }
    void frame(float dt) {
        w.resource_mut<engine::Time<>>()->delta_ns = static_cast<std::int64_t>(dt * 1e9);
        sys.run();
    }
    void run_for(float seconds, float dt = 0.1f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) frame(dt);
    }
    const std::optional<killcam::Running>& running() {
        return w.resource<killcam::Active>()->running;
    }
    glm::vec3 cam_at() { return w.get<engine::Transform>(cam)->translation; }
};

TEST(Killcam, OnlyAKillOfThePlayerByAnotherStartsIt) {
    Scene s;
    s.kill(s.player, s.player);
    s.kill(s.killer, s.player);
    s.kill(s.player, s.w.spawn());  // an attacker without a transform
    s.frame(0.1f);
    EXPECT_FALSE(s.running());

    s.w.resource_mut<game::Settings>()->killcam = false;
    s.kill(s.player, s.killer);
    s.frame(0.1f);
    EXPECT_FALSE(s.running());

    s.w.resource_mut<game::Settings>()->killcam = true;
    testing::internal::CaptureStderr();
    s.kill(s.player, s.killer);
    s.frame(0.1f);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("killcam: Hunter killed the player"),
              std::string::npos);
    ASSERT_TRUE(s.running());
    EXPECT_EQ(s.running()->killer, s.killer);
    EXPECT_NEAR(s.running()->base_yaw, 0.0f, 1e-6f);  // killer to victim runs along +Z
    EXPECT_FLOAT_EQ(s.running()->distance, 3.2f);

    auto bursts = s.w.resource<engine::Messages<combat::Vfx>>()->collect(s.vfx_cursor);
    ASSERT_EQ(bursts.size(), 10u);
    std::vector<combat::Blood> blood;
    for (const auto* v : bursts) {
        ASSERT_TRUE(std::holds_alternative<combat::Blood>(*v));
        blood.push_back(std::get<combat::Blood>(*v));
    }
    for (const combat::Blood& b : blood) {
        EXPECT_EQ(b.point, glm::vec3(0, 0.9f, 0));
        EXPECT_NEAR(glm::length(b.dir), 1.5f, 1e-4f);
        EXPECT_GT(b.dir.y, 0.0f);
        EXPECT_EQ(b.amount, 30.0f);
    }
    // The first two of the burst, from the generator's first six numbers (xorshift 13, 17, 5
    // from 0x2F6E2B1D): normalize(r1 - 0.5, 0.2 + 0.8 r2, r3 - 0.5) x 1.5.
    EXPECT_NEAR(glm::distance(blood[0].dir, glm::vec3(0.444689f, 1.430617f, 0.074740f)), 0.0f,
                1e-4f);
    EXPECT_NEAR(glm::distance(blood[1].dir, glm::vec3(-0.743252f, 1.237793f, -0.406750f)), 0.0f,
                1e-4f);

    s.w.resource_mut<game::Settings>()->killcam = false;  // switched off: ends in the same frame
    s.frame(0.1f);
    EXPECT_FALSE(s.running());
}

TEST(Killcam, GlidesOntoTheOrbitAndEndsWhenThePlayerLivesAgain) {
    Scene s;
    s.kill(s.player, s.killer);
    s.w.insert(s.player, game::Dead{5.0f});
    const glm::vec3 before = s.cam_at();
    s.run_for(0.5f);
    EXPECT_EQ(s.cam_at(), before);  // still for the first half second
    EXPECT_TRUE(s.running()->seen_dead);

    s.run_for(1.0f);  // 1.5 s: on the orbit
    const auto& k = *s.running();
    const glm::vec3 centre(0, 0.9f, -4);
    EXPECT_NEAR(glm::distance(s.cam_at(), centre), 3.2f, 1e-3f);
    const float yaw = k.elapsed * 2.0f * 3.14159265f / 24.0f;
    const glm::quat r =
        glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(-0.25f, glm::vec3(1, 0, 0));
    const glm::vec3 want = centre + r * glm::vec3(0, 0, 1) * 3.2f;
    EXPECT_NEAR(glm::distance(s.cam_at(), want), 0.0f, 1e-3f);

    s.run_for(3.0f);
    EXPECT_TRUE(s.running());  // a 5 s respawn: still dead
    s.w.remove<game::Dead>(s.player);
    s.frame(0.1f);
    EXPECT_FALSE(s.running());
}

// A killer off to the side sets the orbit's start yaw, atan2(-3, 4); the mouse turned after the
// kill turns the orbit by as much (0.5 - 0.2) and tilts it (0.15 - 0.25 - 0.05 = -0.15). At
// 1.5 s the orbit has circled 1.5 x 2 pi / 24 more: yaw 0.049198, and the camera sits 3.2 m out
// along R (0, 0, 1) from the killer's middle, looking back along R.
TEST(Killcam, OrbitOfAnOffAxisKillerFollowsTheMouse) {
    Scene s;
    s.w.get_mut<engine::GlobalTransform>(s.killer)->matrix =
        glm::translate(glm::mat4(1.0f), glm::vec3(3, 0, -4));
    s.w.get_mut<game::Intent>(s.player)->yaw = 0.2f;
    s.w.get_mut<game::Intent>(s.player)->pitch = 0.05f;
    s.kill(s.player, s.killer);
    s.w.insert(s.player, game::Dead{5.0f});
    s.frame(0.1f);
    EXPECT_NEAR(s.running()->base_yaw, -0.643501f, 1e-5f);
    EXPECT_FLOAT_EQ(s.running()->yaw_at_kill, 0.2f);
    s.w.get_mut<game::Intent>(s.player)->yaw = 0.5f;
    s.w.get_mut<game::Intent>(s.player)->pitch = 0.15f;
    s.run_for(1.4f);
    EXPECT_NEAR(glm::distance(s.cam_at(), glm::vec3(3.155603f, 1.378202f, -0.839761f)), 0.0f,
                1e-3f);
    const glm::quat r =
        glm::angleAxis(0.049198f, glm::vec3(0, 1, 0)) * glm::angleAxis(-0.15f, glm::vec3(1, 0, 0));
    EXPECT_NEAR(std::abs(glm::dot(s.w.get<engine::Transform>(s.cam)->rotation, r)), 1.0f, 1e-5f);
}

TEST(Killcam, SpectatingEndsItAtThreeSecondsAndAGoneKillerAtOnce) {
    Scene s;
    s.w.insert_resource(game::Spectate{s.killer});
    s.kill(s.player, s.killer);
    s.w.insert(s.player, game::Dead{1e6f});
    s.run_for(2.9f);
    EXPECT_TRUE(s.running());
    s.run_for(0.25f);
    EXPECT_FALSE(s.running());

    Scene g;
    g.kill(g.player, g.killer);
    g.w.insert(g.player, game::Dead{5.0f});
    g.run_for(1.0f);
    const glm::vec3 left_at = g.cam_at();
    g.w.despawn(g.killer);
    g.frame(0.1f);
    EXPECT_FALSE(g.running());
    EXPECT_EQ(g.cam_at(), left_at);
}

TEST(Killcam, OrbitRadiusStartsByHeightAndStaysInItsRange) {
    for (auto [height, start] : {std::pair{2.7f, 4.8f}, {1.8f, 3.2f}, {1.0f, 3.2f}}) {
        Scene s;
        s.w.insert(s.killer, game::HitShape{0.5f, height});
        s.kill(s.player, s.killer);
        s.w.insert(s.player, game::Dead{5.0f});
        s.frame(0.1f);
        EXPECT_NEAR(s.running()->distance, start, 1e-5f) << height;
    }
    Scene s;
    s.kill(s.player, s.killer);
    s.w.insert(s.player, game::Dead{5.0f});
    s.w.resource_mut<engine::AccumulatedMouseScroll>()->lines.y = 10;
    s.frame(0.1f);
    EXPECT_FLOAT_EQ(s.running()->distance, 1.5f);
    s.w.resource_mut<engine::AccumulatedMouseScroll>()->lines.y = -100;
    s.frame(0.1f);
    EXPECT_FLOAT_EQ(s.running()->distance, 9.0f);
}

TEST(Killcam, AWallPullsTheCameraIn) {
    // A wall 1 m behind the killer, across the orbit's start direction (+Z), and one right at it.
    // The orbit direction at 1.4 s: the yaw of 1.4 s of circling, 0.25 rad down.
    const float along_z = std::cos(-0.25f) * std::cos(1.4f * 2.0f * 3.14159265f / 24.0f);
    for (auto [wall_z, want] : {std::pair{-3.0f, (1.0f - 0.25f) / along_z}, {-3.9f, 0.3f}}) {
        Scene s;
        const col::Face faces[] = {{{-50, -50, wall_z}, {50, -50, wall_z}, {50, 50, wall_z}},
                                   {{-50, -50, wall_z}, {50, 50, wall_z}, {-50, 50, wall_z}}};
        s.w.insert_resource(col::build(faces));
        s.kill(s.player, s.killer);
        s.w.insert(s.player, game::Dead{5.0f});
        s.frame(1.4f);  // at once fully on the orbit; the orbit yaw is still small
        const glm::vec3 centre(0, 0.9f, -4);
        EXPECT_NEAR(glm::distance(s.cam_at(), centre), want, 0.01f) << wall_z;
    }
}

}  // namespace
