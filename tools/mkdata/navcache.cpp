// The navigation cache beside the annex, made through the game's own cache layout: its matches
// read the graph instead of building it. The other sample maps have none, and their matches build
// the graph. Stale and damaged caches are the tests' own fixtures.
#include <string>

#include "col/col.hpp"
#include "level/level.hpp"
#include "map/map.hpp"
#include "mkdata.hpp"
#include "nav/nav.hpp"

namespace {

struct MapFiles {
    vorl::level::Level level;
    vorl::col::MapCollision collision;
    const mkdata::Bytes* col_bytes = nullptr;
};

// The geometry and collision of a map already in the tree.
std::optional<MapFiles> read_map(mkdata::Tree& tree, const std::string& path) {
    const auto kt = tree.files.find(path);
    const auto xml = tree.files.find(path + ".xml");
    const auto col = tree.files.find(path + ".col");
    if (kt == tree.files.end() || xml == tree.files.end() || col == tree.files.end()) {
        tree.fail(path + ": the map is not in the tree");
        return std::nullopt;
    }
    const std::string text(xml->second.bytes.begin(), xml->second.bytes.end());
    auto materials = vorl::map::parse_map_xml(text, path + ".xml");
    if (!materials) {
        tree.fail(materials.error().text);
        return std::nullopt;
    }
    auto geometry =
        vorl::map::parse_kt(kt->second.bytes, std::uint32_t(materials->materials.size()), path);
    auto collision = vorl::col::parse(col->second.bytes);
    if (!geometry || !collision) {
        tree.fail(!geometry ? geometry.error().text : collision.error().text);
        return std::nullopt;
    }
    MapFiles out;
    out.level.map.path = path;
    out.level.map.vertices = std::move(geometry->vertices);
    out.collision = std::move(*collision);
    out.col_bytes = &col->second.bytes;
    return out;
}

void add_navcaches(mkdata::Tree& tree) {
    if (auto annex = read_map(tree, "maps/annex/annex.kt")) {
        const vorl::nav::Box box = vorl::nav::map_box(annex->level);
        const vorl::nav::Nav nav = vorl::nav::build_graph(annex->collision, box.min, box.max);
        tree.add("maps/annex/annex.kt.navcache",
                 vorl::nav::write_cache(nav, vorl::nav::cache_crc(*annex->col_bytes, box)));
    }
}

const mkdata::Register registration("navcache", add_navcaches);

}  // namespace
