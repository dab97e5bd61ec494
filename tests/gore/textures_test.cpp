// The blood images at worked-out texels, their seeds, and the match's looks built from them.
#include <gtest/gtest.h>

#include <array>

#include "fixture.hpp"

namespace vorl::gore {
namespace {

using Texel = std::array<int, 4>;

Texel texel(const Image& img, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &img.pixels[(std::size_t(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void expect_near(const Texel& got, const Texel& want, const char* what) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1) << what << " channel " << c;
}

TEST(GoreTextures, WorkedOutTexels) {
    const Image drip = drip_texture(), droplet = droplet_texture(), mist = mist_texture();
    const Image pool = pool_texture(0x51ab0001u, false), splat = splat_texture(0x90010001u);
    ASSERT_EQ(drip.width * drip.height, 8u * 64u);
    ASSERT_EQ(droplet.width * droplet.height, 16u * 64u);
    ASSERT_EQ(mist.width * mist.height, 32u * 32u);
    ASSERT_EQ(pool.width * pool.height, 128u * 128u);
    ASSERT_EQ(splat.pixels.size(), 128u * 128u * 4u);
    struct Case {
        const Image* image;
        std::uint32_t x, y;
        Texel want;
        const char* what;
    };
    const Case cases[] = {
        // u 0.125, v 0.508: inside the run, e = 0.2625, no bead gloss, alpha 0.92 S(0.75).
        {&drip, 3, 32, {132, 13, 11, 198}, "drip run"},
        {&drip, 0, 32, {150, 15, 13, 0}, "drip border"},
        // u 0.0625, v 0.508: full body, centre line 0.46, alpha 1 - 0.6 v.
        {&droplet, 7, 32, {174, 36, 34, 177}, "droplet body"},
        {&droplet, 0, 0, {153, 15, 13, 0}, "droplet head's side"},
        {&mist, 15, 15, {140, 8, 10, 116}, "mist middle"},
        {&mist, 16, 16, {140, 8, 10, 116}, "mist middle"},
        {&mist, 0, 0, {140, 8, 10, 0}, "mist corner"},
        // Outside every blot: fresh blood, highlight masked, nothing covered.
        {&pool, 0, 0, {153, 15, 13, 0}, "pool corner"},
        {&pool, 127, 127, {153, 15, 13, 0}, "pool corner"},
        // Outside: the rim colour, no shine that far out.
        {&splat, 0, 0, {115, 10, 10, 0}, "splat corner"},
        // Worked out from the seed's phases and lobes: the third highlight's centre (C = 0.997,
        // m = 0.219), and two texels of the rim ring (Q = 0.968 and 0.65, no highlight).
        {&splat, 80, 73, {95, 34, 32, 240}, "splat highlight"},
        {&splat, 80, 67, {74, 22, 22, 240}, "splat highlight's side"},  // C = 0.633
        {&splat, 64, 25, {127, 40, 38, 240}, "splat rim ring"},
        {&splat, 64, 98, {109, 29, 27, 240}, "splat rim ring's inner side"},
        // The pool's highlight (H = 0.997, depth 0.396) and its middle.
        {&pool, 59, 58, {185, 65, 64, 221}, "pool highlight"},
        {&pool, 64, 64, {101, 12, 12, 238}, "pool middle"},
        // Two end drops past their streaks' ends (0.714 and 0.587 from the middle, the streaks
        // 0.321 and 0.148 long), and the wobbly rim's soft edge (r = 0.255 just past R = 0.245).
        {&pool, 70, 109, {153, 15, 13, 209}, "pool end drop"},
        {&pool, 101, 63, {153, 15, 13, 209}, "pool end drop"},
        {&pool, 78, 71, {153, 15, 13, 55}, "pool rim's edge"},
        // Just outside two satellite drops of radius 0.0205 and 0.0355, within their 0.01 rims.
        {&splat, 45, 109, {115, 10, 10, 30}, "splat satellite's rim"},
        {&splat, 47, 18, {115, 10, 10, 30}, "splat satellite's rim"},
        // v 0.93 in the bead: half width 0.995, gloss 0.27 on the centre band, none at u 0.625.
        {&drip, 3, 59, {161, 44, 42, 235}, "drip bead"},
        {&drip, 1, 59, {144, 14, 12, 235}, "drip bead's side"},
    };
    for (const Case& c : cases) expect_near(texel(*c.image, c.x, c.y), c.want, c.what);
    // The pool's middle is covered and darkened towards the dark blood.
    const Texel middle = texel(pool, 64, 64);
    EXPECT_GT(middle[3], 230);
    EXPECT_LT(middle[0], 153);
    // The droplet's head is the top row: narrower at the top than in its body.
    EXPECT_EQ(texel(droplet, 3, 0)[3], 0);
    EXPECT_GT(texel(droplet, 3, 32)[3], 0);
}

TEST(GoreTextures, SeedsDifferingInTheLowestBitGiveOneImageAndTheSmearOnlyMovesStreaks) {
    EXPECT_EQ(pool_texture(0x51ab0002u, false).pixels, pool_texture(0x51ab0003u, false).pixels);
    EXPECT_EQ(splat_texture(0x90010002u).pixels, splat_texture(0x90010003u).pixels);
    EXPECT_NE(pool_texture(0x51ab0002u, false).pixels, pool_texture(0x51ab0004u, false).pixels);
    const Image round = pool_texture(0xf04d0001u, false), smear = pool_texture(0xf04d0001u, true);
    EXPECT_NE(round.pixels, smear.pixels);
    // The middle of the pool (no streak reaches into it) is the same in both.
    EXPECT_EQ(texel(round, 64, 64), texel(smear, 64, 64));
}

TEST(GoreSetup, EveryMatchStartsFromTheSameStateAndTheLooksDifferInTintOnly) {
    test::Blood b;
    const Gore& first = b.gore();
    EXPECT_EQ(first.rng, 0xb10d5eedu);
    EXPECT_EQ(first.stain_looks.size(), 4u);
    EXPECT_EQ(first.smear_looks.size(), 3u);
    EXPECT_EQ(first.splat_looks.size(), 2u);
    const Materials& mats = *b.w.resource<Materials>();
    const StainLook& look = first.stain_looks[0];
    const StandardMaterial *wet = mats.get(look.materials[0]), *dry = mats.get(look.materials[2]);
    ASSERT_TRUE(wet && dry);
    EXPECT_EQ(wet->base_color_texture, dry->base_color_texture);
    EXPECT_NE(wet->base_color, dry->base_color);
    EXPECT_FLOAT_EQ(wet->depth_bias, 2.0f);
    EXPECT_EQ(wet->alpha_mode, engine::render::AlphaMode::Blend);
    EXPECT_TRUE(wet->unlit);
    EXPECT_FLOAT_EQ(mats.get(first.splat_looks[0].materials[1])->depth_bias, 1.0f);
    EXPECT_FLOAT_EQ(mats.get(first.smear_looks[2].materials[0])->depth_bias, 2.0f);
    EXPECT_FLOAT_EQ(mats.get(first.drip_look.materials[0])->depth_bias, 2.0f);
    for (auto h : {first.droplet_material, first.mist_material}) {
        ASSERT_TRUE(mats.get(h));
        EXPECT_FLOAT_EQ(mats.get(h)->depth_bias, 0.0f);
        EXPECT_TRUE(mats.get(h)->unlit);
        EXPECT_EQ(mats.get(h)->cull_mode, engine::render::CullMode::None);
    }

    // Each look holds the image of its own seed, however the images were made.
    const Images& images = *b.w.resource<Images>();
    const auto pixels_of = [&](const StainLook& l) {
        return images.get(mats.get(l.materials[0])->base_color_texture)->pixels;
    };
    EXPECT_EQ(pixels_of(first.stain_looks[0]), pool_texture(0x51ab0001u, false).pixels);
    EXPECT_EQ(pixels_of(first.stain_looks[3]), pool_texture(0x51ab0004u, false).pixels);
    EXPECT_EQ(pixels_of(first.smear_looks[0]), pool_texture(0xf04d0001u, true).pixels);
    EXPECT_EQ(pixels_of(first.smear_looks[2]), pool_texture(0xf04d0003u, true).pixels);
    EXPECT_EQ(pixels_of(first.splat_looks[1]), splat_texture(0x90010002u).pixels);
    EXPECT_NE(pixels_of(first.stain_looks[0]), pixels_of(first.smear_looks[0]));

    // A match's gore moves the state and fills the queue; the next match starts afresh.
    b.stain({0, 0, 0}, {0, 1, 0}, {0, -5, 0}, 0.1f);
    b.gore().stain_budget = 5;
    b.stain({0, 0, 0}, {0, 1, 0}, {0, -5, 0}, 0.1f);
    ASSERT_EQ(b.gore().stains.size(), 1u);
    const auto texture_of = [&](const Gore& g) {
        return images.get(mats.get(g.stain_looks[1].materials[0])->base_color_texture)->pixels;
    };
    const auto before = texture_of(b.gore());
    b.setup_sys.run();
    EXPECT_EQ(b.gore().rng, 0xb10d5eedu);
    EXPECT_TRUE(b.gore().stains.empty());
    EXPECT_EQ(b.gore().serial, 0u);
    EXPECT_EQ(texture_of(b.gore()), before);
}

}  // namespace
}  // namespace vorl::gore
