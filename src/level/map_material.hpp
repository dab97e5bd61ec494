#pragma once
// The material of map surfaces: diffuse texture times lightmap in gamma space, as fixed-function
// texture stages combine them, plus the point lights that may light lightmapped surfaces and
// the camera's fog. The shader is "embedded://vorl/map.glsl".
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/render/render.hpp"
#include "map/map.hpp"

namespace vorl::level {

// What pipelines a material shares: materials with equal keys draw with the same state.
struct MapMaterialKey {
    bool two_sided = false;
    friend bool operator==(MapMaterialKey, MapMaterialKey) = default;
};

struct MapMaterial {
    // x: alpha cut-off; y: lightmap scale; z: additive (1.0) or not (0.0); w: always 0.0.
    glm::vec4 params{0.0f};
    // Both non-sRGB, so the shader sees the stored values; each is sampled with its own sampler.
    engine::Handle<engine::render::Image> diffuse_texture;
    engine::Handle<engine::render::Image> lightmap_texture;
    // Opaque, Blend or Add only. (The renderer asks for the mode through alpha_mode(), so the
    // field has a name of its own.)
    engine::render::AlphaMode alpha = engine::render::AlphaMode::Opaque;
    bool two_sided = false;

    MapMaterialKey key() const { return {two_sided}; }

    // What the renderer asks of a material type.
    static engine::render::ShaderDesc shader();
    std::vector<std::uint8_t> uniforms() const;
    std::vector<engine::render::MaterialTexture> textures() const;
    engine::render::AlphaMode alpha_mode() const { return alpha; }
    // Two-sided surfaces draw both faces; others keep the default culling of back faces.
    engine::render::CullMode cull() const {
        return key().two_sided ? engine::render::CullMode::None : engine::render::CullMode::Back;
    }
    // The alpha test only where there is a cut-off, the additive path only where additive; lit
    // only by lights for lightmapped surfaces.
    std::vector<std::string> shader_defs() const {
        std::vector<std::string> defines;
        if (params.x > 0.0f) defines.emplace_back("ALPHA_TEST");
        if (params.z > 0.5f) defines.emplace_back("ADDITIVE");
        return defines;
    }
    bool lightmapped() const { return true; }
};

inline constexpr const char* kMapShaderPath = "embedded://vorl/map.glsl";

// The material of one map material drawn with one lightmap page: the flags give the alpha
// cut-off (USEALPHATEST), the additive flag and blend mode (ADDITIVE wins over USEOPACITY) and
// the two-sided key; `lightmap_scale` is 4 with a lightmap page, 1 without.
MapMaterial make_map_material(const map::Material& flags, float lightmap_scale);

// Registers the shader text under kMapShaderPath (twice is harmless).
void register_map_shader();

}  // namespace vorl::level
