// The plan of a quest: the route of a scenario to its key sector, the sectors of a challenge or
// the ten stages of a survival run, each with its map, NPC groups, portal, limits and rewards.
#include <deque>

#include "engine/log.hpp"
#include "game/random.hpp"
#include "profile/profile.hpp"
#include "quest/detail/names.hpp"
#include "quest/quest.hpp"

namespace vorl::quest {

namespace {

using engine::Error;
using engine::Result;

// Builds the list of sectors a quest plays from the loaded tables. The entry point looks the name
// up and hands it to one of three planners: a scenario follows the shortest route to its key
// sector, a challenge copies its sectors in order, and a survival run follows first links for ten
// stages. Sectors are joined by title, ignoring letter case. Scenario and survival plans carry one
// generator through all their sectors, so the same tables, choice and seed give the same plan.
std::optional<std::size_t> sector_titled(const MapSet& set, std::string_view title) {
    for (std::size_t i = 0; i < set.sectors.size(); ++i)
        if (same_ignoring_case(set.sectors[i].title, title)) return i;
    return std::nullopt;
}

// Breadth-first from the first sector; the chain of sector indices up to `goal`, or empty.
std::vector<std::size_t> route_to(const MapSet& set, std::size_t goal) {
    // The first sector is marked seen at the start and so never gets a predecessor, which is what
    // ends the walk back from the goal. The set must hold at least one sector.
    std::vector<std::optional<std::size_t>> from(set.sectors.size());
    std::vector<bool> seen(set.sectors.size(), false);
    std::deque<std::size_t> open{0};
    seen[0] = true;
    while (!open.empty()) {
        const std::size_t at = open.front();
        open.pop_front();
        if (at == goal) {
            // Braces make a single element holding the index. The chain is gathered backwards: a
            // route 0, 1, 3 is collected as 3, 1, 0 and returned reversed.
            std::vector<std::size_t> chain{at};
            while (from[chain.back()]) chain.push_back(*from[chain.back()]);
            return {chain.rbegin(), chain.rend()};
        }
        for (const Link& link : set.sectors[at].links)
            for (const std::string& target : link.targets) {
                const auto next = sector_titled(set, target);
                // Marking a sector when it is queued, not when it is taken out, keeps the first
                // and shortest way to it and stops loops. Titles that match no sector are skipped.
                if (!next || seen[*next]) continue;
                seen[*next] = true;
                from[*next] = at;
                open.push_back(*next);
            }
    }
    return {};
}

std::string link_towards(const Sector& sector, const std::string& next_title) {
    for (const Link& link : sector.links)
        for (const std::string& target : link.targets)
            if (same_ignoring_case(target, next_title)) return link.name;
    // Without a matching target the first link stands in, and a sector with no links gives an
    // empty name.
    return sector.links.empty() ? std::string() : sector.links.front().name;
}

Result<QuestPlan> plan_scenario(const QuestTables& tables, const Scenario& s,
                                std::optional<std::uint32_t> dice, std::uint32_t seed) {
    const ScenarioMap* map = nullptr;
    if (dice) {
        for (const ScenarioMap& m : s.maps)
            if (m.dice == *dice) {
                map = &m;
                break;
            }
        if (!map) return Error(engine::str(s.title, ": no dice ", *dice));
    } else {
        if (s.maps.empty()) return Error(s.title + ": no maps");
        std::uint32_t h = seed * 0x9E3779B1u;
        // Xorshift would stay at 0 forever, so the lowest bit is set first. This pick has its own
        // state, so it does not shift the NPC draws below.
        h |= 1u;
        h = game::xorshift(game::xorshift(h));
        map = &s.maps[h % s.maps.size()];
    }
    const MapSet* set = nullptr;
    for (const MapSet& m : tables.quest_maps)
        if (m.title == s.mapset) {
            set = &m;
            break;
        }
    if (!set) return Error("no mapset " + s.mapset);
    std::optional<std::size_t> key;
    for (std::size_t i = 0; i < set->sectors.size(); ++i)
        if (set->sectors[i].id == map->key_sector) {
            key = i;
            break;
        }
    if (!key) return Error(engine::str(s.title, ": key sector ", map->key_sector));
    const std::vector<std::size_t> route = route_to(*set, *key);
    if (route.empty()) return Error(engine::str(s.title, ": no route to sector ", map->key_sector));

    QuestPlan plan;
    // Setting the lowest bit keeps the state from being 0. Each sector continues where the one
    // before stopped, so changing the number of draws in one changes those after it.
    std::uint32_t rng = seed | 1u;
    for (std::size_t i = 0; i < route.size(); ++i) {
        const Sector& sector = set->sectors[route[i]];
        const bool last = i + 1 == route.size();
        SectorPlan p;
        p.map = lower(sector.title);
        if (!last) p.link = link_towards(sector, set->sectors[route[i + 1]].title);
        p.npcs = draw_npc_groups(tables, map->npc_sets, s.ql,
                                 last ? map->key_npc : std::optional<std::string>(), rng);
        // The wave spawner is taken over only together with a key NPC, and only in the last
        // sector.
        if (last && map->key_npc) p.jaco = map->jaco;
        p.melee_spawn = sector.melee_spawn;
        p.range_spawn = sector.range_spawn;
        plan.sectors.push_back(std::move(p));
    }
    // Scenario rewards are set on the whole plan and the sectors keep 0; challenge and survival
    // plans fill in the xp and bp of each sector instead.
    plan.name = s.title;
    plan.xp = s.xp;
    plan.bp = s.bp;
    plan.ql = s.ql;
    plan.players = 1;
    plan.dice = map->dice;
    return plan;
}

Result<QuestPlan> plan_challenge(const Challenge& c, const std::string& label) {
    if (c.sectors.empty()) return Error(label + " has no sectors");
    QuestPlan plan;
    for (std::size_t i = 0; i < c.sectors.size(); ++i) {
        const ChallengeSector& s = c.sectors[i];
        SectorPlan p;
        p.map = lower(s.map);
        p.npcs = spawn_groups(s.spawns);
        // The last sector gets no link. The others use this fixed portal name, because challenge
        // sectors carry no links of their own.
        if (i + 1 < c.sectors.size()) p.link = "link01";
        p.melee_spawn = kNoLimit;
        p.range_spawn = kNoLimit;
        p.xp = s.xp;
        p.bp = s.bp;
        plan.sectors.push_back(std::move(p));
    }
    plan.name = label;
    plan.players = std::max(c.players, 1u);
    plan.reward_item = c.reward_item;
    plan.good_time_sec = c.good_time_sec;
    return plan;
}

Result<QuestPlan> plan_survival(const QuestTables& tables, const MapSet& set,
                                const std::string& label, std::uint32_t seed) {
    if (set.sectors.empty()) return Error(label + " has no sectors");
    QuestPlan plan;
    std::uint32_t rng = seed | 1u;
    std::size_t current = 0;
    for (std::uint32_t stage = 0; stage < 10; ++stage) {
        // The level rises every second stage: stages 0 and 1 play level 1, stages 8 and 9 level 5.
        const std::uint32_t q = stage / 2 + 1;
        const Scenario* scenario = nullptr;
        for (const Scenario& s : tables.scenarios)
            if (!s.id && s.ql == q && s.mapset == set.title) {
                scenario = &s;
                break;
            }
        // No standard scenario of this level uses the map set, so the first one of the level from
        // another set supplies the rewards.
        if (!scenario)
            for (const Scenario& s : tables.scenarios)
                if (!s.id && s.ql == q) {
                    scenario = &s;
                    break;
                }
        if (!scenario) return Error(engine::str("no standard quest level ", q, " for ", set.title));
        std::vector<std::string> names;
        if (scenario->mapset == set.title) {
            if (scenario->maps.empty()) return Error(scenario->title + ": no maps");
            names = scenario->maps.front().npc_sets;
        } else {
            // Level 1 gives the four names S11 to S14; from level 2 on there are five.
            for (std::uint32_t k = 1; k <= std::min(q + 3, 5u); ++k)
                names.push_back(engine::str("S", q, k));
        }
        const Sector& sector = set.sectors[current];
        std::optional<std::size_t> next;
        if (!sector.links.empty() && !sector.links.front().targets.empty())
            next = sector_titled(set, sector.links.front().targets.front());

        SectorPlan p;
        p.map = lower(sector.title);
        p.npcs = draw_npc_groups(tables, names, q, std::nullopt, rng);
        if (stage < 9 && !sector.links.empty()) p.link = sector.links.front().name;
        p.melee_spawn = sector.melee_spawn;
        p.range_spawn = sector.range_spawn;
        // Integer division drops the remainder, so 130 becomes 32.
        p.xp = scenario->xp / 4;
        p.bp = scenario->bp / 4;
        plan.sectors.push_back(std::move(p));
        // Every sector visited must lead on, the tenth included. Links may lead back to earlier
        // sectors, so a set can have fewer than ten.
        if (!next) return Error(set.title + ": sector " + sector.title + " links nowhere");
        current = *next;
    }
    plan.name = label;
    plan.ql = 3;
    plan.players = 1;
    return plan;
}

}  // namespace

Result<QuestPlan> check_tables(const QuestTables& tables, std::string_view name,
                               std::optional<std::uint32_t> dice, std::uint32_t seed) {
    const std::optional<Found> found = find_scenario(tables, name);
    // The error lists every known label, so a mistyped name can be corrected from the message.
    if (!found) {
        std::string known;
        for (const std::string& label : scenario_labels(tables))
            known += (known.empty() ? "" : ", ") + label;
        return Error("unknown scenario " + profile::quoted(name) + "; known: " + known);
    }
    switch (found->kind) {
        case QuestKind::Scenario:
            return plan_scenario(tables, *found->scenario, dice, seed);
        case QuestKind::Challenge:
            return plan_challenge(*found->challenge, found->label);
        case QuestKind::Survival:
            break;
    }
    // The dice value matters only to scenarios; here and for challenges it is ignored.
    return plan_survival(tables, *found->survival, found->label, seed);
}

}  // namespace vorl::quest
