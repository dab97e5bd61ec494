/*
 * Keeps images and render targets as GL textures under integer ids, and GL samplers in a cache
 * keyed by their description. create and update both go through upload, which sends the first
 * level at once and, where mipmaps are wanted, has a task make the smaller ones. That task stays
 * in pending_ until a look-up through find reaches settle, which waits for it and uploads the
 * result. Framebuffers are made per texture on first request and have to follow its size and
 * format, which update sees to. init asks the driver for its limits, so a GL context must be
 * current by then.
 */
#include "engine/render/storage/texture_storage.hpp"
#include "engine/log.hpp"

#include <algorithm>
#include <tuple>

namespace engine::render::detail {

namespace {

// Any mode not named here repeats, which is also GL's own default.
GLenum wrap(image::AddressMode m) {
    switch (m) {
        case image::AddressMode::ClampToEdge:
            return GL_CLAMP_TO_EDGE;
        case image::AddressMode::MirrorRepeat:
            return GL_MIRRORED_REPEAT;
        default:
            return GL_REPEAT;
    }
}

// GL folds the filter within a level and the one between levels into a single value. With mipmaps,
// a Linear min and a Nearest mipmap give GL_LINEAR_MIPMAP_NEAREST; without them the mipmap filter
// is ignored.
GLenum min_filter(const image::Sampler& s) {
    const bool nearest = s.min == image::Filter::Nearest;
    if (!s.mipmaps) return nearest ? GL_NEAREST : GL_LINEAR;
    const bool lin = s.mipmap == image::Filter::Linear;
    if (nearest) return lin ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    return lin ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
}

}  // namespace

// Orders samplers field by field, so two descriptions equal in all seven fields are one key of
// samplers_. A field that sampler() reads must be compared here too, or two differing descriptions
// would share one GL object.
bool TextureStorage::SamplerLess::operator()(const image::Sampler& a,
                                             const image::Sampler& b) const {
    auto t = [](const image::Sampler& x) {
        return std::tuple(x.address_u, x.address_v, x.mag, x.min, x.mipmap, x.mipmaps,
                          x.anisotropy);
    };
    return t(a) < t(b);
}

namespace {

// A rasteriser in software (Mesa's llvmpipe and kin) leaves its fast texturing path for any
// anisotropic sampler: at 1280x720 that adds some 40 ms to a frame, and at small sizes, where
// the footprints are long, a frame takes over a second. There the samplers stay isotropic.
bool software_rasteriser() {
    // A null name becomes an empty string, which matches none of the names below and so counts as
    // hardware.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "SWR"})
        if (renderer.find(soft) != std::string::npos) return true;
    return false;
}

}  // namespace

void TextureStorage::init() {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    const bool extension = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                           epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    // sampler() reads this flag when it makes a sampler and then keeps the result, so it has to be
    // settled before the first one is made.
    anisotropy = extension && !software_rasteriser();
    if (extension && !anisotropy)
        info("render", "anisotropic filtering is not used on a software rasteriser");
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    // Four bytes of 255 are sampled as 1.0 in every channel, so multiplying by this texture
    // changes nothing.
    const uint8_t pixel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

void TextureStorage::release() {
    // Waits for each outstanding task, so that none is still at work when the map goes; the levels
    // themselves are thrown away.
    for (auto& [id, levels] : pending_) (void)levels.block();
    pending_.clear();
    for (auto& [id, t] : textures_) {
        drop_direct(t);
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.texture);
    }
    textures_.clear();
    for (auto& [key, id] : samplers_) glDeleteSamplers(1, &id);
    samplers_.clear();
    glDeleteTextures(1, &white);
}

// All checks come before the first GL call, so a refused image leaves the texture and its fields
// as they were. The id is needed only to file the mip task in pending_.
Result<> TextureStorage::upload(GpuTexture& t, const image::Image& im, uint32_t id) {
    if (im.width == 0 || im.height == 0)
        return invalid_data(str("image of size ", im.width, "x", im.height));
    if (im.width > uint32_t(max_size) || im.height > uint32_t(max_size))
        return Error(ErrorKind::Unsupported, str("image of ", im.width, "x", im.height,
                                                 " exceeds the GPU's limit of ", max_size));
    // Widened before multiplying: 32768 x 32768 pixels of 4 bytes are 2^32 bytes, which 32 bits
    // cannot hold.
    const size_t bytes = size_t(im.width) * im.height * im.bytes_per_pixel();
    if (!im.pixels.empty() && im.pixels.size() != bytes)
        return invalid_data(str("image of ", im.width, "x", im.height, " has ", im.pixels.size(),
                                " bytes, not ", bytes));
    if (im.pixels.empty() && !im.render_target)
        return invalid_data("image without pixels that is no render target");
    const bool half = im.format == image::Format::Rgba16F;
    const GLenum internal = half ? GL_RGBA16F : im.srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
    if (!t.texture) glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A texture just created has width 0, which the checks above refuse for an image, so it never
    // counts as the same and gets storage allocated.
    const bool same = t.width == im.width && t.height == im.height && t.internal == internal;
    const void* data = im.pixels.empty() ? nullptr : im.pixels.data();
    const GLenum type = half ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
    // Unchanged storage is refilled in place. Without pixels the storage is allocated anew even at
    // the same size, with undefined contents until the clear below.
    if (same && data) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(im.width), GLsizei(im.height), GL_RGBA,
                        type, data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), GLsizei(im.width), GLsizei(im.height), 0,
                     GL_RGBA, type, data);
    }
    t.width = im.width;
    t.height = im.height;
    t.internal = internal;
    t.sampler = im.sampler_or_default();
    const bool mips =
        t.sampler.mipmaps && !im.render_target && data && !half && (im.width > 1 || im.height > 1);
    // 1000 is GL's initial value and lets the whole chain be used, which must then be complete
    // before a mipmapping sampler reads it; settle brings the rest. With 0 the first level alone
    // makes the texture complete under any filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mips ? 1000 : 0);
    t.levels = 1;
    // One level more for each halving of the longer side: 300x200 goes 300, 150, 75, 37, 18, 9, 4,
    // 2, 1, which makes 9 levels.
    if (mips)
        for (uint32_t side = std::max(im.width, im.height); side > 1; side /= 2) ++t.levels;
    // The levels are made on the processor: a GPU blit would first have the software
    // rasteriser compile its program (some 100-200 ms at the first linear and the first sRGB
    // image) and then wait for each level in turn.
    if (mips)
        pending_[id] = TaskPool::compute().spawn([image = im] { return image::mip_levels(image); });
    if (!data) {  // a new render target starts as zero bytes
        glBindFramebuffer(GL_FRAMEBUFFER, fbo(t));
        // glClear obeys the scissor box and the colour mask, so state left by an earlier pass
        // could keep part of the texture from being cleared.
        glDisable(GL_FRAMEBUFFER_SRGB);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    return {};
}

Result<TextureId> TextureStorage::create(const image::Image& image) {
    GpuTexture t;
    // The id is chosen before the upload, which files the mip task under it, but next_ moves on
    // only after success, so a refused image uses up no id.
    const uint32_t id = next_;
    if (auto ok = upload(t, image, id); !ok) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.texture);
        return ok.error();
    }
    ++next_;
    textures_[id] = t;
    return TextureId(id);
}

Result<> TextureStorage::update(TextureId id, const image::Image& image) {
    pending_.erase(uint32_t(id));  // levels of the pixels being replaced need not reach the GPU
    // find settles pending levels, so the erase above has to come first, or this would wait for
    // the old ones and upload them.
    GpuTexture* t = find(id);
    if (!t) return not_found("no such texture");
    const uint32_t old_w = t->width, old_h = t->height;
    const GLenum old_format = t->internal;
    auto ok = upload(*t, image, uint32_t(id));
    // The depth buffer behind direct_fbo has the old size, so both are dropped and made again on
    // the next request. The plain framebuffer keeps its name and gets the texture attached anew.
    if (ok && (old_w != t->width || old_h != t->height || old_format != t->internal)) {
        drop_direct(*t);
        if (t->fbo) {
            glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture,
                                   0);
        }
    }
    return ok;
}

// Changes the description only: no levels are made or removed, and the next upload replaces it
// with the image's own sampler.
void TextureStorage::set_sampler(TextureId id, const image::Sampler& sampler) {
    if (GpuTexture* t = find(id)) t->sampler = sampler;
}

// Looks in the map directly and not through find, which would wait for mip levels that are about
// to be dropped.
void TextureStorage::destroy(TextureId id) {
    auto it = textures_.find(uint32_t(id));
    if (it == textures_.end()) return;
    pending_.erase(it->first);
    drop_direct(it->second);
    glDeleteFramebuffers(1, &it->second.fbo);
    glDeleteTextures(1, &it->second.texture);
    textures_.erase(it);
}

// May block on the mip task and issue GL calls. The pointer stays good while other textures are
// added, until this one is destroyed.
GpuTexture* TextureStorage::find(TextureId id) {
    settle(uint32_t(id));
    auto it = textures_.find(uint32_t(id));
    return it == textures_.end() ? nullptr : &it->second;
}

const GpuTexture* TextureStorage::find(TextureId id) const {
    settle(uint32_t(id));
    auto it = textures_.find(uint32_t(id));
    return it == textures_.end() ? nullptr : &it->second;
}

void TextureStorage::settle(uint32_t id) const {
    if (pending_.empty()) return;
    auto p = pending_.find(id);
    if (p == pending_.end()) return;
    const std::vector<image::MipLevel> levels = p->second.block();
    pending_.erase(p);
    auto t = textures_.find(id);
    if (t == textures_.end()) return;
    // A look-up may come between a pass's bindings: the unit's texture is put back.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, t->second.texture);
    // Level 0 went up in upload, so the first entry here becomes level 1. Bytes are the right
    // type, as half-float images never get a mip task.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, GLint(i + 1), GLint(t->second.internal),
                     GLsizei(levels[i].width), GLsizei(levels[i].height), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, levels[i].pixels.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

// Gives four bytes per pixel whatever the texture's format: GL converts half floats to 8 bits,
// clamping them to 0 to 1.
Result<image::Image> TextureStorage::read(TextureId id) {
    GpuTexture* t = find(id);
    if (!t) return not_found("no such texture");
    image::Image im;
    im.width = t->width;
    im.height = t->height;
    im.srgb = t->srgb();
    im.pixels.resize(size_t(t->width) * t->height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo(*t));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(t->width), GLsizei(t->height), GL_RGBA, GL_UNSIGNED_BYTE,
                 im.pixels.data());
    // Resets the draw binding as well as the read one, since fbo() binds both when it has to make
    // the framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return im;
}

// Binds the framebuffer only when it makes it, so a caller must still bind the name it gets back.
GLuint TextureStorage::fbo(GpuTexture& t) {
    if (t.fbo) return t.fbo;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    return t.fbo;
}

// The depth buffer takes the texture's size at this moment, which is why a change of size has to
// go through drop_direct.
GLuint TextureStorage::direct_fbo(GpuTexture& t) {
    if (t.direct_fbo) return t.direct_fbo;
    glGenRenderbuffers(1, &t.depth_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(t.width),
                          GLsizei(t.height));
    glGenFramebuffers(1, &t.direct_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.direct_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth_rb);
    return t.direct_fbo;
}

// Fits textures that never had a direct framebuffer too, as GL ignores the name 0. The zeros make
// direct_fbo build a new pair.
void TextureStorage::drop_direct(GpuTexture& t) {
    glDeleteFramebuffers(1, &t.direct_fbo);
    glDeleteRenderbuffers(1, &t.depth_rb);
    t.direct_fbo = t.depth_rb = 0;
}

GLuint TextureStorage::sampler(const image::Sampler& s) {
    // One search both finds and inserts; the 0 is a placeholder until the new sampler's name is
    // stored below.
    auto [it, added] = samplers_.try_emplace(s, 0);
    if (!added) return it->second;
    GLuint id = 0;
    glGenSamplers(1, &id);
    glSamplerParameteri(id, GL_TEXTURE_WRAP_S, GLint(wrap(s.address_u)));
    glSamplerParameteri(id, GL_TEXTURE_WRAP_T, GLint(wrap(s.address_v)));
    glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER,
                        s.mag == image::Filter::Nearest ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, GLint(min_filter(s)));
    // A request for 64 becomes 16; at 1 or less the parameter is left at GL's default of no
    // anisotropy.
    if (anisotropy && s.anisotropy > 1)
        glSamplerParameterf(id, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            float(std::clamp<uint16_t>(s.anisotropy, 1, 16)));
    it->second = id;
    return id;
}

// Goes through the cache, so repeated calls return the same GL sampler.
GLuint TextureStorage::clamp_sampler() {
    image::Sampler s;
    s.address_u = s.address_v = image::AddressMode::ClampToEdge;
    s.mipmaps = false;
    return sampler(s);
}

}  // namespace engine::render::detail
