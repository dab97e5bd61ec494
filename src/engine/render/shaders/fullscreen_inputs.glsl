in vec2 uv;
// With SAMPLES, the picture is multisampled and read in place, one sample at a time.
#ifdef SAMPLES
uniform sampler2DMS screen;
#else
uniform sampler2D screen;
#endif
layout(location = 0) out vec4 out_color;

#ifdef GL_ARB_derivative_control
// A pass that reads a texel's neighbours can take one on each axis from the other pixel of its
// 2x2 quad: a value v there is `v + toward * slope`, slope being dFdxFine(v) (dFdyFine(v) for y)
// and `window` the pixel's window coordinate on that axis. That pixel reads the texel
// `toward * step` away along `along` (step: the same derivative of the texel coordinate): the
// neighbour after p, or before, and true is returned when after. A quad's pixel beyond the
// picture's edge reads the edge's texel (offset 0), which is then the neighbour on that side:
// after, unless p is the first texel. `far` is the texel of the other neighbour, to be read.
bool quad_partner_after(float step, float window, ivec2 p, ivec2 along, ivec2 size,
                        out float toward, out ivec2 far) {
    toward = (int(window) & 1) == 0 ? 1.0 : -1.0;
    float offset = toward * step;
    bool after = offset > 0.0 || (offset == 0.0 && dot(vec2(p), vec2(along)) > 0.0);
    far = after ? max(p - along, ivec2(0)) : min(p + along, size - 1);
    return after;
}
#endif

#ifdef SRGB_HELPER
// For the built-in passes only, never a custom one: the sRGB encoding for the window, its power
// 1 / 2.4 as a quartic of the fourth root u of c (two square roots in place of a logarithm and an
// exponential per channel), within 4e-5 of 1.055 c^(1 / 2.4) - 0.055 over 0.0031308..1 (a
// hundredth of an 8-bit level) and 1 at 1.
vec3 linear_to_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    vec3 u = sqrt(sqrt(c));
    vec3 power = (((0.0784213 * u - 0.32889934) * u + 1.11742599) * u + 0.19785902) * u -
                 0.06480706;
    return mix(c * 12.92, power, step(vec3(0.0031308), c));
}
#endif
