// bench-deps: mkdata_contents
// The sample data set: every content module run and the archives written, as vorl-mkdata does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "mkdata.hpp"

namespace {

void BM_SampleDataSet(benchmark::State& state) {
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "vorl-bench-mkdata";
    std::size_t files = 0;
    for (auto _ : state) {
        mkdata::Tree tree;
        mkdata::run_contents(tree);
        auto written = mkdata::pack(tree, out);
        if (!written) {
            state.SkipWithError(written.error().text.c_str());
            break;
        }
        files = written->size();
    }
    std::filesystem::remove_all(out);
    state.counters["files"] = double(files);
}

}  // namespace

BENCHMARK(BM_SampleDataSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
