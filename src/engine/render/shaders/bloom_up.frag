// Bloom: a 3x3 tent read of the smaller level, added (by blending) to the larger one. Along each
// axis the three bilinear taps (weights 1, 2, 1 over 4, a texel apart) touch four texels; the
// first two of them are read by one bilinear tap and the last two by another, each placed where
// its two weights fall, so that four taps give the nine taps' sum.
uniform vec2 texel;  // of the source
uniform float weight;

// For one axis at x (in texels of the source), the two taps' positions (in texels) and weights.
void tent_taps(float x, out vec2 at, out vec2 w) {
    float i = floor(x - 0.5);
    float f = x - 0.5 - i;  // each of the three taps puts this share on its right texel
    // The nine taps' weights of texels i - 1, i, i + 1, i + 2 (their sum is 1): t0, t1, 1 - t0 -
    // t1 - t3, t3.
    float t0 = 0.25 * (1.0 - f);
    float t1 = 0.25 * f + 0.5 * (1.0 - f);
    float t3 = 0.25 * f;
    w = vec2(t0 + t1, 1.0 - t0 - t1);
    at = vec2(i - 0.5 + t1 / w.x, i + 1.5 + t3 / w.y);
}

void main() {
    vec2 size = vec2(textureSize(screen, 0));
    vec2 x_at, x_w, y_at, y_w;
    tent_taps(uv.x * size.x, x_at, x_w);
    tent_taps(uv.y * size.y, y_at, y_w);
    vec3 c = x_w.x * y_w.x * texture(screen, vec2(x_at.x, y_at.x) * texel).rgb +
             x_w.y * y_w.x * texture(screen, vec2(x_at.y, y_at.x) * texel).rgb +
             x_w.x * y_w.y * texture(screen, vec2(x_at.x, y_at.y) * texel).rgb +
             x_w.y * y_w.y * texture(screen, vec2(x_at.y, y_at.y) * texel).rgb;
    out_color = vec4(c * weight, 1.0);
}
