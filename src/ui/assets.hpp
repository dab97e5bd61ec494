#pragma once
// The toolkit's fixed assets: the palette, the font handles, the computed slice images and
// patterns, each under a fixed id so that screens name them without a path.
#include <array>
#include <cstdint>

#include "engine/asset.hpp"
#include "engine/image/image.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"

namespace vorl::ui {

using engine::ui::Color;
using engine::ui::ImageId;

// ---- palette: sRGB with alpha --------------------------------------------------------------

inline constexpr Color ACCENT = Color::srgb(1.0f, 0.416f, 0.122f, 1.0f);
inline constexpr Color CARD = Color::srgb(0.133f, 0.145f, 0.169f, 1.0f);
inline constexpr Color PANEL = Color::srgb(0.086f, 0.094f, 0.11f, 0.94f);
inline constexpr Color TEXT_LIGHT = Color::srgb(0.914f, 0.906f, 0.886f, 1.0f);
inline constexpr Color TEXT_DIM = Color::srgb(0.839f, 0.843f, 0.855f, 1.0f);
inline constexpr Color TEXT_DARK = Color::srgb(0.078f, 0.031f, 0.012f, 1.0f);
inline constexpr Color SEG_OFF = Color::srgb(0.165f, 0.176f, 0.2f, 1.0f);

// Componentwise a + (b - a) × t of the sRGB components and alpha.
constexpr Color mix(Color a, Color b, float t) {
    return Color::srgb(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                       a.a + (b.a - a.a) * t);
}

// ---- fonts ----------------------------------------------------------------------------------

using FontHandle = engine::Handle<engine::ui::Font>;

// The default font's id is the one text falls back to when it names no font.
inline const FontHandle FONT_DEFAULT = engine::ui::font_handle(engine::ui::DEFAULT_FONT);
inline const FontHandle FONT_BOLD = engine::ui::font_handle(engine::ui::FONT_BOLD);
inline const FontHandle FONT_SEMIBOLD = engine::ui::font_handle(engine::ui::FONT_SEMIBOLD);
inline const FontHandle FONT_DISPLAY = engine::ui::font_handle(engine::ui::FONT_THIN);
inline const FontHandle FONT_MONO = engine::ui::font_handle(engine::ui::FONT_MONO);

// ---- images ---------------------------------------------------------------------------------

using Image = engine::image::Image;

// Numbered as the builders pass them.
enum class SliceShape : std::uint8_t {
    Notch = 0,       // bottom-right corner cut at 45 degrees
    TwoCorners = 1,  // top-left and bottom-right corners cut
    Slant = 2,       // parallelogram: the top edge shifted right by the cut
};

// The nine sizes: logical pixels of the cut as drawn on screen.
inline constexpr std::array<std::uint8_t, 9> SLICE_SIZES = {4, 6, 8, 10, 12, 14, 16, 18, 20};

constexpr ImageId fixed_image(std::uint64_t n) {
    return engine::AssetId<Image>::fixed(n).value;
}

// The image of a shape and a size; its id ends in the shape number + 1 and the size (hex).
constexpr ImageId slice_image(SliceShape shape, std::uint8_t size) {
    return fixed_image(0x5a1ce0000000ull | (std::uint64_t(shape) + 1) << 8 | size);
}

inline constexpr ImageId HATCH = fixed_image(0x2b8e5a0c7d41ull);
inline constexpr ImageId STRIPES = fixed_image(0x8d3f6c215e9aull);
inline constexpr ImageId DITHER = fixed_image(0x4e1b9d07a3c6ull);

// Image width and height in pixels, and the cut in image pixels (4 × size). Drawn as a
// nine-slice whose corners are scaled by at most 0.25, the cut shows as `size` logical pixels.
struct SliceGeometry {
    std::uint32_t width = 0, height = 0, cut = 0;
};
SliceGeometry slice_geometry(SliceShape shape, std::uint32_t size);

// White pixels whose alpha is the shape's coverage, 16 samples a pixel.
Image make_slice_image(SliceShape shape, std::uint32_t size);
// 8 × 8: white where (column - row) mod 8 < 4, else transparent.
Image make_hatch();
// 8 × 8 ordered dither: white, its alpha the Bayer level in 16 steps (0 to 15 of 255), a faint
// grain that lets what lies beneath show through (blended in linear light it shows brighter
// than its alpha suggests).
Image make_dither();
// 28 × 28: accent orange where (column - row) mod 28 < 14, else near-black.
Image make_stripes();

// Stores the 27 slice images and the three patterns under their fixed ids.
void insert_images(engine::Assets<Image>& images);

}  // namespace vorl::ui
