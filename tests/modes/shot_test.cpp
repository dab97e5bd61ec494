// Screenshot runs of the program on the generated sample, one per mode whose rules show at the
// start of a match, as a user would start them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/program.hpp"

namespace fs = std::filesystem;

namespace {

using test_support::build_dir;
using test_support::Outcome;
using test_support::run;

// Where the player stands: 4 m before the match camera facing it, so the picture shows what it
// holds; or 2 m before it facing away, so the picture shows what stands ahead of it.
constexpr const char* kFacingTheCamera = "--at 0,-400,0 --yaw 180";
constexpr const char* kLookingAhead = "--at 0,-200,0 --yaw 0";

struct Shot {
    const char* mode;
    const char* map;
    const char* line;  // what the mode's rules say as the match starts; none for a quiet start
    const char* place = kFacingTheCamera;
};
void PrintTo(const Shot& s, std::ostream* os) {
    *os << s.mode;
}

class ModeShot : public ::testing::TestWithParam<Shot> {};

TEST_P(ModeShot, StartsWithTheModesRules) {
    const Shot& s = GetParam();
    const fs::path dir =
        fs::temp_directory_path() / ("vorl-mode-shot-" + std::to_string(::getpid()) + "-" + s.mode);
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(run(build_dir() + "/vorl-mkdata " + (dir / "game").string()).code, 0);
    const fs::path shot = dir / "shot.png";
    const Outcome r =
        run("VORL_NOVSYNC=1 VORL_SHOT_SIZE=320x180 VORL_PROFILE=" + (dir / "profile.txt").string() +
            " " + build_dir() + "/vorl-play " + (dir / "game").string() + " " + s.map + " --mode " +
            s.mode + " " + s.place + " --time 1 --shot " + shot.string());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(shot)) << r.err;
    if (s.line) {
        EXPECT_NE(r.err.find(s.line), std::string::npos) << r.err;
    }
    // The sample arena has solo and team spawn points: no mode falls back to the map's origin.
    EXPECT_EQ(r.err.find("start at the map's origin"), std::string::npos) << r.err;
    fs::remove_all(dir);
}

// With the set-up's bots on the map the round modes begin their first round; their rounds and
// overlay are in the match tests. The modes that start without a word of their own (dm, tdm,
// both gladiator modes, quest, blitzkrieg) are entered and left in the teardown test of every
// mode, and their loadouts are in the match tests.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeShot,
    ::testing::Values(
        Shot{"elimination", "arena", "rounds: round 1 begins (Elimination)"},
        Shot{"assassinate", "arena", "rounds: round 1 begins (Assassinate)"},
        Shot{"duel", "yard", "rounds: round 1 begins (Duel)"},
        Shot{"training", "arena", "modes: training dummy 4 at", kLookingAhead},
        Shot{"berserker", "arena", nullptr},
        Shot{"tournament", "arena", "rounds: round 1 begins (Tournament)"},
        Shot{"gunman", "arena", "gunman: Player gets Katana + Rifle"},
        Shot{"clanwar", "arena", "rounds: round 1 begins (Clan War)"},
        Shot{"gungame", "arena",
             "arsenal: [2110000, 2090000, 2100001, 2080000, 2070001, 2070000, 2060001, 2060000, "
             "2050001, 601003, 2010001, 2010000]"}),
    [](const auto& info) {
        std::string name = info.param.mode;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
