// bench-deps: vorl_engine
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/detail/core_systems.hpp"
#include "engine/ecs.hpp"

using namespace engine;

namespace {

struct Position {
    float x = 0, y = 0, z = 0;
};
struct Velocity {
    float x = 1, y = 2, z = 3;
};
struct Hit {
    int n;
};

constexpr int kCount = 100'000;

// The baseline for the two query benchmarks below: the same sums over two plain arrays, without a
// world.
void plain_loop(benchmark::State& state) {
    std::vector<Position> p(kCount);
    std::vector<Velocity> v(kCount);
    for (auto _ : state) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            p[i].x += v[i].x * 0.016f;
            p[i].y += v[i].y * 0.016f;
            p[i].z += v[i].z * 0.016f;
        }
        // The pointer escapes and memory counts as touched, so the compiler must carry out the
        // stores of every iteration although nothing here reads them.
        benchmark::DoNotOptimize(p.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(plain_loop);

void query_each(benchmark::State& state) {
    World w;
    for (int i = 0; i < kCount; ++i) w.spawn(Position{}, Velocity{});
    // Kept outside the loop and shared by the queries of all iterations; the Query itself is built
    // anew each time, so its construction is part of the time.
    Query<Position&, const Velocity&>::State qs;
    for (auto _ : state) {
        Query<Position&, const Velocity&> q(w, qs, 0, w.increment_change_tick());
        q.each([](Mut<Position> m, const Velocity& v) {
            Position& p = *m;
            p.x += v.x * 0.016f;
            p.y += v.y * 0.016f;
            p.z += v.z * 0.016f;
        });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(query_each);

void query_range_for(benchmark::State& state) {
    World w;
    for (int i = 0; i < kCount; ++i) w.spawn(Position{}, Velocity{});
    Query<Position&, const Velocity&>::State qs;
    for (auto _ : state) {
        Query<Position&, const Velocity&> q(w, qs, 0, w.increment_change_tick());
        for (auto [m, v] : q) {
            Position& p = *m;
            p.x += v.x * 0.016f;
            p.y += v.y * 0.016f;
            p.z += v.z * 0.016f;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(query_range_for);

void spawn_despawn(benchmark::State& state) {
    World w;
    std::vector<Entity> ids(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) ids[i] = w.spawn(Position{}, Velocity{});
        // Removes all that the iteration spawned, so the next one starts with as few entities. The
        // time covers 100,000 spawns and as many despawns.
        for (int i = 0; i < kCount; ++i) w.despawn(ids[i]);
    }
}
BENCHMARK(spawn_despawn)->Unit(benchmark::kMillisecond);

// Sixteen characters of 80 bones (a spine of 8 with nine limbs of 8), spawned a bone of each in
// turn with a still prop after every round and every third bone in a table of its own, so that
// one bone's rows lie apart from the last one's as in a match; every bone posed each frame. One
// frame's world matrices and visibility.
void propagate_posed(benchmark::State& state) {
    struct Limb {};
    World w;
    const SystemId transforms = w.register_system_box(make_system(&detail::propagate_transforms));
    const SystemId visibility = w.register_system_box(make_system(&detail::propagate_visibility));
    constexpr int kCharacters = 16, kSpine = 8, kLimbs = 9, kLimb = 8;
    constexpr int kBones = kSpine + kLimbs * kLimb;
    std::vector<std::vector<Entity>> bones(kCharacters);
    for (int i = 0; i < kBones; ++i) {
        for (int c = 0; c < kCharacters; ++c) {
            const Transform t = Transform::from_xyz(0.1f * i, 0.2f, 0.0f);
            const Entity e = i % 3 == 2
                                 ? w.spawn(t, GlobalTransform{}, Visibility::Inherited, Limb{})
                                 : w.spawn(t, GlobalTransform{}, Visibility::Inherited);
            const int limb = (i - kSpine) / kLimb, k = (i - kSpine) % kLimb;
            if (i > 0) {
                // The spine is a chain from bone 0, and the first bone of each limb hangs from one
                // of the spine bones 2 to 7. Bone 16 has limb 1 and k 0, so its parent is 3; bone
                // 17 has k 1 and parent 16. The parent's index is always below i, so
                // bones[c][parent] exists by now. For i < 8 limb and k have no meaning and do not
                // affect the result.
                const int parent = i < kSpine ? i - 1 : k == 0 ? 2 + limb % 6 : i - 1;
                set_parent(w, e, bones[c][parent]);
            }
            bones[c].push_back(e);
        }
        w.spawn(Transform::from_xyz(i, 0, 1), GlobalTransform{}, Visibility::Visible);
    }
    (void)w.run_system(transforms);
    (void)w.run_system(visibility);
    float phase = 0.0f;
    for (auto _ : state) {
        // Setting the 1,280 rotations is left out of the time; only the two systems below are
        // measured.
        state.PauseTiming();
        w.increment_change_tick();
        phase += 0.01f;
        for (auto& character : bones)
            for (std::size_t i = 0; i < character.size(); ++i)
                w.get_mut<Transform>(character[i])->rotation =
                    glm::angleAxis(phase + 0.1f * static_cast<float>(i), glm::vec3(0, 1, 0));
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.run_system(transforms));
        benchmark::DoNotOptimize(w.run_system(visibility));
    }
}
BENCHMARK(propagate_posed)->Unit(benchmark::kMicrosecond);

// A frame's worth of commands of the kinds a match queues (spawns of effects with a few
// components, inserts, despawns), queued and applied.
void commands_frame(benchmark::State& state) {
    World w;
    std::vector<Entity> alive;
    for (auto _ : state) {
        Commands commands(w);
        for (int i = 0; i < 200; ++i) {
            // The id is available as soon as the spawn is queued, so the insert and the despawn of
            // the same entity can be queued before the flush.
            const Entity e = commands
                                 .spawn(Transform::from_xyz(i, 0, 0), GlobalTransform{},
                                        Visibility::Inherited, Position{}, Velocity{})
                                 .id();
            commands.entity(e).insert(Hit{i});
            alive.push_back(e);
        }
        // Every entity is spawned, given its Hit and despawned within one flush, 600 commands in
        // all, so the world does not fill up from one iteration to the next.
        for (Entity e : alive) commands.entity(e).despawn();
        // Without this the next iteration would queue despawns for entities that are already gone.
        alive.clear();
        w.flush_commands();
    }
}
BENCHMARK(commands_frame)->Unit(benchmark::kMicrosecond);

void messages(benchmark::State& state) {
    Messages<Hit> m;
    std::uint64_t cursor = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) m.write({i});
        // The numbers 0 to 99,999 add up to 4,999,950,000, which is too large for 32 bits; long
        // has 64 on 64-bit Linux.
        long sum = 0;
        m.read_from(cursor, [&](const Hit& h) { sum += h.n; });
        benchmark::DoNotOptimize(sum);
        m.update();
    }
}
BENCHMARK(messages)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- schedules ------------------------------------------------------------------------------

template <int N>
struct Cell {
    float v = 1.0f;
};

// A small system, some tens of microseconds: a pass over its own component type, so that no two
// of them conflict.
template <int N>
void small_step(Query<Cell<N>&> cells) {
    cells.each([](Mut<Cell<N>> c) {
        float v = c.get().v;
        // Each root needs the result of the one before, so the eight cannot run at once. From 1
        // the first gives about 1.225, and the values settle near 1.366, where v * v = v + 0.5, so
        // they stay finite however often the system runs.
        for (int k = 0; k < 8; ++k) v = std::sqrt(v * 1.0001f + 0.5f);
        c->v = v;
    });
}

// Cell<N> and small_step<N> need N at compile time, so a fold over the sequence takes the place of
// a loop: the lambda runs once for each N, spawning per_type entities and adding one system.
template <int... N>
void add_small(App& app, int per_type, std::integer_sequence<int, N...>) {
    (
        [&] {
            for (int i = 0; i < per_type; ++i) app.world().spawn(Cell<N>{});
            app.add_systems(Update, &small_step<N>);
        }(),
        ...);
}

// Has no work and no parameters, so the benchmark that adds it 200 times measures the cost of
// running the schedule itself.
void empty_system() {}

// 200 systems in Update; the executor by the argument (0 one after another, 1 side by side).
void schedule_200_empty(benchmark::State& state) {
    App app;
    app.world().schedules().set_execution(state.range(0) ? Execution::Parallel : Execution::Serial);
    for (int i = 0; i < 200; ++i) app.add_systems(Update, &empty_system);
    (void)app.world().run_schedule(Update);  // builds the order
    for (auto _ : state) (void)app.world().run_schedule(Update);
    state.counters["systems"] = double(app.world().schedules().entry(Update).system_count());
}
// Wall time, since with argument 1 systems may run on other threads, whose work the benchmark
// thread's CPU time would leave out.
BENCHMARK(schedule_200_empty)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void schedule_200_small(benchmark::State& state) {
    App app;
    app.world().schedules().set_execution(state.range(0) ? Execution::Parallel : Execution::Serial);
    // 200 component types with 4,000 entities each, 800,000 in all, spawned before the timed loop.
    add_small(app, 4000, std::make_integer_sequence<int, 200>{});
    (void)app.world().run_schedule(Update);
    for (auto _ : state) (void)app.world().run_schedule(Update);
}
BENCHMARK(schedule_200_small)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
