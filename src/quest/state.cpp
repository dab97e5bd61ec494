// The running quest: its construction from the plan and the item tables, the start of the first
// sector, and the queue of a sector's NPCs placed at the map's spawn dummies.
#include <algorithm>
#include <cmath>

#include "col/col.hpp"
#include "engine/log.hpp"
#include "game/angles.hpp"
#include "game/random.hpp"
#include "level/level.hpp"
#include "map/map.hpp"
#include "quest/detail/names.hpp"
#include "quest/detail/systems.hpp"

namespace vorl::quest {

// Moves the shared generator one step and folds the new state into 0 to n - 1; with a state of 17
// and n of 5 it returns 2. n must not be 0, because the remainder would then divide by zero. Each
// draw changes the state for the next, so adding or moving a call alters what later draws give.
std::uint32_t Quest::draw_below(std::uint32_t n) {
    rng = game::xorshift(rng);
    return rng < n ? rng : rng % n;
}

float Quest::fraction() {
    rng = game::xorshift(rng);
    return game::unit_of(rng);
}

// Returns the first failure and a Quest only when both tables and every sector pass. The texts go
// through read_quest_data and read_drop_table, and file names are put in front of read errors so
// that the message tells which table failed.
engine::Result<Quest> load_item_tables(const pex::Index& data, const QuestTables& tables,
                                       QuestPlan plan, std::uint32_t bots, std::uint32_t seed) {
    // A dice value of 0 stands for a plan without a roll, so nothing is announced.
    if (plan.dice != 0)
        engine::print("quest", "dice roll ", plan.dice, " of 6: ", plan.name, " over ",
                      plan.sectors.size(), " sectors");

    Quest q;
    auto world_text = pex::read_to_string(data, "system/worlditem.xml");
    if (!world_text)
        return engine::Error(world_text.error().kind,
                             "system/worlditem.xml: " + world_text.error().text);
    auto world_doc = read_quest_data(*world_text, "system/worlditem.xml");
    if (!world_doc) return world_doc.error();
    read_world_items(*world_doc, q.world_items);
    auto drop_text = pex::read_to_string(data, "system/droptable.xml");
    if (!drop_text)
        return engine::Error(drop_text.error().kind,
                             "system/droptable.xml: " + drop_text.error().text);
    auto drops = read_drop_table(*drop_text);
    if (!drops) return drops.error();
    q.drop_table = std::move(*drops);
    // Every sector's map and collision now, not at the change into it.
    for (std::size_t i = 0; i < plan.sectors.size(); ++i) {
        const std::string& name = plan.sectors[i].map;
        const auto path = map::find_map(data, name);
        if (!path)
            return engine::Error(
                engine::str(plan.name, ": sector ", i + 1, ": no map named ", name));
        if (!pex::index_contains(data, *path + ".col"))
            return engine::Error(
                engine::str(plan.name, ": sector ", i + 1, ": ", *path, " has no collision"));
    }

    // The plan is moved only here: the sector loop and its error messages still read its name and
    // sectors.
    q.plan = std::move(plan);
    q.ranged_ids = tables.ranged_ids;
    q.items = tables.items;
    // Setting the lowest bit keeps the state from being 0, a value xorshift can't leave. Seeds 6
    // and 7 therefore both start from 7.
    q.rng = seed | 1u;
    // The party is one more than the bots. At the largest 32-bit value the sum would wrap to 0, so
    // that value is kept as it is.
    q.party = bots >= 0xFFFFFFFFu ? bots : bots + 1;
    return q;
}

namespace {

struct Point {
    glm::vec3 pos{0.0f};
    float yaw = 0.0f;
};

// Expects the name in lower case, as points_of passes it. The three fixed kinds match by prefix,
// so spawn_npc_melee_02 fits Melee, while a tag must match the whole rest of the name: tag a1
// takes spawn_npc_a1 but not spawn_npc_a10.
bool fits(const SpawnSpot& spot, const std::string& name) {
    switch (spot.kind) {
        case SpawnSpot::Kind::Melee:
            return name.starts_with("spawn_npc_melee");
        case SpawnSpot::Kind::Range:
            return name.starts_with("spawn_npc_range");
        case SpawnSpot::Kind::Boss:
            return name.starts_with("spawn_npc_boss");
        case SpawnSpot::Kind::Tag:
            break;
    }
    return name == "spawn_npc_" + spot.tag;
}

// Looks for places in three steps of falling precision: dummies that fit the spot, then any dummy
// whose name starts with spawn_npc_, then the level's ordinary spawn points. The result is empty
// only if all three find nothing, and setup_sector has to handle that.
std::vector<Point> points_of(const SpawnSpot& spot, const level::Level& level) {
    std::vector<Point> out;
    for (const auto test : {0, 1}) {
        for (const map::Dummy& d : level.map.dummies) {
            const std::string name = lower(d.name);
            if (test == 0 ? fits(spot, name) : name.starts_with("spawn_npc_"))
                out.push_back({dummy_point(d), dummy_yaw(d)});
        }
        // Leaving after the first pass that found something keeps the fallback places from mixing
        // with fitting ones.
        if (!out.empty()) return out;
    }
    for (const level::SpawnPoint& p : level::spawn_points(level))
        out.push_back({p.position, game::heading_of(p.direction)});
    return out;
}

}  // namespace

glm::vec3 dummy_point(const map::Dummy& d) {
    return level::spawn_point_of(d).position;
}

float dummy_yaw(const map::Dummy& d) {
    // Both components are negated, so a direction of (0, -1) gives yaw 0 and (-1, 0) gives a
    // quarter turn.
    return std::atan2(-d.direction.x, -d.direction.y);
}

// Builds the whole queue for the current sector and replaces the old one, then resets the phase
// and its timers, so it serves the first sector and any later one alike.
void setup_sector(Quest& quest, const level::Level& level) {
    const SectorPlan& plan = quest.current();
    // Holds pointers into the plan's groups, so plan.npcs must not change while they are in use.
    // Two passes put the bosses first and keep the plan's order within each half.
    std::vector<const NpcGroup*> order;
    for (const NpcGroup& g : plan.npcs)
        if (g.spot.kind == SpawnSpot::Kind::Boss) order.push_back(&g);
    for (const NpcGroup& g : plan.npcs)
        if (g.spot.kind != SpawnSpot::Kind::Boss) order.push_back(&g);

    std::vector<game::SpawnNpc> queue;
    for (const NpcGroup* g : order) {
        std::vector<Point> points = points_of(g->spot, level);
        // Skipping the group here also protects the remainder by points.size() further down from a
        // division by zero.
        if (points.empty()) {
            if (g->count > 0)
                engine::warn("quest", "no place for ", g->count, " NPCs ", g->npc, " on ", plan.map,
                             ": skipped");
            continue;
        }
        // A Fisher-Yates shuffle from the end: draw_below(m) gives 0 to m - 1, so a point may also
        // stay where it is. A single point needs no draw.
        for (std::size_t m = points.size(); m >= 2; --m)
            std::swap(points[m - 1], points[quest.draw_below(static_cast<std::uint32_t>(m))]);
        // With the flag set, health follows the party size against the planned players: 3 in a
        // party for a plan of 4 give 0.75. The lower bound of 1 avoids dividing by zero.
        const float hp_scale = g->adjustplayernum
                                   ? static_cast<float>(quest.party) /
                                         static_cast<float>(std::max(quest.plan.players, 1u))
                                   : g->health_factor;
        const std::uint32_t count = std::min(g->count, kMaxGroupCount);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Points are reused in turn when there are more NPCs than places, and each lap moves
            // 0.7 along x so that they don't share one spot. With 2 points, the fifth NPC (i = 4)
            // gets point 0 on lap 2, shifted by 1.4.
            const Point& p = points[i % points.size()];
            const auto lap = static_cast<float>(i / points.size());
            game::SpawnNpc s;
            s.npc = g->npc;
            s.drop_table = g->drop;
            s.pos = glm::vec3(p.pos.x + 0.7f * lap, p.pos.y + 0.05f, p.pos.z);
            s.yaw = p.yaw;
            s.hp_scale = hp_scale;
            s.route = 0;
            s.team = 255;
            s.boss = g->spot.kind == SpawnSpot::Kind::Boss;
            queue.push_back(std::move(s));
        }
    }
    // Turns the order round, so the bosses, built first, end up at the back of the queue.
    std::reverse(queue.begin(), queue.end());
    quest.queue = std::move(queue);
    quest.phase = QuestPhase::Banner;
    quest.phase_time = 0.0f;
    quest.spawn_gap = 0.0f;
    quest.wave_time = 0.0f;
    engine::print("quest", "sector ", quest.sector + 1, "/", quest.plan.sectors.size(), " ",
                  plan.map, " (", quest.queue.size(), " NPCs queued)");
}

// The started flag lets the set-up happen once; a repeated run returns before it could refill the
// queue or reset the phase.
void start(ResMut<Quest> quest, ResMut<session::Rules> rules, Res<level::Level> level) {
    if (quest->started) return;
    quest->started = true;
    rules->respawn_time = 1000000.0f;
    setup_sector(*quest, *level);
}

// Takes one piece from the profile for each listed id, so an id listed twice costs two. Ids the
// profile doesn't hold are passed over, and without a profile the list is emptied with nothing
// deducted.
void spend(ResMut<Spent> spent, OptResMut<profile::Profile> profile) {
    if (spent.get().items.empty()) return;
    if (profile) {
        std::map<std::uint32_t, std::uint32_t>& held = profile->quest_items;
        for (const std::uint32_t id : spent.get().items) {
            const auto it = held.find(id);
            if (it == held.end()) continue;
            // The last piece removes the entry, so no count of 0 is left behind and the unsigned
            // count can't wrap.
            if (it->second <= 1)
                held.erase(it);
            else
                --it->second;
        }
    }
    // The post-start set-up runs again at every sector change.
    spent->items.clear();
}

}  // namespace vorl::quest
