// The NPC plugin: the summon message, the demonstration's flag, the roster at every match start
// and the per-frame chain, gated on the roster and the character data.
#include "game/order.hpp"
#include "level/level.hpp"
#include "npc/detail/systems.hpp"
#include "phase/phase.hpp"

namespace vorl::npc {

using namespace engine;

namespace {

void insert_demo(World& w, const phase::Launch& launch) {
    if (!launch.npc) return;
    w.insert_resource(NpcDemo{demo_names(*launch.npc), launch.bots_ahead.value_or(8.0f)});
}

bool npc_data_exists(HasRes<Roster> roster, HasRes<actor::ActorData> data) {
    return roster && data;
}

}  // namespace

void NpcPlugin::build(App& app) {
    if (!app.world().contains_resource<Messages<Summon>>()) app.add_message<Summon>();
    phase::MatchApp::init_match_resource<DemoDone>(app);
    phase::MatchApp::match_resource<NpcDemo>(app);
    // Built anew at every match start; removed with the match so that its models go with it.
    phase::MatchApp::match_resource<Roster>(app);
    phase::on_enter_match(app, &insert_demo);
    // The roster only adds assets and a resource, as the scene's builders do.
    app.add_systems(phase::MatchStart{}, SystemConfigs(&init).in_set(level::SceneSystems{}));
    app.add_systems(Update, systems(&demo, &spawn, &command, &intake, &run, &fly, &corpses)
                                .chain()
                                .in_set(NpcSystems{})
                                .in_set(phase::MatchSystems{}));
    // One gate for the whole chain, tested once a frame before its first system.
    app.configure_sets(Update, SetConfigs(NpcSystems{}).run_if(Condition(&npc_data_exists)));
    // The NPCs act on the frame as the characters, blades, shots, rules and session left it, and
    // before the graphics, lights, HUD and effects show it; the props' cloth only adds assets.
    game::order_stages(app);
    app.configure_sets(Update, SetConfigs(NpcSystems{})
                                   .in_set(game::Stage::React)
                                   .either_order_with(level::PropSystems{}));
}

}  // namespace vorl::npc
