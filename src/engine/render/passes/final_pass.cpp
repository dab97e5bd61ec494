// The camera's last passes: its linear picture graded, tonemapped (with a folded full-screen pass,
// chromatic aberration, the bloom composite, vignette and, when nothing follows, the sharpening
// folded in) into its target; or, with FXAA or SMAA, into a tonemapped picture that the edge blend
// with the sharpening after it carries to the target.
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

// FXAA (SMAA draws with the same edge blend) into the target, with the sharpening after it in the
// same pass.
void run_edge_blend(Renderer::State& s, const ViewPlan& v, PostTexture* picture) {
    const CameraView& cam = *v.camera;
    const bool sharpen = cam.sharpening && cam.sharpening->enabled;
    std::string label = cam.smaa ? "smaa" : "fxaa";
    if (sharpen) label += "+contrast_adaptive_sharpening";
    const Program* fxaa = s.programs.fullscreen(
        label.c_str(), "fxaa.frag", 1, ShaderId::None,
        sharpen ? std::vector<std::string>{"SHARPEN"} : std::vector<std::string>{});
    if (!fxaa) return;
    bind_view_target(s, v);
    s.timers.begin(cam.smaa ? "smaa" : "fxaa");
    glUseProgram(fxaa->id);
    glUniform1f(fxaa->uniform("encode_srgb"), v.window ? 1.0f : 0.0f);
    glUniform2f(fxaa->uniform("texel"), 1.0f / float(v.size.x), 1.0f / float(v.size.y));
    if (sharpen) glUniform1f(fxaa->uniform("strength"), cam.sharpening->sharpening_strength);
    draw_fullscreen(s, *fxaa, picture->tex, !v.window);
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

}  // namespace

void run_final(Renderer::State& s, const ViewPlan& v, Source source, BloomResult bloom) {
    const CameraView& cam = *v.camera;
    const bool edge_blend = cam.fxaa || cam.smaa;
    uint32_t features = final_features(cam, bloom, !edge_blend, v.window, source.samples);
    s.timers.begin("tonemapping");
    GLuint overlay = 0;
    if ((features & kBloom) && (features & kVignette) && overlay_first(s, v, bloom, overlay))
        features = (features & ~(kBloom | kVignette)) | kOverlay;
    const Program* p = nullptr;
    if (v.fold) p = s.programs.final_pass(features, v.fold->shader, v.fold->defines);
    const bool folded = p != nullptr;
    if (!p) p = s.programs.final_pass(features);  // the picture without what did not fold
    if (!p) return;
    const auto draw = [&](bool flip_y) {
        set_final_uniforms(s, *p, v, bloom);
        if (overlay) {
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, overlay);
            glBindSampler(2, s.textures.clamp_sampler());
        }
        if (folded) s.uniforms.bind(kMaterialBinding, v.fold->block, v.fold->size);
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
    run_edge_blend(s, v, picture);
}

}  // namespace engine::render::detail
