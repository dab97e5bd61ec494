#pragma once
// Gun game: one ladder of weapons from heavy guns down to the blades. Every kill moves the killer
// one step up, a blade kill moves the victim one step down, and the first kill made on the last
// step wins the match.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actor/catalogue/catalogue.hpp"
#include "engine/ecs.hpp"
#include "game/game.hpp"

namespace vorl::modes::gungame {

using engine::Entity;

// A character's place on the ladder, 0-based.
struct Step {
    std::size_t step = 0;
};

// The ladder's weapon kinds, heaviest first.
inline constexpr actor::WeaponKind kLadderKinds[12] = {
    actor::WeaponKind::Rocket,     actor::WeaponKind::MachineGun, actor::WeaponKind::Rifle,
    actor::WeaponKind::Shotgun,    actor::WeaponKind::SmgX2,      actor::WeaponKind::Smg,
    actor::WeaponKind::RevolverX2, actor::WeaponKind::Revolver,   actor::WeaponKind::PistolX2,
    actor::WeaponKind::Pistol,     actor::WeaponKind::Dagger,     actor::WeaponKind::Katana};

// The first usable item of each kind, in order; kinds without one are skipped.
std::vector<std::uint32_t> collect_steps(const std::vector<actor::WeaponKind>& kinds,
                                         const actor::ItemCatalogue& catalogue);
// The ladder of a match: collect_steps over the ladder kinds, shortened by VORL_GUNGAME_STEPS.
std::vector<std::uint32_t> build_ladder(const actor::ItemCatalogue& catalogue);
// The ladder cut to `steps` (its first steps - 1 and its last) when 2 <= steps < its length.
std::vector<std::uint32_t> shorten_ladder(std::vector<std::uint32_t> ladder,
                                          std::optional<std::string_view> steps);
// The step's weapon, followed by the last step's weapon unless it is the last step; held: the
// first.
void send_step_equip(const std::vector<std::uint32_t>& ladder, Entity character, std::size_t step,
                     engine::MessageWriter<game::Equip>& equip);
// The display name of ladder[index], "?" without one.
std::string step_item_name(const actor::ItemCatalogue& catalogue,
                           const std::vector<std::uint32_t>& ladder, std::size_t index);

}  // namespace vorl::modes::gungame
