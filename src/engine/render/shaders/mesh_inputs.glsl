// What the standard vertex stage hands every mesh fragment program.
in vec3 v_world_position;
in vec3 v_world_normal;
in vec2 v_uv0;
in vec2 v_uv1;
in vec4 v_color;
layout(location = 0) out vec4 out_color;
