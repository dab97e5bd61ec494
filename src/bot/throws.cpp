// Grenades, smoke and mines: when a bot throws at a group or at an enemy behind cover, smokes
// its retreat or lays a mine, and how the throw is aimed and released.
#include "bot/detail/brain.hpp"

namespace vorl::bot::detail {

void mine_bookkeeping(Frame&, Self&) {}
void smoke_check(Frame&, Self&) {}
void throws(Frame&, Self&) {}
void lay_mine(Frame&, Self&) {}

}  // namespace vorl::bot::detail
