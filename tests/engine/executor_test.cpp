#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/ecs.hpp"

using namespace engine;

namespace executor_test {

struct Heat {
    int value = 0;
};
struct Spark {
    int from = 0;
};
struct Tally {
    std::vector<std::string> lines;
};
struct Score {
    std::uint64_t total = 0;
};

// Long enough that the schedule hands the system to the pool.
void busy() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// Writers and readers of components, a resource, messages, commands that spawn and despawn, and
// log lines: whatever the executor does, the world ends the same.
void warm(Query<Heat&, Without<Spark>> heats) {
    busy();
    for (Mut<Heat> h : heats) h->value += 3;
}
void spark(Query<Entity, const Heat&> heats, Commands commands, MessageWriter<Spark> out) {
    busy();
    for (auto [e, h] : heats)
        if (h.value % 7 == 0) {
            commands.spawn(Spark{h.value}, Heat{});
            out.write(Spark{h.value});
        }
}
void cool(Query<Entity, Heat&, With<Spark>> sparks, Commands commands) {
    busy();
    for (auto [e, h] : sparks)
        if (++h->value > 2) commands.entity(e).despawn();
}
void count(MessageReader<Spark> sparks, ResMut<Score> score) {
    busy();
    for (const Spark& s : sparks.read()) score->total = score->total * 31 + s.from;
}
void note(Query<Entity, const Spark&> sparks, ResMut<Tally> tally) {
    busy();
    std::string line;
    for (auto [e, s] : sparks)
        line += std::to_string(e.index) + "v" + std::to_string(e.generation) + ":" +
                std::to_string(s.from) + " ";
    info("test", "sparks ", line);
    tally->lines.push_back(line);
}
void shout(Res<Score> score) {
    busy();
    info("test", "score ", score->total);
}

// Two systems that only spawn: the ids they reserve follow the schedule's order, not the threads'.
struct Mark {
    int who = 0;
};
void mark_late(Commands commands) {
    busy();
    commands.spawn(Mark{1});
}
void mark_early(Commands commands) {
    commands.spawn(Mark{2});
    busy();
}

struct Outcome {
    std::vector<std::string> tally;
    std::uint64_t score = 0;
    std::vector<std::string> entities;
    std::string log;
};

}  // namespace executor_test

namespace {

using namespace executor_test;

Outcome play(Execution how) {
    App app;
    app.world().schedules().set_execution(how);
    app.add_message<Spark>();
    app.init_resource<Score>();
    app.init_resource<Tally>();
    app.either_order_on<Score>();  // count and shout: kept in the order they were added
    for (int i = 0; i < 40; ++i) app.world().spawn(Heat{i});
    app.add_systems(Update, systems(&warm, &spark, &cool).chain());
    app.add_systems(Update, systems(&count, &note, &shout, &mark_late, &mark_early));
    app.add_systems(PostUpdate, systems(&warm, &spark).chain());
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 12; ++frame) app.update();
    Outcome out;
    out.log = testing::internal::GetCapturedStderr();
    out.tally = app.world().resource<Tally>()->lines;
    out.score = app.world().resource<Score>()->total;
    for (Entity e : app.world().entities())
        out.entities.push_back(std::to_string(e.index) + "v" + std::to_string(e.generation));
    return out;
}

TEST(Executor, SideBySideDoesWhatOneAfterAnotherDoes) {
    const Outcome serial = play(Execution::Serial);
    const Outcome parallel = play(Execution::Parallel);
    ASSERT_FALSE(serial.tally.empty());
    EXPECT_NE(serial.score, 0u);
    EXPECT_EQ(parallel.tally, serial.tally);
    EXPECT_EQ(parallel.score, serial.score);
    EXPECT_EQ(parallel.entities, serial.entities);
    EXPECT_EQ(parallel.log, serial.log);
}

// Two systems that share nothing meet while both run; two that write the same resource never do.
// The first frame only teaches the schedule that its systems are worth the pool.
TEST(Executor, RunsIndependentSystemsTogetherAndConflictingOnesApart) {
    if (TaskPool::compute().thread_count() < 2) GTEST_SKIP() << "one worker thread";
    std::atomic<int> started{0}, inside{0};
    std::atomic<bool> armed{false}, met{false}, overlapped{false};
    auto meet = [&](Query<const Heat&>) {
        busy();
        if (!armed) return;
        ++started;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (started < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        if (started >= 2) met = true;
    };
    auto write = [&](ResMut<Score> s) {
        if (++inside > 1) overlapped = true;
        busy();
        s->total += 1;
        --inside;
    };
    App app;
    app.world().schedules().set_execution(Execution::Parallel);
    app.init_resource<Score>();
    app.either_order_on<Score>();
    app.world().spawn(Heat{});
    app.add_systems(Update, systems(meet, meet, write, write, write));
    app.update();
    armed = true;
    app.update();
    EXPECT_TRUE(met);
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(app.world().resource<Score>()->total, 6u);
}

// Two systems that spawn meet while both run, and their spawns come out in schedule order, also
// when the first spawns more than its stock of ids holds and takes the rest from the shared
// reservation. The first frame only teaches the schedule that its systems are worth the pool.
TEST(Executor, SystemsWithCommandsRunTogether) {
    if (TaskPool::compute().thread_count() < 2) GTEST_SKIP() << "one worker thread";
    std::atomic<int> started{0};
    std::atomic<bool> met{false};
    int frame = 0;
    auto meet = [&](Commands& commands, bool parallel, int who, int spawns) {
        busy();
        if (frame == 0) return;
        if (parallel) {
            ++started;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (started < 2 * frame && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (started >= 2 * frame) met = true;
        }
        for (int i = 0; i < spawns; ++i) commands.spawn(Mark{who});
    };
    auto play = [&](Execution how) {
        const bool parallel = how == Execution::Parallel;
        started = 0;
        App app;
        app.world().schedules().set_execution(how);
        app.add_systems(Update,
                        systems([&](Commands c) { meet(c, parallel, 1, frame == 1 ? 2 : 40); },
                                [&](Commands c) { meet(c, parallel, 2, 3); }));
        for (frame = 0; frame < 3; ++frame) app.update();
        std::vector<std::string> marks;
        for (Entity e : app.world().entities())
            if (const Mark* m = app.world().get<Mark>(e))
                marks.push_back(std::to_string(m->who) + "@" + std::to_string(e.index) + "v" +
                                std::to_string(e.generation));
        return marks;
    };
    const std::vector<std::string> serial = play(Execution::Serial);
    const std::vector<std::string> parallel = play(Execution::Parallel);
    EXPECT_TRUE(met);
    EXPECT_EQ(serial.size(), 48u);
    EXPECT_EQ(parallel, serial);
}

}  // namespace
