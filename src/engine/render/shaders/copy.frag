// Copies a picture of the same size; decodes sRGB bytes read from a target that stores them undecoded.
uniform float decode_srgb;
vec3 srgb_to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
void main() {
    ivec2 size = textureSize(screen, 0);
    vec4 c = texelFetch(screen, min(ivec2(uv * vec2(size)), size - 1), 0);
    if (decode_srgb > 0.5) c.rgb = srgb_to_linear(c.rgb);
    out_color = c;
}
