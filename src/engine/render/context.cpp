#include "engine/render/context.hpp"

#include <epoxy/egl.h>

#include "engine/log.hpp"

namespace engine::render {

namespace {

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
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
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
