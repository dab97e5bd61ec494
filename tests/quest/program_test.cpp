// A quest in the whole program on the generated sample: the loading job's quest step plans the
// chosen scenario and its first sector's NPCs are queued; a short challenge plays through both
// its sectors to the end and its rewards reach the profile; a choice that cannot be played ends
// a screenshot run as a bad value of the command line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/program.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::build_dir;
using test_support::run;

class QuestProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sample_ = fs::temp_directory_path() / ("vorl-quest-sample-" + std::to_string(::getpid()));
        ASSERT_EQ(run(build_dir() + "/vorl-mkdata " + sample_.string()).code, 0);
    }
    static void TearDownTestSuite() { fs::remove_all(sample_); }
    // Standard output joins standard error, which the run keeps.
    std::string play(const std::string& args, const fs::path& profile = sample_ / "profile.txt",
                     const std::string& env = "") {
        return "(" + env + " VORL_NOVSYNC=1 VORL_SEED=5 VORL_PROFILE=" + profile.string() + " " +
               build_dir() + "/vorl-play " + sample_.string() + " " + args + " 1>&2)";
    }
    static fs::path sample_;
};
fs::path QuestProgram::sample_;

// The value of a key of a profile file, empty when it has none.
std::string profile_value(const fs::path& profile, const std::string& key) {
    std::ifstream in(profile);
    const std::string text = "\n" + std::string(std::istreambuf_iterator<char>(in), {});
    const std::string head = "\n" + key + "=";
    const auto at = text.find(head);
    if (at == std::string::npos) return "";
    const auto from = at + head.size();
    return text.substr(from, text.find('\n', from) - from);
}

TEST_F(QuestProgram, TheChosenScenarioStartsItsFirstSector) {
    const auto r =
        run(play("arena --mode quest --scenario \"ruins of the gate\" --dice 1 --time 1 "
                 "--shot " +
                 (sample_ / "quest.png").string()));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("quest: dice roll 1 of 6: Ruins of the Gate over 3 sectors"),
              std::string::npos)
        << r.err;
    // The first sector's map is loaded in place of the one named.
    EXPECT_NE(r.err.find("quest: sector 1/3 quest_gate (10 NPCs queued)"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("has no effect yet"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("conflicting access"), std::string::npos) << r.err;
}

// The player stands where each fight begins and strikes: the NPC just in front drops its skull
// at the player's feet and the bots fight the rest; once the yard is cleared the player walks to
// the portal in its corner, which takes the party on.
TEST_F(QuestProgram, AShortChallengePlaysThroughAndPaysTheProfile) {
    const fs::path profile = sample_ / "challenge.txt";
    test_support::write_fast_profile(profile);
    const auto r =
        run(play("quest_yard --mode quest --scenario \"challenge 502\" --bots 2 --hp "
                 "100000 --time 24 --script \"1:0.2;attack:8;yaw=45+w:2;yaw=180+attack:30\" "
                 "--shot " +
                     (sample_ / "challenge.png").string(),
                 profile, "VORL_SHOT_SIZE=160x90"));
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* line : {
             "quest: sector 1/2 quest_yard (3 NPCs queued)",
             "quest: 41 dropped 200005 at (0.0, -2.6)",
             "quest: picked up Small Skull (200005)",
             "quest: sector 1 cleared at",
             "quest: loading sector map maps/quest_keep/quest_keep.kt",
             "quest: sector 2/2 quest_keep (3 NPCs queued)",
             "quest: CLEARED Challenge 502 (sector 2/2, 6 kills, loot: Small Skull x1, Teddy Bear "
             "x1)",
         })
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    EXPECT_EQ(r.err.find("no map named"), std::string::npos) << r.err;

    // The sectors' 60 + 90 XP and 25 + 35 BP, the good-time bonus (37 XP, 15 BP) on top of what
    // the kills earn, and the loot with the challenge's bear.
    EXPECT_GE(std::stoull("0" + profile_value(profile, "xp")), 187u);
    EXPECT_GE(std::stoull("0" + profile_value(profile, "bounty")), 20075u);
    EXPECT_EQ(profile_value(profile, "quest_items"), "200005:1,200024:1");
}

// The skull a scenario spends leaves the profile file as the quest starts.
TEST_F(QuestProgram, ASacrificeLeavesTheProfileFile) {
    const fs::path profile = sample_ / "sacrifice.txt";
    test_support::write_fast_profile(profile);
    std::ofstream(profile, std::ios::app) << "quest_items=200005:3,200006:1\n";
    const auto r =
        run(play("arena --mode quest --scenario \"Hall Patrol\" --sacrifice 200005 "
                 "--time 1 --shot " +
                     (sample_ / "sacrifice.png").string(),
                 profile, "VORL_SHOT_SIZE=160x90"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("quest: sacrificed Small Skull"), std::string::npos) << r.err;
    EXPECT_EQ(profile_value(profile, "quest_items"), "200005:2,200006:1");
}

TEST_F(QuestProgram, AChoiceThatCannotBePlayedEndsTheRun) {
    const auto r = run(play("arena --mode quest --scenario \"hall patrol\" --shot " +
                            (sample_ / "refused.png").string()));
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("hall patrol needs Small Skull"), std::string::npos) << r.err;
}

}  // namespace
