// One triangle over the whole target. uv (0, 0) is the picture's top-left corner; off-screen
// targets store the top row first, the window's framebuffer the bottom row first.
uniform float flip_y;
out vec2 uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    uv = p;
    float y = flip_y > 0.5 ? p.y * 2.0 - 1.0 : 1.0 - p.y * 2.0;
    gl_Position = vec4(p.x * 2.0 - 1.0, y, 0.0, 1.0);
}
