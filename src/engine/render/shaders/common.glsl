// Shared by every mesh program: the view, the lights and the draw's own blocks.
// Blocks are std140; the renderer binds them by name.
layout(std140) uniform View {
    mat4 view_from_world;
    mat4 clip_from_world;
    mat4 clip_from_view;
    vec4 camera_position;  // xyz
    vec4 view_viewport;    // x, y, width, height in physical pixels
    vec4 ambient_light;    // rgb: colour times brightness; a: 1 when it lights lightmapped meshes
    vec4 fog_color;        // linear rgb, a: strength
    vec4 fog_params;       // x: mode (0 none, 1 linear, 2 exponential, 3 exp. squared), y start, z end, w density
    vec4 view_misc;        // x: exposure
};

#define MAX_POINT_LIGHTS 64
#define MAX_DIRECTIONAL_LIGHTS 4
// The lights that reach the draw: programs built without POINT_LIGHTS have none to loop over.
layout(std140) uniform Lights {
    vec4 light_counts;                      // x: point lights, y: directional lights
    vec4 point_position[MAX_POINT_LIGHTS];  // xyz, w: 1 / range^2
    vec4 point_color[MAX_POINT_LIGHTS];     // rgb: colour times candela, w: 1 when it lights lightmapped meshes
    vec4 directional_direction[MAX_DIRECTIONAL_LIGHTS];  // xyz: towards the light
    vec4 directional_color[MAX_DIRECTIONAL_LIGHTS];      // rgb: colour times lux
};

layout(std140) uniform Draw {
    mat4 world_from_local;
    mat4 normal_from_local;  // inverse transpose of the upper 3x3
};

float view_exposure() { return view_misc.x; }
#if defined(POINT_LIGHTS) && defined(ONE_POINT_LIGHT)
int point_light_count() { return 1; }  // a loop over the lights unrolls, its indices constant
#elif defined(POINT_LIGHTS)
int point_light_count() { return int(light_counts.x + 0.5); }
#else
int point_light_count() { return 0; }
#endif
int directional_light_count() { return int(light_counts.y + 0.5); }

// The share of fog at a world position: 0 none to 1 all fog (times the fog colour's alpha).
float fog_amount(vec3 world_position) {
    int mode = int(fog_params.x + 0.5);
    if (mode == 0) return 0.0;
    float d = distance(world_position, camera_position.xyz);
    float f;
    if (mode == 1) {
        f = clamp((d - fog_params.y) / max(fog_params.z - fog_params.y, 1e-5), 0.0, 1.0);
    } else if (mode == 2) {
        f = 1.0 - exp(-d * fog_params.w);
    } else {
        float x = d * fog_params.w;
        f = 1.0 - exp(-x * x);
    }
    return f * fog_color.a;
}

vec4 apply_fog(vec4 color, vec3 world_position) {
    return vec4(mix(color.rgb, fog_color.rgb, fog_amount(world_position)), color.a);
}
