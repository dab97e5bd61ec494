#pragma once
// A bare match world for the mode rules: the rules of one mode, the clock, the round state, the
// spawn lists, the time and the message buffers; characters made by hand; systems run one at a
// time.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "game/game.hpp"
#include "modes/detail/systems.hpp"
#include "modes/modes.hpp"
#include "session/rules/rules.hpp"
#include "support/systems.hpp"

namespace modes_test {

using engine::Entity;
using test_support::add_system;
using test_support::Sys;
namespace modes = vorl::modes;
namespace game = vorl::game;
namespace session = vorl::session;
namespace actor = vorl::actor;

struct ModeWorld {
    engine::World w;
    explicit ModeWorld(std::uint8_t mode) {
        session::Rules r;
        r.mode = mode;
        w.insert_resource(r);
        w.insert_resource(session::Clock{});
        w.insert_resource(modes::Round{});
        w.insert_resource(modes::Spawns{});
        w.insert_resource(game::Spectate{});
        w.insert_resource(engine::Time<>{});
        w.insert_resource(engine::Time<engine::Virtual>{});
        w.insert_resource(engine::Messages<game::Killed>{});
        w.insert_resource(engine::Messages<game::Damage>{});
        w.insert_resource(engine::Messages<game::Equip>{});
        w.insert_resource(engine::Messages<game::NewRound>{});
        w.insert_resource(engine::Messages<game::PlaySound>{});
        w.insert_resource(engine::Messages<modes::Revived>{});
        engine::App::observe<engine::OnRemove<game::Dead>>(w, &modes::note_revival);
    }
    session::Rules& rules() { return *w.resource_mut<session::Rules>(); }
    modes::Round& round() { return *w.resource_mut<modes::Round>(); }
    session::Clock& clock() { return *w.resource_mut<session::Clock>(); }
    modes::Spawns& spawns() { return *w.resource_mut<modes::Spawns>(); }

    // A character as the spawner makes it, standing at `at`.
    Entity character(const std::string& name, std::optional<game::Team> team = {},
                     bool player = false, glm::vec3 at = glm::vec3(0.0f)) {
        engine::Transform place;
        place.translation = at;
        Entity e = w.spawn(engine::Name{name}, place, engine::Visibility::Inherited, game::Vitals{},
                           game::Score{}, game::Loadout{});
        if (team) w.insert(e, *team);
        if (player)
            w.insert(e, game::Player{});
        else
            w.insert(e, game::Bot{});
        return e;
    }
    // The frame's time step.
    void tick(float seconds) {
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(seconds * 1e9));
    }
    template <class M>
    void send(M message) {
        w.resource_mut<engine::Messages<M>>()->write(std::move(message));
    }
    // Every message of that type sent since the last call for it.
    template <class M>
    std::vector<M> sent() {
        std::vector<M> out;
        std::uint64_t& cursor = cursors[engine::type_id<M>()];
        for (const M* m : w.resource<engine::Messages<M>>()->collect(cursor)) out.push_back(*m);
        return out;
    }
    std::map<engine::TypeId, std::uint64_t> cursors;
    const std::string& name(Entity e) { return w.get<engine::Name>(e)->value; }
};

// A weapon of the catalogue: a display name, a model that loads, the kind and the damage.
inline actor::ItemDef weapon(std::uint32_t id, actor::WeaponKind kind, std::string name,
                             std::uint32_t damage = 20) {
    actor::ItemDef item;
    item.id = id;
    item.display_name = std::move(name);
    item.mesh_name = "W" + std::to_string(id);  // upper case: the look-up lowers it
    actor::WeaponDef def;
    def.kind = kind;
    def.damage = damage;
    item.weapon = def;
    return item;
}

inline actor::ItemCatalogue catalogue(const std::vector<actor::ItemDef>& items) {
    actor::ItemCatalogue c;
    for (const actor::ItemDef& item : items) {
        c.items[item.id] = item;
        if (item.mesh_name) {
            std::string lower = *item.mesh_name;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
            c.weapon_models[lower] = actor::WeaponModel{lower, lower + ".elu", 0, 0};
        }
    }
    return c;
}

}  // namespace modes_test
