// What the full-screen passes share: one triangle over the target, the camera's part of its
// target, and the custom passes on the linear picture (before bloom).
#include "engine/render/detail/state.hpp"

namespace engine::render::detail {

// The caller sets the framebuffer, viewport and blend state first; the program, the unit 0 texture
// and sampler, and the vertex array stay bound afterwards.
void draw_fullscreen(Renderer::State& s, const Program& p, Source source, bool flip_y) {
    glUseProgram(p.id);
    if (const GLint flip = p.uniform("flip_y"); flip >= 0) glUniform1f(flip, flip_y ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(source.samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, source.texture);
    glBindSampler(0, s.textures.clamp_sampler());
    // A core profile refuses to draw with no vertex array bound, even when no attributes are fed.
    glBindVertexArray(s.empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void bind_view_target(Renderer::State&, const ViewPlan& v) {
    glBindFramebuffer(GL_FRAMEBUFFER, v.target_fbo);
    // GL counts window rows from the bottom, pos.y from the top: target height 1080, pos.y 100 and
    // size.y 400 give y = 580.
    const GLint y = v.window ? GLint(v.target_size.y - v.pos.y - v.size.y) : GLint(v.pos.y);
    glViewport(GLint(v.pos.x), y, GLsizei(v.size.x), GLsizei(v.size.y));
    if (!v.window && v.target_srgb)
        glEnable(GL_FRAMEBUFFER_SRGB);
    else
        glDisable(GL_FRAMEBUFFER_SRGB);
}

// Each pass reads the picture the one before it wrote; with no passes the source comes back
// unchanged, possibly still multisampled.
Source run_custom_passes(Renderer::State& s, const ViewPlan& v, Source source) {
    Source current = source;
    for (const ViewPlan::Pass& pass : v.passes) {
        const Program* p = pass.program;
        PostTexture* dst = s.targets.post(v.size.x, v.size.y, v.format, s.frame_number);
        glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
        s.timers.begin(s.programs.custom_desc(pass.shader)->label.c_str());
        glViewport(0, 0, GLsizei(v.size.x), GLsizei(v.size.y));
        // The floor of 16 keeps the bound range non-empty for a program whose material block size
        // is 0.
        s.uniforms.bind(kMaterialBinding, pass.block, size_t(std::max(p->material_block_size, 16)));
        draw_fullscreen(s, *p, current, true);
        // One sample makes the next draw_fullscreen bind a plain 2D texture, even if the first
        // source was multisampled.
        current = {dst->tex, 1};
    }
    return current;
}

}  // namespace engine::render::detail
