#pragma once
// Turning the loaded map into scene entities: one mesh and one map material for every pair of
// map material and lightmap page that some polygon uses.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "level/level.hpp"
#include "level/map_material.hpp"

namespace vorl::level {

// Spawns the map's geometry. Run at the match start and again at each quest sector change.
void spawn_level(engine::Res<Level> level,
                 engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
                 engine::ResMut<engine::Assets<engine::render::Image>> images,
                 engine::ResMut<engine::Assets<MapMaterial>> materials, engine::Commands commands);

// The polygons of one (material, lightmap) pair merged into one triangle list: metres, Y up.
struct MeshGroup {
    std::uint32_t material = 0;
    std::uint32_t lightmap = 0;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec2> lightmap_uvs;
    std::vector<std::uint32_t> indices;  // relative to the group's own vertices
};

// Walks the polygons in map order, each into the group of its pair (groups in order of first
// use), each polygon as the triangle fan (b, b + k, b + k + 1). Polygons without a material
// (index = material count) are not drawn, and vertex ranges outside the list are left out.
std::vector<MeshGroup> group_polygons(const map::Map& map);

// Samplers of the map's images: diffuse textures repeat, lightmaps clamp to the edge.
engine::image::Sampler diffuse_sampler();
engine::image::Sampler lightmap_sampler();

// How warnings name lightmap page `index` of the map: "maps/arena/arena.kt.lm page 0".
std::string lightmap_name(const map::Map& map, std::size_t index);

}  // namespace vorl::level
