#pragma once
// An OpenGL 3.3 core context the renderer draws with. The headless one lives on EGL's
// surfaceless platform (no display, no window); a window layer supplies its own for a window.
#include <memory>

#include "engine/result.hpp"

namespace engine::render {

class GlContext {
public:
    virtual ~GlContext() = default;
    // Makes the context current on the calling thread.
    virtual Result<> make_current() = 0;
    // Shows the default framebuffer; nothing for a context without a window.
    virtual void present() {}
};

// A context with no window: everything is drawn into off-screen images.
Result<std::unique_ptr<GlContext>> make_headless_context();

}  // namespace engine::render
