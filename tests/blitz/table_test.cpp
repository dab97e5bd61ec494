// The blitzkrieg table on small documents and on the generated sample: the section search, the
// two errors, the number rules, the row readers and the class settings; the sample's class cards.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "blitz/table.hpp"
#include "blitz/ui/ui.hpp"
#include "pex/pex.hpp"
#include "support/sample_data.hpp"

namespace vorl::blitz {
namespace {

// document() writes one element for each of these names, in this order. A section that the reader
// needs but that is absent here would make every test built on document() fail with the missing
// section error.
constexpr const char* ALL_SECTIONS[] = {"HONOR",          "BARRICADE",         "RADAR",
                                        "ENHANCE_PLAYER", "ENHANCE_NPC",       "UPGRADE",
                                        "PLYAER_HONOR",   "HONOR_ITEM_LIST",   "DPS",
                                        "DELAY",          "HONOR_LIST",        "ROUTE_LIST",
                                        "REWARD",         "EVENT_MESSAGE",     "HELP_MESSAGE",
                                        "RESPAWN",        "FINISH_DELAY_TIME", "BUILDING",
                                        "REINFORCE_LIST", "SPAWN_LIST",        "CLASS_SELECT_TIME",
                                        "CLASS_TABLE",    "CLASS_BOOK"};

// A document with every section empty, except those given in full (an empty text leaves the
// section out).
std::string document(const std::map<std::string, std::string>& given) {
    // The nested test cuts this opening tag off with substr(5), so its length of five characters
    // matters there.
    std::string out = "<XML>";
    for (const char* name : ALL_SECTIONS) {
        const auto it = given.find(name);
        // The given text goes in as it stands, so it has to be a whole element and not just
        // attributes. A key that is not in ALL_SECTIONS is never looked up and drops out silently.
        out += it == given.end() ? std::string("<") + name + "/>" : it->second;
    }
    return out + "</XML>";
}

// Reads a document that is expected to be valid. A failure is recorded without ending the test,
// and an empty Table comes back so that the caller's own checks still run. The error text is
// evaluated only when the check fails, as there is no error to ask for on success.
Table read(const std::map<std::string, std::string>& given) {
    auto t = read_blitz_xml(document(given));
    EXPECT_TRUE(t) << t.error().text;
    return t ? *t : Table{};
}

TEST(BlitzTable, SectionsAreFoundAnywhereAndTheFirstMissingOneIsNamed) {
    // The hand-written root takes the place of the one cut off, and the closing tag still comes
    // from document(). HONOR is left out of the generated part, so the only two are the wrapped
    // one with 5 and the plain one with 9.
    auto nested = read_blitz_xml(
        "<XML><WRAP><x:HONOR xmlns:x='u' startHonor='5'/></WRAP><HONOR startHonor='9'/>" +
        document({{"HONOR", ""}}).substr(5));
    ASSERT_TRUE(nested) << nested.error().text;
    // The first match in document order wins, even one level deeper and under a namespace prefix.
    // A search of the root's direct children alone would give 9.
    EXPECT_EQ(nested->start_honor, 5.0f);

    // Both sections are absent, yet the error names one: HONOR_LIST, which also stands before
    // CLASS_BOOK in ALL_SECTIONS.
    auto missing = read_blitz_xml(document({{"HONOR_LIST", ""}, {"CLASS_BOOK", ""}}));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "blitzkrieg.xml: no <HONOR_LIST>");

    // The sections inside wrappers nested beyond the limit of every XML table.
    std::string deep = document({});
    // Each pass adds one level outside the root, so after kMaxXmlDepth passes the XML element
    // itself is already one level past the limit.
    for (std::size_t i = 0; i < pex::kMaxXmlDepth; ++i) deep = "<W>" + deep + "</W>";
    auto too_deep = read_blitz_xml(deep);
    ASSERT_FALSE(too_deep);
    EXPECT_EQ(too_deep.error().text, "blitzkrieg.xml: elements nested more than 256 deep");

    // An unclosed element, an empty text and a document type declaration are all refused. Only the
    // file name prefix is checked, so the wording after it is free to change.
    for (const char* bad : {"<XML><HONOR>", "", "<!DOCTYPE XML><XML/>"}) {
        auto r = read_blitz_xml(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_TRUE(r.error().text.starts_with("blitzkrieg.xml: ")) << r.error().text;
    }
}

// The number rules on one attribute each: trimmed single numbers, per-level lists, untrimmed
// attribute lists, counts, and the values that are not finite.
TEST(BlitzTable, NumberRules) {
    struct Case {
        const char* start_honor;
        float want;
    };
    // Trimming also covers the no-break space and the ideographic space, given here as UTF-8
    // bytes. The first literal is split because a hex escape would otherwise swallow the digit 3
    // after it. A number followed by other text reads 0 and not its leading part, and 1e40 is
    // beyond the range of a float, so it reads 0 like inf.
    for (const Case& c : std::initializer_list<Case>{{" 12.5 ", 12.5f},
                                                     {"\xC2\xA0"
                                                      "3\xE3\x80\x80",
                                                      3.0f},
                                                     {"12 apples", 0.0f},
                                                     {"+4", 4.0f},
                                                     {"-1e2", -100.0f},
                                                     {"inf", 0.0f},
                                                     {"nan", 0.0f},
                                                     {"1e40", 0.0f},
                                                     {"", 0.0f}}) {
        const Table t =
            read({{"HONOR", std::string("<HONOR startHonor='") + c.start_honor + "'/>"}});
        EXPECT_EQ(t.start_honor, c.want) << '"' << c.start_honor << '"';
    }
    // An attribute that is absent reads the same as an empty one.
    EXPECT_EQ(read({}).start_honor, 0.0f);

    // This local type hides the table's own Levels, which is why that one is written with its
    // namespace here and below.
    struct Levels {
        const char* value;
        blitz::Levels want;
    };
    // The value is split at colons and each piece is read by its position. In " 7 ::x:9" the
    // pieces are 7, nothing, x and 9, giving 7, 0, 0, 9: an empty or bad piece still holds its
    // place. Missing levels are 0 and a fifth piece is dropped, so the 9 of " :7: :x:9" is lost.
    for (const Levels& c : std::initializer_list<Levels>{{"100:200", {100, 200, 0, 0}},
                                                         {"1:2:3:4:5", {1, 2, 3, 4}},
                                                         {" 7 ::x:9", {7, 0, 0, 9}},
                                                         {" :7: :x:9", {0, 7, 0, 0}},
                                                         {"nan:inf:2", {0, 0, 2, 0}}}) {
        const Table t = read({{"UPGRADE", std::string("<UPGRADE requireHonor='") + c.value +
                                              "' hpAp='" + c.value + "'/>"}});
        EXPECT_EQ(t.upgrade_cost, c.want) << c.value;
        EXPECT_EQ(t.upgrade_values[2], c.want) << c.value;
        // The document has no attribute for this entry, so hpAp must not spill over from index 2.
        EXPECT_EQ(t.upgrade_values[0], (blitz::Levels{0, 0, 0, 0}));
    }

    // The same " 3" is 0 in an attribute list and 3 as a single number.
    const Table lists = read({{"HONOR", "<HONOR startHonor=' 3'/>"},
                              {"DPS", "<DPS katana=' 3' shotGun='2' machineGun='inf' lone='1'/>"},
                              {"DELAY", "<DELAY shotGun='0.5' katana='4' machineGun='1' x='9'/>"},
                              {"CLASS_TABLE",
                               "<CLASS_TABLE><GLADIATOR a='1' b='2'/><GLADIATOR c=' 3'/>"
                               "<x:SNIPER xmlns:x='u' range='+7'/></CLASS_TABLE>"},
                              {"CLASS_BOOK",
                               "<CLASS_BOOK a='+12' b=' 1' c='4294967295' "
                               "d='4294967296' e='1.5'/>"}});
    EXPECT_EQ(lists.start_honor, 3.0f);
    // The two sections are joined by attribute name, not by position, and only names found in both
    // are kept. That leaves katana, shotGun and machineGun. A value that reads 0, such as the inf,
    // does not remove its entry.
    ASSERT_EQ(lists.dps_delay.size(), 3u);
    EXPECT_EQ(lists.dps_delay.at("katana").dps, 0.0f);
    EXPECT_EQ(lists.dps_delay.at("katana").delay, 4.0f);
    EXPECT_EQ(lists.dps_delay.at("shotGun").dps, 2.0f);
    EXPECT_EQ(lists.dps_delay.at("shotGun").delay, 0.5f);
    EXPECT_EQ(lists.dps_delay.at("machineGun").dps, 0.0f);
    EXPECT_FALSE(lists.dps_delay.contains("lone"));
    EXPECT_FALSE(lists.dps_delay.contains("x"));
    ASSERT_EQ(lists.class_table.size(), 2u);
    // A repeated tag replaces the earlier row as a whole, so a and b are gone and only c is left.
    EXPECT_EQ(lists.class_table.at("GLADIATOR").size(), 1u);
    EXPECT_EQ(lists.class_table.at("GLADIATOR").at("c"), 0.0f);
    EXPECT_EQ(lists.class_table.at("SNIPER").at("range"), 7.0f);
    // The book keeps the attributes in document order. Its values must be whole numbers that fit
    // 32 bits: 4294967295 is the largest, and one more reads 0 instead of wrapping or stopping at
    // the limit. A plus sign is accepted, a leading space is not.
    const std::vector<std::pair<std::string, std::uint32_t>> book = {
        {"a", 12}, {"b", 0}, {"c", 4294967295u}, {"d", 0}, {"e", 0}};
    EXPECT_EQ(lists.class_book, book);

    constexpr auto max32 = std::numeric_limits<std::uint32_t>::max();
    constexpr auto max64 = std::numeric_limits<std::uint64_t>::max();
    const Table rows =
        read({{"REINFORCE_LIST",
               "<REINFORCE_LIST><R barricadeCount='2.9' state='s' alliance='true'/>"
               "<R barricadeCount='-1' alliance='True'/><!-- c --><R/></REINFORCE_LIST>"},
              {"SPAWN_LIST",
               "<SPAWN_LIST><S actor='radar' num='1e30' team='1e30'/>"
               "<S num='nan' team=' 1 '/></SPAWN_LIST>"}});
    // The XML comment between the rows is not counted, while a row without attributes is.
    ASSERT_EQ(rows.reinforcements.size(), 3u);
    // Counts drop the fraction, so 2.9 gives 2, and a negative count gives 0.
    EXPECT_EQ(rows.reinforcements[0].barricade_count, 2u);
    EXPECT_EQ(rows.reinforcements[0].state, "s");
    EXPECT_TRUE(rows.reinforcements[0].alliance);
    EXPECT_EQ(rows.reinforcements[1].barricade_count, 0u);
    // Only the lower-case "true" counts as true.
    EXPECT_FALSE(rows.reinforcements[1].alliance);
    EXPECT_EQ(rows.reinforcements[2].state, "");
    ASSERT_EQ(rows.spawns.size(), 2u);
    EXPECT_EQ(rows.spawns[0].actor, "radar");
    // A count too large for its field stops at the field's maximum, unlike the class book's
    // numbers, which read 0. The same 1e30 therefore gives a different limit for num and for team.
    EXPECT_EQ(rows.spawns[0].num, max64);
    EXPECT_EQ(rows.spawns[0].team, max32);
    EXPECT_EQ(rows.spawns[1].num, 0u);
    EXPECT_EQ(rows.spawns[1].team, 1u);
}

TEST(BlitzTable, DerivedValuesAndRows) {
    const Table t =
        read({{"HONOR",
               "<HONOR autoIncHonor='2'><LEAVE_AUTO_INC_HONOR autoIncHonor='5'/><OTHER/>"
               "<LEAVE_AUTO_INC_HONOR/><W><LEAVE_AUTO_INC_HONOR autoIncHonor='8'/></W>"
               "</HONOR>"},
              {"BARRICADE",
               "<BARRICADE dist='500' reduceDamageRatio='0.3' recoveryApHpRatio='9' "
               "recoveryMagazineRatio='0.1' recoveryDelay='2'/>"},
              {"RADAR", "<RADAR dist='250' reduceDamageRatio='9' recoveryApHpRatio='0.2'/>"},
              {"BUILDING", "<BUILDING reduceDamageRatioFromPlayer='0.94'/>"},
              {"HELP_MESSAGE", "<HELP_MESSAGE dist='1000' sound=' cue '/>"},
              {"ROUTE_LIST",
               "<ROUTE_LIST><ROUTE id='3' route2='b' route10='c' route1='a' "
               "routeX='z' route='q' route-1='m'/>"
               "<ROUTE id='x' route3='d' route03='c' route4294967296='y'/>"
               "<ROUTE/></ROUTE_LIST>"},
              {"HONOR_LIST",
               "<HONOR_LIST><A actorType='radar' single='10' all='20'/>"
               "<A single='1'/><A actorType='radar' single='30'/>"
               "<A actorType='soldier_red' all=' 4 '/></HONOR_LIST>"},
              {"HONOR_ITEM_LIST",
               "<HONOR_ITEM_LIST respawnTime='30'><I actor='crate_a'/><I/>"
               "<I actor=''/></HONOR_ITEM_LIST>"},
              {"REWARD",
               "<REWARD baseExp='100' WinXPBonusMVP='1' WinBPBonusMVP='2' "
               "WinMedalBonusMVP='3' LoseXPBonusMVP='4' LoseBPBonusMVP='5' "
               "LoseMedalBonusMVP='6'/>"}});
    EXPECT_EQ(t.auto_inc_honor, 2.0f);
    // Only direct children of HONOR count here, unlike the search for sections: the 8 inside the
    // wrapper is ignored. A child without the attribute still adds its 0.
    EXPECT_EQ(t.leave_auto_inc_honor, (std::vector<float>{5.0f, 0.0f}));
    // Distances are divided by 100 when read, so 500 becomes 5.
    EXPECT_FLOAT_EQ(t.barricade_zone.dist, 5.0f);
    EXPECT_FLOAT_EQ(t.barricade_zone.reduce_damage_ratio, 0.3f);
    // The 9 in the document belongs to a setting that this zone does not take. The radar zone
    // likewise ignores its reduceDamageRatio of 9.
    EXPECT_EQ(t.barricade_zone.recovery_ap_hp_ratio, 0.0f);
    EXPECT_FLOAT_EQ(t.barricade_zone.recovery_magazine_ratio, 0.1f);
    EXPECT_EQ(t.barricade_zone.recovery_delay, 2.0f);
    EXPECT_FLOAT_EQ(t.radar_zone.dist, 2.5f);
    EXPECT_EQ(t.radar_zone.reduce_damage_ratio, 0.0f);
    EXPECT_FLOAT_EQ(t.radar_zone.recovery_ap_hp_ratio, 0.2f);
    // The table holds the share of damage that is left, 1 - 0.94 = 0.06. Without the attribute the
    // factor is 1, which changes nothing.
    EXPECT_NEAR(t.building_damage_factor, 0.06f, 1e-6f);
    EXPECT_EQ(read({}).building_damage_factor, 1.0f);
    EXPECT_FLOAT_EQ(t.help_dist, 10.0f);
    // Text values keep their spaces, unlike single numbers.
    EXPECT_EQ(t.help_sound, " cue ");

    ASSERT_EQ(t.routes.size(), 3u);
    EXPECT_EQ(t.routes[0].id, 3u);
    // Points are ordered by the number after "route", not by text, which would put route10 before
    // route2. Names with no plain number after it, such as routeX, route and route-1, are left
    // out.
    EXPECT_EQ(t.routes[0].points, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(t.routes[1].id, 0u);
    // route03 and route3 share the number 3 and both stay, route03 first although it is written
    // second. 4294967296 does not fit 32 bits, so that point is dropped.
    EXPECT_EQ(t.routes[1].points, (std::vector<std::string>{"c", "d"}));
    EXPECT_TRUE(t.routes[2].points.empty());

    // The row without an actorType is skipped, which leaves two actors.
    ASSERT_EQ(t.honor_by_actor.size(), 2u);
    EXPECT_EQ(t.honor_by_actor.at("radar").single, 30.0f);
    // The later radar row replaces the earlier one completely, so the 20 does not survive.
    EXPECT_EQ(t.honor_by_actor.at("radar").all, 0.0f);
    EXPECT_EQ(t.honor_by_actor.at("soldier_red").all, 4.0f);
    EXPECT_EQ(t.honor_item_respawn_time, 30.0f);
    // A row without the actor attribute adds nothing, but an empty actor is kept as an empty
    // string.
    EXPECT_EQ(t.honor_item_actors, (std::vector<std::string>{"crate_a", ""}));

    EXPECT_EQ(t.base_exp, 100.0f);
    // The six bonuses have different values, so two fields read the wrong way round would show.
    EXPECT_EQ(t.win_mvp_bonus.exp, 1.0f);
    EXPECT_EQ(t.win_mvp_bonus.bounty, 2.0f);
    EXPECT_EQ(t.win_mvp_bonus.medals, 3.0f);
    EXPECT_EQ(t.lose_mvp_bonus.exp, 4.0f);
    EXPECT_EQ(t.lose_mvp_bonus.bounty, 5.0f);
    EXPECT_EQ(t.lose_mvp_bonus.medals, 6.0f);
}

TEST(BlitzClasses, SettingsReadZeroWithoutClassRowOrSetting) {
    const Table t = read({{"CLASS_TABLE",
                           "<CLASS_TABLE><GLADIATOR addMaxApHp='50' distance='3'/>"
                           "<Duelist addMaxApHp='9'/><TRICKSTER distance='7'/>"
                           "</CLASS_TABLE>"}});
    // The class index picks a tag from CLASS_NAMES, and that tag picks the row: 0 is GLADIATOR and
    // 8 is TRICKSTER.
    EXPECT_EQ(class_setting(t, 0, "addMaxApHp"), 50.0f);
    EXPECT_EQ(class_setting(t, 0, "distance"), 3.0f);
    EXPECT_EQ(class_setting(t, 0, "reduceDPS"), 0.0f);
    EXPECT_EQ(class_setting(t, 8, "distance"), 7.0f);
    EXPECT_EQ(class_setting(t, 1, "addMaxApHp"), 0.0f);  // "Duelist" is not the tag
    EXPECT_EQ(class_setting(t, std::nullopt, "addMaxApHp"), 0.0f);
    EXPECT_EQ(CLASS_NAMES[3].display, "Combat Officer");
    EXPECT_TRUE(CLASS_NAMES[6].book.empty());
}

TEST(BlitzTable, TheSampleTableReads) {
    auto text = pex::read_to_string(test_support::sample().index, "system/blitzkrieg.xml");
    ASSERT_TRUE(text) << text.error().text;
    auto t = read_blitz_xml(*text);
    ASSERT_TRUE(t) << t.error().text;
    // The sample's exact figures are not fixed here, only what a usable table needs: positive
    // starting honor, a last upgrade level dearer than the first, and rows in each list.
    EXPECT_GT(t->start_honor, 0.0f);
    EXPECT_GT(t->upgrade_cost[3], t->upgrade_cost[0]);
    EXPECT_FALSE(t->routes.empty());
    EXPECT_FALSE(t->spawns.empty());
    EXPECT_FALSE(t->reinforcements.empty());
    for (std::size_t c = 0; c < CLASS_COUNT; ++c)
        EXPECT_TRUE(t->class_table.contains(std::string(CLASS_NAMES[c].tag))) << c;
    // Every figure a class card shows comes from its row: none reads 0 for a setting the row
    // lacks.
    for (std::size_t c = 0; c < CLASS_COUNT; ++c) {
        const std::string perks = ui::perk_text(*t, c);
        std::string figure;
        // The added line break ends a figure that stands at the very end of the text, so that it
        // is checked too.
        for (const char ch : perks + "\n") {
            if ((ch >= '0' && ch <= '9') || ch == '.') {
                figure += ch;
                continue;
            }
            // Digits and points are gathered into whole figures first, so 10 and 0.5 pass and only
            // a lone 0 fails. Between figures the string is empty, which passes as well.
            EXPECT_NE(figure, "0") << CLASS_NAMES[c].display << ": " << perks;
            figure.clear();
        }
    }
}

}  // namespace
}  // namespace vorl::blitz
