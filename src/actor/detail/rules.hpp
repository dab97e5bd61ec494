#pragma once
// The equipment and status rules, apart from the systems that apply them.
#include <cstdint>
#include <optional>
#include <vector>

#include "actor/catalogue/catalogue.hpp"
#include "game/game.hpp"

namespace vorl::actor::detail {

// Per-frame steps of the status timers are capped: a longer frame counts as this long.
inline constexpr float kMaxStep = 0.05f;
// Burn damage is dealt in steps of this many seconds.
inline constexpr float kBurnTick = 0.5f;

// ---- equipment ----

// The rounds of a weapon given `ammo` rounds in all (magazine first), or a full load.
Rounds rounds_for(const WeaponDef& weapon, std::optional<std::uint32_t> ammo);

// What an Equip message makes of a character that shows `model_items`.
struct Rearm {
    std::vector<game::Weapon> slots;
    std::vector<std::size_t> slot_models;  // per slot: the weapon-model group it shows
    std::size_t in_hand = 0;
};
// None when no entry is kept. An entry whose item the character has no weapon model for is
// dropped. One that the catalogue does not hold as a weapon is a data error: it is added to
// `not_weapons` and the whole message is refused, as a bad id refuses a spawn's whole loadout.
std::optional<Rearm> rearm(const game::Equip& message,
                           const std::vector<std::uint32_t>& model_items,
                           const ItemCatalogue& catalogue, std::vector<std::uint32_t>& not_weapons);

// ---- status effects ----

// Counts the status down by `dt` seconds (capped by the caller) and returns the burn damage
// due now; 0 while none is.
float tick_status(game::Status& status, float dt);
// Every timer has run out.
bool status_over(const game::Status& status);
// Root and stun hold movement and jumps; a stun also fire, reload, guard, taunt, weapon
// switches and emotes. Dashing stays free.
void hold_controls(const game::Status& status, game::Intent& intent);

}  // namespace vorl::actor::detail
