// The vitals bar images against pixels worked out by hand from the bar's geometry.
#include <gtest/gtest.h>

#include <array>

#include "hud/vitals/vitals.hpp"

using namespace vorl::hud::vitals;

namespace {

using Px = std::array<int, 4>;

Px at(const Image& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

constexpr Px kMain{244, 245, 247, 255};  // the white main colour
constexpr Px kTrail{255, 106, 31, 255};  // the orange trail
constexpr Px kEmpty{5, 6, 7, 158};       // translucent dark
constexpr Px kOutline{5, 6, 7, 128};     // the outline around the bar
constexpr Px kClear{255, 255, 255, 0};   // the margin
constexpr Px kLineOnMain{80, 81, 83, 255};
constexpr Px kLineOnEmpty{9, 10, 12, 226};
constexpr Px kCell{143, 192, 255, 255};  // a filled armour cell

}  // namespace

// Row 23 lies at Y = 7.75, where the slant moves u by -0.11125 from X; column x has
// X = (x + 0.5) / 2 - 8. So x = 216 is u = 100.14, 296 is 140.14 and 460 is 222.14, which
// falls on a segment line (26 <= u mod 28 < 28).
TEST(VitalsBars, HealthFillsTrailAndLinesByFraction) {
    struct Case {
        float trail, main;
        std::uint32_t x;
        Px want;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 216, kMain},  {1.0f, 1.0f, 296, kMain},        {1.0f, 1.0f, 460, kLineOnMain},
        {0.0f, 0.0f, 216, kEmpty}, {0.0f, 0.0f, 460, kLineOnEmpty}, {0.8f, 0.5f, 216, kMain},
        {0.8f, 0.5f, 296, kTrail}, {0.3f, 0.3f, 216, kEmpty},       {0.36f, 0.3f, 216, kTrail},
        {0.0f, 0.36f, 216, kMain},
    };
    for (const Case& c : cases) {
        const Image image = health_image(c.trail, c.main, kBarWhite, 28.0f);
        ASSERT_EQ(image.width, 592u);
        ASSERT_EQ(image.height, 48u);
        EXPECT_EQ(at(image, c.x, 23), c.want) << "t " << c.trail << " m " << c.main << " x " << c.x;
    }
}

TEST(VitalsBars, HealthOutlineAndMarginAroundTheSlantedBar) {
    const Image image = health_image(1.0f, 1.0f, kBarWhite, 28.0f);
    EXPECT_EQ(at(image, 216, 4), kOutline);  // Y = -1.75: within 3 above the bar
    EXPECT_EQ(at(image, 216, 1), kClear);    // Y = -3.25: beyond the outline
    // Row 0 is 3.75 above the bar: clear everywhere.
    for (std::uint32_t x = 0; x < 592; x += 37) EXPECT_EQ(at(image, x, 0), kClear) << x;
    EXPECT_EQ(at(image, 16, 23)[3], 255);    // u = 0.14 at Y = 7.75: inside
    EXPECT_EQ(at(image, 16, 44), kOutline);  // Y = 18.25: below the bar
}

// Row 19 lies at Y = 3.75 (u = X - 0.11125). x = 20: cell 0 at w 2.1; x = 126: the gap after
// cell 0 (u 55.1); x = 256: cell 2 at w 6.5; x = 300: cell 2 at w 28.5, 1.64 past a half fill.
TEST(VitalsBars, ArmourCellsFillFromTheLeftWithAGlow) {
    struct Case {
        std::array<float, 5> fills;
        std::uint32_t x;
        Px want;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, 20, kEmpty},
        {{0, 0, 0, 0, 0}, 126, kOutline},
        {{0, 0, 0, 0, 0}, 300, kEmpty},
        {{1, 0, 0, 0, 0}, 20, kCell},
        {{1, 1, 0.5f, 0, 0}, 256, kCell},
        {{1, 1, 0.5f, 0, 0}, 300, {37, 49, 65, 173}},  // empty under cell 2's glow
        {{1, 1, 0.5f, 0, 0}, 308, {5, 6, 8, 158}},     // the glow's last trace, 5.6 past
        {{1, 1, 0.5f, 0, 0}, 309, kEmpty},
        {{1, 1, 1, 1, 1}, 300, kCell},
    };
    for (const Case& c : cases) {
        const Image image = armour_image(c.fills, kArmourColor);
        ASSERT_EQ(image.width, 594u);
        ASSERT_EQ(image.height, 40u);
        EXPECT_EQ(at(image, c.x, 19), c.want) << "x " << c.x << " fill2 " << c.fills[2];
    }
    // Without fills the margin is clear; with them the glow reaches into it.
    EXPECT_EQ(at(armour_image({0, 0, 0, 0, 0}, kArmourColor), 20, 0), kClear);
    EXPECT_GT(at(armour_image({1, 0, 0, 0, 0}, kArmourColor), 20, 3)[3], 0);
    // Below the bar it fades out 5.75 from cell 0's edge (row 38) and is gone by row 39.
    const Image below = armour_image({1, 0, 0, 0, 0}, kArmourColor);
    EXPECT_EQ(at(below, 40, 38)[3], 1);
    EXPECT_EQ(at(below, 40, 39)[3], 0);
}

// Redrawing an image for new fills gives, pixel for pixel, the image drawn afresh for them.
TEST(VitalsBars, HealthRedrawnForNewFillsMatchesAFreshImage) {
    struct Case {
        float from_trail, from_main, trail, main;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 0.6f},   // hit: the main end falls, the trail stays
        {1.0f, 0.6f, 0.8f, 0.6f},   // the trail eases down to it
        {0.6f, 0.6f, 0.6f, 0.9f},   // healed: the main end grows past the trail
        {0.35f, 0.2f, 0.0f, 0.0f},  // down to nothing
        {0.0f, 0.0f, 1.0f, 1.0f},   // full again
        {0.5f, 0.5f, 0.5f, 0.5f},   // no change
        {0.5f, 0.3f, 0.4999f, 0.3001f},
    };
    for (const glm::vec4 colour : {kBarWhite, kBarRed}) {
        for (const Case& c : cases) {
            Image image = health_image(c.from_trail, c.from_main, colour, 28.0f);
            redraw_health(image, c.from_trail, c.from_main, c.trail, c.main, colour, 28.0f);
            const Image fresh = health_image(c.trail, c.main, colour, 28.0f);
            ASSERT_EQ(image.width, fresh.width);
            ASSERT_EQ(image.height, fresh.height);
            EXPECT_TRUE(image.pixels == fresh.pixels)
                << c.from_trail << " " << c.from_main << " -> " << c.trail << " " << c.main;
        }
    }
    // An image of another size is drawn whole.
    Image other;
    redraw_health(other, 1.0f, 1.0f, 0.5f, 0.25f, kBarWhite, 28.0f);
    EXPECT_TRUE(other.pixels == health_image(0.5f, 0.25f, kBarWhite, 28.0f).pixels);
}
