#include "actor/plugin.hpp"

#include <algorithm>
#include <memory>

#include "actor/detail/input.hpp"
#include "actor/detail/systems.hpp"
#include "controls/controls.hpp"
#include "game/order.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "session/rules/rules.hpp"

namespace vorl::actor {

namespace {

using namespace engine;

// The loading job's character step: the character data of the level just read.
Result<> load_characters(phase::LoadContext& ctx, phase::LoadResult& out) {
    if (!ctx.level) return Error("no level to load characters for");
    auto data = load_actor_data(*ctx.level);
    if (!data) return data.error();
    data->seed = phase::seed();
    auto loaded = std::make_shared<ActorData>(std::move(*data));
    out.inserts.push_back(
        [loaded](World& w, const phase::Launch&) { w.insert_resource(std::move(*loaded)); });
    return {};
}

// The player's set-up of this match: the launch options over the profile.
void write_player_setup(World& w, const phase::Launch& launch) {
    PlayerSetup setup;
    for (std::uint32_t id : launch.setup.loadout)
        if (id != 0) setup.items.push_back(id);  // 0 is an empty slot
    // The line's items replace the profile's; the same ids are the profile's as well.
    setup.items_from_line = true;
    setup.items_from = "--loadout";
    if (const auto* profile = w.resource<profile::Profile>()) {
        setup.name = profile->name;
        const auto& equipped = profile->equipped;
        const std::size_t n = std::min(launch.setup.loadout.size(), equipped.size());
        const bool same = std::equal(launch.setup.loadout.begin(), launch.setup.loadout.begin() + n,
                                     equipped.begin()) &&
                          std::all_of(launch.setup.loadout.begin() + n, launch.setup.loadout.end(),
                                      [](std::uint32_t id) { return id == 0; });
        if (same) {
            setup.items_from_line = false;
            setup.items_from = profile->path ? "the profile " + profile->path->string()
                                             : std::string("the default profile");
        }
    }
    setup.at = launch.at;
    if (launch.yaw) setup.yaw = *launch.yaw * 0.017453292f;  // degrees on the command line
    setup.look = launch.setup.look;
    setup.woman = launch.setup.sex == 1;
    w.insert_resource(std::move(setup));
}

// The command line's input script, played from 1.5 s of game time in screenshot mode, at once
// otherwise. The command line has checked it already.
void install_script(World& w, const phase::Launch& launch) {
    if (!launch.script) return;
    auto steps = parse_script(*launch.script);
    if (!steps) {
        warn("actor", "input script: ", steps.error().text);
        return;
    }
    Script script;
    script.steps = std::move(*steps);
    script.start = w.contains_resource<view::Shot>() ? 1.5f : 0.0f;
    w.insert_resource(std::move(script));
}

bool assist_on(Res<game::Settings> settings) {
    return settings->assist > 0.0f;
}

}  // namespace

const char* name_of(ActorSet set) {
    switch (set) {
        case ActorSet::Input:
            return "Input";
        case ActorSet::Drive:
            return "Drive";
        case ActorSet::Camera:
            return "Camera";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& s, ActorSet set) {
    return s << name_of(set);
}

void ActorPlugin::build(App& app) {
    // The driver moves the characters after the rules decided; the cameras follow them.
    game::order_stages(app);
    app.configure_sets(Update, SetConfigs(ActorSet::Drive).in_set(game::Stage::Move));
    app.configure_sets(Update, SetConfigs(ActorSet::Camera).in_set(game::Stage::Show));
    app.init_resource<PlayerSetup>();
    phase::MatchApp::match_resource<ActorData>(app);  // loaded again for each match's level
    phase::MatchApp::init_match_resource<AimLast>(app);
    phase::MatchApp::match_resource<Script>(app);  // installed again by each match's launch
    // The player and the camera only add assets and entities: they build the match's scene with
    // the level, in any order.
    app.add_systems(phase::MatchStart{},
                    systems(&spawn_player, &spawn_camera).in_set(level::SceneSystems{}));
    app.configure_sets(phase::MatchStart{},
                       SetConfigs(level::SceneSystems{}).either_order_with(level::SceneSystems{}));
    app.configure_sets(Update,
                       SetConfigs::chain_of(ActorSet::Input, ActorSet::Drive, ActorSet::Camera)
                           .in_set(phase::MatchSystems{}));
    // A binding or mouse setting the controls panel changed acts in the same frame.
    app.configure_sets(Update, SetConfigs(ActorSet::Input).after(controls::ControlsSystems{}));
    // The dash effect's after-images, the HUD's notices and the effect requests.
    app.add_message<dashfx::Dash>().add_message<game::Notice>().add_message<combat::Vfx>();
    app.add_systems(Update, SystemConfigs(&equip).in_set(ActorSet::Input));
    // The sensitivity keys write the profile, which is saved after them; what the session and
    // the profile's chain write of it is not what they change.
    app.add_systems(Update, SystemConfigs(&player_input)
                                .in_set(ActorSet::Input)
                                .either_order_with(&equip)  // a switch reaches it either way
                                .before(profile::SaveSystems{})
                                .either_order_with(profile::ProfileSystems{})
                                .either_order_with(session::SessionSystems{}));
    app.add_systems(Update, SystemConfigs(&status).in_set(ActorSet::Input).after(&player_input));
    app.add_systems(Update, SystemConfigs(&aim_assist)
                                .in_set(ActorSet::Input)
                                .after(&player_input)
                                .either_order_with(&status)
                                .either_order_with(session::SessionSystems{})  // the toggles
                                .run_if(&assist_on));
    // The driver restores health only on a respawn; the session and the profile set it only on
    // a newly spawned player.
    app.add_systems(Update, SystemConfigs(&drive)
                                .in_set(ActorSet::Drive)
                                .either_order_with(session::SessionSystems{})
                                .either_order_with(profile::ProfileSystems{}));
    app.add_systems(Update, SystemConfigs(&dash_trail).in_set(phase::MatchSystems{}).after(&drive));
    app.add_systems(Update,
                    SystemConfigs(&follow_camera).in_set(ActorSet::Camera).in_set(FollowCamera{}));

    app.world().init_resource<phase::LoadSteps>().characters = &load_characters;
    phase::on_enter_match(app, &write_player_setup);
    phase::on_enter_match(app, &install_script);
}

}  // namespace vorl::actor
