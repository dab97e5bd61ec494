#pragma once
// The item that stands for a weapon kind in the modes that arm characters by kind.
#include <cstdint>
#include <optional>

#include "actor/catalogue/catalogue.hpp"

namespace vorl::modes {

// The item of lowest id of that weapon kind that has weapon numbers, a shown name, a weapon
// model that loads (its mesh name in ASCII lower case) and a damage above 1; none without one.
std::optional<std::uint32_t> weapon_of_kind(const actor::ItemCatalogue& catalogue,
                                            actor::WeaponKind kind);

}  // namespace vorl::modes
