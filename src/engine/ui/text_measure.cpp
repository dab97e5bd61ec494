/*
 * Measures text in the engine's unscaled pixels: the layout's width is divided by the scale, and
 * the resulting size and baseline are multiplied back.
 */
#include "engine/ui/text_measure.hpp"

#include <cmath>

namespace engine::ui {

Measured measure_text(TextEngine& engine, const TextBlock& text, const MeasureInput& input) {
    const float scale = std::isfinite(input.scale) && input.scale > 0.0f ? input.scale : 1.0f;
    float max_width = UNBOUNDED;
    if (input.known_width) {
        max_width = *input.known_width / scale;
    } else if (input.width.kind == Available::Kind::Definite) {
        max_width = input.width.value / scale;
    } else if (input.width.kind == Available::Kind::MinContent) {
        max_width = 0.0f;
    }
    const TextLayoutInfo info = engine.layout_lines(text, max_width);
    Measured out;
    // A known size is returned as given rather than divided and multiplied back, so it picks up no
    // rounding error.
    out.width = input.known_width ? *input.known_width : info.size.x * scale;
    out.height = input.known_height ? *input.known_height : info.size.y * scale;
    if (!info.lines.empty()) out.baseline = info.first_baseline() * scale;
    return out;
}

}  // namespace engine::ui
