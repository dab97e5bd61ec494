#pragma once
// A map of the data set: the geometry file X.kt, its lightmaps X.kt.lm (optional) and the map
// XML X.kt.xml, joined into one immutable record. Layouts: docs/formats/map.md.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/result.hpp"
#include "pex/pex.hpp"

namespace vorl::map {

struct Material {
    std::string name;  // may end in a surface suffix "_mt_" + name
    std::optional<std::string> diffuse_map;
    // Each set when the MATERIAL element has a child element of that name.
    bool use_opacity = false;     // "USEOPACITY"
    bool use_alpha_test = false;  // "USEALPHATEST"
    bool additive = false;        // "ADDITIVE"
    bool two_sided = false;       // "TWOSIDED"
};

struct Vertex {
    glm::vec2 uv{0.0f};           // diffuse texture coordinates
    glm::vec2 lightmap_uv{0.0f};  // set by the lightmap file, 0 without one
    glm::vec3 position{0.0f};     // centimetres, Z up
    glm::vec3 normal{0.0f};       // Z up
};

struct Polygon {
    std::uint32_t material = 0;  // index into materials; == materials.size() means no material
    std::uint32_t first_vertex = 0;
    std::uint32_t vertex_count = 0;  // at least 3; vertices first_vertex.. are consecutive
    std::uint32_t lightmap = 0;      // index into lightmaps, 0 without lightmaps
};

struct Dummy {
    std::string name;
    glm::vec3 position{0.0f};   // centimetres, Z up
    glm::vec3 direction{0.0f};  // Z up, any length
};

struct Map {
    std::string path;    // the geometry file, normalised: "maps/arena/arena.kt"
    std::string folder;  // its folder ending in "/", empty when the path has no "/"
    std::vector<Material> materials;
    std::vector<Vertex> vertices;
    std::vector<Polygon> polygons;
    std::vector<pex::Bytes> lightmaps;  // one BMP file each, in lightmap-index order
    std::vector<std::string> objects;   // OBJECT "name", document order
    std::vector<Dummy> dummies;         // document order
};

// The path of the geometry file of the map `name` (any letter case): the key
// "maps/<name>/<file>" whose <file> has no further "/", is at least 3 bytes and ends ".kt".
// With several, "<name>.kt" wins, else the first in byte order.
std::optional<std::string> find_map(const pex::Index& index, std::string_view name);
// The names of every map find_map finds, in byte order: the folders "maps/<name>/" that hold
// such a geometry file.
std::vector<std::string> map_names(const pex::Index& index);

// Reads path, path + ".xml" and, when the index has it, path + ".lm".
engine::Result<Map> load_map(const pex::Index& index, std::string_view path);

// The parts of a map, each on its own. `label` names the file in error texts.
struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<Polygon> polygons;
};
struct Lightmaps {
    std::vector<pex::Bytes> images;
    std::vector<std::uint32_t> polygon_lightmaps;  // one per polygon
    std::vector<glm::vec2> uvs;                    // one per vertex
};
struct MapXml {
    std::vector<Material> materials;
    std::vector<std::string> objects;
    std::vector<Dummy> dummies;
};

// A material index of -1 becomes material_count; others must be below it.
engine::Result<Geometry> parse_kt(std::span<const std::uint8_t> bytes, std::uint32_t material_count,
                                  std::string_view label = {});
engine::Result<Lightmaps> parse_lm(std::span<const std::uint8_t> bytes,
                                   std::string_view label = {});
// Sets lightmap indices and UVs; the counts must match the geometry.
engine::Result<> apply_lightmaps(Lightmaps lightmaps, Map& map, std::string_view label = {});
engine::Result<MapXml> parse_map_xml(std::string_view text, std::string_view label);

// Writers, through the same record layouts as the readers. A polygon whose material equals
// materials.size() is written as -1.
pex::Bytes write_kt(const Map& map);
// Empty when the map has no lightmaps.
pex::Bytes write_lm(const Map& map);
// `extra` is XML inserted as is before the end of the root element (lights, ambient sounds).
std::string write_map_xml(const Map& map, std::string_view extra = {});

}  // namespace vorl::map
