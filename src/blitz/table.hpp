#pragma once
// The blitzkrieg table: every setting of the mode, read once per match from the whole text of
// system/blitzkrieg.xml. Only malformed XML and a missing section are errors; an absent or
// unparsable number reads as 0, an absent text as empty.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/result.hpp"

namespace vorl::blitz {

// A building zone; `dist` in metres.
struct Zone {
    float dist = 0;
    float reduce_damage_ratio = 0;
    float recovery_ap_hp_ratio = 0;
    float recovery_magazine_ratio = 0;
    float recovery_delay = 0;
};

struct Reinforcement {
    std::uint32_t barricade_count = 0;
    std::string state;
    bool alliance = false;
};

struct SpawnRow {
    std::string actor;
    std::uint64_t num = 0;
    std::uint32_t team = 0;
};

// `points` name map dummies, in the order of their attribute numbers.
struct Route {
    std::uint32_t id = 0;
    std::vector<std::string> points;
};

struct ActorHonor {
    float single = 0;
    float all = 0;
};

struct DpsDelay {
    float dps = 0;
    float delay = 0;
};

// Experience, bounty, medals.
struct MvpBonus {
    float exp = 0;
    float bounty = 0;
    float medals = 0;
};

// Upgrade slots, in the order of `Table::upgrade_values`.
inline constexpr std::size_t UPGRADE_SLOTS = 6;
inline constexpr std::size_t UPGRADE_LEVELS = 4;
using Levels = std::array<float, UPGRADE_LEVELS>;

struct Table {
    float start_honor = 0;
    float auto_inc_honor_sec = 0;
    float auto_inc_honor = 0;
    float first_kill_honor = 0;
    std::vector<float> leave_auto_inc_honor;
    float respawn_base_time = 0;
    float invincible_time = 0;
    float finish_delay_time = 0;
    float class_select_time = 0;

    float player_ap_hp = 0;
    float player_dps = 0;
    float npc_next_time = 0;
    float npc_max_count = 0;
    float npc_enhanced_ratio = 0;
    float building_damage_factor = 1;
    Zone barricade_zone;
    Zone radar_zone;

    Levels upgrade_cost{};
    std::array<Levels, UPGRADE_SLOTS> upgrade_values{};

    float honor_single = 0;
    float honor_assist = 0;
    float honor_single_total_div = 0;
    float honor_assist_total_div = 0;
    float honor_kill_delay = 0;
    float honor_assist_delay = 0;
    std::unordered_map<std::string, ActorHonor> honor_by_actor;
    std::unordered_map<std::string, DpsDelay> dps_delay;

    float honor_item_respawn_time = 0;
    std::vector<std::string> honor_item_actors;
    std::vector<Reinforcement> reinforcements;
    std::vector<SpawnRow> spawns;
    std::vector<Route> routes;

    std::unordered_map<std::string, std::unordered_map<std::string, float>> class_table;
    std::vector<std::pair<std::string, std::uint32_t>> class_book;

    float base_bounty = 0;
    float base_exp = 0;
    float min_time = 0;
    float min_honor = 0;
    float winner_medal = 0;
    float loser_medal = 0;
    float minute_bonus_medal = 0;
    float minute_bonus_medal_max = 0;
    MvpBonus win_mvp_bonus;
    MvpBonus lose_mvp_bonus;

    float event_view_time = 0;
    float event_delay_time = 0;
    float damaged_radar_cool_down = 0;
    std::string sound_benefit;
    std::string sound_loss;
    float help_view_time = 0;
    float help_dist = 0;
    float help_honor = 0;
    std::string help_sound;
};

// The whole file text in, the table or "blitzkrieg.xml: ..." out. Non-finite numbers read as 0.
engine::Result<Table> read_blitz_xml(std::string_view text);

// The attribute-number rules, shared with the rest of the mode: a decimal 32-bit float with
// Unicode white space trimmed (0 when it does not parse or is not finite), and its conversion to
// a count (truncated; negative or not a number gives 0, too large the maximum).
float table_number(std::string_view value);
std::uint32_t count_u32(float value);
std::uint64_t count_u64(float value);

}  // namespace vorl::blitz

namespace vorl::blitz {

// One of the nine classes: the name players see, the element name of its CLASS_TABLE row and,
// for the first six, a book name.
struct ClassName {
    std::string_view display;
    std::string_view tag;
    std::string_view book;  // empty: none
};

inline constexpr std::size_t CLASS_COUNT = 9;
inline constexpr std::array<ClassName, CLASS_COUNT> CLASS_NAMES = {{
    {"Gladiator", "GLADIATOR", "gladiator"},
    {"Duelist", "DUELIST", "duelist"},
    {"Incinerator", "INCINERATOR", "incinerator"},
    {"Combat Officer", "COMBATOFFICER", "combatofficer"},
    {"Assassin", "ASSASSIN", "assassin"},
    {"Terrorist", "TERRORIST", "terrorist"},
    {"Hunter", "HUNTER", ""},
    {"Slaughter", "SLAUGHTER", ""},
    {"Trickster", "TRICKSTER", ""},
}};

// The setting `name` of the class's CLASS_TABLE row; 0 for no class, no row or no such setting.
// A class index is below CLASS_COUNT.
float class_setting(const Table& table, std::optional<std::size_t> cls, std::string_view name);

}  // namespace vorl::blitz
