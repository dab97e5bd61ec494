// The camera's last pass: bloom composite, colour grading, tonemapping, and for the window
// the sRGB encoding (off-screen sRGB targets encode in the hardware).
uniform sampler2D bloom_texture;
uniform float grading_exposure;  // multiplier
uniform float saturation;
uniform int tonemap;             // Tonemapping's order
uniform float bloom_intensity;   // 0: no bloom
uniform float bloom_additive;
uniform float bloom_norm;
uniform float encode_srgb;
uniform float ca_intensity;  // 0: none
uniform int ca_samples;
uniform float aspect;        // width over height
uniform vec4 vignette;       // intensity, radius, smoothness, roundness (intensity 0: none)
uniform vec2 vignette_center;
uniform vec4 vignette_color;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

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

vec3 linear_to_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

// Samples spread along the line to the centre, red weighted at one end and blue at the other.
vec3 aberrated(vec3 centre) {
    vec2 dir = (uv - vec2(0.5)) * 2.0 * ca_intensity;
    int n = clamp(ca_samples, 2, 32);
    vec3 sum = vec3(0.0), weight = vec3(0.0);
    for (int i = 0; i < n; ++i) {
        float t = (float(i) + 0.5) / float(n);
        vec3 ramp = vec3(1.0 - t, 1.0 - abs(2.0 * t - 1.0), t);
        sum += texture(screen, uv - dir * t).rgb * ramp;
        weight += ramp;
    }
    return sum / max(weight, vec3(1e-5));
}

vec3 vignetted(vec3 c) {
    float stretch = mix(1.0, aspect, vignette.w);
    vec2 d = (uv - vignette_center) * vec2(stretch, 1.0);
    float dist = length(d) / length(vec2(stretch, 1.0) * 0.5);
    float amount = vignette.x * smoothstep(vignette.y, vignette.y + 1.0 / max(vignette.z, 1e-3), dist);
    return mix(c, vignette_color.rgb, clamp(amount * vignette_color.a, 0.0, 1.0));
}

void main() {
    vec4 src = texture(screen, uv);
    vec3 c = max(src.rgb, vec3(0.0));
    if (ca_intensity > 0.0) c = max(aberrated(c), vec3(0.0));
    if (bloom_intensity > 0.0) {
        vec3 b = texture(bloom_texture, uv).rgb * bloom_norm;
        c = bloom_additive > 0.5 ? c + b * bloom_intensity : mix(c, b, bloom_intensity);
    }
    if (vignette.x > 0.0) c = vignetted(c);
    c *= grading_exposure;
    c = max(mix(vec3(luma(c)), c, saturation), vec3(0.0));
    if (tonemap == 1) c = c / (1.0 + c);
    else if (tonemap == 2) { float l = luma(c); c = l > 0.0 ? c * (1.0 / (1.0 + l)) : c; }
    else if (tonemap == 3) c = aces_fitted(c);
    else if (tonemap == 4) c = agx(c);
    else if (tonemap == 5) c = tony(c);
    else if (tonemap == 6) c = filmic(c);
    else if (tonemap == 7) c = pbr_neutral(c);
    c = clamp(c, 0.0, 1.0);
    if (encode_srgb > 0.5) c = linear_to_srgb(c);
    out_color = vec4(c, clamp(src.a, 0.0, 1.0));
}
