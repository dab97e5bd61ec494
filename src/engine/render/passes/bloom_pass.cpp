// Bloom: the linear picture halved down a chain of small pictures (the first step keeping only
// what is above the threshold), then blurred back up, each level added to the one above it with
// a weight that boosts the low frequencies. The chain starts at the bloom's largest mip size, not
// at the picture's, and holds packed floats where the GPU draws into them.
#include <cmath>

#include "engine/render/detail/state.hpp"

namespace engine::render::detail {

namespace {

float level_weight(const Bloom& b, size_t level, size_t levels) {
    const float t = float(level) / float(std::max<size_t>(levels - 1, 1));
    const float curve = 1.0f / std::max(1.0f - b.low_frequency_boost_curvature, 1e-3f);
    float weight = 1.0f + b.low_frequency_boost * (1.0f - std::pow(1.0f - t, curve));
    if (b.high_pass_frequency > 0.0f)
        weight *=
            1.0f - std::clamp((t - b.high_pass_frequency) / b.high_pass_frequency, 0.0f, 1.0f);
    return weight;
}

std::vector<PostTexture*> bloom_chain(Renderer::State& s, const ViewPlan& v, const Bloom& b) {
    const uint32_t w = v.size.x, h = v.size.y;
    const float scale =
        std::min(1.0f, float(std::max(b.max_mip_dimension, 2u)) / float(std::max(w, h)));
    uint32_t mw = std::max(1u, uint32_t(float(w) * scale + 0.5f));
    uint32_t mh = std::max(1u, uint32_t(float(h) * scale + 0.5f));
    const GLenum format = s.packed_float ? GL_R11F_G11F_B10F : GL_RGBA16F;
    std::vector<PostTexture*> mips;
    while (mips.size() < 8 && mw >= 2 && mh >= 2) {
        mips.push_back(s.targets.post(mw, mh, format, s.frame_number));
        mw /= 2;
        mh /= 2;
    }
    return mips;
}

void downsample(Renderer::State& s, const Program& down, const Bloom& b,
                const std::vector<PostTexture*>& mips, GLuint source, glm::vec2 source_size) {
    glUseProgram(down.id);
    glUniform1f(down.uniform("threshold"), b.threshold);
    glUniform1f(down.uniform("softness"), b.threshold_softness);
    GLuint src = source;
    for (size_t i = 0; i < mips.size(); ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, mips[i]->fbo);
        glViewport(0, 0, GLsizei(mips[i]->width), GLsizei(mips[i]->height));
        glUseProgram(down.id);
        glUniform2f(down.uniform("texel"), 1.0f / source_size.x, 1.0f / source_size.y);
        glUniform1f(down.uniform("prefilter"), i == 0 ? 1.0f : 0.0f);
        draw_fullscreen(s, down, src, true);
        src = mips[i]->tex;
        source_size = glm::vec2(mips[i]->width, mips[i]->height);
    }
}

// Returns the sum of the weights, which the composite divides by.
float upsample(Renderer::State& s, const Program& up, const Bloom& b,
               const std::vector<PostTexture*>& mips) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    float total = 1.0f;
    for (size_t i = mips.size() - 1; i >= 1; --i) {
        const float weight = level_weight(b, i, mips.size());
        total += weight;
        glBindFramebuffer(GL_FRAMEBUFFER, mips[i - 1]->fbo);
        glViewport(0, 0, GLsizei(mips[i - 1]->width), GLsizei(mips[i - 1]->height));
        glUseProgram(up.id);
        glUniform2f(up.uniform("texel"), 1.0f / float(mips[i]->width),
                    1.0f / float(mips[i]->height));
        glUniform1f(up.uniform("weight"), weight);
        draw_fullscreen(s, up, mips[i]->tex, true);
    }
    glDisable(GL_BLEND);
    return total;
}

}  // namespace

BloomResult run_bloom(Renderer::State& s, const ViewPlan& v, GLuint source) {
    const CameraView& cam = *v.camera;
    if (!cam.bloom || !v.hdr || cam.bloom->intensity <= 0.0f) return {};
    const Program* down = s.programs.fullscreen("bloom_downsample", "bloom_down.frag");
    const Program* up = s.programs.fullscreen("bloom_upsample", "bloom_up.frag");
    if (!down || !up) return {};
    const std::vector<PostTexture*> mips = bloom_chain(s, v, *cam.bloom);
    if (mips.empty()) return {};
    glBindFramebuffer(GL_FRAMEBUFFER, mips[0]->fbo);
    s.timers.begin("bloom");
    downsample(s, *down, *cam.bloom, mips, source, glm::vec2(v.size));
    const float total = upsample(s, *up, *cam.bloom, mips);
    return {mips[0]->tex, 1.0f / total};
}

}  // namespace engine::render::detail
