#pragma once
// A blitzkrieg match on a bare world: the state with a table the test fills, the clocks, the
// keys and every message the systems read or write; combatants and NPCs made to order.
#include <gtest/gtest.h>

#include "blitz/detail/systems.hpp"
#include "support/systems.hpp"

namespace vorl::blitz {

struct Field {
    engine::World w;

    explicit Field(Table table = {}) {
        Blitz b;
        b.table = std::move(table);
        b.class_phase = 2;
        b.reinforce_used = {std::vector<std::uint8_t>(b.table.reinforcements.size(), 0),
                            std::vector<std::uint8_t>(b.table.reinforcements.size(), 0)};
        w.insert_resource(std::move(b));
        w.insert_resource(session::Clock{});
        w.insert_resource(game::Routes{});
        w.insert_resource(engine::Time<>{});
        w.insert_resource(engine::Time<engine::Virtual>{});
        w.insert_resource(engine::Time<engine::Real>{});
        w.insert_resource(Keys{});
        w.insert_resource(actor::ActorData{});
        messages<game::Damage, game::Killed, game::Afflict, game::Equip, game::SpawnNpc,
                 game::NpcState, game::PlaySound, game::Reward, combat::Vfx, vorl::ui::UiSound>();
    }
    template <class... M>
    void messages() {
        (w.insert_resource(engine::Messages<M>{}), ...);
    }

    Blitz& blitz() { return *w.resource_mut<Blitz>(); }
    session::Clock& clock() { return *w.resource_mut<session::Clock>(); }
    // The frame's time step for the systems that read it, on both clocks.
    void step(float seconds) {
        const auto ns = static_cast<std::int64_t>(static_cast<double>(seconds) * 1e9);
        w.resource_mut<engine::Time<>>()->advance_by(ns);
        w.resource_mut<engine::Time<engine::Real>>()->advance_by(ns);
    }

    // A combatant with an honour record (the player when `player`, else a bot).
    Entity fighter(const char* name, game::Team team, bool player, float honor = 0) {
        Honor h;
        h.honor = h.earned = honor;
        engine::Entity e = w.spawn(engine::Name{name}, team, h, game::Vitals{}, game::Loadout{},
                                   game::Score{}, Transform{}, game::Mods{});
        if (player)
            w.insert(e, game::Player{});
        else
            w.insert(e, game::Bot{});
        return e;
    }
    Entity npc(const char* kind, game::Team team, glm::vec3 at = {}) {
        game::Npc n;
        n.key = kind;
        n.kind = kind;
        GlobalTransform g;
        g.matrix[3] = glm::vec4(at, 1.0f);
        return w.spawn(n, team, g, Transform::from_translation(at));
    }

    template <class M>
    void send(M m) {
        w.resource_mut<engine::Messages<M>>()->write(std::move(m));
    }
    // Every message of the type written so far.
    template <class M>
    std::vector<M> sent() {
        std::uint64_t cursor = 0;
        std::vector<M> out;
        for (const M* m : w.resource<engine::Messages<M>>()->collect(cursor)) out.push_back(*m);
        return out;
    }
    // The frame's messages done with: later runs see none of them again.
    template <class M>
    void clear() {
        w.resource_mut<engine::Messages<M>>()->clear();
    }
};

}  // namespace vorl::blitz
