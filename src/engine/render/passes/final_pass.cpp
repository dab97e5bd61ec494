// The camera's last passes: its linear picture graded, tonemapped (with the bloom composite,
// chromatic aberration, vignette and, when nothing follows, the sharpening folded in) into its
// target; or, with FXAA or SMAA, into a tonemapped picture that the edge blend and then the
// sharpening carry to the target.
#include <algorithm>
#include <cmath>

#include "engine/render/detail/state.hpp"

namespace engine::render::detail {

namespace {

uint32_t final_features(const CameraView& cam, const BloomResult& bloom, bool into_target,
                        bool window, uint32_t samples) {
    uint32_t f = uint32_t(cam.tonemapping) << kCurveShift;
    if (samples > 1) f |= std::min(samples, 7u) << kSamplesShift;
    if (bloom.texture) f |= kBloom;
    if (cam.chromatic_aberration && cam.chromatic_aberration->intensity > 0.0f) f |= kAberration;
    if (cam.vignette && cam.vignette->intensity > 0.0f) f |= kVignette;
    if (into_target && cam.sharpening && cam.sharpening->enabled) f |= kSharpen;
    if (into_target && window) f |= kEncodeSrgb;
    return f;
}

// What final.frag computes the same for every pixel, worked out once here.
void set_final_uniforms(Renderer::State& s, const Program& p, const ViewPlan& v,
                        const BloomResult& bloom) {
    const CameraView& cam = *v.camera;
    glUseProgram(p.id);
    glUniform1f(p.uniform("grading_exposure"), std::exp2(cam.grading.exposure));
    glUniform1f(p.uniform("saturation"), cam.grading.saturation);
    if (bloom.texture) {
        const float intensity = cam.bloom->intensity;
        const bool added = cam.bloom->composite == BloomComposite::Additive;
        glUniform1f(p.uniform("bloom_keep"), added ? 1.0f : 1.0f - intensity);
        glUniform1f(p.uniform("bloom_gain"), bloom.norm * intensity);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, bloom.texture);
        glBindSampler(1, s.textures.clamp_sampler());
    }
    if (cam.chromatic_aberration) {
        glUniform1f(p.uniform("ca_intensity"), cam.chromatic_aberration->intensity);
        glUniform1i(p.uniform("ca_samples"), GLint(cam.chromatic_aberration->max_samples));
    }
    if (cam.vignette) {
        // The distance to the centre is stretched across by the roundness (towards the aspect
        // ratio) and 1 at the middle of a side's edge.
        const Vignette& vig = *cam.vignette;
        const float aspect = float(v.size.x) / float(v.size.y);
        const float stretch = 1.0f + (aspect - 1.0f) * vig.roundness;
        const float reach = 0.5f * std::sqrt(stretch * stretch + 1.0f);
        glUniform2f(p.uniform("vignette_scale"), stretch / reach, 1.0f / reach);
        glUniform2f(p.uniform("vignette_center"), vig.center.x, vig.center.y);
        // The darkening rises over 1 / smoothness beyond the radius.
        glUniform3f(p.uniform("vignette_ramp"), vig.radius, std::max(vig.smoothness, 1e-3f),
                    vig.intensity * vig.color.a);
        glUniform3f(p.uniform("vignette_color"), vig.color.r, vig.color.g, vig.color.b);
    }
    if (cam.sharpening) {
        // A neighbour's weight at full amplitude: -1/8 at strength 0 to -1/5 at strength 1.
        const float strength = std::clamp(cam.sharpening->sharpening_strength, 0.0f, 1.0f);
        glUniform1f(p.uniform("sharpen_weight"), -1.0f / (8.0f - 3.0f * strength));
    }
}

void into_picture(const ViewPlan& v, PostTexture* dst) {
    glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
    glViewport(0, 0, GLsizei(v.size.x), GLsizei(v.size.y));
    glEnable(GL_FRAMEBUFFER_SRGB);
}

// FXAA (SMAA draws with the same edge blend), then the sharpening, the last into the target.
void run_ldr_chain(Renderer::State& s, const ViewPlan& v, PostTexture* picture) {
    const CameraView& cam = *v.camera;
    const Program* fxaa = s.programs.fullscreen(cam.smaa ? "smaa" : "fxaa", "fxaa.frag");
    const Program* sharpen =
        cam.sharpening && cam.sharpening->enabled
            ? s.programs.fullscreen("contrast_adaptive_sharpening", "sharpen.frag")
            : nullptr;
    std::vector<const Program*> chain;
    if (fxaa) chain.push_back(fxaa);
    if (sharpen) chain.push_back(sharpen);
    for (size_t i = 0; i < chain.size(); ++i) {
        const Program& p = *chain[i];
        const bool last = i + 1 == chain.size();
        const GLuint source = picture->tex;
        if (last) {
            bind_view_target(s, v);
        } else {
            picture = s.targets.post(v.size.x, v.size.y, GL_SRGB8_ALPHA8, s.frame_number);
            into_picture(v, picture);
        }
        s.timers.begin(&p == fxaa ? "fxaa" : "contrast_adaptive_sharpening");
        glUseProgram(p.id);
        glUniform1f(p.uniform("encode_srgb"), last && v.window ? 1.0f : 0.0f);
        glUniform2f(p.uniform("texel"), 1.0f / float(v.size.x), 1.0f / float(v.size.y));
        if (&p == sharpen) glUniform1f(p.uniform("strength"), cam.sharpening->sharpening_strength);
        draw_fullscreen(s, p, source, !(last && v.window));
    }
}

// The bloom and the vignette as one picture at the bloom's texels and a ring of one texel around
// them (the overlay's added colour and its scale of the picture), so that the last pass reads one
// texture where it would read the bloom and work out the vignette's shade for every pixel. False
// where its program is missing.
bool overlay_first(Renderer::State& s, const ViewPlan& v, const BloomResult& bloom,
                   GLuint& overlay) {
    const Program* p = s.programs.final_pass(kOverlayPass | kBloom | kVignette);
    if (!p) return false;
    const glm::uvec2 size = bloom.size + 2u;
    PostTexture* dst = s.targets.post(size.x, size.y, GL_RGBA32F, s.frame_number);
    glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
    glViewport(0, 0, GLsizei(size.x), GLsizei(size.y));
    set_final_uniforms(s, *p, v, bloom);
    draw_fullscreen(s, *p, {bloom.texture, 1}, true);
    overlay = dst->tex;
    return true;
}

// The sharpening reads the picture at five texels: aberrated in place, each read would be a line
// of taps, so the aberrated picture is drawn first, once. False where its program is missing.
bool aberrate_first(Renderer::State& s, const ViewPlan& v, Source& source) {
    const ChromaticAberration& ca = *v.camera->chromatic_aberration;
    const Program* p = s.programs.final_pass(kAberrationPass | kAberration);
    if (!p) return false;
    PostTexture* dst = s.targets.post(v.size.x, v.size.y, v.format, s.frame_number);
    glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
    glViewport(0, 0, GLsizei(v.size.x), GLsizei(v.size.y));
    s.timers.begin("chromatic_aberration");
    glUseProgram(p->id);
    glUniform1f(p->uniform("ca_intensity"), ca.intensity);
    glUniform1i(p->uniform("ca_samples"), GLint(ca.max_samples));
    draw_fullscreen(s, *p, source, true);
    source = {dst->tex, 1};
    return true;
}

}  // namespace

void run_final(Renderer::State& s, const ViewPlan& v, Source source, BloomResult bloom) {
    const CameraView& cam = *v.camera;
    const bool edge_blend = cam.fxaa || cam.smaa;
    uint32_t features = final_features(cam, bloom, !edge_blend, v.window, source.samples);
    if ((features & kAberration) && (features & kSharpen) && source.samples <= 1 &&
        aberrate_first(s, v, source))
        features &= ~kAberration;
    s.timers.begin("tonemapping");
    GLuint overlay = 0;
    if ((features & kBloom) && (features & kVignette) && overlay_first(s, v, bloom, overlay))
        features = (features & ~(kBloom | kVignette)) | kOverlay;
    const Program* p = s.programs.final_pass(features);
    if (!p) return;
    const auto draw = [&](bool flip_y) {
        set_final_uniforms(s, *p, v, bloom);
        if (overlay) {
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, overlay);
            glBindSampler(2, s.textures.clamp_sampler());
        }
        draw_fullscreen(s, *p, source, flip_y);
    };
    if (!edge_blend) {
        bind_view_target(s, v);
        draw(!v.window);
        return;
    }
    PostTexture* picture = s.targets.post(v.size.x, v.size.y, GL_SRGB8_ALPHA8, s.frame_number);
    into_picture(v, picture);
    draw(true);
    run_ldr_chain(s, v, picture);
}

}  // namespace engine::render::detail
