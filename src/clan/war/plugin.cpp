// The match side of the clan: a clan war's set-up and its systems, which run only while the war
// exists (a clan-war match of a player with a clan).
#include "clan/war/war.hpp"
#include "killcam/killcam.hpp"
#include "level/level.hpp"
#include "modes/modes.hpp"
#include "ui/ui.hpp"

namespace vorl::clan {

using namespace engine;

void ClanPlugin::build(App& app) {
    // The war and its pictures go with the match.
    phase::MatchApp::match_resource<ClanWar>(app);
    phase::MatchApp::match_resource<ClanArt>(app);
    // It adds pictures, as the scene's builders do, and reads the rules before the modes' set-up
    // adapts them.
    app.add_systems(phase::MatchStart{},
                    SystemConfigs(&setup)
                        .run_if(resource_matches<session::Rules>(
                            [](const session::Rules& r) { return r.mode == session::Clanwar; }))
                        .in_set(level::SceneSystems{})
                        .before(&modes::spawn_table));
    const Condition no_overlay([](Query<Entity, With<Overlay>> q) { return q.empty(); });
    const Condition no_strip([](Query<Entity, With<Strip>> q) { return q.empty(); });
    // One chain among the match's bookings, after the result bonus (which the settlement waits
    // for): what orders itself after the bookings (the HUD, the save, the settings) sees the
    // clan's names, strip and record in the same frame.
    app.add_systems(Update,
                    systems(SystemConfigs(&tag).either_order_with(killcam::KillcamSystems{}),
                            SystemConfigs(&overlay).run_if(no_overlay),
                            SystemConfigs(&attach).run_if(no_strip), &strip, &settle)
                        .chain()
                        .in_set(phase::MatchSystems{})
                        .in_set(profile::ProfileSystems{})
                        .after(profile::BonusSystems{})
                        .run_if(resource_exists<ClanWar>()));
}

}  // namespace vorl::clan
