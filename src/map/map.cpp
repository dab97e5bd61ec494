// Finding a map by name and joining its three files into one record.
#include "map/map.hpp"

#include <algorithm>

namespace vorl::map {

// Finds geometry files in an index by the shape of their keys and loads one with its companion
// files into a Map. The lookup by name and the listing of names put the same conditions on a key.
// Loading takes a path, such as the lookup returns, and has a fixed order: the XML gives the
// material count that the geometry is checked against, and the lightmaps are then matched to that
// geometry. The first failure ends the load and is passed on.
std::optional<std::string> find_map(const pex::Index& index, std::string_view name) {
    // The name "arena" gives the folder "maps/arena/" and the preferred key "maps/arena/arena.kt".
    const std::string folder = "maps/" + pex::normalize_path(name) + "/";
    const std::string preferred = folder + pex::normalize_path(name) + ".kt";
    std::optional<std::string> found;
    for (const std::string& key : pex::keys(index)) {
        if (key.size() <= folder.size() || key.compare(0, folder.size(), folder) != 0) continue;
        const std::string_view file = std::string_view(key).substr(folder.size());
        if (file.size() < 3 || file.find('/') != std::string_view::npos || !file.ends_with(".kt"))
            continue;
        if (key == preferred) return key;
        // Keeping the smallest key makes the choice independent of the order in which the index
        // lists its keys.
        if (!found || key < *found) found = key;
    }
    return found;
}

std::vector<std::string> map_names(const pex::Index& index) {
    const std::string_view root = "maps/";
    std::vector<std::string> out;
    for (const std::string& key : pex::keys(index)) {
        if (!key.starts_with(root) || !key.ends_with(".kt")) continue;
        const std::string_view rest = std::string_view(key).substr(root.size());
        const std::size_t slash = rest.find('/');
        // Skips an empty folder name, as in "maps//a.kt", and a file directly under the root, as
        // in "maps/a.kt".
        if (slash == 0 || slash == std::string_view::npos) continue;
        const std::string_view file = rest.substr(slash + 1);
        if (file.size() < 3 || file.find('/') != std::string_view::npos) continue;
        out.emplace_back(rest.substr(0, slash));
    }
    // A folder with two geometry files yields its name twice. std::unique only drops adjacent
    // repeats, so the sort must come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

engine::Result<Map> load_map(const pex::Index& index, std::string_view path) {
    Map map;
    map.path = pex::normalize_path(path);
    const std::size_t slash = map.path.rfind('/');
    if (slash != std::string::npos) map.folder = map.path.substr(0, slash + 1);

    const std::string xml_path = map.path + ".xml";
    auto text = pex::read_to_string(index, xml_path);
    if (!text) return text.error();
    auto xml = parse_map_xml(*text, xml_path);
    if (!xml) return xml.error();
    map.materials = std::move(xml->materials);
    map.objects = std::move(xml->objects);
    map.dummies = std::move(xml->dummies);

    auto kt_bytes = pex::read(index, map.path);
    if (!kt_bytes) return kt_bytes.error();
    // Needs map.materials filled already, since its size is the limit for the material indices.
    auto geometry = parse_kt(*kt_bytes, std::uint32_t(map.materials.size()), map.path);
    if (!geometry) return geometry.error();
    map.vertices = std::move(geometry->vertices);
    map.polygons = std::move(geometry->polygons);

    // The lightmap file is optional; one that exists must be sound.
    const std::string lm_path = map.path + ".lm";
    // Presence is tested apart from the read, so a failed read is reported and not taken for a map
    // without lightmaps.
    if (pex::index_contains(index, lm_path)) {
        auto lm_bytes = pex::read(index, lm_path);
        if (!lm_bytes) return lm_bytes.error();
        auto lightmaps = parse_lm(*lm_bytes, lm_path);
        if (!lightmaps) return lightmaps.error();
        auto applied = apply_lightmaps(std::move(*lightmaps), map, lm_path);
        if (!applied) return applied.error();
    }
    return map;
}

}  // namespace vorl::map
