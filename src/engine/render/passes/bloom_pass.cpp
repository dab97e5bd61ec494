// Bloom: the linear picture reduced to a quarter of its size (keeping only what is above the
// threshold), then halved down a chain of at most five small pictures, then blurred back up, each
// level added to the one above it with a weight that boosts the low frequencies. The chain starts
// at a quarter of the picture's size, or at the bloom's largest mip size when that is smaller, and
// holds packed floats where the GPU draws into them.
#include <algorithm>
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

constexpr size_t kMaxLevels = 5;

// The size of the first level over the picture's: a quarter, or less for the largest mip size.
float first_scale(const Bloom& b, glm::uvec2 size, float largest) {
    return std::min(largest,
                    float(std::max(b.max_mip_dimension, 2u)) / float(std::max(size.x, size.y)));
}

std::vector<PostTexture*> bloom_chain(Renderer::State& s, const ViewPlan& v, const Bloom& b) {
    const float scale = first_scale(b, v.size, 0.25f);
    uint32_t mw = std::max(1u, uint32_t(float(v.size.x) * scale + 0.5f));
    uint32_t mh = std::max(1u, uint32_t(float(v.size.y) * scale + 0.5f));
    const GLenum format = s.packed_float ? GL_R11F_G11F_B10F : GL_RGBA16F;
    std::vector<PostTexture*> mips;
    while (mips.size() < kMaxLevels && mw >= 2 && mh >= 2) {
        mips.push_back(s.targets.post(mw, mh, format, s.frame_number));
        mw /= 2;
        mh /= 2;
    }
    return mips;
}

// The weights of the chain's levels (up[i] for level i, from 1) and the composite's factor. The
// bloom's strength and spread are those of a chain of up to eight levels from the largest mip
// size (or the picture's) down to 2 pixels, each level boosted by its weight on top of the
// weights of the finer ones: each of those levels counts towards the chain's level nearest to
// it in size, the finer ones towards the first, the coarser ones towards the last.
struct Weights {
    std::vector<float> up;
    float norm = 1.0f;
};

Weights chain_weights(const Bloom& b, glm::uvec2 size, const std::vector<PostTexture*>& mips) {
    const float full = first_scale(b, size, 1.0f);
    uint32_t mw = std::max(1u, uint32_t(float(size.x) * full + 0.5f));
    uint32_t mh = std::max(1u, uint32_t(float(size.y) * full + 0.5f));
    size_t levels = 0;
    for (; levels < 8 && mw >= 2 && mh >= 2; ++levels) {
        mw /= 2;
        mh /= 2;
    }
    levels = std::max<size_t>(levels, 1);
    // How many halvings the chain's first level lies below the first of those levels.
    const float offset = std::log2(full / first_scale(b, size, 0.25f));
    std::vector<float> share(mips.size(), 0.0f);
    float total = 1.0f, product = 1.0f;
    for (size_t j = 0; j < levels; ++j) {
        if (j > 0) {
            const float w = level_weight(b, j, levels);
            total += w;
            product *= w;
        }
        const float at = std::round(float(j) - offset);
        share[size_t(std::clamp(at, 0.0f, float(mips.size() - 1)))] += product;
    }
    Weights out;
    out.up.assign(mips.size(), 0.0f);
    for (size_t i = 1; i < mips.size(); ++i)
        out.up[i] = share[i - 1] > 0.0f ? share[i] / share[i - 1] : 0.0f;
    out.norm = share[0] / total;
    return out;
}

void downsample(Renderer::State& s, const Program& prefilter, const Program& down, const Bloom& b,
                const std::vector<PostTexture*>& mips, Source source, glm::vec2 source_size) {
    Source src = source;
    for (size_t i = 0; i < mips.size(); ++i) {
        const Program& p = i == 0 ? prefilter : down;
        glBindFramebuffer(GL_FRAMEBUFFER, mips[i]->fbo);
        glViewport(0, 0, GLsizei(mips[i]->width), GLsizei(mips[i]->height));
        glUseProgram(p.id);
        glUniform2f(p.uniform("texel"), 1.0f / source_size.x, 1.0f / source_size.y);
        glUniform1f(p.uniform("prefilter"), i == 0 ? 1.0f : 0.0f);
        glUniform1f(p.uniform("threshold"), b.threshold);
        glUniform1f(p.uniform("softness"), b.threshold_softness);
        draw_fullscreen(s, p, src, true);
        src = mips[i]->tex;
        source_size = glm::vec2(mips[i]->width, mips[i]->height);
    }
}

void upsample(Renderer::State& s, const Program& up, const Weights& weights,
              const std::vector<PostTexture*>& mips) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    for (size_t i = mips.size() - 1; i >= 1; --i) {
        glBindFramebuffer(GL_FRAMEBUFFER, mips[i - 1]->fbo);
        glViewport(0, 0, GLsizei(mips[i - 1]->width), GLsizei(mips[i - 1]->height));
        glUseProgram(up.id);
        glUniform2f(up.uniform("texel"), 1.0f / float(mips[i]->width),
                    1.0f / float(mips[i]->height));
        glUniform1f(up.uniform("weight"), weights.up[i]);
        draw_fullscreen(s, up, mips[i]->tex, true);
    }
    glDisable(GL_BLEND);
}

}  // namespace

BloomResult run_bloom(Renderer::State& s, const ViewPlan& v, Source source) {
    const CameraView& cam = *v.camera;
    if (!cam.bloom || !v.hdr || cam.bloom->intensity <= 0.0f) return {};
    const Program* down = s.programs.fullscreen("bloom_downsample", "bloom_down.frag");
    // The first step reads the scene: multisampled in place, and with the folded pass's effect,
    // which the bloom sees as it would see the picture of that pass drawn on its own.
    const char* first = source.samples > 1 ? "bloom_downsample+msaa" : "bloom_downsample";
    const Program* prefilter = nullptr;
    if (v.fold)
        prefilter = s.programs.fullscreen(first, "bloom_down.frag", source.samples, v.fold->shader,
                                          v.fold->defines);
    if (!prefilter)
        prefilter = source.samples > 1
                        ? s.programs.fullscreen(first, "bloom_down.frag", source.samples)
                        : down;
    const Program* up = s.programs.fullscreen("bloom_upsample", "bloom_up.frag");
    if (!down || !prefilter || !up) return {};
    const std::vector<PostTexture*> mips = bloom_chain(s, v, *cam.bloom);
    if (mips.empty()) return {};
    glBindFramebuffer(GL_FRAMEBUFFER, mips[0]->fbo);
    s.timers.begin("bloom");
    if (prefilter != down && v.fold) s.uniforms.bind(kMaterialBinding, v.fold->block, v.fold->size);
    downsample(s, *prefilter, *down, *cam.bloom, mips, source, glm::vec2(v.size));
    const Weights weights = chain_weights(*cam.bloom, v.size, mips);
    upsample(s, *up, weights, mips);
    return {mips[0]->tex, weights.norm, {mips[0]->width, mips[0]->height}};
}

}  // namespace engine::render::detail
