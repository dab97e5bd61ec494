#pragma once
// The wall climb: how fast a character rises while it runs straight up a wall. The character's
// own movement and the navigation's simulated bodies read the same curve.
namespace vorl::actor {

// The upward speed (m/s) after `seconds` of a vertical wall run: linear between the curve's
// points, holding its end values (3 m/s) before 0 and after 0.6 s. NaN gives NaN.
float curve_lookup(float seconds);

}  // namespace vorl::actor
