/*
 * Checks when a component or resource counts as changed or added, and for whom. The tests share
 * one pattern: a watcher system runs once to use up the news of the initial spawns, something
 * touches the world, and the watcher runs again to report what its filters find. Marks are
 * compared with the watcher's own last run, so the order of these runs and the tick increments
 * between them are part of each test. The tables of cases pair a way of touching the data with the
 * result it must give.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "support/systems.hpp"

using namespace engine;
using test_support::add_system;

namespace {

// The same type serves as component and as resource, so each case also shows that marking one
// leaves the other alone. The equality operator lets set_if_neq compare values.
struct Counter {
    int value = 0;
    bool operator==(const Counter&) const = default;
};

// Three counters (values 0, 1, 2); `touch` runs between two runs of a watcher, which counts the
// rows that Changed<Counter> matches and whether the resource counts as changed.
struct Seen {
    std::size_t rows = 0;
    bool resource = false;
};

Seen after(const std::function<void(World&)>& add_touch) {
    World w;
    for (int i = 0; i < 3; ++i) w.spawn(Counter{i});
    w.insert_resource(Counter{});
    Seen seen;
    auto watch = add_system(w, [&](Query<Entity, Changed<Counter>> q, Res<Counter> r) {
        // Each run overwrites the result, so after() returns what the second run saw.
        seen = {q.count(), r.is_changed()};
    });
    watch.run();  // everything is new to the first run
    add_touch(w);
    watch.run();
    return seen;
}

template <class F>
std::function<void(World&)> touch(F f) {
    // Wraps a system so that it is added and run only when the case is played, in that case's own
    // world.
    return [f](World& w) { add_system(w, f).run(); };
}

struct Case {
    const char* name;
    std::function<void(World&)> add_touch;
    std::size_t rows;
    bool resource;
};

TEST(ChangeMarks, SetOnWriteThroughTheProxyNotOnFetch) {
    const std::vector<Case> cases = {
        {"read-only pass over C&", touch([](Query<Counter&> q) {
             // The proxy is taken by value and read through get(), which must not mark; only
             // writing access may. The sum 0 + 1 + 2 = 3 proves that the loop visited the rows.
             int sum = 0;
             for (Mut<Counter> c : q) sum += c.get().value;
             EXPECT_EQ(sum, 3);
         }),
         0, false},
        {"const proxy", touch([](Query<Counter&> q) {
             for (const auto& c : q) EXPECT_GE(c->value, 0);
         }),
         0, false},
        {"each, read",
         touch([](Query<Counter&> q) { q.each([](Mut<Counter> c) { (void)c.get(); }); }), 0, false},
        {"get(e), read", touch([](Query<Entity, Counter&> q, Query<Counter&> one) {
             for (auto [e, c] : q) (void)one.get(e).get();
         }),
         0, false},
        {"optional term, read", touch([](Query<Counter*> q) {
             for (Mut<Counter> c : q) EXPECT_TRUE(c);
         }),
         0, false},
        {"write one row", touch([](Query<Counter&> q) {
             for (Mut<Counter> c : q)
                 if (c.get().value == 1) c->value = 10;
         }),
         1, false},
        {"write through *", touch([](Query<Counter&> q) {
             for (Mut<Counter> c : q) *c = Counter{5};
         }),
         3, false},
        {"get_mut", touch([](Query<Counter&> q) {
             for (Mut<Counter> c : q) c.get_mut().value++;
         }),
         3, false},
        {"set_if_neq, the same values", touch([](Query<Counter&> q) {
             int wrote = 0;
             // set_if_neq reports whether it wrote, so a sum of 0 means that no row was touched.
             for (Mut<Counter> c : q) wrote += c.set_if_neq(Counter{c.get().value});
             EXPECT_EQ(wrote, 0);
         }),
         0, false},
        {"set_if_neq, one value differs", touch([](Query<Counter&> q) {
             // Only the counter holding 1 gets another value, 7; 0 and 2 are compared with
             // themselves, so one row is marked.
             for (Mut<Counter> c : q) c.set_if_neq(Counter{c.get().value == 1 ? 7 : c.get().value});
         }),
         1, false},
        {"each, write",
         touch([](Query<Counter&> q) { q.each([](Mut<Counter> c) { c->value++; }); }), 3, false},
        {"get(e), write", touch([](Query<Entity, const Counter&> q, Query<Counter&> one) {
             for (auto [e, c] : q)
                 if (c.value == 2) one.get(e)->value = 0;
         }),
         1, false},
        {"optional term, write", touch([](Query<Counter*> q) {
             for (Mut<Counter> c : q) c->value--;
         }),
         3, false},
        {"ResMut fetched, not written",
         touch([](ResMut<Counter> r) { EXPECT_EQ(r.get().value, 0); }), 0, false},
        {"ResMut written", touch([](ResMut<Counter> r) { r->value = 1; }), 0, true},
        {"OptResMut fetched, not written", touch([](OptResMut<Counter> r) {
             EXPECT_TRUE(r);
             EXPECT_EQ(r.get().value, 0);
         }),
         0, false},
        {"OptResMut written", touch([](OptResMut<Counter> r) { r.get_mut().value = 2; }), 0, true},
        {"World::resource_mut is a write",
         [](World& w) {
             // This write happens outside a system, so the tick is advanced by hand to make it
             // newer than the watcher's last run.
             w.increment_change_tick();
             w.resource_mut<Counter>()->value = 3;
         },
         0, true},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh world inside after(), so no marks carry over from one case to the
        // next.
        const Seen seen = after(c.add_touch);
        EXPECT_EQ(seen.rows, c.rows) << c.name;
        EXPECT_EQ(seen.resource, c.resource) << c.name;
    }
}

TEST(ChangeMarks, ProxyTellsChangesSinceItsSystemLastRan) {
    World w;
    w.insert_resource(Counter{});
    std::vector<std::string> seen;
    auto look = add_system(w, [&](ResMut<Counter> r) {
        seen.push_back(std::string(r.is_added() ? "added " : "") +
                       (r.is_changed() ? "changed" : "same"));
        // The first run finds 0 but skips the write because the resource is still new. The second
        // writes 5, so the branch is not taken again: later runs read 5 and then 1.
        if (r.get().value == 0 && !r.is_added()) {
            r->value = 5;
            seen.push_back(r.is_changed() ? "own write shows" : "own write hidden");
        }
    });
    look.run();
    look.run();  // writes
    look.run();  // its own write of the last run is not news
    w.increment_change_tick();
    // A write from outside, unlike the system's own, must be news to its next run.
    w.resource_mut<Counter>()->value = 1;
    look.run();
    EXPECT_EQ(seen, (std::vector<std::string>{"added changed", "same", "own write shows", "same",
                                              "changed"}));
}

// Three tables of counters (0 alone, 1 with Flag, 2 with Mark); each way of writing, spawning
// and moving between two runs of a watcher, and which counters its filters then find, in both
// of a query's loops. The filters pass over tables with nothing new: a change must reach the
// table it lands in.
struct Flag {};
struct Mark {};
// Counter values in the order the query visits them, one list per filter.
struct Found {
    std::vector<int> changed, added;
};

Found found_after(const std::function<void(World&, const std::vector<Entity>&)>& touch) {
    World w;
    const std::vector<Entity> e = {w.spawn(Counter{0}), w.spawn(Counter{1}, Flag{}),
                                   w.spawn(Counter{2}, Mark{})};
    Found found;
    auto watch = add_system(w, [&](Query<const Counter&, Changed<Counter>> changed,
                                   Query<const Counter&, Added<Counter>> added) {
        // Both ways of looping fill their own lists, and a table skipped by just one of them makes
        // the two differ.
        Found by_each, by_loop;
        changed.each([&](const Counter& c) { by_each.changed.push_back(c.value); });
        added.each([&](const Counter& c) { by_each.added.push_back(c.value); });
        for (const Counter& c : changed) by_loop.changed.push_back(c.value);
        for (const Counter& c : added) by_loop.added.push_back(c.value);
        EXPECT_EQ(by_each.changed, by_loop.changed);
        EXPECT_EQ(by_each.added, by_loop.added);
        found = by_each;
    });
    watch.run();
    EXPECT_EQ(found.changed, (std::vector<int>{0, 1, 2}));  // everything is new to the first run
    watch.run();
    EXPECT_TRUE(found.changed.empty() && found.added.empty());
    // Without a new tick, touches made directly on the world could not be told from what the
    // watcher has already seen.
    w.increment_change_tick();
    touch(w, e);
    watch.run();
    return found;
}

TEST(ChangeMarks, FiltersFindEachChangeInTheTableItLandsIn) {
    struct Way {
        const char* name;
        std::function<void(World&, const std::vector<Entity>&)> touch;
        std::vector<int> changed, added;
    };
    const std::vector<Way> ways = {
        {"nothing", [](World&, const std::vector<Entity>&) {}, {}, {}},
        {"get_mut",
         [](World& w, const std::vector<Entity>& e) { w.get_mut<Counter>(e[1]); },
         {1},
         {}},
        {"write through a query's proxy",
         [](World& w, const std::vector<Entity>&) {
             // Writes 2 over 2: the mark follows the write access, not a difference in value.
             add_system(w, [](Query<Counter&> q) {
                 for (Mut<Counter> c : q)
                     if (c.get().value == 2) c->value = 2;
             }).run();
         },
         {2},
         {}},
        {"insert replacing",
         [](World& w, const std::vector<Entity>& e) { w.insert(e[0], Counter{0}); },
         {0},
         {}},
        {"changed, then moved beside older rows",
         [](World& w, const std::vector<Entity>& e) {
             // The entity is marked in the table of lone counters and then joins the Flag table,
             // whose own row is old. The mark must travel with the row and make the new table
             // worth visiting.
             w.get_mut<Counter>(e[0]);
             w.insert(e[0], Flag{});
         },
         {0},
         {}},
        {"moved unchanged",
         [](World& w, const std::vector<Entity>& e) { w.insert(e[1], Mark{}); },
         {},
         {}},
        {"spawned beside older rows",
         [](World& w, const std::vector<Entity>&) { w.spawn(Counter{7}, Mark{}); },
         {7},
         {7}},
        {"spawned, then moved beside older rows",
         [](World& w, const std::vector<Entity>&) { w.insert(w.spawn(Counter{7}), Flag{}); },
         {7},
         {7}},
    };
    for (const Way& way : ways) {
        // At most one counter is expected per filter, so these lists do not depend on the order of
        // tables.
        const Found found = found_after(way.touch);
        EXPECT_EQ(found.changed, way.changed) << way.name;
        EXPECT_EQ(found.added, way.added) << way.name;
    }
}

}  // namespace
