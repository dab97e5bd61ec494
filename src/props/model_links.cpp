/*
 * Turns a parsed model into entities under one scaled root. spawn_model walks the nodes and asks
 * build_mesh for the meshes of each, whose vertices already have the node's transform applied; the
 * node and mesh entities therefore stay at identity, or the transform would count twice. Mesh i
 * takes its material from sub-mesh i, so the two lists must keep the same order. Images go through
 * a cache that lives for one spawn_model call.
 */
#include "props/model_links.hpp"

#include <glm/gtc/matrix_inverse.hpp>

#include "glue/glue.hpp"

namespace vorl::links {

using engine::Handle;
using engine::render::AlphaMode;
using engine::render::Image;
using engine::render::Mesh;
using engine::render::StandardMaterial;

namespace {

// Gives an empty handle when the name is empty or the image can't be resolved, read or decoded, so
// the material simply has no texture. The cache key is the resolved path, so different spellings
// that resolve to one file share one image.
Handle<Image> texture(ModelAssets& assets, std::string_view folder, const std::string& name,
                      std::unordered_map<std::string, Handle<Image>>& cache) {
    if (name.empty()) return {};
    const auto path = glue::read_archive_image(assets.data, folder, name);
    if (!path) return {};
    if (auto it = cache.find(*path); it != cache.end()) return it->second;
    Handle<Image> h;
    if (auto bytes = pex::read(assets.data, *path)) {
        auto image = engine::image::decode(*bytes, *path, engine::image::kind_from_extension(*path));
        if (image) {
            h = assets.images.add(std::move(*image));
        } else {
            engine::warn("props", image.error().text);
        }
    }
    // Failures are cached as well: a damaged image is decoded and warned about once per model, not
    // once per sub-mesh.
    cache[*path] = h;
    return h;
}

StandardMaterial material_of(const elu::Material& m, Handle<Image> tex) {
    StandardMaterial s;
    s.base_color = m.diffuse;
    s.base_color_texture = std::move(tex);
    s.unlit = true;
    s.fog_enabled = true;
    // Additive wins over the alpha test when a material asks for both. An alpha_ref of 51 gives a
    // cutoff of 51 / 255 = 0.2.
    if (m.additive) {
        s.alpha_mode = AlphaMode::Add;
    } else if (m.alpha_ref > 0) {
        s.alpha_mode = AlphaMode::Mask;
        s.alpha_cutoff = float(m.alpha_ref) / 255.0f;
    }
    s.double_sided = m.two_sided;
    if (m.two_sided) s.cull_mode = engine::render::CullMode::None;
    return s;
}

}  // namespace

std::vector<Mesh> build_mesh(const elu::Model&, const elu::Node& node) {
    std::vector<Mesh> out;
    if (!node.has_mesh()) return out;
    const glm::mat4& t = node.transform;
    // The inverse transpose keeps normals perpendicular to their surface when the transform scales
    // unevenly.
    const glm::mat3 normal_matrix = glm::inverseTranspose(glm::mat3(t));
    Mesh base;
    base.positions.reserve(node.positions.size());
    for (const glm::vec3& p : node.positions) base.positions.push_back(glm::vec3(t * glm::vec4(p, 1.0f)));
    for (std::size_t i = 0; i < node.positions.size(); ++i) {
        // Missing normals and uvs are filled in, so both arrays end up as long as the positions.
        const glm::vec3 n = i < node.normals.size() ? normal_matrix * node.normals[i] : glm::vec3(0, 1, 0);
        const float len = glm::length(n);
        base.normals.push_back(len > 0.0f ? n / len : glm::vec3(0, 1, 0));
        base.uv0.push_back(i < node.uvs.size() ? node.uvs[i] : glm::vec2(0.0f));
    }
    // Each slice copies all the node's vertices and picks only its own indices, which therefore
    // need no renumbering.
    auto slice = [&](std::uint32_t first, std::uint32_t count) {
        Mesh m = base;
        // The sum is made in std::size_t so that first + count can't wrap at 32 bits, and the
        // range stops at the end of the index list.
        const std::size_t end = std::min<std::size_t>(node.indices.size(), std::size_t(first) + count);
        for (std::size_t i = first; i < end; ++i)
            if (node.indices[i] < base.positions.size()) m.indices.push_back(node.indices[i]);
        m.indices.resize(m.indices.size() / 3 * 3);
        return m;
    };
    // Without sub-meshes the whole index list becomes one mesh, which spawn_model gives a plain
    // unlit material.
    if (node.submeshes.empty()) {
        out.push_back(slice(0, std::uint32_t(node.indices.size())));
    } else {
        for (const elu::SubMesh& s : node.submeshes) out.push_back(slice(s.first_index, s.index_count));
    }
    return out;
}

SpawnedModel spawn_model(engine::Commands& commands, ModelAssets& assets, std::string_view folder,
                         const std::shared_ptr<const elu::Model>& model,
                         const std::shared_ptr<const elu::Clip>&, engine::Transform transform) {
    SpawnedModel out;
    transform.scale *= 0.01f;
    out.root = commands
                   .spawn(transform, engine::GlobalTransform{transform.matrix()},
                          engine::Visibility::Inherited)
                   .id();
    std::unordered_map<std::string, Handle<Image>> cache;
    for (const elu::Node& node : model->nodes) {
        auto node_entity = commands.entity(out.root).spawn_child(
            engine::Name{node.name}, engine::Transform{}, engine::GlobalTransform{},
            engine::Visibility::Inherited);
        // With duplicate node names the first keeps the map entry; later ones still get their
        // entity and meshes.
        out.nodes.try_emplace(node.name, node_entity.id());
        std::vector<Mesh> meshes = build_mesh(*model, node);
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            StandardMaterial mat;
            mat.unlit = true;
            if (i < node.submeshes.size() && node.submeshes[i].material < model->materials.size()) {
                const elu::Material& m = model->materials[node.submeshes[i].material];
                mat = material_of(m, texture(assets, folder, m.texture, cache));
            }
            node_entity.spawn_child(
                engine::render::Mesh3d{assets.meshes.add(std::move(meshes[i]))},
                engine::render::MeshMaterial3d<StandardMaterial>{assets.materials.add(std::move(mat))},
                engine::Transform{}, engine::GlobalTransform{}, engine::Visibility::Inherited);
        }
    }
    return out;
}

}  // namespace vorl::links
