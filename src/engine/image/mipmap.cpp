#include <algorithm>
#include <array>
#include <cmath>

#include "engine/image/image.hpp"

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace engine::image {

namespace {

// Where a texel of a level of `to` texels falls among the `from` texels of the level above:
// the left texel and the right one's weight in 256ths. The centre is worked out in single
// precision and rounded to 8 fractional bits, the way a filtered GPU blit samples it, so that
// the levels match those the software rasteriser makes to the byte.
struct Tap {
    uint32_t left, right;
    uint32_t weight;
};

std::vector<Tap> taps(uint32_t from, uint32_t to) {
    std::vector<Tap> out(to);
    const float step = 1.0f / float(to);
    for (uint32_t i = 0; i < to; ++i) {
        const float u = 0.5f * step + float(i) * step;
        const long fixed = std::lrintf(u * float(from) * 256.0f) - 128;
        const long left = fixed >> 8;
        const auto clamp = [&](long x) { return uint32_t(std::clamp<long>(x, 0, long(from) - 1)); };
        out[i] = {clamp(left), clamp(left + 1), uint32_t(fixed & 255)};
    }
    return out;
}

uint32_t mix(uint32_t a, uint32_t b, uint32_t weight) {
    return (a * (256 - weight) + b * weight + 128) >> 8;
}

// The sRGB curve as the software rasteriser works it out, so that the levels it sampled before
// keep their bytes: a cubic in the byte (linear up to 15) for decoding, and for encoding
// a * x^0.375 + b * x^0.5 + c from reciprocal square roots, within half a level of the exact
// curve either way.
float reciprocal_sqrt(float x) {
#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    return 1.0f / std::sqrt(x);
#endif
}

std::array<float, 256> srgb_decoding() {
    std::array<float, 256> out{};
    const float c0 = 0.0023f, c1 = 0.0030f / 255.0f, c2 = 0.6935f / (255.0f * 255.0f),
                c3 = 0.3012f / (255.0f * 255.0f * 255.0f);
    for (int i = 0; i < 256; ++i) {
        const float x = float(i), x2 = x * x;
        const float cubic = std::fma(std::fma(x2, c3, c1), x, std::fma(x2, c2, c0));
        out[size_t(i)] = i <= 15 ? x * (1.0f / (12.6f * 255.0f)) : cubic;
    }
    return out;
}

uint8_t encode_srgb(float linear) {
    const float x = std::clamp(linear, 0.0f, 1.0f);
    if (x <= 0.0031308f) return uint8_t(std::nearbyint(x * (12.92f * 255.0f)));
    const float x05 = x * reciprocal_sqrt(x);
    const float x0375 = reciprocal_sqrt(reciprocal_sqrt(x05 * x));
    const float a = float(0.675f * 1.0622 * 255.0f), b = float(0.325f * 1.0622 * 255.0f),
                c = -0.0620f * 255.0f;
    return uint8_t(
        std::clamp(std::nearbyint(std::fma(a, x0375, std::fma(b, x05, c))), 0.0f, 255.0f));
}

// A value in 0..1 to a byte: rounded to the nearest 256th of 255/256 of it, ties to even.
uint8_t encode_unorm(float v) {
    const float scaled = std::clamp(v, 0.0f, 1.0f) * float(255.0 / 256.0);
    return uint8_t(uint32_t(std::nearbyint(scaled * 256.0f)) & 255u);
}

// Where a texel of a level of `to` texels falls among the `from` texels above, for mixing in
// single precision: the left texel and the right one's share.
struct FloatTap {
    uint32_t left, right;
    float weight;
};

std::vector<FloatTap> float_taps(uint32_t from, uint32_t to) {
    std::vector<FloatTap> out(to);
    const float step = 1.0f / float(to);
    for (uint32_t i = 0; i < to; ++i) {
        const float at = std::max((float(i) + 0.5f) * step * float(from) - 0.5f, 0.0f);
        const float left = std::floor(at);
        const uint32_t l = std::min(uint32_t(left), from - 1);
        out[i] = {l, std::min(l + 1, from - 1), at - left};
    }
    return out;
}

// A level of `xs` by `ys` texels from the one above (`width` texels a row): each byte is
// `texel(row above, row below, its column's tap, its row's tap, channel)`.
template <class Tap, class Texel>
std::vector<uint8_t> resample(const std::vector<uint8_t>& above, uint32_t width,
                              const std::vector<Tap>& xs, const std::vector<Tap>& ys,
                              const Texel& texel) {
    std::vector<uint8_t> out(xs.size() * ys.size() * 4);
    uint8_t* at = out.data();
    for (const Tap& ty : ys) {
        const uint8_t* top = above.data() + size_t(ty.left) * width * 4;
        const uint8_t* bottom = above.data() + size_t(ty.right) * width * 4;
        for (const Tap& tx : xs)
            for (uint32_t c = 0; c < 4; ++c) *at++ = texel(top, bottom, tx, ty, c);
    }
    return out;
}

// sRGB colours are mixed as light in single precision, alpha as it is.
std::vector<uint8_t> next_srgb_level(const std::vector<uint8_t>& above, uint32_t width,
                                     uint32_t height, uint32_t to_width, uint32_t to_height) {
    static const std::array<float, 256> decoding = srgb_decoding();
    const auto texel = [](const uint8_t* top, const uint8_t* bottom, const FloatTap& tx,
                          const FloatTap& ty, uint32_t c) {
        const auto value = [c](const uint8_t* row, uint32_t i) {
            const uint8_t v = row[i * 4 + c];
            return c == 3 ? float(v) * (1.0f / 255.0f) : decoding[v];
        };
        const auto mix = [](float a, float b, float w) { return std::fma(w, b - a, a); };
        const float upper = mix(value(top, tx.left), value(top, tx.right), tx.weight);
        const float lower = mix(value(bottom, tx.left), value(bottom, tx.right), tx.weight);
        const float v = mix(upper, lower, ty.weight);
        return c == 3 ? encode_unorm(v) : encode_srgb(v);
    };
    return resample(above, width, float_taps(width, to_width), float_taps(height, to_height),
                    texel);
}

// Linear colours are mixed as bytes in 256ths, along the rows first.
std::vector<uint8_t> next_linear_level(const std::vector<uint8_t>& above, uint32_t width,
                                       uint32_t height, uint32_t to_width, uint32_t to_height) {
    const auto texel = [](const uint8_t* top, const uint8_t* bottom, const Tap& tx, const Tap& ty,
                          uint32_t c) {
        const uint32_t upper = mix(top[tx.left * 4 + c], top[tx.right * 4 + c], tx.weight);
        const uint32_t lower = mix(bottom[tx.left * 4 + c], bottom[tx.right * 4 + c], tx.weight);
        return uint8_t(mix(upper, lower, ty.weight));
    };
    return resample(above, width, taps(width, to_width), taps(height, to_height), texel);
}

}  // namespace

std::vector<MipLevel> mip_levels(const Image& image) {
    std::vector<MipLevel> levels;
    if (image.format != Format::Rgba8 || image.pixels.empty()) return levels;
    if (image.pixels.size() != size_t(image.width) * image.height * 4) return levels;
    uint32_t w = image.width, h = image.height;
    const std::vector<uint8_t>* above = &image.pixels;
    while (w > 1 || h > 1) {
        const uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
        levels.push_back({nw, nh,
                          image.srgb ? next_srgb_level(*above, w, h, nw, nh)
                                     : next_linear_level(*above, w, h, nw, nh)});
        above = &levels.back().pixels;
        w = nw;
        h = nh;
    }
    return levels;
}

}  // namespace engine::image
