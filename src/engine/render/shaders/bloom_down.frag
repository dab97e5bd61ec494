// Bloom: reduces the picture with a 16-texel box (four bilinear taps); the first step keeps
// only what is above the threshold. With FOLDED, the first step has the folded pass's effect on
// what it reads, as the last pass has it on the picture (its `fragment` comes before this text).
uniform vec2 texel;  // of the source
uniform float prefilter;
uniform float threshold;
uniform float softness;

#ifdef FOLDED
// What the effect reads of the picture besides the colour it is given: as the last pass reads it.
vec3 scene(vec2 at) {
#ifdef SAMPLES
    ivec2 size = textureSize(screen);
    ivec2 p = clamp(ivec2(floor(at * vec2(size))), ivec2(0), size - 1);
    return texelFetch(screen, p, ((p.x & 1) + 2 * (p.y & 1)) % SAMPLES).rgb;
#else
    return textureLod(screen, at, 0.0).rgb;
#endif
}
#endif

void main() {
#ifdef SAMPLES
    // A multisampled picture: half of the same 16 texels, every other one on each row as on a
    // chessboard, one sample of each in turn (a texel read costs as much as the rest of the step).
    ivec2 size = textureSize(screen);
    ivec2 base = ivec2(floor(uv * vec2(size) - 1.5));
    vec3 c = vec3(0.0);
    for (int j = 0; j < 4; ++j)
        for (int i = j & 1; i < 4; i += 2)
            c += texelFetch(screen, clamp(base + ivec2(i, j), ivec2(0), size - 1),
                            (j + (i >> 1) * 2) % SAMPLES).rgb;
    c *= 1.0 / 8.0;
#else
    vec3 c = 0.25 * (texture(screen, uv + texel * vec2(-1.0, -1.0)).rgb +
                     texture(screen, uv + texel * vec2(1.0, -1.0)).rgb +
                     texture(screen, uv + texel * vec2(-1.0, 1.0)).rgb +
                     texture(screen, uv + texel * vec2(1.0, 1.0)).rgb);
#endif
#ifdef FOLDED
    c = fragment(uv, c);
#endif
    if (prefilter > 0.5 && threshold > 0.0) {
        float brightness = max(c.r, max(c.g, c.b));
        float knee = threshold * softness;
        float soft = clamp(brightness - threshold + knee, 0.0, 2.0 * knee);
        soft = soft * soft / (4.0 * knee + 1e-5);
        c *= max(soft, brightness - threshold) / max(brightness, 1e-5);
    }
    out_color = vec4(max(c, vec3(0.0)), 1.0);
}
