// The session plugin: the match clock and the round state as match resources, the session
// systems in their fixed order, the match resources made from the launch record, and the match
// modes.
#include "combat/combat.hpp"
#include "game/order.hpp"
#include "gfx/gfx.hpp"
#include "profile/profile.hpp"
#include "session/detail/systems.hpp"
#include "ui/ui.hpp"

namespace vorl::session {

using namespace engine;

Rules rules_of(const phase::Launch& launch) {
    Rules r;
    r.mode = launch.setup.mode;
    r.time_limit = launch.setup.time_limit;
    r.score_limit = launch.setup.kill_limit;
    if (launch.round_time) r.round_time = *launch.round_time;
    if (launch.respawn) r.respawn_time = *launch.respawn;
    if (launch.protect) r.protect_time = *launch.protect;
    return r;
}

game::Settings settings_of(const phase::Launch& launch,
                           const std::array<bool, 8>* profile_options) {
    game::Settings s;
    if (profile_options)
        for (std::size_t i = 0; i < 8; ++i) s.set(i, (*profile_options)[i]);
    for (auto [toggle, on] : launch.toggles) s.set(static_cast<std::size_t>(toggle), on);
    return s;
}

namespace {

void enter(World& w, const phase::Launch& launch) {
    w.insert_resource(rules_of(launch));
    const auto* profile = w.resource<profile::Profile>();
    w.insert_resource(settings_of(launch, profile ? &profile->options : nullptr));
    if (launch.hp || launch.ap) w.insert_resource(StartVitals{launch.hp, launch.ap});
    if (launch.pause_at) w.insert_resource(PauseAt{*launch.pause_at, launch.pause_page});
}

// The match is over for good once it is left: nothing of its pause may reach the next screen.
void leave_match(ResMut<Time<Virtual>> virtual_time) {
    if (virtual_time.get().is_paused()) virtual_time->unpause();
}

}  // namespace

void SessionPlugin::build(App& app) {
    // The clock and the score count the frame the characters moved in, beside the cameras; the
    // NPCs, the HUD and the effects act on and show what they decided.
    game::order_stages(app);
    app.configure_sets(engine::Update,
                       engine::SetConfigs(SessionSystems{}).in_set(game::Stage::Show));
    phase::MatchApp::init_match_resource<Clock>(app);
    // What the match's entry and its pause bring goes with it.
    phase::MatchApp::match_resource<Rules>(app);
    phase::MatchApp::match_resource<game::Settings>(app);
    phase::MatchApp::match_resource<StartVitals>(app);
    phase::MatchApp::match_resource<PauseAt>(app);
    phase::MatchApp::match_resource<game::Frozen>(app);
    phase::MatchApp::match_resource<controls::Overlay>(app);
    phase::MatchApp::match_resource<gfx::Overlay>(app);
    app.add_message<::vorl::ui::UiSound>();
    app.add_message<phase::Leave>();
    app.add_message<AppExit>();

    // The start vitals and the gear bonus never write the same field of the new player.
    app.add_systems(Update, SystemConfigs(&start_vitals)
                                .in_set(SessionSystems{})
                                .in_set(phase::MatchSystems{})
                                .run_if(resource_exists<StartVitals>())
                                .either_order_with(profile::ProfileSystems{}));
    // The result's experience is booked between the clock and the end cues, so that "result_bar"
    // and "tier_up" hear of it in the frame the panel comes. The chain follows the phase's own
    // systems (a leave they ask for is read in the next frame) and precedes the profile's save.
    app.add_systems(Update,
                    systems(&teams, SystemConfigs(&clock).in_set(Verdict{}), &pause_key, &panels,
                            SystemConfigs(&end_sounds).after(profile::ProfileSystems{}), &countdown,
                            &buttons, &cursor)
                        .chain()
                        .in_set(SessionSystems{})
                        .in_set(phase::MatchSystems{})
                        .run_if(resource_exists<Rules>()));
    // A kill reaches the match's score and limits in the frame it happens.
    app.configure_sets(Update, SetConfigs(SessionSystems{})
                                   .after(phase::PhaseSystems{})
                                   .after(combat::CombatSystems{})
                                   .before(gfx::GfxSystems{})
                                   .before(profile::SaveSystems{}));
    app.add_systems(Update, SystemConfigs(&::vorl::ui::hover)
                                .in_set(::vorl::ui::PaintSystems{})
                                .in_set(phase::MatchSystems{}));

    phase::on_enter_match(app, &enter);
    // After the rules' entry step: the modes' own entry reads the rules.
    app.add_plugins(modes::ModesPlugin{});
    app.add_systems(OnExit(phase::Screen::Match),
                    SystemConfigs(&leave_match).before(phase::MatchTeardown{}));
    app.add_systems(OnExit(phase::Screen::Match),
                    SystemConfigs(&release_cursor).before(phase::MatchTeardown{}));
}

}  // namespace vorl::session
