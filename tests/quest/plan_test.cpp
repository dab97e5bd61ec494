// Choosing a scenario, drawing the NPC groups of a sector and planning the sectors of scenarios,
// challenges and survival runs, on small tables made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/random.hpp"
#include "quest/quest.hpp"

namespace vorl::quest {
namespace {

// Only items with the sacrifice flag may fill a slot, and level is the player level the choice is
// checked against. The default 0 lets any player spend the item; a 3, as on Small Skull, refuses a
// player of level 2.
QuestItem item(std::uint32_t id, std::string name, bool sacrifice, std::uint32_t level = 0) {
    QuestItem q;
    q.id = id;
    q.name = std::move(name);
    q.sacrificable = sacrifice;
    q.level = level;
    return q;
}

// Each sector gets the same limits of 3 melee and 2 range NPCs. Scenario plans carry these numbers
// over, while challenge plans replace them with kNoLimit, so the tests can tell the two paths
// apart.
Sector sector(std::string title, std::uint32_t id, std::vector<Link> links) {
    Sector s;
    s.title = std::move(title);
    s.id = id;
    s.links = std::move(links);
    s.melee_spawn = 3;
    s.range_spawn = 2;
    return s;
}

// Ruins: gate -> hall -> (crypt | tower); crypt is the key sector 3 of the scenarios.
QuestTables tables() {
    QuestTables t;
    // The gate's first link leads to a sector that does not exist, and link targets differ in case
    // from the sector titles. A planner that takes the first link or compares case exactly
    // therefore fails. No sector links to Island, which makes it a key sector that exists but
    // cannot be reached.
    t.quest_maps.push_back(
        {"Ruins",
         {sector("Ruin_Gate", 1, {{"link_side", {"nowhere"}}, {"link01", {"ruin_hall"}}}),
          sector("Ruin_Hall", 2, {{"link02", {"Tower", "Crypt"}}}), sector("Crypt", 3, {}),
          sector("Tower", 4, {{"back", {"Ruin_Gate"}}}), sector("Island", 5, {})}});
    // Pit's only link names itself in capitals, so a survival run can go round for as many stages
    // as it needs. Dead End has no link and cannot get past its first stage.
    t.survival_maps.push_back({"Pit", {sector("Pit", 1, {{"again", {"PIT"}}})}});
    t.survival_maps.push_back({"Dead End", {sector("Dead_End", 1, {})}});
    t.npc_ids = {"11", "12", "21", "22", "31", "32", "33", "34", "35", "41", "42"};
    t.ranged_ids = {"12", "22"};
    t.boss_ids = {"41"};

    Scenario plain;
    plain.title = "Plain Walk";
    plain.mapset = "Ruins";
    plain.ql = 1;
    plain.xp = 200;
    plain.bp = 80;
    ScenarioMap m;
    // G11 and G12 give the drawable ids 11 and 12, and K11 gives 21. G99 matches no entry of
    // npc_ids and must be dropped rather than drawn.
    m.npc_sets = {"G11", "G12", "K11", "G99"};
    m.key_sector = 3;
    m.key_npc = "41";
    // Waves of 2 NPCs, 5 seconds apart, held back once 6 NPCs live. The planner may attach them
    // only to the sector that ends the route.
    m.jaco = Jaco{{{"11", 1.0f}}, 2, 5.0f, 6};
    m.dice = 1;
    plain.maps = {m};
    // The second map differs only in its dice and key sector. Key sector 1 is the gate itself, so
    // dice 2 gives a route of one sector where dice 1 gives three.
    ScenarioMap m2 = m;
    m2.dice = 2;
    m2.key_sector = 1;
    plain.maps.push_back(m2);
    // The order of the scenarios matters: the first is the default when no name is given, and
    // later tests alter entries 0 and 1 by index.
    t.scenarios.push_back(plain);

    Scenario special;
    special.title = "Skull Night";
    special.mapset = "Ruins";
    special.id = 7;
    // The 0 in the middle is an empty entry, not an item. The scenario must still be named by the
    // two skulls alone.
    special.items = {200005, 0, 200006};
    special.ql = 2;
    special.maps = {m};
    t.scenarios.push_back(special);

    Scenario twice = special;
    twice.title = "Two Skulls";
    twice.id = 8;
    twice.items = {200005, 200005};
    t.scenarios.push_back(twice);

    // A copy of the plain scenario, maps and dice included, but on a map set that the tables lack.
    // Planning it with dice 1 gets past the dice check and fails at the map set.
    Scenario level2 = plain;
    level2.title = "Second Level";
    level2.ql = 2;
    level2.mapset = "Elsewhere";
    t.scenarios.push_back(level2);

    // Players 0 checks that a plan has at least one player. The two spawn tags differ only in
    // case: lower-case boss means the boss spot, while Boss is an ordinary tag.
    Challenge c;
    c.map_id = 9;
    c.players = 0;
    c.level_limit = 10;
    c.sectors = {{"Ruin_Gate", 100, 40, {{"boss", "41", "G11", 1, false}}},
                 {"Crypt", 60, 41, {{"Boss", "11", "", 5000000, true}}}};
    t.challenges.push_back(c);
    // This challenge has no sectors. It still appears among the labels and is refused only when it
    // is planned.
    Challenge empty;
    empty.map_id = 10;
    t.challenges.push_back(empty);

    // Plain Walk lists no items of its own, so the Small Skull it asks for comes from these rows.
    t.sacrifices = {{"", 0, 0, 2, 0}, {"", 0, 0, 1, 200005}, {"", 0, 0, 1, 200006}};
    t.items = {{200005, item(200005, "Small Skull", true, 3)},
               {200006, item(200006, "Large Skull", true)},
               {200010, item(200010, "Giant Remains", false)}};
    return t;
}

TEST(QuestChoice, LabelsAndNames) {
    const QuestTables t = tables();
    EXPECT_EQ(scenario_labels(t),
              (std::vector<std::string>{"Plain Walk", "Skull Night", "Two Skulls", "Second Level",
                                        "Challenge 9", "Challenge 10", "Survival Pit",
                                        "Survival Dead End"}));
    // Names match whole labels without regard to case, but are not trimmed. Numbers match as text,
    // so 7 finds the scenario with that id and 07 finds nothing. A challenge answers to its bare
    // number, whereas a survival map needs its prefix.
    const struct {
        const char* name;
        const char* label;  // nullptr: none
    } cases[] = {{"plain walk", "Plain Walk"},
                 {"7", "Skull Night"},
                 {"07", nullptr},
                 {"CHALLENGE 9", "Challenge 9"},
                 {"9", "Challenge 9"},
                 {"survival pit", "Survival Pit"},
                 {"Pit", nullptr},
                 {" Plain Walk", nullptr}};
    for (const auto& c : cases) {
        const auto found = find_scenario(t, c.name);
        if (!c.label)
            EXPECT_FALSE(found) << c.name;
        else
            EXPECT_TRUE(found && found->label == c.label) << c.name;
    }
    // The slots are compared without regard to order but with regard to count: two Small Skulls
    // name a different scenario than one of each skull. A single skull leaves both special
    // scenarios incomplete and names none.
    EXPECT_EQ(scenario_item_names(t, {200006, 200005}), "Skull Night");
    EXPECT_EQ(scenario_item_names(t, {200005, 200005}), "Two Skulls");
    EXPECT_EQ(scenario_item_names(t, {200005, 0}), std::nullopt);
}

TEST(QuestChoice, SacrificesItemsAndLevels) {
    const QuestTables t = tables();
    const std::map<std::uint32_t, std::uint32_t> owned = {{200005, 1}, {200006, 1}, {200010, 3}};
    const std::map<std::uint32_t, std::uint32_t> two = {{200005, 2}};
    struct Case {
        const char* what;
        std::optional<std::string> name;
        std::array<std::uint32_t, 2> slots;
        const std::map<std::uint32_t, std::uint32_t>* owned;
        std::uint32_t level;
        std::string expect;  // "name|spent ids" or the error
    };
    // The cases also fix the order of the checks: a slot that cannot be sacrificed is reported
    // before an unknown name. Without a name, a matching pair of slots picks the special scenario
    // ahead of the default. Level limits are inclusive, so level 10 passes a limit of 10. The
    // result keeps the name as the player typed it, such as plain walk or 9.
    const std::vector<Case> cases = {
        {"no name: the first label, whose item is missing",
         {},
         {0, 0},
         &owned,
         5,
         "Plain Walk needs Small Skull"},
        {"the standard's item in the second slot; the other one is not spent",
         {},
         {200006, 200005},
         &owned,
         5,
         "Skull Night|200005,200006"},
        {"the standard's item sacrificed",
         "plain walk",
         {0, 200005},
         &owned,
         5,
         "plain walk|200005"},
        {"the item's level is too high",
         "Plain Walk",
         {200005, 0},
         &owned,
         2,
         "Plain Walk needs level 3"},
        {"not sacrificeable", {}, {200010, 0}, &owned, 5, "Giant Remains cannot be sacrificed"},
        {"not a quest item", {}, {0, 4}, &owned, 5, "item 4 cannot be sacrificed"},
        {"two of one item, one owned",
         {},
         {200005, 200005},
         &owned,
         5,
         "you do not have Small Skull x2"},
        {"two of one item, two owned", {}, {200005, 200005}, &two, 5, "Two Skulls|200005,200005"},
        {"a bad slot before an unknown name",
         "nothing",
         {200010, 0},
         &owned,
         5,
         "Giant Remains cannot be sacrificed"},
        {"unknown, quoted",
         "no \"such\"",
         {0, 0},
         &owned,
         5,
         "unknown scenario \"no \\\"such\\\"\""},
        {"challenge level 9", "9", {0, 0}, &owned, 9, "9 needs level 10"},
        {"challenge level 10", "9", {0, 0}, &owned, 10, "9|"},
        {"survival", "Survival Pit", {0, 0}, &owned, 1, "Survival Pit|"},
        {"a standard scenario without a sacrifice row",
         "Second Level",
         {0, 0},
         &owned,
         1,
         "Second Level|"},
    };
    for (const Case& c : cases) {
        // Success and failure are folded into one string so that a single comparison covers both.
        // A choice that spends nothing ends in a bare bar, as in 9|, which differs from any error
        // text in the table.
        auto r = scenario_choices(t, c.name, c.slots, *c.owned, c.level);
        std::string got;
        if (r) {
            got = r->name + "|";
            for (std::size_t i = 0; i < r->spent.size(); ++i)
                got += (i ? "," : "") + std::to_string(r->spent[i]);
        } else {
            got = r.error().text;
        }
        EXPECT_EQ(got, c.expect) << c.what;
    }
    // A special scenario without items never takes the place of the player's own choice: empty
    // slots name no scenario.
    QuestTables free = t;
    // With 0 as its only entry, Skull Night now requires nothing. Matching it against two empty
    // slots would override each choice made without a sacrifice.
    free.scenarios[1].items = {0};
    EXPECT_EQ(scenario_item_names(free, {0, 0}), std::nullopt);
    EXPECT_EQ(scenario_choices(free, "Second Level", {0, 0}, owned, 1)->name, "Second Level");
    EXPECT_EQ(scenario_choices(QuestTables{}, {}, {0, 0}, owned, 1).error().text,
              "the quest tables hold no quest");
}

TEST(QuestGroups, SetNamesDrawsAndChallengeSpawns) {
    // The expected ids fit a letter, one level digit and then a number: K7+5 gives 20 + 5 = 25,
    // and S11 and S21 both give 31. Level digit 0 has its own base for G and S, so G012 gives 150
    // + 12 = 162. A sign without digits, a missing number or an unknown letter gives no id. The
    // last case needs more than 32 bits.
    const struct {
        const char* name;
        std::optional<std::string> id;
    } names[] = {{"G012", "162"},       {"K7+5", "25"},        {"S1", std::nullopt},
                 {"G1+", std::nullopt}, {"X15", std::nullopt}, {"S11", "31"},
                 {"S21", "31"},         {"P05", "45"},         {"S04294967295", "4294967465"}};
    for (const auto& n : names) EXPECT_EQ(npc_set_id(n.name), n.id) << n.name;

    const QuestTables t = tables();
    // Level 1: ten draws among 11 and 12 (G99 is not an NPC), 12 shooting from range spots.
    std::uint32_t rng = 5;
    const auto groups = draw_npc_groups(t, {"G11", "G12", "G99", "K99"}, 1, std::nullopt, rng);
    // A second generator started from the same seed repeats the draws: one step per draw, and the
    // remainder by 2 indexes the pool of 11 and 12. Groups must come in the order in which their
    // ids were first drawn, with repeats added to the count.
    std::uint32_t expect_rng = 5, drawn = 0;
    std::vector<std::string> order;
    for (int i = 0; i < 10; ++i) {
        expect_rng = game::xorshift(expect_rng);
        const std::string id = expect_rng % 2 ? "12" : "11";
        if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
    }
    // The generator must have moved exactly ten steps, 2 x 1 + 8 for level 1. An extra or missing
    // step would shift whatever is drawn from it next.
    EXPECT_EQ(rng, expect_rng);
    ASSERT_EQ(groups.size(), order.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].npc, order[i]);
        EXPECT_EQ(groups[i].spot.kind,
                  order[i] == "12" ? SpawnSpot::Kind::Range : SpawnSpot::Kind::Melee);
        EXPECT_EQ(groups[i].health_factor, 1.0f);
        drawn += groups[i].count;
    }
    EXPECT_EQ(drawn, 10u);

    // A key NPC: one boss group, then half the draws; level 3 draws are 1.5 times as healthy.
    rng = 9;
    const auto keyed = draw_npc_groups(t, {"S11"}, 3, std::string("77"), rng);
    // Level 3 would give 2 x 3 + 8 = 14 draws, and the key NPC halves them to 7. S11 yields the
    // single id 31, so all seven fall into one group. The key NPC is taken as given, although 77
    // is not in npc_ids, and keeps a health factor of 1.
    ASSERT_EQ(keyed.size(), 2u);
    EXPECT_EQ(keyed[0].npc, "77");
    EXPECT_EQ(keyed[0].spot.kind, SpawnSpot::Kind::Boss);
    EXPECT_EQ(keyed[0].health_factor, 1.0f);
    EXPECT_EQ(keyed[1].count, 7u);
    EXPECT_EQ(keyed[1].health_factor, 1.5f);
    // Only bosses and unknown ids: nothing drawn and the generator stays.
    rng = 9;
    EXPECT_TRUE(draw_npc_groups(t, {"G131", "G77"}, 1, std::nullopt, rng).empty());
    EXPECT_EQ(rng, 9u);
    // A quest level from data far beyond play is played as the highest level: no wrap of 2q + 8.
    rng = 9;
    // The level is picked so that 2 x 2147483644 + 8 is exactly 2^32, which in 32 bits wraps to 0.
    // Without the clamp to kMaxQuestLevel nothing would be drawn.
    std::uint32_t huge = 0;
    for (const NpcGroup& g : draw_npc_groups(t, {"S11"}, 2147483644u, std::nullopt, rng))
        huge += g.count;
    EXPECT_EQ(huge, 2 * kMaxQuestLevel + 8);

    // Only the exact lower-case boss becomes the boss spot. Boss and the empty tag stay tags with
    // their text unchanged, and a count of four thousand million is cut to kMaxGroupCount.
    const auto spawns = spawn_groups({{"boss", "41", "G11", 1, false},
                                      {"Boss", "11", "", 3, true},
                                      {"", "12", "", 4000000000u, false}});
    ASSERT_EQ(spawns.size(), 3u);
    EXPECT_EQ(spawns[0].spot, (SpawnSpot{SpawnSpot::Kind::Boss, ""}));
    EXPECT_EQ(spawns[0].drop, "G11");
    EXPECT_EQ(spawns[1].spot, (SpawnSpot{SpawnSpot::Kind::Tag, "Boss"}));
    EXPECT_TRUE(spawns[1].adjustplayernum);
    EXPECT_EQ(spawns[2].spot, (SpawnSpot{SpawnSpot::Kind::Tag, ""}));
    EXPECT_EQ(spawns[2].count, kMaxGroupCount);  // no flood of spawn requests
}

TEST(QuestPlan, ScenarioRoutesDiceAndFailures) {
    const QuestTables t = tables();
    // Dice 1: the key sector is the crypt, through the hall; the gate's portal is the link that
    // leads to the hall (not the first link), the hall's the one naming the crypt in other case.
    auto p = check_tables(t, "Plain Walk", 1u, 42);
    ASSERT_TRUE(p) << p.error().text;
    ASSERT_EQ(p->sectors.size(), 3u);
    EXPECT_EQ(p->sectors[0].map, "ruin_gate");
    EXPECT_EQ(p->sectors[0].link, "link01");
    EXPECT_EQ(p->sectors[1].link, "link02");
    EXPECT_EQ(p->sectors[2].map, "crypt");
    EXPECT_FALSE(p->sectors[2].link);
    // The waves, like the key NPC, belong to the last sector only; the sectors passed on the way
    // get plain draws.
    EXPECT_FALSE(p->sectors[0].jaco);
    ASSERT_TRUE(p->sectors[2].jaco);
    EXPECT_EQ(p->sectors[2].npcs.front().npc, "41");  // the key NPC only in the last sector
    EXPECT_NE(p->sectors[1].npcs.front().npc, "41");
    EXPECT_EQ(p->sectors[0].melee_spawn, 3u);
    EXPECT_EQ(p->xp, 200u);
    EXPECT_EQ(p->dice, 1u);
    EXPECT_EQ(p->players, 1u);
    // The same seed gives the same groups.
    auto again = check_tables(t, "plain walk", 1u, 42);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(again->sectors[i].npcs.size(), p->sectors[i].npcs.size());
        for (std::size_t g = 0; g < p->sectors[i].npcs.size(); ++g)
            EXPECT_EQ(again->sectors[i].npcs[g].count, p->sectors[i].npcs[g].count);
    }
    // Dice 2: the key sector is the first: one sector, no link, its waves.
    auto one = check_tables(t, "Plain Walk", 2u, 42);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->sectors.size(), 1u);
    EXPECT_FALSE(one->sectors[0].link);
    EXPECT_TRUE(one->sectors[0].jaco);
    // Without dice the seed chooses among the maps.
    std::set<std::uint32_t> dice_seen;
    for (std::uint32_t seed = 0; seed < 16; ++seed)
        dice_seen.insert(check_tables(t, "Plain Walk", {}, seed)->dice);
    EXPECT_EQ(dice_seen, (std::set<std::uint32_t>{1, 2}));

    // The tables are taken by value, so a case can pass an altered copy without touching the
    // shared one. The fixed seed 1 keeps the outcome repeatable when no dice is given.
    const auto error = [&](QuestTables tt, std::string name, std::optional<std::uint32_t> dice) {
        auto r = check_tables(tt, name, dice, 1);
        return r ? std::string("ok") : r.error().text;
    };
    EXPECT_EQ(error(t, "Nothing", {}),
              "unknown scenario \"Nothing\"; known: Plain Walk, Skull Night, Two Skulls, "
              "Second Level, Challenge 9, Challenge 10, Survival Pit, Survival Dead End");
    EXPECT_EQ(error(t, "Plain Walk", 6u), "Plain Walk: no dice 6");
    QuestTables no_maps = t;
    // With no maps left, a requested dice is still reported as missing. Only a choice without dice
    // gets the message about the maps.
    no_maps.scenarios[0].maps.clear();
    EXPECT_EQ(error(no_maps, "Plain Walk", 6u), "Plain Walk: no dice 6");
    EXPECT_EQ(error(no_maps, "Plain Walk", {}), "Plain Walk: no maps");
    EXPECT_EQ(error(t, "Second Level", 1u), "no mapset Elsewhere");
    QuestTables bad_key = t;
    // Key sector 12 is no sector of the map set, while 5 is Island, which exists but has no way
    // in. The two failures have separate messages.
    bad_key.scenarios[0].maps[0].key_sector = 12;
    EXPECT_EQ(error(bad_key, "Plain Walk", 1u), "Plain Walk: key sector 12");
    bad_key.scenarios[0].maps[0].key_sector = 5;
    EXPECT_EQ(error(bad_key, "Plain Walk", 1u), "Plain Walk: no route to sector 5");
}

TEST(QuestPlan, ChallengesAndSurvival) {
    const QuestTables t = tables();
    auto c = check_tables(t, "Challenge 9", {}, 1);
    ASSERT_TRUE(c) << c.error().text;
    EXPECT_EQ(c->name, "Challenge 9");
    EXPECT_EQ(c->players, 1u);  // players 0 plans a party of one
    ASSERT_EQ(c->sectors.size(), 2u);
    // The gate has no direct link to the crypt; link01, which leads to the hall on the way there,
    // is expected rather than the gate's first link.
    EXPECT_EQ(c->sectors[0].link, "link01");
    EXPECT_FALSE(c->sectors[1].link);
    EXPECT_EQ(c->sectors[1].map, "crypt");
    // The sector table says 3, but a challenge does not take over that limit.
    EXPECT_EQ(c->sectors[0].melee_spawn, kNoLimit);
    EXPECT_EQ(c->sectors[1].xp, 60u);
    EXPECT_EQ(c->sectors[0].npcs[0].spot.kind, SpawnSpot::Kind::Boss);
    // A challenge without sectors is refused, never planned as an empty quest.
    EXPECT_EQ(check_tables(t, "Challenge 10", {}, 1).error().text, "Challenge 10 has no sectors");

    // The pit links back to itself: ten stages of it, levels 1, 1, 2, 2, ... 5; stage levels
    // without a standard scenario of their own map set draw from S{q}1.. S{q}min(q+3,5).
    QuestTables levels = t;
    // The base tables have standard scenarios only for levels 1 and 2, and a survival run needs
    // one for each level up to 5. The copies keep the 200 XP and 80 BP from which the stage
    // rewards are worked out.
    for (std::uint32_t q = 3; q <= 5; ++q) {
        Scenario s = t.scenarios[0];
        s.title = "Level " + std::to_string(q);
        s.ql = q;
        levels.scenarios.push_back(s);
    }
    auto s = check_tables(levels, "Survival Pit", {}, 3);
    ASSERT_TRUE(s) << s.error().text;
    ASSERT_EQ(s->sectors.size(), 10u);
    EXPECT_EQ(s->ql, 3u);
    // Two stages share a level, so stage i has level i / 2 + 1 by integer division. Stage 9 is
    // level 5: 2 x 5 + 8 = 18 NPCs with health factor 1 + 0.25 x 4 = 2. It is the last stage and
    // so has no link.
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(s->sectors[i].map, "pit");
        EXPECT_EQ(s->sectors[i].link, i < 9 ? std::optional<std::string>("again") : std::nullopt);
        std::uint32_t n = 0;
        for (const NpcGroup& g : s->sectors[i].npcs) {
            n += g.count;
            EXPECT_EQ(g.health_factor, 1.0f + 0.25f * static_cast<float>(i / 2)) << i;
        }
        EXPECT_EQ(n, 2 * (i / 2 + 1) + 8) << i;
    }
    // Level 1 draws from S11 to S14 (ids 31 to 34), level 5 from S51 to S55 (31 to 35).
    std::set<std::string> first, last;
    for (std::size_t i : {0u, 1u})
        for (const NpcGroup& g : s->sectors[i].npcs) first.insert(g.npc);
    for (std::size_t i : {8u, 9u})
        for (const NpcGroup& g : s->sectors[i].npcs) last.insert(g.npc);
    EXPECT_EQ(first.count("35"), 0u);
    EXPECT_EQ(last.count("35"), 1u);
    EXPECT_EQ(s->sectors[0].xp, 50u);  // the stage scenario's 200 / 4
    EXPECT_EQ(s->sectors[0].bp, 20u);  // and 80 / 4
    EXPECT_EQ(s->players, 1u);
    EXPECT_EQ(s->name, "Survival Pit");
    // The unextended tables stop at level 2, so the run is refused at the first level without a
    // standard scenario.
    EXPECT_EQ(check_tables(t, "Survival Pit", {}, 3).error().text,
              "no standard quest level 3 for Pit");
    // The extended tables are used here so that the missing link, not a missing level, is what
    // stops the run.
    EXPECT_EQ(check_tables(levels, "Survival Dead End", {}, 3).error().text,
              "Dead End: sector Dead_End links nowhere");
    QuestTables bare = levels;
    bare.survival_maps[0].sectors.clear();
    EXPECT_EQ(check_tables(bare, "Survival Pit", {}, 3).error().text,
              "Survival Pit has no sectors");
}

}  // namespace
}  // namespace vorl::quest
