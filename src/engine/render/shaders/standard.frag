// The standard material: metallic-roughness shading of the lights that reach the draw, or
// unlit. Built per set of features, so a draw pays only for what its material and lights use:
// UNLIT, ALPHA_MASK, DOUBLE_SIDED, FOG, POINT_LIGHTS, DIRECTIONAL_LIGHTS, BASE_TEXTURE,
// EMISSIVE, EMISSIVE_TEXTURE, VERTEX_COLORS, and ALPHA_MODE (the order of AlphaMode). Opaque
// programs have no discard, so the rasteriser can test depth before shading.
layout(std140) uniform Material {
    vec4 base_color;
    vec4 emissive;  // rgb in nits; a: 1 when exposed like the lights
    vec4 surface;   // x metallic, y perceptual roughness, z reflectance, w alpha cut-off
};
uniform sampler2D base_color_texture;
uniform sampler2D emissive_texture;

const float PI = 3.14159265359;

float distribution_ggx(float n_dot_h, float a) {
    float a2 = a * a;
    float f = (n_dot_h * a2 - n_dot_h) * n_dot_h + 1.0;
    return a2 / (PI * f * f);
}

float visibility_smith(float n_dot_v, float n_dot_l, float a) {
    float a2 = a * a;
    float lv = n_dot_l * sqrt(n_dot_v * n_dot_v * (1.0 - a2) + a2);
    float ll = n_dot_v * sqrt(n_dot_l * n_dot_l * (1.0 - a2) + a2);
    return 0.5 / max(lv + ll, 1e-5);
}

vec3 fresnel_schlick(vec3 f0, float v_dot_h) {
    float x = 1.0 - v_dot_h, x2 = x * x;  // its fifth power, by products
    return f0 + (vec3(1.0) - f0) * (x2 * x2 * x);
}

// Reflected radiance per unit of incoming light from direction l.
vec3 brdf(vec3 n, vec3 v, vec3 l, vec3 diffuse_color, vec3 f0, float a) {
    vec3 h = normalize(l + v);
    float n_dot_l = clamp(dot(n, l), 0.0, 1.0);
    float n_dot_v = max(dot(n, v), 1e-4);
    float n_dot_h = clamp(dot(n, h), 0.0, 1.0);
    float v_dot_h = clamp(dot(v, h), 0.0, 1.0);
    vec3 specular = distribution_ggx(n_dot_h, a) * visibility_smith(n_dot_v, n_dot_l, a) *
                    fresnel_schlick(f0, v_dot_h);
    return (diffuse_color / PI + specular) * n_dot_l;
}

// Split-sum approximation of the environment's specular response.
vec3 ambient_specular(vec3 f0, float perceptual_roughness, float n_dot_v) {
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = perceptual_roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * n_dot_v)) * r.x + r.y;
    vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
    return f0 * ab.x + ab.y;
}

void main() {
    vec4 color = base_color;
#ifdef BASE_TEXTURE
    color *= texture(base_color_texture, v_uv0);
#endif
#ifdef VERTEX_COLORS
    color *= v_color;
#endif
#ifdef ALPHA_MASK
    if (color.a < surface.w) discard;
#endif

#ifndef UNLIT
    vec3 n = normalize(v_world_normal);
#ifdef DOUBLE_SIDED
    if (!gl_FrontFacing) n = -n;
#endif
    vec3 v = normalize(camera_position.xyz - v_world_position);
    float metallic = clamp(surface.x, 0.0, 1.0);
    float perceptual = clamp(surface.y, 0.089, 1.0);
    float a = perceptual * perceptual;
    vec3 diffuse_color = color.rgb * (1.0 - metallic);
    vec3 f0 = 0.16 * surface.z * surface.z * (1.0 - metallic) + color.rgb * metallic;

    vec3 light = vec3(0.0);
#ifdef POINT_LIGHTS
    int points = point_light_count();
    for (int i = 0; i < points; ++i) {
        vec3 d = point_position[i].xyz - v_world_position;
        float d2 = dot(d, d);
        float w = clamp(1.0 - pow(d2 * point_position[i].w, 2.0), 0.0, 1.0);
        float attenuation = w * w / max(d2, 1e-4);
        light += brdf(n, v, d * inversesqrt(max(d2, 1e-8)), diffuse_color, f0, a) *
                 point_color[i].rgb * attenuation;
    }
#endif
#ifdef DIRECTIONAL_LIGHTS
    int suns = directional_light_count();
    for (int i = 0; i < suns; ++i)
        light += brdf(n, v, directional_direction[i].xyz, diffuse_color, f0, a) *
                 directional_color[i].rgb;
#endif
    float n_dot_v = max(dot(n, v), 1e-4);
    light += ambient_light.rgb * (diffuse_color + ambient_specular(f0, perceptual, n_dot_v));
    color.rgb = light * view_exposure();
#ifdef EMISSIVE
    vec3 glow = emissive.rgb;
#ifdef EMISSIVE_TEXTURE
    glow *= texture(emissive_texture, v_uv0).rgb;
#endif
    color.rgb += glow * mix(1.0, view_exposure(), emissive.a);
#endif
#endif  // UNLIT

#ifdef FOG
    float f = fog_amount(v_world_position);
#if ALPHA_MODE == 4
    color.rgb *= 1.0 - f;  // fades out what would be added
#elif ALPHA_MODE == 3
    color.rgb = mix(color.rgb, fog_color.rgb * color.a, f);  // stays premultiplied
#else
    color.rgb = mix(color.rgb, fog_color.rgb, f);
#endif
#endif

#if ALPHA_MODE <= 1
    color.a = 1.0;
#elif ALPHA_MODE == 4
    color = vec4(color.rgb * color.a, 0.0);
#endif
    out_color = color;
}
