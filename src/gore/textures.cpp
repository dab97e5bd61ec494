// The blood images: splat and pool blots from a seed, and the drip, droplet and mist strips.
#include <algorithm>
#include <cmath>

#include "game/angles.hpp"
#include "game/random.hpp"
#include "gore/gore.hpp"

namespace vorl::gore {

namespace {

using game::kPi;
using game::kTwoPi;

// These are sRGB values and go to bytes without conversion, because blank marks its images as
// sRGB.
const glm::vec3 kFresh(0.6f, 0.06f, 0.05f);
const glm::vec3 kDark(0.28f, 0.02f, 0.025f);

// Eases from 0 to 1 with flat ends. The clamp lets callers pass a plain distance over a width:
// 0.25 gives about 0.156, and anything past either end gives exactly 0 or 1.
float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Adding a half before the cast rounds to nearest, so 0.5 becomes 128. The limits are applied
// first because casting a float outside the byte range is undefined.
std::uint8_t to_byte(float c) {
    return static_cast<std::uint8_t>(std::min(std::max(c * 255.0f + 0.5f, 0.0f), 255.0f));
}

// Four bytes a pixel, all zero, so the image starts as transparent black. The width is widened
// before multiplying to keep the product from overflowing 32 bits.
Image blank(std::uint32_t w, std::uint32_t h) {
    Image img;
    img.width = w;
    img.height = h;
    img.srgb = true;
    img.pixels.assign(std::size_t(w) * h * 4, 0);
    return img;
}

// Channels clamped below at 0, then bytes.
void put(Image& img, std::uint32_t i, std::uint32_t j, glm::vec3 rgb, float alpha) {
    std::uint8_t* p = &img.pixels[(std::size_t(j) * img.width + i) * 4];
    p[0] = to_byte(std::max(rgb.r, 0.0f));
    p[1] = to_byte(std::max(rgb.g, 0.0f));
    p[2] = to_byte(std::max(rgb.b, 0.0f));
    p[3] = to_byte(std::max(alpha, 0.0f));
}

// Square coordinates in (-1, 1) of a 128 px image.
glm::vec2 square(std::uint32_t i, std::uint32_t j) {
    // Samples pixel centres, so the coordinates run from about -0.992 to 0.992 and are symmetric
    // about 0.
    return {((float(i) + 0.5f) / 128.0f - 0.5f) * 2.0f, ((float(j) + 0.5f) / 128.0f - 0.5f) * 2.0f};
}

// Strip coordinates: u 0 on the centre line to 1 at the borders, v 0 at the top to 1 at the bottom.
float strip_u(std::uint32_t column, std::uint32_t w) {
    // In a strip 8 wide, column 0 gives 0.875 and columns 3 and 4 both give 0.125.
    return std::abs((float(column) + 0.5f) / float(w) - 0.5f) * 2.0f;
}
float strip_v(std::uint32_t row) {
    return (float(row) + 0.5f) / 64.0f;
}

}  // namespace

// Steps the caller's state in place, so the order of calls decides each value. Adding or moving a
// draw changes everything drawn after it, in the textures as well as in the spray.
float rand_unit(std::uint32_t& state) {
    state = game::xorshift(state);
    return game::unit_of(state);
}

// Describes the blot as an outline radius R for each angle, then shades each pixel by its distance
// inside that outline. Coverage goes to alpha, and colour is mixed from rim, centre and shine.
Image splat_texture(std::uint32_t seed) {
    // Setting the low bit keeps the state from being 0, which xorshift can never leave.
    std::uint32_t r = seed | 1u;
    const float p3 = kTwoPi * rand_unit(r), p5 = kTwoPi * rand_unit(r), p8 = kTwoPi * rand_unit(r),
                p13 = kTwoPi * rand_unit(r);
    struct Lobe {
        float c, w, a;
    };
    struct Drop {
        glm::vec2 centre;
        float s;
    };
    std::array<Lobe, 5> lobes{};
    for (Lobe& l : lobes) {
        const float d1 = rand_unit(r), d2 = rand_unit(r), d3 = rand_unit(r);
        l = {kTwoPi * d1, 0.2f + 0.2f * d2, 0.06f + 0.12f * d3};
    }
    std::array<Drop, 5> drops{};
    for (Drop& d : drops) {
        const float d1 = rand_unit(r), d2 = rand_unit(r), d3 = rand_unit(r);
        const float alpha = kTwoPi * d1, rho = 0.72f + 0.2f * d2;
        // Loose drops sit 0.72 to 0.92 from the middle. The farthest reach, 0.92 + 0.045 + 0.01 =
        // 0.975, still fits inside the image.
        d = {{rho * std::cos(alpha), rho * std::sin(alpha)}, 0.015f + 0.03f * d3};
    }
    const glm::vec3 rim(0.45f, 0.04f, 0.04f), centre(0.1f, 0.004f, 0.012f),
        shine(0.95f, 0.55f, 0.5f);
    Image img = blank(128, 128);
    for (std::uint32_t j = 0; j < 128; ++j)
        for (std::uint32_t i = 0; i < 128; ++i) {
            const glm::vec2 q = square(i, j);
            const float x = q.x, y = q.y;
            const float rr = std::sqrt(x * x + y * y);
            const float th = std::atan2(y, x);
            // Sines with whole numbers of waves per turn meet without a seam. Even with all four
            // at their lowest, R stays near 0.396, so the division by R below is sound.
            float R =
                0.6f * (1.0f + 0.14f * std::sin(3.0f * th + p3) + 0.1f * std::sin(5.0f * th + p5) +
                        0.06f * std::sin(8.0f * th + p8) + 0.04f * std::sin(13.0f * th + p13));
            for (const Lobe& l : lobes) {
                // Wrapping measures the short way round. With the pixel at -3.1 and the lobe at
                // 3.1 the raw gap is -6.2 but the true one about 0.08; unwrapped, the lobe would
                // be cut where atan2 jumps.
                const float delta = game::wrap_angle(th - l.c);
                R += l.a * std::exp(-(delta / l.w) * (delta / l.w));
            }
            float K = smooth((R - rr) / 0.05f);
            for (const Drop& d : drops) {
                const float dist = glm::length(q - d.centre);
                // Taking the larger coverage merges drops with the blot without pushing the
                // overlap above 1. A drop is solid out to its radius and fades over the next 0.01.
                K = std::max(K, smooth((d.s + 0.01f - dist) / 0.01f));
            }
            // P is 0 at the outline and beyond, and 1 in the middle. The square root darkens
            // quickly going inward: a quarter of the way in, the colour is already half way to the
            // centre tone.
            const float P = std::clamp(1.0f - rr / R, 0.0f, 1.0f);
            const glm::vec3 base = rim + std::sqrt(P) * (centre - rim);
            // A glossy ring just inside the edge: 0 at the outline, full 0.04 inside it, and 0
            // again at 0.14 inside.
            const float Q = smooth((R - rr) / 0.04f) * smooth((rr - (R - 0.14f)) / 0.1f);
            const float A =
                std::exp(-((x + 0.2f) * (x + 0.2f) + (y + 0.22f) * (y + 0.22f)) / 0.04f);
            const float B =
                std::exp(-((x + 0.16f) * (x + 0.16f) + (y + 0.2f) * (y + 0.2f)) / 0.004f);
            const float C =
                std::exp(-((x - 0.25f) * (x - 0.25f) + (y - 0.15f) * (y - 0.15f)) / 0.02f);
            // The broad glow, its small bright core, a second faint spot and the ring are added
            // up, then capped at 0.7 so that the blood colour still shows through.
            const float m = std::min(0.4f * A + 0.6f * B + 0.22f * C + 0.25f * Q, 0.7f);
            put(img, i, j, base + m * (shine - base), 0.94f * K);
        }
    return img;
}

// Draws a small body with sixteen tapering streaks, and drops beyond some of their tips. For a
// smear the streaks fan out within 0.75 radians of +x, the axis place_stain lays along the
// direction of travel; for a pool they go all the way round.
Image pool_texture(std::uint32_t seed, bool smear) {
    std::uint32_t r = seed | 1u;
    const float p3 = kTwoPi * rand_unit(r), p5 = kTwoPi * rand_unit(r);
    const float r0 = 0.2f + 0.06f * rand_unit(r);
    struct Streak {
        glm::vec2 dir;
        float length, width;
    };
    struct Drop {
        glm::vec2 centre;
        float s;
    };
    std::array<Streak, 16> streaks{};
    const float k = smear ? 1.2f : 1.0f;
    for (Streak& s : streaks) {
        const float d1 = rand_unit(r), d2 = rand_unit(r), d3 = rand_unit(r), d4 = rand_unit(r);
        const float beta = smear ? (d1 - 0.5f) * 1.5f : kTwoPi * d1;
        // Multiplying two draws makes short streaks more common. The cap of 0.62 matters for
        // smears, whose factor of 1.2 could otherwise reach 0.744.
        s = {{std::cos(beta), std::sin(beta)},
             std::min(0.62f, (d3 * d2 * 0.5f + 0.12f) * k),
             0.015f + 0.03f * d4};
    }
    std::vector<Drop> drops;
    for (const Streak& s : streaks) {
        // About seven streaks in ten throw a drop. A skipped streak uses one draw and the others
        // three, so the sequence depends on these outcomes.
        if (rand_unit(r) >= 0.7f) continue;
        const float e2 = rand_unit(r), e3 = rand_unit(r);
        // A streak ends at r0 plus its length, so the drop's centre lies at least 0.05 beyond the
        // tip unless the limit of 0.95 pulls it back.
        const float at = std::min(0.95f, s.length + r0 + 0.05f + 0.2f * e2);
        drops.push_back({s.dir * at, 0.012f + 0.03f * e3});
    }
    const glm::vec3 shine(0.95f, 0.5f, 0.5f);
    Image img = blank(128, 128);
    for (std::uint32_t j = 0; j < 128; ++j)
        for (std::uint32_t i = 0; i < 128; ++i) {
            const glm::vec2 q = square(i, j);
            const float x = q.x, y = q.y;
            const float rr = std::sqrt(x * x + y * y);
            const float th = std::atan2(y, x);
            const float R =
                r0 * (1.0f + 0.16f * std::sin(3.0f * th + p3) + 0.1f * std::sin(5.0f * th + p5));
            // The soft edge straddles the outline, from 0.03 outside to 0.03 inside.
            float K = smooth((R + 0.03f - rr) / 0.06f);
            for (const Streak& s : streaks) {
                // t runs along the streak and n, below, is the distance to its side. Dropping t at
                // or below 0 prevents a mirrored streak on the far side.
                const float t = x * s.dir.x + y * s.dir.y;
                if (!(t > 0.0f)) continue;
                // f stays 0 up to 0.6 r0, hiding the root in the body, and reaches 1 at the tip.
                // With r0 = 0.2 and length 0.3, the taper runs from 0.12 to 0.5.
                const float f = std::max(0.0f, (t - 0.6f * r0) / (s.length + 0.4f * r0));
                if (!(f < 1.0f)) continue;
                const float h = (1.0f - f) * s.width;
                const float n = std::abs(x * s.dir.y - y * s.dir.x);
                // The edge is 0.03 wide, or less where the streak is thinner than that, so it
                // still reaches full coverage on its centre line. As h is above 0 here, the
                // divisor cannot be 0.
                K = std::max(
                    K, smooth((h + 0.015f - n) / ((h + 0.015f) - std::max(0.0f, h - 0.015f))));
            }
            for (const Drop& d : drops)
                K = std::max(K, smooth((d.s + 0.012f - glm::length(q - d.centre)) / 0.012f));
            const float P = std::clamp(1.0f - rr / R, 0.0f, 1.0f);
            const float e = 0.75f * std::pow(P, 1.5f);
            const glm::vec3 base = kFresh + e * (kDark - kFresh);
            // Keeps the highlight on the body: 0 at the outline, full from 0.6 R inward.
            const float D = smooth((R - rr) / (0.4f * R));
            const float H =
                std::exp(-((x + 0.07f) * (x + 0.07f) + (y + 0.09f) * (y + 0.09f)) / 0.006f);
            const float m = 0.45f * D * H;
            // Thicker blood is more opaque: 0.82 at the edge and on the streaks, up to 0.94 in the
            // middle.
            put(img, i, j, base + m * (shine - base), K * (0.82f + 0.12f * P));
        }
    return img;
}

// A thin thread that fades in over the top tenth and ends in a wide, glossy bead. Each row sets
// its half width h, and each column is shaded by its distance from the centre line.
Image drip_texture() {
    const glm::vec3 gloss_colour(0.95f, 0.5f, 0.5f);
    Image img = blank(8, 64);
    for (std::uint32_t row = 0; row < 64; ++row) {
        const float v = strip_v(row);
        const float F = smooth(std::min(v / 0.1f, 1.0f));
        const float z = smooth((v - 0.9f) / 0.05f);
        // The bead is a circle's profile centred at v = 0.92, where h reaches the full half width
        // of 1; the thread above keeps 0.35.
        const float bead = (v - 0.92f) / 0.08f;
        const float h =
            v < 0.85f ? 0.35f : 0.35f + 0.65f * std::sqrt(std::max(0.0f, 1.0f - bead * bead));
        for (std::uint32_t col = 0; col < 8; ++col) {
            const float u = strip_u(col, 8);
            const float a = std::clamp((h - u) / 0.3f, 0.0f, 1.0f);
            const float c = std::clamp((0.5f - u) * 2.0f, 0.0f, 1.0f);
            const float e = 0.3f * (1.0f - u);
            const glm::vec3 base = kFresh + e * (kDark - kFresh);
            const float g = 0.5f * z * smooth(c);
            put(img, col, row, base + g * (gloss_colour - base), 0.92f * F * smooth(a));
        }
    }
    return img;
}

// A teardrop: round and opaque at the top, narrowing to a quarter of the width and fading to about
// 0.4 alpha at the bottom.
Image droplet_texture() {
    const glm::vec3 light(0.9f, 0.35f, 0.35f);
    Image img = blank(16, 64);
    for (std::uint32_t row = 0; row < 64; ++row) {
        const float v = strip_v(row);
        // k falls from near 1 at the top row to 0 at v = 0.12, so the root traces a quarter circle
        // that joins the taper smoothly.
        const float k = (0.12f - v) / 0.12f;
        const float cap = v < 0.12f ? std::sqrt(1.0f - k * k) : 1.0f;
        const float h = cap * (1.0f - 0.75f * v);
        for (std::uint32_t col = 0; col < 16; ++col) {
            const float u = strip_u(col, 16);
            const float b = smooth((h - u) / 0.4f);
            const float l = smooth((0.4f - u) / 0.4f) * (1.0f - v);
            put(img, col, row, kFresh + 0.6f * l * (light - kFresh), b * (1.0f - 0.6f * v));
        }
    }
    return img;
}

Image mist_texture() {
    Image img = blank(32, 32);
    for (std::uint32_t j = 0; j < 32; ++j)
        for (std::uint32_t i = 0; i < 32; ++i) {
            const float x = (float(i) + 0.5f) / 32.0f - 0.5f, y = (float(j) + 0.5f) / 32.0f - 0.5f;
            // Falls from 1 in the middle to 0 at the inscribed circle, leaving the corners clear.
            // Squaring it below softens the rim, and the half keeps alpha under 128.
            const float a = std::max(0.0f, 1.0f - 2.0f * std::sqrt(x * x + y * y));
            std::uint8_t* p = &img.pixels[(std::size_t(j) * 32 + i) * 4];
            // The colour is written even where alpha is 0, so filtering between pixels does not
            // pull in black at the edge.
            p[0] = 140;
            p[1] = 8;
            p[2] = 10;
            p[3] = to_byte(std::min(1.0f, 0.5f * a * a));
        }
    return img;
}

}  // namespace vorl::gore
