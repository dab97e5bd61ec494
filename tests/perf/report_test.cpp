// The frame-time probes: their report texts, the slow-frame line and how they wrap the frame.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/game.hpp"
#include "perf/systems.hpp"

using namespace vorl::perf;

TEST(PerfReport, PhaseLinesAndPercentiles) {
    EXPECT_EQ(phase_line("play", {4, 1, 3, 2}),
              "[perf] play: frames=4 p50=3.0 p99=4.0 max=4.0 >20ms=0 >33ms=0");
    EXPECT_EQ(phase_line("load", {20.0f, 20.1f, 33.5f, 5}),
              "[perf] load: frames=4 p50=20.1 p99=33.5 max=33.5 >20ms=2 >33ms=1");
    EXPECT_FALSE(phase_line("load", {}));
    // With two values p50 is the larger: round(0.5) is 1.
    EXPECT_EQ(p50_p99({1.0f, 2.0f}), "2.00/2.00");
    EXPECT_EQ(p50_p99({4.17f}), "4.17/4.17");
    std::vector<float> hundred;
    for (int i = 1; i <= 100; ++i) hundred.push_back(float(i));
    EXPECT_EQ(p50_p99(hundred), "51.00/99.00");  // indices round(49.5) = 50, round(98.01) = 98

    std::vector<float> tiny(10, 0.015f), small(10, 0.02f);
    EXPECT_FALSE(schedule_item("Update", tiny, 0));
    EXPECT_EQ(schedule_item("Update", small, 0), "Update=0.02/0.02");
    EXPECT_EQ(schedule_item("Last", {9, 9, 1, 2, 3}, 2), "Last=2.00/3.00");  // after the first 2
    EXPECT_FALSE(schedule_item("Last", {9, 9}, 2));
    EXPECT_EQ(ms_between(Clock::time_point{} + std::chrono::milliseconds(5), Clock::time_point{}),
              0.0f);
}

TEST(PerfReport, SummaryLinesSplitLoadFromPlay) {
    auto perf_of = [](std::size_t frames, std::size_t menu_frames = 0) {
        Perf p;
        p.names = {"First", "Update"};
        for (std::size_t i = 0; i < frames; ++i) {
            p.period_ms.push_back(10.0f + float(i % 3));
            p.main_ms.push_back(4.0f);
            p.in_match.push_back(1);
        }
        p.schedule_ms = {std::vector<float>(frames, 0.01f), std::vector<float>(frames, 3.0f)};
        // Menu frames after the load frames, slower than any of the match's.
        for (std::size_t i = 0; i < menu_frames; ++i) {
            p.period_ms.insert(p.period_ms.begin() + 90, 50.0f);
            p.main_ms.insert(p.main_ms.begin() + 90, 40.0f);
            p.in_match.insert(p.in_match.begin() + 90, 0);
            for (auto& s : p.schedule_ms) s.insert(s.begin() + 90, 30.0f);
        }
        return p;
    };
    const auto sixty = summary_lines(perf_of(60));
    ASSERT_EQ(sixty.size(), 2u);
    EXPECT_EQ(sixty[0].rfind("[perf] load: frames=60 ", 0), 0u);
    EXPECT_EQ(sixty[1], "[perf] main schedules p50/p99 ms: ");
    const auto more = summary_lines(perf_of(91));
    ASSERT_EQ(more.size(), 4u);
    EXPECT_EQ(more[1], "[perf] play: frames=1 p50=10.0 p99=10.0 max=10.0 >20ms=0 >33ms=0");
    EXPECT_EQ(more[2],
              "[perf] play main-thread work: frames=1 p50=4.0 p99=4.0 max=4.0 >20ms=0 >33ms=0");
    EXPECT_EQ(more[3], "[perf] main schedules p50/p99 ms: Update=3.00/3.00");
    // The menu frames of the same run are in no play line.
    EXPECT_EQ(summary_lines(perf_of(91, 200)), more);
    // The processor time leaves out the load frames too.
    auto timed = perf_of(92);
    timed.cpu_ms.assign(90, 50.0f);
    timed.cpu_ms.insert(timed.cpu_ms.end(), {3.0f, 6.0f});
    const auto with_cpu = summary_lines(timed);
    ASSERT_EQ(with_cpu.size(), 5u);
    EXPECT_EQ(with_cpu[3],
              "[perf] play processor time per frame (all threads): mean=4.50 p50=6.00");
}

TEST(PerfReport, SlowFrameLineNamesSchedulesOfAMillisecondAndAssetChanges) {
    Perf p;
    p.names = {"First", "Update", "Last"};
    const Clock::time_point t0{};
    using std::chrono::microseconds;
    p.stamps = {t0, t0 + microseconds(900), t0 + microseconds(1900), t0 + microseconds(22000)};
    p.period_ms = {1, 2, 3};
    p.asset_counts = {5, 2, 0, 1};
    EXPECT_EQ(slow_frame_line(p, 25.04f, 22.0f, {3, 2, 4, 1}),
              "[perf] frame 3 period=25.0ms main=22.0ms [Update=1.0 Last=20.1] +img-2 +mesh0 "
              "+mat4 +snd0");
    EXPECT_FALSE(frame_part(p, 0));

    // Measured at boundary 0: a frame over 20 ms prints its line, one under does not.
    engine::World w;
    p = Perf{};
    p.names = {"Update"};
    p.schedule_ms.resize(1);
    p.stamps.assign(2, Clock::now());
    for (auto [ago, lines] : {std::pair{25, 1}, std::pair{5, 0}}) {
        p.last_start = Clock::now() - std::chrono::milliseconds(ago);
        testing::internal::CaptureStderr();
        stamp(p, w, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("[perf] frame ") == 0, lines == 1) << err;
    }
    EXPECT_EQ(p.period_ms.size(), 2u);
    EXPECT_EQ(p.schedule_ms[0].size(), 2u);
}

// Before main: the test program has just been loaded.
const Clock::time_point kLoaded = Clock::now();

TEST(PerfReport, StartUpLineOnceAtTheEndOfTheFirstMatchFrame) {
    Perf p;
    p.names = {"StateTransition", "Update", "Last"};
    const Clock::time_point t0{};
    using std::chrono::microseconds;
    p.process_start = t0;
    p.stamps = {t0 + microseconds(400000), t0 + microseconds(774000), t0 + microseconds(774500),
                t0 + microseconds(1219500)};
    EXPECT_EQ(startup_line(p, 819.54f),
              "[perf] start-up: first match frame drawn 1219.5 ms after the process started "
              "(entry frame 819.5 ms: StateTransition=374.0 Last=445.0)");

    // The system's record of the start: before this program's first code ran, by no more than
    // loading it takes (the record is to a 10 ms tick).
    const Clock::time_point start = process_start(Clock::time_point{});
    EXPECT_LE(start, kLoaded + std::chrono::milliseconds(10));
    EXPECT_GT(start, kLoaded - std::chrono::seconds(30));

    // Measured at boundary 0: the line follows the first frame a match was on, and only that.
    engine::World w;
    p = Perf{};
    p.names = {"Update"};
    p.schedule_ms.resize(1);
    p.stamps.assign(2, Clock::now());
    p.process_start = Clock::now() - std::chrono::seconds(1);
    auto lines_of_a_frame = [&](bool match) {
        if (match) w.insert_resource(vorl::game::Settings{});
        p.last_start = Clock::now() - std::chrono::milliseconds(5);
        testing::internal::CaptureStderr();
        stamp(p, w, 0);
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(lines_of_a_frame(false), "");
    EXPECT_EQ(lines_of_a_frame(true).rfind("[perf] start-up: first match frame drawn 1", 0), 0u);
    EXPECT_EQ(lines_of_a_frame(true), "");
}

TEST(PerfPlugin, WrapsTheMainSchedulesOnlyWithFrameTimes) {
    ::unsetenv("VORL_FRAMETIMES");
    {
        engine::App app;
        app.add_plugins(PerfPlugin{});
        EXPECT_FALSE(app.world().contains_resource<Perf>());
        EXPECT_EQ(app.world().resource<engine::MainScheduleOrder>()->labels.size(), 6u);
    }
    ::setenv("VORL_FRAMETIMES", "", 1);  // present, even empty
    engine::App app;
    app.add_plugins(PerfPlugin{});
    ::unsetenv("VORL_FRAMETIMES");
    const auto& labels = app.world().resource<engine::MainScheduleOrder>()->labels;
    ASSERT_EQ(labels.size(), 13u);
    EXPECT_EQ(labels[0], (Stamp{0}.label()));
    EXPECT_EQ(labels[1], engine::ScheduleLabel(engine::First));
    EXPECT_EQ(labels[12], (Stamp{6}.label()));
    const Perf* perf = app.world().resource<Perf>();
    ASSERT_TRUE(perf);
    EXPECT_EQ(perf->names, (std::vector<std::string>{"First", "PreUpdate", "StateTransition",
                                                     "Update", "PostUpdate", "Last"}));
    for (int i = 0; i < 4; ++i) app.update();
    EXPECT_EQ(app.world().resource<Perf>()->period_ms.size(), 3u);  // the first frame only starts
    EXPECT_EQ(app.world().resource<Perf>()->schedule_ms[3].size(), 3u);
}
