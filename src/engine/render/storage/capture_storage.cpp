/*
 * Reads textures back from the GPU in stages. A request only queues an entry; issue() has GL copy
 * the texture into a pixel buffer and puts a fence behind the copy; poll() reads the buffer once
 * the fence has signalled and drops the entry. The stages share one list, captures_, in which
 * `issued` and `error` tell how far an entry has come.
 */
#include "engine/render/storage/capture_storage.hpp"

#include <cstring>

namespace engine::render::detail {

void CaptureStorage::release() {
    for (Pending& c : captures_) {
        // An entry without a copy has no fence and buffer 0, which glDeleteBuffers ignores.
        if (c.fence) glDeleteSync(c.fence);
        glDeleteBuffers(1, &c.pbo);
    }
    captures_.clear();
}

uint64_t CaptureStorage::request(TextureId id) {
    Pending c;
    c.id = next_++;
    c.texture = id;
    captures_.push_back(c);
    return c.id;
}

void CaptureStorage::issue(TextureStorage& textures) {
    for (Pending& c : captures_) {
        if (c.issued) continue;
        // Set before the lookup: poll() passes over entries not issued, so the error of a vanished
        // texture would otherwise never be handed out.
        c.issued = true;
        GpuTexture* t = textures.find(c.texture);
        if (!t) {
            c.error = not_found("the capture's image no longer exists");
            continue;
        }
        c.width = t->width;
        c.height = t->height;
        glGenBuffers(1, &c.pbo);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, c.pbo);
        glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(size_t(t->width) * t->height * 4), nullptr,
                     GL_STREAM_READ);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, textures.fbo(*t));
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // With a pack buffer bound, the last argument is an offset into it: nullptr writes from
        // its start.
        glReadPixels(0, 0, GLsizei(t->width), GLsizei(t->height), GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        c.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
}

std::vector<Capture> CaptureStorage::poll(const TextureStorage& textures, bool wait) {
    std::vector<Capture> done;
    std::erase_if(captures_, [&](Pending& c) {
        if (!c.issued) return false;
        Capture out;
        out.id = c.id;
        out.texture = c.texture;
        if (c.error) {
            out.pixels = *c.error;
            done.push_back(std::move(out));
            return true;
        }
        // The flush bit makes sure the fence reaches the GPU. With `wait`, each capture gets up to
        // five seconds (in nanoseconds); one that times out stays listed for a later call.
        const GLenum r = glClientWaitSync(c.fence, GL_SYNC_FLUSH_COMMANDS_BIT,
                                          wait ? GLuint64(5'000'000'000) : 0);
        if (r != GL_ALREADY_SIGNALED && r != GL_CONDITION_SATISFIED) return false;
        image::Image im;
        im.width = c.width;
        im.height = c.height;
        const GpuTexture* tex = textures.find(c.texture);
        im.srgb = !tex || tex->srgb();
        im.pixels.resize(size_t(c.width) * c.height * 4);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, c.pbo);
        const void* p = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(im.pixels.size()),
                                         GL_MAP_READ_BIT);
        if (p) {
            std::memcpy(im.pixels.data(), p, im.pixels.size());
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            out.pixels = std::move(im);
        } else {
            out.pixels = Error("cannot map the capture's pixels");
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glDeleteSync(c.fence);
        glDeleteBuffers(1, &c.pbo);
        done.push_back(std::move(out));
        return true;
    });
    return done;
}

}  // namespace engine::render::detail
