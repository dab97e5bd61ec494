/*
 * Exercises the entity world and what is built on it: component storage, queries, observers,
 * one-shot systems, assets, tasks, and the passing of transforms and visibility down a hierarchy.
 * Most tests change a small world directly and then compare it with known values or with a plain
 * model computed beside it. Components are stored in tables, one per set of types, so adding or
 * removing a component moves the entity's row; many tests aim at what such moves could lose. The
 * propagation tests run the engine's systems by id, and advance the change tick by hand between
 * runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/detail/core_systems.hpp"
#include "engine/detail/world_matrix.hpp"
#include "engine/ecs.hpp"

using namespace engine;

namespace {

struct Pos {
    float x = 0, y = 0;
};
struct Vel {
    float x = 0, y = 0;
};
// Empty, so it can be filtered on but carries no value to check.
struct Tag {};
// Owns its string, so its moves and destruction matter, unlike those of Pos and Vel.
struct Caption {
    std::string text;
};

}  // namespace

namespace vorl::session {
// Placed in a named namespace so that its full name has a known spelling, which the resource test
// compares.
struct Clock {
    float elapsed = 0;
};
}  // namespace vorl::session

TEST(World, StaleIdsNeverReachANewEntity) {
    World w;
    Entity a = w.spawn(Pos{1, 2});
    ASSERT_TRUE(w.despawn(a));
    Entity b = w.spawn(Pos{3, 4});
    EXPECT_EQ(a.index, b.index);  // the slot is reused...
    EXPECT_NE(a, b);              // ...under a new generation
    EXPECT_FALSE(w.alive(a));
    EXPECT_EQ(w.get<Pos>(a), nullptr);
    // The old id must fail here without harming b, which now lives in the same slot; the next line
    // checks that b is intact.
    EXPECT_FALSE(w.despawn(a));
    EXPECT_FLOAT_EQ(w.get<Pos>(b)->x, 3);
}

TEST(World, InsertReplacesAndMovesBetweenTables) {
    World w;
    Entity a = w.spawn(Pos{1, 1}, Caption{"first"});
    Entity b = w.spawn(Pos{2, 2}, Caption{"second"});
    w.insert(a, Vel{5, 5});            // a moves to another table; b's row changes hands
    w.insert(a, Caption{"replaced"});  // replace in place
    EXPECT_EQ(w.get<Caption>(a)->text, "replaced");
    EXPECT_EQ(w.get<Caption>(b)->text, "second");
    EXPECT_FLOAT_EQ(w.get<Vel>(a)->x, 5);
    EXPECT_TRUE(w.remove<Pos>(a));
    // remove reports whether there was anything to remove, so a repeat is harmless and returns
    // false.
    EXPECT_FALSE(w.remove<Pos>(a));
    EXPECT_FALSE(w.has<Pos>(a));
    EXPECT_EQ(w.get<Caption>(a)->text, "replaced");
    EXPECT_FLOAT_EQ(w.get<Pos>(b)->y, 2);
}

// Rows of plain values and of owning ones side by side: tables grown, rows moved out of the
// middle both ways, removed and despawned, every entity keeps its values and its ticks, checked
// against a plain model after every step.
TEST(World, RowsKeepValuesAndTicksThroughMovesGrowthAndRemovals) {
    // What the world should hold for one entity; pos_tick is the tick of the last write to its
    // Pos.
    struct Model {
        Entity e;
        float x, y;
        std::string text;
        bool vel = false;
        Tick pos_tick = 0;
    };
    World w;
    std::vector<Model> live;
    std::uint32_t r = 12345;
    auto next = [&](std::uint32_t n) {
        // A small generator with a fixed seed, so every run of the test takes the same steps.
        // Unsigned overflow wraps and is part of the method.
        r = r * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so they are dropped before
        // the remainder is taken.
        return (r >> 8) % n;
    };
    for (int step = 0; step < 600; ++step) {
        // Each step has a tick of its own, so a tick left behind or copied from another row shows
        // as a mismatch.
        w.increment_change_tick();
        // Values 0 and 1 spawn, 2 toggles Vel, 3 writes Pos and 4 despawns. Spawning is twice as
        // likely as despawning, so the population grows. With nothing alive the step must spawn,
        // which also keeps next() from dividing by zero.
        const std::uint32_t op = live.empty() ? 0 : next(5);
        const std::size_t k = live.empty() ? 0 : next(static_cast<std::uint32_t>(live.size()));
        if (op <= 1) {
            const float x = static_cast<float>(step);
            // Long enough to live on the heap: a byte copy of it would be caught.
            std::string text = "entity number " + std::to_string(step) + " with a long caption";
            live.push_back({w.spawn(Pos{x, -x}, Caption{text}), x, -x, text});
            live.back().pos_tick = w.change_tick();
        } else if (op == 2) {
            // Adding or removing Vel moves the row to another table. The model leaves pos_tick
            // alone because a move is not a change of Pos.
            Model& m = live[k];
            if (m.vel)
                w.remove<Vel>(m.e);
            else
                w.insert(m.e, Vel{1, 2});
            m.vel = !m.vel;
        } else if (op == 3) {
            w.get_mut<Pos>(live[k].e)->x += 1;
            live[k].x += 1;
            live[k].pos_tick = w.change_tick();
        } else {
            ASSERT_TRUE(w.despawn(live[k].e));
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
        }
        // Every survivor is checked, not just the one touched, since filling a hole in a table
        // moves a row that belongs to someone else.
        for (const Model& m : live) {
            ASSERT_NE(w.get<Pos>(m.e), nullptr) << step;
            EXPECT_EQ(w.get<Pos>(m.e)->x, m.x) << step;
            EXPECT_EQ(w.get<Pos>(m.e)->y, m.y) << step;
            EXPECT_EQ(w.get<Caption>(m.e)->text, m.text) << step;
            EXPECT_EQ(w.has<Vel>(m.e), m.vel) << step;
            EXPECT_EQ(*w.changed_tick(m.e, type_id<Pos>()), m.pos_tick) << step;
        }
    }
    EXPECT_GT(live.size(), 20u);  // the tables grew past their first room
}

TEST(World, RecursiveDespawnTakesDescendantsAndLeavesSiblings) {
    World w;
    Entity root = w.spawn(Tag{});
    Entity child = w.spawn(Tag{});
    Entity grandchild = w.spawn(Tag{});
    Entity other = w.spawn(Tag{});
    set_parent(w, child, root);
    set_parent(w, grandchild, child);
    set_parent(w, other, root);
    // Despawning must also take child out of its parent's list, or root would keep a dead entity
    // there.
    w.despawn_recursive(child);
    EXPECT_FALSE(w.alive(child));
    EXPECT_FALSE(w.alive(grandchild));
    EXPECT_TRUE(w.alive(other));
    ASSERT_NE(w.get<Children>(root), nullptr);
    EXPECT_EQ(w.get<Children>(root)->list, std::vector<Entity>{other});
}

TEST(World, ReparentingKeepsChildListsInStepAndRefusesCycles) {
    World w;
    Entity a = w.spawn(), b = w.spawn(), c = w.spawn();
    set_parent(w, c, a);
    set_parent(w, c, b);
    // The old parent keeps its Children component with an empty list; the component itself is not
    // removed.
    EXPECT_TRUE(w.get<Children>(a)->list.empty());
    EXPECT_EQ(w.get<Children>(b)->list, std::vector<Entity>{c});
    // c is already under b. The call is refused without leaving a half-made link, so b gets no
    // Parent.
    set_parent(w, b, c);  // would make b its own ancestor
    EXPECT_FALSE(w.has<Parent>(b));
}

TEST(World, ResourcesAreListedNamedAndRemovedById) {
    World w;
    w.insert_resource(vorl::session::Clock{3});
    w.insert_resource(Pos{});
    TypeId clock = type_id<vorl::session::Clock>();
    EXPECT_EQ(type_name(clock), "vorl::session::Clock");
    // A copy of the ids taken while both resources exist; the sort check further down still looks
    // at this list, not at the later state.
    auto ids = w.resource_ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), clock), ids.end());
    EXPECT_TRUE(w.remove_resource_by_id(clock));
    EXPECT_FALSE(w.contains_resource<vorl::session::Clock>());
    EXPECT_FALSE(w.remove_resource_by_id(clock));
    EXPECT_TRUE(w.contains_resource<Pos>());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    w.insert_resource(Pos{2, 3});  // replaces the first
    // Taking moves the value out and removes the resource in one step, so the checks after it find
    // nothing.
    auto taken = w.take_resource<Pos>();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->x, 2);
    EXPECT_FALSE(w.contains_resource<Pos>());
    EXPECT_EQ(w.resource<Pos>(), nullptr);
    EXPECT_TRUE(w.resource_ids().empty());
    // An id beyond those handed out gives null rather than reading past the registry.
    EXPECT_TRUE(type_info(type_count() + 5) == nullptr);
}

TEST(Query, FiltersOptionalsAndHas) {
    World w;
    Entity a = w.spawn(Pos{1, 0}, Vel{1, 0});
    Entity b = w.spawn(Pos{2, 0}, Tag{});
    Entity c = w.spawn(Pos{3, 0}, Vel{3, 0}, Tag{});
    (void)a;
    float sum = 0;
    // Only a passes: b has no Vel and c has Tag. Its sum is 1 + 1 = 2.
    for (auto [p, v] : Query<const Pos&, const Vel&, Without<Tag>>(w)) sum += p.x + v.x;
    EXPECT_FLOAT_EQ(sum, 2);

    int with_vel = 0, tagged = 0;
    // A pointer term and Has never exclude an entity, so all three are visited: a and c have a
    // Vel, b and c are tagged.
    for (auto [e, v, has_tag] : Query<Entity, const Vel*, Has<Tag>>(w)) {
        if (v) ++with_vel;
        if (has_tag) ++tagged;
        (void)e;
    }
    EXPECT_EQ(with_vel, 2);
    EXPECT_EQ(tagged, 2);

    Query<Pos&, With<Tag>> tagged_q(w);
    EXPECT_EQ(tagged_q.count(), 2u);
    EXPECT_TRUE(tagged_q.get(b));
    // a is alive and has a Pos, yet get refuses it because the filter applies to lookups too.
    EXPECT_FALSE(tagged_q.get(a));
    EXPECT_FALSE(tagged_q.single());  // two matches is not one
    // Of the three only c has both Vel and Tag, so single() has exactly one match.
    Query<const Pos&, With<Vel>, With<Tag>> one(w);
    ASSERT_TRUE(one.single());
    EXPECT_FLOAT_EQ(one.single()->x, 3);
    (void)c;
}

TEST(Query, EmptiedTablesAreSteppedOverWherePlaced) {
    // Four matching tables; emptying some leaves the others in their order, for every way of
    // walking the query.
    struct Case {
        std::vector<int> emptied;
        std::vector<float> seen;
    };
    for (const Case& c : std::vector<Case>{{{}, {1, 2, 3, 4}},
                                           {{0}, {2, 3, 4}},
                                           {{1, 2}, {1, 4}},
                                           {{0, 1, 2}, {4}},
                                           {{3}, {1, 2, 3}},
                                           {{0, 1, 2, 3}, {}}}) {
        World w;
        // Each entity has its own set of components and so its own table; despawning entity i
        // empties table i.
        std::vector<Entity> e = {w.spawn(Pos{1, 0}), w.spawn(Pos{2, 0}, Vel{}),
                                 w.spawn(Pos{3, 0}, Tag{}), w.spawn(Pos{4, 0}, Vel{}, Tag{})};
        for (int i : c.emptied) w.despawn(e[static_cast<std::size_t>(i)]);
        std::vector<float> seen;
        for (const Pos& p : Query<const Pos&>(w)) seen.push_back(p.x);
        EXPECT_EQ(seen, c.seen) << c.emptied.size();
        Query<const Pos&> q(w);
        EXPECT_EQ(q.count(), c.seen.size());
        EXPECT_EQ(q.empty(), c.seen.empty());
        EXPECT_EQ(static_cast<bool>(q.single()), c.seen.size() == 1);
        // single() may be read through only when there is one match, hence the guard.
        if (c.seen.size() == 1) EXPECT_FLOAT_EQ(q.single()->x, c.seen[0]);
    }
}

// Every N is a separate component type whose default value is its own number, so a lookup that
// lands in the wrong column returns a wrong number.
template <int N>
struct Comp {
    int value = N;
};

TEST(World, FindsEachComponentOfATableAndNoneItLacks) {
    World w;
    // Tables of every size from one to nine components, some with gaps in the types.
    Entity gaps = w.spawn(Comp<1>{}, Comp<3>{}, Comp<5>{}, Comp<7>{});
    Entity e = w.spawn(Comp<0>{});
    // Asks for all ten types each time, so absent ones must be reported missing as strictly as
    // held ones must be found.
    auto check = [&](Entity x, std::vector<int> held) {
        auto has = [&](int n) { return std::find(held.begin(), held.end(), n) != held.end(); };
        auto one = [&]<int N>() {
            const Comp<N>* p = w.get<Comp<N>>(x);
            EXPECT_EQ(p != nullptr, has(N)) << N;
            EXPECT_EQ(w.has<Comp<N>>(x), has(N)) << N;
            if (p) {
                EXPECT_EQ(p->value, N);
            }
        };
        // Calls the templated lambda once for each N from 0 to 9, as a loop variable cannot be a
        // template argument.
        [&]<int... N>(std::integer_sequence<int, N...>) {
            (one.template operator()<N>(), ...);
        }
        (std::make_integer_sequence<int, 10>{});
    };
    std::vector<int> held = {0};
    check(e, held);
    check(gaps, {1, 3, 5, 7});
    // Adds Comp<1> to Comp<8> one at a time and checks after each. The comma fold runs left to
    // right, so held always matches the entity when check reads it. Comp<9> is never added and
    // stays a missing type throughout.
    auto grow = [&]<int... N>(std::integer_sequence<int, N...>) {
        ((w.insert(e, Comp<N + 1>{}), held.push_back(N + 1), check(e, held)), ...);
    };
    grow(std::make_integer_sequence<int, 8>{});
    // Taking a type from the middle leaves a gap among eight components.
    w.remove<Comp<4>>(e);
    held.erase(std::find(held.begin(), held.end(), 4));
    check(e, held);
    check(gaps, {1, 3, 5, 7});
}

TEST(Query, IterationOrderIsStable) {
    World w;
    for (int i = 0; i < 10; ++i) w.spawn(Pos{float(i), 0});
    std::vector<float> first, second;
    for (const Pos& p : Query<const Pos&>(w)) first.push_back(p.x);
    for (const Pos& p : Query<const Pos&>(w)) second.push_back(p.x);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.front(), 0);
    EXPECT_EQ(first.back(), 9);
}

TEST(Observer, AddInsertRemoveAndCustomEventsInOrder) {
    App app;
    std::vector<std::string> log;
    struct Hit {
        int damage;
    };
    app.add_observer<OnAdd<Pos>>([&](Trigger<OnAdd<Pos>> t) {
        log.push_back("add");
        (void)t;
    });
    app.add_observer<OnInsert<Pos>>([&](Trigger<OnInsert<Pos>>) { log.push_back("insert"); });
    app.add_observer<OnRemove<Pos>>([&](Trigger<OnRemove<Pos>> t, Query<const Pos&> q) {
        // The component is still readable while its removal is observed.
        log.push_back("remove " + std::to_string(int(q.get(t.target())->x)));
    });
    app.add_observer<Hit>(
        [&](Trigger<Hit> t) { log.push_back("hit " + std::to_string(t.event().damage)); });
    World& w = app.world();
    // Spawning logs add and insert; the replacement after it logs insert alone, as the entity
    // already had a Pos. The despawn then reads 8, the replaced value, not the 7 it was spawned
    // with.
    Entity e = w.spawn(Pos{7, 0});
    w.insert(e, Pos{8, 0});
    w.trigger(Hit{12}, e);
    w.despawn(e);
    EXPECT_EQ(log, (std::vector<std::string>{"add", "insert", "insert", "hit 12", "remove 8"}));
}

TEST(OneShot, RunsByIdAndReturnsErrors) {
    App app;
    int runs = 0;
    SystemId ok = app.register_system([&](Commands cmd) {
        ++runs;
        cmd.spawn(Tag{});
    });
    // A system may return a Result, and its error must come out of run_system with the text
    // unchanged.
    SystemId bad = app.register_system([]() -> Result<> { return Error("no luck"); });
    EXPECT_TRUE(app.world().run_system(ok));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Query<const Tag&>(app.world()).count(), 1u);  // its commands are applied
    Result<> r = app.world().run_system(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "no luck");
    // An id that was never registered gives an error value too.
    EXPECT_FALSE(app.world().run_system(SystemId{99}));
}

TEST(Assets, FreedWithTheLastStrongHandle) {
    Assets<Caption> store;
    std::vector<AssetEvent<Caption>> events;
    Handle<Caption> h = store.add(Caption{"mesh"});
    Handle<Caption> copy = h;
    Handle<Caption> weak = h.clone_weak();
    // track() brings the store up to date: it frees assets whose last strong handle is gone and
    // appends what happened to events. Dropping a handle shows no effect here until it is called.
    store.track(events);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, AssetEventKind::Added);
    // copy still holds the asset, so the next track() must free nothing.
    h = {};
    store.track(events);
    EXPECT_NE(store.get(weak), nullptr);  // one strong copy remains
    copy = {};
    store.track(events);
    EXPECT_EQ(store.get(weak), nullptr);
    EXPECT_EQ(events.back().kind, AssetEventKind::Removed);

    // A fixed id survives its handles.
    auto fixed = AssetId<Caption>::fixed(5);
    store.insert(fixed, Caption{"font"});
    { Handle<Caption> s = store.strong(fixed); }
    store.track(events);
    EXPECT_NE(store.get(fixed), nullptr);
}

TEST(Assets, EachIdKeepsItsAssetThroughRemovalsAndFreeing) {
    Assets<Caption> store;
    std::vector<AssetEvent<Caption>> events;
    std::vector<Handle<Caption>> handles;
    for (int i = 0; i < 6; ++i) handles.push_back(store.add(Caption{"c" + std::to_string(i)}));
    const auto fixed = AssetId<Caption>::fixed(3);
    store.insert(fixed, Caption{"fixed"});
    std::vector<AssetId<Caption>> ids;
    // The ids are kept apart from the handles, so assets can still be asked for after their
    // handles are dropped.
    for (const auto& h : handles) ids.push_back(h.id());

    EXPECT_TRUE(store.remove(ids[0]));   // the first: the last takes its place
    EXPECT_FALSE(store.remove(ids[0]));  // gone already
    handles[2] = {};                     // freed when tracked
    store.track(events);
    // Of the seven assets, 0 and the fixed one are removed by hand and 2 is freed by track(),
    // which leaves 1, 3, 4 and 5.
    EXPECT_TRUE(store.remove(fixed));
    store.get_mut(ids[5])->text = "c5 changed";
    // Inserting under an id in use replaces the asset and keeps the id, so handles[4] still refers
    // to it.
    store.insert(ids[4], Caption{"c4 again"});

    const std::vector<std::pair<int, std::string>> want = {
        {1, "c1"}, {3, "c3"}, {4, "c4 again"}, {5, "c5 changed"}};
    EXPECT_EQ(store.size(), want.size());
    for (int gone : {0, 2}) {
        EXPECT_FALSE(store.contains(ids[gone])) << gone;
        EXPECT_EQ(store.get(ids[gone]), nullptr) << gone;
    }
    EXPECT_EQ(store.get(fixed), nullptr);
    for (const auto& [i, text] : want) {
        ASSERT_NE(store.get(ids[i]), nullptr) << i;
        EXPECT_EQ(store.get(ids[i])->text, text) << i;
        // Every way to an asset, by get, by share and by walking, must agree after the storage has
        // been rearranged.
        EXPECT_EQ(store.share(ids[i])->text, text) << i;
    }
    std::vector<std::pair<std::uint64_t, std::string>> walked;
    store.for_each([&](AssetId<Caption> id, const Caption& c) {
        walked.push_back({id.value, c.text});
    });
    // Removals reorder the storage, so the walk has no set order; both lists are sorted before
    // they are compared.
    std::sort(walked.begin(), walked.end());
    std::vector<std::pair<std::uint64_t, std::string>> expected;
    for (const auto& [i, text] : want) expected.push_back({ids[i].value, text});
    EXPECT_EQ(walked, expected);

    // The handles of the moved assets still free the right ones.
    handles[5] = {};
    handles[1] = {};
    // Dropping the handles of 5 and 1 leaves 3 and 4, hence the size of 2 below.
    store.track(events);
    EXPECT_EQ(store.get(ids[5]), nullptr);
    EXPECT_EQ(store.get(ids[1]), nullptr);
    ASSERT_NE(store.get(ids[3]), nullptr);
    EXPECT_EQ(store.get(ids[3])->text, "c3");
    EXPECT_EQ(store.size(), 2u);
}

TEST(Tasks, PollHandsTheResultOnceAndParallelForCoversEveryIndex) {
    Task<int> t = TaskPool::async_compute().spawn([] { return 42; });
    while (!t.is_finished()) std::this_thread::yield();
    // Polling moves the result out: the first call after the task has finished gets 42, and later
    // ones get nothing.
    auto r = t.poll();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 42);
    EXPECT_FALSE(t.poll());

    std::vector<int> hits(1000, 0);
    // Each index writes only its own element, so the calls need no lock. Exactly 1000 ones mean
    // that no index was skipped or run twice.
    parallel_for(8, hits.size(), [&](std::size_t i) { hits[i] += 1; });
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 1000);
}

TEST(Transform, PropagatesDownTheHierarchy) {
    World w;
    Entity root = w.spawn(Transform::from_xyz(1, 0, 0));
    Transform turned = Transform::from_xyz(0, 0, 2);
    turned.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    turned.scale = glm::vec3(2);
    Entity mid = w.spawn(turned);
    Entity leaf = w.spawn(Transform::from_xyz(1, 0, 0));
    set_parent(w, mid, root);
    set_parent(w, leaf, mid);
    // The entities were spawned without a GlobalTransform. The run adds it by command, and the
    // commands are applied before run_system returns, so the next line can read it.
    ASSERT_TRUE(w.run_system(w.register_system_box(make_system(&detail::propagate_transforms))));
    glm::vec3 p = w.get<GlobalTransform>(leaf)->translation();
    // root (1,0,0) + mid (0,0,2) + the leaf turned and doubled, 2 x (0,0,-1): (1,0,0)
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    Transform back = w.get<GlobalTransform>(leaf)->to_transform();
    // leaf has a scale of 1; the 2 comes from mid and must survive the way back from a matrix to
    // its parts.
    EXPECT_NEAR(back.scale.x, 2, 1e-5);
}

TEST(Transform, MulIsTheParentThenTheChild) {
    Transform parent = Transform::from_xyz(1, 0, 2);
    parent.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    parent.scale = glm::vec3(2);
    Transform child = Transform::from_xyz(1, 0, 0);
    child.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    child.scale = glm::vec3(3);
    const Transform both = parent.mul(child);
    // (1,0,2) + the child's place turned to -Z and doubled, (0,0,-2)
    EXPECT_NEAR(glm::distance(both.translation, glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    // up turned first by the child (to +Z), then by the parent (to +X)
    EXPECT_NEAR(glm::distance(both.rotation * glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(both.scale, glm::vec3(6)), 0.0f, 1e-5f);
    // The product of the matrices can be matched only because both scales are uniform. An uneven
    // parent scale over a turned child would shear, which a Transform cannot hold.
    const glm::mat4 product = parent.matrix() * child.matrix();
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(glm::distance(both.matrix()[c], product[c]), 0.0f, 1e-5f) << c;
}

TEST(Transform, VisibilityIsInherited) {
    World w;
    Entity root = w.spawn(Visibility::Hidden);
    Entity child = w.spawn(Visibility::Inherited);
    Entity shown = w.spawn(Visibility::Visible);
    set_parent(w, child, root);
    set_parent(w, shown, root);
    ASSERT_TRUE(w.run_system(w.register_system_box(make_system(&detail::propagate_visibility))));
    // An Inherited child follows its hidden root, while an explicit Visible wins over it.
    EXPECT_FALSE(w.get<InheritedVisibility>(child)->visible);
    EXPECT_TRUE(w.get<InheritedVisibility>(shown)->visible);
}

// Propagation walks only where something changed: every kind of change between two runs still
// reaches the world matrices and the visibility of the branch below it, as a walk from each
// root would find them.
TEST(Transform, EveryChangeReachesItsBranch) {
    World w;
    const SystemId transforms = w.register_system_box(make_system(&detail::propagate_transforms));
    const SystemId visibility = w.register_system_box(make_system(&detail::propagate_visibility));
    Entity a = w.spawn(Transform::from_xyz(1, 0, 0), Visibility::Visible);
    Entity b = w.spawn(Transform::from_xyz(0, 5, 0), Visibility::Hidden);
    Entity mid = w.spawn(Transform::from_xyz(0, 0, 2), Visibility::Inherited);
    Entity leaf = w.spawn(Transform::from_xyz(0, 1, 0), Visibility::Inherited);
    set_parent(w, mid, a);
    set_parent(w, leaf, mid);
    // Runs both systems, then works out each entity's expected state from its parents alone. It
    // must return nothing, because a failed ASSERT leaves by a plain return.
    const auto expect_fresh = [&](const char* after) {
        ASSERT_TRUE(w.run_system(transforms));
        ASSERT_TRUE(w.run_system(visibility));
        for (Entity e : {a, b, mid, leaf}) {
            glm::mat4 m = w.get<Transform>(e)->matrix();
            bool visible = *w.get<Visibility>(e) != Visibility::Hidden;
            // The nearest entity that is not Inherited decides. Once one is found, those further
            // up no longer count; if there is none, the entity is visible.
            bool settled = *w.get<Visibility>(e) != Visibility::Inherited;
            for (const Parent* p = w.get<Parent>(e); p; p = w.get<Parent>(p->entity)) {
                // The walk goes upwards, so each parent is multiplied on the left of what has been
                // gathered so far.
                m = w.get<Transform>(p->entity)->matrix() * m;
                if (!settled && *w.get<Visibility>(p->entity) != Visibility::Inherited) {
                    visible = *w.get<Visibility>(p->entity) == Visibility::Visible;
                    settled = true;
                }
            }
            const glm::vec3 want(m[3]), have = w.get<GlobalTransform>(e)->translation();
            EXPECT_NEAR(glm::distance(want, have), 0.0f, 1e-5f) << after << ", entity " << e;
            EXPECT_EQ(w.get<InheritedVisibility>(e)->visible, visible) << after << ", entity " << e;
        }
        w.increment_change_tick();  // what the test changes next is newer than both runs
    };
    expect_fresh("the first run");
    // A run with nothing to do must leave the earlier results standing.
    expect_fresh("no change");
    w.get_mut<Transform>(a)->translation.x = 4;
    expect_fresh("the root moved");
    w.get_mut<Transform>(leaf)->translation.y = -2;
    expect_fresh("the leaf moved");
    // No Transform changes here, only the parent, yet the whole branch must follow: leaf ends at
    // (0,5,0) + (0,0,2) + (0,-2,0) = (0,3,2), and is hidden like b.
    set_parent(w, mid, b);
    expect_fresh("the middle moved to the hidden root");
    *w.get_mut<Visibility>(b) = Visibility::Visible;
    expect_fresh("the root shown");
    // With no parent, an Inherited entity has nobody to hide it, so mid and leaf must turn visible
    // again and mid must stand at its local place.
    remove_parent(w, mid);
    expect_fresh("the middle became a root");
    set_parent(w, mid, a);
    *w.get_mut<Visibility>(a) = Visibility::Hidden;
    // Three kinds of change fall between the same two runs: a new parent, a hidden root and a
    // moved root. mid must end at (4,0,3) + (0,0,2) = (4,0,5).
    w.get_mut<Transform>(a)->translation.z = 3;
    expect_fresh("back under a moved and hidden root");
    remove_parent(w, mid);
    expect_fresh("the middle a root again, as it was two runs before");
}

// Trees with several nodes on each level, moved a part at a time: each node keeps its own
// parent's matrix, whether it lies below the change, on the way to it, or beside it, and a node
// added later under a settled branch gets its matrix with the rest.
TEST(Transform, EachNodeOfAWideTreeFollowsItsOwnParent) {
    World w;
    const SystemId transforms = w.register_system_box(make_system(&detail::propagate_transforms));
    // Makes a node with a turn in degrees about a slanted axis, so using the wrong parent's matrix
    // changes the result in every column. A null parent makes a root.
    auto node = [&](glm::vec3 at, float turn, float scale, Entity parent) {
        Transform t = Transform::from_translation(at);
        t.rotation = glm::angleAxis(glm::radians(turn), glm::normalize(glm::vec3(1, 2, 3)));
        t.scale = glm::vec3(scale);
        Entity e = w.spawn(t);
        if (!parent.is_null()) set_parent(w, e, parent);
        return e;
    };
    const Entity a = node({1, 0, 0}, 30, 1.0f, Entity::null());
    const Entity b = node({0, 4, 0}, -50, 2.0f, Entity::null());
    const Entity a1 = node({0, 0, 2}, 90, 1.0f, a), a2 = node({3, 0, 0}, 10, 0.5f, a);
    const Entity a1x = node({0, 1, 0}, 45, 1.0f, a1), a1y = node({0, -1, 1}, 0, 3.0f, a1);
    const Entity a2x = node({2, 2, 0}, 70, 1.0f, a2);
    const Entity b1 = node({1, 1, 1}, 20, 1.0f, b), b1x = node({0, 0, -2}, -80, 1.5f, b1);
    // Two trees: a holds a1 (with a1x and a1y) and a2 (with a2x); b holds b1, which holds b1x.
    std::vector<Entity> all = {a, b, a1, a2, a1x, a1y, a2x, b1, b1x};
    const auto expect_fresh = [&](const char* after) {
        ASSERT_TRUE(w.run_system(transforms));
        for (Entity e : all) {
            glm::mat4 m = w.get<Transform>(e)->matrix();
            for (const Parent* p = w.get<Parent>(e); p; p = w.get<Parent>(p->entity))
                m = w.get<Transform>(p->entity)->matrix() * m;
            // The whole matrix is compared, not just the place, so wrong turns and scales are
            // caught as well.
            const glm::mat4& have = w.get<GlobalTransform>(e)->matrix;
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(glm::distance(m[c], have[c]), 0.0f, 1e-4f)
                    << after << ", entity " << e << ", column " << c;
        }
        w.increment_change_tick();
    };
    expect_fresh("the first run");
    // a1x and a1y lie below the change and must follow it; a, a2 and a2x must keep what they had.
    w.get_mut<Transform>(a1)->translation.x = -3;
    expect_fresh("a middle node moved");
    w.get_mut<Transform>(a2x)->rotation = glm::angleAxis(1.0f, glm::vec3(0, 0, 1));
    w.get_mut<Transform>(b1)->scale = glm::vec3(0.25f);
    expect_fresh("a leaf and a node of the other tree moved");
    // The new node has no world matrix yet, and nothing above it has changed. It must be found
    // although the only moved root is in the other tree.
    all.push_back(node({5, 0, 0}, 15, 1.0f, a1y));
    w.get_mut<Transform>(b)->translation.y = 9;
    expect_fresh("a node added under a settled branch while the other root moved");
    // b1 takes b1x along, so both must now be computed through a2 and a.
    set_parent(w, b1, a2);
    expect_fresh("a branch moved to the other tree");
}

// Propagation's world matrix is the parent's times the local matrix to the bit, for rotations,
// scales (negative, zero, mixed), translations and parents of every kind; and the matrix is
// written, and marked changed, only where it differs (as glm compares: -0 equals 0).
TEST(Transform, WorldMatricesAreTheProductToTheBitAndMarkedOnlyWhenTheyDiffer) {
    const glm::quat turned = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, -2, 3)));
    // The squares sum to 0.81 + 0.09 + 0.04 + 0.36 = 1.3, so this is not a unit quaternion; the
    // product must come out the same without that assumption.
    const glm::quat unnormal(0.9f, -0.3f, 0.2f, 0.6f);
    Transform mirrored = Transform::from_xyz(-0.0f, 3, -7.25f);
    mirrored.rotation = turned;
    mirrored.scale = {-1.5f, 2, 0.25f};
    Transform flat = Transform::from_xyz(1e-20f, -1e20f, 5);
    flat.rotation = unnormal;
    // Flattens two axes, one with a negative zero, so the signs of zeros have to come through the
    // multiplication unchanged.
    flat.scale = {0, -0.0f, 3};
    // No turn, and no turn but for a -0 (which leaves a -0 in the rotation's matrix), each with
    // a scale and a place of its own.
    Transform unturned = Transform::from_xyz(0.5f, -0.0f, 2);
    unturned.scale = {-2, 0.5f, -0.0f};
    Transform signed_x = unturned, signed_z = unturned;
    // The arguments are w, x, y, z: a rotation that equals the identity by value but not by its
    // bits.
    signed_x.rotation = glm::quat(1, -0.0f, 0, 0);
    signed_z.rotation = glm::quat(1, 0, 0, -0.0f);
    const Transform locals[] = {Transform{},
                                Transform::from_xyz(1, 2, 3),
                                Transform::from_rotation(turned),
                                mirrored,
                                flat,
                                unturned,
                                signed_x,
                                signed_z,
                                Transform::from_scale(glm::vec3(-1))};
    // No single Transform yields this matrix, so a parent has to be handled as a general matrix,
    // not as place, turn and scale.
    glm::mat4 sheared(1.0f);
    sheared[1][0] = 0.3f;
    sheared[2][1] = -0.0f;
    sheared[3] = glm::vec4(4, -5, 6, 1);
    // A parent whose third row sums a -0 rotation entry with -0s only, where it shows.
    glm::mat4 zero_rows(1.0f);
    zero_rows[0][2] = zero_rows[1][2] = -0.0f;
    zero_rows[2][0] = zero_rows[2][1] = -0.0f;
    zero_rows[3] = glm::vec4(-0.0f, -0.0f, -5, 1);
    const glm::mat4 parents[] = {glm::mat4(1.0f), mirrored.matrix(), flat.matrix(), sheared,
                                 zero_rows};
    for (std::size_t p = 0; p < std::size(parents); ++p)
        for (std::size_t l = 0; l < std::size(locals); ++l) {
            const glm::mat4 want = parents[p] * locals[l].matrix();
            const glm::mat4 have = detail::world_matrix(parents[p], locals[l]);
            // Comparing bytes tells -0 from 0 and catches a difference in the last bit, both of
            // which a tolerance or == could miss.
            EXPECT_EQ(std::memcmp(&want, &have, sizeof want), 0)
                << "parent " << p << ", local " << l;
        }
    glm::mat4 zero_signs = sheared;
    // sheared holds -0 in this entry, so the two matrices differ in bits but not in value.
    zero_signs[2][1] = 0.0f;
    glm::mat4 nan = sheared;
    // NaN is not equal to itself, so a matrix holding one differs even from its own copy.
    nan[3][2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(detail::same_matrix(sheared, zero_signs));
    EXPECT_FALSE(detail::same_matrix(nan, nan));
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            glm::mat4 off = sheared;
            // Changes one entry at a time, so a comparison that skipped any of the sixteen would
            // fail.
            off[c][r] += 1.0f;
            EXPECT_FALSE(detail::same_matrix(sheared, off)) << "column " << c << ", row " << r;
        }

    // A parent moved and moved back between two runs: its children's matrices are the same
    // and stay unmarked; a child moved is marked.
    World w;
    const SystemId transforms = w.register_system_box(make_system(&detail::propagate_transforms));
    const Entity root = w.spawn(mirrored), still = w.spawn(flat), moved = w.spawn(Transform{});
    set_parent(w, still, root);
    set_parent(w, moved, root);
    ASSERT_TRUE(w.run_system(transforms));
    w.increment_change_tick();
    // Writes made from here on carry this tick or a later one. tick_newer is asked about before -
    // 1 below so that a mark made at exactly this tick counts as well.
    const Tick before = w.change_tick();
    w.get_mut<Transform>(root)->translation.x = 1;
    // mirrored has -0 as its x, so this restores the very same bits. The root's Transform is still
    // marked by get_mut, so the run must look at it and find the matrix unchanged.
    w.get_mut<Transform>(root)->translation.x = -0.0f;
    w.get_mut<Transform>(moved)->translation.y = 2;
    ASSERT_TRUE(w.run_system(transforms));
    const TypeId global = type_id<GlobalTransform>();
    EXPECT_FALSE(tick_newer(*w.changed_tick(root, global), before - 1));
    EXPECT_FALSE(tick_newer(*w.changed_tick(still, global), before - 1));
    EXPECT_TRUE(tick_newer(*w.changed_tick(moved, global), before - 1));
    // moved started at no offset and has only its y set, so its local matrix is a shift by (0, 2,
    // 0).
    const glm::mat4 want = mirrored.matrix() * Transform::from_xyz(0, 2, 0).matrix();
    EXPECT_EQ(std::memcmp(&want, &w.get<GlobalTransform>(moved)->matrix, sizeof want), 0);
}

// The world matrices a run adds by command come in the order of the roots' ids, whatever order
// their table holds them in, so that the table they land in does not depend on it.
TEST(Transform, MatricesAddedByCommandLandInTheOrderOfTheRootsIds) {
    World w;
    const Entity gone = w.spawn(Transform{});
    const Entity a = w.spawn(Transform{}), b = w.spawn(Transform{});
    w.despawn(gone);                        // its row goes to b: the table holds b, a
    const Entity c = w.spawn(Transform{});  // its index again, a later generation
    // The run meets the roots in the table as b, a, c, and none has a world matrix yet.
    ASSERT_TRUE(w.run_system(w.register_system_box(make_system(&detail::propagate_transforms))));
    std::vector<Entity> order;
    // A walk over the table they land in shows the order in which the matrices were added; a, b, c
    // cannot come from following the old table.
    for (Entity e : Query<Entity, With<GlobalTransform>>(w)) order.push_back(e);
    EXPECT_EQ(order, (std::vector<Entity>{a, b, c}));
}

// An observer's own commands land even when the entity it watches was spawned by a command
// of a system, as a child, in the same batch as its parent.
TEST(Observer, CommandsOfAnObserverOfACommandSpawnLand) {
    struct Label {};
    struct Laid {};
    App app;
    // The insert is queued while the spawn that set the observer off is itself being applied from
    // a queue.
    app.add_observer<OnAdd<Label>>([](Trigger<OnAdd<Label>> t, Commands commands) {
        commands.entity(t.target()).insert(Laid{});
    });
    app.add_systems(Update, [](Commands commands, Local<bool> done) {
        if (*done) return;
        *done = true;
        commands.spawn(Tag{}).with_children([](ChildBuilder& b) {
            b.spawn(Tag{}).with_children([](ChildBuilder& c) {
                // Label stands between the other two on purpose: the observer's insert moves the
                // entity to another table, and neither Pos nor Vel may be lost by that.
                c.spawn(Pos{1, 2}, Label{}, Vel{3, 4});
            });
        });
    });
    app.update();
    // Nothing inserted with the observed component is lost to the observer's own insert.
    Query<const Pos&, const Label&, const Vel&, const Laid&> labelled(app.world());
    // One match means that a single entity ended up with all four components after one update.
    ASSERT_EQ(labelled.count(), 1u);
    for (auto [pos, label, vel, laid] : labelled) EXPECT_EQ(pos.x + vel.x, 4);
}
