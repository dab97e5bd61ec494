#pragma once
// The world-item table as the pickup module reads it, and the rules of taking an item.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "actor/catalogue/catalogue.hpp"
#include "game/game.hpp"
#include "pickup/pickup.hpp"

namespace pugi {
class xml_node;
}  // namespace pugi

namespace vorl::pickup::detail {

// One WORLDITEM of system/worlditem.xml.
struct WorldItemDef {
    std::string model;  // the AddWorldItemElu name, as written
    WorldItemKind kind = WorldItemKind::Hp;
    std::uint32_t amount = 0;
    float respawn = 0.0f;  // seconds
};
// By the WORLDITEM name in ASCII lower case.
using Definitions = std::unordered_map<std::string, WorldItemDef>;

// The files of one AddWorldItemElu: normalised archive paths.
struct ModelFiles {
    std::string name;  // as written
    std::string model;
    std::optional<std::string> animation;
};

// Every well-formed WORLDITEM (at any depth, in document order; a later name replaces an
// earlier one). Bad elements are left out without a word.
Definitions read_definitions(const pugi::xml_node& document);
// Every AddWorldItemElu with a name and a first AddBaseModel that has a filename, in document
// order.
std::vector<ModelFiles> read_model_files(const pugi::xml_node& document);

// The dummy prefix of the mode's items, and whether they are the team or the solo set; none in
// the modes without world items.
struct ItemSet {
    std::string_view prefix;
    std::string_view label;  // "team" or "solo"
};
std::optional<ItemSet> item_set(std::uint8_t mode);

// The definition key of a dummy: the lower-cased name after the prefix up to its next "_";
// none when the name does not begin with the prefix.
std::optional<std::string> item_key(std::string_view dummy, std::string_view prefix);

// Horizontally nearer than 0.85 m, and standing from 1.75 m below to less than 0.3 m above.
bool in_reach(glm::vec3 item, glm::vec3 character);

// Gives the character what the item holds when it can use it; false leaves everything as it
// is.
bool take(WorldItemKind kind, std::uint32_t amount, game::Vitals& vitals, game::Loadout& loadout,
          const actor::ItemCatalogue& catalogue);

}  // namespace vorl::pickup::detail
