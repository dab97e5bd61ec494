// The computed slice images and patterns, checked at the pixels where their cuts fall.
#include <gtest/gtest.h>
#include <set>

#include "ui/assets.hpp"

using namespace vorl::ui;

namespace {

struct Px {
    int r, g, b, a;
    bool operator==(const Px&) const = default;
};

// Rows are stored top to bottom, four bytes to a pixel: in an 8 wide image, pixel (1, 2) starts at
// byte (2 * 8 + 1) * 4 = 68. The coordinates are not checked against the image, so a test must
// stay inside it.
Px at(const Image& im, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = im.pixels.data() + (std::size_t(y) * im.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

int alpha(const Image& im, std::uint32_t x, std::uint32_t y) {
    return at(im, x, y).a;
}

}  // namespace

// Each width is 8 * (size + 1), so size 4 gives 40 and 18 gives 152. The notch and the two corners
// are square, while a slant is 4 * size high: 16 for size 4 and 80 for 20.
TEST(SliceImage, SizesFollowShapeAndStep) {
    struct Case {
        SliceShape shape;
        std::uint32_t size, width, height;
    };
    for (const Case& c :
         {Case{SliceShape::Notch, 4, 40, 40}, Case{SliceShape::TwoCorners, 18, 152, 152},
          Case{SliceShape::Slant, 4, 40, 16}, Case{SliceShape::Slant, 20, 168, 80}}) {
        const Image im = make_slice_image(c.shape, c.size);
        EXPECT_EQ(im.width, c.width) << int(c.shape) << "/" << c.size;
        EXPECT_EQ(im.height, c.height) << int(c.shape) << "/" << c.size;
        EXPECT_EQ(im.pixels.size(), std::size_t(c.width) * c.height * 4);
        EXPECT_TRUE(im.srgb);
    }
}

// Size 4 cuts a corner with legs of 16 pixels, along the line x + y = 40 + 40 - 16 = 64. In row 31
// that line crosses pixel 32 from corner to corner, so 31 is still whole and 33 already empty.
TEST(SliceImage, NotchCutCountsSamplesOnTheLineAsInside) {
    const Image im = make_slice_image(SliceShape::Notch, 4);
    EXPECT_EQ(alpha(im, 0, 0), 255);
    EXPECT_EQ(alpha(im, 39, 0), 255);
    EXPECT_EQ(alpha(im, 39, 39), 0);
    for (std::uint32_t x = 28; x <= 31; ++x) EXPECT_EQ(alpha(im, x, 31), 255) << x;
    // 255 * 10 / 16 is 159.375, stored as 159. Without the four samples that lie on the line it
    // would be 6 of 16, about 96.
    EXPECT_EQ(alpha(im, 32, 31), 159);  // 10 of 16 samples, those exactly on the cut included
    for (std::uint32_t x = 33; x <= 39; ++x) EXPECT_EQ(alpha(im, x, 31), 0) << x;
}

// The panel loses its top left and bottom right corners and keeps the other two square.
TEST(SliceImage, TwoCornersAndSlant) {
    const Image panel = make_slice_image(SliceShape::TwoCorners, 18);
    EXPECT_EQ(alpha(panel, 0, 0), 0);
    EXPECT_EQ(alpha(panel, 151, 151), 0);
    EXPECT_EQ(alpha(panel, 151, 0), 255);
    EXPECT_EQ(alpha(panel, 0, 151), 255);

    // The slant is a parallelogram leaning right, bounded by x + y = 16 on the left and x + y = 40
    // on the right. In the top row it covers pixels 16 to 38, with a partly covered pixel at 15
    // and 39; by the bottom row, 15, it has moved to the left edge.
    const Image slant = make_slice_image(SliceShape::Slant, 4);
    for (std::uint32_t x = 12; x <= 14; ++x) EXPECT_EQ(alpha(slant, x, 0), 0) << x;
    EXPECT_EQ(alpha(slant, 15, 0), 159);
    for (std::uint32_t x = 16; x <= 38; ++x) EXPECT_EQ(alpha(slant, x, 0), 255) << x;
    EXPECT_EQ(alpha(slant, 39, 0), 159);
    EXPECT_EQ(alpha(slant, 0, 15), 159);
    for (std::uint32_t x = 25; x <= 39; ++x) EXPECT_EQ(alpha(slant, x, 15), 0) << x;
}

// With straight alpha, filtering blends the colour of clear pixels into their neighbours, so black
// under the cut would show as a dark fringe along the edge.
TEST(SliceImage, EveryPixelIsWhiteWhateverItsAlpha) {
    for (SliceShape shape : {SliceShape::Notch, SliceShape::TwoCorners, SliceShape::Slant}) {
        const Image im = make_slice_image(shape, 10);
        for (std::size_t i = 0; i < im.pixels.size(); i += 4)
            ASSERT_TRUE(im.pixels[i] == 255 && im.pixels[i + 1] == 255 && im.pixels[i + 2] == 255)
                << "shape " << int(shape) << " byte " << i;
    }
}

// Both patterns depend on x - y, which goes negative below the diagonal. The % operator would give
// -1 for pixel (0, 1) and put it in the first, lit band.
TEST(Patterns, HatchAndStripesUseTheNonNegativeRemainder) {
    const Image hatch = make_hatch();
    ASSERT_EQ(hatch.width, 8u);
    EXPECT_EQ(at(hatch, 0, 0), (Px{255, 255, 255, 255}));
    EXPECT_EQ(at(hatch, 4, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(at(hatch, 0, 1), (Px{0, 0, 0, 0}));  // (0 - 1) mod 8 = 7

    const Image stripes = make_stripes();
    ASSERT_EQ(stripes.width, 28u);
    EXPECT_EQ(at(stripes, 13, 0), (Px{255, 106, 31, 255}));
    EXPECT_EQ(at(stripes, 14, 0), (Px{10, 11, 13, 255}));
    // (0 - 1) mod 28 is 27, in the dark half that starts at 14.
    EXPECT_EQ(at(stripes, 0, 1), (Px{10, 11, 13, 255}));
    // The orange is the accent colour in 8-bit form.
    EXPECT_EQ(int(ACCENT.g * 255 + 0.5f), 106);
    // Adding 0.5 makes the cast round to the nearest value instead of cutting down.
    EXPECT_EQ(int(ACCENT.b * 255 + 0.5f), 31);
}

TEST(SliceImage, IdsAreDistinctAndStoredUnderThem) {
    // The low 16 bits hold the shape in the upper byte, here 2, and the size in the lower one: 18
    // is 0x12.
    EXPECT_EQ(slice_image(SliceShape::TwoCorners, 18) & 0xffff, 0x0212u);
    engine::Assets<Image> images;
    insert_images(images);
    EXPECT_EQ(images.size(), 30u);  // 27 slices, hatch, stripes, dither
    ASSERT_NE(images.get(engine::AssetId<Image>{DITHER}), nullptr);
    const Image& dither = *images.get(engine::AssetId<Image>{DITHER});
    ASSERT_EQ(dither.width, 8u);
    // The ordered levels: 16 alphas of white, four cells each, faint enough to see through.
    std::set<std::uint8_t> levels;
    // A set keeps each alpha once. Sixteen different values with 15 as the highest can only be 0
    // to 15, so the two checks after the loop fix the whole range.
    for (std::size_t i = 0; i < dither.pixels.size(); i += 4) {
        EXPECT_EQ(dither.pixels[i], 255);
        levels.insert(dither.pixels[i + 3]);
    }
    EXPECT_EQ(levels.size(), 16u);
    EXPECT_EQ(*levels.rbegin(), 15);
    for (SliceShape shape : {SliceShape::Notch, SliceShape::TwoCorners, SliceShape::Slant})
        for (std::uint8_t size : SLICE_SIZES) {
            const Image* im = images.get(engine::AssetId<Image>{slice_image(shape, size)});
            ASSERT_NE(im, nullptr);
            // The width formula is the same for the three shapes; only the height of a slant
            // differs, so it is left out here.
            EXPECT_EQ(im->width, 8u * (size + 1));
        }
    EXPECT_EQ(images.get(engine::AssetId<Image>{HATCH})->width, 8u);
    EXPECT_EQ(images.get(engine::AssetId<Image>{STRIPES})->width, 28u);
}
