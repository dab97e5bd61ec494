// bench-deps: vorl_engine
#include <benchmark/benchmark.h>

#include <vector>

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

void plain_loop(benchmark::State& state) {
    std::vector<Position> p(kCount);
    std::vector<Velocity> v(kCount);
    for (auto _ : state) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            p[i].x += v[i].x * 0.016f;
            p[i].y += v[i].y * 0.016f;
            p[i].z += v[i].z * 0.016f;
        }
        benchmark::DoNotOptimize(p.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(plain_loop);

void query_each(benchmark::State& state) {
    World w;
    for (int i = 0; i < kCount; ++i) w.spawn(Position{}, Velocity{});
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
        for (int i = 0; i < kCount; ++i) w.despawn(ids[i]);
    }
}
BENCHMARK(spawn_despawn)->Unit(benchmark::kMillisecond);

void messages(benchmark::State& state) {
    Messages<Hit> m;
    std::uint64_t cursor = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) m.write({i});
        long sum = 0;
        m.read_from(cursor, [&](const Hit& h) { sum += h.n; });
        benchmark::DoNotOptimize(sum);
        m.update();
    }
}
BENCHMARK(messages)->Unit(benchmark::kMillisecond);

}  // namespace
