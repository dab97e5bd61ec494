// Copies a picture; decodes sRGB bytes read from a target that stores them undecoded.
uniform float decode_srgb;
vec3 srgb_to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
void main() {
    vec4 c = texture(screen, uv);
    if (decode_srgb > 0.5) c.rgb = srgb_to_linear(c.rgb);
    out_color = c;
}
