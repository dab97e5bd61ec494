#pragma once
// Which catalogue items the program may hand out as weapons.
#include <cstdint>
#include <optional>

#include "actor/catalogue.hpp"

namespace vorl::menu {

// The item of lowest id of that weapon kind that has weapon numbers, a shown name, a weapon
// model that loads (its mesh name in ASCII lower case) and a damage above 1; none without one.
std::optional<std::uint32_t> first_usable_item(const actor::ItemCatalogue& catalogue,
                                               actor::WeaponKind kind);

}  // namespace vorl::menu
