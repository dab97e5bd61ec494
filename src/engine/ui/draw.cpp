/*
 * Turns laid-out UI nodes into a flat list of draw commands in linear colour, along with the
 * transform, clip, colour and gradient maths they need. node() resolves the corner radius once and
 * then appends shadow, background, gradient, image and border commands in that order; glyphs() and
 * material() are separate entry points that append to the same list. Gradient stops pass from
 * resolve_stops through sample_stops into a ramp row. Commands refer to ramps, materials and
 * uniform bytes by index or offset, so those arrays belong together with the commands. Box
 * geometry is centred: the origin of a node's transform is the middle of its box.
 */
#include "engine/ui/draw.hpp"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "engine/ui/text.hpp"

namespace engine::ui {

// The standard sRGB curve has a straight piece near black and a power above it, so 0.5 becomes
// about 0.214. Input is not clamped, and values above 1 stay above 1.
float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
    // Negative light is cut to 0, while values above 1 pass through the curve uncut.
    if (c <= 0.0f) return 0.0f;
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

glm::vec4 Color::to_linear() const {
    // Alpha is coverage, not light, so neither path runs it through the curve.
    if (space == Space::Linear) return {r, g, b, a};
    return {srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a};
}

// ---- transforms ----------------------------------------------------------------------------

Affine2 Affine2::then(const Affine2& inner) const {
    // The product applies `inner` first and this transform second. Axes are directions and take
    // only the linear part; the inner origin is a point, so it goes through apply().
    Affine2 out;
    out.x_axis = x_axis * inner.x_axis.x + y_axis * inner.x_axis.y;
    out.y_axis = x_axis * inner.y_axis.x + y_axis * inner.y_axis.y;
    out.translation = apply(inner.translation);
    return out;
}

std::optional<Affine2> Affine2::inverse() const {
    const float det = x_axis.x * y_axis.y - y_axis.x * x_axis.y;
    // A transform that flattens the plane, such as a scale with a zero axis, has no inverse, so
    // the caller must handle nullopt.
    if (std::abs(det) < 1e-12f) return std::nullopt;
    Affine2 inv;
    inv.x_axis = glm::vec2(y_axis.y, -x_axis.y) / det;
    inv.y_axis = glm::vec2(-y_axis.x, x_axis.x) / det;
    // Solving q = A*p + t for p gives inv(A)*q - inv(A)*t, so this needs the inverted axes
    // computed just above.
    inv.translation = -(inv.x_axis * translation.x + inv.y_axis * translation.y);
    return inv;
}

// With y pointing down, a positive angle turns clockwise on screen.
Affine2 Affine2::scale_rotate(glm::vec2 scale, float radians) {
    // The scale acts along the unrotated axes and the turn follows, so an uneven scale stretches
    // the box without shearing it.
    const float c = std::cos(radians), s = std::sin(radians);
    return {glm::vec2(c, s) * scale.x, glm::vec2(-s, c) * scale.y, {0, 0}};
}

Affine2 node_transform(const Affine2& parent, glm::vec2 parent_size, const Layout& layout,
                       const UiTransform* own, float scale) {
    const glm::vec2 size(layout.width, layout.height);
    // Layout positions run from the parent's top left corner, transforms from its centre. In a
    // 200x100 parent, a 40x20 node at (10, 20) gets its centre at (10 + 20 - 100, 20 + 10 - 50) =
    // (-70, -20).
    const glm::vec2 centre = glm::vec2(layout.x, layout.y) + size * 0.5f - parent_size * 0.5f;
    Affine2 t = parent.then(Affine2::translate(centre));
    if (own) {
        auto length = [&](Val v, float own_size) {
            // Percentages refer to the node's own size, not the parent's: 50% on a node 40 wide
            // shifts it by 20. Units other than Percent and Px give no shift.
            if (v.unit == Val::Unit::Percent) return own_size * v.value / 100.0f;
            return v.unit == Val::Unit::Px ? v.value * scale : 0.0f;
        };
        const glm::vec2 shift(length(own->translation_x, size.x),
                              length(own->translation_y, size.y));
        // The shift stays outside the scale and rotation, so it is measured along the parent's
        // axes and is not stretched. The node then turns and scales about its own centre.
        t = t.then(Affine2::translate(shift))
                .then(Affine2::scale_rotate(own->scale, own->rotation));
    }
    return t;
}

glm::vec4 clip_of(const Affine2& transform, glm::vec2 min, glm::vec2 max, glm::vec4 parent) {
    // All four corners are needed because a rotation can make any of them the extreme one. The
    // clip is the upright box around them, so a rotated node clips to its bounds and not to its
    // slanted edges.
    const glm::vec2 corners[4] = {transform.apply(min), transform.apply({max.x, min.y}),
                                  transform.apply(max), transform.apply({min.x, max.y})};
    glm::vec2 lo = corners[0], hi = corners[0];
    for (const glm::vec2& c : corners) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    // Intersects with the parent, given as min x, min y, max x, max y. Without overlap min ends up
    // above max: 0..10 inside a parent of 20..30 gives 20..10, an empty range.
    return {std::max(lo.x, parent.x), std::max(lo.y, parent.y), std::min(hi.x, parent.z),
            std::min(hi.y, parent.w)};
}

// ---- Oklab and gradient stops --------------------------------------------------------------

Oklab linear_to_oklab(glm::vec3 c) {
    // Each row of weights sums to about 1, so white (1, 1, 1) gives l = m = s = 1 and comes out as
    // lightness 1 with a and b near 0.
    const float l = std::cbrt(0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b);
    const float m = std::cbrt(0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b);
    const float s = std::cbrt(0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// Undoes linear_to_oklab: back to the cube roots, cube them, then mix to RGB. Some Oklab values
// lie outside RGB and give negative channels, which sample_stops cuts to 0.
glm::vec3 oklab_to_linear(Oklab lab) {
    const float l_ = lab.l + 0.3963377774f * lab.a + 0.2158037573f * lab.b;
    const float m_ = lab.l - 0.1055613458f * lab.a - 0.0638541728f * lab.b;
    const float s_ = lab.l - 0.0894841775f * lab.a - 1.2914855480f * lab.b;
    const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
            -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
            -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

// Turns stop points into fractions of the gradient's length, in the order given. 50 px at scale 2
// on a length of 400 becomes 0.25. Fractions may fall outside 0..1, and a length of 0 puts pixel
// stops at 0.
std::vector<ResolvedStop> resolve_stops(std::span<const ColorStop> stops, float length,
                                        float scale) {
    std::vector<ResolvedStop> out;
    out.reserve(stops.size());
    std::vector<bool> known;
    for (const ColorStop& s : stops) {
        float p = 0;
        bool k = true;
        switch (s.point.unit) {
            case Val::Unit::Percent:
                p = s.point.value / 100.0f;
                break;
            case Val::Unit::Px:
                p = length > 0 ? s.point.value * scale / length : 0;
                break;
            case Val::Unit::Auto:
                // The position is filled in later from the neighbours; until then the 0 stored for
                // it means nothing.
                k = false;
                break;
            default:
                p = length > 0 ? s.point.value / length : 0;
                break;  // viewport units: px
        }
        out.push_back({s.color.to_linear(), p, s.hint});
        known.push_back(k);
    }
    if (out.empty()) return out;
    // Pinning both ends gives every run of auto stops a known neighbour on each side. The
    // spreading loop below depends on it: it reads out[i - 1] and searches forward without a
    // bounds check.
    if (!known.front()) {
        out.front().position = 0;
        known.front() = true;
    }
    if (!known.back()) {
        out.back().position = 1;
        known.back() = true;
    }
    // Never backwards: a stop before an earlier one sits on it.
    float highest = out.front().position;
    // Positions 0.2, 0.6, 0.3 become 0.2, 0.6, 0.6. Auto stops are skipped, and this must finish
    // before they are spread, since they take their range from the corrected values.
    for (size_t i = 0; i < out.size(); ++i) {
        if (!known[i]) continue;
        highest = std::max(highest, out[i].position);
        out[i].position = highest;
    }
    // Runs of auto stops spread evenly between their known neighbours.
    for (size_t i = 0; i < out.size();) {
        if (known[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (!known[j]) ++j;
        const float from = out[i - 1].position, to = out[j].position;
        // n counts the gaps, one more than the stops in the run. Two auto stops between 0.2 and
        // 0.8 give n = 3 and land on 0.4 and 0.6.
        const float n = float(j - i + 1);
        for (size_t k = i; k < j; ++k) out[k].position = from + (to - from) * float(k - i + 1) / n;
        i = j;
    }
    return out;
}

// Colour at position t, as linear RGB that is not premultiplied. Outside the stops the nearest end
// colour holds. The stops must be sorted by position, as resolve_stops leaves them.
glm::vec4 sample_stops(std::span<const ResolvedStop> stops, float t) {
    if (stops.empty()) return glm::vec4(0);
    if (t <= stops.front().position) return stops.front().color;
    if (t >= stops.back().position) return stops.back().color;
    // Finds the last stop at or before t. When two inner stops share a position, the later one
    // wins from there on, which gives a hard edge. The end checks above guarantee that stops[i +
    // 1] exists.
    size_t i = 0;
    while (i + 1 < stops.size() && stops[i + 1].position <= t) ++i;
    const ResolvedStop& a = stops[i];
    const ResolvedStop& b = stops[i + 1];
    const float span = b.position - a.position;
    float p = span > 0 ? (t - a.position) / span : 1.0f;
    // The hint moves the half-way point; 0.5 leaves the mix linear.
    const float h = a.hint;
    // The two extremes are handled apart because the formula below would take log(0) or divide by
    // log(1) = 0. A hint of 0 jumps to the next colour at once; a hint of 1 holds this one up to
    // the next stop.
    if (h <= 0.0f) {
        p = 1.0f;
    } else if (h >= 1.0f) {
        p = 0.0f;
    } else if (std::abs(h - 0.5f) > 1e-6f) {
        // Picks the exponent that maps h to one half. With h = 0.25 it is 0.5, so a quarter of the
        // way along p becomes sqrt(0.25) = 0.5.
        p = std::pow(p, std::log(0.5f) / std::log(h));
    }
    const Oklab la = linear_to_oklab(glm::max(glm::vec3(a.color), glm::vec3(0)));
    const Oklab lb = linear_to_oklab(glm::max(glm::vec3(b.color), glm::vec3(0)));
    const float alpha = a.color.a + (b.color.a - a.color.a) * p;
    // Premultiplied, so that a transparent stop does not tint its neighbour.
    Oklab mix;
    // From opaque red to a fully transparent stop, half way gives half of red's Oklab value and
    // alpha 0.5; the division by alpha below brings back pure red at half coverage.
    mix.l = la.l * a.color.a + (lb.l * b.color.a - la.l * a.color.a) * p;
    mix.a = la.a * a.color.a + (lb.a * b.color.a - la.a * a.color.a) * p;
    mix.b = la.b * a.color.a + (lb.b * b.color.a - la.b * a.color.a) * p;
    // Must come before the divisions by alpha, which would otherwise blow up on a fully
    // transparent mix.
    if (alpha <= 1e-6f) return glm::vec4(0);
    mix.l /= alpha;
    mix.a /= alpha;
    mix.b /= alpha;
    return glm::vec4(glm::max(oklab_to_linear(mix), glm::vec3(0)), alpha);
}

// ---- building ------------------------------------------------------------------------------

void DrawList::clear() {
    // Commands hold ramp rows, material indices and uniform offsets into the other three arrays,
    // so all four are emptied together.
    cmds.clear();
    ramps.clear();
    materials.clear();
    uniforms.clear();
}

glm::vec4 resolve_radius(const BorderRadius& r, glm::vec2 size, float scale) {
    // Percentages and the upper limit both use the shorter side. On a 100x40 box a radius of 50%
    // is 20, and 30 px at scale 1 is also cut to 20, so two corners on one side never overlap.
    const float side = std::min(size.x, size.y);
    auto one = [&](Val v) {
        switch (v.unit) {
            case Val::Unit::Px:
                return v.value * scale;
            case Val::Unit::Percent:
                return side * v.value / 100.0f;
            default:
                return 0.0f;
        }
    };
    glm::vec4 out(one(r.top_left), one(r.top_right), one(r.bottom_right), one(r.bottom_left));
    out = glm::clamp(out, glm::vec4(0), glm::vec4(side / 2));
    return out;
}

// Remembers the last four converted colours, since runs of commands such as the glyphs of one text
// often repeat a colour and the conversion costs three pow calls. The oldest entry is replaced in
// turn.
glm::vec4 DrawListBuilder::linear(const Color& c) {
    for (int i = 0; i < 4; ++i) {
        if (memo_used_[i] && memo_color_[i] == c) return memo_linear_[i];
    }
    const int i = memo_next_;
    memo_next_ = (memo_next_ + 1) % 4;
    memo_used_[i] = true;
    memo_color_[i] = c;
    memo_linear_[i] = c.to_linear();
    return memo_linear_[i];
}

DrawCmd DrawListBuilder::base(const NodeBox& box, glm::vec4 radius) const {
    DrawCmd c;
    c.size = box.size;
    c.transform = box.transform;
    c.radius = radius;
    c.clip = box.clip;
    return c;
}

// Appends one row of kRampWidth colours to the ramps and returns its index for DrawCmd::gradient.
int DrawListBuilder::bake(const std::vector<ResolvedStop>& stops) {
    // The row number is read before the resize, which would raise it, and the pointer is taken
    // after, since a resize may move the storage.
    const int row = list_.ramp_count();
    list_.ramps.resize(list_.ramps.size() + kRampWidth);
    glm::vec4* out = list_.ramps.data() + size_t(row) * kRampWidth;
    for (int i = 0; i < kRampWidth; ++i) {
        // Samples at texel centres, hence the half: the first texel holds the colour at 0.5 /
        // kRampWidth, not at 0.
        out[i] = sample_stops(stops, (float(i) + 0.5f) / float(kRampWidth));
    }
    return row;
}

void DrawListBuilder::shadows(const NodeBox& box, const BoxShadow& shadow, glm::vec4 radius) {
    auto length = [&](Val v) { return v.unit == Val::Unit::Px ? v.value * box.scale : 0.0f; };
    for (const ShadowStyle& s : shadow.shadows) {
        if (s.color.a <= 0) continue;
        const float spread = length(s.spread_radius);
        DrawCmd c = base(box, radius);
        // The spread pushes out every side, so the size grows by twice its value. A negative
        // spread shrinks the shadow, down to nothing at the least.
        c.size = glm::max(box.size + glm::vec2(2 * spread), glm::vec2(0));
        c.transform =
            box.transform.then(Affine2::translate({length(s.x_offset), length(s.y_offset)}));
        for (int k = 0; k < 4; ++k) {
            // Rounded corners follow the spread, so radius 8 with spread 4 becomes 12, but a
            // square corner stays square however far the shadow grows.
            if (radius[k] > 0) c.radius[k] = std::max(0.0f, radius[k] + spread);
        }
        c.blur = std::max(0.0f, length(s.blur_radius));
        c.color = linear(s.color);
        list_.cmds.push_back(c);
    }
}

void DrawListBuilder::background(const NodeBox& box, const BackgroundColor& bg, glm::vec4 radius) {
    if (bg.color.a <= 0) return;
    DrawCmd c = base(box, radius);
    c.color = linear(bg.color);
    list_.cmds.push_back(c);
}

void DrawListBuilder::gradients(const NodeBox& box, const BackgroundGradient& g, glm::vec4 radius) {
    const glm::vec2 size = box.size;
    for (const Gradient& gr : g.gradients) {
        DrawCmd c = base(box, radius);
        // White, so that the fill colour does not tint the ramp.
        c.color = glm::vec4(1);
        if (gr.kind == Gradient::Kind::Linear) {
            const float a = gr.linear.angle;
            // Angle 0 points up and a quarter turn points right, because y runs down. The length
            // is the box's extent along that direction: its height at angle 0, its width at a
            // quarter turn, and more on a diagonal, so the ramp runs from corner to corner.
            const glm::vec2 dir(std::sin(a), -std::cos(a));
            const float len = std::abs(size.x * dir.x) + std::abs(size.y * dir.y);
            if (len <= 0 || gr.linear.stops.empty()) continue;
            c.gradient = bake(resolve_stops(gr.linear.stops, len, box.scale));
            c.gradient_params = {dir.x, dir.y, 1.0f / len, 0};
        } else {
            const RadialGradient& r = gr.radial;
            auto at = [&](Val v, float side) {
                if (v.unit == Val::Unit::Percent) return side * v.value / 100.0f;
                // Any unit other than Percent and Px, such as Auto, falls back to the middle of
                // the side.
                return v.unit == Val::Unit::Px ? v.value * box.scale : side / 2;
            };
            const glm::vec2 centre(at(r.center_x, size.x), at(r.center_y, size.y));
            const glm::vec2 near = glm::min(centre, size - centre);
            const glm::vec2 far = glm::max(centre, size - centre);
            glm::vec2 radii;
            if (r.size == RadialSize::Explicit) {
                radii = {at(r.radius_x, size.x), at(r.radius_y, size.y)};
            } else {
                const glm::vec2 side = r.size == RadialSize::ClosestCorner ? near : far;
                if (r.ellipse) {
                    // Scaling both half axes by sqrt(2) puts the corner on the ellipse, as its two
                    // terms there are 1/2 + 1/2 = 1.
                    radii =
                        side * std::sqrt(2.0f);  // the side ellipse's aspect, through the corner
                } else {
                    radii = glm::vec2(std::hypot(side.x, side.y));
                }
            }
            // Keeps the reciprocals below finite when a radius is zero.
            radii = glm::max(radii, glm::vec2(1e-3f));
            if (r.stops.empty()) continue;
            c.radial = true;
            // Pixel stops are measured along the horizontal radius, also for an ellipse: with
            // radii.x = 80, a stop at 20 scaled pixels sits at 0.25.
            c.gradient = bake(resolve_stops(r.stops, radii.x, box.scale));
            const glm::vec2 local = centre - size * 0.5f;
            c.gradient_params = {local.x, local.y, 1.0f / radii.x, 1.0f / radii.y};
        }
        list_.cmds.push_back(c);
    }
}

void DrawListBuilder::image(const NodeBox& box, const ImageNode& img, glm::vec2 image_size,
                            glm::vec4 radius) {
    if (img.color.a <= 0) return;
    glm::vec2 uv0(0), uv1(1);
    glm::vec2 part = image_size;
    if (img.rect && image_size.x > 0 && image_size.y > 0) {
        // The rect is in image pixels. A rect at x = 32 with width 64 in a 128 wide image covers u
        // from 0.25 to 0.75, and its size replaces the image's for tiling and slicing.
        uv0 = glm::vec2(img.rect->x, img.rect->y) / image_size;
        uv1 = glm::vec2(img.rect->x + img.rect->width, img.rect->y + img.rect->height) / image_size;
        part = {img.rect->width, img.rect->height};
    }
    const glm::vec4 tint = linear(img.color);
    const bool sliced = img.mode == ImageMode::Sliced && part.x > 0 && part.y > 0;

    auto push = [&](glm::vec2 centre, glm::vec2 size, glm::vec2 a, glm::vec2 b, glm::vec2 tiles,
                    glm::vec4 rad) {
        if (size.x <= 0 || size.y <= 0) return;
        DrawCmd c = base(box, rad);
        // Flipping mirrors the piece's place around the box centre as well as its texture range.
        // For a nine-slice both are needed: the left column moves to the right and is itself
        // mirrored.
        if (img.flip_x) {
            centre.x = -centre.x;
            std::swap(a.x, b.x);
        }
        if (img.flip_y) {
            centre.y = -centre.y;
            std::swap(a.y, b.y);
        }
        c.size = size;
        c.transform = box.transform.then(Affine2::translate(centre));
        c.image = img.image;
        c.uv_min = a;
        c.uv_max = b;
        c.tiles = tiles;
        c.color = tint;
        list_.cmds.push_back(c);
    };

    if (!sliced) {
        glm::vec2 tiles(1);
        if (img.mode == ImageMode::Tiled && part.x > 0 && part.y > 0) {
            // Size of one tile on screen. A 32 px image at stretch 1 and scale 2 makes tiles of
            // 64, so a box 256 wide repeats it 4 times. An axis that does not tile stays at 1 and
            // stretches.
            const glm::vec2 tile = part * img.stretch_value * box.scale;
            if (img.tile_x) tiles.x = box.size.x / tile.x;
            if (img.tile_y) tiles.y = box.size.y / tile.y;
        }
        push({0, 0}, box.size, uv0, uv1, tiles, radius);
        return;
    }

    // Nine-slice: corners keep their aspect at `k` px per image px, shrunk to fit the box.
    const TextureSlicer& s = img.slicer;
    float k = s.max_corner_scale * box.scale;
    // Both checks lower the same k, so corners shrink evenly in both directions. Edges of 20 + 20
    // at k = 2 need 80; in a box 60 wide k drops to 1.5 and the middle column gets width 0, which
    // push() skips.
    if ((s.left + s.right) * k > box.size.x) k = box.size.x / (s.left + s.right);
    if ((s.top + s.bottom) * k > box.size.y) k = box.size.y / (s.top + s.bottom);
    const float xs[4] = {0, s.left * k, box.size.x - s.right * k, box.size.x};
    const float ys[4] = {0, s.top * k, box.size.y - s.bottom * k, box.size.y};
    const glm::vec2 duv = uv1 - uv0;
    // The cuts are fractions of the used part of the image, rescaled into its uv range, so slicing
    // also works on a rect within a larger image.
    const float us[4] = {uv0.x, uv0.x + duv.x * s.left / part.x, uv1.x - duv.x * s.right / part.x,
                         uv1.x};
    const float vs[4] = {uv0.y, uv0.y + duv.y * s.top / part.y, uv1.y - duv.y * s.bottom / part.y,
                         uv1.y};
    const float slice_px[2][3] = {{s.left, part.x - s.left - s.right, s.right},
                                  {s.top, part.y - s.top - s.bottom, s.bottom}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const glm::vec2 size(xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
            const glm::vec2 centre =
                glm::vec2(xs[col] + size.x / 2, ys[row] + size.y / 2) - box.size * 0.5f;
            glm::vec2 tiles(1);
            const bool centre_slice = row == 1 && col == 1;
            // True for the four edge pieces, where exactly one of row and column is the middle.
            // Corners match neither flag and are not tiled.
            const bool side_slice = (row == 1) != (col == 1);
            const SliceScale mode = centre_slice ? s.center_scale_mode : s.sides_scale_mode;
            if ((centre_slice || side_slice) && mode == SliceScale::Tile) {
                const float tile = k * s.stretch_value;
                // Edges repeat only along their length: the top and bottom ones have col 1 and
                // tile in x, the left and right ones have row 1 and tile in y. The centre does
                // both.
                if (col == 1 && slice_px[0][1] > 0) tiles.x = size.x / (slice_px[0][1] * tile);
                if (row == 1 && slice_px[1][1] > 0) tiles.y = size.y / (slice_px[1][1] * tile);
            }
            // The pieces get no radius, since rounding each of them would open gaps at the inner
            // seams.
            push(centre, size, {us[col], vs[row]}, {us[col + 1], vs[row + 1]}, tiles, glm::vec4(0));
        }
    }
}

void DrawListBuilder::border(const NodeBox& box, const BorderColor& color, glm::vec4 radius) {
    const Edges& e = box.border;
    // Left, top, right, bottom: the same order as `sides` below, because index k picks both the
    // width and the colour of a side.
    const glm::vec4 widths(e.left, e.top, e.right, e.bottom);
    if (widths == glm::vec4(0)) return;
    const Color sides[4] = {color.left, color.top, color.right, color.bottom};
    const bool uniform = sides[0] == sides[1] && sides[0] == sides[2] && sides[0] == sides[3];
    // One command for a single colour; else one per side, each with only that side's width.
    for (int k = 0; k < (uniform ? 1 : 4); ++k) {
        if (sides[k].a <= 0 || (!uniform && widths[k] <= 0)) continue;
        DrawCmd c = base(box, radius);
        // The fill is transparent so that the border command does not cover what was drawn before
        // it.
        c.color = glm::vec4(0);
        c.border_color = linear(sides[k]);
        if (uniform) {
            c.border = widths;
        } else {
            c.border = glm::vec4(0);
            c.border[k] = widths[k];
        }
        list_.cmds.push_back(c);
    }
}

void DrawListBuilder::glyphs(const NodeBox& box, glm::vec2 origin,
                             std::span<const GlyphQuad> quads) {
    for (const GlyphQuad& q : quads) {
        DrawCmd c = base(box, glm::vec4(0));
        c.kind = DrawKind::Glyph;
        // Quads are scaled here but `origin` is not: it must already be in scaled pixels, measured
        // from the centre of the box.
        const glm::vec2 lo = q.min * box.scale, hi = q.max * box.scale;
        c.size = hi - lo;
        if (c.size.x <= 0 || c.size.y <= 0) continue;
        c.transform = box.transform.then(Affine2::translate(origin + (lo + hi) * 0.5f));
        c.image = atlas_page_image(q.page);
        c.uv_min = q.uv_min;
        c.uv_max = q.uv_max;
        c.color = linear(Color::srgb(q.color.r, q.color.g, q.color.b, q.color.a));
        list_.cmds.push_back(c);
    }
}

void DrawListBuilder::material(const NodeBox& box, const MaterialSource& source,
                               std::span<const uint8_t> uniforms, glm::vec4 radius) {
    // Equal sources share one entry, so several nodes can use the same material index.
    auto it = std::find(list_.materials.begin(), list_.materials.end(), source);
    if (it == list_.materials.end()) {
        list_.materials.push_back(source);
        // push_back may move the storage, so the iterator has to be taken again.
        it = list_.materials.end() - 1;
    }
    DrawCmd c = base(box, radius);
    c.kind = DrawKind::Material;
    // Stored one higher than the index, so the first material is 1 and no material command carries
    // 0.
    c.material = uint32_t(it - list_.materials.begin()) + 1;
    // std140 blocks are bound at 16-byte steps here; the pass re-aligns as its GL needs.
    while (list_.uniforms.size() % 16) list_.uniforms.push_back(0);
    c.uniform_offset = uint32_t(list_.uniforms.size());
    c.uniform_size = uint32_t(uniforms.size());
    list_.uniforms.insert(list_.uniforms.end(), uniforms.begin(), uniforms.end());
    c.color = glm::vec4(1);
    list_.cmds.push_back(c);
}

void DrawListBuilder::node(const NodeBox& box, const NodeLook& look,
                           const ImageSizeFn& image_size) {
    const glm::vec4 radius =
        look.radius ? resolve_radius(*look.radius, box.size, box.scale) : glm::vec4(0);
    // Later commands are meant to lie over earlier ones, so the order of these calls is the
    // stacking order, from the shadow at the back to the border in front.
    if (look.shadow) shadows(box, *look.shadow, radius);
    if (look.background) background(box, *look.background, radius);
    if (look.gradient) gradients(box, *look.gradient, radius);
    if (look.image) {
        // Without a lookup function the size is 0, and image() then stretches the whole image over
        // the box, ignoring its rect, tiling and slicing.
        const glm::vec2 size = image_size ? image_size(look.image->image) : glm::vec2(0);
        image(box, *look.image, size, radius);
    }
    if (look.border_color) border(box, *look.border_color, radius);
}

}  // namespace engine::ui
