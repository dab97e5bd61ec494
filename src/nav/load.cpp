// The match's graph: read from the map's cache file when it matches the map, else built.
#include <charconv>
#include <chrono>
#include <string>

#include "col/col.hpp"
#include "engine/log.hpp"
#include "game/trace.hpp"
#include "level/level.hpp"
#include "nav/detail/systems.hpp"
#include "nav/nav.hpp"
#include "pex/pex.hpp"

namespace vorl::nav {

namespace {

// Shortest text that reads back as the same float.
std::string float_text(float v) {
    char buf[32];
    // No float needs more than 16 characters in this form, so the 32 bytes suffice. to_chars
    // writes no terminator, so r.ptr marks the end.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string vec_text(glm::vec3 v) {
    std::string out = "[";
    out += float_text(v.x);
    out += ", ";
    out += float_text(v.y);
    out += ", ";
    out += float_text(v.z);
    out += "]";
    return out;
}

}  // namespace

Box map_box(const level::Level& level) {
    Box box;
    for (const map::Vertex& v : level.map.vertices) {
        // Swaps the last two axes to make Y up: (250, -100, 300) becomes (2.5, 3, -1).
        const glm::vec3 p = glm::vec3(v.position.x, v.position.z, v.position.y) * 0.01f;
        box.min = glm::min(box.min, p);
        box.max = glm::max(box.max, p);
    }
    return box;
}

// Unpacks the level for the overload below, which needs no Level and so can run in a task that
// outlives it.
Nav load_or_build(const level::Level& level, const col::MapCollision& collision) {
    return load_or_build(level.data, level.map.path, map_box(level), collision);
}

Nav load_or_build(const pex::Index& data, const std::string& map_path, Box box,
                  const col::MapCollision& collision) {
    const auto start = std::chrono::steady_clock::now();
    const std::string path = pex::normalize_path(map_path + ".navcache");

    std::optional<Nav> loaded;
    // A map without a cache file goes to the build with no warning; only a file that fails to read
    // is reported.
    if (auto bytes = pex::read(data, path)) {
        // The checksum covers the collision file's raw bytes, not the parsed collision, so they
        // are read here. Without them the cache cannot be matched to the map and is rejected like
        // a damaged one.
        auto col_file = pex::read(data, map_path + ".col");
        engine::Result<Nav> read = col_file ? read_cache(*bytes, cache_crc(*col_file, box))
                                            : engine::Result<Nav>(engine::invalid_data(
                                                  "navcache: the collision file cannot be read"));
        if (read) {
            loaded = std::move(*read);
        } else {
            engine::warn(path, "stale or damaged, building the nav instead");
            engine::warn("nav", read.error().text);
        }
    }
    const char* word = loaded ? "loaded" : "built";
    if (!loaded) {
        const double cells = grid_cells(collision, box.min, box.max);
        // Only the warning is made here: build_graph applies the same cap itself and returns an
        // empty graph, which is then logged as built with 0 nodes.
        if (cells > max_grid_cells)
            engine::warn("nav", map_path, ": the navigation grid would have ", std::uint64_t(cells),
                         " cells, above the cap of ", std::uint64_t(max_grid_cells),
                         " cells: no navigation on this map");
    }
    Nav nav = loaded ? std::move(*loaded) : build_graph(collision, box.min, box.max);

    // Counts from before the cache was tried, so a build after a rejected cache includes the time
    // of that attempt.
    const float seconds =
        std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    engine::info("nav", nav.nodes.size(), " floor nodes ", word, " in ", game::fixed(seconds, 2),
                 "s (map box ", vec_text(box.min), " .. ", vec_text(box.max), ")");
    return nav;
}

}  // namespace vorl::nav
