// The lens images, drawn on the CPU: shaded blood droplets (plain with three satellites, or
// streaked with a run above), the streak of a running drop, the vignette ring and the blots.
#include <algorithm>
#include <cmath>

#include "game/angles.hpp"
#include "hud/fx/fx.hpp"

namespace vorl::hud::fx {

namespace {

using game::kTwoPi;

float cl(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
// Expects t within 0 to 1 and does not clamp, so callers limit the argument first.
float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}
glm::vec3 mix(glm::vec3 a, glm::vec3 b, float t) {
    return a + (b - a) * t;
}

// The negated test also turns NaN into 0. Adding 0.5 rounds to nearest, so 0.5 becomes 128.
std::uint8_t byte_of(float v) {
    if (!(v > 0.0f)) return 0;
    return static_cast<std::uint8_t>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f));
}

// Four bytes per pixel, all zero, which is fully transparent.
Image blank(std::uint32_t w, std::uint32_t h) {
    Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    return image;
}

// Rows run from the top, with i the column and j the row. Neither is checked, so both must lie
// inside the image. The colour is not multiplied by the alpha.
void store(Image& image, std::uint32_t i, std::uint32_t j, glm::vec3 c, float a) {
    std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(j) * image.width + i) * 4];
    p[0] = byte_of(c.r);
    p[1] = byte_of(c.g);
    p[2] = byte_of(c.b);
    p[3] = byte_of(a);
}

float angle(std::uint32_t& state) {
    return draw(state) * kTwoPi;
}

struct Shaded {
    glm::vec3 color{0.0f};
    float alpha = 0.0f;
};

// One droplet's shading at normalised offsets (ux, uy) and normalised distance n.
Shaded shade(float ux, float uy, float n) {
    // Two highlights: a tight one at the upper left and a wider one at the lower right, which
    // counts for 0.35 of it in the colour. Positive uy points down.
    const float g1 = std::exp(-((ux + 0.3f) * (ux + 0.3f) + (uy + 0.38f) * (uy + 0.38f)) / 0.012f);
    const float g2 = std::exp(-((ux - 0.34f) * (ux - 0.34f) + (uy - 0.4f) * (uy - 0.4f)) / 0.02f);
    const float d = std::pow(smooth(cl((n - 0.4f) / 0.6f)), 1.4f);
    const float yv = std::max(uy, 0.0f);
    // A lighter crescent on the lower right side only, rising from n 0.55 to 0.72 and gone again
    // at 0.92.
    const float rim = 0.35f * smooth(cl(2.0f * (ux + uy))) * smooth(cl((n - 0.55f) / 0.17f)) *
                      smooth(cl((0.92f - n) / 0.14f));
    const float m = std::max(d, 0.5f * yv);
    glm::vec3 c{0.6f - 0.42f * m, 0.07f - 0.07f * m, 0.05f - 0.04f * m};
    c = mix(c, {0.9f, 0.2f, 0.15f}, rim);
    c = mix(c, {1.0f, 0.95f, 0.95f}, std::min(g1 + 0.35f * g2, 1.0f));
    // The first factor softens the last tenth of the radius, so alpha is 0 from n = 1 outwards.
    // Inside, the middle is thin at 0.32 and the body grows denser towards the rim, while the
    // highlights lift it up to 0.95.
    const float alpha =
        smooth(cl((1.0f - n) / 0.1f)) *
        std::max(0.32f + 0.6f * d + 0.12f * yv, 0.95f * std::min(g1 + 0.175f * g2, 1.0f));
    return {c, alpha};
}

}  // namespace

Image droplet_image(std::uint32_t seed, bool streaked) {
    // Setting the low bit keeps the generator state from being zero, whatever the seed.
    std::uint32_t x = seed | 1u;
    // The first three phases shape the outline, the fourth bends the run. They are drawn before
    // the satellites, so changing the number or order of draws changes the image of a given seed.
    float phi[4];
    for (float& p : phi) p = angle(x);
    struct Satellite {
        float x, y, r;
    };
    std::vector<Satellite> satellites;
    if (!streaked)
        for (int k = 0; k < 3; ++k) {
            const float psi = angle(x);
            const float rho = 0.74f + 0.16f * draw(x);
            const float r = 0.06f + 0.07f * draw(x);
            satellites.push_back({rho * std::cos(psi), rho * std::sin(psi), r});
        }
    // The streaked body is smaller and sits lower to leave room for the run above it. Its `top`
    // comes to 0.3 - 0.75 * 0.4 = 0, inside the body, so that run and body overlap without a gap.
    const glm::vec2 centre = streaked ? glm::vec2(0.0f, 0.3f) : glm::vec2(0.0f);
    const float t = streaked ? 0.4f : 0.58f;
    const float top = centre.y - 0.75f * t;

    Image image = blank(96, 96);
    for (std::uint32_t j = 0; j < 96; ++j) {
        // Maps pixel centres to -1 to 1; row 0 of 96 gives about -0.99.
        const float py = 2.0f * ((static_cast<float>(j) + 0.5f) / 96.0f - 0.5f);
        for (std::uint32_t i = 0; i < 96; ++i) {
            const float px = 2.0f * ((static_cast<float>(i) + 0.5f) / 96.0f - 0.5f);
            const float dx = px - centre.x, dy = py - centre.y;
            const float th = std::atan2(dy, dx);
            // The radius varies between 0.73 and 1.27 times t. Whole multiples of the angle make
            // the outline close where atan2 jumps from pi to -pi.
            const float edge =
                t * (1.0f + 0.14f * std::sin(2.0f * th + phi[0]) +
                     0.08f * std::sin(3.0f * th + phi[1]) + 0.05f * std::sin(5.0f * th + phi[2]));
            Shaded out = shade(dx / t, dy / t, std::sqrt(dx * dx + dy * dy) / edge);
            for (const Satellite& s : satellites) {
                const float sx = px - s.x, sy = py - s.y;
                const Shaded sat = shade(sx / s.r, sy / s.r, std::sqrt(sx * sx + sy * sy) / s.r);
                // The more opaque shape wins the pixel; nothing is blended, so overlaps do not
                // build up alpha.
                if (sat.alpha > out.alpha) out = sat;
            }
            // q is 0 at the body and 1 at the upper end, where the width would reach 0. The strict
            // bound at -0.95 keeps the divisions by w below from dividing by zero. Halfway up, w
            // is about 0.074 and the alpha is cut to 0.75.
            if (streaked && py > -0.95f && py < top) {
                const float q = cl((top - py) / (top + 0.95f));
                const float w = 0.17f * std::pow(1.0f - q, 1.2f);
                const float xs = px + 0.03f * std::sin(phi[3] + 9.0f * py);
                // With uy at 0 both highlights all but vanish, leaving the run a plain rounded
                // strand.
                Shaded run = shade(0.5f * xs / w, 0.0f, std::abs(xs) / w);
                run.alpha *= 1.0f - 0.5f * q;
                if (run.alpha > out.alpha) out = run;
            }
            store(image, i, j, out.color, out.alpha);
        }
    }
    return image;
}

Image streak_image() {
    Image image = blank(16, 64);
    for (std::uint32_t j = 0; j < 64; ++j) {
        const float v = (static_cast<float>(j) + 0.5f) / 64.0f;
        const float wobble = 0.06f * std::sin(4.0f * v + 1.0f) + 0.1f * std::sin(10.0f * v);
        // The run widens downwards, from 0.12 to 0.42 of the image's half width, and fades in over
        // the upper 45 %. Its lower end, where the drop hangs, is therefore the widest and
        // densest.
        const float half = 0.12f + 0.3f * v;
        const float fade = smooth(std::min(v / 0.45f, 1.0f));
        for (std::uint32_t i = 0; i < 16; ++i) {
            const float u = (static_cast<float>(i) + 0.5f) / 16.0f;
            const float d = 2.0f * std::abs(u - 0.5f - wobble);
            const float a = 0.75f * fade * smooth(cl((half - d) / (0.6f * half)));
            store(image, i, j, glm::vec3(107, 15, 13) / 255.0f, a);
        }
    }
    return image;
}

Image ring_image() {
    Image image = blank(128, 128);
    for (std::uint32_t j = 0; j < 128; ++j)
        for (std::uint32_t i = 0; i < 128; ++i) {
            const float u = (static_cast<float>(i) + 0.5f) / 128.0f;
            const float v = (static_cast<float>(j) + 0.5f) / 128.0f;
            const float r = std::hypot(u - 0.5f, v - 0.5f);
            // Clear up to 0.175 of the image size from the centre; the middle of a side reaches
            // about 0.81 and the corners 1. `lens` scales this by the vignette's own alpha.
            store(image, i, j, glm::vec3(64, 0, 3) / 255.0f, smooth(cl((2.0f * r - 0.35f) / 0.9f)));
        }
    return image;
}

// A dark pool with a lobed rim and a lighter wet sheen towards its top left, from the seed.
Image pool_image(std::uint32_t seed) {
    std::uint32_t x = seed | 1u;
    float phase[3];
    for (float& p : phase) p = angle(x);
    Image image = blank(128, 128);
    for (std::uint32_t j = 0; j < 128; ++j)
        for (std::uint32_t i = 0; i < 128; ++i) {
            const float px = 2.0f * ((static_cast<float>(i) + 0.5f) / 128.0f - 0.5f);
            const float py = 2.0f * ((static_cast<float>(j) + 0.5f) / 128.0f - 0.5f);
            const float th = std::atan2(py, px);
            // The three waves add up to at most 0.23, so the rim lies between 0.47 and 0.93 and is
            // not cut off by the image border.
            const float edge = 0.7f + 0.12f * std::sin(3.0f * th + phase[0]) +
                               0.07f * std::sin(5.0f * th + phase[1]) +
                               0.04f * std::sin(9.0f * th + phase[2]);
            const float n = std::hypot(px, py) / edge;
            const float sheen =
                std::exp(-((px + 0.25f) * (px + 0.25f) + (py + 0.3f) * (py + 0.3f)) / 0.08f);
            const glm::vec3 c = mix({0.32f, 0.02f, 0.02f}, {0.55f, 0.08f, 0.06f}, 0.6f * sheen);
            store(image, i, j, c, 0.95f * smooth(cl((1.0f - n) / 0.08f)));
        }
    return image;
}

}  // namespace vorl::hud::fx
