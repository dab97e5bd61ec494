// The melee techniques skilled bots play as timed input scripts.
#include "bot/detail/brain.hpp"

namespace vorl::bot::detail {

void techniques(Frame&, Self&) {}

}  // namespace vorl::bot::detail
