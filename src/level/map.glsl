// Map surfaces, shaded as fixed-function texture stages would: the diffuse texel times the
// lightmap texel times a brightening scale, clamped, all on the raw gamma-encoded values, and
// only then decoded to linear light. On top come the point lights that may light lightmapped
// surfaces (flashes) and the camera's fog. No directional, ambient or environment light.
// Materials with an alpha cut-off build it with ALPHA_TEST; the others have no discard, so the
// rasteriser can test depth before shading them. Additive materials build with ADDITIVE; the
// point lights' term is there only with POINT_LIGHTS, the fog only with FOG (the camera's).
layout(std140) uniform Material {
    vec4 params;  // x alpha cut-off, y lightmap scale, z additive (1.0) or not, w unused
};
uniform sampler2D diffuse_texture;   // non-sRGB: sampling returns the stored values
uniform sampler2D lightmap_texture;  // non-sRGB

// The decoding curve of the sRGB standard, per channel. Its power 2.4 of x is x^2 times t^1.6
// for t the fourth root of x, t from 0.44 up on the curve's upper part, where a cubic follows
// t^1.6 to a relative 2.3e-5 (a fortieth of a half float's step): two square roots and a few
// products in place of a logarithm and an exponential.
vec3 srgb_to_linear(vec3 c) {
    vec3 low = c / 12.92;
    vec3 x = (c + 0.055) / 1.055;
    vec3 t = sqrt(sqrt(x));
    vec3 t16 = ((-0.09605056 * t + 0.75691940) * t + 0.37307326) * t - 0.03396499;
    vec3 high = x * x * t16;
    return mix(high, low, lessThanEqual(c, vec3(0.04045)));
}

// The diffuse light of the point lights that light lightmapped surfaces. The normal is not
// flipped on back faces, so a light behind a two-sided surface adds nothing to its back.
vec3 dynamic_light() {
    vec3 n = normalize(v_world_normal);
    vec3 sum = vec3(0.0);
    int count = point_light_count();
    for (int i = 0; i < count; ++i) {
        if (point_color[i].w < 0.5) continue;
        vec3 d = point_position[i].xyz - v_world_position;
        float d2 = dot(d, d);
        float n_dot_l = max(dot(n, d) / sqrt(max(d2, 0.0001)), 0.0);
        float x = d2 * point_position[i].w;  // w: inverse squared range
        float window = clamp(1.0 - x * x, 0.0, 1.0);
        sum += point_color[i].rgb * (window * window / max(d2, 0.0001)) * n_dot_l;
    }
    return sum * view_exposure() * 0.3183;
}

vec4 fragment() {
    vec4 c = texture(diffuse_texture, v_uv0);
    vec3 l = texture(lightmap_texture, v_uv1).rgb;
#ifdef ALPHA_TEST
    if (c.a < params.x) discard;  // a texel equal to the cut-off is drawn
#endif
#ifdef ADDITIVE
    // Unlit, no fog; alpha 0 turns the premultiplied blend into a plain sum.
    return vec4(srgb_to_linear(c.rgb * c.a), 0.0);
#else
    vec4 color = vec4(srgb_to_linear(min(c.rgb * l * params.y, vec3(1.0))), c.a);
#ifdef POINT_LIGHTS
    color.rgb += srgb_to_linear(c.rgb) * dynamic_light();  // not clamped
#endif
#ifdef FOG
    if (int(fog_params.x + 0.5) != 0) color = apply_fog(color, v_world_position);
#endif
    return color;
#endif
}

void main() {
    out_color = fragment();
}
