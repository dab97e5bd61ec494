#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ecs.hpp"

using namespace engine;

namespace {

struct Ping {
    int n;
};
struct Counter {
    int value = 0;
};
struct Marker {};
struct Log {
    std::vector<std::string> lines;
};
enum class Phase { Start, Menu, Match };
struct MatchStart {};

}  // namespace

TEST(Messages, SeenOnceInTheFrameWrittenOrTheNextThenDropped) {
    App app;
    app.add_message<Ping>();
    app.add_message<Ping>();  // twice is harmless
    std::vector<int> early, late;
    int frame = 0;
    // `early` runs before the writer, `late` after it: both see every message exactly once.
    app.add_systems(Update, systems(
                                [&](MessageReader<Ping> r) {
                                    for (const Ping& p : r.read()) early.push_back(p.n);
                                },
                                [&](MessageWriter<Ping> w) {
                                    if (frame < 2) w.write({frame});
                                },
                                [&](MessageReader<Ping> r) {
                                    for (const Ping& p : r.read()) late.push_back(p.n);
                                })
                                .chain());
    for (frame = 0; frame < 4; ++frame) app.update();
    EXPECT_EQ(early, (std::vector<int>{0, 1}));
    EXPECT_EQ(late, (std::vector<int>{0, 1}));

    // A reader that skips two frames finds the messages gone.
    auto& m = *app.world().resource_mut<Messages<Ping>>();
    m.write({9});
    m.update();
    m.update();
    std::uint64_t cursor = 0;
    EXPECT_TRUE(m.collect(cursor).empty());
}

TEST(ChangeDetection, AddedAndChangedAreRelativeToTheSystemsLastRun) {
    App app;
    std::vector<std::string> seen;
    Entity e = app.world().spawn(Counter{});
    int frame = 0;
    app.add_systems(
        Update,
        systems(
            [&](Query<Counter&> q) {
                // Every frame looks; only frame 2 writes.
                for (Mut<Counter> c : q)
                    if (frame == 2 || c.get().value < 0) c->value++;
            },
            [&](Query<Entity, Added<Counter>> added, Query<Entity, Changed<Counter>> changed) {
                seen.push_back(std::to_string(frame) + ":" + std::to_string(added.count()) + "/" +
                               std::to_string(changed.count()));
            })
            .chain());
    for (frame = 0; frame < 4; ++frame) app.update();
    // Frame 0: added (and so changed); frame 1: nothing; frame 2: a write; frame 3: nothing.
    // Writing through the proxy is what marks a change, not fetching it.
    (void)e;
    EXPECT_EQ(seen[0], "0:1/1");
    EXPECT_EQ(seen[1], "1:0/0");
    EXPECT_EQ(seen[2], "2:0/1");
    EXPECT_EQ(seen[3], "3:0/0");
}

TEST(States, TransitionAppliedOnceAfterPreUpdateInExitTransitionEnterOrder) {
    App app;
    app.init_state<Phase>();
    Log log;
    auto note = [&](std::string s) { return [&log, s]() { log.lines.push_back(s); }; };
    app.add_systems(OnEnter(Phase::Start), note("enter start"));
    app.add_systems(OnExit(Phase::Start), note("exit start"));
    app.add_systems(OnTransition(Phase::Start, Phase::Menu), note("start->menu"));
    app.add_systems(OnEnter(Phase::Menu), note("enter menu"));
    app.add_systems(PreUpdate, [&](Res<State<Phase>> s) {
        log.lines.push_back("pre " + std::to_string(int(s->get())));
    });
    app.add_systems(Update,
                    [&](Res<State<Phase>> s, ResMut<NextState<Phase>> next, Local<int> frame) {
                        log.lines.push_back("update " + std::to_string(int(s->get())));
                        if ((*frame)++ == 0) next->set(Phase::Menu);
                    });
    app.update();
    app.update();
    app.update();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"pre 0", "enter start", "update 0", "pre 0",
                                                   "exit start", "start->menu", "enter menu",
                                                   "update 1", "pre 1", "update 1"}));
}

struct ConditionCase {
    const char* name;
    Condition condition;
    bool expected;
};

TEST(Conditions, CombinatorsAndResourceConditions) {
    World w;
    w.insert_resource(Counter{3});
    w.insert_resource(State<Phase>(Phase::Menu));
    std::vector<ConditionCase> cases = {
        {"exists", resource_exists<Counter>(), true},
        {"absent", resource_absent<Counter>(), false},
        {"absent other", resource_absent<Log>(), true},
        {"matches", resource_matches<Counter>([](const Counter& c) { return c.value == 3; }), true},
        {"in state", in_state(Phase::Menu), true},
        {"not in state", in_state(Phase::Match), false},
        {"and", in_state(Phase::Menu) && resource_exists<Log>(), false},
        {"or", in_state(Phase::Match) || resource_exists<Counter>(), true},
        {"not", !resource_exists<Log>(), true},
        {"named not_", not_(in_state(Phase::Menu)), false},
        {"custom with params", Condition([](Res<Counter> c) { return c->value > 2; }), true},
        {"custom missing resource is false", Condition([](Res<Log>) { return true; }), false},
    };
    for (auto& c : cases) EXPECT_EQ(c.condition.eval(w), c.expected) << c.name;
}

TEST(Commands, AppliedBetweenChainMembersAndAtScheduleEnd) {
    App app;
    std::vector<std::size_t> counts;
    auto spawn = [](Commands cmd) { cmd.spawn(Marker{}); };
    auto count = [&](Query<const Marker&> q) { counts.push_back(q.count()); };
    // Unchained: the spawn is not visible to a later system of the same schedule run.
    app.add_systems(Update, systems(spawn, count));
    app.update();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(Query<const Marker&>(app.world()).count(), 1u);  // applied at the end

    // Chained: applied between the members.
    App chained;
    std::vector<std::size_t> seen;
    chained.add_systems(Update, systems([](Commands cmd) { cmd.spawn(Marker{}); },
                                        [&](Query<const Marker&> q) { seen.push_back(q.count()); })
                                    .chain());
    chained.update();
    EXPECT_EQ(seen, std::vector<std::size_t>{1});
}

TEST(Commands, SpawnIdAtOnceAndCommandsOnVanishedEntitiesAreHarmless) {
    World w;
    Commands cmd(w);
    Entity e = cmd.spawn(Counter{1}).id();
    EXPECT_TRUE(w.alive(e));
    EXPECT_EQ(w.get<Counter>(e), nullptr);  // not placed yet
    cmd.entity(e).insert(Marker{});
    w.flush_commands();
    EXPECT_EQ(w.get<Counter>(e)->value, 1);
    EXPECT_TRUE(w.has<Marker>(e));

    Entity parent = cmd.spawn(Marker{}).id();
    cmd.entity(parent).with_children([](ChildBuilder& b) {
        b.spawn(Counter{2});
        b.spawn(Counter{3});
    });
    w.flush_commands();
    ASSERT_EQ(w.get<Children>(parent)->list.size(), 2u);
    cmd.entity(parent).despawn();
    cmd.entity(parent).insert(Counter{});  // logged, not fatal
    w.flush_commands();
    EXPECT_FALSE(w.alive(parent));
    EXPECT_EQ(w.entity_count(), 1u);
}

TEST(Schedules, CustomScheduleRunsAnyNumberOfTimesFromAnExclusiveSystem) {
    App app;
    app.init_resource<Counter>();
    app.add_systems(MatchStart{}, [](ResMut<Counter> c, Commands cmd) {
        c->value++;
        cmd.spawn(Marker{});
    });
    std::size_t seen_in_exclusive = 0;
    app.add_systems(Update, [&](World& w) {
        (void)w.run_schedule(MatchStart{});
        (void)w.run_schedule(MatchStart{});
        seen_in_exclusive = Query<const Marker&>(w).count();  // commands applied at its end
    });
    app.update();
    EXPECT_EQ(app.world().resource<Counter>()->value, 2);
    EXPECT_EQ(seen_in_exclusive, 2u);
    struct Unknown {};
    EXPECT_FALSE(app.world().run_schedule(Unknown{}));
}

enum class Sets { Input, Logic };

TEST(Schedules, OrderingSetsAndConditionsConfiguredOncePerSchedule) {
    App app;
    Log log;
    app.init_resource<Counter>();
    for (ScheduleLabel s : {ScheduleLabel(Update), ScheduleLabel(PostUpdate)}) {
        app.configure_sets(s, SetConfigs(Sets::Input).before(Sets::Logic));
        app.configure_sets(s, SetConfigs(Sets::Logic).run_if(resource_exists<Counter>()));
    }
    app.add_systems(Update,
                    SystemConfigs([&] { log.lines.push_back("logic"); }).in_set(Sets::Logic));
    app.add_systems(Update,
                    SystemConfigs([&] { log.lines.push_back("input"); }).in_set(Sets::Input));
    app.add_systems(PostUpdate,
                    SystemConfigs([&] { log.lines.push_back("post logic"); }).in_set(Sets::Logic));
    app.update();
    app.world().remove_resource<Counter>();
    app.update();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"input", "logic", "post logic", "input"}));
}

TEST(Schedules, MissingResourceSkipsAndErrorsReachTheHandler) {
    App app;
    std::vector<std::string> errors;
    app.world().set_error_handler([&](std::string_view sys, const Error& e) {
        errors.push_back(std::string(sys) + ": " + e.text);
    });
    int runs = 0;
    app.add_systems(Update, SystemConfigs([&](Res<Counter>) { ++runs; }));
    app.add_systems(Update, SystemConfigs([]() -> Result<> {
                                return Error("broken");
                            }).named("vorl::test::fails"));
    app.update();
    app.update();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"vorl::test::fails: broken", "vorl::test::fails: broken"}));
    app.insert_resource(Counter{});
    app.update();
    EXPECT_EQ(runs, 1);
}

namespace order_test {
std::vector<std::string> trail;
void first() {
    trail.push_back("first");
}
void second() {
    trail.push_back("second");
}
void third() {
    trail.push_back("third");
}
}  // namespace order_test

TEST(Schedules, BeforeAndAfterNameSystemFunctions) {
    using namespace order_test;
    App app;
    app.add_systems(Update, SystemConfigs(&third).after(&second));
    app.add_systems(Update, SystemConfigs(&second).after(&first));
    app.add_systems(Update, &first);
    app.update();
    EXPECT_EQ(trail, (std::vector<std::string>{"first", "second", "third"}));
}
