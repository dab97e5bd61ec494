// The explosion art: noise and keys, the images at worked-out pixels, the look's styles and the
// debris rocks.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "fixture.hpp"

namespace vorl::boom {
namespace {

int alpha_at(const Image& img, std::uint32_t x, std::uint32_t y) {
    return img.pixels[(std::size_t(y) * img.width + x) * 4 + 3];
}

TEST(ExplosionNoise, InterpolatesBetweenLatticeValuesInsideTheUnitRange) {
    for (const std::uint32_t seed : {0u, 49377u, 0xFFFFFFFFu}) {
        const float a = value_noise(3, 2, seed), b = value_noise(4, 2, seed),
                    c = value_noise(3, 3, seed);
        for (const float v : {a, b, c}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 1.0f);
        }
        // Halfway the smoothstep weight is exactly one half; a quarter of the way it is 0.15625.
        EXPECT_NEAR(value_noise(3.5f, 2, seed), 0.5f * (a + b), 1e-6f);
        EXPECT_NEAR(value_noise(3.25f, 2, seed), a + 0.15625f * (b - a), 1e-6f);
        EXPECT_NEAR(value_noise(3, 2.5f, seed), 0.5f * (a + c), 1e-6f);
        // Negative cells and huge coordinates stay in range.
        EXPECT_LT(value_noise(-7.5f, -1e12f, seed), 1.0f);
        EXPECT_GE(value_noise(std::nanf(""), 1.0f, seed), 0.0f);
    }
    EXPECT_NE(value_noise(3, 2, 1), value_noise(3, 2, 2));
    // Worked out from the lattice hash: the corner (0, 0) of seed 1, and (0.5, 0.25) of seed 7.
    EXPECT_NEAR(value_noise(0, 0, 1), 0.1352671f, 1e-6f);
    EXPECT_NEAR(value_noise(0.5f, 0.25f, 7), 0.5296223f, 1e-6f);
    // The warped field of the first noise style's seed at three pixels (k = 96 row + column).
    const std::vector<float> field = noise_field(49377);
    ASSERT_EQ(field.size(), 96u * 96u);
    EXPECT_NEAR(field[48 * 96 + 48], 1.5722266f, 1e-4f);
    EXPECT_NEAR(field[40 * 96 + 60], 1.1859481f, 1e-4f);
    EXPECT_NEAR(field[30 * 96 + 30], 0.7503911f, 1e-4f);
}

TEST(ExplosionKeys, CurvesAndGradientsHoldTheirEndsAndInterpolate) {
    const std::vector<Key> curve = {{0.1f, 0.0f}, {0.2f, 0.9f}, {0.6f, 0.85f}, {1.0f, 0.0f}};
    struct Row {
        float x, want;
    };
    const Row rows[] = {{-1.0f, 0.0f},  {0.1f, 0.0f}, {0.15f, 0.45f}, {0.2f, 0.9f},
                        {0.8f, 0.425f}, {1.0f, 0.0f}, {7.0f, 0.0f}};
    for (const Row& r : rows) EXPECT_NEAR(sample_curve(curve, r.x), r.want, 1e-6f) << r.x;
    // At or below a first key that shares its position with the second, the first key's value.
    const std::vector<Key> step = {{0.5f, 0.2f}, {0.5f, 0.7f}, {1.0f, 1.0f}};
    EXPECT_FLOAT_EQ(sample_curve(step, 0.5f), 0.2f);
    EXPECT_FLOAT_EQ(sample_curve(step, 0.0f), 0.2f);
    const std::vector<ColourKey> hard = {{0.5f, {1, 2, 3, 1}}, {0.5f, {4, 5, 6, 0}}, {1, {}}};
    EXPECT_EQ(sample_gradient(hard, 0.5f), glm::vec4(1, 2, 3, 1));
    const std::vector<ColourKey> ramp = {{0.0f, {5, 4, 3, 0.9f}}, {1.0f, {1, 0.8f, 0.6f, 0.0f}}};
    EXPECT_EQ(sample_gradient(ramp, -2.0f), glm::vec4(5, 4, 3, 0.9f));
    const glm::vec4 last = sample_gradient(ramp, 3.0f);
    EXPECT_NEAR(last.g, 0.8f, 1e-6f);
    EXPECT_NEAR(last.a, 0.0f, 1e-6f);
    const glm::vec4 mid = sample_gradient(ramp, 0.5f);
    EXPECT_NEAR(mid.r, 3.0f, 1e-6f);
    EXPECT_NEAR(mid.a, 0.45f, 1e-6f);
}

TEST(ExplosionImages, DiscRingAndScorchAtWorkedOutPixels) {
    const Image disc = disc_image(64, 64), ring = ring_image(128, 128),
                scorch = scorch_image(128, 128);
    // r = sqrt(2) / 128 at the four middle pixels: (1 - 2r)^2.2 = 0.952.
    EXPECT_NEAR(alpha_at(disc, 31, 31), 243, 1);
    EXPECT_NEAR(alpha_at(disc, 32, 32), 243, 1);
    EXPECT_EQ(alpha_at(disc, 0, 0), 0);
    EXPECT_EQ(alpha_at(disc, 0, 32), 0);  // r just above one half
    // The ring is a band between d = 0.64 and 1: clear inside and outside it.
    EXPECT_EQ(alpha_at(ring, 64, 64), 0);
    EXPECT_EQ(alpha_at(ring, 64, 90), 0);  // d = 0.414
    EXPECT_EQ(alpha_at(ring, 0, 0), 0);
    EXPECT_GT(alpha_at(ring, 64, 116), 40);  // d = 0.82, in the band
    // In the band, from the four octaves of noise: (0.7 f + 0.5) and both soft edges.
    EXPECT_NEAR(alpha_at(ring, 10, 64), 211, 1);
    EXPECT_NEAR(alpha_at(ring, 64, 10), 220, 1);
    EXPECT_NEAR(alpha_at(ring, 20, 20), 42, 1);
    EXPECT_NEAR(alpha_at(ring, 100, 90), 53, 1);
    EXPECT_GT(alpha_at(scorch, 64, 64), 80);  // e at least 0.44 in the middle
    // The scorch from its noise f and rim noise m: s(e) (0.85 + 0.15 f), e = 0.993 with f = 0.662
    // in the middle, e = 0.574, 0.611 and 0.322 with f = 0.460, 0.331 and 0.579 further out.
    EXPECT_NEAR(alpha_at(scorch, 64, 64), 242, 1);
    EXPECT_NEAR(alpha_at(scorch, 40, 64), 143, 1);
    EXPECT_NEAR(alpha_at(scorch, 64, 30), 152, 1);
    EXPECT_NEAR(alpha_at(scorch, 90, 100), 58, 1);
    for (const Image* img : {&disc, &ring, &scorch}) {
        EXPECT_EQ(img->pixels[0], 255);  // white: the materials colour them
        EXPECT_TRUE(img->srgb);
    }
}

// Smoke at t 0.15 and density 0.5: glow (1 - 0.5) 0.3 = 0.15, so 0.15^2 0.5^2 (3, 0.9, 0.12), plus
// 0.575 times the ramp half-way between its first two keys, (0.016, 0.013, 0.011).
TEST(ExplosionColours, SmokeGlowsEarlyOverItsRamp) {
    const glm::vec3 smoke = smoke_colour(0.15f, 0.5f);
    EXPECT_NEAR(smoke.r, 0.026075f, 1e-6f);
    EXPECT_NEAR(smoke.g, 0.0125375f, 1e-6f);
    EXPECT_NEAR(smoke.b, 0.007f, 1e-6f);
    // Past 0.3 the glow is gone: only the ramp, between its keys at 0.3 and 0.7, scaled by k.
    const glm::vec3 late = smoke_colour(0.5f, 1.0f);
    EXPECT_NEAR(late.r, 0.045f, 1e-6f);
    EXPECT_NEAR(late.g, 0.0425f, 1e-6f);
    EXPECT_NEAR(late.b, 0.0405f, 1e-6f);
}

TEST(ExplosionLook, StylesFramesAndDebris) {
    test::Blasts b;
    const Look& look = b.look();
    const Materials& mats = *b.w.resource<Materials>();
    ASSERT_EQ(look.styles.size(), std::size_t(kStyleCount));
    for (std::size_t i = 0; i < look.styles.size(); ++i)
        EXPECT_EQ(look.styles[i].size(), i == kEmbers ? 8u : 20u) << i;
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(mats.get(look.styles[i][19])->base_color.a, 0.0f) << i;
    for (std::size_t i = kSmoke; i <= kSoot + 1; ++i)
        EXPECT_EQ(mats.get(look.styles[i][0])->base_color.a, 0.0f) << i;
    EXPECT_EQ(mats.get(look.styles[kFire][0])->alpha_mode, engine::render::AlphaMode::Add);
    EXPECT_EQ(mats.get(look.styles[kSmoke][5])->alpha_mode, engine::render::AlphaMode::Blend);
    EXPECT_FLOAT_EQ(mats.get(look.styles[kFire][0])->base_color.r, 9.0f);
    EXPECT_FLOAT_EQ(mats.get(look.styles[kRingStyle][3])->depth_bias, 5.0f);
    EXPECT_EQ(mats.get(look.styles[kEmbers][0])->base_color_texture, Handle<Image>{});
    EXPECT_EQ(mats.get(look.styles[kGlow][0])->base_color, glm::vec4(10, 7, 3.5f, 1.0f));
    EXPECT_FLOAT_EQ(mats.get(look.scorch_material)->depth_bias, 3.0f);
    EXPECT_EQ(mats.get(look.scorch_material)->base_color, glm::vec4(0.02f, 0.018f, 0.016f, 1.0f));
    EXPECT_EQ(look.rng, 0xB00B5EEDu);
    EXPECT_TRUE(look.scorches.empty());
    ASSERT_EQ(look.chunk_meshes.size(), 3u);
    ASSERT_EQ(look.chunk_materials.size(), 3u);
    // The rocks' sRGB colours (0.1, 0.09, 0.08), (0.16, 0.14, 0.12), (0.2, 0.15, 0.11) in linear.
    const glm::vec3 rocks[3] = {{0.0100228f, 0.0085404f, 0.0071944f},
                                {0.0219809f, 0.0173891f, 0.0134117f},
                                {0.0331048f, 0.0196066f, 0.0116454f}};
    for (std::size_t i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(mats.get(look.chunk_materials[i])->base_color[c], rocks[i][c], 1e-6f) << i;

    // Rocks: one seed one mesh, faceted and closed, within the squash of the hash.
    const engine::render::Mesh a = icosphere(8384), again = icosphere(8384),
                               other = icosphere(8385);
    EXPECT_EQ(a.positions, again.positions);
    EXPECT_NE(a.positions, other.positions);
    for (const glm::vec3& p : a.positions) {
        EXPECT_LE(std::abs(p.x), 0.07f * 1.45f * 1.3f + 1e-5f);
        EXPECT_LE(std::abs(p.y), 0.07f * 1.45f * 0.7f + 1e-5f);
    }
    // The first vertices of the 0.07 m sphere, pushed out by the hash of their millimetres:
    // (-0.036801, 0.059546, 0) becomes (-0.030765, 0.026804, 0), and so on.
    const glm::vec3 pushed[3] = {{-0.0307648f, 0.0268038f, 0.0f},
                                 {-0.0733006f, 0.0399398f, 0.0130541f},
                                 {-0.0518485f, 0.0555081f, 0.0238895f}};
    for (std::size_t i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.positions[i][c], pushed[i][c], 1e-6f) << i;
    ASSERT_EQ(a.normals.size(), a.positions.size());
    EXPECT_NEAR(glm::length(a.normals[0]), 1.0f, 1e-5f);
}

TEST(ExplosionLook, PuffFramesMadeTogetherMatchEachStyleMadeAlone) {
    test::Blasts b;
    const Look& look = b.look();
    const Images& images = *b.w.resource<Images>();
    const Materials& mats = *b.w.resource<Materials>();
    // Styles 0, 3 and 7 of the look: fire (seed 49377), smoke (20481) and dust (23043).
    for (auto [index, record, seed] :
         {std::tuple{0u, 0u, 49377u}, std::tuple{3u, 2u, 20481u}, std::tuple{7u, 4u, 23043u}}) {
        Images alone_images;
        Materials alone_mats;
        const Style alone = noise_style(alone_images, alone_mats, noise_records()[record], seed);
        for (std::size_t frame = 0; frame < 20; ++frame) {
            const StandardMaterial* m = mats.get(look.styles[index][frame]);
            const StandardMaterial* a = alone_mats.get(alone[frame]);
            ASSERT_TRUE(m && a);
            EXPECT_EQ(m->base_color, a->base_color) << index << " " << frame;
            const Image* made = images.get(m->base_color_texture);
            const Image* expected = alone_images.get(a->base_color_texture);
            ASSERT_TRUE(made && expected);
            EXPECT_EQ(made->pixels, expected->pixels) << index << " " << frame;
        }
    }
}

}  // namespace
}  // namespace vorl::boom
