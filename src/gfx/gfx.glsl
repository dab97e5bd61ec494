// The screen effects on the 3-D camera's scene-linear picture, folded into the camera's last pass
// before its bloom composite and tonemapping: the turn and speed blur, the death grey, contrast,
// speed lines and the dash flash, the hit flash, the low-health drain, darkening and heartbeat,
// and film grain. The last pass hands `fragment` the picture's colour at `at` ((0, 0) top left)
// and gives `scene(at)`, the picture at another point, for the blur's taps, and `screen`.
// SMEAR, GRAY, CONTRAST, RUSH, HURT, LOW, PULSE and GRAIN keep the effects some pixel may show
// (Fx::shader_defs), CONTRAST_BELOW the general form of a contrast under 1; each still tests its
// own strength as before (the hit flash, the low-health drain and the heartbeat add or scale by
// exactly nothing at 0).
layout(std140) uniform Params {
    float time;      // real seconds, modulo 1000
    float grain;     // film-grain strength
    float hurt;      // hit-flash strength
    float low;       // low-health strength
    float speed;     // speed strength
    float aspect;    // width over height
    float pulse;     // heartbeat darkening of the edges
    float contrast;  // 1: unchanged
    vec2 blur;       // camera-turn smear, texture-coordinate units
    float kick;      // dash kick, 1 at its start
    float gray;      // death grey, 0 to 1
};

const int TAPS = 8;

float hash(vec2 p) {
    return fract(sin(p.x * 12.9898 + p.y * 78.233) * 43758.5453);
}

vec2 screen_size() {
#ifdef SAMPLES
    return vec2(textureSize(screen));
#else
    return vec2(textureSize(screen, 0));
#endif
}

float luma(vec3 c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// The base-2 logarithm of x >= 0 for the contrast's powers of an unbounded picture: the float's
// exponent plus a quintic of its mantissa m in [1, 2), 1.7e-5 from log2(m) (0 gives -127). With
// exp2_of, a power of a colour is a few products off by at most 6e-5 of itself, a sixteenth of
// a half float's step, where a general power takes a logarithm and an exponential each.
vec3 log2_of(vec3 x) {
    ivec3 bits = floatBitsToInt(x);
    vec3 m = intBitsToFloat((bits & 0x007fffff) | 0x3f800000);
    vec3 p = ((((0.0430049578 * m - 0.402513394) * m + 1.58947429) * m - 3.48987855) * m +
              5.04785541) * m - 2.78792621;
    return vec3((bits >> 23) - 127) + p;
}

// 2 to the power y: 2^floor(y) put into the exponent of a quartic of the fraction, 3.5e-6 of
// itself from 2^fract(y); y is held within the floats' normal exponents.
vec3 exp2_of(vec3 y) {
    vec3 i = floor(clamp(y, -126.0, 126.0));
    vec3 f = clamp(y, -126.0, 126.0) - i;
    vec3 p = (((0.0136703095 * f + 0.0517449978) * f + 0.241604357) * f + 0.692972922) * f +
             1.00000349;
    return intBitsToFloat(floatBitsToInt(p) + (ivec3(i) << 23));
}

// z^2.2 for 0 <= z <= 1.5, the contrast's range above 1: z^2 times t^1.6 for t the eighth root of
// z, where a cubic follows t^1.6 to a relative 1.8e-5 from z = 0.017 up; below, where z^2.2 is
// under 1.3e-4, the product stays within 1.2e-5 of it. Three square roots and a few products in
// place of a logarithm and an exponential.
vec3 pow_2_2(vec3 z) {
    vec3 t = sqrt(sqrt(sqrt(z)));
    return z * z * (((-0.08712985 * t + 0.73585407) * t + 0.38942742) * t - 0.03813838);
}

// The picture's colour `col` at `at` with the effects.
vec3 fragment(vec2 at, vec3 col) {
    vec2 to_c = at - vec2(0.5);
    float r = length(vec2(to_c.x * aspect, to_c.y)) / length(vec2(aspect * 0.5, 0.5));
    float edge = smoothstep(0.3, 1.0, r);

#ifdef SMEAR
    vec2 smear = blur - to_c * ((speed * 0.14 + kick * 0.12) * edge);
    if (length(smear) > 0.0004) {
        vec3 sum = vec3(0.0);
        for (int i = 0; i < TAPS; ++i) {
            float f = float(i) / 7.0 - 0.5;
            sum += scene(at + smear * f);
        }
        col = sum / float(TAPS);
    }
#endif

#ifdef GRAY
    if (gray > 0.005) col = col + (vec3(luma(col)) - col) * gray;
#endif

#ifdef CONTRAST
    if (contrast != 1.0) {
        vec3 c = max(col, vec3(0.0));
#ifdef CONTRAST_BELOW
        vec3 g = exp2_of(log2_of(c) * (1.0 / 2.2));
        col = exp2_of(log2_of(max((g - 0.5) * contrast + 0.5, vec3(0.0))) * 2.2);
#else
        // The same curve as c times (contrast + (0.5 - 0.5 contrast) / g)^2.2, 1 / g = c^(-1/2.2):
        // above 1 the bracket lies between 0 and the contrast, where pow_2_2 holds.
        vec3 w = exp2_of(log2_of(c) * (-1.0 / 2.2));
        col = c * pow_2_2(max(contrast + (0.5 - 0.5 * contrast) * w, vec3(0.0)));
#endif
    }
#endif

#ifdef RUSH
    float rush = speed + kick * 1.5;
    if (rush > 0.01) {
        float a = atan(to_c.y, to_c.x * aspect) * 60.0;
        float h = hash(vec2(floor(a), 3.0));
        float across = 1.0 - abs(fract(a) - 0.5) * 2.0;
        float head = fract(h * 7.0 + time * (1.5 + 2.0 * h)) * 1.6 - 0.2;
        float along = r - head;
        float dash = smoothstep(-0.25, 0.0, along) * (1.0 - smoothstep(0.0, 0.04, along));
        float ray = step(0.72, h) * smoothstep(0.55, 1.0, across) * dash * smoothstep(0.35, 1.0, r);
        col += vec3(0.8, 0.9, 1.0) * ray * rush * 0.35;
        col += vec3(0.25, 0.45, 0.8) * kick * kick * edge * 0.35;
    }
#endif

#ifdef HURT
    col += vec3(0.55, 0.03, 0.02) * hurt * (0.12 + 0.88 * edge);
#endif
#ifdef LOW
    col = col + (vec3(luma(col)) - col) * (low * 0.8);
    col = col * (1.0 - low * 0.4 * edge);
#endif
#ifdef PULSE
    col = col * (1.0 - pulse * 0.35 * edge);
#endif

#ifdef GRAIN
    if (grain > 0.0) {
        vec2 dims = screen_size();
        float n = hash(floor(at * dims) + fract(time) * 61.0) - 0.5;
        col = col + col * n * grain * 0.45 + n * grain * 0.02;
    }
#endif
    return max(col, vec3(0.0));
}
