/*
 * Computes the toolkit's slice shapes and patterns as RGBA pixels in memory. Each maker starts
 * from a transparent image and writes single pixels into it; the slice maker takes its dimensions
 * from the geometry function and its alpha from sampling the shape test. The last function runs
 * all the makers and stores their results under the fixed ids by which the builders name them.
 */
#include "ui/assets.hpp"

namespace vorl::ui {

namespace {

// One mip level: the cut's anti-aliasing lives in the edge pixels and must not be filtered away.
engine::image::Sampler image_sampler() {
    engine::image::Sampler s;
    s.mipmaps = false;
    return s;
}

Image blank(std::uint32_t width, std::uint32_t height) {
    Image im;
    im.width = width;
    im.height = height;
    im.srgb = true;
    im.pixels.assign(std::size_t(width) * height * 4, 0);
    im.sampler = image_sampler();
    return im;
}

// Rows follow one another from the top, 4 bytes a pixel. There is no bounds check: x and y must
// lie inside the image.
void put(Image& im, std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g,
         std::uint8_t b, std::uint8_t a) {
    std::uint8_t* p = im.pixels.data() + (std::size_t(y) * im.width + x) * 4;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// The comparisons include equality: a sample exactly on a cut counts as inside.
bool inside(SliceShape shape, float x, float y, float w, float h, float c) {
    switch (shape) {
        case SliceShape::Notch:
            return x + y <= w + h - c;
        case SliceShape::TwoCorners:
            return c <= x + y && x + y <= w + h - c;
        case SliceShape::Slant:
            // The left bound slides from c at the top to 0 at the bottom, the right one from w to
            // w - c.
            return (1.0f - y / h) * c <= x && x <= w - (y * c) / h;
    }
    return false;
}

// The % of C++ keeps the sign of the dividend: -3 % 8 is -3, which becomes 5 here.
int positive_mod(int v, int m) {
    const int r = v % m;
    return r < 0 ? r + m : r;
}

}  // namespace

// Two insets of 4 × size leave 8 pixels to stretch between them: size 18 gives a width of 152 and
// a cut of 72. A slant is only as high as its cut, since its edge runs the full height.
SliceGeometry slice_geometry(SliceShape shape, std::uint32_t size) {
    const std::uint32_t w = 8 * (size + 1);
    return {w, shape == SliceShape::Slant ? 4 * size : w, 4 * size};
}

Image make_slice_image(SliceShape shape, std::uint32_t size) {
    const SliceGeometry g = slice_geometry(shape, size);
    Image im = blank(g.width, g.height);
    const float w = float(g.width), h = float(g.height), c = float(g.cut);
    static constexpr float offsets[4] = {0.125f, 0.375f, 0.625f, 0.875f};
    for (std::uint32_t j = 0; j < g.height; ++j) {
        for (std::uint32_t i = 0; i < g.width; ++i) {
            unsigned n = 0;
            // A 4 × 4 grid of samples: 8 hits give alpha 127, all 16 give 255.
            for (float a : offsets)
                for (float b : offsets) n += inside(shape, float(i) + a, float(j) + b, w, h, c);
            // White even where transparent, so filtering at the edge never darkens the tint.
            put(im, i, j, 255, 255, 255, std::uint8_t(255 * n / 16));
        }
    }
    return im;
}

Image make_hatch() {
    Image im = blank(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (positive_mod(x - y, 8) < 4) put(im, x, y, 255, 255, 255, 255);
    return im;
}

Image make_dither() {
    static constexpr int kBayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    Image im = blank(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Levels 0 to 63 become alphas 0 to 15, four neighbouring levels sharing one.
            put(im, x, y, 255, 255, 255, static_cast<std::uint8_t>(kBayer[y][x] / 4));
        }
    return im;
}

Image make_stripes() {
    Image im = blank(28, 28);
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 28; ++x) {
            // The period equals the image's side, so the diagonals join when tiled. The orange is
            // ACCENT in bytes; a change of one needs the other.
            if (positive_mod(x - y, 28) < 14)
                put(im, x, y, 255, 106, 31, 255);
            else
                put(im, x, y, 10, 11, 13, 255);
        }
    return im;
}

// Only the sizes in SLICE_SIZES get an image, so a slice id made from another size finds nothing
// stored here.
void insert_images(engine::Assets<Image>& images) {
    for (SliceShape shape : {SliceShape::Notch, SliceShape::TwoCorners, SliceShape::Slant})
        for (std::uint8_t size : SLICE_SIZES)
            images.insert(engine::AssetId<Image>{slice_image(shape, size)},
                          make_slice_image(shape, size));
    images.insert(engine::AssetId<Image>{HATCH}, make_hatch());
    images.insert(engine::AssetId<Image>{STRIPES}, make_stripes());
    images.insert(engine::AssetId<Image>{DITHER}, make_dither());
}

}  // namespace vorl::ui
