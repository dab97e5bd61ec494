// The explosion art: value noise, the noise puff styles with their 20 frames, the gradient
// styles, and the disc, ring and scorch images.
#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "boom/boom.hpp"
#include "engine/task.hpp"

namespace vorl::boom {

namespace {

// Paints explosion art as RGBA pixel arrays and wraps it in unlit materials. For the puffs, a seed
// gives one noise field, and each of 20 frames cuts that field at its own threshold, so a puff
// erodes in place instead of flickering. The images hold colour divided by the style's intensity,
// and the material multiplies it back, which lets 8-bit pixels carry colours far above 1. Pixel
// work touches no shared state and can run on several threads, while images and materials are
// added to the assets on the calling thread. The disc, ring and scorch take a simpler path: white
// pixels with a computed alpha.
float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

std::uint8_t to_byte(float c) {
    // Adding 0.5 before the cast rounds to nearest, so 0.5 gives 128. The outer clamp is needed at
    // the top end, where 1.0 would become 255.5.
    return static_cast<std::uint8_t>(
        std::clamp(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f, 0.0f, 255.0f));
}

// Small and negative inputs take the linear branch, so pow never gets a negative base. Inputs
// above 1 give results above 1, which to_byte then cuts to 255.
float linear_to_srgb(float x) {
    return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

// floor(x) as a saturating 32-bit integer; NaN gives 0.
std::int32_t floor_i32(float x) {
    if (std::isnan(x)) return 0;
    const float f = std::floor(x);
    if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    // The literal rounds to 2147483648 as a float, so the largest value that passes is 2147483520
    // and the cast stays in range.
    if (f >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(f);
}

// Shifts feed high bits into low ones and the multiplications carry them up again, wrapping modulo
// 2^32. An input of 0 stays 0.
std::uint32_t mix(std::uint32_t h) {
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h;
}

float lattice(std::uint32_t h) {
    // Folds the top 16 bits into the low 24. The result stays below 2^24, which a float holds
    // exactly, so the value lies in [0, 1).
    return static_cast<float>((h & 0xFFFFFFu) ^ (h >> 16)) * (1.0f / 16777216.0f);
}

// Sums four octaves, each at twice the frequency and half the weight of the last. The weights add
// up to 0.9375, so the division brings the sum back to the 0 to 1 range. Each octave has its own
// seed, so the layers are not scaled copies of one pattern.
float fbm4(float x, float y, std::uint32_t seed) {
    return (value_noise(x, y, seed) * 0.5f + value_noise(2 * x, 2 * y, seed + 1) * 0.25f +
            value_noise(4 * x, 4 * y, seed + 2) * 0.125f +
            value_noise(8 * x, 8 * y, seed + 3) * 0.0625f) /
           0.9375f;
}

Image blank(std::uint32_t w, std::uint32_t h) {
    Image img;
    img.width = w;
    img.height = h;
    // Marks the colour bytes as sRGB, so whoever writes linear colours must encode them first, as
    // puff_frame_image does.
    img.srgb = true;
    // The widening to size_t comes before the multiplications, so large sizes do not wrap at 32
    // bits.
    img.pixels.assign(std::size_t(w) * h * 4, 0);
    return img;
}

// A white image whose alpha is f(u, v) at each pixel centre.
template <class F>
Image white_alpha(std::uint32_t w, std::uint32_t h, F alpha) {
    Image img = blank(w, h);
    for (std::uint32_t row = 0; row < h; ++row)
        for (std::uint32_t col = 0; col < w; ++col) {
            // With a width of 4, u takes 0.125, 0.375, 0.625 and 0.875, so the pattern stays
            // centred at any size.
            const float u = (float(col) + 0.5f) / float(w), v = (float(row) + 0.5f) / float(h);
            std::uint8_t* p = &img.pixels[(std::size_t(row) * w + col) * 4];
            // Colour is white even where alpha is 0, so texture filtering at the rim mixes in no
            // dark fringe.
            p[0] = p[1] = p[2] = 255;
            p[3] = to_byte(alpha(u, v));
        }
    return img;
}

glm::vec3 ramp(const std::vector<ColourKey>& keys, float x) {
    return glm::vec3(sample_gradient(keys, x));
}

// Linear colours indexed by heat, not by age. They reach 9, which a byte cannot hold, hence the
// division by intensity in puff_frame_image. The static is built once even if several worker
// threads arrive together. Keys must stay in ascending order for sample_gradient.
const std::vector<ColourKey>& fire_ramp() {
    static const std::vector<ColourKey> k = {{0.0f, {0.02f, 0.008f, 0.004f, 1}},
                                             {0.2f, {0.5f, 0.08f, 0.01f, 1}},
                                             {0.45f, {2.6f, 0.7f, 0.08f, 1}},
                                             {0.75f, {6.0f, 3.2f, 0.6f, 1}},
                                             {1.0f, {9.0f, 7.5f, 4.0f, 1}}};
    return k;
}
// Indexed by the puff's age, unlike fire_ramp: smoke starts nearly black and lightens to a neutral
// grey.
const std::vector<ColourKey>& smoke_ramp() {
    static const std::vector<ColourKey> k = {{0.0f, {0.012f, 0.009f, 0.007f, 1}},
                                             {0.3f, {0.02f, 0.017f, 0.015f, 1}},
                                             {0.7f, {0.07f, 0.068f, 0.066f, 1}},
                                             {1.0f, {0.12f, 0.12f, 0.12f, 1}}};
    return k;
}
const std::vector<ColourKey>& soot_ramp() {
    static const std::vector<ColourKey> k = {{0.0f, {0.025f, 0.02f, 0.016f, 1}},
                                             {0.1f, {0.05f, 0.046f, 0.043f, 1}},
                                             {0.4f, {0.12f, 0.118f, 0.115f, 1}},
                                             {1.0f, {0.2f, 0.2f, 0.2f, 1}}};
    return k;
}

// Additive materials brighten what lies behind them, blended ones cover it. Without culling, a
// flat sprite shows from both sides.
StandardMaterial glowing_or_blended(bool additive) {
    StandardMaterial m;
    m.unlit = true;
    m.alpha_mode = additive ? engine::render::AlphaMode::Add : engine::render::AlphaMode::Blend;
    m.cull_mode = engine::render::CullMode::None;
    m.double_sided = true;
    return m;
}

}  // namespace

// Hashes the four corners of the cell around the point and blends them by smoothed fractions, so
// the result stays within the corners' range. On a whole-number point both fractions are 0 and the
// result is that corner's own value.
float value_noise(float x, float y, std::uint32_t seed) {
    const std::int32_t ix = floor_i32(x), iy = floor_i32(y);
    // The cell fraction in [0, 1]; not-a-number counts as 0, as its cell does.
    const auto fraction = [](float v) {
        // An infinite input gives infinity minus infinity, which is not-a-number, and the
        // comparison below turns that into 0 too.
        const float f = v - std::floor(v);
        return f >= 0.0f ? std::min(f, 1.0f) : 0.0f;
    };
    const float fx = smooth(fraction(x)), fy = smooth(fraction(y));
    const std::uint32_t s = seed * 0x9E3779B9u;
    // Each axis has its own multiplier, so cells (1, 2) and (2, 1) hash differently. The unsigned
    // casts let negative cells wrap in a defined way.
    const auto v = [s](std::int32_t i, std::int32_t j) {
        return lattice(
            mix(s ^ (std::uint32_t(i) * 0x27D4EB2Du) ^ (std::uint32_t(j) * 0x165667B1u)));
    };
    // i + 1 wraps as the unsigned arithmetic does.
    const std::int32_t ix1 = std::int32_t(std::uint32_t(ix) + 1u);
    const std::int32_t iy1 = std::int32_t(std::uint32_t(iy) + 1u);
    return fy * (fx * v(ix1, iy1) + (1 - fx) * v(ix, iy1)) +
           (1 - fy) * (fx * v(ix1, iy) + (1 - fx) * v(ix, iy));
}

// Interpolates linearly between the keys around x and holds the end values outside them. Keys must
// be sorted by position. For keys (0, 1), (0.6, 0.8), (1, 0) and x = 0.8, the last two are chosen,
// f is 0.5 and the result is 0.4.
float sample_curve(const std::vector<Key>& keys, float x) {
    if (keys.empty()) return 0.0f;
    std::size_t i = 0;
    while (i < keys.size() && !(keys[i].pos >= x)) ++i;
    // Past the last key, the last segment is used and the clamp below holds f at 1, which yields
    // the last value. With a single key this leads to index 0 and the early return.
    if (i == keys.size()) i = keys.size() - 1;
    if (i == 0) return keys[0].value;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    // The key before was skipped because it lies below x, so two keys at one position make a step
    // in the curve and not a division of zero by zero.
    const float f = std::clamp((x - a.pos) / (b.pos - a.pos), 0.0f, 1.0f);
    return a.value + (b.value - a.value) * f;
}

// Same search as sample_curve, applied to all four channels at once; no keys gives transparent
// black. On the fire ramp, x = 0.6 lies halfway between 0.45 and 0.75 and gives (4.3, 1.95, 0.34).
glm::vec4 sample_gradient(const std::vector<ColourKey>& keys, float x) {
    if (keys.empty()) return glm::vec4(0.0f);
    std::size_t i = 0;
    while (i < keys.size() && !(keys[i].pos >= x)) ++i;
    if (i == keys.size()) i = keys.size() - 1;
    if (i == 0) return keys[0].colour;
    const ColourKey& a = keys[i - 1];
    const ColourKey& b = keys[i];
    const float f = std::clamp((x - a.pos) / (b.pos - a.pos), 0.0f, 1.0f);
    return a.colour + (b.colour - a.colour) * f;
}

// Heat falls with age t and rises with density c. At t = 0 even the thinnest part has heat 0.55,
// so the whole puff starts out glowing. t must not exceed 1, or pow gets a negative base.
glm::vec3 fire_colour(float t, float c) {
    const float w = std::clamp((0.45f * c + 0.55f) * std::pow(1.0f - t, 0.6f), 0.0f, 1.0f);
    return ramp(fire_ramp(), w);
}
// Cools much faster than fire_colour: at t = 0.5 and c = 1 the heat is about 0.19 against 0.66.
// Thin parts start at 0.1, so only the dense core is bright.
glm::vec3 hot_colour(float t, float c) {
    const float w =
        std::clamp((0.9f * std::pow(c, 0.9f) + 0.1f) * std::pow(1.0f - t, 2.4f), 0.0f, 1.0f);
    return ramp(fire_ramp(), w);
}
glm::vec3 smoke_colour(float t, float c) {
    // An ember glow that fades out by t = 0.3. At t = 0 and c = 1 it is 0.3, squared to 0.09,
    // which adds 0.27 red, 0.081 green and about 0.011 blue.
    const float glow = std::max(0.0f, (1.0f - t / 0.3f) * 0.3f);
    const float g = glow * glow * c * c;
    const float k = 0.85f * c + 0.15f;
    return g * glm::vec3(3.0f, 0.9f, 0.12f) + k * ramp(smoke_ramp(), t);
}
glm::vec3 soot_colour(float t, float c) {
    // The glow starts as strong as in smoke_colour but is gone by t = 0.2.
    const float glow = std::max(0.0f, (1.0f - t / 0.2f) * 0.3f);
    const float g = glow * glow * c * c;
    const float k = 0.85f * c + 0.15f;
    return g * glm::vec3(3.0f, 0.9f, 0.12f) + k * ramp(soot_ramp(), t);
}
// Age is ignored: density alone scales one tan colour between 60 and 100 percent.
glm::vec3 dust_colour(float, float c) {
    const float k = 0.4f * c + 0.6f;
    return {0.5f * k, 0.42f * k, 0.33f * k};
}

// noise_styles picks records by index, so reordering them changes which look each seed gets. Each
// alpha curve ends at 0, which makes the last frame fully transparent.
const std::array<NoiseStyle, 5>& noise_records() {
    static const std::array<NoiseStyle, 5> records = {{
        {true, {{0, 1.0f}, {0.6f, 0.8f}, {1, 0.0f}}, &fire_colour, 0.08f, 0.95f, 1.0f, 0.18f, 9.0f},
        {false,
         {{0, 1.0f}, {0.85f, 1.0f}, {1, 0.0f}},
         &hot_colour,
         0.08f,
         0.95f,
         1.2f,
         0.07f,
         9.0f},
        {false,
         {{0, 0}, {0.1f, 0}, {0.2f, 0.9f}, {0.6f, 0.85f}, {1, 0}},
         &smoke_colour,
         0.25f,
         0.85f,
         1.3f,
         0.1f,
         2.0f},
        {false,
         {{0, 0}, {0.08f, 0}, {0.2f, 0.75f}, {0.5f, 0.6f}, {1, 0}},
         &soot_colour,
         0.1f,
         0.8f,
         1.2f,
         0.15f,
         2.0f},
        {false,
         {{0, 0}, {0.1f, 0.4f}, {0.5f, 0.3f}, {1, 0}},
         &dust_colour,
         0.05f,
         0.5f,
         1.0f,
         0.3f,
         1.0f},
    }};
    return records;
}

std::vector<float> noise_field(std::uint32_t seed) {
    std::vector<float> field(std::size_t(kFieldSide) * kFieldSide);
    for (std::size_t k = 0; k < field.size(); ++k) {
        const float u = (float(k % kFieldSide) + 0.5f) / float(kFieldSide);
        const float v = (float(k / kFieldSide) + 0.5f) / float(kFieldSide);
        // A first noise layer, 0 to 2.5, shifts the lookup point of the second in opposite
        // directions on the two axes. This bends the pattern into swirls.
        const float f = fbm4(3 * u + 7, 3 * v, seed) * 2.5f;
        const float qx = 5 * u + f, qy = 5 * v - f;
        const float g = (value_noise(qx, qy, seed + 11) * 0.5f +
                         value_noise(2 * qx, 2 * qy, seed + 12) * 0.25f +
                         value_noise(4 * qx, 4 * qy, seed + 13) * 0.125f +
                         value_noise(8 * qx, 8 * qy, seed + 14) * 0.0625f) /
                        0.9375f;
        // 0 at the centre, 1 at the middle of each side and about 1.41 in the corners.
        const float d = 2.0f * std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        // Falls from 1 at d = 0.85 to 0 at d = 1, so a puff never shows the square border of its
        // image.
        const float e = smooth(std::clamp((1.0f - d) / 0.15f, 0.0f, 1.0f));
        // The first part is a ridge that peaks where g is 0.5. The radial part adds 0.6 at the
        // centre, nothing at d = 0.5 and takes off 0.6 at the rim, so a rising threshold tends to
        // eat the puff from the outside in.
        field[k] = ((1.0f - std::abs(2.0f * g - 1.0f)) - 0.6f + 1.2f * (1.0f - d)) * e;
    }
    return field;
}

// Pixels whose field value exceeds p are visible; t affects colour alone. The field must hold
// kFieldSide squared values, as noise_field makes them.
Image puff_frame_image(const std::vector<float>& field, const NoiseStyle& style, float t, float p) {
    Image img = blank(kFieldSide, kFieldSide);
    for (std::uint32_t row = 0; row < kFieldSide; ++row)
        for (std::uint32_t col = 0; col < kFieldSide; ++col) {
            // The field has the image's size: each pixel reads its own value.
            const auto fr =
                std::uint32_t((float(row) + 0.5f) / float(kFieldSide) * float(kFieldSide));
            const auto fc =
                std::uint32_t((float(col) + 0.5f) / float(kFieldSide) * float(kFieldSide));
            const float n = field[std::size_t(std::min(fr, kFieldSide - 1)) * kFieldSide +
                                  std::min(fc, kFieldSide - 1)];
            // Density reaches 1 at 0.8 above the threshold: n = 0.6 with p = 0.2 gives 0.5.
            const float c = std::clamp((n - p) / 0.8f, 0.0f, 1.0f);
            const glm::vec3 rgb = style.colour(t, c) / style.intensity;
            // Softness is the width of the fading edge. With p = 0.2 and softness 0.1, n = 0.25 is
            // half opaque and n = 0.3 fully so.
            const float a = smooth(std::clamp((n - p) / ((p + style.softness) - p), 0.0f, 1.0f));
            std::uint8_t* px = &img.pixels[(std::size_t(row) * kFieldSide + col) * 4];
            px[0] = to_byte(linear_to_srgb(rgb.r));
            px[1] = to_byte(linear_to_srgb(rgb.g));
            px[2] = to_byte(linear_to_srgb(rgb.b));
            px[3] = to_byte(a);
        }
    return img;
}

namespace {

// The threshold of frame i of 20: where the noise thins out at that point of the puff's life.
float frame_threshold(const NoiseStyle& style, int i) {
    // Dividing by 19 makes frame 0 start exactly at threshold_from and frame 19 end exactly at
    // threshold_to.
    const float t = float(i) / 19.0f;
    return style.threshold_from +
           (style.threshold_to - style.threshold_from) * std::pow(t, style.threshold_power);
}

Image frame_image(const std::vector<float>& field, const NoiseStyle& style, int i) {
    return puff_frame_image(field, style, float(i) / 19.0f, frame_threshold(style, i));
}

// The 20 frames' materials over their images, which join the assets in frame order.
Style add_frames(Images& images, Materials& materials, const NoiseStyle& style,
                 std::vector<Image>::iterator frame_images) {
    Style frames;
    for (int i = 0; i < 20; ++i) {
        StandardMaterial m = glowing_or_blended(style.additive);
        // Multiplies back the intensity that puff_frame_image divided out. Opacity over the puff's
        // life sits here, not in the pixels.
        m.base_color = {style.intensity, style.intensity, style.intensity,
                        sample_curve(style.alpha, float(i) / 19.0f)};
        // Moves the image away, so the caller's range must hold 20 images and is spent afterwards.
        m.base_color_texture = images.add(std::move(frame_images[i]));
        frames.push_back(materials.add(std::move(m)));
    }
    return frames;
}

}  // namespace

// Builds a single style on the calling thread, with all 20 frames cut from one field.
Style noise_style(Images& images, Materials& materials, const NoiseStyle& style,
                  std::uint32_t seed) {
    const std::vector<float> field = noise_field(seed);
    std::vector<Image> frame_images;
    for (int i = 0; i < 20; ++i) frame_images.push_back(frame_image(field, style, i));
    return add_frames(images, materials, style, frame_images.begin());
}

std::vector<Style> noise_styles(Images& images, Materials& materials) {
    const auto& r = noise_records();
    // Pairs of record index and seed. Records 1, 2 and 3 appear twice with different seeds, giving
    // two variants of the same look.
    const std::array<std::pair<std::size_t, std::uint32_t>, 8> order = {{{0, 49377},
                                                                         {1, 61921},
                                                                         {1, 62178},
                                                                         {2, 20481},
                                                                         {2, 20482},
                                                                         {3, 23041},
                                                                         {3, 23042},
                                                                         {4, 23043}}};
    // The fields and the 160 frame images are made on every core at the match's start (each
    // depends only on its own inputs); they join the assets in list order all the same.
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    // Sized before the work starts, so each job writes to its own slot and needs no lock.
    std::array<std::vector<float>, order.size()> fields;
    engine::parallel_for(threads, order.size(),
                         [&](std::size_t k) { fields[k] = noise_field(order[k].second); });
    std::vector<Image> frame_images(order.size() * 20);
    // Job 47 is frame 7 of entry 2. This reads the fields, so all of them must be finished first.
    engine::parallel_for(threads, frame_images.size(), [&](std::size_t k) {
        frame_images[k] = frame_image(fields[k / 20], r[order[k / 20].first], int(k % 20));
    });
    std::vector<Style> styles;
    for (std::size_t k = 0; k < order.size(); ++k)
        styles.push_back(add_frames(images, materials, r[order[k].first],
                                    frame_images.begin() + std::ptrdiff_t(k * 20)));
    return styles;
}

// The frames share one texture and differ in colour alone. Without an image the handle keeps its
// default value.
Style tint_style(Images& images, Materials& materials, std::optional<Image> image, float depth_bias,
                 const std::vector<ColourKey>& gradient, std::size_t frames) {
    Handle<Image> texture;
    if (image) texture = images.add(std::move(*image));
    Style style;
    for (std::size_t i = 0; i < frames; ++i) {
        StandardMaterial m = glowing_or_blended(true);
        // Five frames sample the gradient at 0, 0.25, 0.5, 0.75 and 1. A single frame takes
        // position 0, which avoids dividing by zero.
        m.base_color = sample_gradient(gradient, frames > 1 ? float(i) / float(frames - 1) : 0.0f);
        m.base_color_texture = texture;
        m.depth_bias = depth_bias;
        style.push_back(materials.add(std::move(m)));
    }
    return style;
}

Image disc_image(std::uint32_t w, std::uint32_t h) {
    return white_alpha(w, h, [](float u, float v) {
        const float x = u - 0.5f, y = v - 0.5f;
        // The max comes before pow because the corners lie beyond the circle and would give a
        // negative base. Halfway to the rim, alpha is about 0.22.
        return std::pow(std::max(1.0f - 2.0f * std::sqrt(x * x + y * y), 0.0f), 2.2f);
    });
}

Image ring_image(std::uint32_t w, std::uint32_t h) {
    return white_alpha(w, h, [](float u, float v) {
        const float d = 2.0f * std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        const float f =
            (value_noise(8 * u, 8 * v, 29125) * 0.5f + value_noise(16 * u, 16 * v, 29126) * 0.25f +
             value_noise(32 * u, 32 * v, 29127) * 0.125f +
             value_noise(64 * u, 64 * v, 29128) * 0.0625f) /
            0.9375f;
        // The band fades in from d = 0.64 to 0.82 and out from 0.856 to 1. Noise scales it by 0.5
        // to 1.2, and to_byte cuts off what exceeds 1.
        return (0.7f * f + 0.5f) * smooth(std::clamp((1.0f - d) / 0.144f, 0.0f, 1.0f)) *
               smooth(std::clamp((d - 0.64f) / 0.18f, 0.0f, 1.0f));
    });
}

Image scorch_image(std::uint32_t w, std::uint32_t h) {
    return white_alpha(w, h, [](float u, float v) {
        const float d = 2.0f * std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        const float f = fbm4(6 * u, 6 * v, 23564);
        const float a = std::atan2(v - 0.5f, u - 0.5f);
        // Noise over angle and distance changes faster around the centre than outwards, which
        // draws radial streaks.
        const float m = value_noise(3 * a + 9, 1.5f * d, 23565);
        // With both noises at 0.5 the mark ends at d = 1. With f at 0.9 it ends at 0.72, which
        // makes the outline ragged.
        const float e = 1.0f - d - 0.7f * (f - 0.5f) - 0.4f * (m - 0.5f);
        return smooth(std::clamp(e, 0.0f, 1.0f)) * (0.85f + 0.15f * f);
    });
}

}  // namespace vorl::boom
