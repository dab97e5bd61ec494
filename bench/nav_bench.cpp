// bench-deps: vorl_nav vorl_col vorl_map vorl_pex vorl_level
// The navigation graph build on the sample arena and on a generated 100 x 100 m map (40,000
// cells) at 1, 2, 4, 8 and all workers, and route searches per second on the large map.
#include <benchmark/benchmark.h>

#include <random>
#include <thread>
#include <vector>

#include "col/col.hpp"
#include "level/level.hpp"
#include "map/map.hpp"
#include "nav/nav.hpp"
#include "sample_arena.hpp"

namespace {

using vorl::col::Face;
using V = glm::vec3;

// Times navigation graph builds and route searches on the sample arena and on geometry made here.
// quad and box append triangles to a face list, which LargeMap turns into collision once;
// large_map then shares it between the build and search benchmarks. The arena and large builds
// take their worker count from the benchmark argument through workers_of, with the counts
// registered by threads.
void quad(std::vector<Face>& f, V a, V b, V c, V d) {
    f.push_back({a, b, c});
    f.push_back({a, c, d});
}

// Ten triangles: the top and the four sides, with no underside. lo must be the lower corner on
// each axis.
void box(std::vector<Face>& f, V lo, V hi) {
    quad(f, V(lo.x, hi.y, lo.z), V(hi.x, hi.y, lo.z), V(hi.x, hi.y, hi.z), V(lo.x, hi.y, hi.z));
    quad(f, V(lo.x, lo.y, lo.z), V(lo.x, lo.y, hi.z), V(lo.x, hi.y, hi.z), V(lo.x, hi.y, lo.z));
    quad(f, V(hi.x, lo.y, lo.z), V(hi.x, hi.y, lo.z), V(hi.x, hi.y, hi.z), V(hi.x, lo.y, hi.z));
    quad(f, V(lo.x, lo.y, lo.z), V(lo.x, hi.y, lo.z), V(hi.x, hi.y, lo.z), V(hi.x, lo.y, lo.z));
    quad(f, V(lo.x, lo.y, hi.z), V(hi.x, lo.y, hi.z), V(hi.x, hi.y, hi.z), V(lo.x, hi.y, hi.z));
}

// 100 x 100 m: tiled ground, 8 m outer walls, a field of crates and walls, raised decks on
// ramps, and towers by the walls that only a kick reaches.
struct LargeMap {
    vorl::col::MapCollision collision;
    V min{-50, 0, -50};
    V max{50, 8, 50};
    LargeMap() {
        std::vector<Face> f;
        // 25 tiles of 4 m a side cover -50 to 50 exactly: the last one starts at 46. That makes
        // 1250 ground triangles.
        for (int i = 0; i < 25; ++i)
            for (int j = 0; j < 25; ++j) {
                const float x = -50.0f + 4.0f * i, z = -50.0f + 4.0f * j;
                quad(f, V(x, 0, z), V(x + 4, 0, z), V(x + 4, 0, z + 4), V(x, 0, z + 4));
            }
        // The walls stand just outside the min and max box, with their inner faces on its edge.
        // These two run from -51 to 51 and so close the corners.
        box(f, V(-51, 0, -51), V(51, 8, -50));
        box(f, V(-51, 0, 50), V(51, 8, 51));
        box(f, V(-51, 0, -50), V(-50, 8, 50));
        box(f, V(50, 0, -50), V(51, 8, 50));
        // The fixed seed gives the same crates on each run of a given build, so that timings can
        // be compared.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> at(-44.0f, 44.0f);
        std::uniform_real_distribution<float> size(0.6f, 3.0f);
        std::uniform_real_distribution<float> height(0.4f, 3.5f);
        // A crate starts at 44 at most and is up to 3 m wide, so it ends by 47 and leaves 3 m to
        // the wall. Crates may overlap one another.
        for (int k = 0; k < 160; ++k) {
            const V lo(at(rng), 0, at(rng));
            box(f, lo, lo + V(size(rng), height(rng), size(rng)));
        }
        for (int k = 0; k < 6; ++k) {  // decks 3 m up, each with a ramp
            // For k = 4 the deck starts at x = 16, z = -14 and its ramp falls from 3 m at x = 24
            // to the ground at x = 32. The last ramp ends at x = 46, still inside the walls.
            const V lo(-40.0f + 14.0f * k, 0, -20.0f + 6.0f * (k % 3));
            box(f, V(lo.x, 2.8f, lo.z), V(lo.x + 8, 3.0f, lo.z + 4));
            quad(f, V(lo.x + 8, 3, lo.z), V(lo.x + 16, 0, lo.z), V(lo.x + 16, 0, lo.z + 2),
                 V(lo.x + 8, 3, lo.z + 2));
        }
        for (int k = 0; k < 4; ++k) {  // 5 m towers 2.5 m from the north wall
            const float x = -36.0f + 20.0f * k;
            box(f, V(x, 0, 44.5f), V(x + 6, 5, 47.5f));
        }
        collision = vorl::col::build(f);
    }
};

// Built on the first call, which the callers make before their timed loops, and kept until exit.
const LargeMap& large_map() {
    static const LargeMap m;
    return m;
}

// Argument 0 becomes the real worker count, so the "workers" counter shows the number used and not
// 0.
unsigned workers_of(const benchmark::State& state) {
    return state.range(0) == 0 ? vorl::nav::worker_count() : unsigned(state.range(0));
}

void BM_BuildArena(benchmark::State& state) {
    const vorl::bench::SampleArena& a = vorl::bench::sample_arena();
    if (!a.error.empty()) {
        state.SkipWithError(a.error.c_str());
        return;
    }
    // Worked out once before the loop, so only the graph build is timed.
    const vorl::nav::Box box = vorl::nav::map_box(vorl::level::Level{a.map, {}});
    std::size_t nodes = 0;
    for (auto _ : state) {
        const vorl::nav::Nav nav =
            vorl::nav::build_graph(a.collision, box.min, box.max, workers_of(state));
        nodes = nav.nodes.size();
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = double(nodes);
    state.counters["workers"] = workers_of(state);
}

void BM_BuildLarge(benchmark::State& state) {
    const LargeMap& m = large_map();
    std::size_t nodes = 0, kicks = 0;
    for (auto _ : state) {
        // The graph lives inside the loop body, so freeing it is part of the measured time.
        const vorl::nav::Nav nav =
            vorl::nav::build_graph(m.collision, m.min, m.max, workers_of(state));
        nodes = nav.nodes.size();
        // Reset on each pass, so the counter gives the kick links of one graph.
        kicks = 0;
        for (const auto& links : nav.links)
            for (const auto& l : links) kicks += l.kind == vorl::nav::LinkKind::Kick;
    }
    state.counters["nodes"] = double(nodes);
    state.counters["kicks"] = double(kicks);
    state.counters["workers"] = workers_of(state);
}

// Routes between random floor points of the large map, each searched to its end.
void BM_SearchLarge(benchmark::State& state) {
    const LargeMap& m = large_map();
    // Static because the library may call this function several times while it settles on an
    // iteration count; the graph is built only the first time.
    static const vorl::nav::Nav nav = vorl::nav::build_graph(m.collision, m.min, m.max);
    std::mt19937 rng(11);
    // Needs a graph with at least one node: with none, size() - 1 would wrap round to a huge
    // index.
    std::uniform_int_distribution<std::size_t> pick(0, nav.nodes.size() - 1);
    std::size_t steps = 0;
    for (auto _ : state) {
        auto search = vorl::nav::find_path(nav, nav.nodes[pick(rng)], nav.nodes[pick(rng)], true);
        // A pair without a search still counts as an iteration, both in the items processed and in
        // the average number of steps.
        if (!search) continue;
        std::uint64_t budget = vorl::nav::unlimited_budget;
        const auto path = vorl::nav::astar(nav, *search, budget);
        steps += path ? path->size() : 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["steps"] = benchmark::Counter(double(steps), benchmark::Counter::kAvgIterations);
}

// A 2 km box round a 4 m floor: only the floor's cells are sampled.
void BM_BuildWideBox(benchmark::State& state) {
    std::vector<vorl::col::Face> faces = {{{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}},
                                          {{-2, 0, -2}, {2, 0, 2}, {2, 0, -2}}};
    const vorl::col::MapCollision floor = vorl::col::build(faces);
    std::size_t nodes = 0;
    for (auto _ : state)
        nodes = vorl::nav::build_graph(floor, {-1000, 0, -1000}, {1000, 2, 1000}, 4).nodes.size();
    state.counters["nodes"] = double(nodes);
}

void threads(benchmark::internal::Benchmark* b) {
    for (const int t : {1, 2, 4, 8, 0}) b->Arg(t);  // 0: one per logical processor
    // Wall-clock time, since the work is spread over several threads.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

// A fixed iteration count bounds the run: five worker counts of three builds each make 15 arena
// builds, and the large map gets 10.
BENCHMARK(BM_BuildArena)->Apply(threads)->Iterations(3);
BENCHMARK(BM_BuildLarge)->Apply(threads)->Iterations(2);
BENCHMARK(BM_BuildWideBox)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchLarge)->Unit(benchmark::kMicrosecond);
