/*
 * Translates a map material's flags into shader parameters and blend state, and hands the renderer
 * the shader description, uniform bytes and textures.
 */
#include "level/map_material.hpp"

#include <cstring>

#include "engine/embedded.hpp"

void vorl_level_embed_map_shader();  // generated from map.glsl

namespace vorl::level {

using engine::render::AlphaMode;

engine::render::ShaderDesc MapMaterial::shader() {
    engine::render::ShaderDesc d;
    d.label = "MapMaterial";
    d.fragment = kMapShaderPath;
    d.textures = {"diffuse_texture", "lightmap_texture"};
    return d;
}

// The bytes are params as laid out in memory, so a change to that field must be matched in the
// shader.
std::vector<std::uint8_t> MapMaterial::uniforms() const {
    std::vector<std::uint8_t> bytes(sizeof params);
    std::memcpy(bytes.data(), &params, sizeof params);
    return bytes;
}

// Same order as the names in shader(): diffuse first, then lightmap.
std::vector<engine::render::MaterialTexture> MapMaterial::textures() const {
    return {{diffuse_texture, std::nullopt}, {lightmap_texture, std::nullopt}};
}

MapMaterial make_map_material(const map::Material& flags, float lightmap_scale) {
    MapMaterial m;
    m.params = {flags.use_alpha_test ? 0.5f : 0.0f, lightmap_scale, flags.additive ? 1.0f : 0.0f,
                0.0f};
    m.alpha = flags.additive      ? AlphaMode::Add
              : flags.use_opacity ? AlphaMode::Blend
                                  : AlphaMode::Opaque;
    m.two_sided = flags.two_sided;
    return m;
}

void register_map_shader() {
    // An empty lookup means the text is not registered yet; later calls do nothing.
    if (engine::embedded::find(kMapShaderPath).empty()) vorl_level_embed_map_shader();
}

}  // namespace vorl::level
