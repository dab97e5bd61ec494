#pragma once
// The pictures the passes draw into: a camera's scene picture (multisampled or not, with its
// depth) and the single-sampled textures of the post passes, reused from frame to frame and
// released when no camera has used them for a while.
#include <memory>
#include <vector>

#include "engine/render/detail/gl.hpp"

namespace engine::render::detail {

struct SceneTarget {
    uint32_t width = 0, height = 0, samples = 1;
    GLenum format = GL_RGBA16F;
    GLuint fbo = 0, color_rb = 0, depth_rb = 0;  // multisampled when samples > 1
    GLuint resolve_fbo = 0, resolve_tex = 0;     // the single-sampled picture, if any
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
    // A scene picture; none (after `incomplete` is filled in) when the driver refuses it.
    SceneTarget* scene(uint32_t w, uint32_t h, GLenum format, uint32_t samples, uint64_t frame,
                       std::string* incomplete);
    // A multisampled picture whose resolve goes straight into another framebuffer.
    SceneTarget* multisampled(uint32_t w, uint32_t h, GLenum format, uint32_t samples,
                              uint64_t frame, std::string* incomplete);
    PostTexture* post(uint32_t w, uint32_t h, GLenum format, uint64_t frame);
    void release_post();  // every post texture free again, at the end of a camera
    void evict(uint64_t frame);

private:
    SceneTarget* make(uint32_t w, uint32_t h, GLenum format, uint32_t samples, bool resolve,
                      uint64_t frame, std::string* incomplete);
    std::vector<std::unique_ptr<SceneTarget>> scenes_;
    std::vector<std::unique_ptr<PostTexture>> posts_;
};

}  // namespace engine::render::detail
