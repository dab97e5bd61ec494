layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv0;
layout(location = 3) in vec2 a_uv1;
layout(location = 4) in vec4 a_color;
#ifdef SKINNED
layout(location = 5) in uvec4 a_joints;
layout(location = 6) in vec4 a_weights;
#define MAX_JOINTS 128
layout(std140) uniform Skin {
    mat4 joints[MAX_JOINTS];
};
#endif

out vec3 v_world_position;
out vec3 v_world_normal;
out vec2 v_uv0;
out vec2 v_uv1;
out vec4 v_color;

void main() {
#ifdef SKINNED
    mat4 m = a_weights.x * joints[min(a_joints.x, uint(MAX_JOINTS - 1))] +
             a_weights.y * joints[min(a_joints.y, uint(MAX_JOINTS - 1))] +
             a_weights.z * joints[min(a_joints.z, uint(MAX_JOINTS - 1))] +
             a_weights.w * joints[min(a_joints.w, uint(MAX_JOINTS - 1))];
    vec4 world = m * vec4(a_position, 1.0);
    v_world_normal = mat3(m) * a_normal;
#else
    vec4 world = world_from_local * vec4(a_position, 1.0);
    v_world_normal = mat3(normal_from_local) * a_normal;
#endif
    v_world_position = world.xyz;
    v_uv0 = a_uv0;
    v_uv1 = a_uv1;
    v_color = a_color;
    gl_Position = clip_from_world * world;
}
