#pragma once
// The sample arena of the sample game folder: its map and its collision, loaded once.
#include <string>

#include "col/col.hpp"
#include "map/map.hpp"
#include "sample.hpp"

namespace vorl::bench {

struct SampleArena {
    map::Map map;
    col::MapCollision collision;
    std::string error;  // why it could not be loaded; empty when it was

    SampleArena() {
        auto& game = sample_game();
        if (!game.index) {
            error = game.error;
            return;
        }
        const auto path = map::find_map(*game.index, "arena");
        if (!path) {
            error = "no arena in the game folder";
            return;
        }
        auto loaded = map::load_map(*game.index, *path);
        auto collision_loaded = col::load(*game.index, *path);
        if (!loaded || !collision_loaded) {
            error = !loaded ? loaded.error().text : collision_loaded.error().text;
            return;
        }
        map = std::move(*loaded);
        collision = std::move(*collision_loaded);
    }
};

inline const SampleArena& sample_arena() {
    static const SampleArena a;
    return a;
}

}  // namespace vorl::bench
