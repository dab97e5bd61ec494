// The LAN plugin: hosting or joining as the first step of the match loading, the link and its
// set-up at the match entry, the four systems in the match, and no damage applied on a client.
#include <memory>
#include <mutex>

#include "actor/actor.hpp"
#include "anim/anim.hpp"
#include "bot/bot.hpp"
#include "engine/log.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "net/match/lan.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "session/rules/rules.hpp"

namespace vorl::net {

using namespace engine;

namespace {

// The player's name as the loading job needs it, noted on the main thread every frame.
struct NameView {
    std::mutex mutex;
    std::string name;
};
struct NameNote {
    std::shared_ptr<NameView> view;
};

void note_name(OptRes<profile::Profile> profile, Res<NameNote> note) {
    std::lock_guard lock(note->view->mutex);
    const std::string& name = profile ? profile->name : std::string();
    if (note->view->name != name) note->view->name = name;
}

Result<> lan_step(const std::shared_ptr<NameView>& view, phase::LoadContext& ctx,
                  phase::LoadResult& out) {
    menu::MatchSetup& setup = ctx.launch.setup;
    if (setup.net.role == menu::Net::Role::Host) {
        ctx.set_step("Hosting the match");
        const std::string map = setup.map.value_or("");
        auto host = open_host(map, kPort);
        if (!host)
            return Error(ErrorKind::Io, str("--host: port ", kPort, ": ", host.error().text));
        print("lan", "hosting ", map, " on port ", host->port);
        auto shared = std::make_shared<Host>(std::move(*host));
        out.inserts.push_back([shared](World& w, const phase::Launch&) {
            w.insert_resource(std::move(*shared));
            w.insert_resource(Lan{});
        });
    } else if (setup.net.role == menu::Net::Role::Join) {
        ctx.set_step("Joining the host");
        Joiner joiner;
        {
            std::lock_guard lock(view->mutex);
            joiner.name = view->name;
        }
        joiner.woman = setup.sex == 1;
        joiner.look = setup.look;
        for (std::uint32_t id : setup.loadout)
            if (id != 0) joiner.items.push_back(static_cast<std::int32_t>(id));
        auto client = join_host(setup.net.address, joiner);
        if (!client) return Error(client.error().kind, "--join: " + client.error().text);
        print("lan", "joined ", client->map, " (", session::kModeNames[client->mode], ")");
        setup.mode = client->mode;
        setup.time_limit = client->time_limit;
        setup.kill_limit = client->kill_limit;
        setup.map = client->map;
        auto shared = std::make_shared<Client>(std::move(*client));
        out.inserts.push_back([shared](World& w, const phase::Launch&) {
            w.insert_resource(std::move(*shared));
            w.insert_resource(Lan{});
        });
    }
    return {};
}

// The welcome's times and spawn point, over what the launch record gave the match.
void enter(World& w, const phase::Launch& launch) {
    const Client* client = w.resource<Client>();
    if (!client) return;
    if (auto* rules = w.resource_mut<session::Rules>()) {
        rules->respawn_time = client->respawn_delay;
        rules->protect_time = client->protection;
    }
    if (auto* setup = w.resource_mut<actor::PlayerSetup>()) {
        if (!launch.at) setup->at = client->spawn;
        if (!launch.yaw) setup->yaw = client->yaw;
    }
}

bool no_client(OptRes<Client> client) {
    return !client;
}

}  // namespace

void NetPlugin::build(App& app) {
    // Closing the sockets with the match: its peers, its port, its connection to the host.
    phase::MatchApp::match_resource<Host>(app);
    phase::MatchApp::match_resource<Client>(app);
    phase::MatchApp::match_resource<Lan>(app);

    auto view = std::make_shared<NameView>();
    app.world().insert_resource(NameNote{view});
    app.add_systems(First, SystemConfigs(&note_name));
    app.world().init_resource<phase::LoadSteps>().lan = [view](phase::LoadContext& ctx,
                                                               phase::LoadResult& out) {
        return lan_step(view, ctx, out);
    };
    phase::on_enter_match(app, &enter);

    // Received before the bots think and after the interface's focus; sent once the frame's
    // animation has placed everyone, before the interface's layout.
    app.add_systems(PreUpdate,
                    systems(SystemConfigs(&host_recv).run_if(resource_exists<Host>()),
                            SystemConfigs(&client_recv).run_if(resource_exists<Client>()))
                        .chain()
                        .in_set(phase::MatchSystems{})
                        .after(engine::ui::UiSystems::Focus)
                        .before(bot::BotSystems{}));
    app.add_systems(PostUpdate,
                    systems(SystemConfigs(&host_send).run_if(resource_exists<Host>()),
                            SystemConfigs(&client_send).run_if(resource_exists<Client>()))
                        .chain()
                        .in_set(phase::MatchSystems{})
                        .after(anim::AnimSystems{})
                        .before(engine::ui::UiSystems::Layout));
    // The host alone decides damage: a client only replays its kills and wounds.
    app.configure_sets(Update, SetConfigs(combat::CombatStage::Damage).run_if(&no_client));
}

}  // namespace vorl::net
