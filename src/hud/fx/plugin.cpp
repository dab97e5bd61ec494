// The screen effects' plugin: the report, the screen blood and the lens in Update, one after the
// other (they share Blood and the HUD's nodes); the markers over team mates in PostUpdate through
// the shaken camera, before the UI is laid out.
#include "engine/ui/text_plugin.hpp"
#include "hud/core/core.hpp"
#include "hud/fx/fx.hpp"
#include "phase/phase.hpp"

namespace vorl::hud::fx {

using namespace engine;

void plugin(App& app) {
    phase::MatchApp::init_match_resource<Taken>(app);
    phase::MatchApp::init_match_resource<Report>(app);
    phase::MatchApp::init_match_resource<Blood>(app);
    const Condition settings = resource_exists<game::Settings>();
    app.add_systems(
        Update,
        systems(SystemConfigs(&spawn_pools)
                    .run_if(widget_gate<Splat>() && resource_exists<level::Level>()),
                SystemConfigs(&spawn_mates).run_if(any_with<Root>()),
                SystemConfigs(&spawn_lens).run_if(widget_gate<Lens>()),
                SystemConfigs(&lens).run_if(resource_exists<LensArt>() && settings), &report,
                SystemConfigs(&splat).run_if(settings), SystemConfigs(&low_blood).run_if(settings))
            .chain()
            .in_set(FxSystems{})
            .in_set(phase::MatchSystems{}));
    app.add_systems(PostUpdate, SystemConfigs(&mate_bars)
                                    .run_if(settings && resource_exists<actor::ActorData>())
                                    .after(TransformSystems{})
                                    .after(&shake_camera)
                                    .before(engine::ui::TextSystems::Gather)
                                    .before(engine::ui::UiSystems::Layout)
                                    .in_set(phase::MatchSystems{}));
}

}  // namespace vorl::hud::fx
