// The blitzkrieg plugin: the set-up at match start, the frame chain in its fixed order and the
// screens after it, all under the mode's conditions; the undoing of its pause at the match's end.
#include "blitz/detail/systems.hpp"
#include "blitz/ui/ui.hpp"
#include "game/order.hpp"
#include "level/level.hpp"
#include "modes/modes.hpp"
#include "phase/phase.hpp"

namespace vorl::blitz {

using namespace engine;

void BlitzPlugin::build(App& app) {
    // The set-up only adds assets and entities to the scene; it adapts the rules before the
    // modes' own start reads them.
    app.add_systems(phase::MatchStart{}, SystemConfigs(&setup)
                                             .run_if(Condition(&on))
                                             .in_set(level::SceneSystems{})
                                             .before(&modes::spawn_table));
    app.add_systems(Update, systems(&classes, &tag, &income, &scoring, &input, &bots_buy, &buffs,
                                    &faster_respawn, &rearm, &zones, &reinforce, &events, &helps,
                                    &crates, &blitz::finish, &feedback, &hud)
                                .chain()
                                .in_set(BlitzSystems{})
                                .in_set(phase::MatchSystems{}));
    ui::register_screens(app);
    app.configure_sets(Update, SetConfigs(BlitzSystems{}).run_if(Condition(&live)));
    app.configure_sets(Update,
                       SetConfigs(ScreenSystems{}).run_if(Condition(&live)).after(BlitzSystems{}));
    // The chain and its screens, like the quest's, follow the NPCs' frame and come before the
    // graphics, the HUD, the sounds and the effects that show it; the props' cloth only adds
    // assets.
    game::order_stages(app);
    for (const SetLabel set : {SetLabel(BlitzSystems{}), SetLabel(ScreenSystems{})})
        app.configure_sets(
            Update,
            SetConfigs(set).in_set(game::Stage::Tally).either_order_with(level::PropSystems{}));
    // The state goes with the match (the next blitzkrieg set-up inserts a new one); the freeze
    // and hold it may have left go first.
    phase::MatchApp::match_resource<Blitz>(app);
    app.add_systems(
        OnExit(phase::Screen::Match),
        SystemConfigs(&leave).run_if(resource_exists<Blitz>()).before(phase::MatchTeardown{}));
}

}  // namespace vorl::blitz
