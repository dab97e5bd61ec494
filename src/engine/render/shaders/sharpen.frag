// Contrast-adaptive sharpening of the tonemapped picture (after FXAA): a cross of neighbours
// pulled away from the centre by an amount that shrinks where the local contrast is already
// high. Texels are read whole: the picture has the size of the target.
uniform float strength;
uniform float encode_srgb;
void main() {
    ivec2 size = textureSize(screen, 0);
    ivec2 p = min(ivec2(uv * vec2(size)), size - 1);
    vec4 m = texelFetch(screen, p, 0);
    vec3 c = m.rgb;
#ifdef GL_ARB_derivative_control
    // Of each axis's two neighbours, the one that is the other pixel of this pixel's 2x2 quad
    // comes by a fine derivative; only the far one is read.
    float toward;
    ivec2 far;
    bool after = quad_partner_after(dFdxFine(float(p.x)), gl_FragCoord.x, p, ivec2(1, 0), size,
                                    toward, far);
    vec3 partner = c + toward * dFdxFine(c), read = texelFetch(screen, far, 0).rgb;
    vec3 a = after ? read : partner, d = after ? partner : read;
    after = quad_partner_after(dFdyFine(float(p.y)), gl_FragCoord.y, p, ivec2(0, 1), size, toward,
                               far);
    partner = c + toward * dFdyFine(c);
    read = texelFetch(screen, far, 0).rgb;
    vec3 b = after ? read : partner, e = after ? partner : read;
#else
    vec3 a = texelFetch(screen, max(p - ivec2(1, 0), ivec2(0)), 0).rgb;
    vec3 b = texelFetch(screen, max(p - ivec2(0, 1), ivec2(0)), 0).rgb;
    vec3 d = texelFetch(screen, min(p + ivec2(1, 0), size - 1), 0).rgb;
    vec3 e = texelFetch(screen, min(p + ivec2(0, 1), size - 1), 0).rgb;
#endif
    vec3 lo = min(min(min(a, b), min(d, e)), c);
    vec3 hi = max(max(max(a, b), max(d, e)), c);
    vec3 amp = sqrt(clamp(min(lo, 1.0 - hi) / max(hi, vec3(1e-5)), 0.0, 1.0));
    vec3 w = -amp / mix(8.0, 5.0, clamp(strength, 0.0, 1.0));
    vec3 result = clamp((c + (a + b + d + e) * w) / (1.0 + 4.0 * w), 0.0, 1.0);
    if (encode_srgb > 0.5) result = linear_to_srgb(result);
    out_color = vec4(result, m.a);
}
