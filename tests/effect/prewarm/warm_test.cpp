// The effect warm-up: once, on the second frame of a match with exactly one 3-D camera.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "effect/prewarm/prewarm.hpp"
#include "support/systems.hpp"

namespace vorl::effect {
namespace {

using engine::Entity;

// Runs the system by hand on a bare world, so one call of frame() is exactly one frame. The world
// is declared first because adding the system needs it.
struct Match {
    engine::World w;
    test_support::Sys warm_up = test_support::add_system(w, &effect::warm);
    // Kept between frames, so that each read starts after the messages already returned.
    std::uint64_t cursor = 0;

    Match() {
        w.init_resource<WarmFrames>();
        w.init_resource<engine::Messages<combat::Vfx>>();
    }
    Entity camera(glm::mat4 pose) {
        return w.spawn(engine::render::Camera3d{}, engine::GlobalTransform{pose});
    }
    // The requests of one frame.
    std::vector<combat::Model> frame() {
        warm_up.run();
        std::vector<combat::Model> out;
        // Other kinds of Vfx message are passed over, but the cursor is meant to move past them as
        // well.
        w.resource<engine::Messages<combat::Vfx>>()->read_from(cursor, [&](const combat::Vfx& v) {
            if (const auto* m = std::get_if<combat::Model>(&v)) out.push_back(*m);
        });
        return out;
    }
};

TEST(Warm, EighteenRequestsOnTheSecondFrameWithOneCameraAndNeverAgain) {
    Match m;
    // Looking along world +X: the camera's +Z axis is world -X.
    const glm::quat turn = glm::angleAxis(-glm::half_pi<float>(), glm::vec3(0, 1, 0));
    m.camera(glm::translate(glm::mat4(1.0f), {10, 2, 5}) * glm::mat4_cast(turn));
    // The first counted frame sends nothing; the requests come with the second.
    EXPECT_TRUE(m.frame().empty());
    const auto requests = m.frame();
    ASSERT_EQ(requests.size(), 18u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // The requests follow the order of kWarmList, one for each name.
        EXPECT_EQ(requests[i].name, kWarmList[i]);
        // One unit ahead of the camera: its -Z axis is world +X, so x goes from 10 to 11 while y
        // and z stay.
        EXPECT_NEAR(glm::distance(requests[i].transform.translation, glm::vec3(11, 2, 5)), 0.0f,
                    1e-5f);
        EXPECT_EQ(requests[i].transform.scale, glm::vec3(0.001f));
    }
    // With the two frames above this makes 302 runs. The counter must stop at 255, since wrapping
    // round to 0 would bring it to the second frame again.
    for (int i = 0; i < 300; ++i) EXPECT_TRUE(m.frame().empty());
    EXPECT_EQ(m.w.resource<WarmFrames>()->frames, 255);
}

TEST(Warm, FramesWithoutExactlyOneCameraDoNotCount) {
    Match m;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(m.frame().empty());
    const Entity a = m.camera(glm::mat4(1.0f));
    const Entity b = m.camera(glm::mat4(1.0f));
    // Four frames with no camera and four with two leave the counter at 0, so the wait is not used
    // up early.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(m.frame().empty());
    EXPECT_EQ(m.w.resource<WarmFrames>()->frames, 0);
    // With one camera left, counting starts from the beginning: one silent frame, then the
    // requests.
    m.w.despawn(b);
    EXPECT_TRUE(m.frame().empty());
    EXPECT_EQ(m.frame().size(), 18u);
    (void)a;
}

}  // namespace
}  // namespace vorl::effect
