#include <gtest/gtest.h>

#include <filesystem>

#include "phase/launch.hpp"

using namespace vorl::phase;

namespace {
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == ' ') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}
engine::Result<CommandLine> parse(const std::string& line) {
    return parse_command_line(split(line), Defaults{});
}
}  // namespace

TEST(CommandLine, EveryOptionLandsInTheLaunchRecord) {
    auto r = parse(
        "game Arena --mode tdm --time-limit 60 --kill-limit 0 --round-time 90 --respawn 2 "
        "--protect 1.5 "
        "--bots 5 --skill 1.5 --bots-ahead 8 --scenario mansion --sacrifice 1,2 --dice 3 --npc "
        "a,,b "
        "--woman --look 1,2,0,0,5,0;3,0,0,0,0,300 --loadout 7,0,9 --hp 50 --ap 25 --at 100,200,300 "
        "--yaw 90 "
        "--no-combo --killcam --menu-page clan --pause-at 3 --pause-page 6 --die-at 4 --preset "
        "ultra "
        "--script w:1;jump:0.5 --shot out.png");
    ASSERT_TRUE(r) << r.error().text;
    const Launch& l = r->launch;
    EXPECT_EQ(r->game_folder, std::filesystem::path("game"));
    EXPECT_EQ(l.setup.map, "arena");  // stored in lower case
    EXPECT_EQ(l.setup.mode, 1);
    EXPECT_EQ(l.setup.time_limit, 60u);
    EXPECT_FALSE(l.setup.kill_limit);  // 0 means none
    EXPECT_EQ(l.round_time, 90.0f);
    EXPECT_EQ(l.respawn, 2.0f);
    EXPECT_EQ(l.protect, 1.5f);
    EXPECT_EQ(l.setup.bots, 5u);
    EXPECT_EQ(l.setup.bot_skill, 1.0f);
    EXPECT_EQ(l.bots_ahead, 8.0f);
    EXPECT_EQ(l.setup.scenario, "mansion");
    EXPECT_EQ(l.setup.sacrifices, (std::array<std::uint32_t, 2>{1, 2}));
    EXPECT_EQ(l.setup.dice, 3u);
    EXPECT_EQ(l.npc, "a,,b");
    EXPECT_EQ(l.setup.sex, 1);
    EXPECT_EQ(l.setup.look.parts[0], 0);
    EXPECT_FALSE(l.setup.look.parts[2]);
    EXPECT_EQ(l.setup.look.tints[5], 255);
    EXPECT_EQ(l.setup.loadout, (std::vector<std::uint32_t>{7, 0, 9}));
    EXPECT_EQ(l.hp, 50.0f);
    EXPECT_EQ(l.ap, 25.0f);
    ASSERT_TRUE(l.at);
    EXPECT_FLOAT_EQ(l.at->x, 1.0f);  // centimetres, Z up -> metres, Y up
    EXPECT_FLOAT_EQ(l.at->y, 3.0f);
    EXPECT_FLOAT_EQ(l.at->z, 2.0f);
    EXPECT_EQ(l.yaw, 90.0f);
    ASSERT_EQ(l.toggles.size(), 2u);
    EXPECT_EQ(l.toggles[0], std::make_pair(Toggle::Combo, false));
    EXPECT_EQ(l.toggles[1], std::make_pair(Toggle::Killcam, true));
    EXPECT_EQ(l.menu_page, 4);
    EXPECT_EQ(l.pause_at, 3.0f);
    EXPECT_EQ(l.pause_page, 6);
    EXPECT_EQ(l.die_at, 4.0f);
    EXPECT_EQ(l.preset, Preset::Ultra);
    EXPECT_EQ(l.shot, "out.png");
    EXPECT_FLOAT_EQ(l.shot_time, 1.5f + 0.3f);  // script steps plus 0.3
}

TEST(CommandLine, UsageErrorsNameTheOption) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"--shot", "--shot: missing value"},
        {"--bots", "--bots: missing value"},
        {"--bots many", "--bots: bad number many"},
        {"--hp 1e999", "--hp: bad number 1e999"},
        {"--mode ctf", "--mode: unknown mode ctf"},
        {"--preset max", "--preset: unknown preset max"},
        {"--menu-page attic", "--menu-page: unknown page attic"},
        {"--loadout 1,,2", "--loadout: bad id "},
        {"--look 1,2;3", "bad look 1,2;3 (six parts ; six tints)"},
        {"--at 1,2", "--at: bad position 1,2"},
        {"--script fly:1", "--script: unknown key fly"},
        {"--frobnicate", "unknown option --frobnicate"},
        {"a b c", "too many arguments: c"},
        {"--mode spy --host", "--host: LAN matches play dm, tdm, gladiator or team-gladiator"},
    };
    for (const auto& c : cases) {
        auto r = parse(c.line);
        ASSERT_FALSE(r) << c.line;
        EXPECT_EQ(r.error().text, c.error) << c.line;
    }
}

TEST(CommandLine, PositionalArgumentsAndShotTime) {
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

    EXPECT_FLOAT_EQ(parse("")->launch.shot_time, 0.5f);
    EXPECT_FLOAT_EQ(parse("--time 3")->launch.shot_time, 3.0f);
    EXPECT_FLOAT_EQ(parse("--script wait:0")->launch.shot_time, 0.3f);
    EXPECT_TRUE(parse("--help")->help);
    EXPECT_NE(usage_text().find("[--[no-]kill-sounds|combo|hit-sound|static-spread|team-bars|"
                                "screen-blood|killcam|realistic-blood]"),
              std::string::npos);
}
