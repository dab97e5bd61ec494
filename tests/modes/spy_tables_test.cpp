// The spy mode's tables: the settings and spy table, their malformed forms, and the map's round
// and locate times.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fixture.hpp"
#include "level/level.hpp"

namespace modes_test {
namespace {

namespace pex = vorl::pex;

// The spelling of RounFinishWaitTime is the one the parser looks up, so correcting it here would
// turn every file built on this element into a malformed one.
const char* const kSelect =
    R"(<SELECT_SPY DefaultRating="50" SelectedRating="0" MaximumRating="100" MinimumRating="10" )"
    R"(selectSpyTime="2" RounFinishWaitTime="5"/>)";

// Builds a whole settings file in which everything but the rows is valid by default, so a case
// replaces just the part it is about. An empty argument leaves that element out altogether.
std::string spy_file(const std::string& rows, const std::string& base = R"(<BASE minPlayer="3"/>)",
                     const std::string& select = kSelect,
                     const std::string& tracer = R"(<TRACER_TABLE STUN="2" MINE="4"/>)") {
    return "<XML>" + base + select + rows + tracer + "</XML>";
}

// Takes the count and HPAP as text, not numbers, so that malformed values such as "5.0" or "lots"
// can be put in. The other attributes are fixed and valid.
std::string row(const std::string& total, const std::string& hpap = "150") {
    return R"(<SPY_TABLE TotalCount=")" + total + R"(" SpyCount="1" HPAP=")" + hpap +
           R"(" LIGHT="2" ICE="3" SMOKE="1"/>)";
}

TEST(SpyTables, ReadsEveryRowInDocumentOrderAndTheFirstTracerTable) {
    // A row nested in another and one outside the others' element still count, in order.
    const std::string text =
        spy_file("<T>" + row("+2") +
                     "<SPY_TABLE TotalCount=\"4\" SpyCount=\"2\" HPAP=\"1e2\" LIGHT=\"0\" "
                     "ICE=\"0\" SMOKE=\"0\">" +
                     row("5") + "</SPY_TABLE></T>" + row("8"),
                 R"(<BASE minPlayer="3"/>)", kSelect,
                 R"(<TRACER_TABLE STUN="2" MINE="4"/><TRACER_TABLE STUN="9" MINE="9"/>)");
    auto cfg = modes::parse_spy_mode(text);
    ASSERT_TRUE(cfg) << cfg.error().text;
    // The row for 5 sits inside the row for 4 and comes straight after it, before the row for 8
    // that stands outside the T element. The leading plus of "+2" is accepted.
    ASSERT_EQ(cfg->rows.size(), 4u);
    EXPECT_EQ(cfg->rows[0].TotalCount, 2u);
    EXPECT_EQ(cfg->rows[1].TotalCount, 4u);
    EXPECT_EQ(cfg->rows[1].SpyCount, 2u);
    // HPAP is read as a float, so "1e2" is 100, whereas the counts accept whole digits only.
    EXPECT_FLOAT_EQ(cfg->rows[1].HPAP, 100.0f);
    EXPECT_EQ(cfg->rows[2].TotalCount, 5u);
    EXPECT_EQ(cfg->rows[3].TotalCount, 8u);
    EXPECT_EQ(cfg->rows[3].ICE, 3u);
    EXPECT_EQ(cfg->minPlayer, 3u);
    EXPECT_FLOAT_EQ(cfg->MaximumRating, 100.0f);
    EXPECT_FLOAT_EQ(cfg->selectSpyTime, 2.0f);
    EXPECT_FLOAT_EQ(cfg->RounFinishWaitTime, 5.0f);
    // The second tracer table, with 9 and 9, must not overwrite the first.
    EXPECT_EQ(cfg->STUN, 2u);
    EXPECT_EQ(cfg->MINE, 4u);
}

TEST(SpyTables, RefusesMalformedFilesWithTheFirstError) {
    // Two valid rows in rising order, for the cases whose fault lies elsewhere in the file.
    const std::string ok = row("2") + row("6");
    struct Case {
        // The complete file, since some cases break its outer structure and cannot go through
        // spy_file.
        std::string text;
        const char* error;
    } cases[] = {
        {"<XML><BASE", "system/spymode.xml: "},
        {"<XML>" + ok + "</XML>", "no <SELECT_SPY>"},
        {spy_file(""), "no <SPY_TABLE>"},
        {spy_file(ok, ""), "no <BASE>"},
        {spy_file(ok, R"(<BASE minPlayer="3"/>)", kSelect, ""), "no <TRACER_TABLE>"},
        {spy_file(row("-1")), "<SPY_TABLE> lacks a valid TotalCount"},
        {spy_file(row("5.0")), "<SPY_TABLE> lacks a valid TotalCount"},
        {spy_file(row("4294967296")), "<SPY_TABLE> lacks a valid TotalCount"},
        {spy_file(row(" 5")), "<SPY_TABLE> lacks a valid TotalCount"},
        {spy_file(row("5 ")), "<SPY_TABLE> lacks a valid TotalCount"},
        {spy_file(row("2", "lots")), "<SPY_TABLE> lacks a valid HPAP"},
        {spy_file(R"(<SPY_TABLE TotalCount="2" SpyCount="1" HPAP="9" LIGHT="2" ICE="3"/>)"),
         "<SPY_TABLE> lacks a valid SMOKE"},
        // BASE is read before SELECT_SPY.
        {spy_file(ok, "<BASE/>", R"(<SELECT_SPY selectSpyTime="2"/>)"),
         "<BASE> lacks a valid minPlayer"},
        {spy_file(ok, R"(<BASE minPlayer="3"/>)", R"(<SELECT_SPY SelectedRating="0"/>)"),
         "<SELECT_SPY> lacks a valid DefaultRating"},
        {spy_file(ok, R"(<BASE minPlayer="3"/>)", kSelect, R"(<TRACER_TABLE STUN="2"/>)"),
         "<TRACER_TABLE> lacks a valid MINE"},
        // What the rounds could not play by: named with the row.
        {spy_file(row("6") + row("4")),
         "<SPY_TABLE> row 2 (TotalCount 4): TotalCount below the previous row's 6"},
        {spy_file(row("2", "0")), "<SPY_TABLE> row 1 (TotalCount 2): HPAP must be a positive"},
        {spy_file(row("2") + row("3", "inf")),
         "<SPY_TABLE> row 2 (TotalCount 3): HPAP must be a positive number, not inf"},
        {spy_file(row("2", "nan")), "HPAP must be a positive number, not nan"},
        {spy_file(ok, R"(<BASE minPlayer="3"/>)",
                  R"(<SELECT_SPY DefaultRating="1" SelectedRating="0" MaximumRating="1" )"
                  R"(MinimumRating="1" selectSpyTime="infinity" RounFinishWaitTime="5"/>)"),
         "<SELECT_SPY> selectSpyTime must be a positive number"},
        {spy_file(ok, R"(<BASE minPlayer="3"/>)",
                  R"(<SELECT_SPY DefaultRating="1" SelectedRating="0" MaximumRating="1" )"
                  R"(MinimumRating="1" selectSpyTime="2" RounFinishWaitTime="-1"/>)"),
         "<SELECT_SPY> RounFinishWaitTime must be a positive number"},
    };
    // Only a part of the message has to match. Counts must fit 32 unsigned bits, so 4294967296 is
    // one too many, and blanks around the digits are refused. Rows are numbered from 1 in the
    // messages: totals of 6 and then 4 name row 2. Infinity and NaN pass the float syntax and are
    // turned down by the later check for a positive number.
    for (const Case& c : cases) {
        auto cfg = modes::parse_spy_mode(c.text);
        ASSERT_FALSE(cfg) << c.text;
        EXPECT_NE(cfg.error().text.find(c.error), std::string::npos)
            << c.text << "\n  gave: " << cfg.error().text;
    }
}

// The result is optional, so text that does not parse differs from text that parses to NaN or
// infinity. The names of those two are accepted here, which is why the table's own range checks
// have to reject them.
TEST(SpyTables, FloatsTakeTheStandardDecimalSyntax) {
    EXPECT_EQ(modes::parse_spy_float("+2.5"), 2.5f);
    EXPECT_EQ(modes::parse_spy_float("-1e2"), -100.0f);
    EXPECT_TRUE(std::isinf(*modes::parse_spy_float("-Infinity")));
    EXPECT_TRUE(std::isnan(*modes::parse_spy_float("NaN")));
    // The whole text must be used up: a trailing blank, a decimal comma or an exponent without
    // digits spoils it. One sign at most is allowed, and neither hexadecimal nor a NaN with a
    // payload is taken.
    for (const char* bad : {"", "+", " 2", "2 ", "0x10", "+-2", "nan(1)", "2,5", "1e"})
        EXPECT_FALSE(modes::parse_spy_float(bad)) << bad;
}

TEST(SpyTables, TheRowForAPlayerCountIsClampedToTheTable) {
    // Each row has its own HPAP, so the value alone tells which row was picked. Six players lie
    // between the rows for 4 and 8 and get 110, not the 120 of the nearest lower row.
    auto cfg = modes::parse_spy_mode(spy_file(
        R"(<SPY_TABLE TotalCount="3" SpyCount="1" HPAP="110" LIGHT="1" ICE="1" SMOKE="1"/>)"
        R"(<SPY_TABLE TotalCount="4" SpyCount="2" HPAP="120" LIGHT="1" ICE="1" SMOKE="1"/>)"
        R"(<SPY_TABLE TotalCount="8" SpyCount="3" HPAP="180" LIGHT="1" ICE="1" SMOKE="1"/>)"));
    ASSERT_TRUE(cfg) << cfg.error().text;
    // Below the first row: the first; above the last: the last; between two rows without one of
    // its own: the first row.
    const std::pair<std::size_t, float> cases[] = {{1, 110}, {3, 110}, {4, 120},
                                                   {6, 110}, {8, 180}, {20, 180}};
    for (auto [players, hpap] : cases)
        EXPECT_FLOAT_EQ(modes::spy_row(*cfg, players).HPAP, hpap) << players;
}

// A level whose data set holds these files, its map in `folder`.
vorl::level::Level level_with(const std::string& folder,
                              const std::vector<std::pair<std::string, std::string>>& files) {
    // Every file becomes an in-memory entry laid over an empty index, so the level can find these
    // files and no others. The bytes are copied and shared, and do not depend on the strings
    // passed in.
    std::vector<std::pair<std::string, pex::OverlayEntry>> entries;
    for (const auto& [path, text] : files)
        entries.push_back(
            {path,
             {pex::OverlayKind::Contents, std::make_shared<pex::Bytes>(text.begin(), text.end())}});
    vorl::level::Level level;
    level.data = pex::with_overlay(pex::Index{}, std::move(entries));
    level.map.folder = folder;
    return level;
}

// What the set-up left behind in the world. cfg stays empty when no settings were inserted, and
// exit_code when no exit was asked for, so both can be told from a zero value.
struct Fitted {
    float round_time = 0.0f;
    std::optional<modes::SpyCfg> cfg;
    std::optional<int> exit_code;
};
// Runs the spy set-up once in its own world. The rules, the level and the exit messages are
// inserted before the run because the system works from them.
Fitted fit(const vorl::level::Level& level, float round_time) {
    engine::World w;
    session::Rules rules;
    rules.mode = session::Spy;
    rules.round_time = round_time;
    w.insert_resource(rules);
    w.insert_resource(level);
    w.insert_resource(engine::Messages<engine::AppExit>{});
    add_system(w, &modes::spy_setup).run();
    Fitted out;
    // Read back from the world and not from the local rules, because the set-up may replace the
    // round time with the map's.
    out.round_time = w.resource<session::Rules>()->round_time;
    if (auto* cfg = w.resource<modes::SpyCfg>()) out.cfg = *cfg;
    // A cursor of zero reads the messages from the start. If there were several exits, the code of
    // the last would remain.
    std::uint64_t cursor = 0;
    for (const engine::AppExit* e :
         w.resource<engine::Messages<engine::AppExit>>()->collect(cursor))
        out.exit_code = e->code;
    return out;
}

// Elements without a MapName are passed over; the first with the name counts.
const std::string kMaps = R"(<XML><MAP id="3" MapName="Yard"/><MAP id="5"/><MAP id="7" )"
                          R"(MapName="ALPHA"/><MAP id="8" MapName="alpha"/></XML>)";
// Ids are matched as text: "07" is not the "7" of the map, so the first entry is passed over. Were
// they compared as numbers, the round would get a limit of 10 instead of 300.
const std::string kSpyMaps =
    R"(<XML><SPY_MAP id="07" limitTime="10" spyOpenTime="1" minPlayers="1" maxPlayers="2"/>)"
    R"(<SPY_MAP id="7" limitTime="300" spyOpenTime="120" minPlayers="4" maxPlayers="16"/></XML>)";

// A round time of 180 counts as the default and gives way to the map's limit of 300, with its
// locate time of 120. A round time of one's own is kept and the locate time scaled with it: 240 *
// 120 / 300 = 96. Without a usable entry the round stays as it is and a fifth of it is used, 180 /
// 5 = 36.
TEST(SpyTables, FitTheRoundToTheMapsEntry) {
    const std::string mode = spy_file(row("2"));
    struct Case {
        const char* what;
        std::string folder;
        std::string maps;
        std::string spy_maps;
        float round_time;
        float expect_round;
        float expect_locate;
        // Whether a usable entry was found, and so whether the settings carry the map's player
        // range.
        bool listed;
    } cases[] = {
        {"listed, default round", "maps/Alpha/", kMaps, kSpyMaps, 180.0f, 300.0f, 120.0f, true},
        {"listed, own round time", "maps/Alpha/", kMaps, kSpyMaps, 240.0f, 240.0f, 96.0f, true},
        {"not in map.xml", "maps/Beta/", kMaps, kSpyMaps, 180.0f, 180.0f, 36.0f, false},
        {"first entry lacks maxPlayers", "maps/Alpha/", kMaps,
         R"(<XML><SPY_MAP id="7" limitTime="300" spyOpenTime="120" minPlayers="4"/>)"
         R"(<SPY_MAP id="7" limitTime="300" spyOpenTime="120" minPlayers="4" maxPlayers="16"/>)"
         R"(</XML>)",
         180.0f, 180.0f, 36.0f, false},
        {"first match without id", "maps/Alpha/",
         R"(<XML><MAP MapName="alpha"/><MAP id="7" MapName="alpha"/></XML>)", kSpyMaps, 180.0f,
         180.0f, 36.0f, false},
        {"no spymaplist.xml", "maps/Alpha/", kMaps, "", 180.0f, 180.0f, 36.0f, false},
        {"a round of no length", "maps/Alpha/", kMaps,
         R"(<XML><SPY_MAP id="7" limitTime="0" spyOpenTime="120" minPlayers="4" )"
         R"(maxPlayers="16"/></XML>)",
         180.0f, 180.0f, 36.0f, false},
    };
    // The first entry that matches decides, even when it is incomplete: one without maxPlayers, or
    // a map without an id, is not made up for by the complete one after it.
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> files = {{"system/spymode.xml", mode},
                                                                  {"system/map.xml", c.maps}};
        // A case without this text has no such file in its level at all, which is a different
        // thing from a file with nothing in it.
        if (!c.spy_maps.empty()) files.push_back({"system/spymaplist.xml", c.spy_maps});
        const Fitted s = fit(level_with(c.folder, files), c.round_time);
        ASSERT_TRUE(s.cfg) << c.what;
        // Trouble with the map lists is not fatal: the settings are still inserted and the program
        // goes on with the fallback times.
        EXPECT_FALSE(s.exit_code) << c.what;
        EXPECT_FLOAT_EQ(s.round_time, c.expect_round) << c.what;
        EXPECT_FLOAT_EQ(s.cfg->locate_after, c.expect_locate) << c.what;
        EXPECT_EQ(s.cfg->map_players.has_value(), c.listed) << c.what;
        if (c.listed) {
            // The range comes from the entry with limit 300, 4 to 16 players; the "07" entry would
            // have given 1 to 2.
            EXPECT_EQ(*s.cfg->map_players, std::pair(4u, 16u)) << c.what;
        }
    }
}

TEST(SpyTables, AMapEntryWithoutARoundIsNamed) {
    const auto level = level_with(
        "maps/Alpha/", {{"system/map.xml", kMaps},
                        {"system/spymaplist.xml",
                         R"(<XML><SPY_MAP id="7" limitTime="0" spyOpenTime="120" minPlayers="4" )"
                         R"(maxPlayers="16"/></XML>)"}});
    // Fitted carries no error text, so the message is checked on the lookup itself. The set-up
    // test above shows what the same zero limit leads to in play: the round keeps its 180 and the
    // locate time is 36.
    auto entry = modes::find_spy_map(level.data, level.map.folder);
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error().text,
              "system/spymaplist.xml: <SPY_MAP id=\"7\"> has limitTime 0 and spyOpenTime 120; the "
              "round needs a positive length and a locate time");
    // An unlisted map is no fault of the file.
    auto unlisted = modes::find_spy_map(level.data, "maps/Beta/");
    ASSERT_FALSE(unlisted);
    EXPECT_EQ(unlisted.error().text, "");
}

TEST(SpyTables, AMissingOrBrokenSpyTableEndsTheProgram) {
    // The first pass has no settings file at all, the second one that is well formed but has no
    // rows. Both must end alike.
    for (const std::string& text : {std::string(), spy_file("")}) {
        std::vector<std::pair<std::string, std::string>> files;
        if (!text.empty()) files.push_back({"system/spymode.xml", text});
        const Fitted s = fit(level_with("maps/arena/", files), 180.0f);
        EXPECT_EQ(s.exit_code, 1);  // a data failure, not a usage error
        // No half-filled settings may be left in the world, and the round time must be untouched,
        // when the set-up gives up.
        EXPECT_FALSE(s.cfg);
        EXPECT_FLOAT_EQ(s.round_time, 180.0f);
    }
}

}  // namespace
}  // namespace modes_test
