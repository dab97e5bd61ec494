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
}

TEST(ExplosionKeys, CurvesAndGradientsHoldTheirEndsAndInterpolate) {
    const std::vector<Key> curve = {{0.1f, 0.0f}, {0.2f, 0.9f}, {0.6f, 0.85f}, {1.0f, 0.0f}};
    struct Row {
        float x, want;
    };
    const Row rows[] = {{-1.0f, 0.0f},  {0.1f, 0.0f}, {0.15f, 0.45f}, {0.2f, 0.9f},
                        {0.8f, 0.425f}, {1.0f, 0.0f}, {7.0f, 0.0f}};
    for (const Row& r : rows) EXPECT_NEAR(sample_curve(curve, r.x), r.want, 1e-6f) << r.x;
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
    EXPECT_GT(alpha_at(ring, 64, 116), 40);   // d = 0.82, in the band
    EXPECT_GT(alpha_at(scorch, 64, 64), 80);  // e at least 0.44 in the middle
    for (const Image* img : {&disc, &ring, &scorch}) {
        EXPECT_EQ(img->pixels[0], 255);  // white: the materials colour them
        EXPECT_TRUE(img->srgb);
    }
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
    EXPECT_EQ(look.rng, 0xB00B5EEDu);
    EXPECT_TRUE(look.scorches.empty());
    ASSERT_EQ(look.chunk_meshes.size(), 3u);
    ASSERT_EQ(look.chunk_materials.size(), 3u);

    // Rocks: one seed one mesh, faceted and closed, within the squash of the hash.
    const engine::render::Mesh a = icosphere(8384), again = icosphere(8384),
                               other = icosphere(8385);
    EXPECT_EQ(a.positions, again.positions);
    EXPECT_NE(a.positions, other.positions);
    for (const glm::vec3& p : a.positions) {
        EXPECT_LE(std::abs(p.x), 0.07f * 1.45f * 1.3f + 1e-5f);
        EXPECT_LE(std::abs(p.y), 0.07f * 1.45f * 0.7f + 1e-5f);
    }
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
