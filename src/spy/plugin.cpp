// The spy plugin: its match-scoped state, the mines' visibility and their clearing at a new
// round, and the affliction test hook.
#include <cstdlib>

#include "actor/stage.hpp"
#include "game/order.hpp"
#include "gfx/gfx.hpp"
#include "light/light.hpp"
#include "phase/phase.hpp"
#include "spy/detail/systems.hpp"
#include "ui/ui.hpp"

namespace vorl::spy {

using namespace engine;

void show(Query<const Mine&, Visibility&> mines,
          Query<Entity, Has<modes::Spy>, With<game::Player>> players) {
    std::optional<std::pair<Entity, bool>> me;
    if (auto one = players.single()) me = std::pair(std::get<0>(*one), std::get<1>(*one));
    for (auto [mine, visibility] : mines) {
        const bool shown = me && (me->second || mine.owner == me->first);
        *visibility = shown ? Visibility::Inherited : Visibility::Hidden;
    }
}

void clear(Commands commands, MessageReader<game::NewRound> new_round,
           Query<Entity, With<Mine>> mines) {
    if (new_round.read().empty()) return;
    for (Entity mine : mines) commands.entity(mine).despawn();
}

std::vector<AfflictTodo::Entry> parse_afflictions(std::string_view text) {
    std::vector<AfflictTodo::Entry> out;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        if (const std::size_t colon = item.find(':'); colon != std::string_view::npos)
            if (const std::optional<float> at = modes::parse_spy_float(item.substr(0, colon)))
                out.push_back({*at, std::string(item.substr(colon + 1))});
        if (comma == std::string_view::npos) return out;
        text.remove_prefix(comma + 1);
    }
}

game::Afflict affliction_of(std::string_view name, Entity target) {
    game::Afflict a;
    a.target = target;
    a.source = target;
    if (name == "stun") {
        a.duration = 3.0f;
        a.stun = true;
    } else if (name == "root") {
        a.duration = 3.0f;
        a.stun = true;
        a.root = true;
    } else if (name == "burn") {
        a.duration = 5.0f;
        a.burn = 10.0f;
    } else {
        a.duration = 7.0f;
        a.slow = 0.5f;
    }
    return a;
}

void test_afflict(Res<Time<>> time, ResMut<AfflictTodo> todo,
                  Query<Entity, With<game::Player>> players, MessageWriter<game::Afflict> afflict) {
    if (!todo.get().pending) {
        const char* text = std::getenv("VORL_AFFLICT");
        todo->pending = parse_afflictions(text ? text : "");
    }
    const std::vector<AfflictTodo::Entry>& pending = *todo.get().pending;
    const float now = time->elapsed_secs();
    auto due = std::find_if(pending.begin(), pending.end(),
                            [&](const AfflictTodo::Entry& e) { return e.at <= now; });
    if (due == pending.end()) return;
    auto me = players.single();
    if (!me) return;
    afflict.write(affliction_of(due->name, *me));
    todo->pending->erase(todo->pending->begin() + (due - pending.begin()));
}

void SpyPlugin::build(App& app) {
    // The HUD and the effects show what this does in a frame: it is gameplay.
    app.configure_sets(engine::Update,
                       engine::SetConfigs(SpySystems{}).in_set(game::GameplaySystems{}));
    phase::MatchApp::init_match_resource<AfflictTodo>(app);
    phase::MatchApp::init_match_resource<Seen>(app);
    app.add_systems(Update, systems(&trigger,
                                    // Only the arming time changes: either order shows it.
                                    SystemConfigs(&show).either_order_with(&trigger), &clear, &ping,
                                    &test_afflict)
                                .in_set(SpySystems{})
                                .in_set(phase::MatchSystems{}));
    // After the rules have located, unmasked and revived the round's characters. The markers and
    // mines are the spy's own entities, placed through the camera as the graphics left it: the
    // driver, the painters and the lights never touch them.
    app.configure_sets(Update, SetConfigs(SpySystems{})
                                   .after(modes::ModeSystems{})
                                   .after(gfx::GfxSystems{})
                                   .either_order_with(actor::ActorSet::Drive)
                                   .either_order_with(ui::PaintSystems{})
                                   .either_order_with(light::LightSystems{}));
}

}  // namespace vorl::spy
