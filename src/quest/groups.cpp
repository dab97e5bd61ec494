// The NPC groups of a sector: drawn at random from the NPC sets of a scenario map, or copied from
// the spawns of a challenge sector.
#include <algorithm>

#include "engine/number.hpp"
#include "game/random.hpp"
#include "quest/quest.hpp"

namespace vorl::quest {

// Turns the NPC sources of a sector into groups, each one NPC id with a count and a spawn spot. A
// set name becomes an id through its letter, whether its second character is 0, and the number
// after that: S05 gives 170 + 5 = 175. The random draw converts each set name this way and steps
// the caller's generator, so its groups depend on the state passed in, while copied spawns use no
// randomness.
std::optional<std::string> npc_set_id(std::string_view set_name) {
    if (set_name.size() < 3) return std::nullopt;
    const char digit = set_name[1];
    if (digit < '0' || digit > '9') return std::nullopt;
    std::uint64_t offset = 0;
    switch (set_name[0]) {
        case 'G':
            offset = digit == '0' ? 150 : 10;
            break;
        case 'K':
            offset = digit == '0' ? 160 : 20;
            break;
        case 'P':
            offset = 40;
            break;
        case 'S':
            offset = digit == '0' ? 170 : 30;
            break;
        default:
            return std::nullopt;
    }
    const auto number = engine::parse_u32(set_name.substr(2));
    if (!number) return std::nullopt;
    return std::to_string(*number + offset);
}

std::vector<NpcGroup> draw_npc_groups(const QuestTables& tables,
                                      const std::vector<std::string>& set_names,
                                      std::uint32_t quest_level,
                                      const std::optional<std::string>& key_npc,
                                      std::uint32_t& rng) {
    const std::uint32_t q = std::min(quest_level, kMaxQuestLevel);
    std::vector<std::string> candidates;
    for (const std::string& name : set_names) {
        // Ids graded as bosses are never drawn. A set named twice stays in the list twice and is
        // drawn twice as often.
        auto id = npc_set_id(name);
        if (id && tables.npc_ids.count(*id) && !tables.boss_ids.count(*id))
            candidates.push_back(std::move(*id));
    }
    std::vector<NpcGroup> out;
    std::uint32_t draws = 2 * q + 8;
    if (key_npc) {
        out.push_back({*key_npc, "", {SpawnSpot::Kind::Boss, ""}, 1, 1.0f, false});
        // Level 3 gives 2 * 3 + 8 = 14 draws, or 7 beside a key NPC, which is not counted among
        // them.
        draws /= 2;
    }
    if (candidates.empty()) return out;
    std::vector<std::pair<std::string, std::uint32_t>> tally;
    for (std::uint32_t i = 0; i < draws; ++i) {
        // The state must not be 0 on entry: xorshift maps 0 to itself, and each draw would pick
        // the first candidate.
        rng = game::xorshift(rng);
        const std::string& id = candidates[rng % candidates.size()];
        auto it =
            std::find_if(tally.begin(), tally.end(), [&](const auto& t) { return t.first == id; });
        if (it != tally.end())
            ++it->second;
        else
            tally.push_back({id, 1});
    }
    // Levels 0 and 1 both give 1.0, level 5 gives 2.0.
    const float health = q == 0 ? 1.0f : 1.0f + 0.25f * static_cast<float>(q - 1);
    for (auto& [id, n] : tally) {
        const SpawnSpot spot{
            tables.ranged_ids.count(id) ? SpawnSpot::Kind::Range : SpawnSpot::Kind::Melee, ""};
        out.push_back({id, "", spot, n, health, false});
    }
    return out;
}

std::vector<NpcGroup> spawn_groups(const std::vector<Spawn>& spawns) {
    std::vector<NpcGroup> out;
    out.reserve(spawns.size());
    for (const Spawn& s : spawns) {
        const SpawnSpot spot = s.postag == "boss" ? SpawnSpot{SpawnSpot::Kind::Boss, ""}
                                                  : SpawnSpot{SpawnSpot::Kind::Tag, s.postag};
        // A count of 0 still yields a group, so groups and spawns match one for one.
        out.push_back(
            {s.actor, s.drop, spot, std::min(s.num, kMaxGroupCount), 1.0f, s.adjustplayernum});
    }
    return out;
}

}  // namespace vorl::quest
