#include "actor/climb.hpp"

#include <cmath>
#include <iterator>

namespace vorl::actor {

namespace {

struct Point {
    float t;
    float speed;
};

// A slow start, a hard push over the middle of the climb, then the speed dies away.
constexpr Point climb_curve[] = {{0.0f, 3.0f},  {0.1f, 2.0f}, {0.2f, 3.5f},  {0.28f, 6.0f},
                                 {0.33f, 9.0f}, {0.5f, 9.5f}, {0.55f, 4.0f}, {0.6f, 3.0f}};

}  // namespace

float curve_lookup(float seconds) {
    if (std::isnan(seconds)) return seconds;
    if (seconds <= climb_curve[0].t) return climb_curve[0].speed;
    for (int i = 1; i < int(std::size(climb_curve)); ++i) {
        const Point a = climb_curve[i - 1];
        const Point b = climb_curve[i];
        if (seconds <= b.t) return a.speed + (b.speed - a.speed) * (seconds - a.t) / (b.t - a.t);
    }
    return climb_curve[std::size(climb_curve) - 1].speed;
}

}  // namespace vorl::actor
