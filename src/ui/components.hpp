#pragma once
// The toolkit's components and its message: plain data that screens put on their entities.
#include <cstdint>
#include <string_view>

#include <glm/vec4.hpp>

namespace vorl::ui {

// A flat button (made by card_node): the hover feedback colours and scales it.
struct Flat {};
// A flat button of a page's main action: filled with the accent colour.
struct Primary {};
// The chosen element of a group (tab, card, option): filled with the accent colour too.
struct Chosen {};
// A text on a flat button's face: its colour follows the face.
struct OnFill {};

// A segmented bar: the number of lit cells, counted from the first child. The cell count is
// the number of children.
struct Segs {
    std::uint64_t lit = 0;
};

// A metal button: logical pixels. Only its addition is observed; a later change of the values
// does not reach the button's material.
struct Metal {
    float width = 0.0f;
    float height = 0.0f;
    float notch = 14.0f;  // what the bottom-right cut takes off each of the two edges
};

// The per-button material of a metal button: one std140 block of three vec4.
struct MetalMaterial {
    glm::vec4 color{1.0f};  // linear tint; alpha unused
    glm::vec4 shape{0.0f};  // width, height, notch (logical px), brightness
    glm::vec4 anim{-1.0f};  // x: sweep position 0..1, negative for none
};

// Asks for an interface sound by its cue name.
struct UiSound {
    std::string name;
};

}  // namespace vorl::ui
