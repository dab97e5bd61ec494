// The two bar images of the vitals panel, drawn at twice their logical size on the CPU: the
// slanted health bar with its trail and segment lines, and the five armour cells with a glow.
// Colour arithmetic works on the sRGB components as they are.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "hud/vitals/vitals.hpp"

namespace vorl::hud::vitals {

namespace {

constexpr float kSlant = 0.445f;
constexpr glm::vec4 kOutline{0.02f, 0.022f, 0.028f, 0.5f};
constexpr glm::vec4 kEmpty{0.02f, 0.022f, 0.028f, 0.62f};
constexpr glm::vec4 kClear{1.0f, 1.0f, 1.0f, 0.0f};
constexpr glm::vec4 kTrail{1.0f, 0.416f, 0.122f, 1.0f};
constexpr glm::vec3 kSeparator{0.04f, 0.043f, 0.05f};

// Source-over: colour s at alpha a laid over d.
glm::vec4 over(glm::vec3 s, float a, glm::vec4 d) {
    const float out_a = a + d.a * (1.0f - a);
    if (out_a <= 0.0f) return kClear;
    const glm::vec3 rgb = (s * a + glm::vec3(d) * d.a * (1.0f - a)) / out_a;
    return {rgb, out_a};
}

std::uint8_t byte_of(float c) {
    return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void store(Image& image, std::uint32_t x, std::uint32_t y, glm::vec4 c) {
    std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    p[0] = byte_of(c.r);
    p[1] = byte_of(c.g);
    p[2] = byte_of(c.b);
    p[3] = byte_of(c.a);
}

Image blank(std::uint32_t w, std::uint32_t h) {
    Image image;
    image.width = w;
    image.height = h;
    image.srgb = true;
    image.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    return image;
}

constexpr std::uint32_t kHealthW = 592, kHealthH = 48;

// Where a pixel of the health bar lies on the slanted bar: its distance u along the bar, which
// grows from left to right along each row.
struct Spot {
    float u;
    std::uint8_t kind;  // 0 clear, 1 outline, 2 inside, 3 inside on a segment line
};

// The spots of every pixel, row by row. They depend on the pixel alone: worked out once per
// segment period, so that a new fill only picks each pixel's colour.
const std::vector<Spot>& health_spots(float period) {
    constexpr std::uint32_t kW = kHealthW, kH = kHealthH;
    thread_local float spots_period = -1.0f;
    thread_local std::vector<Spot> spots;
    if (spots_period != period) {
        spots.resize(static_cast<std::size_t>(kW) * kH);
        for (std::uint32_t y = 0; y < kH; ++y) {
            const float Y = (static_cast<float>(y) + 0.5f) / kH * 24.0f - 4.0f;
            for (std::uint32_t x = 0; x < kW; ++x) {
                const float X = (static_cast<float>(x) + 0.5f) / kW * 296.0f - 8.0f;
                const float u = X - kSlant * (8.0f - Y);
                const float d = std::max({-u, u - 280.0f, -Y, Y - 16.0f});
                std::uint8_t kind = 0;
                if (d > 0.0f) {
                    kind = d < 3.0f ? 1 : 0;
                } else {
                    kind = std::fmod(u, period) >= period - 2.0f ? 3 : 2;
                }
                spots[static_cast<std::size_t>(y) * kW + x] = {u, kind};
            }
        }
        spots_period = period;
    }
    return spots;
}

// The colours a pixel can take, as stored: clear, the outline, and inside under the trail or
// not, under the fill or not, on a segment line or not.
using Bytes = std::array<std::array<std::uint8_t, 4>, 10>;
Bytes health_bytes(glm::vec4 color) {
    Bytes bytes;
    auto bytes_of = [](glm::vec4 c) {
        return std::array<std::uint8_t, 4>{byte_of(c.r), byte_of(c.g), byte_of(c.b), byte_of(c.a)};
    };
    bytes[0] = bytes_of(kClear);
    bytes[1] = bytes_of(kOutline);
    for (int k = 0; k < 8; ++k) {
        glm::vec4 c = k & 1 ? kTrail : kEmpty;
        if (k & 2) c = over(glm::vec3(color), color.a, c);
        if (k & 4) c = over(kSeparator, 0.7f, c);
        bytes[2 + k] = bytes_of(c);
    }
    return bytes;
}

// Stores the colours of the pixels [from, to) of the health bar.
void paint_health(Image& image, const std::vector<Spot>& spots, const Bytes& bytes, float trail,
                  float main, std::size_t from, std::size_t to) {
    const float trail_u = trail * 280.0f, main_u = main * 280.0f;
    std::uint8_t* out = image.pixels.data() + from * 4;
    for (std::size_t i = from; i < to; ++i) {
        const Spot& p = spots[i];
        const std::size_t k =
            p.kind < 2
                ? p.kind
                : 2 + ((p.u < trail_u ? 1 : 0) | (p.u < main_u ? 2 : 0) | (p.kind == 3 ? 4 : 0));
        std::memcpy(out, bytes[k].data(), 4);
        out += 4;
    }
}

}  // namespace

Image health_image(float trail, float main, glm::vec4 color, float period) {
    const std::vector<Spot>& spots = health_spots(period);
    Image image = blank(kHealthW, kHealthH);
    paint_health(image, spots, health_bytes(color), trail, main, 0, spots.size());
    return image;
}

void redraw_health(Image& image, float from_trail, float from_main, float trail, float main,
                   glm::vec4 color, float period) {
    const std::vector<Spot>& spots = health_spots(period);
    if (image.width != kHealthW || image.height != kHealthH ||
        image.pixels.size() != spots.size() * 4 || !std::isfinite(from_trail) ||
        !std::isfinite(from_main) || !std::isfinite(trail) || !std::isfinite(main)) {
        image = health_image(trail, main, color, period);
        return;
    }
    const Bytes bytes = health_bytes(color);
    // A pixel keeps its colour unless its u lies between an old and a new end: before both ends
    // it is under both, from both on under neither.
    const std::pair<float, float> spans[2] = {
        {std::min(from_trail, trail) * 280.0f, std::max(from_trail, trail) * 280.0f},
        {std::min(from_main, main) * 280.0f, std::max(from_main, main) * 280.0f}};
    for (std::size_t row = 0; row < kHealthH; ++row) {
        const auto begin = spots.begin() + static_cast<std::ptrdiff_t>(row * kHealthW);
        const auto end = begin + kHealthW;
        auto by_u = [](const Spot& p, float u) { return p.u < u; };
        for (const auto& [lo, hi] : spans) {
            if (!(lo < hi)) continue;
            const auto first = std::lower_bound(begin, end, lo, by_u);
            const auto last = std::lower_bound(first, end, hi, by_u);
            paint_health(image, spots, bytes, trail, main,
                         static_cast<std::size_t>(first - spots.begin()),
                         static_cast<std::size_t>(last - spots.begin()));
        }
    }
}

namespace {

constexpr std::uint32_t kArmourW = 594, kArmourH = 40;
constexpr float kCell = 53.8f, kPitch = 56.8f;  // an armour cell's length, and cell to cell

// Where a pixel of the armour bar lies: its distance u along the slanted bar, the cell it falls
// in (-1 left of the bar) and how far into it, whether it is inside a cell, its height off the
// bar and its colour before any fill.
struct ArmourSpot {
    float u;
    float w;
    float dy;
    int k;
    bool in_cell;
    glm::vec4 base;
};

// The spots of every pixel, row by row: they depend on the pixel alone, so a new fill only
// adds the glows and the fills.
const std::vector<ArmourSpot>& armour_spots() {
    constexpr std::uint32_t kW = kArmourW, kH = kArmourH;
    thread_local std::vector<ArmourSpot> spots;
    if (!spots.empty()) return spots;
    spots.reserve(static_cast<std::size_t>(kW) * kH);
    for (std::uint32_t y = 0; y < kH; ++y) {
        const float Y = (static_cast<float>(y) + 0.5f) / kH * 20.0f - 6.0f;
        for (std::uint32_t x = 0; x < kW; ++x) {
            const float X = (static_cast<float>(x) + 0.5f) / kW * 297.0f - 8.0f;
            const float u = X - kSlant * (4.0f - Y);
            int k = -1;
            float w = 0.0f;
            if (u >= 0.0f) {
                k = static_cast<int>(std::floor(u / kPitch));
                w = std::fmod(u, kPitch);
            }
            const bool in_cell = u >= 0.0f && k < 5 && Y >= 0.0f && Y < 8.0f && w < kCell;
            glm::vec4 c;
            if (in_cell) {
                c = kEmpty;
            } else {
                const float d = std::max({-u, u - 281.0f, -Y, Y - 8.0f});
                c = d < 3.0f ? kOutline : kClear;
            }
            const float dy = std::max({-Y, Y - 8.0f, 0.0f});
            spots.push_back({u, w, dy, k, in_cell, c});
        }
    }
    return spots;
}

}  // namespace

Image armour_image(const std::array<float, 5>& fills, glm::vec4 color) {
    Image image = blank(kArmourW, kArmourH);
    const std::vector<ArmourSpot>& spots = armour_spots();
    for (std::uint32_t y = 0; y < kArmourH; ++y) {
        for (std::uint32_t x = 0; x < kArmourW; ++x) {
            const ArmourSpot& p = spots[static_cast<std::size_t>(y) * kArmourW + x];
            const float u = p.u, dy = p.dy;
            glm::vec4 c = p.base;
            for (int i = 0; i < 5; ++i) {
                if (!(fills[i] > 0.0f)) continue;
                const float start = kPitch * static_cast<float>(i);
                const float dx = std::max({start - u, u - start - kCell * fills[i], 0.0f});
                // The glow ends 6 units out, and hypot is never below the larger of its two:
                // most pixels lie that far from most cells.
                if (!(dx < 6.0f) || !(dy < 6.0f)) continue;
                const float r = std::hypot(dx, dy);
                if (r < 6.0f) {
                    const float g = 1.0f - r / 6.0f;
                    c = over(glm::vec3(color), 0.3f * g * g, c);
                }
            }
            if (p.in_cell && p.w < kCell * fills[p.k]) c = {glm::vec3(color), 1.0f};
            store(image, x, y, c);
        }
    }
    return image;
}

}  // namespace vorl::hud::vitals
