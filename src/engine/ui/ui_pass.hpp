#pragma once
// The UI pass: rasterises a UI draw list (engine/ui/draw.hpp) over a target with OpenGL 3.3,
// blending premultiplied colours in linear space. Rounded boxes, borders, shadows, gradients,
// images and glyphs share one program; each UI material gets its own.
#include <cstdint>
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/image/image.hpp"
#include "engine/result.hpp"
#include "engine/ui/draw.hpp"

namespace engine::ui {

struct UiPassStats {
    uint32_t draws = 0;  // GL draw calls of the last draw()
    uint32_t quads = 0;
};

class UiPass {
public:
    // Needs a current OpenGL 3.3 core context.
    static Result<std::unique_ptr<UiPass>> create();
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    // The images UI nodes refer to by id (id 0 is always white). Replaces an earlier upload.
    Result<> set_image(ui::ImageId id, const image::Image& image);
    void remove_image(ui::ImageId id);
    bool has_image(ui::ImageId id) const;

    // Draws over the framebuffer bound now, whose size is `list.target_size`. Writes through
    // sRGB encoding when the target is sRGB. A material that does not compile is skipped and
    // reported in the result after the rest was drawn.
    // top_row_first: the target keeps its top row first (the renderer's off-screen images).
    Result<> draw(const ui::DrawList& list, bool top_row_first = false);

    // Draws into an own sRGB target cleared to `clear` (linear, straight alpha) and reads it
    // back, top row first: for screenshots and tests.
    Result<image::Image> draw_to_image(const ui::DrawList& list, glm::vec4 clear);

    const UiPassStats& stats() const;

    struct State;

private:
    UiPass();
    std::unique_ptr<State> s_;
};

}  // namespace engine::ui
