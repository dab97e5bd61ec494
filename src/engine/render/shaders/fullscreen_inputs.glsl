in vec2 uv;
uniform sampler2D screen;
layout(location = 0) out vec4 out_color;
