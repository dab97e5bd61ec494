// The HUD's decal textures: two bullet marks (a dark pocked hole with a scorched ring, and a
// cracked star) and five blood marks (splashes of different shapes and reds), each with alpha.
#include <algorithm>
#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "dds.hpp"
#include "mkdata.hpp"

namespace {

constexpr float kTwoPi = 6.2831855f;

template <class F>
mkdata::Image square(int size, F f) {
    mkdata::Image img{size, size,
                      std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size * 2 - 1, v = (y + 0.5f) / size * 2 - 1;
            const glm::vec4 c = glm::clamp(f(u, v), 0.0f, 1.0f);
            for (int i = 0; i < 4; ++i)
                img.rgba[(static_cast<std::size_t>(y) * size + x) * 4 + i] =
                    static_cast<std::uint8_t>(std::lround(c[i] * 255));
        }
    return img;
}

float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// 1: a round hole, black in the middle, with a grey scorched ring fading out.
mkdata::Image hole() {
    return square(64, [](float u, float v) {
        const float r = std::hypot(u, v);
        const float core = 1 - smooth(0.18f, 0.24f, r);
        const float ring = (1 - smooth(0.3f, 0.75f, r)) * 0.7f;
        const float grey = 0.05f + 0.3f * smooth(0.2f, 0.5f, r);
        return glm::vec4(grey, grey, grey * 0.95f, std::max(core, ring));
    });
}

// 2: a cracked star: a small dark centre with six thin cracks running out.
mkdata::Image star() {
    return square(64, [](float u, float v) {
        const float r = std::hypot(u, v);
        const float a = std::atan2(v, u);
        const float spoke = std::abs(std::sin(3 * a + 0.4f));
        const float crack = (1 - smooth(0.02f, 0.1f, spoke * r)) * (1 - smooth(0.6f, 0.95f, r));
        const float core = 1 - smooth(0.12f, 0.16f, r);
        return glm::vec4(0.12f, 0.11f, 0.1f, std::max(core, 0.9f * crack));
    });
}

// Blood 1 to 5: a ragged blob whose lobes, drops and red differ with the number.
mkdata::Image blood(int n) {
    return square(64, [n](float u, float v) {
        const float r = std::hypot(u, v);
        const float a = std::atan2(v, u);
        const float lobes = 0.1f * std::sin((n + 2) * a + n) + 0.06f * std::sin((2 * n + 5) * a);
        const float edge = 0.35f + 0.07f * n + lobes;
        float alpha = 1 - smooth(edge - 0.04f, edge, r);
        for (int k = 0; k < n + 1; ++k) {  // satellite drops
            const float da = kTwoPi * (k + 0.37f * n) / (n + 1);
            const float du = u - 0.82f * std::cos(da), dv = v - 0.82f * std::sin(da);
            alpha = std::max(alpha, 1 - smooth(0.006f, 0.012f, du * du + dv * dv));
        }
        const float red = 0.35f + 0.1f * n;
        return glm::vec4(red * (0.8f + 0.2f * (1 - r)), 0.02f + 0.01f * n, 0.03f, 0.92f * alpha);
    });
}

void add_hud_marks(mkdata::Tree& tree) {
    tree.add("sfx/vl_sfx_shotgun_bulletmark01.tga", mkdata::encode_image(hole(), ".tga"));
    tree.add("sfx/vl_sfx_shotgun_bulletmark02.tga", mkdata::encode_image(star(), ".tga"));
    for (int n = 1; n <= 5; ++n)
        tree.add("sfx/blood-mark0" + std::to_string(n) + ".tga",
                 mkdata::encode_image(blood(n), ".tga"));
}

mkdata::Register r("hud_marks", add_hud_marks);

}  // namespace
