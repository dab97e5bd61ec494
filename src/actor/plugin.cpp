#include "actor/plugin.hpp"

#include <memory>

#include "actor/detail/systems.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"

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
    if (const auto* profile = w.resource<profile::Profile>()) setup.name = profile->name;
    setup.at = launch.at;
    if (launch.yaw) setup.yaw = *launch.yaw * 0.017453292f;  // degrees on the command line
    setup.look = launch.setup.look;
    setup.woman = launch.setup.sex == 1;
    w.insert_resource(std::move(setup));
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
    app.init_resource<PlayerSetup>();
    phase::MatchApp::match_resource<ActorData>(app);  // loaded again for each match's level
    phase::MatchApp::init_match_resource<AimLast>(app);
    // The player and the camera only add assets and entities: they build the match's scene with
    // the level, in any order.
    app.add_systems(phase::MatchStart{},
                    systems(&spawn_player, &spawn_camera).in_set(level::SceneSystems{}));
    app.configure_sets(phase::MatchStart{},
                       SetConfigs(level::SceneSystems{}).either_order_with(level::SceneSystems{}));
    app.configure_sets(Update,
                       SetConfigs::chain_of(ActorSet::Input, ActorSet::Drive, ActorSet::Camera)
                           .in_set(phase::MatchSystems{}));
    // A chain orders neighbours only; while a member has no system the cameras still come after
    // the input.
    app.configure_sets(Update, SetConfigs(ActorSet::Camera).after(ActorSet::Input));
    app.add_systems(Update, SystemConfigs(&equip).in_set(ActorSet::Input));
    app.add_systems(Update, SystemConfigs(&status).in_set(ActorSet::Input));

    app.world().init_resource<phase::LoadSteps>().characters = &load_characters;
    phase::on_enter_match(app, &write_player_setup);
}

}  // namespace vorl::actor
