// The screen effects in one full-screen pass over the 3-D camera's scene-linear picture, before
// bloom and tonemapping: the turn and speed blur, the death grey, contrast, speed lines and the
// dash flash, the hit flash, the low-health drain, darkening and heartbeat, and film grain.
// The renderer supplies `uv` ((0, 0) top left), `screen` and `out_color`; with SAMPLES, `screen`
// is the multisampled picture itself, read in whole texels, each one's samples averaged.
// SMEAR, GRAY, CONTRAST, RUSH, HURT, LOW, PULSE and GRAIN keep the effects some pixel may show
// (Fx::shader_defs); each still tests its own strength as before (the hit flash, the low-health
// drain and the heartbeat add or scale by exactly nothing at 0).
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

#ifdef SAMPLES
vec2 screen_size() {
    return vec2(textureSize(screen));
}
vec3 scene(vec2 at) {
    ivec2 size = textureSize(screen);
    ivec2 p = clamp(ivec2(floor(at * vec2(size))), ivec2(0), size - ivec2(1));
    vec3 sum = vec3(0.0);
    for (int i = 0; i < SAMPLES; ++i) sum += texelFetch(screen, p, i).rgb;
    return sum * (1.0 / float(SAMPLES));
}
#else
vec2 screen_size() {
    return vec2(textureSize(screen, 0));
}
vec3 scene(vec2 at) {
    return textureLod(screen, at, 0.0).rgb;
}
#endif

float luma(vec3 c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

vec4 fragment(vec2 at) {
    vec2 to_c = at - vec2(0.5);
    float r = length(vec2(to_c.x * aspect, to_c.y)) / length(vec2(aspect * 0.5, 0.5));
    float edge = smoothstep(0.3, 1.0, r);
    vec3 col = scene(at);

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
        vec3 g = pow(max(col, vec3(0.0)), vec3(1.0 / 2.2));
        col = pow(max((g - 0.5) * contrast + 0.5, vec3(0.0)), vec3(2.2));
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
    return vec4(max(col, vec3(0.0)), 1.0);
}

void main() {
    out_color = fragment(uv);
}
