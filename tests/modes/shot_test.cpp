// Screenshot runs of the program on the generated sample, one per mode whose rules show at the
// start of a match, as a user would start them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program.hpp"

namespace fs = std::filesystem;

namespace {

using test_support::build_dir;
using test_support::Outcome;
using test_support::run;

struct Shot {
    const char* mode;
    const char* map;
    const char* line;  // what the mode's rules say as the match starts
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
            s.mode + " --shot " + shot.string());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(shot)) << r.err;
    EXPECT_NE(r.err.find(s.line), std::string::npos) << r.err;
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeShot,
    ::testing::Values(Shot{"gunman", "arena", "gunman: Player gets Katana + Rifle"},
                      Shot{"gungame", "arena",
                           "arsenal: [2110000, 2090000, 2100001, 2080000, 2070001, 2070000, "
                           "2060001, 2060000, 2050001, 601003, 2010001, 2010000]"},
                      Shot{"training", "arena", "modes: training dummy 4 at"},
                      Shot{"duel", "yard", "rounds: Duel: not enough actors for rounds, free play"},
                      Shot{"spy", "arena",
                           "spy mode: round 120 s, spies located after 48 s, drawn 2 s into the "
                           "match (selectSpyTime), at least 2 players"},
                      Shot{"infected", "yard",
                           "rounds: Infected: not enough actors for rounds, free play"},
                      // Alone, the player waits for a rival: no arena, nothing said.
                      Shot{"dynduel", "arena", ""}),
    [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
