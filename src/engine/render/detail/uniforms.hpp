#pragma once
// The frame's uniform data: every block of every camera packed into one buffer, uploaded once
// per frame and bound by ranges.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/render/detail/gl.hpp"

namespace engine::render::detail {

class UniformArena {
public:
    void init() {
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align_);
        align_ = std::max(align_, 16);
        glGenBuffers(1, &ubo_);
    }
    void release() { glDeleteBuffers(1, &ubo_); }
    void clear() { bytes_.clear(); }

    // Appends a block of at least `min_size` bytes (zero-filled past `size`); returns its offset.
    size_t push(const void* data, size_t size, size_t min_size = 0) {
        const size_t a = size_t(align_);
        const size_t offset = (bytes_.size() + a - 1) / a * a;
        bytes_.resize(offset + std::max({size, min_size, size_t(16)}), 0);
        if (size) std::memcpy(bytes_.data() + offset, data, size);
        return offset;
    }
    template <class T>
    size_t push(const T& block) {
        return push(&block, sizeof(T));
    }
    void upload() {
        glBindBuffer(GL_UNIFORM_BUFFER, ubo_);
        if (bytes_.size() > capacity_) capacity_ = std::max(bytes_.size(), capacity_ * 2);
        // Orphaned each frame, so the driver need not wait for the last frame's draws.
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(bytes_.size()), bytes_.data());
    }
    void bind(GLuint binding, size_t offset, size_t size) const {
        glBindBufferRange(GL_UNIFORM_BUFFER, binding, ubo_, GLintptr(offset),
                          GLsizeiptr(std::max(size, size_t(16))));
    }

private:
    GLuint ubo_ = 0;
    GLint align_ = 256;
    size_t capacity_ = 0;
    std::vector<uint8_t> bytes_;
};

}  // namespace engine::render::detail
