#include "engine/render/context.hpp"

#include <epoxy/egl.h>

#include "engine/log.hpp"

namespace engine::render {

namespace {

// An OpenGL 3.3 core context on the display; `share` names the context whose objects it shares.
EGLContext create_context(EGLDisplay display, EGLContext share) {
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    return eglCreateContext(display, EGL_NO_CONFIG_KHR, share, attributes);
}

class HeadlessContext final : public GlContext {
public:
    HeadlessContext(EGLDisplay display, EGLContext context)
        : display_(display), context_(context) {}
    ~HeadlessContext() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        // The display stays initialised: terminating it unloads the driver, and what the
        // driver keeps for itself would then show up as leaks nobody can attribute.
        eglReleaseThread();
    }
    Result<> make_current() override {
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return Error(str("eglMakeCurrent failed (0x", std::hex, eglGetError(), ")"));
        return {};
    }

private:
    EGLDisplay display_;
    EGLContext context_;
};

}  // namespace

namespace detail {

Result<std::unique_ptr<GlContext>> share_current_context() {
    // Only an EGL context: a window's context on another platform is not asked. The current
    // context is the one of the thread's bound API, which a released thread no longer has.
    if (!eglBindAPI(EGL_OPENGL_API)) return Error(ErrorKind::Unsupported, "EGL cannot bind OpenGL");
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLContext current = eglGetCurrentContext();
    if (display == EGL_NO_DISPLAY || current == EGL_NO_CONTEXT)
        return Error(ErrorKind::Unsupported, "no EGL context is current");
    const EGLContext shared = create_context(display, current);
    if (shared == EGL_NO_CONTEXT)
        return Error(ErrorKind::Unsupported,
                     str("cannot create a shared context (0x", std::hex, eglGetError(), ")"));
    return std::unique_ptr<GlContext>(std::make_unique<HeadlessContext>(display, shared));
}

}  // namespace detail

Result<std::unique_ptr<GlContext>> make_headless_context() {
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        return Error(ErrorKind::Unsupported, "EGL has no surfaceless platform");
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) return Error(ErrorKind::Unsupported, "eglGetPlatformDisplayEXT missing");
    EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return Error(
            str("cannot initialise the surfaceless EGL display (0x", std::hex, eglGetError(), ")"));
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(display);
        return Error(ErrorKind::Unsupported, "EGL cannot bind OpenGL");
    }
    EGLContext context = create_context(display, EGL_NO_CONTEXT);
    if (context == EGL_NO_CONTEXT) {
        const EGLint code = eglGetError();
        eglTerminate(display);
        return Error(ErrorKind::Unsupported,
                     str("cannot create an OpenGL 3.3 core context (0x", std::hex, code, ")"));
    }
    auto result = std::make_unique<HeadlessContext>(display, context);
    if (auto current = result->make_current(); !current) return current.error();
    debug("render", "headless OpenGL context on EGL ", major, ".", minor);
    return std::unique_ptr<GlContext>(std::move(result));
}

}  // namespace engine::render
