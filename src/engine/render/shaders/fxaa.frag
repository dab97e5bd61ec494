// Fast approximate anti-aliasing on the tonemapped picture: blends along the local edge; with
// SHARPEN, then contrast-adaptive sharpening of the blended picture: a cross of neighbours pulled
// away from the centre by an amount that shrinks where the local contrast is already high. Of
// each axis's two neighbours the one that is the other pixel of this pixel's 2x2 quad comes
// blended, by a fine derivative; the far one is read from the picture before the blend.
uniform vec2 texel;
uniform float encode_srgb;
uniform float strength;  // of the sharpening
float luma(vec3 c) { return dot(sqrt(max(c, vec3(0.0))), vec3(0.299, 0.587, 0.114)); }
void main() {
    const float reduce_min = 1.0 / 128.0, reduce_mul = 1.0 / 8.0, span_max = 8.0;
    // The centre and its diagonal neighbours are whole texels; the blend taps lie between.
    ivec2 size = textureSize(screen, 0);
    ivec2 p = min(ivec2(uv * vec2(size)), size - 1);
    ivec2 last = size - 1;
    vec4 m = texelFetch(screen, p, 0);
    float nw = luma(texelFetch(screen, clamp(p + ivec2(-1, -1), ivec2(0), last), 0).rgb);
    float ne = luma(texelFetch(screen, clamp(p + ivec2(1, -1), ivec2(0), last), 0).rgb);
    float sw = luma(texelFetch(screen, clamp(p + ivec2(-1, 1), ivec2(0), last), 0).rgb);
    float se = luma(texelFetch(screen, clamp(p + ivec2(1, 1), ivec2(0), last), 0).rgb);
    float lm = luma(m.rgb);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.25 * reduce_mul, reduce_min);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-span_max), vec2(span_max)) * texel;
    vec3 a = 0.5 * (texture(screen, uv + dir * (1.0 / 3.0 - 0.5)).rgb +
                    texture(screen, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(screen, uv - dir * 0.5).rgb +
                               texture(screen, uv + dir * 0.5).rgb);
    float lb = luma(b);
    vec3 c = (lb < lo || lb > hi) ? a : b;
#if defined(SHARPEN) && defined(GL_ARB_derivative_control)
    float toward;
    ivec2 far;
    bool after = quad_partner_after(dFdxFine(float(p.x)), gl_FragCoord.x, p, ivec2(1, 0), size,
                                    toward, far);
    vec3 partner = c + toward * dFdxFine(c), read = texelFetch(screen, far, 0).rgb;
    vec3 l = after ? read : partner, r = after ? partner : read;
    after = quad_partner_after(dFdyFine(float(p.y)), gl_FragCoord.y, p, ivec2(0, 1), size, toward,
                               far);
    partner = c + toward * dFdyFine(c);
    read = texelFetch(screen, far, 0).rgb;
    vec3 u = after ? read : partner, d = after ? partner : read;
#elif defined(SHARPEN)
    vec3 l = texelFetch(screen, max(p - ivec2(1, 0), ivec2(0)), 0).rgb;
    vec3 u = texelFetch(screen, max(p - ivec2(0, 1), ivec2(0)), 0).rgb;
    vec3 r = texelFetch(screen, min(p + ivec2(1, 0), last), 0).rgb;
    vec3 d = texelFetch(screen, min(p + ivec2(0, 1), last), 0).rgb;
#endif
#ifdef SHARPEN
    vec3 low = min(min(min(l, u), min(r, d)), c);
    vec3 high = max(max(max(l, u), max(r, d)), c);
    vec3 amp = sqrt(clamp(min(low, 1.0 - high) / max(high, vec3(1e-5)), 0.0, 1.0));
    vec3 w = -amp / mix(8.0, 5.0, clamp(strength, 0.0, 1.0));
    c = clamp((c + (l + u + r + d) * w) / (1.0 + 4.0 * w), 0.0, 1.0);
#endif
    if (encode_srgb > 0.5) c = linear_to_srgb(c);
    out_color = vec4(c, m.a);
}
