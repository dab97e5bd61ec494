#pragma once
// Captures of textures: asked for before a frame, copied into a pixel buffer at its end and
// handed out once the GPU has finished the copy.
#include <optional>
#include <vector>

#include "engine/render/detail/gl.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/storage/texture_storage.hpp"

namespace engine::render::detail {

class CaptureStorage {
public:
    void release();
    uint64_t request(TextureId id);
    // Starts the copy of every capture asked for since the last call.
    void issue(TextureStorage& textures);
    std::vector<Capture> poll(const TextureStorage& textures, bool wait);
    size_t pending() const { return captures_.size(); }

private:
    struct Pending {
        uint64_t id = 0;
        TextureId texture = TextureId::None;
        bool issued = false;
        GLuint pbo = 0;
        GLsync fence = nullptr;
        uint32_t width = 0, height = 0;
        std::optional<Error> error;
    };
    std::vector<Pending> captures_;
    uint64_t next_ = 1;
};

}  // namespace engine::render::detail
