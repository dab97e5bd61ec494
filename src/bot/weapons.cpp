// The bot's fighting: the weapon it wants, where it aims and how badly, and the attack, guard
// and reload buttons with its melee and weapon-switch tricks.
#include "bot/detail/brain.hpp"

namespace vorl::bot::detail {

void find_melee_slot(Frame&, Self&) {}
void choose_weapon(Frame&, Self&) {}
void aim(Frame&, Self&) {}
void fight(Frame&, Self&) {}

}  // namespace vorl::bot::detail
