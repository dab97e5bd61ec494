// The world-item table and the rules of taking an item.
#include <algorithm>
#include <cmath>

#include <pugixml.hpp>

#include "engine/number.hpp"
#include "pex/pex.hpp"
#include "pickup/detail/rules.hpp"
#include "session/rules/rules.hpp"

namespace vorl::pickup::detail {

namespace {

// Reach of a character around an item, metres.
constexpr float kReach = 0.85f;
// Both limits are the character's height minus the item's, so a negative value means the character
// stands lower than the item.
constexpr float kLowest = -1.75f;
constexpr float kHighest = 0.3f;

// The trimmed text of the first child element of that name; none when it is missing, empty or
// does not begin with text.
std::optional<std::string> child_text(const pugi::xml_node& element, std::string_view name) {
    const pugi::xml_node child = pex::first_child_named(element, name);
    const pugi::xml_node text = child.first_child();
    // Only the first child node is looked at, so an element that opens with a nested element
    // counts as having no text, even when text follows.
    if (!text || (text.type() != pugi::node_pcdata && text.type() != pugi::node_cdata)) return {};
    std::string_view s = text.value();
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    if (s.empty()) return {};
    return std::string(s);
}

// The match is exact and case-sensitive: "HP" gives none, and read_definitions then drops the
// element.
std::optional<WorldItemKind> kind_of(std::string_view type) {
    if (type == "hp") return WorldItemKind::Hp;
    if (type == "ap") return WorldItemKind::Ap;
    if (type == "bullet") return WorldItemKind::Bullet;
    return {};
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Only a missing element or attribute gives none; an empty filename still goes through
// normalize_path.
std::optional<std::string> filename_of(const pugi::xml_node& element, std::string_view child) {
    const pugi::xml_attribute a = pex::first_child_named(element, child).attribute("filename");
    if (!a) return {};
    return pex::normalize_path(a.value());
}

}  // namespace

Definitions read_definitions(const pugi::xml_node& document) {
    Definitions out;
    for (const pugi::xml_node& e : pex::elements_named(document, "WORLDITEM")) {
        const auto type = child_text(e, "TYPE");
        const auto kind = type ? kind_of(*type) : std::nullopt;
        if (!kind) continue;
        const pugi::xml_attribute name = e.attribute("name");
        const auto amount = child_text(e, "AMOUNT");
        const auto time = child_text(e, "TIME");
        const auto model = child_text(e, "MODELNAME");
        if (!name || !amount || !time || !model) continue;
        const auto a = engine::parse_u32(*amount);
        const auto t = engine::parse_u32(*time);
        if (!a || !t) continue;
        // TIME is in milliseconds, so 30000 is stored as 30 seconds. The key is lower-cased
        // because item_key lower-cases the dummy names that are looked up against it.
        out[ascii_lower(name.value())] = {*model, *kind, *a, static_cast<float>(*t) / 1000.0f};
    }
    return out;
}

std::vector<ModelFiles> read_model_files(const pugi::xml_node& document) {
    std::vector<ModelFiles> out;
    for (const pugi::xml_node& e : pex::elements_named(document, "AddWorldItemElu")) {
        const pugi::xml_attribute name = e.attribute("name");
        if (!name) continue;
        auto model = filename_of(e, "AddBaseModel");
        if (!model) continue;
        // The animation may be none, which load_models takes as a model without a clip; only the
        // name and the base model are required.
        out.push_back({name.value(), std::move(*model), filename_of(e, "AddAnimation")});
    }
    return out;
}

// Team modes are settled before the switch, so the default gives the solo set to every other mode
// number that is not listed, unknown ones included.
std::optional<ItemSet> item_set(std::uint8_t mode) {
    if (session::is_team_mode(mode)) return ItemSet{"spawn_item_team_", "team"};
    switch (mode) {
        case session::Duel:
        case session::Training:
        case session::Tournament:
        case session::Dynduel:
            return std::nullopt;
        default:
            return ItemSet{"spawn_item_solo_", "solo"};
    }
}

// The prefix is compared with the lower-cased name, so it must itself be lower case. With
// "spawn_item_solo_", the dummy "Spawn_Item_Solo_HP01_02" gives "hp01"; without a further "_" the
// whole rest is the key.
std::optional<std::string> item_key(std::string_view dummy, std::string_view prefix) {
    const std::string name = ascii_lower(dummy);
    if (!std::string_view(name).starts_with(prefix)) return {};
    const std::string rest = name.substr(prefix.size());
    return rest.substr(0, rest.find('_'));
}

bool in_reach(glm::vec3 item, glm::vec3 character) {
    const float dx = character.x - item.x, dz = character.z - item.z;
    const float dy = character.y - item.y;
    // Height is left out of the distance and tested on its own. Offsets of 0.6 and 0.6 give about
    // 0.849 and are in reach.
    return std::sqrt(dx * dx + dz * dz) < kReach && dy >= kLowest && dy < kHighest;
}

// Health and armour items change only the vitals, and ammunition only the loadout. collect relies
// on this: it passes copies and writes back just the one that belongs to the kind.
bool take(WorldItemKind kind, std::uint32_t amount, game::Vitals& vitals, game::Loadout& loadout,
          const actor::ItemCatalogue& catalogue) {
    const float a = static_cast<float>(amount);
    switch (kind) {
        case WorldItemKind::Hp:
            if (!(vitals.hp < vitals.max_hp)) return false;
            // The surplus is lost: 90 of 100 health and an item of 25 give 100, and the item is
            // used up.
            vitals.hp = std::min(vitals.hp + a, vitals.max_hp);
            return true;
        case WorldItemKind::Ap:
            if (!(vitals.ap < vitals.max_ap)) return false;
            vitals.ap = std::min(vitals.ap + a, vitals.max_ap);
            return true;
        case WorldItemKind::Bullet:
            break;
    }
    // What each slot has room for: up to a full load beyond the magazine.
    std::vector<std::uint32_t> room(loadout.weapons.size(), 0);
    bool any = false;
    // The room is measured for all slots before any is filled, so a refusal leaves the loadout
    // untouched.
    for (std::size_t i = 0; i < loadout.weapons.size(); ++i) {
        const actor::ItemDef* item = catalogue.item(loadout.weapons[i].item);
        // Skipped slots keep a room of 0, so the filling loop passes over them and can use the
        // item and its weapon without checking again.
        if (!item || !item->weapon || item->weapon->magazine == 0) continue;
        const std::uint32_t capacity = actor::full_rounds(*item->weapon).reserve;
        const std::uint32_t spare = loadout.weapons[i].reserve;
        // The values are unsigned; a reserve already above capacity must give 0 here instead of
        // wrapping round to a huge room.
        room[i] = capacity > spare ? capacity - spare : 0;
        any = any || room[i] > 0;
    }
    if (!any) return false;
    for (std::size_t i = 0; i < loadout.weapons.size(); ++i) {
        if (room[i] == 0) continue;
        // The product is taken in 64 bits so that a large amount cannot wrap before it is capped.
        // A magazine of 30 and an amount of 2 offer 60 rounds; with room for 45, the slot gets 45.
        // Each slot with room gets its own share, not a split of one.
        const std::uint64_t magazine = catalogue.item(loadout.weapons[i].item)->weapon->magazine;
        loadout.weapons[i].reserve +=
            static_cast<std::uint32_t>(std::min<std::uint64_t>(room[i], magazine * amount));
    }
    return true;
}

}  // namespace vorl::pickup::detail
