#include "menu/items.hpp"

#include <string>

namespace vorl::menu {

namespace {

std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::optional<std::uint32_t> first_usable_item(const actor::ItemCatalogue& catalogue,
                                               actor::WeaponKind kind) {
    for (const auto& [id, item] : catalogue.items) {
        if (!item.weapon || !item.display_name || !item.mesh_name) continue;
        if (item.weapon->kind != kind || item.weapon->damage <= 1) continue;
        // Read through the table itself: the catalogue's look-up lives with the actor module.
        if (!catalogue.weapon_models.count(ascii_lower(*item.mesh_name))) continue;
        return id;
    }
    return std::nullopt;
}

}  // namespace vorl::menu
