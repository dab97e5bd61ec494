/*
 * Each setter compares its arguments with a cached copy and calls GL only when they differ. The
 * cache never reads GL back, so it holds only while nothing else changes the same state. A reset
 * touches no GL state; it makes the next call of each setter go through.
 */
#pragma once
// The GL state of the scene's draws as last set, so that a draw changes only what differs from
// the draw before it. reset() forgets it (after passes that set state of their own).
#include <array>

#include "engine/render/detail/gl.hpp"
#include "engine/render/detail/uniforms.hpp"
#include "engine/render/frame.hpp"

namespace engine::render::detail {

class DrawState {
public:
    void reset() { *this = DrawState{}; }

    void program(GLuint id) {
        if (id != program_) glUseProgram(program_ = id);
    }
    void vertex_array(GLuint vao) {
        if (vao != vao_) glBindVertexArray(vao_ = vao);
    }
    void texture(GLuint unit, GLuint texture, GLuint sampler) {
        Unit& u = units_[unit];
        if (u.texture != texture) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, u.texture = texture);
        }
        // Takes the unit by number, so the active texture unit does not matter here.
        if (u.sampler != sampler) glBindSampler(unit, u.sampler = sampler);
    }
    void block(const UniformArena& arena, GLuint binding, size_t offset, size_t size) {
        Block& b = blocks_[binding];
        // The arena is not compared: between resets, blocks must come from one arena.
        if (b.valid && b.offset == offset && b.size == size) return;
        b = {true, offset, size};
        arena.bind(binding, offset, size);
    }
    void blend(AlphaMode mode) {
        // Add shares Premultiplied's blend function, so going from one to the other costs no GL
        // call.
        const int m = mode == AlphaMode::Add ? int(AlphaMode::Premultiplied) : int(mode);
        if (m == blend_) return;
        blend_ = m;
        if (mode == AlphaMode::Blend) {
            glEnable(GL_BLEND);
            // Alpha uses GL_ONE so coverage accumulates: 0.5 over an opaque 1 gives 0.5 + 0.5 = 1,
            // not 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        } else if (mode == AlphaMode::Premultiplied || mode == AlphaMode::Add) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
    }
    void cull(CullMode mode) {
        if (int(mode) == cull_) return;
        cull_ = int(mode);
        if (mode == CullMode::None) {
            glDisable(GL_CULL_FACE);
            return;
        }
        glEnable(GL_CULL_FACE);
        glCullFace(mode == CullMode::Back ? GL_BACK : GL_FRONT);
    }
    void depth_write(bool on) {
        if (int(on) == depth_write_) return;
        depth_write_ = int(on);
        glDepthMask(on ? GL_TRUE : GL_FALSE);
    }
    void depth_bias(float bias) {
        // Zero is a real bias and also the initial one; without the flag, a first call with 0
        // would leave an older offset enabled.
        if (bias == bias_ && bias_set_) return;
        bias_ = bias;
        bias_set_ = true;
        if (bias != 0.0f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Negated, as a lower depth is nearer: bias 2 gives (-2, -2).
            glPolygonOffset(-bias, -bias);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }

private:
    struct Unit {
        // Not 0, which is a valid binding (none).
        GLuint texture = ~0u, sampler = ~0u;
    };
    struct Block {
        bool valid = false;
        size_t offset = 0, size = 0;
    };
    GLuint program_ = ~0u, vao_ = ~0u;
    std::array<Unit, 8> units_{};
    // One per uniform binding, 0 to kSkinBinding (4).
    std::array<Block, 5> blocks_{};
    int blend_ = -1, cull_ = -1, depth_write_ = -1;
    float bias_ = 0.0f;
    bool bias_set_ = false;
};

}  // namespace engine::render::detail
