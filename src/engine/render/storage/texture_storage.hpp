#pragma once
// Textures on the GPU (images and render targets), their framebuffers, and the samplers made
// for them, one GL sampler per distinct description.
#include <map>
#include <unordered_map>

#include "engine/image/image.hpp"
#include "engine/render/detail/gl.hpp"
#include "engine/render/frame.hpp"
#include "engine/result.hpp"
#include "engine/task.hpp"

namespace engine::render::detail {

struct GpuTexture {
    GLuint texture = 0;
    GLuint fbo = 0;  // made on first use as a target or read-back source
    // For cameras that draw straight into it: the texture with a depth buffer.
    GLuint direct_fbo = 0, depth_rb = 0;
    uint32_t width = 0, height = 0;
    GLenum internal = GL_SRGB8_ALPHA8;
    uint32_t levels = 1;  // mip levels, the first included
    image::Sampler sampler;

    bool srgb() const { return internal == GL_SRGB8_ALPHA8; }
};

class TextureStorage {
public:
    void init();
    void release();

    Result<TextureId> create(const image::Image& image);
    Result<> update(TextureId id, const image::Image& image);
    void set_sampler(TextureId id, const image::Sampler& sampler);
    void destroy(TextureId id);
    GpuTexture* find(TextureId id);
    const GpuTexture* find(TextureId id) const;
    Result<image::Image> read(TextureId id);

    // The framebuffer drawing into the texture, and one with a depth buffer of its size for
    // cameras that draw their scene straight into it.
    GLuint fbo(GpuTexture& t);
    GLuint direct_fbo(GpuTexture& t);

    GLuint sampler(const image::Sampler& s);
    // Edge-clamped, filtered, no mipmaps: for full-screen passes.
    GLuint clamp_sampler();

    GLuint white = 0;
    GLint max_size = 4096;
    bool anisotropy = false;

private:
    Result<> upload(GpuTexture& t, const image::Image& im, uint32_t id);
    static void drop_direct(GpuTexture& t);
    // Uploads the texture's pending mip levels, if it has any.
    void settle(uint32_t id) const;

    struct SamplerLess {
        bool operator()(const image::Sampler& a, const image::Sampler& b) const;
    };
    std::unordered_map<uint32_t, GpuTexture> textures_;
    // The mip levels of a texture's last upload, made on the task pool; they go to the GPU when
    // the texture is first looked up, which waits for them (mutable: any look-up does).
    mutable std::unordered_map<uint32_t, Task<std::vector<image::MipLevel>>> pending_;
    std::map<image::Sampler, GLuint, SamplerLess> samplers_;
    uint32_t next_ = 1;
};

}  // namespace engine::render::detail
