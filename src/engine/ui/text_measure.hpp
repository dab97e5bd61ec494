#pragma once
// Text as a leaf of the layout tree: the measure function of a text node.
#include "engine/ui/layout.hpp"
#include "engine/ui/text.hpp"

namespace engine::ui {

// The content size of `text` for the layout's constraints, in physical pixels like the layout:
// wrapped at the known or definite width, at every break for min-content, only at "\n" for
// max-content. The baseline is the first line's.
Measured measure_text(TextEngine& engine, const TextBlock& text, const MeasureInput& input);

}  // namespace engine::ui
