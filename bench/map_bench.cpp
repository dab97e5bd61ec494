// bench-deps: vorl_map vorl_pex
// Finding and loading the sample arena from the generated archives. The game folder is
// VORL_GAME when set; otherwise the data generator beside this program's folder (the build
// folder's vorl-mkdata) writes one into a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "map/map.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorl;

struct Game {
    fs::path root;
    bool temporary = false;
    std::optional<pex::Index> index;
    std::string error;

    Game() {
        if (const char* game = std::getenv("VORL_GAME")) {
            root = game;
        } else {
            const fs::path generator =
                fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "vorl-mkdata";
            std::string tmpl = (fs::temp_directory_path() / "vorl-map-bench-XXXXXX").string();
            root = ::mkdtemp(tmpl.data());
            temporary = true;
            const std::string command = generator.string() + " " + root.string() + " >/dev/null";
            if (std::system(command.c_str()) != 0) {
                error = "cannot run " + generator.string() + "; set VORL_GAME";
                return;
            }
        }
        auto opened = pex::open(root);
        if (opened)
            index = *opened;
        else
            error = opened.error().text;
    }
    ~Game() {
        std::error_code ec;
        if (temporary) fs::remove_all(root, ec);
    }
};

Game& game() {
    static Game g;
    return g;
}

void BM_LoadArena(benchmark::State& state) {
    Game& g = game();
    if (!g.index) return state.SkipWithError(g.error.c_str());
    std::size_t polygons = 0;
    for (auto _ : state) {
        const auto path = map::find_map(*g.index, "arena");
        if (!path) return state.SkipWithError("no arena in the game folder");
        auto m = map::load_map(*g.index, *path);
        if (!m) return state.SkipWithError(m.error().text.c_str());
        polygons = m->polygons.size();
        benchmark::DoNotOptimize(m->vertices.data());
    }
    state.counters["polygons"] = double(polygons);
}
BENCHMARK(BM_LoadArena)->Unit(benchmark::kMillisecond);

}  // namespace
