// bench-deps: vorl_map vorl_pex
// Finding and loading the sample arena from the generated archives.
#include <benchmark/benchmark.h>

#include "map/map.hpp"
#include "sample.hpp"

namespace {

using namespace vorl;

// Times a whole load of the arena, the lookup of its name included. The game folder is opened by
// sample_game before the loop, so mounting is not measured, and a failure at any step skips the
// benchmark with its reason.
void BM_LoadArena(benchmark::State& state) {
    bench::SampleGame& g = bench::sample_game();
    if (!g.index) return state.SkipWithError(g.error.c_str());
    std::size_t polygons = 0;
    for (auto _ : state) {
        const auto path = map::find_map(*g.index, "arena");
        if (!path) return state.SkipWithError("no arena in the game folder");
        auto m = map::load_map(*g.index, *path);
        if (!m) return state.SkipWithError(m.error().text.c_str());
        // Overwritten on each pass, so the counter gives one map's polygons, not a sum.
        polygons = m->polygons.size();
        benchmark::DoNotOptimize(m->vertices.data());
    }
    state.counters["polygons"] = double(polygons);
}
BENCHMARK(BM_LoadArena)->Unit(benchmark::kMillisecond);

}  // namespace
