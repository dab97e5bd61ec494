/*
 * Sets up GPU access on first use and gives tests the steps from scene data to checked pixel
 * values. Meshes and targets are created through renderer(), which makes the shared context
 * current first; their ids go into draw items and a camera, and render() draws the frame and reads
 * the target back to the processor. The colour helpers convert between linear values and sRGB
 * bytes, so expectations can be worked out in linear light.
 */
#pragma once
// One headless context and renderer for the whole test program, and small scene helpers.
#include <gtest/gtest.h>

#include <array>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/context.hpp"
#include "engine/render/renderer.hpp"

namespace render_test {

using namespace engine::render;
using Px = std::array<int, 4>;

// Members are destroyed in reverse order, so the renderer goes while its context still exists;
// keep the context declared first.
struct Gpu {
    std::unique_ptr<GlContext> context;
    std::unique_ptr<Renderer> renderer;
    std::string error;
};

inline Gpu& gpu() {
    // Initialised once, even across several source files, since the function is inline. A failed
    // setup is kept with its error and not retried.
    static Gpu g = [] {
        Gpu out;
        auto ctx = make_headless_context();
        if (!ctx) {
            out.error = ctx.error().text;
            return out;
        }
        out.context = std::move(*ctx);
        auto r = Renderer::create();
        if (!r) {
            out.error = r.error().text;
            return out;
        }
        out.renderer = std::move(*r);
        return out;
    }();
    return g;
}

inline Renderer& renderer() {
    EXPECT_TRUE(gpu().renderer) << gpu().error;
    // EXPECT_TRUE does not stop the test, so the abort keeps the null renderer from being
    // dereferenced.
    if (!gpu().renderer) std::abort();
    (void)gpu().context->make_current();  // other tests' apps have contexts of their own
    return *gpu().renderer;
}

inline TextureId make_target(uint32_t w = 64, uint32_t h = 64) {
    auto t = renderer().create_texture(engine::image::render_target(w, h));
    EXPECT_TRUE(t.ok());
    return *t;
}

inline MeshId make_mesh(const MeshData& m) {
    auto id = renderer().create_mesh(m);
    EXPECT_TRUE(id.ok()) << id.error().text;
    return *id;
}

// A camera at `eye` looking at the origin, into `target`, no MSAA unless asked.
inline CameraView camera_at(TextureId target, glm::vec3 eye = {0, 0, 5}) {
    CameraView c;
    c.target = target;
    // lookAt maps world to view; the camera wants its own placement in the world, hence the
    // inverse.
    c.transform = glm::inverse(glm::lookAt(eye, glm::vec3(0), glm::vec3(0, 1, 0)));
    c.msaa = 1;
    c.clear_color = glm::vec4(0, 0, 0, 1);
    return c;
}

inline StandardSurface unlit(glm::vec4 color, AlphaMode mode = AlphaMode::Opaque) {
    StandardSurface m;
    m.base_color = color;
    m.unlit = true;
    m.alpha_mode = mode;
    return m;
}

inline DrawItem item(MeshId mesh, Surface material, glm::mat4 transform = glm::mat4(1.0f)) {
    DrawItem d;
    d.mesh = mesh;
    d.material = std::move(material);
    d.transform = transform;
    return d;
}

inline engine::image::Image render(Frame& frame, TextureId target) {
    auto ok = renderer().render(frame);
    EXPECT_TRUE(ok.ok()) << (ok ? "" : ok.error().text);
    auto im = renderer().read_texture(target);
    EXPECT_TRUE(im.ok());
    return *im;
}

inline Px px(const engine::image::Image& im, uint32_t x, uint32_t y) {
    // Four bytes a pixel, rows packed: (8, 8) in a 16-wide image starts at byte (8 * 16 + 8) * 4 =
    // 544. The point must lie inside the image.
    const uint8_t* p = &im.pixels[(size_t(y) * im.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Clamps after encoding, so 3.0 gives 255; 0.5 gives 188.
inline int srgb8(float linear) {
    const float c =
        linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return int(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

inline float linear(int srgb) {
    const float c = float(srgb) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Each argument is evaluated once, so `actual` may be a whole render. An expected value with
// commas in braces needs parentheses around it, or the preprocessor splits it.
#define EXPECT_PX_NEAR(actual, expected, tolerance)                                       \
    do {                                                                                  \
        const auto a_ = (actual);                                                         \
        const auto e_ = (expected);                                                       \
        for (int i_ = 0; i_ < 4; ++i_)                                                    \
            EXPECT_NEAR(a_[i_], e_[i_], tolerance) << "channel " << i_ << " of " #actual; \
    } while (0)

}  // namespace render_test
