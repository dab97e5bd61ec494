// The HUD plugin. Everything of the HUD runs in the match only; in Update its parts run one
// after the other (load, panel group, decals, effects with the damage report, death screen,
// vitals), so the root the panel group spawns is
// there for the rest of the group in the frame it is built, and no two HUD systems touching the
// same nodes are left unordered.
#include "hud/plugin.hpp"

#include "actor/actor.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "game/order.hpp"
#include "hud/combo/combo.hpp"
#include "hud/core/core.hpp"
#include "hud/death/death.hpp"
#include "hud/feed/feed.hpp"
#include "hud/fx/fx.hpp"
#include "hud/panels/panels.hpp"
#include "hud/reticle/reticle.hpp"
#include "hud/top/top.hpp"
#include "hud/vitals/vitals.hpp"
#include "hud/weapon/weapon.hpp"
#include "level/level.hpp"
#include "menu/fit.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "session/rules/rules.hpp"
#include "ui/ui.hpp"

namespace vorl::hud {

using namespace engine;

void add_widget_plugins(App& app) {
    death::plugin(app);
    fx::plugin(app);
    vitals::plugin(app);
    top::plugin(app);
    reticle::plugin(app);
    weapon::plugin(app);
    feed::plugin(app);
    combo::plugin(app);
}

void HudPlugin::build(App& app) {
    phase::MatchApp::init_match_resource<Marks>(app);
    app.add_message<Notice>();
    phase::MatchApp::init_match_resource<Hurt>(app);
    phase::MatchApp::init_match_resource<Shake>(app);
    phase::MatchApp::init_match_resource<panels::Smooth>(app);

    add_widget_plugins(app);

    app.add_systems(Update,
                    SystemConfigs(&load)
                        .run_if(resource_exists<level::Level>() &&
                                resource_exists<actor::ActorData>() && resource_absent<Hud>())
                        .in_set(LoadSystems{})
                        .in_set(phase::MatchSystems{}));
    app.add_systems(Update,
                    systems(SystemConfigs(&panels::spawn_ui).run_if(!any_with<Root>()), &track,
                            &panels::scores, &panels::board_fit, &panels::banner, &menu::fit_hud,
                            SystemConfigs(&panels::earned)
                                .run_if(resource_exists<profile::MatchGain>() &&
                                        resource_exists<profile::Profile>() &&
                                        resource_exists<session::Clock>()))
                        .chain()
                        .run_if(resource_exists<Hud>())
                        .in_set(PanelSystems{})
                        .in_set(phase::MatchSystems{}));
    app.add_systems(Update,
                    SystemConfigs(&decals)
                        .run_if(resource_exists<Decals>() && resource_exists<col::MapCollision>() &&
                                resource_exists<game::Settings>())
                        .in_set(DecalSystems{})
                        .in_set(phase::MatchSystems{}));
    app.add_systems(OnExit(phase::Screen::Match), SystemConfigs(&forget_decals)
                                                      .run_if(resource_exists<Decals>())
                                                      .before(phase::MatchTeardown{}));
    app.configure_sets(Update, SetConfigs::chain_of(LoadSystems{}, PanelSystems{}, DecalSystems{},
                                                    FxSystems{}, DeathSystems{}, VitalsSystems{},
                                                    TopSystems{}, ReticleSystems{}, WeaponSystems{},
                                                    FeedSystems{}, ComboSystems{}));
    for (SetLabel part :
         {SetLabel(LoadSystems{}), SetLabel(PanelSystems{}), SetLabel(DecalSystems{}),
          SetLabel(DeathSystems{}), SetLabel(FxSystems{}), SetLabel(VitalsSystems{}),
          SetLabel(TopSystems{}), SetLabel(ReticleSystems{}), SetLabel(WeaponSystems{}),
          SetLabel(FeedSystems{}), SetLabel(ComboSystems{})})
        app.configure_sets(Update, SetConfigs(part).in_set(HudSystems{}));
    // The HUD shows the frame as the gameplay and the UI painters left it; its nodes and the
    // characters' shown state are written by no one after it.
    app.configure_sets(
        Update,
        SetConfigs(HudSystems{}).after(game::GameplaySystems{}).after(::vorl::ui::PaintSystems{}));
    game::order_shown(app);
    app.configure_sets(Update, SetConfigs(HudSystems{}).in_set(game::Shown::Hud));

    app.add_systems(PostUpdate, SystemConfigs(&shake_camera)
                                    .after(TransformSystems{})
                                    .before(engine::ui::UiSystems::Layout)
                                    .in_set(phase::MatchSystems{}));
}

}  // namespace vorl::hud
