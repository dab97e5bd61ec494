/*
 * Walks the item catalogue and returns the first entry that passes its filters, folding mesh names
 * to lower case for the model lookup.
 */
#include "modes/weapons.hpp"

#include <string>

namespace vorl::modes {

namespace {

std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::optional<std::uint32_t> weapon_of_kind(const actor::ItemCatalogue& catalogue,
                                            actor::WeaponKind kind) {
    for (const auto& [id, item] : catalogue.items) {
        // The lines below dereference weapon and mesh_name, so this test must stay first.
        if (!item.weapon || !item.display_name || !item.mesh_name) continue;
        if (item.weapon->kind != kind || item.weapon->damage <= 1) continue;
        if (!catalogue.weapon_models.count(ascii_lower(*item.mesh_name))) continue;
        return id;
    }
    return std::nullopt;
}

}  // namespace vorl::modes
