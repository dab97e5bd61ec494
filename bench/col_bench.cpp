// bench-deps: vorl_col vorl_map vorl_pex
// Query throughput on two maps: an arena-like map built in memory (tiled floors at several
// heights, walls, pillars, ramps; 34k faces) with argument 0, and the sample arena's collision
// file with argument 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "col/col.hpp"
#include "map/map.hpp"
#include "sample_arena.hpp"

namespace {

using vorl::col::Face;
using V = glm::vec3;

void quad(std::vector<Face>& f, V a, V b, V c, V d) {
    f.push_back({a, b, c});
    f.push_back({a, c, d});
}

// A rectangle a + i*u + j*v split into n x m cells of two triangles.
void grid(std::vector<Face>& f, V a, V u, V v, int n, int m) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            // The cast comes before the division, since i / n in integers would be 0 for every
            // cell and pile them all on a. With u 80 m long and n = 80, cell i = 3 starts 3 m
            // along u.
            const V p = a + u * (float(i) / n) + v * (float(j) / m);
            const V du = u / float(n), dv = v / float(m);
            quad(f, p, p + du, p + du + dv, p + dv);
        }
}

// An open tube without caps: 24 sides of 8 rows of two triangles are 384 faces, so the arena's 42
// pillars make 16,128 of its 34,176.
void pillar(std::vector<Face>& f, V base, float radius, float height) {
    constexpr int sides = 24, rows = 8;
    for (int s = 0; s < sides; ++s) {
        const float a0 = 6.2831853f * s / sides, a1 = 6.2831853f * (s + 1) / sides;
        const V p0(std::cos(a0) * radius, 0, std::sin(a0) * radius);
        const V p1(std::cos(a1) * radius, 0, std::sin(a1) * radius);
        for (int r = 0; r < rows; ++r) {
            const V y0(0, height * r / rows, 0), y1(0, height * (r + 1) / rows, 0);
            quad(f, base + p0 + y0, base + p1 + y0, base + p1 + y1, base + p0 + y1);
        }
    }
}

vorl::col::MapCollision arena() {
    std::vector<Face> f;
    grid(f, V(-40, 0, -40), V(80, 0, 0), V(0, 0, 80), 80, 80);  // ground, 1 m tiles
    for (int k = 0; k < 4; ++k) {                               // perimeter walls
        const float s = k < 2 ? -40.0f : 40.0f;
        if (k % 2 == 0)
            grid(f, V(s, 0, -40), V(0, 0, 80), V(0, 10, 0), 40, 5);
        else
            grid(f, V(-40, 0, s), V(80, 0, 0), V(0, 10, 0), 40, 5);
    }
    for (int k = 0; k < 8; ++k) {  // platforms at 3 m and 6 m with their sides and a ramp
        // Platforms are 6 m wide and 8 m apart in x, which leaves gaps of 2 m between neighbours
        // in x.
        const float x = -30.0f + 8.0f * k, z = (k % 2 ? 15.0f : -25.0f), y = (k % 2 ? 6.0f : 3.0f);
        grid(f, V(x, y, z), V(6, 0, 0), V(0, 0, 10), 6, 10);
        grid(f, V(x, 0, z), V(6, 0, 0), V(0, y, 0), 6, 3);
        grid(f, V(x, 0, z + 10), V(6, 0, 0), V(0, y, 0), 6, 3);
        grid(f, V(x, 0, z), V(0, 0, 10), V(0, y, 0), 10, 3);
        grid(f, V(x + 6, 0, z), V(0, 0, 10), V(0, y, 0), 10, 3);
        // Rises y over a run of 2 * y, about 27 degrees, and meets the platform's edge at z: for k
        // = 1 it climbs from the ground at z = 3 to 6 m at z = 15.
        grid(f, V(x, 0, z - 2 * y), V(6, 0, 0), V(0, y, 2 * y), 6, 12);  // ramp
    }
    for (int i = 0; i < 7; ++i)  // pillars
        for (int j = 0; j < 6; ++j) pillar(f, V(-30.0f + 10 * i, 0, -20.0f + 8 * j), 0.6f, 8.0f);
    return vorl::col::build(f);
}

// The map of the benchmark's argument, or null with the state skipped.
const vorl::col::MapCollision* map(benchmark::State& state) {
    if (state.range(0) == 0) {
        // Built by the first thread to get here while the others wait, then shared by all threads
        // and later runs; the pointer stays valid until the program ends.
        static const vorl::col::MapCollision m = arena();
        return &m;
    }
    const vorl::bench::SampleArena& sample = vorl::bench::sample_arena();
    if (!sample.error.empty()) {
        state.SkipWithError(sample.error.c_str());
        return nullptr;
    }
    return &sample.collision;
}

// The map's box shrunk by 1 m on each side: where the queries start.
struct Area {
    V lo, hi;
    // Height is not shrunk, because lo.y is the level from which the start heights are measured.
    // The map must be over 2 m wide in x and z, or lo passes hi and the random ranges made from
    // them are invalid.
    explicit Area(const vorl::col::MapCollision& m)
        : lo(m.box_min + V(1, 0, 1)), hi(m.box_max - V(1, 0, 1)) {}
};

// dir need not have unit length; in BM_MoveCapsule it is the whole step of one frame in metres.
struct Ray {
    V origin, dir;
};

std::vector<Ray> rays(const Area& area, unsigned seed, bool down) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(area.lo.x, area.hi.x), z(area.lo.z, area.hi.z),
        y(area.lo.y + 0.5f, area.lo.y + 8), d(-1, 1);
    // A power of two, so that i & 4095 in the timed loops wraps round to the first entry. Another
    // size needs other masks there.
    std::vector<Ray> out(4096);
    for (Ray& r : out) {
        r.origin = V(x(rng), y(rng), z(rng));
        r.dir = down ? V(0, -1, 0) : V(d(rng), d(rng) * 0.5f, d(rng));
    }
    return out;
}

void BM_Raycast(benchmark::State& state) {
    const auto* m = map(state);
    if (!m) return;
    const auto& col = *m;
    // Made before the loop, so the random numbers are not timed. The thread index in the seed
    // gives each thread rays of its own.
    const auto rs = rays(Area(col), 1234u + state.thread_index(), false);
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = rs[i++ & 4095];
        hits += vorl::col::raycast(col, r.origin, r.dir, 50.0f).has_value();
    }
    benchmark::DoNotOptimize(hits);
    // Counters are summed over the threads by default; the average gives the map's own face count.
    state.counters["faces"] =
        benchmark::Counter(double(col.face_count), benchmark::Counter::kAvgThreads);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Raycast)->Arg(0)->Arg(1)->Threads(1)->ThreadPerCpu()->UseRealTime();

void BM_RaycastDown(benchmark::State& state) {
    const auto* m = map(state);
    if (!m) return;
    const auto& col = *m;
    const auto rs = rays(Area(col), 99u + state.thread_index(), true);
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = rs[i++ & 4095];
        // The rays start 0.5 to 8 m above the bottom of the box but reach only 3 m, so one from 5
        // m over bare ground misses: the time mixes hits and misses.
        hits += vorl::col::raycast(col, r.origin, r.dir, 3.0f).has_value();
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaycastDown)->Arg(0)->Arg(1)->Threads(1)->ThreadPerCpu()->UseRealTime();

// One walking frame of a character: 10 m/s at 60 Hz, pressed down by 0.05 m.
void BM_MoveCapsule(benchmark::State& state) {
    const auto* m = map(state);
    if (!m) return;
    const auto& col = *m;
    const Area area(col);
    std::mt19937 rng(7u + state.thread_index());
    std::uniform_real_distribution<float> x(area.lo.x, area.hi.x), z(area.lo.z, area.hi.z),
        a(0, 6.2831853f);
    std::vector<Ray> starts(4096);
    for (Ray& s : starts) {
        const float h = a(rng);
        s.origin = V(x(rng), area.lo.y + 0.002f, z(rng));
        s.dir = V(std::cos(h) / 6.0f, -0.05f, std::sin(h) / 6.0f);
    }
    std::size_t i = 0, grounded = 0;
    for (auto _ : state) {
        const Ray& s = starts[i++ & 4095];
        // The new position is not fed back, so every iteration starts from a prepared place and
        // none depends on the one before.
        grounded += vorl::col::move_capsule(col, s.origin, s.dir, 0.35f, 1.75f).grounded;
    }
    benchmark::DoNotOptimize(grounded);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveCapsule)->Arg(0)->Arg(1)->Threads(1)->ThreadPerCpu()->UseRealTime();

}  // namespace
