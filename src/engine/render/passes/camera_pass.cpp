// The passes of every camera, in order: the scene, its resolve (none when the passes read the
// samples in place: the first custom pass, or else bloom and the last passes), then for a camera
// with a picture of its own the custom passes, bloom and the last passes into the target.
#include "engine/render/detail/state.hpp"

namespace engine::render::detail {

Result<> render_views(Renderer::State& s) {
    if (s.warmer.active()) {
        std::vector<WarmDraw> draws;
        for (const ViewPlan& v : s.plan.views) warm_draws_of(s, v, draws);
        s.warmer.warm(draws);
    }
    for (const ViewPlan& v : s.plan.views) {
        ++s.stats.cameras;
        draw_scene(s, v);
        resolve_scene(s, v);
        if (v.path == ViewPath::Picture) {
            Source picture{v.scene->resolve_tex, 1};
            if (v.scene->resolve == Resolve::InPlace)
                picture = {v.scene->samples_tex, v.scene->samples_held};
            picture = run_custom_passes(s, v, picture);
            run_final(s, v, picture, run_bloom(s, v, picture));
        }
        glDisable(GL_FRAMEBUFFER_SRGB);
        s.targets.release_post();
        if (s.stopped) break;
    }
    s.timers.end();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return s.check_stopped();
}

}  // namespace engine::render::detail
