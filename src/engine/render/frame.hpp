#pragma once
// What the renderer draws in one frame: cameras, draw items and lights. A plain description,
// filled by the ECS extraction (or by hand in tests and tools) and handed to Renderer::render.
// Its records compare by value: a frame can be told from the one drawn before it.
#include <cstdint>
#include <glm/glm.hpp>
#include <numbers>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/image/image.hpp"

namespace engine::render {

// Renderer-side objects, made and destroyed through the Renderer. 0 is "none".
enum class MeshId : uint32_t { None = 0 };
enum class TextureId : uint32_t { None = 0 };
enum class ShaderId : uint32_t { None = 0 };

// How a surface's colour meets what is behind it.
enum class AlphaMode : uint8_t {
    Opaque,
    Mask,           // opaque, fragments with alpha below the cut-off discarded
    Blend,          // straight alpha: src * a + dst * (1 - a)
    Premultiplied,  // the colour is premultiplied: src + dst * (1 - a)
    Add,            // src * a added to dst (drawn premultiplied with an output alpha of 0)
};
inline bool is_transparent(AlphaMode m) {
    return m >= AlphaMode::Blend;
}

enum class CullMode : uint8_t { Back, Front, None };

// A texture with the sampler to read it with; no sampler: the image's own.
struct TextureBinding {
    TextureId texture = TextureId::None;
    std::optional<image::Sampler> sampler;

    bool operator==(const TextureBinding&) const = default;
};

// How the standard material draws: metallic-roughness, or unlit. Colours are linear RGBA.
struct StandardSurface {
    glm::vec4 base_color{1.0f};
    TextureBinding base_color_texture;           // sRGB image; none: white
    glm::vec4 emissive{0.0f, 0.0f, 0.0f, 1.0f};  // linear RGB in nits; alpha 1: exposed
    TextureBinding emissive_texture;
    float metallic = 0.0f;
    float perceptual_roughness = 0.5f;
    float reflectance = 0.5f;
    bool unlit = false;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5f;       // for AlphaMode::Mask
    bool double_sided = false;       // lights back faces with the normal flipped
    CullMode cull = CullMode::Back;  // double-sided surfaces draw both faces whatever this says
    bool fog_enabled = true;
    float depth_bias = 0.0f;    // positive pulls the surface towards the camera
    bool vertex_colors = true;  // multiply by the mesh's colours when it has them

    bool operator==(const StandardSurface&) const = default;
};

// A surface with its own fragment program (see ShaderDesc): its std140 block "Material"
// as bytes, its textures in the order the shader names them, its own blend and cull state.
struct CustomSurface {
    ShaderId shader = ShaderId::None;
    std::vector<uint8_t> uniforms;
    std::vector<TextureBinding> textures;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    CullMode cull = CullMode::Back;
    bool depth_write = true;  // transparent modes never write depth
    float depth_bias = 0.0f;
    // #defines the program is built with (one variant per distinct list).
    std::vector<std::string> defines;
    // Lightmapped: only point lights that may light lightmapped surfaces reach it.
    bool lightmapped = false;

    bool operator==(const CustomSurface&) const = default;
};

using Surface = std::variant<StandardSurface, CustomSurface>;

struct DrawItem {
    MeshId mesh = MeshId::None;
    Surface material;
    glm::mat4 transform{1.0f};  // world from mesh
    uint64_t layers = 1;        // render-layer bits; drawn by cameras sharing one
    bool frustum_culling = true;
    // Skinned: world-space joint matrices (joint's global transform times its inverse bind
    // pose), indexed by the mesh's joint indices; the transform is then not used.
    std::vector<glm::mat4> joint_matrices;

    bool operator==(const DrawItem&) const = default;
};

struct PointLightItem {
    glm::vec3 position{0.0f};
    glm::vec3 color{1.0f};         // linear RGB
    float intensity = 1000000.0f;  // lumens
    float range = 20.0f;
    float radius = 0.0f;
    bool affects_lightmapped = true;  // lights lightmapped surfaces (the map shader reads it)

    bool operator==(const PointLightItem&) const = default;
};

struct DirectionalLightItem {
    glm::vec3 direction{0.0f, -1.0f, 0.0f};  // the way the light travels
    glm::vec3 color{1.0f};
    float illuminance = 10000.0f;  // lux

    bool operator==(const DirectionalLightItem&) const = default;
};

struct AmbientLight {
    glm::vec3 color{1.0f};
    float brightness = 80.0f;  // cd/m^2
    bool affects_lightmapped = true;

    bool operator==(const AmbientLight&) const = default;
};

struct Perspective {
    float fov_y = std::numbers::pi_v<float> / 4.0f;  // radians
    float near = 0.1f;
    float far = 1000.0f;

    bool operator==(const Perspective&) const = default;
};
struct Orthographic {
    // Visible height in world units; 0: one unit per pixel of the viewport.
    float height = 0.0f;
    float scale = 1.0f;
    float near = 0.0f;
    float far = 1000.0f;

    bool operator==(const Orthographic&) const = default;
};
using Projection = std::variant<Perspective, Orthographic>;

enum class FogFalloff : uint8_t { Linear, Exponential, ExponentialSquared };
struct Fog {
    glm::vec4 color{1.0f};  // linear RGBA; alpha scales the fog's strength
    FogFalloff falloff = FogFalloff::Linear;
    float start = 0.0f, end = 100.0f;  // Linear
    float density = 0.1f;              // Exponential, ExponentialSquared

    bool operator==(const Fog&) const = default;
};

enum class Tonemapping : uint8_t {
    None,
    Reinhard,
    ReinhardLuminance,
    AcesFitted,
    AgX,
    TonyMcMapface,
    BlenderFilmic,
    KhronosPbrNeutral,
};

struct ColorGrading {
    float exposure = 0.0f;  // EV added to the camera's exposure
    float saturation = 1.0f;

    bool operator==(const ColorGrading&) const = default;
};

enum class BloomComposite : uint8_t { EnergyConserving, Additive };
struct Bloom {
    float intensity = 0.15f;
    float low_frequency_boost = 0.7f;
    float low_frequency_boost_curvature = 0.95f;
    float high_pass_frequency = 1.0f;
    float threshold = 0.0f;  // prefilter: colours below it do not bloom
    float threshold_softness = 0.0f;
    BloomComposite composite = BloomComposite::EnergyConserving;
    uint32_t max_mip_dimension = 512;

    bool operator==(const Bloom&) const = default;
};

// Colour fringes towards the edges, before tonemapping.
struct ChromaticAberration {
    float intensity = 0.02f;  // largest shift, in picture widths
    // The most taps along a pixel's line to the centre; a shorter line takes one a texel, at
    // least two.
    uint32_t max_samples = 8;

    bool operator==(const ChromaticAberration&) const = default;
};

// Darkens towards `color` from `radius` (a fraction of the way from the centre to a corner)
// outwards, over 1 / `smoothness` of that way; `roundness` 1 is round on screen, 0 follows the
// picture's shape.
struct Vignette {
    float intensity = 1.0f;
    float radius = 0.75f;
    float smoothness = 5.0f;
    float roundness = 1.0f;
    glm::vec2 center{0.5f, 0.5f};
    float edge_compensation = 1.0f;  // accepted; the falloff above needs none
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};

    bool operator==(const Vignette&) const = default;
};

// Contrast-adaptive sharpening on the tonemapped picture.
struct ContrastAdaptiveSharpening {
    bool enabled = true;
    float sharpening_strength = 0.6f;  // 0 to 1
    bool denoise = false;

    bool operator==(const ContrastAdaptiveSharpening&) const = default;
};

enum class SmaaPreset : uint8_t { Low, Medium, High, Ultra };
// Morphological anti-aliasing; drawn by the same edge blend as FXAA.
struct Smaa {
    SmaaPreset preset = SmaaPreset::High;

    bool operator==(const Smaa&) const = default;
};

// A full-screen pass after the scene and before bloom, on linear colours: its program reads
// `screen` at `uv` ((0, 0) top-left) and its std140 block "Params".
struct FullscreenPass {
    ShaderId shader = ShaderId::None;
    std::vector<uint8_t> uniforms;
    // #defines of its program variant (one per distinct list): a software rasteriser runs the
    // branches a pixel does not take, so a pass leaves out in advance what no pixel would run.
    std::vector<std::string> defines;

    bool operator==(const FullscreenPass&) const = default;
};

struct Viewport {
    glm::uvec2 position{0};  // physical pixels from the target's top-left corner
    glm::uvec2 size{0};

    bool operator==(const Viewport&) const = default;
};

struct CameraView {
    glm::mat4 transform{1.0f};  // world from camera; the camera looks along -Z with +Y up
    Projection projection = Perspective{};
    int order = 0;  // lower orders draw first
    bool active = true;
    // Clear colour: none uses the frame's default; `clear` false draws over what is there.
    std::optional<glm::vec4> clear_color;
    bool clear = true;
    TextureId target = TextureId::None;  // None: the window
    std::optional<Viewport> viewport;
    uint64_t layers = 1;
    float exposure_ev100 = 9.7f;  // the physical camera's exposure value
    AmbientLight ambient;
    std::optional<Fog> fog;
    bool hdr = false;
    Tonemapping tonemapping = Tonemapping::None;
    ColorGrading grading;
    std::optional<Bloom> bloom;
    uint32_t msaa = 4;  // 1, 2 or 4
    bool fxaa = false;
    std::optional<Smaa> smaa;
    std::optional<ChromaticAberration> chromatic_aberration;
    std::optional<Vignette> vignette;
    std::optional<ContrastAdaptiveSharpening> sharpening;
    std::vector<FullscreenPass> passes;

    bool operator==(const CameraView&) const = default;
};

struct Frame {
    std::vector<CameraView> cameras;
    std::vector<DrawItem> items;
    std::vector<PointLightItem> point_lights;
    std::vector<DirectionalLightItem> directional_lights;
    glm::vec4 clear_color{0.169f, 0.169f, 0.169f, 1.0f};  // linear
    glm::uvec2 window_size{0};                            // physical pixels; 0: no window

    bool operator==(const Frame&) const = default;
};

// Exposure multiplier of an EV100 value.
inline float exposure_from_ev100(float ev100) {
    return 1.0f / (std::exp2(ev100) * 1.2f);
}

}  // namespace engine::render
