/*
 * Seeds a world with the resources the spy systems work on, then leaves a test to spawn entities,
 * move the clock with tick and run its system by hand, in that order. Nothing here advances the
 * clock or the message buffers by itself, so sent tells new messages from old ones by its own
 * cursors.
 */
#pragma once
// A bare match world for the spy systems: the time, the message buffers and the spy state;
// characters, mines and the camera made by hand; systems run one at a time.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ecs.hpp"
#include "game/game.hpp"
#include "modes/modes.hpp"
#include "spy/detail/systems.hpp"
#include "spy/spy.hpp"
#include "support/arms.hpp"
#include "support/systems.hpp"

namespace spy_test {

using engine::Entity;
using test_support::add_system;
using test_support::Sys;
namespace spy = vorl::spy;
namespace game = vorl::game;
namespace modes = vorl::modes;

struct SpyWorld {
    engine::World w;
    SpyWorld() {
        w.insert_resource(engine::Time<>{});
        w.insert_resource(spy::Seen{});
        w.insert_resource(spy::AfflictTodo{});
        w.insert_resource(engine::Messages<game::NewRound>{});
        w.insert_resource(engine::Messages<game::Afflict>{});
    }
    void tick(float seconds) {
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(seconds * 1e9));
    }
    static engine::GlobalTransform at(glm::vec3 p) { return arms::global_at(p); }
    Entity character(const std::string& name, glm::vec3 p = glm::vec3(0.0f),
                     std::optional<game::Team> team = {}) {
        Entity e = w.spawn(engine::Name{name}, at(p), game::Vitals{});
        // Without a team the component is absent altogether, a case the mine rules treat apart
        // from any team value.
        if (team) w.insert(e, *team);
        return e;
    }
    Entity mine(Entity owner, glm::vec3 p = glm::vec3(0.0f), float arm = 1.0f) {
        return w.spawn(spy::Mine{owner, arm}, at(p), engine::Visibility::Inherited);
    }
    template <class M>
    std::vector<M> sent() {
        std::vector<M> out;
        // A type's first lookup creates its cursor at 0, so the first call also returns messages
        // written before it; later calls return only newer ones.
        std::uint64_t& cursor = cursors[engine::type_id<M>()];
        for (const M* m : w.resource<engine::Messages<M>>()->collect(cursor)) out.push_back(*m);
        return out;
    }
    std::map<engine::TypeId, std::uint64_t> cursors;
};

}  // namespace spy_test
