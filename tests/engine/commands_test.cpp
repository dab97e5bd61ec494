#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/ecs.hpp"

using namespace engine;

namespace {

// A command whose captures are as large as asked, and hold a string and a shared count, so that
// a command moved, run or destroyed the wrong number of times shows. The count is held const: a
// move copies it, as it does a component that cannot be moved, so a moved-from command that is
// never destroyed keeps it up.
template <std::size_t Bytes>
auto logging(std::vector<std::string>& log, const std::shared_ptr<int>& shared, std::string text) {
    std::array<unsigned char, Bytes> pad{};
    pad.back() = static_cast<unsigned char>(text.size());
    const std::shared_ptr<int> held = shared;
    return [&log, held, text = std::move(text), pad](World&) {
        log.push_back(text + ":" + std::to_string(pad.back()));
    };
}

}  // namespace

// Commands of every size, enough to grow the queue's room several times, run in the order queued,
// each once, and their captures are destroyed once: by the run, by the queue's end, or after
// moving to another queue.
TEST(CommandQueue, RunsEachCommandOnceInOrderThroughGrowthAndAppend) {
    World w;
    std::vector<std::string> log, want;
    auto held = std::make_shared<int>(0);
    CommandQueue first, second;
    for (int i = 0; i < 300; ++i) {
        const std::string text = "c" + std::to_string(i);
        CommandQueue& q = i < 200 ? first : second;
        if (i % 3 == 0) q.push(logging<1>(log, held, text));
        if (i % 3 == 1) q.push(logging<100>(log, held, text));
        if (i % 3 == 2) q.push(CommandQueue::Command(logging<40>(log, held, text)));
        want.push_back(text + ":" + std::to_string(text.size()));
    }
    EXPECT_EQ(held.use_count(), 301);
    first.append(second);
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(held.use_count(), 301);
    first.apply(w);
    EXPECT_EQ(log, want);
    EXPECT_EQ(held.use_count(), 1);

    // The kept room serves the next batch, and a queue dropped unapplied destroys what it holds.
    log.clear();
    first.push(logging<8>(log, held, "again"));
    first.apply(w);
    EXPECT_EQ(log, std::vector<std::string>{"again:5"});
    {
        CommandQueue dropped;
        for (int i = 0; i < 100; ++i) dropped.push(logging<64>(log, held, "never"));
        EXPECT_EQ(held.use_count(), 101);
    }
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(log.size(), 1u);
}

// A command that queues more runs them after its own batch; one that flushes the world's queue
// runs what is queued so far at once, inside its own run.
TEST(CommandQueue, CommandsQueuedWhileApplyingRunAfterTheBatchOrWhenFlushed) {
    World w;
    std::vector<std::string> log;
    CommandQueue& q = w.command_queue();
    q.push([&](World& world) {
        log.push_back("a");
        world.command_queue().push([&](World&) { log.push_back("a's child"); });
    });
    q.push([&](World& world) {
        log.push_back("b");
        world.command_queue().push([&](World& inner) {
            log.push_back("b's child");
            inner.command_queue().push([&](World&) { log.push_back("b's grandchild"); });
        });
        world.flush_commands();
        log.push_back("b after its flush");
    });
    q.push([&](World&) { log.push_back("c"); });
    w.flush_commands();
    const std::vector<std::string> want = {
        "a", "b", "a's child", "b's child", "b's grandchild", "b after its flush", "c"};
    EXPECT_EQ(log, want);
    EXPECT_TRUE(q.empty());

    // The same again, in the rooms the first round left behind.
    log.clear();
    q.push([&](World& world) {
        log.push_back("a");
        world.command_queue().push([&](World&) { log.push_back("a's child"); });
    });
    q.push([&](World&) { log.push_back("c"); });
    w.flush_commands();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "a's child"}));
}
