// Bots in the whole game on the generated sample: a dm match that they play out among themselves
// and against the player, and the same picture of the program twice for one seed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "actor/stores.hpp"
#include "bot/bot.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "game/game.hpp"
#include "game/plugin/plugin.hpp"
#include "phase/phase.hpp"
#include "support/program.hpp"
#include "view/shot.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::build_dir;
using test_support::Outcome;
using test_support::run;

class BotMatch : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vorl-bot-match-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_EQ(run(build_dir() + "/vorl-mkdata " + (dir_ / "game").string()).code, 0);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string play(const std::string& env, const std::string& args) const {
        return env + " VORL_NOVSYNC=1 VORL_PROFILE=" + (dir_ / "profile.txt").string() + " " +
               build_dir() + "/vorl-play " + (dir_ / "game").string() + " " + args;
    }
    static std::string bytes_of(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    fs::path dir_;
};

// The program's gameplay without its window: a dm match on the sample arena with four bots and
// the player, standing where it spawned, played for a minute at 60 frames a second.
TEST(BotMatchPlayed, FourBotsPlayAMinuteOfDeathmatch) {
    engine::App app;
    app.add_plugins(engine::CorePlugin{});
    app.insert_resource(engine::TimeUpdateStrategy{16'666'667});
    app.insert_resource(vorl::view::Shot{"unused.png"});  // leaves the user's profile alone
    app.insert_resource(vorl::phase::Mount{actor_test::sample(), "sample"});
    vorl::phase::Launch launch;
    launch.setup.map = "arena";
    launch.setup.bots = 4;
    app.insert_resource(std::move(launch));
    actor_test::init_character_stores(app);
    app.add_plugins(vorl::phase::PhasePlugin{}, vorl::game::GamePlugin{}, vorl::bot::BotPlugin{});
    app.finish_plugins();
    engine::World& w = app.world();
    auto screen = [&] { return w.resource<engine::State<vorl::phase::Screen>>()->get(); };
    for (int i = 0; i < 5000 && screen() != vorl::phase::Screen::Match; ++i) {
        app.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(screen(), vorl::phase::Screen::Match);

    // Where each bot stood every two seconds, dead or alive; the debug lines of the minute.
    std::map<std::string, std::vector<glm::vec3>> places;
    const engine::LogLevel level = engine::log_level();
    engine::set_log_level(engine::LogLevel::Debug);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 60 * 60; ++frame) {
        app.update();
        if (frame % 120 != 0) continue;
        for (auto [name, place] : engine::Query<const engine::Name&, const engine::Transform&,
                                                engine::With<vorl::bot::BotAi>>(w))
            places[name.value].push_back(place.translation);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    engine::set_log_level(level);
    // The moves that follow the bot's own finished blow, as the character driver ends it: with
    // four bots a minute shows at least one of them (with eight, each).
    std::size_t moves = 0;
    for (const char* move : {": butterfly after ", " (switch to slot ", ": dash break after "})
        for (std::size_t at = log.find(move); at != std::string::npos; at = log.find(move, at + 1))
            ++moves;
    EXPECT_GE(moves, 1u) << "no move after a bot's own finished blow";
    std::uint32_t kills = 0;
    for (const auto& score : engine::Query<const vorl::game::Score&>(w)) kills += score.kills;
    EXPECT_GE(kills, 1u) << "no kill in a minute";
    ASSERT_EQ(places.size(), 4u);
    for (const auto& [name, trail] : places) {
        // It got around, and in its last ten seconds it was still on the move.
        float walked = 0.0f;
        for (std::size_t i = 1; i < trail.size(); ++i)
            walked += glm::distance(trail[i - 1], trail[i]);
        EXPECT_GT(walked, 20.0f) << name;
        const std::size_t n = trail.size();
        float late = 0.0f;
        for (std::size_t i = n - 5; i < n; ++i) late += glm::distance(trail[i - 1], trail[i]);
        EXPECT_GT(late, 1.0f) << name << " stands still at the end";
    }
}

TEST_F(BotMatch, OneSeedGivesTheSamePictureTwice) {
    const fs::path a = dir_ / "a.png", b = dir_ / "b.png";
    const std::string args = "arena --mode dm --bots 4 --bots-ahead 6 --time 2 --shot ";
    const std::string env = "VORL_SEED=9 VORL_SHOT_SIZE=320x180";
    const Outcome r = run("(" + play(env, args + a.string()) + " 2>/dev/null) & " +
                          play(env, args + b.string()) + "; wait");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string first = bytes_of(a);
    ASSERT_FALSE(first.empty()) << r.err;
    EXPECT_TRUE(first == bytes_of(b)) << "the pictures differ";
}

}  // namespace
