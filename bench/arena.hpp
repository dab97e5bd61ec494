#pragma once
// The sample arena for benchmarks: its collision and the character data of the sample game
// (sample.hpp), loaded once; a benchmark without them is skipped with the reason.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "actor/actor.hpp"
#include "col/col.hpp"
#include "level/level.hpp"
#include "map/map.hpp"
#include "sample.hpp"

namespace vorl::bench {

struct Arena {
    std::optional<actor::ActorData> data;
    col::MapCollision map;
    std::string error;
    Arena() {
        auto& g = sample_game();
        if (!g.index) {
            error = g.error;
            return;
        }
        const auto path = map::find_map(*g.index, "arena");
        if (!path) {
            error = "no arena in the game folder";
            return;
        }
        auto m = col::load(*g.index, *path);
        if (!m) {
            error = m.error().text;
            return;
        }
        map = std::move(*m);
        level::Level l;
        l.data = *g.index;
        auto d = actor::load_actor_data(l);
        if (!d) {
            error = d.error().text;
            return;
        }
        data = std::move(*d);
    }
};

inline const Arena* arena(benchmark::State& state) {
    static const Arena a;
    if (!a.error.empty()) {
        state.SkipWithError(a.error.c_str());
        return nullptr;
    }
    return &a;
}

}  // namespace vorl::bench
