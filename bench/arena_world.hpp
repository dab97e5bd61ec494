#pragma once
// The sample arena for the benchmarks that draw it: the data folder (VORL_DATA, or one generated
// by the build's vorl-mkdata into a temporary folder) and the level with its collision loaded
// into a world.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "level/level.hpp"
#include "map/map.hpp"
#include "pex/pex.hpp"

namespace vorl::bench {

inline std::filesystem::path arena_data_folder() {
    if (const char* d = std::getenv("VORL_DATA")) return d;
    static const std::filesystem::path made = [] {
        const auto exe = std::filesystem::read_symlink("/proc/self/exe");
        const auto out =
            std::filesystem::temp_directory_path() / ("vorl-bench-" + exe.filename().string());
        const std::string cmd = (exe.parent_path().parent_path() / "vorl-mkdata").string() + " " +
                                out.string() + " > /dev/null";
        if (std::system(cmd.c_str()) != 0) std::abort();
        return out;
    }();
    return made;
}

// Inserts level::Level and the collision of the sample arena.
inline void load_arena(engine::World& w) {
    auto index = pex::open(arena_data_folder());
    if (!index) std::abort();
    const auto path = map::find_map(*index, "arena");
    auto m = map::load_map(*index, path.value_or(""));
    auto c = col::load(*index, path.value_or(""));
    if (!m || !c) std::abort();
    w.insert_resource(level::Level{std::move(*m), *index});
    w.insert_resource(std::move(*c));
}

}  // namespace vorl::bench
