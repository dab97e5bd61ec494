// Standard materials from model material records, with their textures.
#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/log.hpp"
#include "glue/glue.hpp"
#include "glue/image.hpp"
#include "model/model.hpp"

namespace vorl::model {

namespace {

using engine::render::AlphaMode;
using engine::render::CullMode;

// The texture of a material record, read and decoded once per build; an empty handle when the
// texture is missing or does not decode (the material then shows its colour alone).
Handle<Image> texture(BuildContext& ctx, engine::Assets<Image>& images, std::string_view folder,
                      std::string_view name) {
    if (name.empty()) return {};
    // The folder is part of the key because the same texture name can resolve to different files
    // from different folders.
    const std::string key = std::string(folder) + "|" + std::string(name);
    if (auto it = ctx.textures.find(key); it != ctx.textures.end()) return it->second;

    Handle<Image> handle;
    const auto path = glue::resolve_archive_path(ctx.index, ctx.names, folder, name);
    if (!path) {
        engine::warn("model", folder, name, ": texture not found");
    } else if (auto bytes = pex::read(ctx.index, *path); !bytes) {
        engine::warn("model", bytes.error().text);
    } else {
        const std::size_t dot = path->rfind('.');
        // A path without a dot gives an empty extension, since adding 1 to npos would wrap to 0
        // and pass the whole path.
        const std::string_view ext =
            dot == std::string::npos ? std::string_view() : std::string_view(*path).substr(dot + 1);
        if (auto image = glue::decode_image_bytes(*bytes, ext, true, ctx.options.sampler, *path))
            handle = images.add(std::move(*image));
    }
    // Failures are stored too, as an empty handle, so a missing texture is searched for and warned
    // about once per context instead of for each material.
    ctx.textures.emplace(key, handle);
    return handle;
}

// Blinn-Phong exponent to perceptual roughness; no exponent is fully rough.
float roughness_of(float shininess) {
    // The negated test also sends NaN to fully rough.
    if (!(shininess > 0.0f)) return 1.0f;
    // An exponent of 6 gives sqrt(2 / 8) = 0.5 and 30 gives 0.25. The lower clamp takes over a
    // little above 250.
    return std::clamp(std::sqrt(2.0f / (shininess + 2.0f)), 0.089f, 1.0f);
}

}  // namespace

// Builds the cache key from the values that shape a material. Floats are kept as bit patterns, so
// only exactly equal numbers match. Context options are not in the key: materials already cached
// keep the options they were made with.
MaterialKey material_key(const elu::Material* record, const std::string& folder, glm::vec3 tint) {
    MaterialKey key;
    key.record = record;
    key.numbers[9] = std::bit_cast<std::uint32_t>(tint.r);
    key.numbers[10] = std::bit_cast<std::uint32_t>(tint.g);
    key.numbers[11] = std::bit_cast<std::uint32_t>(tint.b);
    const elu::Material* r = record;
    // Without a record the material depends on the tint alone, so folder and texture stay unset.
    if (!r) return key;
    key.folder = folder;
    key.texture = r->texture;
    const float numbers[] = {r->diffuse.r,  r->diffuse.g,  r->diffuse.b,
                             r->diffuse.a,  r->emissive.r, r->emissive.g,
                             r->emissive.b, r->specular,   r->shininess};
    // Fills entries 0 to 8; the tint already holds 9 to 11, so another number here needs those
    // moved.
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        key.numbers[i] = std::bit_cast<std::uint32_t>(numbers[i]);
    key.alpha_ref = r->alpha_ref;
    key.two_sided = r->two_sided;
    key.additive = r->additive;
    return key;
}

BuildContext make_context(const pex::Index& index, std::string folder) {
    BuildContext ctx;
    ctx.index = index;
    ctx.names = view::file_name_index(index, "model/");
    ctx.folder = std::move(folder);
    return ctx;
}

Handle<StandardMaterial> elu_material(const elu::Material& record, std::string_view folder,
                                      BuildContext& ctx, engine::Assets<Image>& images,
                                      engine::Assets<StandardMaterial>& materials, glm::vec3 tint) {
    StandardMaterial m;
    // The tint scales the colour only; alpha stays the record's.
    m.base_color = glm::vec4(glm::vec3(record.diffuse) * tint, record.diffuse.a);
    m.base_color_texture = texture(ctx, images, folder, record.texture);
    m.emissive = glm::vec4(record.emissive, 1.0f);
    m.perceptual_roughness = roughness_of(record.shininess);
    // Specular is held to 0..1 and then halved, so reflectance never exceeds 0.5.
    m.reflectance = std::clamp(record.specular, 0.0f, 1.0f) * 0.5f;
    m.unlit = ctx.options.unlit;
    m.fog_enabled = ctx.options.fog;
    // Additive wins over alpha_ref, so a record with both is blended and gets no cutoff. An
    // alpha_ref of 128 alone masks at about 0.502.
    if (record.additive) {
        m.alpha_mode = AlphaMode::Add;
    } else if (record.alpha_ref > 0) {
        m.alpha_mode = AlphaMode::Mask;
        m.alpha_cutoff = static_cast<float>(record.alpha_ref) / 255.0f;
    }
    if (record.two_sided) {
        m.double_sided = true;
        m.cull_mode = CullMode::None;
    }
    // Adds a new material on each call; sharing happens only through the cache in add_mesh_asset.
    return materials.add(std::move(m));
}

PartHandles add_mesh_asset(MeshPart part, BuildContext& ctx, engine::Assets<Mesh>& meshes,
                           engine::Assets<Image>& images,
                           engine::Assets<StandardMaterial>& materials) {
    PartHandles out;
    out.mesh = meshes.add(std::move(part.mesh));
    // Uses the context's current folder, so the caller must set it before adding parts, as
    // spawn_model does. Moving the mesh out above leaves the part's record and tint usable.
    MaterialKey key = material_key(part.material, ctx.folder, part.tint);
    if (auto it = ctx.materials.find(key); it != ctx.materials.end()) {
        out.material = it->second;
        return out;
    }
    if (part.material) {
        out.material = elu_material(*part.material, ctx.folder, ctx, images, materials, part.tint);
    } else {
        StandardMaterial plain;
        plain.base_color = glm::vec4(part.tint, 1.0f);
        plain.unlit = ctx.options.unlit;
        plain.fog_enabled = ctx.options.fog;
        out.material = materials.add(std::move(plain));
    }
    ctx.materials.emplace(std::move(key), out.material);
    return out;
}

}  // namespace vorl::model
