in vec2 uv;
// With SAMPLES, the picture is multisampled and read in place, one sample at a time.
#ifdef SAMPLES
uniform sampler2DMS screen;
#else
uniform sampler2D screen;
#endif
layout(location = 0) out vec4 out_color;
