/*
 * Keeps the pictures a frame is drawn into and hands one out again when its size, format and kind
 * match, instead of making GL objects each frame. scene() finds or makes a target with depth,
 * post() a colour texture that one user holds until release_post(). Both stamp the frame in
 * last_used, by which evict() deletes what has gone unused. The returned pointers survive growth
 * of the lists, but not the eviction of their target or release(). Making and deleting need the GL
 * context current.
 */
#include "engine/render/storage/target_storage.hpp"
#include "engine/log.hpp"

#include <algorithm>

#include "engine/result.hpp"

namespace engine::render::detail {

namespace {

GLenum pixel_type(GLenum format) {
    switch (format) {
        case GL_RGBA16F:
            return GL_HALF_FLOAT;
        case GL_RGBA32F:
            return GL_FLOAT;
        case GL_R11F_G11F_B10F:
            return GL_UNSIGNED_INT_10F_11F_11F_REV;
        default:
            return GL_UNSIGNED_BYTE;
    }
}

// A colour texture of one level with a framebuffer drawing into it; the framebuffer stays bound.
void color_target(uint32_t w, uint32_t h, GLenum format, GLuint& tex, GLuint& fbo) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // GL accepts the packed 10F_11F_11F type only with three components, so this format needs
    // GL_RGB.
    const GLenum layout = format == GL_R11F_G11F_B10F ? GL_RGB : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(w), GLsizei(h), 0, layout,
                 pixel_type(format), nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
}

void delete_scene(SceneTarget& t) {
    // With one sample both members name the same framebuffer, which is then deleted once, through
    // resolve_fbo. Members left at 0 are ignored by GL.
    if (t.fbo != t.resolve_fbo) glDeleteFramebuffers(1, &t.fbo);
    glDeleteFramebuffers(1, &t.resolve_fbo);
    glDeleteRenderbuffers(1, &t.color_rb);
    glDeleteRenderbuffers(1, &t.depth_rb);
    glDeleteTextures(1, &t.resolve_tex);
    glDeleteTextures(1, &t.samples_tex);
}

void delete_post(PostTexture& t) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.tex);
}

}  // namespace

void TargetStorage::release() {
    for (auto& t : scenes_) delete_scene(*t);
    for (auto& t : posts_) delete_post(*t);
    scenes_.clear();
    posts_.clear();
}

SceneTarget* TargetStorage::scene(uint32_t w, uint32_t h, GLenum format, uint32_t samples,
                                  Resolve resolve, uint64_t frame, std::string* incomplete) {
    // One sample leaves nothing to resolve, so the mode is settled before the search: a request
    // for 1 sample with InPlace finds the target made for Picture.
    if (samples <= 1) resolve = Resolve::Picture;
    for (auto& t : scenes_) {
        if (t->width == w && t->height == h && t->format == format && t->samples == samples &&
            t->resolve == resolve) {
            t->last_used = frame;
            return t.get();
        }
    }
    SceneTarget t;
    t.width = w;
    t.height = h;
    t.format = format;
    t.samples = samples;
    t.resolve = resolve;
    t.last_used = frame;
    if (resolve == Resolve::Picture) color_target(w, h, format, t.resolve_tex, t.resolve_fbo);
    glGenRenderbuffers(1, &t.depth_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth_rb);
    if (samples > 1) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), GL_DEPTH_COMPONENT24,
                                         GLsizei(w), GLsizei(h));
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        if (resolve == Resolve::InPlace) {
            glGenTextures(1, &t.samples_tex);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, t.samples_tex);
            // The depth is a renderbuffer, and GL calls a framebuffer that mixes one with a
            // multisampled texture complete only with fixed sample locations, hence GL_TRUE.
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, GLsizei(samples), format, GLsizei(w),
                                    GLsizei(h), GL_TRUE);
            GLint held = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &held);
            // The driver may hold more samples than asked: 3 asked and 4 held keeps 4. If the
            // query leaves held at 0, the requested count stands.
            t.samples_held = uint32_t(std::clamp<GLint>(held, GLint(samples), 7));
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                                   t.samples_tex, 0);
        } else {
            glGenRenderbuffers(1, &t.color_rb);
            glBindRenderbuffer(GL_RENDERBUFFER, t.color_rb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), format, GLsizei(w),
                                             GLsizei(h));
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      t.color_rb);
        }
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(w), GLsizei(h));
        // color_target() left this framebuffer bound, so the depth below is attached to t.fbo here
        // as in the multisampled case.
        t.fbo = t.resolve_fbo;
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth_rb);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    scenes_.push_back(std::make_unique<SceneTarget>(t));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        *incomplete = str("framebuffer incomplete (0x", std::hex, status, ") for ", std::dec, w,
                          "x", h, " with ", samples, " samples");
        return nullptr;
    }
    // Cleared once: a camera whose sky covers its view clears only the depth, and a sample a
    // seam of the sky misses keeps an earlier frame's colour, never what the memory held.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A newly made target is still bound here, while one found in the list was not bound, so
    // callers cannot rely on either.
    return scenes_.back().get();
}

// busy keeps two users apart: two requests for 960x540 before release_post() get two textures, and
// one after it gets the first again. A reused texture still holds its earlier picture, so it has
// to be written before it is read.
PostTexture* TargetStorage::post(uint32_t w, uint32_t h, GLenum format, uint64_t frame) {
    for (auto& t : posts_) {
        if (!t->busy && t->width == w && t->height == h && t->format == format) {
            t->busy = true;
            t->last_used = frame;
            return t.get();
        }
    }
    PostTexture t;
    t.width = w;
    t.height = h;
    t.format = format;
    t.busy = true;
    t.last_used = frame;
    color_target(w, h, format, t.tex, t.fbo);
    posts_.push_back(std::make_unique<PostTexture>(t));
    return posts_.back().get();
}

void TargetStorage::release_post() {
    for (auto& t : posts_) t->busy = false;
}

void TargetStorage::evict(uint64_t frame) {
    constexpr uint64_t kKeepFrames = 120;
    std::erase_if(scenes_, [&](auto& t) {
        // Last used in frame 100, a target is kept through 219 and deleted in 220. The subtraction
        // is unsigned, so a frame lower than last_used would wrap to a huge age and delete the
        // target at once.
        if (frame - t->last_used < kKeepFrames) return false;
        delete_scene(*t);
        return true;
    });
    std::erase_if(posts_, [&](auto& t) {
        if (frame - t->last_used < kKeepFrames) return false;
        delete_post(*t);
        return true;
    });
}

}  // namespace engine::render::detail
