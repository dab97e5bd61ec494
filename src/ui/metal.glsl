// The metal button plate: a polished, brushed orange plate clipped to a rectangle whose
// bottom-right corner is cut at 45 degrees, with a bevelled rim. Its normal reflects a small
// procedural studio (sky, dark ground, softboxes and a black flag) smeared along the brushing,
// under a clear coat, with a moving strip of light for the sweep. Output: linear colour with
// straight alpha, the alpha being the plate's coverage of the pixel.
//
// The UI pass supplies `uv` (0..1 over the node, (0, 0) top-left, y down) and `out_color`.

layout(std140) uniform Material {
    vec4 color;  // linear tint; alpha unused
    vec4 shape;  // width, height, notch (logical px), brightness
    vec4 anim;   // x: sweep position 0..1, negative for none
} m;

const float BEVEL = 7.0;  // width of the rim in logical px

// smoothstep that also falls when a > b (the built-in is undefined then).
float ease(float a, float b, float v) {
    float s = clamp((v - a) / (b - a), 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

float hash(int xi, int yi) {
    uint h = uint(xi) * 374761393u + uint(yi) * 668265263u;
    h = (h ^ (h >> 13u)) * 1274126177u;
    return float(h ^ (h >> 16u)) / 4294967295.0;
}

float vnoise(vec2 p) {
    ivec2 i = ivec2(floor(p));
    vec2 f = p - floor(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i.x, i.y), hash(i.x + 1, i.y), u.x),
               mix(hash(i.x, i.y + 1), hash(i.x + 1, i.y + 1), u.x), u.y);
}

// 1 inside the rectangle at c with half sizes hs, 0 outside, softened by w around its edges.
float soft_rect(vec2 p, vec2 c, vec2 hs, float w) {
    vec2 q = abs(p - c) - hs;
    return (1.0 - ease(-w, w, q.x)) * (1.0 - ease(-w, w, q.y));
}

// The light arriving from unit direction r (x right, y up, z towards the viewer), blurred by w.
vec3 room(vec3 r, float w, float sweep) {
    float y = r.y;
    float above = ease(-w - 0.015, w + 0.015, y);
    vec3 sky = mix(vec3(1.05, 1.0, 0.95), vec3(0.45, 0.5, 0.6), ease(0.0, 1.0, y));
    vec3 ground = mix(vec3(0.3, 0.25, 0.2), vec3(0.04, 0.04, 0.05), ease(0.0, -0.8, y));
    vec3 colour = mix(ground, sky, above);
    // The black flag standing in the sky.
    colour *= 1.0 - 0.85 * above * soft_rect(r.xy, vec2(0.08, 0.3), vec2(0.05, 0.5), w + 0.02);

    float front = ease(-0.25, 0.25, r.z);  // the lights stand in front of the plate only
    vec3 lights = vec3(2.2, 2.1, 1.9) * soft_rect(r.xy, vec2(-0.3, 0.3), vec2(0.15, 0.15), w + 0.02)
                + vec3(2.2, 2.4, 2.8) * soft_rect(r.xy, vec2(0.34, 0.1), vec2(0.03, 0.7), w + 0.01)
                + vec3(1.8, 1.8, 1.8) * soft_rect(r.xy, vec2(0.0, 0.64), vec2(0.7, 0.03), w + 0.01);
    if (sweep >= 0.0) {
        // A slanted strip that moves from r.x = -0.6 to +0.6 as the sweep goes from 0 to 1.
        float x = r.x + 0.15 * y - mix(-0.6, 0.6, sweep);
        lights += vec3(5.0, 4.6, 4.0) * (1.0 - ease(0.015, 0.04 + w, abs(x)));
    }
    return colour + lights * front;
}

void main() {
    vec2 size = m.shape.xy;
    float notch = m.shape.z;
    vec2 p = uv * size;

    // Distance to the nearest edge and the direction away from it (y up); ties go to the edge
    // tried first.
    float d = p.x;
    vec2 inward = vec2(1.0, 0.0);
    if (size.x - p.x < d) { d = size.x - p.x; inward = vec2(-1.0, 0.0); }
    if (p.y < d) { d = p.y; inward = vec2(0.0, -1.0); }
    if (size.y - p.y < d) { d = size.y - p.y; inward = vec2(0.0, 1.0); }
    float dn = (size.x + size.y - notch - p.x - p.y) * 0.70710678;
    if (dn < d) { d = dn; inward = vec2(-0.70710678, 0.70710678); }

    float cover = clamp(d / max(fwidth(d), 0.0001) + 0.5, 0.0, 1.0);

    // The rim bevel tilts the normal outwards, most at the edge and not at all 7 px in; the
    // face bows slightly and ripples with the brushing, which runs along x.
    float t = clamp(d / BEVEL, 0.0, 1.0);
    float tilt = 1.1 * pow(1.0 - t, 1.5);
    vec2 c = vec2((p.x - size.x * 0.5) / (size.x * 0.5), (size.y * 0.5 - p.y) / (size.y * 0.5));
    float grain = vnoise(vec2(p.x * 0.025, p.y * 1.2)) + 0.5 * vnoise(vec2(p.x * 0.09, p.y * 2.7));
    vec3 n = normalize(vec3(-inward.x * tilt + c.x * 0.22,
                            -inward.y * tilt + c.y * 0.3 + (grain - 0.75) * 0.1, 1.0));

    vec3 r = vec3(2.0 * n.z * n.x, 2.0 * n.z * n.y, 2.0 * n.z * n.z - 1.0);

    // Brushed metal: the studio smeared across the grain.
    vec3 metal = vec3(0.0);
    float weights = 0.0;
    for (int k = -3; k <= 3; ++k) {
        float wk = 1.0 - abs(float(k)) * 0.22;
        metal += wk * room(normalize(r + vec3(0.0, 0.05 * float(k), 0.0)), 0.05, m.anim.x);
        weights += wk;
    }
    metal = metal / weights * m.color.rgb;

    // The clear coat: sharp, white, stronger at grazing angles.
    float fres = 0.04 + 0.96 * pow(max(1.0 - n.z, 0.0), 5.0);
    vec3 col = metal * (1.0 - fres) + room(r, 0.012, m.anim.x) * fres;

    // The machined line where bevel meets face.
    float s = (d - BEVEL) / 0.8;
    col *= 1.0 - 0.3 * exp(-s * s);

    // Exposure: each channel clips at 1 and what overflows washes every channel towards white.
    float b = m.shape.w;
    vec3 over = max(col * b - 1.0, vec3(0.0));
    col = min(col * b, vec3(1.0)) + (over.r + over.g + over.b) * 0.12;

    out_color = vec4(col, cover);
}
