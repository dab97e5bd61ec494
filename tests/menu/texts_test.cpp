// The look and loadout texts, the value texts of the menu pages and the small formatters.
#include "menu/texts.hpp"
#include "character/look.hpp"
#include "fixture.hpp"
#include "menu/helpers.hpp"
#include "menu/rivals.hpp"

namespace menu_test {
namespace {

using Parts = std::array<std::optional<std::uint16_t>, 6>;
using Tints = std::array<std::uint8_t, 6>;

// Part numbers in the text count from one and 0 means no part, so "1" is read as part 0 and "5" as
// part 4. Tints are not shifted, but a value above 8 bits is held at the top: 300 gives 255.
// Blanks and tabs around a number and a leading plus are accepted.
TEST(LookText, ReadsSixPartsAndSixTints) {
    struct Case {
        const char* text;
        Parts parts;
        Tints tints;
    };
    const Case cases[] = {
        {"1,2,0,0,5,0;3,0,0,0,0,300", {0, 1, {}, {}, 4, {}}, {3, 0, 0, 0, 0, 255}},
        {" 1 ,\t2,0,0,0,0 ; 0,0,0,0,0, 9 ", {0, 1, {}, {}, {}, {}}, {0, 0, 0, 0, 0, 9}},
        {"+7,0,0,0,0,0;0,0,0,0,0,0", {6, {}, {}, {}, {}, {}}, {}},
        // The largest part number that 16 bits hold as its part.
        {"65536,0,0,0,0,0;0,0,0,0,0,0", {65535, {}, {}, {}, {}, {}}, {}},
    };
    for (const Case& c : cases) {
        auto look = character::parse_look(c.text);
        // The streamed text is evaluated only when the assertion fails, so error() is not asked of
        // a look that was read.
        ASSERT_TRUE(look) << c.text << ": " << look.error().text;
        EXPECT_EQ(look->parts, c.parts) << c.text;
        EXPECT_EQ(look->tints, c.tints) << c.text;
    }
}

// The number is checked before it is narrowed: 65537 less one is 65536, one more than 16 bits
// hold, and 4294967296 is one more than 32 bits hold. The error quotes the input unchanged,
// whichever piece was wrong.
TEST(LookText, RefusesBadTextsNamingThemWhole) {
    for (const char* text : {
             "1,2,3,4,5;0,0,0,0,0,0",        // five parts
             "1,2,3,4,5,6",                  // no ";"
             "-1,0,0,0,0,0;0,0,0,0,0,0",     // a sign
             "0,0,0,0,0,0;0,0,0,0,0,0;1",    // a second ";"
             "0,,0,0,0,0;0,0,0,0,0,0",       // an empty piece
             "65537,0,0,0,0,0;0,0,0,0,0,0",  // would wrap to part 0
             "4294967296,0,0,0,0,0;0,0,0,0,0,0",
         }) {
        auto look = character::parse_look(text);
        ASSERT_FALSE(look) << text;
        EXPECT_EQ(look.error().text, "bad look " + std::string(text) + " (six parts ; six tints)");
    }
}

// Zeros and repeated ids are kept, as the position in the list matters. Pieces are not trimmed,
// unlike those of a look: "1, 2" fails on the piece " 2", which is why that message has two
// blanks. An empty text counts as one empty piece and is an error, not an empty loadout.
TEST(LoadoutText, KeepsOrderAndRefusesTheFirstBadPiece) {
    auto ids = menu::parse_loadout("2010000,0,7,7");
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (std::vector<std::uint32_t>{2010000, 0, 7, 7}));
    const std::pair<const char*, const char*> bad[] = {
        {"1, 2", "--loadout: bad id  2"},
        {"1,,2", "--loadout: bad id "},
        {"", "--loadout: bad id "},
        {"1,x,-3", "--loadout: bad id x"},
    };
    for (const auto& [text, error] : bad) {
        auto r = menu::parse_loadout(text);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().text, error);
    }
}

// A catalogue of four maps and two part lists for the man's head.
menu::Catalog text_catalog() {
    menu::Catalog c;
    c.maps = {"arena", "old__factory", "mansion", "town"};
    // The first index is the sex and the second the part slot. The numbers 4, 9 and 11 are part
    // ids, deliberately unlike the positions in the list, so a label that mixed up the two would
    // show.
    c.parts[0][0] = {{"Cap", 4}, {"A Very Long Helmet", 9}, {"Exactly15Chars!", 11}};
    return c;
}

// The slot comes before the slash flag here, but the Knob takes them the other way round. With
// slash 0 the trail labels read the profile's dash settings, with 1 its slash settings. The
// default catalogue is a temporary that lives until the call's full expression ends, and the label
// is returned by value, so it outlives it.
std::string text_of(const menu::MatchSetup& s, menu::Knob::Tag tag, std::size_t slot = 0,
                    std::uint8_t slash = 0, const profile::Profile& p = {},
                    const menu::Catalog& c = text_catalog()) {
    return menu::rule_labels(s, c, p, menu::Knob{tag, slash, slot});
}

TEST(RuleTexts, MatchRulesByMode) {
    using K = menu::Knob;
    menu::MatchSetup s;
    s.map = "old__factory";
    s.time_limit = 90;
    s.kill_limit = 20;
    s.bots = 5;
    s.bot_skill = 0.34f;
    EXPECT_EQ(text_of(s, K::MapName), "OLD  FACTORY");  // two underscores keep two blanks
    // The position counts from one and is padded to two digits, while the total is not padded: the
    // second of four maps gives "02 / 4".
    EXPECT_EQ(text_of(s, K::MapIndex), "MAP 02 / 4");
    EXPECT_EQ(text_of(s, K::TimeLimit), "1:30");
    EXPECT_EQ(text_of(s, K::KillLimit), "20");
    EXPECT_EQ(text_of(s, K::RulesSummary), "DEATHMATCH · 1:30 · 20 KILL LIMIT");
    EXPECT_EQ(text_of(s, K::SkillName), "NORMAL");
    EXPECT_EQ(text_of(s, K::Briefing), "OLD  FACTORY // DEATHMATCH // 5 BOTS · NORMAL");
    // The number is rounded to one decimal for show, 0.34 to "0.3", while the skill name is chosen
    // from the value itself.
    EXPECT_EQ(text_of(s, K::BotSkill), "0.3");
    EXPECT_EQ(text_of(s, K::ModeHelp), "Free for all. Respawn after a few seconds.");

    // In this mode the kill limit counts wins, so both its label and its part of the summary
    // change. The time limit keeps its label.
    s.mode = 4;
    s.time_limit = 180;
    s.kill_limit = 5;
    s.bot_skill = 0.67f;
    EXPECT_EQ(text_of(s, K::RulesSummary), "ELIMINATION · 3:00 · 5 WINS TO END");
    EXPECT_EQ(text_of(s, K::KillLabel), "Wins to end");
    EXPECT_EQ(text_of(s, K::TimeLabel), "Time limit");
    EXPECT_EQ(text_of(s, K::SkillName), "HARD");

    s.mode = 10;
    // An unset limit reads "OFF" on its own knob but is spelled out in the summary, where a bare
    // "OFF" would not tell which limit is meant.
    s.time_limit.reset();
    s.kill_limit.reset();
    s.bot_skill = 0.2f;
    EXPECT_EQ(text_of(s, K::TimeLabel), "Round time");
    EXPECT_EQ(text_of(s, K::TimeLimit), "OFF");
    EXPECT_EQ(text_of(s, K::KillLimit), "OFF");
    EXPECT_EQ(text_of(s, K::RulesSummary), "TOURNAMENT · NO TIME LIMIT · NO KILL LIMIT");
    EXPECT_EQ(text_of(s, K::SkillName), "EASY");

    // A map missing from the list gets position 0, which no listed map can have as they count from
    // one.
    s.map = "nowhere";
    s.mode = 0;
    EXPECT_EQ(text_of(s, K::MapIndex), "MAP 00 / 4");
    s.map.reset();
    EXPECT_EQ(text_of(s, K::MapName), "");
    // The quest mode replaces both map labels, even with no map set.
    s.mode = 8;
    EXPECT_EQ(text_of(s, K::MapName), "QUEST");
    EXPECT_EQ(text_of(s, K::MapIndex), "QUEST");
}

TEST(RuleTexts, LookPartsAndDyes) {
    using K = menu::Knob;
    menu::MatchSetup s;
    // "Default" is the first choice ahead of the listed parts, so three parts give four choices
    // and an empty list still gives one.
    EXPECT_EQ(text_of(s, K::Part, 0), "Default");
    EXPECT_EQ(text_of(s, K::PartIndex, 0), "1/4");
    EXPECT_EQ(text_of(s, K::PartIndex, 1), "1/1");  // an empty list
    // Id 9 is the second listed part and so the third choice. Its name has 18 characters and is
    // cut to the first 15 plus a dot; the next name has exactly 15 and stays whole.
    s.look.parts[0] = 9;
    EXPECT_EQ(text_of(s, K::Part, 0), "A Very Long Hel.");
    EXPECT_EQ(text_of(s, K::PartIndex, 0), "3/4");
    s.look.parts[0] = 11;
    EXPECT_EQ(text_of(s, K::Part, 0), "Exactly15Chars!");
    s.look.parts[0] = 77;  // not in the list
    EXPECT_EQ(text_of(s, K::Part, 0), "Default");
    EXPECT_EQ(text_of(s, K::PartIndex, 0), "1/4");
    s.sex = 1;  // the woman's lists are empty
    s.look.parts[0] = 4;
    EXPECT_EQ(text_of(s, K::Part, 0), "Default");
    s.look.tints[2] = 25;
    EXPECT_EQ(text_of(s, K::Dye, 2), "Red");
    EXPECT_EQ(text_of(s, K::Dye, 3), "None");
}

TEST(RuleTexts, TrailsAndGraphicsNote) {
    using K = menu::Knob;
    profile::Profile p;
    p.dash.amount = 0.05f;
    p.dash.color = 9;
    p.slash.amount = 0.0f;
    p.slash.color = 1;
    menu::MatchSetup s;
    EXPECT_EQ(text_of(s, K::TrailAmount, 0, 0, p), "5%");
    EXPECT_EQ(text_of(s, K::TrailAmount, 0, 1, p), "OFF");
    EXPECT_EQ(text_of(s, K::TrailColour, 0, 0, p), "RAINBOW");
    EXPECT_EQ(text_of(s, K::TrailColourTitle, 0, 0, p), "RAINBOW COLOUR");
    EXPECT_EQ(text_of(s, K::TrailColourTitle, 0, 1, p), "CYAN COLOUR");
    // An amount that is not a number must read as "OFF" and not reach the percentage.
    p.dash.amount = std::nanf("");
    EXPECT_EQ(text_of(s, K::TrailAmount, 0, 0, p), "OFF");
    EXPECT_EQ(text_of(s, K::PresetNote, 0, 0, p), "");  // the default settings are ENHANCED
    gfx::settings_from_preset(p.graphics, 0);
    EXPECT_EQ(text_of(s, K::PresetNote, 0, 0, p), "ORIGINAL: no trails");
}

TEST(RuleTexts, QuestScenarioSacrificesAndCheck) {
    using K = menu::Knob;
    menu::Catalog c = text_catalog();
    menu::MatchSetup s;
    profile::Profile p;
    EXPECT_EQ(text_of(s, K::Scenario, 0, 0, p, c), "");
    EXPECT_EQ(text_of(s, K::Sacrifice0, 0, 0, p, c), "-");
    EXPECT_EQ(text_of(s, K::QuestCheck, 0, 0, p, c), "");  // no quest tables

    c.scenarios = {"Survival Crypt", "Challenge Keep"};
    menu::QuestTables q;
    q.items[200005] = {"Small Skull", "", "", 200005, 1, 50, true};
    q.sacrifices = {{"Skull Gate", 200005, 200006}};
    std::optional<std::string> asked;
    q.check = [&](const std::optional<std::string>& name, std::array<std::uint32_t, 2> items,
                  const std::map<std::uint32_t, std::uint32_t>&, std::uint32_t level) {
        asked = name;
        menu::QuestCheck r;
        if (items[0] == 0) return menu::QuestCheck{true, "Crypt", {}, ""};
        if (level >= 3) return menu::QuestCheck{true, "Crypt", {items[0], 99}, ""};
        r.message = "Crypt needs level 3";
        return r;
    };
    c.quest = q;
    // With no scenario chosen the first listed one is shown, and the same name is handed to the
    // check.
    EXPECT_EQ(text_of(s, K::Scenario, 0, 0, p, c), "Survival Crypt");
    EXPECT_EQ(text_of(s, K::QuestCheck, 0, 0, p, c), "Crypt: ready");
    EXPECT_EQ(asked, "Survival Crypt");
    s.sacrifices = {200005, 0};
    // The count comes from the profile's stock, not from the number laid down, so a chosen item
    // that is not owned shows x0.
    EXPECT_EQ(text_of(s, K::Sacrifice0, 0, 0, p, c), "Small Skull x0");
    p.quest_items[200005] = 2;
    EXPECT_EQ(text_of(s, K::Sacrifice0, 0, 0, p, c), "Small Skull x2");
    // The profile has no experience yet and is level 1, so the check refuses. The bracketed hint
    // comes from the sacrifice table, where the skull is the first item of the Skull Gate entry.
    EXPECT_EQ(text_of(s, K::QuestCheck, 0, 0, p, c),
              "Crypt needs level 3  (Small Skull draws a Skull Gate)");
    p.xp = 300;  // level 3
    // Item 99 is not in the quest tables, so its name falls back to its number.
    EXPECT_EQ(text_of(s, K::QuestCheck, 0, 0, p, c), "Crypt: ready, spends Small Skull + item 99");
    s.scenario = "Challenge Keep";
    EXPECT_EQ(text_of(s, K::Scenario, 0, 0, p, c), "Challenge Keep");
    (void)text_of(s, K::QuestCheck, 0, 0, p, c);
    EXPECT_EQ(asked, "Challenge Keep");
}

TEST(TextHelpers, TitleWordsNamesAndNumbers) {
    EXPECT_EQ(menu::title_words("old_factory"), "Old Factory");
    EXPECT_EQ(menu::title_words("a__b c"), "A  B C");
    // The literals are split because a hex escape takes in every hex digit that follows, and "e"
    // is one. The accented first letter is raised as a whole UTF-8 character, and the sharp s
    // inside a word stays.
    EXPECT_EQ(menu::title_words("\xC3\xA9t\xC3\xA9_stra\xC3\x9F"
                                "e"),
              "\xC3\x89t\xC3\xA9 Stra\xC3\x9F"
              "e");
    EXPECT_EQ(menu::title_words("\xC3\x9F"
                                "x"),
              "SSx");  // a full mapping may be longer
    menu::QuestItems items;
    items[5] = {"Teddy Bear", "", "", 5, 0, 0, false};
    EXPECT_EQ(menu::item_name(items, 5), "Teddy Bear");
    EXPECT_EQ(menu::item_name(items, 6), "item 6");

    const std::pair<std::uint32_t, const char*> numbers[] = {
        {0, "0"},          {999, "999"},        {1000, "1,000"},
        {12345, "12,345"}, {100000, "100,000"}, {4294967295u, "4,294,967,295"}};
    for (const auto& [n, text] : numbers) EXPECT_EQ(menu::format_u32(n), text);

    // The pairs fit a level L that starts at 50 * L * (L - 1) points: 100 for level 2, 300 for
    // level 3 and 485100 for level 99. Level 99 is the cap, even for the largest 64-bit value.
    const std::pair<std::uint64_t, std::uint32_t> levels[] = {
        {0, 1}, {99, 1}, {100, 2}, {299, 2}, {300, 3}, {485099, 98}, {485100, 99}, {~0ull, 99}};
    for (const auto& [xp, level] : levels) EXPECT_EQ(menu::level_of(xp), level) << xp;
}

TEST(TextHelpers, HueStops) {
    // Stops are sixths of the whole colour circle: stop 3 lies at 50 percent and 180 degrees. Both
    // ends are included, so 0 to 6 gives seven stops, and a start beyond the end gives none.
    auto one = menu::hue_stops(3, 3);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0].percent, 50.0f);
    EXPECT_FLOAT_EQ(one[0].hue, 180.0f);
    auto all = menu::hue_stops(0, 6);
    ASSERT_EQ(all.size(), 7u);
    EXPECT_FLOAT_EQ(all[1].percent, 16.666667f);
    EXPECT_FLOAT_EQ(all[6].percent, 100.0f);
    EXPECT_FLOAT_EQ(all[6].hue, 360.0f);
    EXPECT_TRUE(menu::hue_stops(4, 3).empty());
}

TEST(TextHelpers, ArrowGlyphsGrowMoreOpaqueInOrder) {
    engine::World w;
    engine::Commands commands(w);
    const engine::Entity button = commands.spawn(engine::ui::Node{})
                                      .with_children([](engine::ChildBuilder& b) {
                                          menu::arrow_glyphs(b, {0.35f, 0.65f, 1.0f});
                                      })
                                      .id();
    // The button and its glyphs are only queued until this flush; the id is known earlier, but its
    // components cannot be read before.
    w.flush_commands();
    const auto* children = w.get<engine::Children>(button);
    ASSERT_TRUE(children);
    std::vector<float> alphas;
    for (engine::Entity c : children->list) {
        EXPECT_EQ(w.get<engine::ui::Text>(c)->text, ">");
        alphas.push_back(w.get<engine::ui::TextColor>(c)->color.a);
    }
    EXPECT_EQ(alphas, (std::vector<float>{0.35f, 0.65f, 1.0f}));
    EXPECT_EQ(menu::key_cap("ESC").caption.text.text, "ESC");
    EXPECT_EQ(menu::label_text("TIME LIMIT", 130).node.width, engine::ui::px(130));
}

TEST(RivalRoster, DealsEmblemsBackgroundsMembersAndPoints) {
    std::vector<std::string> words;
    for (int i = 0; i < 14; ++i) words.push_back("W" + std::to_string(i));
    std::vector<clan::IconInfo> emblems;
    // Clan i gets emblem 100 + i, so a wrong pairing shows in the number.
    for (std::uint32_t i = 0; i < 14; ++i) emblems.push_back({"W" + std::to_string(i), 100 + i, 0});
    // W1 has a group of three.
    emblems.push_back({"W1 (Red)", 201, 0});
    emblems.push_back({"W1 (Blue)", 202, 0});
    // Clan i takes entry i modulo the size from its own emblem group and from the backgrounds:
    // clan 1 gets the second of 101, 201 and 202, and the second of 7 and 8.
    auto roster = menu::rival_roster(words, emblems, {7, 8});
    ASSERT_EQ(roster.size(), 14u);
    EXPECT_EQ(roster[0].members, (std::vector<std::string>{"Ash", "Bolt", "Cinder", "Dagger"}));
    EXPECT_EQ(roster[0].points, 700u);
    EXPECT_EQ(roster[0].emblem, 100u);
    EXPECT_EQ(roster[0].background, 7u);
    EXPECT_EQ(roster[1].emblem, 201u);  // 1 mod 3: the group's second
    EXPECT_EQ(roster[1].background, 8u);
    EXPECT_EQ(roster[1].members[0], "Ember");
    // Four names go to a clan, so clan 13 starts at name 52, where the names begin again with
    // those of clan 0. Points do not wrap: 700 + 13 * 50 is 1350.
    EXPECT_EQ(roster[13].members, (std::vector<std::string>{"Ash", "Bolt", "Cinder", "Dagger"}));
    EXPECT_EQ(roster[13].points, 1350u);
    EXPECT_EQ(roster[12].members[3], "Tundra");
    // Without backgrounds the value is 0, a case that must be kept apart because a remainder by an
    // empty list's size would divide by zero.
    EXPECT_EQ(menu::rival_roster(words, emblems, {})[3].background, 0u);
    EXPECT_TRUE(menu::rival_roster({}, emblems, {7}).empty());
}

}  // namespace
}  // namespace menu_test
