#pragma once
// The UI draw list: what the UI pass of the renderer draws, back to front, for one target.
// Everything is resolved on the CPU: positions in target pixels, colours linear with straight
// alpha, gradients baked into rows of colour ramps (interpolated in Oklab), nine-slices split
// into nine image commands. The renderer only rasterises.
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/style.hpp"

namespace engine::ui {

struct AtlasPage;  // text_atlas.hpp
struct GlyphQuad;  // text.hpp

// Maps box-local points (origin at the box centre, y down) to target pixels.
struct Affine2 {
    glm::vec2 x_axis{1, 0};
    glm::vec2 y_axis{0, 1};
    glm::vec2 translation{0, 0};

    glm::vec2 apply(glm::vec2 p) const { return x_axis * p.x + y_axis * p.y + translation; }
    Affine2 then(const Affine2& inner) const;  // this ∘ inner
    std::optional<Affine2> inverse() const;
    static Affine2 translate(glm::vec2 t) { return {{1, 0}, {0, 1}, t}; }
    static Affine2 scale_rotate(glm::vec2 scale, float radians);
    bool operator==(const Affine2&) const = default;
};

// Image ids at and above this value name pages of the glyph atlas.
inline constexpr ImageId kAtlasPageBase = ImageId(1) << 62;
// Fixed asset ids (bit 63 set) are images, not atlas pages.
inline constexpr bool is_atlas_page(ImageId id) {
    return id >= kAtlasPageBase && id < (ImageId(1) << 63);
}
inline constexpr ImageId atlas_page_image(uint32_t page) {
    return kAtlasPageBase + page;
}

enum class DrawKind : uint8_t {
    Box,       // a rounded box with fill, border and optional gradient or image
    Glyph,     // an atlas coverage quad tinted by `color`
    Material,  // a box drawn by a custom program
};

inline constexpr float kNoClip = std::numeric_limits<float>::infinity();

struct DrawCmd {
    DrawKind kind = DrawKind::Box;
    glm::vec2 size{0};          // box size in px
    Affine2 transform;          // box-local → target px
    glm::vec4 color{0};         // fill, image tint or glyph colour: linear, straight alpha
    glm::vec4 border_color{0};  // linear, straight alpha
    glm::vec4 border{0};        // widths: left, top, right, bottom (px)
    glm::vec4 radius{0};        // top-left, top-right, bottom-right, bottom-left (px)
    float blur = 0;             // soft edge of a shadow, px
    int32_t gradient = -1;      // row of DrawList::ramps, or -1
    // Linear: direction x, y (unit, y down), 1 / line length, 0. Radial: centre x, y
    // (box-local px), 1 / radius x, 1 / radius y.
    glm::vec4 gradient_params{0};
    bool radial = false;
    ImageId image = kWhiteImage;
    glm::vec2 uv_min{0}, uv_max{1};  // the image part shown; repeats `tiles` times
    glm::vec2 tiles{1, 1};
    glm::vec4 clip{-kNoClip, -kNoClip, kNoClip, kNoClip};  // target px: min x, min y, max x, max y
    uint32_t material = 0;                                 // DrawList::materials index + 1; 0 none
    uint32_t uniform_offset = 0, uniform_size = 0;         // bytes of DrawList::uniforms

    bool operator==(const DrawCmd&) const = default;
};

// A node drawn with a custom fragment program. The pass gives it `in vec2 uv` (0..1 over the
// box, (0, 0) top-left), `in vec2 box_size` (px) and a std140 block "Material" filled with the
// command's uniform bytes; it writes `out vec4 out_color` (linear, straight alpha).
struct MaterialSource {
    std::string label;
    std::string fragment;
    bool operator==(const MaterialSource&) const = default;
};

inline constexpr int kRampWidth = 512;

struct DrawList {
    glm::vec2 target_size{0};  // physical px
    std::vector<DrawCmd> cmds;
    std::vector<glm::vec4> ramps;  // kRampWidth texels per gradient, linear straight alpha
    std::vector<MaterialSource> materials;
    std::vector<uint8_t> uniforms;
    // The glyph atlas pages the glyph commands sample; the pass uploads dirty pages and clears
    // their flag.
    std::vector<AtlasPage>* atlas_pages = nullptr;

    void clear();
    int ramp_count() const { return int(ramps.size() / kRampWidth); }
    // The same commands with the same ramps, programs and uniforms (the pages not compared).
    bool operator==(const DrawList& o) const {
        return target_size == o.target_size && cmds == o.cmds && ramps == o.ramps &&
               materials == o.materials && uniforms == o.uniforms;
    }
};

// ---- colour --------------------------------------------------------------------------------

struct Oklab {
    float l = 0, a = 0, b = 0;
};
Oklab linear_to_oklab(glm::vec3 rgb);
glm::vec3 oklab_to_linear(Oklab lab);

// Stops with their positions resolved to 0..1 along a line of `length` px: autos spread evenly,
// positions never decrease (equal positions make a hard stop).
struct ResolvedStop {
    glm::vec4 color;  // linear, straight alpha
    float position;
    float hint;
};
std::vector<ResolvedStop> resolve_stops(std::span<const ColorStop> stops, float length,
                                        float scale);
// Samples the stops at t (0..1) in premultiplied Oklab.
glm::vec4 sample_stops(std::span<const ResolvedStop> stops, float t);

// ---- building ------------------------------------------------------------------------------

// Everything about one node the builder needs, in physical px.
struct NodeBox {
    glm::vec2 size{0};
    Affine2 transform;  // box-local (origin at its centre) → target px
    Edges border;       // widths
    glm::vec4 clip{-kNoClip, -kNoClip, kNoClip, kNoClip};
    float scale = 1;  // UI scale: logical → physical px
};

// Pixel size of an image by id; {0, 0} when unknown (drawn as white then).
using ImageSizeFn = std::function<glm::vec2(ImageId)>;

// Corner radii in px for a node of that size, limited so that opposite corners fit.
glm::vec4 resolve_radius(const BorderRadius& r, glm::vec2 size, float scale);

class DrawListBuilder {
public:
    explicit DrawListBuilder(DrawList& list) : list_(list) {}

    void shadows(const NodeBox& box, const BoxShadow& shadow, glm::vec4 radius);
    void background(const NodeBox& box, const BackgroundColor& bg, glm::vec4 radius);
    void gradients(const NodeBox& box, const BackgroundGradient& g, glm::vec4 radius);
    void image(const NodeBox& box, const ImageNode& img, glm::vec2 image_size, glm::vec4 radius);
    void border(const NodeBox& box, const BorderColor& color, glm::vec4 radius);
    // Glyph quads in logical px relative to `origin_px` (the content box's top-left, box-local).
    void glyphs(const NodeBox& box, glm::vec2 origin_px, std::span<const GlyphQuad> quads);
    void material(const NodeBox& box, const MaterialSource& source,
                  std::span<const uint8_t> uniforms, glm::vec4 radius);

    // Whole node, in the standard order: shadows, background, gradients, image, border.
    struct NodeLook {
        const BackgroundColor* background = nullptr;
        const BorderColor* border_color = nullptr;
        const BorderRadius* radius = nullptr;
        const BoxShadow* shadow = nullptr;
        const BackgroundGradient* gradient = nullptr;
        const ImageNode* image = nullptr;
    };
    void node(const NodeBox& box, const NodeLook& look, const ImageSizeFn& image_size);

private:
    int bake(const std::vector<ResolvedStop>& stops);
    DrawCmd base(const NodeBox& box, glm::vec4 radius) const;
    // Colours repeat (every glyph of a text, rows of cells): the last few conversions are kept.
    glm::vec4 linear(const Color& c);

    DrawList& list_;
    Color memo_color_[4];
    glm::vec4 memo_linear_[4];
    bool memo_used_[4] = {false, false, false, false};
    int memo_next_ = 0;
};

// The transform of a node: parent's (box-local of the parent → target) composed with the
// offset of the node's centre from the parent's centre and its own UiTransform.
Affine2 node_transform(const Affine2& parent, glm::vec2 parent_size, const Layout& layout,
                       const UiTransform* own, float scale);

// Axis-aligned bounds of a transformed box, intersected with a clip rect.
glm::vec4 clip_of(const Affine2& transform, glm::vec2 min, glm::vec2 max, glm::vec4 parent_clip);

}  // namespace engine::ui
