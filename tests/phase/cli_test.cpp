/*
 * Feeds whole command lines to the parser and compares the resulting launch record, or the exact
 * error text, with what is expected. A test writes its options as one string, split cuts it into
 * words and parse hands them on with default settings, so the tests share no state. The loadout
 * check is also called directly, because it needs an item catalogue that the parser is not given.
 * The script file test is the one that creates files, in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "engine/file.hpp"
#include "phase/launch.hpp"
#include "support/temp_dir.hpp"

using namespace vorl;
using namespace vorl::phase;
namespace fs = std::filesystem;

namespace {
// Cuts at spaces only and knows no quotes, so an argument in these tests cannot contain a space.
// Semicolons need no escaping because no shell is involved.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == ' ') {
            // Skips empty words, so doubled or trailing spaces add no argument and an empty line
            // gives an empty list.
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last word has no space after it to push it out.
    if (!cur.empty()) out.push_back(cur);
    return out;
}
// The list holds the arguments alone, without a program name in front.
engine::Result<CommandLine> parse(const std::string& line) {
    return parse_command_line(split(line), Defaults{});
}
}  // namespace

TEST(CommandLine, EveryOptionLandsInTheLaunchRecord) {
    // The pieces join into one string, so each must end in a space where the next begins a new
    // word. "--npc " and "a,,b " show that an option and its value may stand in different pieces.
    auto r = parse(
        "game Arena --mode tdm --time-limit 60 --kill-limit 0 --round-time 90 --respawn 2 "
        "--protect 1.5 "
        "--bots 5 --skill 0.75 --bots-ahead 8 --scenario mansion --sacrifice 1,2 --dice 3 --npc "
        "a,,b "
        "--woman --look 1,2,0,0,5,0;3,0,0,0,0,300 --loadout 7,0,9 --hp 50 --ap 25 --at 100,200,300 "
        "--yaw 90 "
        "--no-combo --killcam --menu-page clan --pause-at 3 --pause-page 6 --die-at 4 --preset "
        "ultra "
        "--script w:1;jump:0.5 --shot out.png");
    ASSERT_TRUE(r) << r.error().text;
    const Launch& l = r->launch;
    // With two positional arguments the first is the game folder and the second the map.
    EXPECT_EQ(r->game_folder, std::filesystem::path("game"));
    EXPECT_EQ(l.setup.map, "arena");  // stored in lower case
    EXPECT_EQ(l.setup.mode, 1);
    EXPECT_EQ(l.setup.time_limit, 60u);
    EXPECT_FALSE(l.setup.kill_limit);  // 0 means none
    EXPECT_EQ(l.round_time, 90.0f);
    EXPECT_EQ(l.respawn, 2.0f);
    EXPECT_EQ(l.protect, 1.5f);
    EXPECT_EQ(l.setup.bots, 5u);
    EXPECT_EQ(l.setup.bot_skill, 0.75f);
    EXPECT_EQ(l.bots_ahead, 8.0f);
    EXPECT_EQ(l.setup.scenario, "mansion");
    EXPECT_EQ(l.setup.sacrifices, (std::array<std::uint32_t, 2>{1, 2}));
    EXPECT_EQ(l.setup.dice, 3u);
    // Kept as typed, with the empty place between the commas.
    EXPECT_EQ(l.npc, "a,,b");
    EXPECT_EQ(l.setup.sex, 1);
    // Parts are counted from 1 on the command line and from 0 in the record: 1 becomes 0, and a
    // typed 0 means no part, as the third place shows.
    EXPECT_EQ(l.setup.look.parts[0], 0);
    EXPECT_FALSE(l.setup.look.parts[2]);
    // The sixth tint was given as 300. Tints above 255 are lowered to 255 instead of being
    // refused.
    EXPECT_EQ(l.setup.look.tints[5], 255);
    // The 0 in the middle is kept, so the ids after it stay in their places.
    EXPECT_EQ(l.setup.loadout, (std::vector<std::uint32_t>{7, 0, 9}));
    EXPECT_EQ(l.hp, 50.0f);
    EXPECT_EQ(l.ap, 25.0f);
    ASSERT_TRUE(l.at);
    EXPECT_FLOAT_EQ(l.at->x, 1.0f);  // centimetres, Z up -> metres, Y up
    EXPECT_FLOAT_EQ(l.at->y, 3.0f);
    EXPECT_FLOAT_EQ(l.at->z, 2.0f);
    EXPECT_EQ(l.yaw, 90.0f);
    // Switches are collected in the order given, each with its state: the --no- form stores false,
    // the plain form true.
    ASSERT_EQ(l.toggles.size(), 2u);
    EXPECT_EQ(l.toggles[0], std::make_pair(Toggle::Combo, false));
    EXPECT_EQ(l.toggles[1], std::make_pair(Toggle::Killcam, true));
    EXPECT_EQ(l.menu_page, 4);
    EXPECT_EQ(l.pause_at, 3.0f);
    EXPECT_EQ(l.pause_page, 6);
    EXPECT_EQ(l.die_at, 4.0f);
    EXPECT_EQ(l.preset, Preset::Ultra);
    EXPECT_EQ(l.shot, "out.png");
    // The steps w:1 and jump:0.5 last 1.5 seconds together. The later times of --pause-at and
    // --die-at do not move the shot.
    EXPECT_FLOAT_EQ(l.shot_time, 1.5f + 0.3f);  // script steps plus 0.3
}

// Where a value is refused, the message repeats it as typed, so -1e-3 is not reformatted. -0
// compares equal to 0, not less, and therefore gets the message about health instead of the one
// about negative values. Two steps of 20000000 seconds are each under the cap, but their sum of
// 40000000 is not. 3e38 twice exceeds the largest float and becomes infinity, which must be
// refused as well.
TEST(CommandLine, UsageErrorsNameTheOption) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"--shot", "--shot: missing value"},
        {"--bots", "--bots: missing value"},
        {"--bots many", "--bots: bad number many"},
        // An option followed by the next option has no value, whatever that option is.
        {"--bots --time 2", "--bots: missing value"},
        {"--mode --bots 2", "--mode: missing value"},
        {"--bots 129", "--bots: 129 is more than 128"},
        {"--bots 4294967295", "--bots: 4294967295 is more than 128"},
        {"--skill 1.01", "--skill: 1.01 is not within 0..1"},
        {"--skill -0.1", "--skill: -0.1 is not within 0..1"},
        {"--hp 0", "--hp: 0 leaves no health"},
        {"--hp -0", "--hp: -0 leaves no health"},
        // The script's own length is capped like --time, also when the sum overflows.
        {"--script w:1e30", "--script: the steps last more than 35000000 seconds"},
        {"--script w:20000000;w:20000000", "--script: the steps last more than 35000000 seconds"},
        {"--script w:3e38;w:3e38", "--script: the steps last more than 35000000 seconds"},
        {"--hp 1e999", "--hp: bad number 1e999"},
        {"--mode ctf", "--mode: unknown mode ctf"},
        {"--preset max", "--preset: unknown preset max"},
        {"--menu-page attic", "--menu-page: unknown page attic"},
        {"--loadout 1,,2", "--loadout: bad id "},
        {"--look 1,2;3", "bad look 1,2;3 (six parts ; six tints)"},
        {"--at 1,2", "--at: bad position 1,2"},
        {"--script fly:1", "--script: unknown key fly"},
        {"--time -1", "--time: negative value -1"},
        {"--time 1e9", "--time: at most 35000000 seconds"},
        {"--respawn -0.5", "--respawn: negative value -0.5"},
        {"--round-time -90", "--round-time: negative value -90"},
        {"--protect -1", "--protect: negative value -1"},
        {"--hp -50", "--hp: negative value -50"},
        {"--ap -1e-3", "--ap: negative value -1e-3"},
        {"--frobnicate", "unknown option --frobnicate"},
        {"--shot out.bmp", "--shot: out.bmp: the name must end in .png, .jpg or .jpeg"},
        {"--shot out", "--shot: out: the name must end in .png, .jpg or .jpeg"},
        {"--shot /no/such/folder/x.png",
         "--shot: /no/such/folder/x.png: no folder /no/such/folder"},
        {"a b c", "too many arguments: c"},
        {"--mode spy --host", "--host: LAN matches play dm, tdm, gladiator or team-gladiator"},
        // A port past 65535 would wrap; a name is not looked up.
        {"--join 127.0.0.1:99999",
         "--join: 127.0.0.1:99999: the port must be a number from 1 to 65535"},
        {"--join 127.0.0.1:", "--join: 127.0.0.1:: the port must be a number from 1 to 65535"},
        {"--join nonsense", "--join: nonsense is not lan or an address A.B.C.D or A.B.C.D:PORT"},
        {"--join LAN", "--join: LAN is not lan or an address A.B.C.D or A.B.C.D:PORT"},
    };
    for (const auto& c : cases) {
        auto r = parse(c.line);
        ASSERT_FALSE(r) << c.line;
        EXPECT_EQ(r.error().text, c.error) << c.line;
    }
}

TEST(CommandLine, RangesAcceptTheirEnds) {
    // The limits belong to the allowed range: 128 bots, skill 0 and a script of exactly 35000000
    // seconds pass. Health has no lowest value to test, since 0 itself is refused, so a small
    // positive one stands for that end.
    auto r = parse("--bots 128 --skill 0 --hp 1e-3 --script w:35000000");
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->launch.setup.bots, 128u);
    EXPECT_EQ(r->launch.setup.bot_skill, 0.0f);
    EXPECT_EQ(parse("--skill 1")->launch.setup.bot_skill, 1.0f);
    // A negative number is a value, not an option.
    EXPECT_EQ(parse("--bots-ahead -4")->launch.bots_ahead, -4.0f);
}

TEST(CommandLine, LoadoutIdsMustBeWeaponsOfTheCatalogue) {
    actor::ItemCatalogue catalogue;
    // Item 7 gets a weapon definition and item 8 none. No other id is in the catalogue.
    catalogue.items[7].weapon = actor::WeaponDef{};
    catalogue.items[8] = actor::ItemDef{};  // an item that is no weapon
    // A 0 passes although the catalogue has no such item, so it is not looked up like the other
    // ids. The same weapon may be named twice.
    EXPECT_TRUE(check_loadout_option({7, 0, 7}, catalogue));
    const struct {
        std::vector<std::uint32_t> ids;
        const char* error;
    } cases[] = {
        {{7, 999}, "--loadout: no item 999 in the item catalogue"},
        {{8}, "--loadout: item 8 is not a weapon"},
    };
    for (const auto& c : cases) {
        auto r = check_loadout_option(c.ids, catalogue);
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().text, c.error);
    }
    // Parsing alone accepts any ids, as it has no catalogue to look in. loadout_given records
    // whether the option was present.
    EXPECT_TRUE(parse("--loadout 7,9")->loadout_given);
    EXPECT_FALSE(parse("--bots 2")->loadout_given);
}

TEST(CommandLine, ScriptFileMustBeARegularFileOfAtMostOneMebibyte) {
    test_support::TempDir dir("cli-script");
    const fs::path good = dir.path / "walk.txt", big = dir.path / "big.txt";
    const fs::path fifo = dir.path / "fifo";
    test_support::write_file(good, "w:1;wait:0.5");
    // The step takes 4 bytes and the padding a full MiB, so the file is 4 bytes too large.
    test_support::write_file(big, "w:1;" + std::string(engine::kMiB, ' '));
    // Without a writer at the other end, an ordinary blocking open of this pipe would never
    // return, so a regression would show as a hanging test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // The @ makes the value a file name. The path must not contain a space, because parse would
    // cut it in two.
    auto ok = parse("--script @" + good.string());
    ASSERT_TRUE(ok) << ok.error().text;
    // The record holds the text of the file, not its name, so the shot time is worked out as for a
    // script typed in place.
    EXPECT_EQ(ok->launch.script, "w:1;wait:0.5");
    EXPECT_FLOAT_EQ(ok->launch.shot_time, 1.5f + 0.3f);

    // /dev/zero never ends and does not report a size, so a limit on the reported size alone would
    // not stop it. The kind of file has to be checked too.
    const struct {
        fs::path path;
        std::string why;
    } refused[] = {
        {fifo, "not a regular file"},     {"/dev/zero", "not a regular file"},
        {dir.path, "not a regular file"},  // not an empty script
        {big, "larger than 1 MiB"},       {dir.path / "none", "No such file or directory"},
    };
    for (const auto& c : refused) {
        auto r = parse("--script @" + c.path.string());
        ASSERT_FALSE(r) << c.path;
        EXPECT_EQ(r.error().text, "--script: " + c.path.string() + ": " + c.why);
    }
}

TEST(CommandLine, OptionsOfEveryPartParseTogether) {
    // An option may be repeated: --bots appears twice here and the line is still accepted.
    auto r = parse(
        "--bots 2 --npc a --bots 4 --join lan --scenario x --sacrifice 1,2 --dice 3 "
        "--menu-page shop --time 2 --hp 5");
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->launch.npc, std::optional<std::string>("a"));
    // 65535 is the highest port allowed. The address is kept as text, port included.
    EXPECT_EQ(parse("--join 10.0.0.2:65535")->launch.setup.net.address, "10.0.0.2:65535");
    for (const char* line : {"--host", "--join 10.0.0.2", "arena --time 1 --shot x.png",
                             "--bots 4 --skill 0.8 --bots-ahead 5"})
        EXPECT_TRUE(parse(line)) << line;
}

TEST(CommandLine, PositionalArgumentsAndShotTime) {
    // One word without a path separator is taken as the map, and the game folder stays unset.
    auto map_only = parse("Arena");
    ASSERT_TRUE(map_only);
    EXPECT_FALSE(map_only->game_folder);
    EXPECT_EQ(map_only->launch.setup.map, "arena");

    auto folder = parse("some/where");  // a path separator makes it a folder
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->game_folder, std::filesystem::path("some/where"));
    EXPECT_FALSE(folder->launch.setup.map);

    auto existing = parse(std::filesystem::temp_directory_path().string());
    ASSERT_TRUE(existing);
    EXPECT_TRUE(existing->game_folder);

    // Without --time or a script the shot is taken at 0.5 seconds.
    EXPECT_FLOAT_EQ(parse("")->launch.shot_time, 0.5f);
    EXPECT_FLOAT_EQ(parse("--time 3")->launch.shot_time, 3.0f);
    // The presence of a script decides, not its length: a script lasting 0 seconds gives 0 + 0.3,
    // not the default 0.5.
    EXPECT_FLOAT_EQ(parse("--script wait:0")->launch.shot_time, 0.3f);
    EXPECT_TRUE(parse("--help")->help);
    // The usage text must list every switch in exactly this order, so a new switch has to be added
    // here as well.
    EXPECT_NE(usage_text().find("[--[no-]kill-sounds|combo|hit-sound|static-spread|team-bars|"
                                "screen-blood|killcam|realistic-blood]"),
              std::string::npos);
}
