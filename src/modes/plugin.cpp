// The mode plugin: the match-scoped mode state, the new-round message, the systems run once at
// match start and the chain of mode systems in every frame of a match.
#include "game/order.hpp"
#include "level/level.hpp"
#include "modes/detail/systems.hpp"
#include "phase/phase.hpp"
#include "pickup/pickup.hpp"
#include "ui/ui.hpp"

namespace vorl::modes {

using namespace engine;

bool is_respawn_mode(std::uint8_t mode) {
    switch (mode) {
        case session::Dm:
        case session::Tdm:
        case session::Gladiator:
        case session::TeamGladiator:
        case session::Training:
        case session::Quest:
        case session::Berserker:
        case session::Gunman:
        case session::Blitzkrieg:
        case session::Gungame:
            return true;
        default:
            return false;
    }
}

Condition respawn_modes() {
    return resource_matches<session::Rules>(
        [](const session::Rules& r) { return is_respawn_mode(r.mode); });
}
Condition round_modes() {
    return resource_matches<session::Rules>(
        [](const session::Rules& r) { return session::is_round_mode(r.mode); });
}
Condition mode_is(std::uint8_t mode) {
    return resource_matches<session::Rules>(
        [mode](const session::Rules& r) { return r.mode == mode; });
}

void insert_mode_resources(World& w, const phase::Launch& launch) {
    const auto* rules = w.resource<session::Rules>();
    const auto* data = w.resource<actor::ActorData>();
    if (rules && data)
        if (auto arsenal = mode_arsenal(*rules, *data))
            w.insert_resource(game::Arsenal{std::move(*arsenal)});
    if (launch.die_at) w.insert_resource(DieAt{*launch.die_at});
}

void ModesPlugin::build(App& app) {
    game::order_stages(app);
    phase::MatchApp::init_match_resource<Round>(app);
    phase::MatchApp::init_match_resource<game::Spectate>(app);
    phase::MatchApp::init_match_resource<GunmanSeed>(app);
    phase::MatchApp::init_match_resource<infected::Picks>(app);
    phase::MatchApp::init_match_resource<dynduel::Running>(app);
    // What the match's entry and start insert goes with the match.
    phase::MatchApp::match_resource<Spawns>(app);
    phase::MatchApp::match_resource<DieAt>(app);
    phase::MatchApp::match_resource<game::Arsenal>(app);
    phase::MatchApp::match_resource<SpyCfg>(app);
    app.add_message<game::NewRound>();
    app.add_message<Revived>();
    app.add_observer<OnRemove<game::Dead>>(&note_revival);

    app.add_systems(phase::MatchStart{},
                    systems(SystemConfigs(&spawn_table).run_if(resource_exists<session::Rules>()),
                            SystemConfigs(&spy_setup).run_if(mode_is(session::Spy)))
                        .chain());
    app.add_systems(phase::MatchPostStart{}, SystemConfigs(&dummies)
                                                 .run_if(mode_is(session::Training))
                                                 .in_set(ModeSystems{})
                                                 .after(pickup::PickupSystems{}));
    app.add_systems(
        Update,
        systems(&gladiator, &dead_added, SystemConfigs(&rounds).run_if(round_modes()),
                SystemConfigs(&respawn_spots).run_if(respawn_modes()),
                SystemConfigs(&die_at).run_if(resource_exists<DieAt>()), &protect,
                SystemConfigs(&spectate).run_if(round_modes()),
                // Its nodes are its own: the toolkit's painters never touch them.
                SystemConfigs(&overlay).run_if(round_modes()).either_order_with(ui::PaintSystems{}),
                SystemConfigs(&duel_damage).run_if(mode_is(session::Tournament)),
                // The aura's new meshes never meet the flags' waving ones.
                SystemConfigs(&berserker)
                    .run_if(mode_is(session::Berserker))
                    .either_order_with(level::PropSystems{}),
                SystemConfigs(&gunman).run_if(mode_is(session::Gunman)),
                SystemConfigs(&gungame::gungame).run_if(mode_is(session::Gungame)),
                SystemConfigs(&infected::spread).run_if(mode_is(session::Infected)),
                SystemConfigs(&infected::upkeep).run_if(mode_is(session::Infected)),
                SystemConfigs(&dynduel::dynduel).run_if(mode_is(session::Dynduel)))
            .chain()
            .in_set(ModeSystems{})
            .in_set(phase::MatchSystems{})
            .run_if(resource_exists<session::Rules>()));
    // The rules see the frame's equipment (a gladiator never holds a second weapon for a frame),
    // blows, shots and world items with their wounds, kills and gains, and decide before the driver
    // revives and moves the characters; the clock shows what they decided in the same frame.
    app.configure_sets(Update, SetConfigs(ModeSystems{})
                                   .in_set(game::Stage::Rules)
                                   .after(actor::ActorSet::Input)
                                   .before(session::SessionSystems{}));

    phase::on_enter_match(app, &insert_mode_resources);
}

}  // namespace vorl::modes
