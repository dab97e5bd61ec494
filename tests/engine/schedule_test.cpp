/*
 * Drives the engine's scheduler through small apps and bare worlds and compares what ran, in which
 * order and on what data, with a literal expectation. Systems leave a trace in captured locals, or
 * in namespace variables where they are plain functions, and the test reads that trace after
 * update(), run_schedule() or flush_commands(). The cases go from messages, change detection and
 * states through conditions and deferred commands to schedule order, set conditions and the check
 * for unordered conflicts. Several tests add systems in the reverse of the expected order, so that
 * the declared constraints, not the order of adding, must produce the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ecs.hpp"

using namespace engine;

namespace {

struct Ping {
    int n;
};
// Serves both as a component on spawned entities and as a resource of the world, depending on the
// test.
struct Counter {
    int value = 0;
};
struct Marker {};
struct Log {
    std::vector<std::string> lines;
};
enum class Phase { Start, Menu, Match };
// An empty type whose value labels a custom schedule; run_schedule() and add_systems() find the
// same schedule from any instance of it.
struct MatchStart {};

}  // namespace

// The three systems share the local `frame`, which the loop itself advances, so the writer stops
// after messages 0 and 1 while the readers go on for two more frames.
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
    // Frame 0: early finds nothing, 0 is written, late reads it. Frame 1: early reads 0, 1 is
    // written, late reads 1. Frame 2: early reads 1. Frame 3 brings nothing, so neither reader
    // gets a message twice.
    for (frame = 0; frame < 4; ++frame) app.update();
    EXPECT_EQ(early, (std::vector<int>{0, 1}));
    EXPECT_EQ(late, (std::vector<int>{0, 1}));

    // A reader that skips two frames finds the messages gone.
    auto& m = *app.world().resource_mut<Messages<Ping>>();
    m.write({9});
    m.update();
    m.update();
    // A cursor of zero stands for a reader that has read nothing yet, so the empty result comes
    // from the two updates dropping the message and not from its having been read before.
    std::uint64_t cursor = 0;
    EXPECT_TRUE(m.collect(cursor).empty());
}

TEST(ChangeDetection, AddedAndChangedAreRelativeToTheSystemsLastRun) {
    App app;
    std::vector<std::string> seen;
    // Spawned before either system has run, so the observer's first run still counts it as added.
    Entity e = app.world().spawn(Counter{});
    int frame = 0;
    // Chained so that the observer sees a write in the frame it is made. The writer reads through
    // get() in the frames where it does not write; the value never falls below zero, so that read
    // only shows that looking marks nothing.
    app.add_systems(
        Update,
        systems(
            [&](Query<Counter&> q) {
                // Every frame looks; only frame 2 writes.
                for (Mut<Counter> c : q)
                    if (frame == 2 || c.get().value < 0) c->value++;
            },
            [&](Query<Entity, Added<Counter>> added, Query<Entity, Changed<Counter>> changed) {
                // One line a frame, as frame:added/changed; "2:0/1" means that in frame 2 nothing
                // was added and one entity changed.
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
    // Builds a system that logs a fixed text. The text is captured by value because the parameter
    // is gone when note() returns; the log is captured by reference so that all systems write to
    // the same one.
    auto note = [&](std::string s) { return [&log, s]() { log.lines.push_back(s); }; };
    app.add_systems(OnEnter(Phase::Start), note("enter start"));
    app.add_systems(OnExit(Phase::Start), note("exit start"));
    app.add_systems(OnTransition(Phase::Start, Phase::Menu), note("start->menu"));
    app.add_systems(OnEnter(Phase::Menu), note("enter menu"));
    // PreUpdate runs ahead of the transition, so in the frame of a change it still logs the old
    // state.
    app.add_systems(PreUpdate, [&](Res<State<Phase>> s) {
        log.lines.push_back("pre " + std::to_string(int(s->get())));
    });
    app.add_systems(Update,
                    [&](Res<State<Phase>> s, ResMut<NextState<Phase>> next, Local<int> frame) {
                        log.lines.push_back("update " + std::to_string(int(s->get())));
                        // The Local keeps its value between runs and starts at 0, so Menu is
                        // requested in the first frame only. The request changes nothing in that
                        // frame; it waits for the next update's transition.
                        if ((*frame)++ == 0) next->set(Phase::Menu);
                    });
    app.update();
    app.update();
    app.update();
    // Start is 0 and Menu is 1. The first update enters Start with no exit or transition before
    // it; the second logs "pre 0", runs exit, transition and enter, then logs "update 1"; the
    // third has no request left and logs only its two state lines.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"pre 0", "enter start", "update 0", "pre 0",
                                                   "exit start", "start->menu", "enter menu",
                                                   "update 1", "pre 1", "update 1"}));
}

// One row of the condition table; the name is printed when the row fails.
struct ConditionCase {
    const char* name;
    Condition condition;
    bool expected;
};

// Conditions are evaluated straight on a World, with no app or schedule. Log is never inserted and
// so plays the missing resource throughout.
TEST(Conditions, CombinatorsAndResourceConditions) {
    World w;
    w.insert_resource(Counter{3});
    w.insert_resource(State<Phase>(Phase::Menu));
    // The last row's function would return true, yet the result is false: a condition whose
    // parameter cannot be had counts as not met.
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
    // Continues past a failed row, so one run shows all the rows that differ.
    for (auto& c : cases) EXPECT_EQ(c.condition.eval(w), c.expected) << c.name;
}

TEST(Commands, AppliedBetweenChainMembersAndAtScheduleEnd) {
    App app;
    std::vector<std::size_t> counts;
    auto spawn = [](Commands cmd) { cmd.spawn(Marker{}); };
    // Takes its count during the run, which is what tells commands applied midway from commands
    // applied at the end.
    auto count = [&](Query<const Marker&> q) { counts.push_back(q.count()); };
    // Unchained: the spawn is not visible to a later system of the same schedule run.
    app.add_systems(Update, systems(spawn, count));
    app.update();
    ASSERT_EQ(counts.size(), 1u);
    // Zero holds whichever of the two systems ran first, since the spawn waits for the end of the
    // schedule either way.
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(Query<const Marker&>(app.world()).count(), 1u);  // applied at the end

    // Chained: applied between the members.
    App chained;
    // A second app starts with no markers, so the count of 1 can only be the spawn made earlier in
    // the same chain.
    std::vector<std::size_t> seen;
    chained.add_systems(Update, systems([](Commands cmd) { cmd.spawn(Marker{}); },
                                        [&](Query<const Marker&> q) { seen.push_back(q.count()); })
                                    .chain());
    chained.update();
    EXPECT_EQ(seen, std::vector<std::size_t>{1});
}

namespace set_end_test {

enum class Stage { Make };
// At namespace level because the systems here are plain functions and cannot capture. They are
// functions so that after(&make_first) can name one by its address.
std::vector<std::string> trail;
std::string count(Query<const Marker&>& q) {
    return std::to_string(q.count());
}
void make_first(Commands cmd) {
    cmd.spawn(Marker{});
}
// Counts before it spawns its own marker, so the number shows only what make_first's commands have
// already put in the world.
void make_last(Commands cmd, Query<const Marker&> q) {
    trail.push_back("last member sees " + count(q));
    cmd.spawn(Marker{});
}
void read_after(Query<const Marker&> q) {
    trail.push_back("after the set sees " + count(q));
}

}  // namespace set_end_test

// A set's commands are applied when the run leaves it, after its last member: not between its
// members, and before what is ordered after the set.
TEST(Commands, AppliedAfterASetsLastMember) {
    using namespace set_end_test;
    App app;
    // Added last member first: read_after, make_last, make_first. Only the after() constraints and
    // the set can turn this into the order the test needs.
    app.add_systems(Update, SystemConfigs(&read_after).after(Stage::Make));
    app.add_systems(Update, SystemConfigs(&make_last).in_set(Stage::Make).after(&make_first));
    app.add_systems(Update, SystemConfigs(&make_first).in_set(Stage::Make));
    app.update();
    // make_first queues one marker, make_last still sees 0 and queues another, and both are
    // applied on leaving the set, so read_after sees 2. An after() between two members of a set
    // therefore does not make the first one's commands visible to the second, unlike chain().
    EXPECT_EQ(trail, (std::vector<std::string>{"last member sees 0", "after the set sees 2"}));
}

TEST(Commands, SpawnIdAtOnceAndCommandsOnVanishedEntitiesAreHarmless) {
    World w;
    Commands cmd(w);
    // The id is valid before the flush, so further commands can refer to the entity while its
    // components are still waiting.
    Entity e = cmd.spawn(Counter{1}).id();
    EXPECT_TRUE(w.alive(e));
    EXPECT_EQ(w.get<Counter>(e), nullptr);  // not placed yet
    // Queued behind the spawn and applied in that order, so the entity has its place by the time
    // Marker is added.
    cmd.entity(e).insert(Marker{});
    w.flush_commands();
    EXPECT_EQ(w.get<Counter>(e)->value, 1);
    EXPECT_TRUE(w.has<Marker>(e));

    Entity parent = cmd.spawn(Marker{}).id();
    // The children are queued too; the parent's Children list can be read only after the flush
    // below.
    cmd.entity(parent).with_children([](ChildBuilder& b) {
        b.spawn(Counter{2});
        b.spawn(Counter{3});
    });
    w.flush_commands();
    ASSERT_EQ(w.get<Children>(parent)->list.size(), 2u);
    // Both commands go into one flush: the despawn is applied first, so the insert meets an entity
    // that no longer exists.
    cmd.entity(parent).despawn();
    cmd.entity(parent).insert(Counter{});  // logged, not fatal
    w.flush_commands();
    EXPECT_FALSE(w.alive(parent));
    // Four entities were made: the first one, the parent and its two children. Despawning the
    // parent takes the children along, which leaves 1.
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
    // A system that takes World& has the whole world to itself, which lets it run another schedule
    // from inside Update.
    app.add_systems(Update, [&](World& w) {
        (void)w.run_schedule(MatchStart{});
        (void)w.run_schedule(MatchStart{});
        seen_in_exclusive = Query<const Marker&>(w).count();  // commands applied at its end
    });
    app.update();
    // Two runs add 1 each and spawn one marker each. The markers are counted within the exclusive
    // system, so each inner run must apply its own commands rather than leave them to the end of
    // Update.
    EXPECT_EQ(app.world().resource<Counter>()->value, 2);
    EXPECT_EQ(seen_in_exclusive, 2u);
    struct Unknown {};
    // No system was ever added under this label, so there is no schedule to run and the call
    // reports false.
    EXPECT_FALSE(app.world().run_schedule(Unknown{}));
}

TEST(Schedules, ARunningScheduleIsOutOfTheListAndTakesSystemsAddedMeanwhile) {
    App app;
    app.init_resource<Counter>();
    // A label on the looking system, so that the system it adds can be ordered after it although
    // the two are added at different times.
    enum class Step { Look };
    // Both start as true so that the test also fails if the looking system never ran.
    bool listed_while_running = true, found_while_running = true;
    app.add_systems(
        MatchStart{},
        SystemConfigs([&](World& w) {
            listed_while_running = w.schedules().contains(MatchStart{});
            const auto labels = w.schedules().labels();
            found_while_running = std::find(labels.begin(), labels.end(),
                                            ScheduleLabel(MatchStart{})) != labels.end();
            // Added to the schedule while it runs: runs from its next run on.
            w.schedules().entry(MatchStart{}).add_systems(SystemConfigs([](ResMut<Counter> c) {
                                                              c->value += 10;
                                                          }).after(Step::Look));
        }).in_set(Step::Look));
    ASSERT_TRUE(app.world().run_schedule(MatchStart{}));
    EXPECT_FALSE(listed_while_running);
    EXPECT_FALSE(found_while_running);
    EXPECT_TRUE(app.world().schedules().contains(MatchStart{}));
    // The system added during this run has not run yet, so the counter is untouched.
    EXPECT_EQ(app.world().resource<Counter>()->value, 0);
    ASSERT_TRUE(app.world().run_schedule(MatchStart{}));
    // The second run executes the system added in the first, giving 10. The looking system adds
    // one more during this run, but that one waits for a third run, so the value is not 20.
    EXPECT_EQ(app.world().resource<Counter>()->value, 10);
    const auto labels = app.world().schedules().labels();
    // entry() was called for this label while the schedule was out of the list; afterwards there
    // must still be one schedule under it, holding the old and the new systems together.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), ScheduleLabel(MatchStart{})), 1);
}

enum class Sets { Input, Logic };

TEST(Schedules, OrderingSetsAndConditionsConfiguredOncePerSchedule) {
    App app;
    Log log;
    app.init_resource<Counter>();
    // Set order and conditions belong to one schedule, so the same sets are configured for both
    // Update and PostUpdate.
    for (ScheduleLabel s : {ScheduleLabel(Update), ScheduleLabel(PostUpdate)}) {
        app.configure_sets(s, SetConfigs(Sets::Input).before(Sets::Logic));
        app.configure_sets(s, SetConfigs(Sets::Logic).run_if(resource_exists<Counter>()));
    }
    // Logic is added ahead of input, so "input" comes first in the log only through before().
    app.add_systems(Update,
                    SystemConfigs([&] { log.lines.push_back("logic"); }).in_set(Sets::Logic));
    app.add_systems(Update,
                    SystemConfigs([&] { log.lines.push_back("input"); }).in_set(Sets::Input));
    app.add_systems(PostUpdate,
                    SystemConfigs([&] { log.lines.push_back("post logic"); }).in_set(Sets::Logic));
    app.update();
    // Without the resource the Logic set is closed in both schedules, while Input, which has no
    // condition, still runs.
    app.world().remove_resource<Counter>();
    app.update();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"input", "logic", "post logic", "input"}));
}

// A set's conditions are asked once a run, at its first member that runs; an inner set's members
// need the outer set's conditions too; a closed set's later members are not asked again.
TEST(Schedules, ASetsConditionsAreAskedOnceARunAndGateItsInnerSets) {
    enum class Gate { Outer, Inner, Other };
    // The answers of the two conditions and the systems that should run in one update.
    struct Case {
        bool outer, inner;
        std::vector<std::string> ran;
    };
    // In the last row the inner condition is true but the outer one is false, and "inner" must
    // still not run.
    for (const Case& c : std::vector<Case>{{true, true, {"outer 1", "inner", "outer 2", "other"}},
                                           {true, false, {"outer 1", "outer 2", "other"}},
                                           {false, true, {"other"}}}) {
        App app;
        int outer_asked = 0, inner_asked = 0;
        std::vector<std::string> ran;
        app.configure_sets(Update, SetConfigs(Gate::Outer).run_if(Condition([&] {
            ++outer_asked;
            return c.outer;
        })));
        app.configure_sets(Update,
                           SetConfigs(Gate::Inner).in_set(Gate::Outer).run_if(Condition([&] {
                               ++inner_asked;
                               return c.inner;
                           })));
        // No order is declared between the four systems, so the expected lists count on their
        // running in the order they are added. "inner" stands between the two outer members to
        // show that the outer answer is kept across it.
        app.add_systems(
            Update,
            SystemConfigs([&] { ran.push_back("outer 1"); }).in_set(Gate::Outer).named("outer 1"));
        app.add_systems(
            Update,
            SystemConfigs([&] { ran.push_back("inner"); }).in_set(Gate::Inner).named("inner"));
        app.add_systems(
            Update,
            SystemConfigs([&] { ran.push_back("outer 2"); }).in_set(Gate::Outer).named("outer 2"));
        app.add_systems(
            Update,
            SystemConfigs([&] { ran.push_back("other"); }).in_set(Gate::Other).named("other"));
        app.update();
        app.update();
        // Both updates must run the same systems, so the expected list is the row's list twice
        // over.
        std::vector<std::string> twice = c.ran;
        twice.insert(twice.end(), c.ran.begin(), c.ran.end());
        EXPECT_EQ(ran, twice) << c.outer << c.inner;
        // Two updates give 2, although three systems depend on the outer condition in each of
        // them. The answer is kept for one run and asked anew in the next.
        EXPECT_EQ(outer_asked, 2) << c.outer << c.inner;
        // Also 2 in the row where the outer set is closed: the inner condition is still evaluated
        // then, so it must not assume that the outer one holds.
        EXPECT_EQ(inner_asked, 2) << c.outer << c.inner;
    }
}

TEST(Schedules, MissingResourceSkipsAndErrorsReachTheHandler) {
    App app;
    std::vector<std::string> errors;
    // Receives the system's name and its error; the name is the one given with named().
    app.world().set_error_handler([&](std::string_view sys, const Error& e) {
        errors.push_back(std::string(sys) + ": " + e.text);
    });
    int runs = 0;
    // With no Counter in the world this system is skipped quietly: `runs` stays 0 and the handler
    // gets no line for it.
    app.add_systems(Update, SystemConfigs([&](Res<Counter>) { ++runs; }));
    app.add_systems(Update, SystemConfigs([]() -> Result<> {
                                return Error("broken");
                            }).named("vorl::test::fails"));
    app.update();
    app.update();
    EXPECT_EQ(runs, 0);
    // One line for each of the two updates: a system that returns an error is run again the next
    // time.
    EXPECT_EQ(errors,
              (std::vector<std::string>{"vorl::test::fails: broken", "vorl::test::fails: broken"}));
    // The skip is decided anew in each run, so inserting the resource is enough to bring the
    // system back.
    app.insert_resource(Counter{});
    app.update();
    EXPECT_EQ(runs, 1);
}

namespace order_test {
// A namespace variable because the functions that write to it cannot capture.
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
    // Refers to `second` before that function is in the schedule; the constraint is resolved when
    // the schedule is built, not when it is added.
    app.add_systems(Update, SystemConfigs(&third).after(&second));
    app.add_systems(Update, SystemConfigs(&second).after(&first));
    app.add_systems(Update, &first);
    app.update();
    EXPECT_EQ(trail, (std::vector<std::string>{"first", "second", "third"}));
}

namespace check_test {

struct Score {
    int points = 0;
};
struct Pos {
    float x = 0;
};

// Reports of the schedule check while it lives, in place of the tests' failing handler.
struct Reports {
    std::vector<std::string> lines;
    ConflictHandler previous;
    Reports() {
        previous = set_conflict_handler(
            [this](const std::string& schedule, const std::vector<Conflict>& conflicts) {
                for (const Conflict& c : conflicts)
                    lines.push_back(schedule + ": " + c.first + " / " + c.second);
            });
    }
    ~Reports() { set_conflict_handler(std::move(previous)); }
};

// With double_it this makes a pair whose order matters: from 0 points, adding first gives 2 and
// doubling first gives 1.
void add_one(ResMut<Score> s) {
    s->points += 1;
}
void double_it(ResMut<Score> s) {
    s->points *= 2;
}
// Only reads Score, and so conflicts with a writer of it.
void look(Res<Score>) {}
// Touches only Pos, so it conflicts with none of the systems that use Score.
void move_all(Query<Pos&>) {}

enum class Stage { Early, Middle, Late };

}  // namespace check_test

TEST(ScheduleCheck, UnorderedConflictsAreReportedUnlessOrderedOrAllowed) {
    using namespace check_test;
    struct Case {
        const char* name;
        // A plain function pointer, which the table's lambdas convert to because they capture
        // nothing.
        void (*add)(App&);
        std::vector<std::string> reported;
    } cases[] = {
        {"two writers",
         [](App& a) { a.add_systems(Update, systems(&add_one, &double_it)); },
         {"engine::UpdateSchedule: check_test::add_one / check_test::double_it"}},
        {"writer and reader",
         [](App& a) {
             // The reader is added first and is therefore the first name in the reported pair.
             a.add_systems(Update, &look);
             a.add_systems(Update, &add_one);
         },
         {"engine::UpdateSchedule: check_test::look / check_test::add_one"}},
        {"chained",
         [](App& a) { a.add_systems(Update, systems(&add_one, &double_it).chain()); },
         {}},
        {"ordered through a set",
         [](App& a) {
             a.add_systems(Update, SystemConfigs(&add_one).in_set(Stage::Early));
             a.add_systems(Update, SystemConfigs(&double_it).in_set(Stage::Late));
             // Ordering the two sets orders their members, though neither system names the other.
             a.configure_sets(Update, SetConfigs(Stage::Late).after(Stage::Early));
         },
         {}},
        {"ordered transitively",
         [](App& a) { a.add_systems(Update, systems(&add_one, &move_all, &double_it).chain()); },
         {}},
        {"pair allowed by the later one",
         [](App& a) {
             a.add_systems(Update, &add_one);
             // Saying it on one side is enough; add_one carries no such mark.
             a.add_systems(Update, SystemConfigs(&double_it).either_order_with(&add_one));
         },
         {}},
        {"set allowed",
         [](App& a) {
             a.add_systems(Update, SystemConfigs(&add_one).in_set(Stage::Early));
             a.add_systems(Update, &double_it);
             // A set can be excused against a single function; add_one is covered as a member of
             // Early.
             a.configure_sets(Update,
                              SetConfigs(Stage::Early).either_order_with(&check_test::double_it));
         },
         {}},
        {"data allowed",
         [](App& a) {
             // Excuses the data rather than a pair of systems, and is set before the systems that
             // use it are added.
             a.either_order_on<Score>();
             a.add_systems(Update, systems(&add_one, &double_it));
         },
         {}},
        {"chained sets across an empty one",
         [](App& a) {
             a.add_systems(Update, SystemConfigs(&add_one).in_set(Stage::Early));
             a.add_systems(Update, SystemConfigs(&double_it).in_set(Stage::Late));
             // Middle has no members here, so the order from Early to Late must pass through an
             // empty set.
             a.configure_sets(Update,
                              SetConfigs::chain_of(Stage::Early, Stage::Middle, Stage::Late));
         },
         {}},
        {"other schedules never clash",
         [](App& a) {
             a.add_systems(Update, &add_one);
             a.add_systems(PostUpdate, &double_it);
         },
         {}},
    };
    for (const Case& c : cases) {
        // Made before the app, so that it is destroyed after it and its handler is in place for
        // the app's whole life. A fresh one for each case also keeps the lines of different cases
        // apart.
        Reports reports;
        App app;
        app.init_resource<Score>();
        c.add(app);
        app.update();
        EXPECT_EQ(reports.lines, c.reported) << c.name;
    }
}

TEST(ScheduleCheck, AnOrderingCycleNamesItsSystemsAndEndsTheApp) {
    using namespace check_test;
    App app;
    app.init_resource<Score>();
    // The three constraints close a ring: add_one waits for double_it, double_it for look, and
    // look for add_one. move_all stands outside the ring and has no constraint.
    app.add_systems(Update, SystemConfigs(&add_one).after(&double_it));
    app.add_systems(Update, SystemConfigs(&double_it).after(&look));
    app.add_systems(Update, SystemConfigs(&look).after(&add_one));
    app.add_systems(Update, &move_all);
    app.update();
    EXPECT_EQ(app.world().resource<Score>()->points, 0);  // nothing of the schedule ran
    // The failure ends the app through its exit code, 1, and not through an exception or an abort.
    EXPECT_EQ(app.should_exit(), std::optional<int>(1));
    // Builds the order again by hand to get at the error's text, which update() does not return.
    auto built = app.world().schedules().entry(Update).build_order(app.world());
    ASSERT_FALSE(built);
    // The systems in the order their edges run.
    EXPECT_NE(built.error().text.find("check_test::look -> check_test::double_it -> "
                                      "check_test::add_one -> check_test::look"),
              std::string::npos)
        << built.error().text;
}

TEST(ScheduleCheck, LambdasOfOneFunctionHaveDistinctNames) {
    check_test::Reports reports;
    App app;
    app.init_resource<check_test::Score>();
    // Flattens the conflicts into a list of names, two for each pair. It asks the schedule
    // directly, so the systems need not run.
    auto lambda_names = [&] {
        std::vector<std::string> names;
        for (const Conflict& c : app.world().schedules().entry(Update).conflicts(app.world())) {
            names.push_back(c.first);
            names.push_back(c.second);
        }
        return names;
    };
    app.add_systems(Update, [](ResMut<check_test::Score> s) { s->points += 1; });
    app.add_systems(Update, [](ResMut<check_test::Score> s) { s->points *= 2; });
    const std::vector<std::string> names = lambda_names();
    // Both lambdas write Score with no order between them, which makes exactly one conflict and so
    // two names.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[0].find("<lambda>"), std::string::npos) << names[0];
    // The first lambda keeps the plain form and numbering starts with the second, so a report can
    // tell the two apart.
    EXPECT_NE(names[1].find("<lambda#2>"), std::string::npos) << names[1];
}
