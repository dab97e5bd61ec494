// The bot's legs: routes over the navigation graph, following them, kick links, stuck
// detection, strafing, dashes, climbs and turning.
#include "bot/detail/brain.hpp"

namespace vorl::bot::detail {

void plan_route(Frame&, Self&) {}
void move(Frame&, Self&) {}
void write_motion(Frame&, Self&) {}

}  // namespace vorl::bot::detail
