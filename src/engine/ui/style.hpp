#pragma once
// How a UI node looks: colours, corners, shadows, gradients, images and its 2-D transform.
// Plain data; the UI plugin uses these structs as components, and the draw list builder reads
// them. Lengths are logical pixels unless a Val says percent.
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/layout.hpp"

namespace engine::ui {

// A colour with alpha in a colour space: sRGB (gamma-encoded, as designers write them) or
// linear. Two colours are equal only in the same space with the same components.
struct Color {
    enum class Space : uint8_t { Srgb, Linear };
    Space space = Space::Srgb;
    float r = 1, g = 1, b = 1, a = 1;

    static constexpr Color srgb(float r, float g, float b, float a = 1) {
        return {Space::Srgb, r, g, b, a};
    }
    static constexpr Color linear(float r, float g, float b, float a = 1) {
        return {Space::Linear, r, g, b, a};
    }
    static constexpr Color srgb_u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {Space::Srgb, r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    Color with_alpha(float alpha) const {
        Color c = *this;
        c.a = alpha;
        return c;
    }
    // Linear RGB with straight alpha.
    glm::vec4 to_linear() const;
    // The four components as stored, in the colour's own space.
    constexpr glm::vec4 rgba() const { return {r, g, b, a}; }
    bool operator==(const Color&) const = default;
};

inline constexpr Color kWhite = Color::srgb(1, 1, 1, 1);
inline constexpr Color kBlack = Color::srgb(0, 0, 0, 1);
inline constexpr Color kTransparent = Color::linear(0, 0, 0, 0);

float srgb_to_linear(float c);
float linear_to_srgb(float c);

struct BackgroundColor {
    Color color = kTransparent;
    bool operator==(const BackgroundColor&) const = default;
};

// A colour per side; most borders use one colour on all four.
struct BorderColor {
    Color left = kTransparent, right = kTransparent, top = kTransparent, bottom = kTransparent;

    static constexpr BorderColor all(Color c) { return {c, c, c, c}; }
    bool operator==(const BorderColor&) const = default;
};

// Corner radii; a percent is of the node's smaller side.
struct BorderRadius {
    Val top_left = px(0), top_right = px(0), bottom_right = px(0), bottom_left = px(0);

    static constexpr BorderRadius all(Val v) { return {v, v, v, v}; }
    bool operator==(const BorderRadius&) const = default;
};

struct ShadowStyle {
    Color color = Color::srgb(0, 0, 0, 0.5f);
    Val x_offset = px(0), y_offset = px(0);
    Val spread_radius = px(0);  // grows the shadow's box on every side
    Val blur_radius = px(0);    // softness of its edge
    bool operator==(const ShadowStyle&) const = default;
};

// Drawn beneath the node, first shadow at the bottom.
struct BoxShadow {
    std::vector<ShadowStyle> shadows;
    bool operator==(const BoxShadow&) const = default;
};

// A colour stop: position along the gradient (percent, px, or auto for evenly spread), and the
// hint: where between this stop and the next the colours are half mixed (0.5 is linear).
struct ColorStop {
    Color color;
    Val point = Auto;
    float hint = 0.5f;
    bool operator==(const ColorStop&) const = default;
};

// A linear gradient at an angle in radians: 0 runs to the top, π/2 to the right, π down.
struct LinearGradient {
    float angle = 3.14159265f;
    std::vector<ColorStop> stops;
    bool operator==(const LinearGradient&) const = default;
};

enum class RadialSize : uint8_t { ClosestCorner, FarthestCorner, Explicit };

// A radial gradient centred at `center` (percent of the node, or px from its top-left). Its
// 100 % lies on the closest or farthest corner (a circle, or with `ellipse` an ellipse of the
// node's aspect through that corner), or at the explicit radii.
struct RadialGradient {
    Val center_x = percent(50), center_y = percent(50);
    RadialSize size = RadialSize::FarthestCorner;
    bool ellipse = false;
    Val radius_x = percent(50), radius_y = percent(50);  // Explicit only; percent of w / h
    std::vector<ColorStop> stops;
    bool operator==(const RadialGradient&) const = default;
};

struct Gradient {
    enum class Kind : uint8_t { Linear, Radial };
    Kind kind = Kind::Linear;
    LinearGradient linear;
    RadialGradient radial;

    static Gradient of(LinearGradient g) { return {Kind::Linear, std::move(g), {}}; }
    static Gradient of(RadialGradient g) { return {Kind::Radial, {}, std::move(g)}; }
    bool operator==(const Gradient&) const = default;
};

// Drawn over the background colour, in order.
struct BackgroundGradient {
    std::vector<Gradient> gradients;
    bool operator==(const BackgroundGradient&) const = default;
};

// Images are referred to by id; 0 is the white 1 × 1 image.
using ImageId = uint64_t;
inline constexpr ImageId kWhiteImage = 0;

enum class SliceScale : uint8_t { Stretch, Tile };

// Nine-slice: insets in image pixels; corners keep their aspect, drawn at most `max_corner_scale`
// times their image size; edges and centre stretch or tile.
struct TextureSlicer {
    float left = 0, right = 0, top = 0, bottom = 0;
    SliceScale center_scale_mode = SliceScale::Stretch;
    SliceScale sides_scale_mode = SliceScale::Stretch;
    float stretch_value = 1.0f;  // tile size factor when tiling
    float max_corner_scale = 1.0f;
    bool operator==(const TextureSlicer&) const = default;
};

struct ImageRect {
    float x = 0, y = 0, width = 0, height = 0;  // image pixels
    bool operator==(const ImageRect&) const = default;
};

enum class ImageMode : uint8_t { Auto, Stretch, Sliced, Tiled };

struct ImageNode {
    ImageId image = kWhiteImage;
    Color color = kWhite;  // tint
    bool flip_x = false, flip_y = false;
    std::optional<ImageRect> rect;  // part of a sheet to show
    ImageMode mode = ImageMode::Auto;
    TextureSlicer slicer;               // Sliced
    bool tile_x = true, tile_y = true;  // Tiled
    float stretch_value = 1.0f;         // Tiled: tile size factor
    bool operator==(const ImageNode&) const = default;
};

// A 2-D transform about the node's centre; children inherit it. Translation in px or percent of
// the node's own size.
struct UiTransform {
    Val translation_x = px(0), translation_y = px(0);
    glm::vec2 scale{1.0f, 1.0f};
    float rotation = 0.0f;  // radians, clockwise on screen
    bool operator==(const UiTransform&) const = default;
};

// Stacking: a local z-index orders siblings; a global z-index lifts a node and its subtree
// above (or below) every local stack.
struct ZIndex {
    int32_t value = 0;
    bool operator==(const ZIndex&) const = default;
};
struct GlobalZIndex {
    int32_t value = 0;
    bool operator==(const GlobalZIndex&) const = default;
};

}  // namespace engine::ui
