#pragma once
// The quest mode: its tables (map sets, scenarios, challenges, the sacrifice table, the NPC id
// sets and the quest items), the choice of a scenario, the NPC groups of a sector and the plan of
// the sectors a quest plays.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/app.hpp"
#include "engine/result.hpp"
#include "game/game.hpp"
#include "menu/menu.hpp"
#include "pex/pex.hpp"

namespace pugi {
class xml_node;
}

namespace vorl::quest {

// ---- the tables --------------------------------------------------------------------------------

struct Link {
    std::string name;                  // the portal that leads on
    std::vector<std::string> targets;  // titles of the sectors it leads to
};

struct Sector {
    std::string title;  // the sector's map name, and what links point at
    std::vector<Link> links;
    std::uint32_t id = 0;
    std::uint32_t melee_spawn = 0;
    std::uint32_t range_spawn = 0;
};

struct MapSet {
    std::string title;
    std::vector<Sector> sectors;
};

struct NpcRate {
    std::string npcid;
    float rate = 0.0f;
};

// The wave spawner of a key sector.
struct Jaco {
    std::vector<NpcRate> npcs;
    std::uint32_t count = 0;
    float tick = 0.0f;  // read as an integer
    std::uint32_t max_npc = 0;
};

struct ScenarioMap {
    std::vector<std::string> npc_sets;
    std::optional<std::string> key_npc;
    std::optional<Jaco> jaco;
    std::uint32_t dice = 0;
    std::uint32_t key_sector = 0;
};

// A scenario with an id is a special scenario, one without a standard scenario.
struct Scenario {
    std::string title;
    std::string mapset;
    std::vector<std::uint32_t> items;  // its sacrifice items
    std::vector<ScenarioMap> maps;
    std::optional<std::uint32_t> id;
    std::uint32_t ql = 0;
    std::uint32_t xp = 0;
    std::uint32_t bp = 0;
};

struct Spawn {
    std::string postag;  // "boss" or the tag of a spawn dummy
    std::string actor;   // the NPC id
    std::string drop;    // the drop set
    std::uint32_t num = 0;
    bool adjustplayernum = false;
};

struct ChallengeSector {
    std::string map;
    std::uint32_t xp = 0;
    std::uint32_t bp = 0;
    std::vector<Spawn> spawns;
};

struct Challenge {
    std::vector<ChallengeSector> sectors;
    std::uint32_t map_id = 0;
    std::uint32_t reward_item = 0;
    std::uint32_t players = 0;
    std::uint32_t level_limit = 0;
    std::uint32_t good_time_sec = 0;
};

struct SacrificeRow {
    std::string significant_npc;
    std::uint32_t special_item_id1 = 0;
    std::uint32_t special_item_id2 = 0;
    std::uint32_t ql = 0;
    std::uint32_t default_item_id = 0;
};

// The quest items are the menu's records: one reader serves the menu and the quest.
using QuestItem = menu::QuestItem;
using QuestItems = menu::QuestItems;

struct QuestTables {
    std::vector<MapSet> quest_maps;
    std::vector<MapSet> survival_maps;
    std::vector<Scenario> scenarios;
    std::vector<Challenge> challenges;
    std::vector<SacrificeRow> sacrifices;
    std::set<std::string> npc_ids;
    std::set<std::string> ranged_ids;  // offensetype "2"
    std::set<std::string> boss_ids;    // grade "boss"
    QuestItems items;
};

// The attribute as an unsigned 32-bit number ("+" allowed, digits only); 0 when absent or not one.
std::uint32_t xml_attr_u32(const pugi::xml_node& element, const char* name);
// The attribute's text, empty when absent.
std::string xml_attr_string(const pugi::xml_node& element, const char* name);

// A quest table's text parsed; a parse error begins with the table's path, `file`.
engine::Result<pex::XmlDoc> read_quest_data(std::string_view text, std::string_view file);
// The map sets of system/questmap.xml or system/survivalmap.xml, the one named by `file`.
engine::Result<std::vector<MapSet>> read_map_sets(std::string_view text, std::string_view file);
// The tables of system/sacrificetable.xml, system/scenario.xml and system/scenario2.xml.
engine::Result<std::vector<SacrificeRow>> read_sacrifices(std::string_view text);
engine::Result<std::vector<Scenario>> read_scenarios(std::string_view text);
engine::Result<std::vector<Challenge>> read_challenges(std::string_view text);

struct NpcIds {
    std::set<std::string> all;
    std::set<std::string> ranged;
    std::set<std::string> bosses;
};
// The ids of system/npc.xml.
engine::Result<NpcIds> read_npc_ids(std::string_view npc_text);

// The eight tables of the data set, or the first read or parse error.
engine::Result<QuestTables> load_quest_tables(const pex::Index& data);

// The item's name, or "item {id}".
std::string item_label(const QuestItems& items, std::uint32_t id);
std::vector<std::string> collect_item_labels(const std::vector<std::uint32_t>& ids,
                                             const QuestItems& items);

// ---- the choice of a scenario
// --------------------------------------------------------------------

enum class QuestKind : std::uint8_t { Scenario, Challenge, Survival };

struct Found {
    QuestKind kind = QuestKind::Scenario;
    const Scenario* scenario = nullptr;
    const Challenge* challenge = nullptr;
    const MapSet* survival = nullptr;
    std::string label;
};

struct ScenarioChoice {
    std::string name;
    std::vector<std::uint32_t> spent;
};

// Every scenario's title, "Challenge {map_id}", "Survival {title}", in that order.
std::vector<std::string> scenario_labels(const QuestTables& tables);
// The first quest the name denotes (letter case ignored; also a special scenario's or a
// challenge's number).
std::optional<Found> find_scenario(const QuestTables& tables, std::string_view name);
// The title of the first special scenario whose non-empty sacrifice items equal the non-empty ids;
// none when no id is given.
std::optional<std::string> scenario_item_names(const QuestTables& tables,
                                               const std::vector<std::uint32_t>& ids);
// The scenario of a launch and the items it spends, or why it may not be played.
engine::Result<ScenarioChoice> scenario_choices(const QuestTables& tables,
                                                const std::optional<std::string>& launch_name,
                                                std::array<std::uint32_t, 2> slots,
                                                const std::map<std::uint32_t, std::uint32_t>& owned,
                                                std::uint32_t player_level);

// The tables as the menu's quest page uses them: the quest items, the labels, a sacrifice record
// per table row that names a pair of items (its text the quest level the pair draws), and the
// launch check and the sacrifice look-up over a shared copy of the tables.
menu::QuestTables menu_tables(QuestTables tables);
// The menu's quest tables of the data set; none when its quest tables cannot be read.
std::optional<menu::QuestTables> read_menu_tables(const pex::Index& data);

// ---- the NPC groups of a sector ----------------------------------------------------------------

struct SpawnSpot {
    enum class Kind : std::uint8_t { Melee, Range, Boss, Tag };
    Kind kind = Kind::Melee;
    std::string tag;  // with Tag
    bool operator==(const SpawnSpot&) const = default;
};

struct NpcGroup {
    std::string npc;
    std::string drop;
    SpawnSpot spot;
    std::uint32_t count = 0;
    float health_factor = 1.0f;
    bool adjustplayernum = false;
};

// Quest levels above this are played as this level; groups of data hold at most kMaxGroupCount.
inline constexpr std::uint32_t kMaxQuestLevel = 99;
inline constexpr std::uint32_t kMaxGroupCount = 64;

// The NPC id an NPC set name stands for ("G12" is 22, "S05" is 175), or none.
std::optional<std::string> npc_set_id(std::string_view set_name);
// Draws 2q + 8 NPCs (q + 4 besides a key NPC) from the sets, stepping `rng`.
std::vector<NpcGroup> draw_npc_groups(const QuestTables& tables,
                                      const std::vector<std::string>& set_names,
                                      std::uint32_t quest_level,
                                      const std::optional<std::string>& key_npc,
                                      std::uint32_t& rng);
std::vector<NpcGroup> spawn_groups(const std::vector<Spawn>& spawns);

// ---- the plan ----------------------------------------------------------------------------------

inline constexpr std::uint32_t kNoLimit = 4294967295u;

struct SectorPlan {
    std::string map;  // lower case
    std::vector<NpcGroup> npcs;
    std::optional<std::string> link;
    std::optional<Jaco> jaco;
    std::uint32_t melee_spawn = 0;
    std::uint32_t range_spawn = 0;
    std::uint32_t xp = 0;
    std::uint32_t bp = 0;
};

struct QuestPlan {
    std::string name;
    std::vector<SectorPlan> sectors;
    std::uint32_t xp = 0;
    std::uint32_t bp = 0;
    std::uint32_t ql = 0;
    std::uint32_t players = 1;
    std::uint32_t reward_item = 0;
    std::uint32_t dice = 0;
    std::uint32_t good_time_sec = 0;
};

// The sectors a named quest plays, or why the tables do not allow it.
engine::Result<QuestPlan> check_tables(const QuestTables& tables, std::string_view name,
                                       std::optional<std::uint32_t> dice, std::uint32_t seed);

// ---- world items and the drop table -------------------------------------------------------------

// What a named world item gives: kind 0 health, 1 armour, 2 ammunition.
struct WorldItemInfo {
    std::uint8_t kind = 0;
    std::uint32_t amount = 0;
};
using WorldItems = std::unordered_map<std::string, WorldItemInfo>;

struct DropEntry {
    std::string id;  // a world item's short name ("hp1") or a quest item's number
    float rate = 0.0f;
    std::uint32_t rent_period = 0;
};
// The item lists of a drop set by quest level (ordered, so "any list" is always the same one).
using DropSet = std::map<std::uint32_t, std::vector<DropEntry>>;
using DropTable = std::unordered_map<std::string, DropSet>;

// The text of the first child element `tag` when that child's first child is text.
std::optional<std::string> xml_child_text(const pugi::xml_node& element, const char* tag);
// The WORLDITEM elements with a kind, a name and an amount; a later name replaces an earlier.
void read_world_items(const pex::XmlDoc& doc, WorldItems& out);
// The drop sets of system/droptable.xml.
engine::Result<DropTable> read_drop_table(std::string_view text);

struct Dropped {
    std::string id;
    std::uint32_t rent_period = 0;
};
// The entry of the set's list for the quest level (or the nearest level below it, else level 0,
// else the first list) whose running sum of rates first exceeds r.
std::optional<Dropped> roll_drop(const DropSet& set, std::uint32_t level, float r);

// ---- the running quest -------------------------------------------------------------------------

enum class QuestPhase : std::uint8_t { Banner = 0, Fight = 1, Portal = 2, Cleared = 3, Failed = 4 };

inline constexpr std::uint8_t kNeverPlaced = 255;

struct Quest {
    QuestPlan plan;
    std::vector<game::SpawnNpc> queue;                            // the last is sent first
    std::vector<std::pair<std::uint32_t, std::uint32_t>> loot;    // (item id, count)
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rented;  // (item id, rent period)
    std::string banner;
    // A pick-up's notice, shown over the fight for `notice_time` more seconds.
    std::string notice;
    float notice_time = 0.0f;
    std::uint64_t placed_sector = 0;
    std::uint8_t placed_phase = kNeverPlaced;
    DropTable drop_table;
    std::set<std::string> ranged_ids;
    WorldItems world_items;
    QuestItems items;
    std::uint64_t sector = 0;
    float phase_time = 0.0f;
    float spawn_gap = 0.0f;
    float wave_time = 0.0f;
    std::uint32_t kills = 0;
    std::uint32_t rng = 1;  // never 0
    std::uint32_t party = 1;
    float dead_time = 0.0f;
    float elapsed = 0.0f;
    bool change = false;
    bool started = false;
    QuestPhase phase = QuestPhase::Banner;

    // One step of the generator: a draw below n (n > 0), or a fraction in [0, 1).
    std::uint32_t draw_below(std::uint32_t n);
    float fraction();
    const SectorPlan& current() const { return plan.sectors[sector]; }
};

// The running quest of a plan: the world-item and drop tables read, every sector's map and
// collision found; or the first error.
engine::Result<Quest> load_item_tables(const pex::Index& data, const QuestTables& tables,
                                       QuestPlan plan, std::uint32_t bots, std::uint32_t seed);

// ---- components and the plugin
// -------------------------------------------------------------------

// The portal of a cleared sector.
struct Portal {};

// An item dropped by a killed NPC.
struct Drop {
    std::optional<std::uint32_t> quest_item;  // none for a world item
    std::uint32_t rent_period = 0;
    float rest_height = 0.0f;  // m; the drop bobs around it
};

// The banner text entity, and the seconds since its text last changed (held at 0.15).
struct Banner {};
struct BannerFade {
    float seconds = 0.0f;
};

// The quest items the chosen scenario spends, kept with the loaded match.
struct Spent {
    std::vector<std::uint32_t> items;
};

// The set of the quest's frame systems.
struct QuestSystems {};

// The quest's start in the match's post-start set-up, and its group of frame systems; all gated
// on the running quest. Also the quest step of the match loading.
struct QuestPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::quest
