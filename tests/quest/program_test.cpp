// A quest in the whole program on the generated sample: the loading job's quest step plans the
// chosen scenario and its first sector's NPCs are queued; a choice that cannot be played ends a
// screenshot run as a bad value of the command line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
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
    std::string play(const std::string& args) {
        return "(VORL_NOVSYNC=1 VORL_SEED=5 VORL_PROFILE=" + (sample_ / "profile.txt").string() +
               " " + build_dir() + "/vorl-play " + sample_.string() + " " + args + " 1>&2)";
    }
    static fs::path sample_;
};
fs::path QuestProgram::sample_;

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

TEST_F(QuestProgram, AChoiceThatCannotBePlayedEndsTheRun) {
    const auto r = run(play("arena --mode quest --scenario \"hall patrol\" --shot " +
                            (sample_ / "refused.png").string()));
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("hall patrol needs Small Skull"), std::string::npos) << r.err;
}

}  // namespace
