/*
 * Exercises the App from outside: how plugins are set up, how a run ends, and how time moves on.
 * Inserting a TimeUpdateStrategy makes each update advance by a fixed number of nanoseconds, so
 * the time tests do not depend on the real clock.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "engine/ecs.hpp"

using namespace engine;

namespace {

struct Settings {
    int value = 0;
};

struct ConfiguredPlugin : Plugin {
    int value = 0;
    explicit ConfiguredPlugin(int v) : value(v) {}
    void build(App& app) override { app.insert_resource(Settings{value}); }
    // Relies on build having inserted Settings, as the pointer is used without a check.
    void finish(App& app) override { app.world().resource_mut<Settings>()->value += 100; }
};

}  // namespace

TEST(App, PluginsCarryConfigurationAndFinishAfterAllAreBuilt) {
    App app;
    app.add_plugins(ConfiguredPlugin{7});
    app.add_plugins(ConfiguredPlugin{9});  // the same plugin type is built once
    EXPECT_EQ(app.world().resource<Settings>()->value, 7);
    app.finish_plugins();
    // Finishing adds 100 once; a second plugin kept by mistake would have made it 207.
    EXPECT_EQ(app.world().resource<Settings>()->value, 107);
}

TEST(App, RunReturnsTheExitCodeAndFixedStepAdvancesTimeExactly) {
    App app;
    app.add_plugins(ScheduleRunnerPlugin{0});
    app.insert_resource(TimeUpdateStrategy{16'666'667});
    std::vector<std::int64_t> elapsed;
    app.add_systems(Update,
                    [&](Res<Time<>> t, Res<FrameCount> frames, MessageWriter<AppExit> exit) {
                        elapsed.push_back(t->elapsed_ns);
                        // The frame count starts at 0, so the exit is asked for in the third
                        // update. Whole nanoseconds add up without rounding: 3 * 16,666,667 is
                        // 50,000,001.
                        if (frames->value == 2) exit.write(AppExit::error(3));
                    });
    EXPECT_EQ(app.run(), 3);
    EXPECT_EQ(elapsed, (std::vector<std::int64_t>{16'666'667, 33'333'334, 50'000'001}));
}

// `timeout` signals the program and then its whole group: the signals that follow the first must
// not end the program before its shutdown has run.
TEST(App, RepeatedStopSignalsAskForOneOrderlyExit) {
    App app;
    // Must come before the first raise, because the default action of SIGTERM would end the test
    // program.
    App::stop_on_signals();
    std::raise(SIGTERM);
    std::raise(SIGTERM);
    std::raise(SIGINT);
    app.update();
    EXPECT_EQ(app.should_exit(), std::optional<int>(0));
    std::raise(SIGINT);  // during the shutdown
    // The stop request is not tied to one App: a new one sees it at its first update.
    App next;
    next.update();
    EXPECT_EQ(next.should_exit(), std::optional<int>(0));
    // Signal handlers belong to the whole process, so the defaults are put back for whatever runs
    // after this test.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

TEST(App, PausedVirtualTimeStandsStill) {
    App app;
    app.insert_resource(TimeUpdateStrategy{10'000'000});
    app.update();
    app.world().resource_mut<Time<Virtual>>()->pause();
    app.update();
    EXPECT_EQ(app.world().resource<Time<>>()->elapsed_ns, 10'000'000);
    EXPECT_EQ(app.world().resource<Time<Real>>()->elapsed_ns, 20'000'000);
}
