#pragma once
// The pictures the passes draw into: a camera's scene picture (multisampled or not, with its
// depth) and the single-sampled textures of the post passes, reused from frame to frame and
// released when no camera has used them for a while.
#include <memory>
#include <vector>

#include "engine/render/detail/gl.hpp"

namespace engine::render::detail {

// How the passes after the scene read a multisampled picture.
enum class Resolve : uint8_t {
    Picture,  // a resolve into a single-sampled picture of its own (or none when not multisampled)
    Target,   // a resolve straight into another framebuffer
    InPlace,  // none: the samples are a texture that the readers fetch and average themselves
};

struct SceneTarget {
    uint32_t width = 0, height = 0, samples = 1;
    GLenum format = GL_RGBA16F;
    Resolve resolve = Resolve::Picture;
    GLuint fbo = 0, color_rb = 0, depth_rb = 0;  // multisampled when samples > 1
    GLuint resolve_fbo = 0, resolve_tex = 0;     // the single-sampled picture, if any
    GLuint samples_tex = 0;                      // the multisampled colour, read in place
    uint32_t samples_held = 1;  // what the driver gave it, which may be more than asked for
    uint64_t last_used = 0;
};

struct PostTexture {
    uint32_t width = 0, height = 0;
    GLenum format = GL_RGBA16F;
    GLuint fbo = 0, tex = 0;
    bool busy = false;
    uint64_t last_used = 0;
};

class TargetStorage {
public:
    void release();
    // A scene picture read as `resolve` says; none (after `incomplete` is filled in) when the
    // driver refuses it.
    SceneTarget* scene(uint32_t w, uint32_t h, GLenum format, uint32_t samples, Resolve resolve,
                       uint64_t frame, std::string* incomplete);
    PostTexture* post(uint32_t w, uint32_t h, GLenum format, uint64_t frame);
    void release_post();  // every post texture free again, at the end of a camera
    void evict(uint64_t frame);

private:
    std::vector<std::unique_ptr<SceneTarget>> scenes_;
    std::vector<std::unique_ptr<PostTexture>> posts_;
};

}  // namespace engine::render::detail
