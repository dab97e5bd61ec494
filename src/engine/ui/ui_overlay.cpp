#include "engine/ui/ui_overlay.hpp"

#include <unordered_set>

#include "engine/render/render.hpp"
#include "engine/ui/ui_pass.hpp"
#include "engine/ui/ui_plugin.hpp"

#include <epoxy/gl.h>

namespace engine::ui {

using image::Image;
using render::Frame;
using render::RenderState;
using render::TextureId;

namespace {

struct OverlayState {
    std::unique_ptr<UiPass> pass;
    bool failed = false;
    std::unordered_set<ui::ImageId> uploaded;
    std::uint64_t image_events = 0;
};

void draw_ui(World& w, RenderState& rs, OverlayState& st, const Frame& frame,
             const std::vector<Entity>& cameras) {
    const auto* lists = w.resource<ui::UiDrawLists>();
    if (!lists || lists->targets.empty()) return;
    if (!st.pass && !st.failed) {
        auto made = UiPass::create();
        if (!made) {
            error("render", "the UI pass cannot start: ", made.error().text);
            st.failed = true;
            return;
        }
        st.pass = std::move(*made);
    }
    if (!st.pass) return;

    // Images changed since the last frame are uploaded again when next used.
    if (const auto* events = w.resource<Messages<AssetEvent<Image>>>())
        events->read_from(st.image_events, [&](const AssetEvent<Image>& e) {
            if (e.kind != AssetEventKind::Added && st.uploaded.erase(e.id.value))
                st.pass->remove_image(e.id.value);
        });
    const auto* images = w.resource<Assets<Image>>();

    for (const auto& target : lists->targets) {
        // The camera drawing this target; null is the window.
        TextureId texture = TextureId::None;
        bool found = target.camera.is_null();
        for (std::size_t i = 0; i < cameras.size() && !found; ++i) {
            if (cameras[i] == target.camera) {
                texture = frame.cameras[i].target;
                found = true;
            }
        }
        if (!found) continue;  // its camera drew nothing this frame
        for (const auto& cmd : target.list.cmds) {
            if (cmd.image == ui::kWhiteImage || ui::is_atlas_page(cmd.image) ||
                st.uploaded.count(cmd.image))
                continue;
            const Image* im = images ? images->get(AssetId<Image>{cmd.image}) : nullptr;
            if (!im) continue;
            if (auto r = st.pass->set_image(cmd.image, *im); !r)
                warn("render", "UI image ", cmd.image, ": ", r.error().text);
            st.uploaded.insert(cmd.image);  // tried once until it changes
        }
        auto gl = rs.renderer->gl_target(texture, frame.window_size);
        if (!gl) continue;
        glBindFramebuffer(GL_FRAMEBUFFER, gl->framebuffer);
        glViewport(0, 0, static_cast<GLsizei>(gl->size.x), static_cast<GLsizei>(gl->size.y));
        // The UI blends in linear light: sRGB targets (and the window, which is asked to be
        // sRGB-capable) encode on write and decode what is already there.
        if (gl->srgb || gl->window) glEnable(GL_FRAMEBUFFER_SRGB);
        if (auto r = st.pass->draw(target.list, !gl->window); !r)
            warn("render", "UI: ", r.error().text);
        glDisable(GL_FRAMEBUFFER_SRGB);
    }
}

}  // namespace

void UiRenderPlugin::build(App& app) {
    RenderState* rs = app.world().resource_mut<RenderState>();
    if (!rs || !rs->renderer) {
        warn("render", "UiRenderPlugin without a renderer: add RenderPlugin first");
        return;
    }
    auto state = std::make_shared<OverlayState>();
    rs->overlays.push_back(
        [state](World& w, RenderState& r, const Frame& f, const std::vector<Entity>& cams) {
            draw_ui(w, r, *state, f, cams);
        });
}

}  // namespace engine::ui
