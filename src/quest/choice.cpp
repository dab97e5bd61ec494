// The names under which quests are offered and found, the special scenario of a pair of
// sacrificed items, and the choice of a launch's scenario with its sacrifice, item and level
// checks.
#include <algorithm>
#include <memory>

#include "engine/log.hpp"
#include "profile/profile.hpp"
#include "quest/detail/names.hpp"
#include "quest/quest.hpp"

namespace vorl::quest {

namespace {

// Used both to offer a challenge and to find it again, so an offered label is always recognised by
// find_scenario. survival_label does the same for survival maps.
std::string challenge_label(const Challenge& c) {
    return engine::str("Challenge ", c.map_id);
}

std::string survival_label(const MapSet& m) {
    return "Survival " + m.title;
}

// Gives item lists a common form, so that they compare equal whatever their order or empty slots:
// {9, 0, 4} and {4, 9} both become {4, 9}. Duplicates are kept, so {4, 4} differs from {4}.
std::vector<std::uint32_t> sorted_non_zero(const std::vector<std::uint32_t>& ids) {
    std::vector<std::uint32_t> out;
    for (const std::uint32_t id : ids)
        if (id != 0) out.push_back(id);
    std::sort(out.begin(), out.end());
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view glue) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += glue;
        out += parts[i];
    }
    return out;
}

}  // namespace

// The order matters: scenario_choices falls back to the first label when neither the items nor the
// launch name a quest.
std::vector<std::string> scenario_labels(const QuestTables& tables) {
    std::vector<std::string> out;
    for (const Scenario& s : tables.scenarios) out.push_back(s.title);
    for (const Challenge& c : tables.challenges) out.push_back(challenge_label(c));
    for (const MapSet& m : tables.survival_maps) out.push_back(survival_label(m));
    return out;
}

// Tries scenarios, then challenges, then survival maps, and the first match wins: "12" means the
// scenario with id 12 if there is one, and only otherwise the challenge with map id 12. The result
// points into tables, which must outlive it.
std::optional<Found> find_scenario(const QuestTables& tables, std::string_view name) {
    const std::string key = lower(name);
    for (const Scenario& s : tables.scenarios)
        if (lower(s.title) == key || (s.id && std::to_string(*s.id) == key))
            return Found{QuestKind::Scenario, &s, nullptr, nullptr, s.title};
    for (const Challenge& c : tables.challenges)
        if (lower(challenge_label(c)) == key || std::to_string(c.map_id) == key)
            return Found{QuestKind::Challenge, nullptr, &c, nullptr, challenge_label(c)};
    for (const MapSet& m : tables.survival_maps)
        if (lower(survival_label(m)) == key)
            return Found{QuestKind::Survival, nullptr, nullptr, &m, survival_label(m)};
    return std::nullopt;
}

std::optional<std::string> scenario_item_names(const QuestTables& tables,
                                               const std::vector<std::uint32_t>& ids) {
    const std::vector<std::uint32_t> wanted = sorted_non_zero(ids);
    if (wanted.empty()) return std::nullopt;  // empty slots leave the player's own choice alone
    // Only scenarios with an id can be chosen by items, and the items must match exactly, with
    // none missing and none over.
    for (const Scenario& s : tables.scenarios)
        if (s.id && sorted_non_zero(s.items) == wanted) return s.title;
    return std::nullopt;
}

// Checks in a fixed order, and the first failure is the error returned: each sacrificed item, then
// the quest's name, the items it needs and last the player's level. Nothing is taken from owned
// here; the result lists what is to be spent.
engine::Result<ScenarioChoice> scenario_choices(const QuestTables& tables,
                                                const std::optional<std::string>& launch_name,
                                                std::array<std::uint32_t, 2> slots,
                                                const std::map<std::uint32_t, std::uint32_t>& owned,
                                                std::uint32_t player_level) {
    std::vector<std::uint32_t> sacrificed;
    for (const std::uint32_t id : slots)
        if (id != 0) sacrificed.push_back(id);
    for (const std::uint32_t id : sacrificed) {
        const auto item = tables.items.find(id);
        if (item == tables.items.end() || !item->second.sacrificable)
            return engine::Error(item_label(tables.items, id) + " cannot be sacrificed");
        // Counts over both slots, so the same item in each of them needs two owned: slots {7, 7}
        // with one 7 in owned is refused.
        const auto n = static_cast<std::uint32_t>(std::count(slots.begin(), slots.end(), id));
        const auto have = owned.find(id);
        if ((have == owned.end() ? 0u : have->second) < n)
            return engine::Error(
                engine::str("you do not have ", item_label(tables.items, id), " x", n));
    }

    // Items that select a special scenario override the launch's name. Other items leave that name
    // in force.
    std::optional<std::string> name = scenario_item_names(tables, sacrificed);
    if (!name) name = launch_name;
    if (!name) {
        const std::vector<std::string> labels = scenario_labels(tables);
        if (labels.empty()) return engine::Error("the quest tables hold no quest");
        name = labels.front();
    }
    const std::optional<Found> found = find_scenario(tables, *name);
    if (!found) return engine::Error("unknown scenario " + profile::quoted(*name));

    std::vector<std::uint32_t> required;
    std::uint32_t level_needed = 0;
    switch (found->kind) {
        case QuestKind::Scenario: {
            const Scenario& s = *found->scenario;
            // A scenario with an id needs its own item list and sets no level. One without an id
            // takes the default item of the first sacrifice row with its ql, and that item's level
            // becomes the level needed.
            if (s.id) {
                for (const std::uint32_t id : s.items)
                    if (id != 0) required.push_back(id);  // an empty item line asks for nothing
                break;
            }
            for (const SacrificeRow& row : tables.sacrifices) {
                // Rows without a default item are passed over, so a later row with the same ql can
                // still supply one. If none does, the scenario needs no item.
                if (row.ql != s.ql || row.default_item_id == 0) continue;
                required = {row.default_item_id};
                const auto item = tables.items.find(row.default_item_id);
                if (item != tables.items.end()) level_needed = item->second.level;
                break;
            }
            break;
        }
        case QuestKind::Challenge:
            level_needed = found->challenge->level_limit;
            break;
        case QuestKind::Survival:
            break;
    }

    // Works on a copy and removes each item as it is matched, so one sacrifice can't meet two
    // needs: {7, 7} required with a single 7 in the slots fails on the second round.
    std::vector<std::uint32_t> left = sacrificed;
    for (const std::uint32_t id : required) {
        const auto it = std::find(left.begin(), left.end(), id);
        if (it == left.end())
            return engine::Error(*name + " needs " +
                                 joined(collect_item_labels(required, tables.items), " + "));
        left.erase(it);
    }
    if (player_level < level_needed)
        return engine::Error(engine::str(*name, " needs level ", level_needed));
    // Only the required items are reported as spent. An extra item in a slot passes the checks but
    // isn't on the list.
    return ScenarioChoice{*name, required};
}

menu::QuestTables menu_tables(QuestTables tables) {
    // Both callbacks below hold this shared pointer, so the tables live as long as either of them,
    // and copying the result doesn't copy the tables again for the callbacks.
    auto shared = std::make_shared<const QuestTables>(std::move(tables));
    menu::QuestTables out;
    out.items = shared->items;
    out.labels = scenario_labels(*shared);
    // A row is listed if either special item is set, so one of the two ids passed on may still be
    // 0.
    for (const SacrificeRow& row : shared->sacrifices)
        if (row.special_item_id1 != 0 || row.special_item_id2 != 0)
            out.sacrifices.push_back({engine::str("level ", row.ql, " quest"), row.special_item_id1,
                                      row.special_item_id2});
    // Runs the same checks as scenario_choices and turns its error into the message shown, so the
    // menu and any other caller agree on what is allowed.
    out.check = [shared](const std::optional<std::string>& name, std::array<std::uint32_t, 2> slots,
                         const std::map<std::uint32_t, std::uint32_t>& owned, std::uint32_t level) {
        menu::QuestCheck check;
        auto choice = scenario_choices(*shared, name, slots, owned, level);
        if (!choice) {
            check.message = choice.error().text;
            return check;
        }
        check.ok = true;
        check.key = std::move(choice->name);
        check.spends = std::move(choice->spent);
        return check;
    };
    out.scenario_of_items = [shared](std::array<std::uint32_t, 2> slots) {
        return scenario_item_names(*shared, {slots[0], slots[1]});
    };
    return out;
}

// A failed load becomes an empty result and its error text is dropped here.
std::optional<menu::QuestTables> read_menu_tables(const pex::Index& data) {
    auto tables = load_quest_tables(data);
    if (!tables) return std::nullopt;
    return menu_tables(std::move(*tables));
}

}  // namespace vorl::quest
