// The quest tables on small texts and on the generated sample: the attribute rules, the element
// families, the load order of the eight files and their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/map.hpp"
#include "pex/pex.hpp"
#include "quest/quest.hpp"
#include "support/overlay.hpp"
#include "support/sample_data.hpp"

namespace vorl::quest {
namespace {

using test_support::with_files;

// The text holds four scenarios but three come back: SPECIAL_SCENARIO and STANDARD_SCENARIO count
// as direct children of the root, so the one wrapped in GROUP is passed over. A bad attribute
// never removes its scenario here; it costs just that attribute.
TEST(QuestTables, ScenariosAndTheirAttributeRules) {
    auto s = read_scenarios(R"(<XML>
      <SPECIAL_SCENARIO id="+7" title="Seven" QL="2" mapset="Ruins" XP="100" BP="40">
        <SACRI_ITEM itemid="200005"/><SACRI_ITEM itemid="x"/>
        <MAP dice="3" key_sector=" 2" key_npc="">
          <NPCSET_ARRAY>G11/K12//S13/</NPCSET_ARRAY><NPCSET_ARRAY>ignored</NPCSET_ARRAY>
          <JACO count="3" tick="2.5" max_npc="8"><NPC npcid="31" rate="0.25"/></JACO>
        </MAP>
        <MAP><NPCSET_ARRAY><X/>G11</NPCSET_ARRAY></MAP>
      </SPECIAL_SCENARIO>
      <STANDARD_SCENARIO id="7a" title="Plain"/>
      <STANDARD_SCENARIO id="" title="Empty id"/>
      <GROUP><STANDARD_SCENARIO title="Too deep"/></GROUP>
    </XML>)");
    ASSERT_TRUE(s) << s.error().text;
    ASSERT_EQ(s->size(), 3u);
    const Scenario& seven = (*s)[0];
    // A leading plus is accepted, so "+7" reads as 7.
    EXPECT_EQ(seven.id, 7u);
    EXPECT_EQ(seven.ql, 2u);
    EXPECT_EQ(seven.xp, 100u);
    // An itemid that is not a number keeps its place in the list as 0 instead of being dropped.
    EXPECT_EQ(seven.items, (std::vector<std::uint32_t>{200005, 0}));
    ASSERT_EQ(seven.maps.size(), 2u);
    const ScenarioMap& m = seven.maps[0];
    EXPECT_EQ(m.dice, 3u);
    EXPECT_EQ(m.key_sector, 0u);  // a leading blank is not a number
    // An attribute that is present but empty gives an optional holding an empty string. The second
    // MAP has no key_npc at all, and its optional is empty.
    EXPECT_EQ(m.key_npc, std::string());
    // The text is split at each slash and empty pieces are kept: G11/K12//S13/ has four slashes
    // and so gives five entries, the last one from after the final slash. The second NPCSET_ARRAY
    // of the map adds nothing.
    EXPECT_EQ(m.npc_sets, (std::vector<std::string>{"G11", "K12", "", "S13", ""}));
    ASSERT_TRUE(m.jaco);
    EXPECT_EQ(m.jaco->tick, 0.0f);  // the integer rule: a fraction gives 0
    EXPECT_EQ(m.jaco->count, 3u);
    ASSERT_EQ(m.jaco->npcs.size(), 1u);
    // Unlike tick above, rate is read as a real number and keeps its fraction.
    EXPECT_EQ(m.jaco->npcs[0].rate, 0.25f);
    EXPECT_TRUE(seven.maps[1].npc_sets.empty());  // the first child is not text
    EXPECT_FALSE(seven.maps[1].key_npc);
    // An id is all or nothing: neither "7a" nor "" leaves a value, not even the 7 in front of the
    // letter. This differs from key_sector, where unreadable text becomes 0.
    EXPECT_FALSE((*s)[1].id);
    EXPECT_FALSE((*s)[2].id);
}

// Four readers on small texts. They differ in how deep they look: map sets, sacrifice items and
// NPC ids are found inside wrapper elements, while a SECTOR must sit directly under its MAPSET.
TEST(QuestTables, MapSetsChallengesSacrificesAndNpcIds) {
    auto sets = read_map_sets(R"(<XML><WRAP>
      <MAPSET title="Ruins">
        <SECTOR id="1" title="ruin_gate" melee_spawn="3" range_spawn="2">
          <LINK name="link01"><TARGET sector="Ruin_Hall"/><TARGET sector="crypt"/></LINK>
        </SECTOR>
        <GROUP><SECTOR title="not a direct child"/></GROUP>
      </MAPSET></WRAP></XML>)",
                              "system/questmap.xml");
    ASSERT_TRUE(sets) << sets.error().text;
    ASSERT_EQ(sets->size(), 1u);  // found though nested
    ASSERT_EQ((*sets)[0].sectors.size(), 1u);
    const Sector& gate = (*sets)[0].sectors[0];
    EXPECT_EQ(gate.melee_spawn, 3u);
    ASSERT_EQ(gate.links.size(), 1u);
    // Target names keep the case and order of the text; "Ruin_Hall" is not lowered here.
    EXPECT_EQ(gate.links[0].targets, (std::vector<std::string>{"Ruin_Hall", "crypt"}));

    auto challenges = read_challenges(R"(<XML>
      <SCENARIO map_id="9" players="4" level_limit="10" good_time_sec="600" reward_item="200010">
        <SECTOR map="Ruin_Gate" xp="100" bp="40">
          <SPAWN postag="boss" num="1" actor="41" drop="G11" adjustplayernum="true"/>
          <SPAWN postag="gate" num="2" actor="11" adjustplayernum="TRUE"/>
          <SPAWN postag="gate" actor="12" adjustplayernum="1"/>
        </SECTOR>
      </SCENARIO></XML>)");
    ASSERT_TRUE(challenges) << challenges.error().text;
    ASSERT_EQ(challenges->size(), 1u);
    const Challenge& c = (*challenges)[0];
    EXPECT_EQ(c.map_id, 9u);
    EXPECT_EQ(c.good_time_sec, 600u);
    ASSERT_EQ(c.sectors.size(), 1u);
    const auto& spawns = c.sectors[0].spawns;
    ASSERT_EQ(spawns.size(), 3u);
    // Just the exact text "true" switches the flag on. "TRUE" and "1" both read as false.
    EXPECT_TRUE(spawns[0].adjustplayernum);
    EXPECT_FALSE(spawns[1].adjustplayernum);
    EXPECT_FALSE(spawns[2].adjustplayernum);
    // The third SPAWN has no num, and a missing count reads as 0.
    EXPECT_EQ(spawns[2].num, 0u);

    auto rows = read_sacrifices(R"(<XML><A><ITEM ql="2" default_item_id="200005"
        significant_npc="41" special_item_id1="1"/></A></XML>)");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].default_item_id, 200005u);
    EXPECT_EQ((*rows)[0].significant_npc, "41");

    auto ids = read_npc_ids(R"(<XML>
      <NPC id=" 12 " offensetype="2"/><NPC id="13" offensetype=" 2" grade="boss"/>
      <npc id="14"/><NPC name="no id"/><G><NPC id="15" grade="Boss"/></G></XML>)");
    ASSERT_TRUE(ids);
    // Ids are trimmed, so " 12 " is stored as "12". The lower-case npc element and the NPC without
    // an id are left out, while the nested 15 is found.
    EXPECT_EQ(ids->all, (std::set<std::string>{"12", "13", "15"}));
    // The trimming covers the id but not offensetype: " 2" does not equal "2", so 13 is not
    // ranged.
    EXPECT_EQ(ids->ranged, (std::set<std::string>{"12"}));
    // The grade is compared with its case, so "Boss" does not make 15 a boss.
    EXPECT_EQ(ids->bosses, (std::set<std::string>{"13"}));
}

// First the untouched sample must load and plan, then overlays spoil one file at a time. As the
// rest of the sample stays good, the path in the message can be checked exactly.
TEST(QuestTables, TheSampleLoadsAndEveryFailureNamesItsFile) {
    const pex::Index& sample = test_support::sample().index;
    auto t = load_quest_tables(sample);
    ASSERT_TRUE(t) << t.error().text;
    EXPECT_FALSE(t->quest_maps.empty());
    EXPECT_FALSE(t->survival_maps.empty());
    EXPECT_FALSE(t->scenarios.empty());
    EXPECT_FALSE(t->challenges.empty());
    EXPECT_FALSE(t->sacrifices.empty());
    EXPECT_FALSE(t->npc_ids.empty());
    EXPECT_FALSE(t->items.empty());
    // Every quest of the sample plans, on maps that exist.
    for (const std::string& label : scenario_labels(*t)) {
        // Planning goes through every label the tables offer, so a scenario added to the sample is
        // checked here without a change to the test.
        auto plan = check_tables(*t, label, std::nullopt, 7);
        ASSERT_TRUE(plan) << label << ": " << plan.error().text;
        EXPECT_GE(plan->sectors.size(), 2u) << label;
        for (const SectorPlan& s : plan->sectors) {
            EXPECT_TRUE(map::find_map(sample, s.map)) << label << ": " << s.map;
            EXPECT_FALSE(s.npcs.empty()) << label << ": " << s.map;
        }
    }

    // Every file read before any is parsed: a missing sixth file wins over a bad first text.
    const pex::Index missing =
        pex::with_overlay(with_files(sample, {{"system/questmap.xml", "<XML>"}}),
                          {{"system/sacrificetable.xml", {pex::OverlayKind::NotInPacks, nullptr}}});
    // The unclosed questmap text would fail too, but only once parsing starts. Were each file
    // parsed as soon as it was read, the message would name system/questmap.xml instead.
    EXPECT_EQ(
        load_quest_tables(missing).error().text,
        "system/sacrificetable.xml: system/sacrificetable.xml is not in the downloaded packs");
    // A damaged table is named by its path, as a missing one is.
    for (const char* file : {"system/questmap.xml", "system/survivalmap.xml", "system/scenario.xml",
                             "system/scenario2.xml", "system/npc.xml", "system/sacrificetable.xml",
                             "system/zquestitem.xml", "system/strings.xml"}) {
        // An empty text is found by the loader, so this fails in parsing and not in reading. That
        // is why the kind is InvalidData.
        const auto bad = load_quest_tables(with_files(sample, {{file, ""}}));
        ASSERT_FALSE(bad) << file;
        EXPECT_EQ(bad.error().text,
                  std::string(file) + ": XML documents must contain a root element");
        EXPECT_EQ(bad.error().kind, engine::ErrorKind::InvalidData) << file;
    }
    const auto no_strings = load_quest_tables(pex::with_overlay(
        sample, {{"system/strings.xml", {pex::OverlayKind::NotInPacks, nullptr}}}));
    EXPECT_EQ(no_strings.error().text,
              "system/strings.xml: system/strings.xml is not in the downloaded packs");
}

// The tables and the plan are built once, then load_item_tables runs on good and spoiled input. It
// looks up the maps itself, so a plan that passed check_tables can still fail here.
TEST(QuestTables, TheRunningQuestChecksEverySectorMapWhenItIsBuilt) {
    const pex::Index& sample = test_support::sample().index;
    auto t = load_quest_tables(sample);
    ASSERT_TRUE(t) << t.error().text;
    auto plan = check_tables(*t, "Ruins of the Gate", 1u, 9);
    ASSERT_TRUE(plan) << plan.error().text;
    // The 2 passed here comes back as a party of 3.
    auto q = load_item_tables(sample, *t, *plan, 2, 8);
    ASSERT_TRUE(q) << q.error().text;
    EXPECT_EQ(q->party, 3u);
    EXPECT_EQ(q->rng, 9u);  // the seed with its lowest bit set
    EXPECT_EQ(q->phase, QuestPhase::Banner);
    EXPECT_EQ(q->placed_phase, kNeverPlaced);
    EXPECT_EQ(q->world_items.at("hp01").amount, 25u);
    EXPECT_EQ(q->drop_table.count("G11"), 1u);
    EXPECT_EQ(q->ranged_ids, t->ranged_ids);

    // The plan is taken by value so that each case can hand in its own copy to be moved from. A
    // load that succeeds gives "ok", which shows as a plain mismatch instead of reading an error
    // that is not there.
    const auto error = [&](const pex::Index& index, QuestPlan p) {
        auto r = load_item_tables(index, *t, std::move(p), 0, 1);
        return r ? std::string("ok") : r.error().text;
    };
    // A missing map or collision fails the loading now, not the match at the sector change.
    QuestPlan lost = *plan;
    // Sectors are counted from 1 in the messages: index 1 is reported as sector 2.
    lost.sectors[1].map = "nowhere";
    EXPECT_EQ(error(sample, lost), "Ruins of the Gate: sector 2: no map named nowhere");
    // Only the collision file is taken away. The message still names the map file it belongs to,
    // not the missing .col path.
    const pex::Index no_col = pex::with_overlay(
        sample, {{"maps/quest_crypt/quest_crypt.kt.col", {pex::OverlayKind::NotInPacks, nullptr}}});
    EXPECT_EQ(error(no_col, *plan),
              "Ruins of the Gate: sector 3: maps/quest_crypt/quest_crypt.kt has no collision");
    const pex::Index no_items = pex::with_overlay(
        sample, {{"system/worlditem.xml", {pex::OverlayKind::NotInPacks, nullptr}}});
    EXPECT_EQ(error(no_items, *plan),
              "system/worlditem.xml: system/worlditem.xml is not in the downloaded packs");
    for (const char* file : {"system/droptable.xml", "system/worlditem.xml"}) {
        const auto bad = error(with_files(sample, {{file, "<XML"}}), *plan);
        // rfind with position 0 can match only at the start, so this tests the prefix and leaves
        // the parser's own wording open.
        EXPECT_EQ(bad.rfind(std::string(file) + ": ", 0), 0u) << bad;
    }
}

}  // namespace
}  // namespace vorl::quest
