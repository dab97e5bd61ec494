// The change to the next sector inside the running match: the old map's entities go, the next
// sector's map and collision come, the scene, props and spawn table are built again, the match's
// post-start set-up runs once more, the player stands at the new start and the sector's NPCs
// are queued. It is one deferred edit of the whole world, queued by a system of the quest's
// chain and applied before the chain's next system.
#include <algorithm>
#include <cmath>
#include <limits>

#include "actor/actor.hpp"
#include "bot/settings/settings.hpp"
#include "col/col.hpp"
#include "engine/log.hpp"
#include "game/angles.hpp"
#include "map/map.hpp"
#include "nav/nav.hpp"
#include "phase/phase.hpp"
#include "quest/detail/systems.hpp"

namespace vorl::quest {

namespace {

// The map of a sector could not be read after all: the quest fails with the loot earned so far
// and the match goes back to the menu instead of ending the program.
void fail_quest(engine::World& world, Quest& quest, const std::string& why) {
    engine::error("quest", why);
    session::Clock* clock = world.resource_mut<session::Clock>();
    auto* virtual_time = world.resource_mut<engine::Time<engine::Virtual>>();
    auto* rewards = world.resource_mut<engine::Messages<game::Reward>>();
    auto* loot = world.resource_mut<engine::Messages<game::QuestLoot>>();
    if (clock && virtual_time && rewards && loot) {
        MessageWriter<game::Reward> reward_writer(rewards);
        MessageWriter<game::QuestLoot> loot_writer(loot);
        Commands commands(world);
        finish(quest, *clock, *virtual_time, commands, false, reward_writer, loot_writer);
    } else {
        quest.phase = QuestPhase::Failed;
    }
    if (auto* leave = world.resource_mut<engine::Messages<phase::Leave>>())
        leave->write(phase::Leave{false});
    world.flush_commands();
}

template <class C>
void collect_with(engine::World& world, std::vector<Entity>& out) {
    for (Entity e : Query<Entity, With<C>>(world)) out.push_back(e);
}

}  // namespace

void change_sector(ResMut<Quest> quest, Commands commands) {
    if (!quest->change) return;
    commands.queue(&change_now);
}

void change_now(engine::World& world) {
    Quest* quest = world.resource_mut<Quest>();
    if (!quest || !quest->change) return;
    quest->change = false;
    ++quest->sector;
    const std::string name = quest->current().map;

    std::vector<Entity> gone;
    collect_with<game::MapEntity>(world, gone);
    collect_with<game::Npc>(world, gone);
    collect_with<Drop>(world, gone);
    collect_with<Portal>(world, gone);
    collect_with<game::Bot>(world, gone);
    collect_with<pickup::WorldItem>(world, gone);
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (Entity e : gone)
        if (world.alive(e)) world.despawn_recursive(e);

    level::Level* level = world.resource_mut<level::Level>();
    if (!level) {
        fail_quest(world, *quest, "no level for the sector change");
        return;
    }
    const auto path = map::find_map(level->data, name);
    if (!path) {
        fail_quest(world, *quest, "no map named " + name);
        return;
    }
    auto collision = col::load(level->data, *path);
    if (!collision) {
        fail_quest(world, *quest, *path + " collision: " + collision.error().text);
        return;
    }
    auto loaded = map::load_map(level->data, *path);
    if (!loaded) {
        fail_quest(world, *quest, *path + ": " + loaded.error().text);
        return;
    }
    engine::print("quest", "loading sector map ", *path);
    level->map = std::move(*loaded);
    // The match now plays this map: what names the match's map (the HUD's title) follows.
    if (auto* launch = world.resource_mut<phase::Launch>()) launch->setup.map = name;
    world.insert_resource(std::move(*collision));
    world.remove_resource<nav::Nav>();

    const std::vector<level::SpawnPoint> points = level::spawn_points(*level);
    if (auto* data = world.resource_mut<actor::ActorData>()) {
        data->spawn_points = points;
        // No spawn point: no floor at all (a floor at the largest float would kill everyone).
        data->kill_height = -std::numeric_limits<float>::infinity();
        if (!points.empty()) {
            float lowest = points.front().position.y;
            for (const level::SpawnPoint& p : points) lowest = std::min(lowest, p.position.y);
            data->kill_height = lowest - 40.0f;
        }
    }

    if (const auto* ids = world.resource<SectorSystems>())
        for (const engine::SystemId id : {ids->scene, ids->props, ids->spawn_table})
            if (auto r = world.run_system(id); !r) engine::debug("quest", r.error().text);
    world.flush_commands();
    if (auto r = world.run_schedule(phase::MatchPostStart{}); !r)
        engine::debug("quest", r.error().text);
    world.flush_commands();

    quest = world.resource_mut<Quest>();
    level = world.resource_mut<level::Level>();
    if (!quest || !level) return;
    if (!points.empty())
        if (auto player = PlacedPlayers(world).single())
            place_player(world, *player, points.front().position,
                         game::heading_of(points.front().direction));
    const bot::BotCount* bots = world.resource<bot::BotCount>();
    const std::uint64_t n = bots ? bots->value : 0;
    quest->party = n >= 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n + 1);
    setup_sector(*quest, *level);
}

}  // namespace vorl::quest
