#pragma once
// The movement numbers that the character driver and the navigation's simulated bodies share:
// metres, seconds, Y up.

namespace vorl::game::movement {

inline constexpr float kRunSpeed = 10.0f;       // times the weapon's speed factor
inline constexpr float kAirSteer = 10.0f;       // m/s² toward the wanted velocity
inline constexpr float kGravity = 25.0f;        // m/s²
inline constexpr float kSideRunGravity = 2.5f;  // m/s² along a wall
inline constexpr float kFastestFall = 30.0f;    // m/s
inline constexpr float kJumpSpeed = 9.0f;       // m/s
inline constexpr float kUpWallRun = 0.6f;       // run time up a wall
inline constexpr float kSideWallRun = 2.0f;     // and along it
inline constexpr float kKickAway = 3.0f;        // m/s off the wall in a wall kick
inline constexpr float kKickUp = 14.0f;         // m/s upward in a wall kick
inline constexpr float kWallTouch = 0.15f;      // seconds a wall counts as touched after contact

}  // namespace vorl::game::movement
