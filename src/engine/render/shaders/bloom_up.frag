// Bloom: a 3x3 tent read of the smaller level, added (by blending) to the larger one.
uniform vec2 texel;  // of the source
uniform float weight;
void main() {
    vec3 c = 4.0 * texture(screen, uv).rgb;
    c += 2.0 * (texture(screen, uv + vec2(texel.x, 0.0)).rgb +
                texture(screen, uv - vec2(texel.x, 0.0)).rgb +
                texture(screen, uv + vec2(0.0, texel.y)).rgb +
                texture(screen, uv - vec2(0.0, texel.y)).rgb);
    c += texture(screen, uv + texel).rgb + texture(screen, uv - texel).rgb +
         texture(screen, uv + vec2(texel.x, -texel.y)).rgb +
         texture(screen, uv + vec2(-texel.x, texel.y)).rgb;
    out_color = vec4(c / 16.0 * weight, 1.0);
}
