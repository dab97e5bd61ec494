#include "engine/ui/ui_overlay.hpp"

#include <unordered_set>

#include "engine/render/render.hpp"
#include "engine/ui/text_atlas.hpp"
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
    // What the last frame drew, kept while the renderer redraws only changes.
    bool kept = false;
    std::uint64_t drawn_generation = 0;
    std::vector<ui::UiDrawLists::Target> drawn;
};

// Whether the lists would draw what the last frame drew: the same commands, no glyph page or
// image of theirs changed since.
bool same_as_drawn(World& w, const OverlayState& st) {
    const auto* lists = w.resource<ui::UiDrawLists>();
    if (!lists) return !st.kept || st.drawn.empty();
    if (!st.kept) return false;
    for (const auto& target : lists->targets)
        if (const auto* pages = target.list.atlas_pages)
            for (const AtlasPage& page : *pages)
                if (page.dirty) return false;
    if (const auto* events = w.resource<Messages<AssetEvent<Image>>>()) {
        bool touched = false;
        std::uint64_t cursor = st.image_events;
        events->read_from(cursor, [&](const AssetEvent<Image>& e) {
            touched = touched || (e.kind != AssetEventKind::Added && st.uploaded.count(e.id.value));
        });
        if (touched) return false;
    }
    if (lists->generation == st.drawn_generation) return true;
    if (lists->targets.size() != st.drawn.size()) return false;
    for (std::size_t i = 0; i < st.drawn.size(); ++i)
        if (lists->targets[i].camera != st.drawn[i].camera ||
            !(lists->targets[i].list == st.drawn[i].list))
            return false;
    return true;
}

void draw_ui(World& w, RenderState& rs, OverlayState& st, const Frame& frame,
             const std::vector<Entity>& cameras) {
    const auto* lists = w.resource<ui::UiDrawLists>();
    st.kept = w.contains_resource<render::RedrawOnChange>();
    if (st.kept && lists) {
        st.drawn_generation = lists->generation;
        st.drawn = lists->targets;
    }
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
    rs->overlays_same.push_back([state](World& w) { return same_as_drawn(w, *state); });
}

}  // namespace engine::ui
