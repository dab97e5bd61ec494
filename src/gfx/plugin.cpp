#include "game/game.hpp"
#include "game/order.hpp"
#include "gfx/systems.hpp"
#include "light/light.hpp"
#include "phase/launch.hpp"
#include "phase/phase.hpp"
#include "view/camera.hpp"
#include "view/shot.hpp"

namespace vorl::gfx {

using namespace engine;

void GfxPlugin::build(App& app) {
    // The HUD and the effects show what this does in a frame: it is gameplay.
    app.configure_sets(engine::Update,
                       engine::SetConfigs(GfxSystems{}).in_set(game::GameplaySystems{}));
    app.add_message<game::Notice>();
    app.init_resource<RenderFailures>();
    // apply and filtering only in a match (while game::Settings exists), persist always.
    app.add_systems(
        Update,
        systems(SystemConfigs(&apply).run_if(resource_exists<game::Settings>()),
                SystemConfigs(&filtering).run_if(resource_exists<game::Settings>()), &persist)
            .chain()
            .in_set(GfxSystems{}));
    // The settings as the match's bookings and the shot left them (the session's pause panel
    // orders itself before them); the profile's save and the lighting follow.
    app.configure_sets(Update, SetConfigs(GfxSystems{})
                                   .after(profile::ProfileSystems{})
                                   .after(view::ShotSystems{})
                                   .before(profile::SaveSystems{})
                                   .before(light::LightSystems{}));
    // The limiter holds the frame at its end, after it is drawn.
    app.add_systems(Last, SystemConfigs(&limit).after(render::RenderSystems{}));
    // A screenshot run keeps the view's rule: a picture drawn with other settings than those
    // asked for is not the shot, so a render error ends the run instead of switching a feature
    // off.
    if (!app.world().contains_resource<view::Shot>())
        render::set_render_error_hook(app.world(), &render_error_hook);
    // A preset named on the command line takes over the record when the match is entered.
    phase::on_enter_match(app, [](World& w, const phase::Launch& launch) {
        if (!launch.preset) return;
        if (auto* p = w.resource_mut<profile::Profile>())
            apply_launch_preset(p->graphics, static_cast<std::uint8_t>(*launch.preset));
    });
}

}  // namespace vorl::gfx
