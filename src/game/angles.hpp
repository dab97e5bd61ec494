#pragma once
// Angles on the ground plane: a yaw of 0 faces -Z and a positive yaw turns towards -X.
#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace vorl::game {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;

// The unit direction along the ground that a yaw faces.
inline glm::vec3 forward_of(float yaw) {
    return {-std::sin(yaw), 0.0f, -std::cos(yaw)};
}

// The unit direction along the ground to the right of a yaw.
inline glm::vec3 right_of(float yaw) {
    return {std::cos(yaw), 0.0f, -std::sin(yaw)};
}

// The yaw that faces along `d` (its height left out).
inline float heading_of(glm::vec3 d) {
    return std::atan2(-d.x, -d.z);
}

// The yaw from `from` that faces `to`.
inline float heading_to(glm::vec3 from, glm::vec3 to) {
    return heading_of(to - from);
}

// `a` in [-pi, pi).
inline float wrap_angle(float a) {
    float w = std::fmod(a + kPi, kTwoPi);
    if (w < 0.0f) w += kTwoPi;
    return w - kPi;
}

// `a` less the whole turns that bring it into [-pi, pi): an angle inside comes back unchanged
// (wrap_angle may change its last bit).
inline float normal_angle(float a) {
    return a - kTwoPi * std::floor((a + kPi) / kTwoPi);
}

// The turn about +Y by `yaw`.
inline glm::quat yaw_rotation(float yaw) {
    return glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace vorl::game
