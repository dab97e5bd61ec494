// Characters of other machines: names, items and spawn points of joiners, bounded moves, and
// the intent a record carries.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/glm.hpp>

#include "game/angles.hpp"
#include "net/match/detail/remote.hpp"

namespace vorl::net {

namespace {

// Decodes one UTF-8 character at `at` (the text is valid: the wire reader checked it).
char32_t next_char(std::string_view s, std::size_t& at) {
    const auto b = static_cast<unsigned char>(s[at]);
    // The lead byte tells how many continuation bytes follow, and each of them adds six bits. For
    // 0xC3 0xA9, extra is 1, c starts at 3 and becomes 3 * 64 + 41 = 0xE9.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    std::size_t i = at + 1;
    for (; extra > 0 && i < s.size(); --extra, ++i)
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    at = i;
    return c;
}

bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// The White_Space property.
bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::uint64_t id_of(engine::Entity e) {
    return e.bits();
}

engine::Entity entity_of(std::uint64_t id) {
    return {static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(id >> 32)};
}

// Control characters are dropped without counting towards the limit of 20, which is in characters,
// not bytes. Trimming comes after the cut, so twenty spaces followed by "Bob" leave nothing and
// give "Player".
std::string sanitize_name(std::string_view name) {
    struct Piece {
        char32_t c;
        std::string_view bytes;
    };
    std::vector<Piece> kept;
    for (std::size_t at = 0; at < name.size() && kept.size() < 20;) {
        const std::size_t start = at;
        const char32_t c = next_char(name, at);
        if (!is_control(c)) kept.push_back({c, name.substr(start, at - start)});
    }
    std::size_t first = 0, last = kept.size();
    while (first < last && is_space(kept[first].c)) ++first;
    while (last > first && is_space(kept[last - 1].c)) --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i) out += kept[i].bytes;
    return out.empty() ? "Player" : out;
}

// The result joins `taken`, so later calls with the same list avoid it too. With "Ann" and "Ann 2"
// taken, another "Ann" becomes "Ann 3". The suffix can take a name past the 20 characters of
// sanitize_name.
std::string unique_name(const std::string& name, std::vector<std::string>& taken) {
    std::string out = name;
    for (std::uint64_t n = 2; std::find(taken.begin(), taken.end(), out) != taken.end(); ++n)
        out = name + " " + std::to_string(n);
    taken.push_back(out);
    return out;
}

std::vector<std::uint32_t> known_items(const std::vector<std::int32_t>& ids,
                                       const actor::ActorData& data) {
    std::vector<std::uint32_t> kept;
    for (std::int32_t id : ids) {
        // Tested before the cast to unsigned, where -1 would turn into 4294967295 and be looked up
        // as an id.
        if (id <= 0) continue;
        const actor::ItemDef* item = data.catalogue.item(static_cast<std::uint32_t>(id));
        if (!item || !item->weapon || !item->mesh_name) continue;
        if (!data.catalogue.weapon_model(lower(*item->mesh_name))) continue;
        kept.push_back(static_cast<std::uint32_t>(id));
    }
    return kept;
}

Placement choose_spawn(const std::vector<level::SpawnPoint>& points,
                       const std::vector<glm::vec3>& occupied) {
    if (points.empty()) return {};
    const level::SpawnPoint* best = nullptr;
    float best_distance = -1.0f;
    for (const level::SpawnPoint& p : points) {
        float nearest = std::numeric_limits<float>::infinity();
        for (const glm::vec3& at : occupied)
            nearest = std::min(nearest, glm::length(p.position - at));
        // The point whose nearest character is farthest wins. With characters at 0 and 10 on a
        // line, a point at 4 scores 4 and beats one at 13, which scores 3. Equal scores go to the
        // later point, so with nobody about, when all score infinity, the last one is taken.
        if (nearest >= best_distance) {
            best = &p;
            best_distance = nearest;
        }
    }
    return {best->position + glm::vec3(0.0f, 0.1f, 0.0f), game::heading_of(best->direction)};
}

glm::vec3 bounded_position(glm::vec3 from, glm::vec3 wanted, float reach,
                           const col::MapCollision* map) {
    glm::vec3 step = wanted - from;
    const float length = glm::length(step);
    // From 0 to a wanted 30 with a reach of 10, the step is scaled by 10 / 30 and ends at 10. The
    // test for a length above zero keeps the division from a zero divisor.
    glm::vec3 to = length > reach && length > 0.0f ? from + step * (reach / length) : wanted;
    if (map && map->box_min.x <= map->box_max.x) {
        // Room to stand on the edge and to fall a while below the lowest floor.
        const glm::vec3 low = map->box_min - glm::vec3(2.0f, 60.0f, 2.0f);
        const glm::vec3 high = map->box_max + glm::vec3(2.0f, 20.0f, 2.0f);
        // The box has the last word: when `from` lies outside it, the result can be farther than
        // `reach` from there.
        to = glm::clamp(to, low, high);
    }
    return to;
}

game::Intent intent_of(const Record& record, const game::Loadout& loadout) {
    game::Intent intent = record.intent;
    intent.pitch = std::clamp(intent.pitch, -1.3f, 1.3f);
    // The record's hand is the one source of a switch, so whatever its intent held is cleared
    // first. No switch is set for the hand already in use or for an index past the loadout: with
    // three weapons, 3 is ignored.
    intent.switch_to.reset();
    if (record.hand != loadout.current && record.hand < loadout.weapons.size())
        intent.switch_to = record.hand;
    return intent;
}

}  // namespace vorl::net
