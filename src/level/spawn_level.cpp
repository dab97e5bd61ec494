/*
 * Builds the drawable map from the loaded Level. spawn_level decodes the lightmap pages, then the
 * diffuse images that polygons use, and then merges polygons by material and lightmap page so that
 * each pair becomes one entity with its own mesh and material. Pages and diffuse images stay in
 * lists parallel to the map's own, because groups refer to them by index. Bad textures, pages or
 * polygons never stop the build: they fall back to a default or white image, or are left out.
 */
#include <unordered_map>

#include "engine/log.hpp"
#include "game/game.hpp"
#include "glue/glue.hpp"
#include "glue/image.hpp"
#include "level/detail/systems.hpp"

namespace vorl::level {

using engine::Handle;
using engine::render::Image;
using engine::render::Mesh;

namespace {

// Material in the high half, lightmap in the low: (2, 3) gives 0x0000000200000003. The cast must
// come before the shift, since shifting a 32-bit value by 32 is undefined.
std::uint64_t pair_key(std::uint32_t material, std::uint32_t lightmap) {
    return (std::uint64_t(material) << 32) | lightmap;
}

// The diffuse image of every material: the default image for one without a texture name, one
// that no polygon uses, or one whose texture cannot be found, read or decoded.
std::vector<Handle<Image>> diffuse_images(const Level& level, engine::Assets<Image>& images) {
    const map::Map& map = level.map;
    std::vector<bool> used(map.materials.size(), false);
    // The bound check skips polygons without a material, whose index equals the material count.
    for (const map::Polygon& p : map.polygons)
        if (p.material < used.size()) used[p.material] = true;

    const view::FileNameIndex names = view::file_name_index(level.data, "maps/");
    // One slot per material from the start: every `continue` below leaves a default handle in
    // place, and the indices still match map.materials.
    std::vector<Handle<Image>> out(map.materials.size());
    for (std::size_t i = 0; i < map.materials.size(); ++i) {
        const map::Material& m = map.materials[i];
        if (!m.diffuse_map || !used[i]) continue;
        const auto path = glue::resolve_archive_path(level.data, names, map.folder, *m.diffuse_map);
        if (!path) {
            engine::warn("level", m.name, ": texture ", *m.diffuse_map, " not found");
            continue;
        }
        const std::size_t dot = path->rfind('.');
        const std::size_t slash = path->rfind('/');
        // A dot before the last slash belongs to a folder: in "maps/a.b/wall" the dot is at 6 and
        // the slash at 8, so there is no extension.
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
            engine::warn("level", m.name, ": texture ", *path,
                         " has no extension naming an image format");
            continue;
        }
        // A damaged entry is reported like a missing one: the surface shows the default image.
        auto bytes = pex::read(level.data, *path);
        if (!bytes) {
            engine::warn("level", m.name, ": ", bytes.error().text);
            continue;
        }
        auto image = glue::decode_image_bytes(*bytes, std::string_view(*path).substr(dot + 1),
                                              false, diffuse_sampler(), *path);
        if (image) out[i] = images.add(std::move(*image));
    }
    return out;
}

// Moves the arrays out of the group, which afterwards is good only for its material and lightmap
// numbers.
engine::render::Mesh build_mesh(MeshGroup& g) {
    Mesh mesh;
    mesh.topology = engine::render::Topology::Triangles;
    mesh.positions = std::move(g.positions);
    mesh.normals = std::move(g.normals);
    mesh.uv0 = std::move(g.uvs);
    mesh.uv1 = std::move(g.lightmap_uvs);
    mesh.indices = std::move(g.indices);
    mesh.render_world_only = true;  // nothing on the game's side reads map geometry again
    return mesh;
}

}  // namespace

engine::image::Sampler diffuse_sampler() {
    engine::image::Sampler s;
    s.address_u = s.address_v = engine::image::AddressMode::Repeat;
    s.mag = s.min = s.mipmap = engine::image::Filter::Linear;
    return s;
}

std::string lightmap_name(const map::Map& map, std::size_t index) {
    return engine::str(map.path, ".lm page ", index);
}

engine::image::Sampler lightmap_sampler() {
    engine::image::Sampler s = diffuse_sampler();
    // With repeat, linear filtering at a page's border would mix in texels from the opposite edge.
    s.address_u = s.address_v = engine::image::AddressMode::ClampToEdge;
    return s;
}

std::vector<MeshGroup> group_polygons(const map::Map& map) {
    std::vector<MeshGroup> groups;
    std::unordered_map<std::uint64_t, std::size_t> index;
    const std::size_t vertex_count = map.vertices.size();
    for (const map::Polygon& p : map.polygons) {
        if (p.material >= map.materials.size()) continue;
        // Subtracting instead of adding first and count avoids 32-bit wraparound, and the test
        // before it keeps the subtraction from going below zero. With 10 vertices, first 8 and
        // count 3, 3 > 2 leaves the polygon out.
        if (p.vertex_count < 3 || p.first_vertex > vertex_count ||
            p.vertex_count > vertex_count - p.first_vertex)
            continue;
        // groups.size() is the position the new group is about to get; for a known pair
        // try_emplace ignores it and returns the stored one.
        auto [it, fresh] = index.try_emplace(pair_key(p.material, p.lightmap), groups.size());
        if (fresh) {
            groups.emplace_back();
            groups.back().material = p.material;
            groups.back().lightmap = p.lightmap;
        }
        // Taken only after the possible emplace_back, which may move the groups and would leave an
        // earlier reference dangling.
        MeshGroup& g = groups[it->second];
        const auto b = static_cast<std::uint32_t>(g.positions.size());
        for (std::uint32_t k = 0; k < p.vertex_count; ++k) {
            const map::Vertex& v = map.vertices[p.first_vertex + k];
            // Centimetres, Z up, to metres, Y up; normals swapped the same way, not rescaled.
            g.positions.emplace_back(v.position.x * 0.01f, v.position.z * 0.01f,
                                     v.position.y * 0.01f);
            g.normals.emplace_back(v.normal.x, v.normal.z, v.normal.y);
            g.uvs.push_back(v.uv);
            g.lightmap_uvs.push_back(v.lightmap_uv);
        }
        // With b = 10 and five vertices this gives (10, 11, 12), (10, 12, 13) and (10, 13, 14). A
        // fan covers the polygon correctly only if it is convex.
        for (std::uint32_t k = 1; k + 1 < p.vertex_count; ++k)
            g.indices.insert(g.indices.end(), {b, b + k, b + k + 1});
    }
    return groups;
}

void spawn_level(engine::Res<Level> level, engine::ResMut<engine::Assets<Mesh>> meshes,
                 engine::ResMut<engine::Assets<Image>> images,
                 engine::ResMut<engine::Assets<MapMaterial>> materials, engine::Commands commands) {
    const map::Map& map = level->map;

    // Lightmap pages. A page that does not decode, and an index with no page, is drawn with a
    // neutral (white) page at scale 1, so its surfaces show their texture rather than a
    // quadrupled, washed-out one.
    struct Page {
        Handle<Image> image;
        bool ok = false;
    };
    std::vector<Page> pages;
    const bool has_lightmaps = !map.lightmaps.empty();
    if (has_lightmaps) {
        for (std::size_t i = 0; i < map.lightmaps.size(); ++i) {
            // The decoder's warning names the page; its surfaces are drawn without it.
            auto image = glue::decode_image_bytes(map.lightmaps[i], "bmp", false,
                                                  lightmap_sampler(), lightmap_name(map, i));
            // A failed page still takes its place in the list, so later lightmap numbers keep
            // pointing at their own pages.
            pages.push_back(image ? Page{images->add(std::move(*image)), true} : Page{});
        }
    }
    Handle<Image> neutral;
    // Made on first need and then shared, so a map whose groups all have a decoded page adds no
    // white image.
    auto neutral_page = [&] {
        if (neutral.id().is_default()) {
            Image white = engine::image::solid(1, 1, 255, 255, 255, 255);
            white.srgb = false;
            white.sampler = lightmap_sampler();
            neutral = images->add(std::move(white));
        }
        return neutral;
    };

    const std::vector<Handle<Image>> diffuse = diffuse_images(*level, *images);

    // The groups are taken by mutable reference because build_mesh empties them.
    for (MeshGroup& g : group_polygons(map)) {
        const bool lit = g.lightmap < pages.size() && pages[g.lightmap].ok;
        // Warns once per group, and only for a number past the last page: an undecodable page was
        // reported during decoding, and a map without lightmaps is no error.
        if (has_lightmaps && !lit && g.lightmap >= pages.size())
            engine::warn("level", map.path, ": lightmap ", g.lightmap,
                         " does not exist; its surfaces are drawn without it");
        // The scale must go with the image chosen below: 4 on the white page would quadruple the
        // texture's brightness.
        MapMaterial m = make_map_material(map.materials[g.material], lit ? 4.0f : 1.0f);
        m.diffuse_texture = diffuse[g.material];
        m.lightmap_texture = lit ? pages[g.lightmap].image : neutral_page();
        // The transforms stay at identity because group_polygons already put the vertices in world
        // metres.
        commands.spawn(game::MapEntity{}, engine::render::Mesh3d{meshes->add(build_mesh(g))},
                       engine::render::MeshMaterial3d<MapMaterial>{materials->add(std::move(m))},
                       engine::Transform{}, engine::GlobalTransform{});
    }
}

}  // namespace vorl::level
