// NPCs in the whole program on the generated sample: --npc spawns the named NPCs and reports the
// unknown ones; a bad NPC table ends the match start with its message and code 1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/program.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::build_dir;
using test_support::run;

class NpcProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sample_ = fs::temp_directory_path() / ("vorl-npc-sample-" + std::to_string(::getpid()));
        ASSERT_EQ(run(build_dir() + "/vorl-mkdata " + sample_.string()).code, 0);
    }
    static void TearDownTestSuite() { fs::remove_all(sample_); }
    std::string play(const std::string& args) {
        return "VORL_NOVSYNC=1 VORL_PROFILE=" + (sample_ / "profile.txt").string() + " " +
               build_dir() + "/vorl-play " + sample_.string() + " " + args;
    }
    static fs::path sample_;
};
fs::path NpcProgram::sample_;

TEST_F(NpcProgram, TheDemonstrationSpawnsTheNamedNpcs) {
    const fs::path shot = sample_ / "npc.png";
    const auto r = run(play("arena --npc 11,radar_red,nobody --shot " + shot.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("npc: spawned Lizard Warrior (11) at ["), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("npc: spawned radar_red (radar_red) at ["), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("npc: no monster nobody in npc.xml or npc2.xml"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("conflicting access"), std::string::npos) << r.err;
}

TEST_F(NpcProgram, ABadTableEndsTheMatchStart) {
    // A loose file of the game folder overrides the archives' copy.
    fs::create_directories(sample_ / "system");
    std::ofstream(sample_ / "system" / "npc2.xml") << "<XML><ACTOR name=\"x\"/></XML>";
    const auto r = run(play("arena --npc 11 --shot " + (sample_ / "bad.png").string()));
    fs::remove(sample_ / "system" / "npc2.xml");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("quest monsters: npc2.xml: <ACTOR> without name/model"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("npc: spawned"), std::string::npos) << r.err;
}

}  // namespace
