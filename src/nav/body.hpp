#pragma once
// A simplified copy of the character's movement, stepped against the map collision with the
// character's capsule: running at 10 m/s, jumping, gravity, wall runs along or up a wall and the
// wall kick. The kick-link search finds scripted jumps with it, and plays them back to check them.
#include <cstdint>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "nav/nav.hpp"

namespace vorl::nav {

struct WallContact {
    glm::vec3 normal{0.0f};  // horizontal, unit, away from the wall
    float time = 0.0f;       // body time of the touch
};

struct Body {
    enum class State : std::uint8_t { Free = 0, WallRun = 1, Kick = 2 };

    std::optional<WallContact> contact;
    State state = State::Free;
    // While in WallRun: along the wall (after a glancing touch) or up it (head on).
    bool along = false;
    glm::vec3 wall_normal{0.0f};
    float timer = 0.0f;        // WallRun or Kick: seconds left
    glm::vec3 position{0.0f};  // the capsule's feet
    glm::vec3 velocity{0.0f};  // only x and z move the body
    float vertical_speed = 0.0f;
    float time = 0.0f;
    float dt = 1.0f / 60.0f;
    bool grounded = true;
    bool wall_run_used = false;  // since the body last stood on the ground
};

// A body standing at `feet`, at rest, as a scripted jump starts.
Body standing_body(glm::vec3 feet);

// The heading that looks from (x, z) toward (tx, tz).
float yaw_toward(glm::vec3 from, glm::vec3 to);

// Advances the body by one step of `dt` with the heading `yaw`, jump pressed or not.
void step_body(Body& body, const col::MapCollision& collision, float yaw, bool jump);

struct JumpResult {
    bool success = false;
    std::optional<std::uint32_t> node;  // the landing node, when one was found
};

// Plays the plan from `start`: it succeeds when the body comes to rest, at least 3 m higher, on a
// node that `acceptable` marks with 1, and can walk onto it.
JumpResult simulate_jump(const JumpPlan& plan, const col::MapCollision& collision, const Nav& nav,
                         std::span<const std::uint8_t> acceptable, glm::vec3 start);

}  // namespace vorl::nav
