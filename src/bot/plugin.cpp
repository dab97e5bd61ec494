// The bot plugin: the settings from the launch record at the match start, the spawner once the
// match is built, the brain every frame of the match.
#include "bot/bot.hpp"
#include "bot/detail/systems.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "modes/modes.hpp"
#include "phase/phase.hpp"
#include "pickup/pickup.hpp"
#include "session/rules/rules.hpp"

namespace vorl::bot {

using namespace engine;

namespace {

// The bot settings of the match being entered: none over the local network or in training,
// seven in a clan war, else the set-up's count.
void insert_settings(World& w, const phase::Launch& launch) {
    std::uint64_t count = launch.setup.bots;
    if (launch.setup.mode == session::Training || launch.setup.net.role != menu::Net::Role::None)
        count = 0;
    else if (launch.setup.mode == session::Clanwar)
        count = 7;
    w.insert_resource(BotCount{count});
    w.insert_resource(BotSkill{launch.setup.bot_skill});
    if (launch.bots_ahead) w.insert_resource(BotAhead{*launch.bots_ahead});
}

}  // namespace

void BotPlugin::build(App& app) {
    phase::MatchApp::match_resource<BotCount>(app);
    phase::MatchApp::match_resource<BotAhead>(app);
    phase::MatchApp::match_resource<BotSkill>(app);
    phase::MatchApp::match_resource<Spawns>(app);
    phase::on_enter_match(app, &insert_settings);
    // The bots join a match whose graph, world items and training dummies are in place.
    app.add_systems(phase::MatchPostStart{}, SystemConfigs(&spawn_bots)
                                                 .in_set(BotSystems{})
                                                 .after(nav::NavSystems{})
                                                 .after(pickup::PickupSystems{})
                                                 .after(modes::ModeSystems{}));
    // Before the frame's update, so that the driver moves the bots by this frame's intent; the
    // interface's focus has nothing to do with them.
    app.add_systems(PreUpdate, SystemConfigs(&bot_ai)
                                   .in_set(BotSystems{})
                                   .in_set(phase::MatchSystems{})
                                   .after(engine::ui::UiSystems::Focus));
}

}  // namespace vorl::bot
