// The camera's last pass on its linear picture: a folded full-screen effect, chromatic
// aberration, bloom composite, vignette, colour grading, contrast-adaptive sharpening of the
// luminance, tonemapping, and for the window the sRGB encoding (off-screen sRGB targets encode in
// the hardware). Built per set of features: BLOOM, ABERRATION, VIGNETTE, SHARPEN, ENCODE_SRGB,
// FOLDED (a pass's `fragment(at, colour)` comes before this text), the curve TONEMAP (the order
// of Tonemapping) and SAMPLES, the sample count of a multisampled picture read in place, whose
// samples are averaged here once, at the pixel's own texel; with OVERLAY_PASS (and BLOOM,
// VIGNETTE), only the overlay of the bloom and the vignette at the bloom's texels and a ring of
// texels around them, which OVERLAY reads instead.
// Sharpening reads only the luminance of four neighbours of the picture as the scene left it,
// before the curve, which runs once; bloom and vignette are smooth, so the neighbours take the
// centre's; the effect and the aberration take the centre's gain.
// What is the same for every pixel comes worked out by the processor (final_pass.cpp).
uniform sampler2D bloom_texture;
uniform sampler2D overlay_texture;  // the overlay's scale in alpha, its added colour in rgb
uniform float grading_exposure;  // multiplier
uniform float saturation;
uniform float bloom_keep;  // the picture's share under the bloom: 1 when added, else 1 - intensity
uniform float bloom_gain;  // the bloom texture's scale times its intensity
uniform float ca_intensity;
uniform int ca_samples;
uniform vec2 vignette_scale;  // from the offset to the centre to the vignette's distance
uniform vec2 vignette_center;
uniform vec3 vignette_ramp;  // where the darkening starts, 1 / its width, its peak
uniform vec3 vignette_color;
uniform float sharpen_weight;  // the neighbours' weight at full amplitude (negative)

float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

vec3 aces_fitted(vec3 c) {
    const mat3 to_rrt = mat3(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383, 0.04823,
                             0.01566, 0.83777);
    const mat3 from_odt = mat3(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276,
                               -0.07367, -0.00605, 1.07602);
    vec3 v = to_rrt * c;
    v = (v * (v + 0.0245786) - 0.000090537) / (v * (0.983729 * v + 0.4329510) + 0.238081);
    return from_odt * v;
}

vec3 agx(vec3 c) {
    const mat3 inset = mat3(0.842479062253094, 0.0423282422610123, 0.0423756549057051,
                            0.0784335999999992, 0.878468636469772, 0.0784336,
                            0.0792237451477643, 0.0791661274605434, 0.879142973793104);
    const mat3 outset = mat3(1.19687900512017, -0.0528968517574562, -0.0529716355144438,
                             -0.0980208811401368, 1.15190312990417, -0.0980434501171241,
                             -0.0990297440797205, -0.0989611768448433, 1.15107367264116);
    const float min_ev = -12.47393, max_ev = 4.026069;
    vec3 x = inset * max(c, vec3(1e-10));
    x = (clamp(log2(x), min_ev, max_ev) - min_ev) / (max_ev - min_ev);
    vec3 x2 = x * x, x4 = x2 * x2;
    x = 15.5 * x4 * x2 - 40.14 * x4 * x + 31.96 * x4 - 6.868 * x2 * x + 0.4298 * x2 +
        0.1191 * x - 0.00232;
    x = outset * x;
    return pow(clamp(x, 0.0, 1.0), vec3(2.2));  // the curve ends display-encoded
}

// A soft shoulder on the brightest channel that keeps the hue and whitens very bright colours.
vec3 tony(vec3 c) {
    float peak = max(c.r, max(c.g, c.b));
    if (peak <= 0.0) return vec3(0.0);
    float mapped = 1.0 - exp(-1.2 * peak);
    vec3 hued = c / peak * mapped;
    return mix(hued, vec3(mapped), smoothstep(0.6, 6.0, peak) * 0.7);
}

vec3 hable(vec3 x) {
    const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}
vec3 filmic(vec3 c) { return hable(c * 2.0) / hable(vec3(11.2)); }

vec3 pbr_neutral(vec3 c) {
    const float start = 0.8 - 0.04;
    const float desaturation = 0.15;
    float x = min(c.r, min(c.g, c.b));
    float offset = x < 0.08 ? x - 6.25 * x * x : 0.04;
    c -= offset;
    float peak = max(c.r, max(c.g, c.b));
    if (peak < start) return c;
    const float d = 1.0 - start;
    float new_peak = 1.0 - d * d / (peak + d - start);
    c *= new_peak / peak;
    float g = 1.0 - 1.0 / (desaturation * (peak - new_peak) + 1.0);
    return mix(c, vec3(new_peak), g);
}

vec3 curve(vec3 c) {
#if TONEMAP == 1
    return c / (1.0 + c);
#elif TONEMAP == 2
    float l = luminance(c);
    return l > 0.0 ? c * (1.0 / (1.0 + l)) : c;
#elif TONEMAP == 3
    return aces_fitted(c);
#elif TONEMAP == 4
    return agx(c);
#elif TONEMAP == 5
    return tony(c);
#elif TONEMAP == 6
    return filmic(c);
#elif TONEMAP == 7
    return pbr_neutral(c);
#else
    return c;
#endif
}

// The picture between texels: filtered; a multisampled one read in place gives one sample of
// the texel there, by the texel's place in its 2x2 block, so that taps spread over neighbouring
// texels take different samples.
vec4 tap(vec2 at) {
#ifdef SAMPLES
    ivec2 size = textureSize(screen);
    ivec2 p = clamp(ivec2(floor(at * vec2(size))), ivec2(0), size - 1);
    return texelFetch(screen, p, ((p.x & 1) + 2 * (p.y & 1)) % SAMPLES);
#else
    return textureLod(screen, at, 0.0);
#endif
}

// Samples spread along the line to the centre, red weighted at one end and blue at the other: as
// many as the line is long in texels, so that they lie at most a texel apart and the filter
// covers the gaps, at least two (the ramp's two ends) and at most ca_samples. The alpha is
// weighted as green, so an opaque picture stays opaque and no texel is read for it alone.
#ifdef ABERRATION
vec4 aberrated(vec2 at, vec2 size) {
    vec2 dir = (at - vec2(0.5)) * 2.0 * ca_intensity;
    int n = clamp(int(ceil(length(dir * size))), 2, clamp(ca_samples, 2, 32));
    vec4 sum = vec4(0.0), weight = vec4(0.0);
    for (int i = 0; i < n; ++i) {
        float t = (float(i) + 0.5) / float(n);
        float green = 1.0 - abs(2.0 * t - 1.0);
        vec4 ramp = vec4(1.0 - t, green, t, green);
        sum += tap(at - dir * t) * ramp;
        weight += ramp;
    }
    return sum / max(weight, vec4(1e-5));
}
#endif

// What a folded effect reads of the picture besides the colour it is given: aberrated as that is.
vec3 scene(vec2 at) {
#ifdef ABERRATION
#ifdef SAMPLES
    if (ca_intensity > 0.0) return aberrated(at, vec2(textureSize(screen))).rgb;
#else
    if (ca_intensity > 0.0) return aberrated(at, vec2(textureSize(screen, 0))).rgb;
#endif
#endif
    return tap(at).rgb;
}

// What lies over the picture at a point, both so smooth that the neighbours of a texel share
// its values: the bloom added and the vignette's darkening, folded with the exposure into one
// scale of the picture's colour and one colour added.
struct Overlay {
    float scale;
    vec3 offset;
};

Overlay overlay_at(vec2 at) {
    Overlay o;
#ifdef OVERLAY
    // Both vary slowly enough for a picture at the bloom's size, read between its texels; the
    // ring beyond the picture's edge keeps the last pixels between texels too.
    vec2 inner = vec2(textureSize(overlay_texture, 0) - 2);
    vec4 read = texture(overlay_texture, (at * inner + 1.0) / (inner + 2.0));
    o.scale = read.a;
    o.offset = read.rgb;
#else
    vec3 added = vec3(0.0);
    float keep = 1.0;
#ifdef BLOOM
    added = texture(bloom_texture, at).rgb * bloom_gain;
    keep = bloom_keep;
#endif
#ifdef VIGNETTE
    float t = clamp((length((at - vignette_center) * vignette_scale) - vignette_ramp.x) *
                        vignette_ramp.y,
                    0.0, 1.0);
    float shade = clamp(vignette_ramp.z * (t * t * (3.0 - 2.0 * t)), 0.0, 1.0);
    added = mix(added, vignette_color, shade);
    keep *= 1.0 - shade;
#endif
    o.scale = keep * grading_exposure;
    o.offset = added * grading_exposure;
#endif
    return o;
}

// The picture's colour c under the overlay, graded: still linear, before the curve.
vec3 graded(vec3 c, Overlay o) {
    c = max(c, vec3(0.0)) * o.scale + o.offset;
    return max(mix(vec3(luminance(c)), c, saturation), vec3(0.0));
}

// The luminance of graded(c, o) from the luminance l of c alone (saturation keeps it).
float graded_luma(float l, Overlay o) { return max(l, 0.0) * o.scale + luminance(o.offset); }

// Where the sharpening measures contrast: linear luminance squeezed into 0..1 as a curve would,
// and back (the picture without a curve is clipped at 1 instead).
float squeezed(float l) {
#if TONEMAP == 0
    return clamp(l, 0.0, 1.0);
#else
    return l / (1.0 + l);
#endif
}
float unsqueezed(float t) {
#if TONEMAP == 0
    return t;
#else
    return t / max(1.0 - t, 1e-4);
#endif
}

// A whole texel of the picture: a multisampled one's samples averaged.
vec4 texel_at(ivec2 p) {
#ifdef SAMPLES
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLES; ++i) sum += texelFetch(screen, p, i);
    return sum * (1.0 / float(SAMPLES));
#else
    return texelFetch(screen, p, 0);
#endif
}

#ifdef SHARPEN
// The luminance of a neighbour for the sharpening: of a multisampled picture, one sample (chosen
// as tap() chooses it).
float neighbour(ivec2 p) {
#ifdef SAMPLES
    return luminance(texelFetch(screen, p, ((p.x & 1) + 2 * (p.y & 1)) % SAMPLES).rgb);
#else
    return luminance(texelFetch(screen, p, 0).rgb);
#endif
}
#endif

#if defined(OVERLAY_PASS)
void main() {
    // This picture's texels are the bloom's and a ring of one around them.
    vec2 inner = vec2(textureSize(bloom_texture, 0));
    Overlay o = overlay_at((uv * (inner + 2.0) - 1.0) / inner);
    out_color = vec4(o.offset, o.scale);
}
#else
void main() {
#ifdef SAMPLES
    ivec2 size = textureSize(screen);
#else
    ivec2 size = textureSize(screen, 0);
#endif
    ivec2 p = min(ivec2(uv * vec2(size)), size - 1);
    vec2 at = (vec2(p) + 0.5) / vec2(size);
    Overlay o = overlay_at(at);
    vec4 centre = texel_at(p);  // read once: its colour and its alpha
    vec4 own = centre;
#ifdef ABERRATION
    if (ca_intensity > 0.0) own = aberrated(at, vec2(size));
#endif
#ifdef FOLDED
    own = vec4(fragment(at, own.rgb), 1.0);  // the effect's picture is opaque
#endif
    vec3 linear = graded(own.rgb, o);
#ifdef SHARPEN
    // A cross of neighbours' luminances pulled away from the centre's by an amount that shrinks
    // where the local contrast is already high; the picture's edge repeats its last texels. The
    // centre's colour is scaled by the sharpened luminance's share of its own before its one pass
    // through the curve.
    float raw = luminance(centre.rgb);
    float c = squeezed(graded_luma(raw, o));
    vec4 cross = vec4(raw);  // the raw luminances left, above, right and below
#ifdef GL_ARB_derivative_control
    // Of each axis's two neighbours, the one that is the other pixel of this pixel's 2x2 quad
    // comes by a fine derivative; only the far one is read.
    float toward;
    ivec2 far;
    bool after = quad_partner_after(dFdxFine(float(p.x)), gl_FragCoord.x, p, ivec2(1, 0), size,
                                    toward, far);
    float partner = raw + toward * dFdxFine(raw), read = neighbour(far);
    cross.xz = after ? vec2(read, partner) : vec2(partner, read);
    after = quad_partner_after(dFdyFine(float(p.y)), gl_FragCoord.y, p, ivec2(0, 1), size, toward,
                               far);
    partner = raw + toward * dFdyFine(raw);
    read = neighbour(far);
    cross.yw = after ? vec2(read, partner) : vec2(partner, read);
#else
    cross.x = neighbour(max(p - ivec2(1, 0), ivec2(0)));
    cross.y = neighbour(max(p - ivec2(0, 1), ivec2(0)));
    cross.z = neighbour(min(p + ivec2(1, 0), size - 1));
    cross.w = neighbour(min(p + ivec2(0, 1), size - 1));
#endif
    float a = squeezed(graded_luma(cross.x, o)), b = squeezed(graded_luma(cross.y, o));
    float d = squeezed(graded_luma(cross.z, o)), e = squeezed(graded_luma(cross.w, o));
    float lo = min(min(min(a, b), min(d, e)), c);
    float hi = max(max(max(a, b), max(d, e)), c);
    float amp = sqrt(clamp(min(lo, 1.0 - hi) / max(hi, 1e-5), 0.0, 1.0));
    float w = amp * sharpen_weight;
    float sharp = clamp((c + (a + b + d + e) * w) / (1.0 + 4.0 * w), 0.0, 1.0);
    linear *= unsqueezed(sharp) / max(unsqueezed(c), 1e-5);
#endif
    vec3 shown = clamp(curve(linear), 0.0, 1.0);
#ifdef ENCODE_SRGB
    shown = linear_to_srgb(shown);
#endif
    out_color = vec4(shown, clamp(own.a, 0.0, 1.0));
}
#endif
