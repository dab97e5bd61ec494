/*
 * Assembles the gameplay side of the app in a single build call. Shared messages and the Routes
 * resource are registered first, then the plugins are added one after another, and the quest and
 * blitzkrieg sets are related to each other once both plugins are in. The modules talk through
 * those messages, so a type that several of them use has its registration here and not in one of
 * them.
 */
#include "game/plugin/plugin.hpp"

#include "actor/plugin.hpp"
#include "actor/stage.hpp"
#include "audio/audio.hpp"
#include "blitz/blitz.hpp"
#include "boom/boom.hpp"
#include "combat/combat.hpp"
#include "controls/controls.hpp"
#include "controls/panel/panel.hpp"
#include "dashfx/dashfx.hpp"
#include "effect/effect.hpp"
#include "game/game.hpp"
#include "game/order.hpp"
#include "gfx/gfx.hpp"
#include "gfx/panel/panel.hpp"
#include "gore/gore.hpp"
#include "hud/core/hud.hpp"
#include "hud/plugin.hpp"
#include "killcam/killcam.hpp"
#include "level/level.hpp"
#include "light/light.hpp"
#include "melee/melee.hpp"
#include "modes/modes.hpp"
#include "music/music.hpp"
#include "nav/nav.hpp"
#include "net/match/lan.hpp"
#include "npc/npc.hpp"
#include "perf/perf.hpp"
#include "phase/phase.hpp"
#include "pickup/pickup.hpp"
#include "profile/profile.hpp"
#include "projectile/projectile.hpp"
#include "quest/quest.hpp"
#include "session/session.hpp"
#include "slashfx/slashfx.hpp"
#include "spy/spy.hpp"
#include "ui/ui.hpp"

namespace vorl::game {

void GamePlugin::build(engine::App& app) {
    // These come before the first add_plugins call, so no plugin is added ahead of the messages it
    // may read or write. Notice and NewRound, declared in the same header, are not registered by
    // this function.
    app.add_message<Fire>()
        .add_message<Damage>()
        .add_message<Killed>()
        .add_message<ActorSound>()
        .add_message<Blocked>()
        .add_message<Blast>()
        .add_message<CameraShake>()
        .add_message<PlaySound>()
        .add_message<Impact>()
        .add_message<ActionRequest>()
        .add_message<Equip>()
        .add_message<Reward>()
        .add_message<SpawnNpc>()
        .add_message<NpcState>();
    // Starts with no patrol routes and an NPC bonus of 0.
    app.init_resource<Routes>();
    app.add_message<QuestLoot>().add_message<Afflict>();
    // The gameplay plugins, in their fixed order, as far as they are built.
    app.add_plugins(actor::ActorPlugin{});
    app.add_plugins(melee::MeleePlugin{});
    app.add_plugins(combat::CombatPlugin{}, projectile::ProjectilePlugin{});
    app.add_plugins(nav::NavPlugin{});
    app.add_plugins(session::SessionPlugin{});
    app.add_plugins(net::NetPlugin{});  // after the session and the player set-up it changes
    app.add_plugins(light::LightPlugin{});
    app.add_plugins(controls::ControlsPlugin{});
    app.add_plugins(controls::PanelPlugin{});
    app.add_plugins(profile::ProfilePlugin{});
    app.add_plugins(killcam::KillcamPlugin{});
    app.add_plugins(spy::SpyPlugin{});
    app.add_plugins(pickup::PickupPlugin{});
    app.add_plugins(gfx::GfxPlugin{}, gfx::PanelPlugin{});
    app.add_plugins(perf::PerfPlugin{});
    app.add_plugins(hud::HudPlugin{});
    // The order of these calls does not set the order in which the effects follow one another in a
    // frame; the Shown chain in game/order.hpp describes that.
    app.add_plugins(dashfx::DashFxPlugin{}, slashfx::SlashFxPlugin{}, gore::GorePlugin{},
                    boom::BoomPlugin{});
    app.add_plugins(npc::NpcPlugin{});
    app.add_plugins(quest::QuestPlugin{});
    // Added after the quest, and both precede the loop below, which names the sets of the two.
    // either_order_with declares that their relative order does not matter; it adds no constraint
    // on which goes first.
    app.add_plugins(blitz::BlitzPlugin{});
    // The quest and the blitzkrieg never run in one match.
    for (const engine::SetLabel set :
         {engine::SetLabel(blitz::BlitzSystems{}), engine::SetLabel(blitz::ScreenSystems{})})
        app.configure_sets(engine::Update,
                           engine::SetConfigs(set).either_order_with(quest::QuestSystems{}));
    app.add_plugins(audio::AudioPlugin{}, music::MusicPlugin{});
}

}  // namespace vorl::game
