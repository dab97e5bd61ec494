#pragma once
// A bare world for NPC decisions and attacks: a floor (and a wall), the candidate list, the
// summon counts and the heals of one frame, and every message that NPCs write; one step of NPC
// code runs with a think context of its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "col/shapes.hpp"
#include "npc/detail/systems.hpp"
#include "npc/detail/think.hpp"
#include "support/systems.hpp"

namespace vorl::npc::test {

inline std::vector<col::Face> floor_faces() {
    std::vector<col::Face> f;
    col::test::floor_at(f, 0.0f, -40.0f, -40.0f, 40.0f, 40.0f);
    return f;
}

// A wall across x from -5 to 5 at z = -5, 4 m high.
inline std::vector<col::Face> walled() {
    std::vector<col::Face> f = floor_faces();
    col::test::box(f, col::test::V(-5.0f, 0.0f, -5.2f), col::test::V(5.0f, 4.0f, -4.8f));
    return f;
}

using test_support::read_all;

struct Fight {
    engine::App app;
    engine::World& w = app.world();
    Roster roster;
    actor::ActorData data;
    std::vector<Candidate> candidates;
    std::unordered_map<Entity, std::uint32_t, engine::EntityHash> summons;
    std::vector<HealRequest> heals;

    explicit Fight(std::vector<col::Face> faces = floor_faces()) {
        app.add_message<game::Damage>();
        app.add_message<game::Afflict>();
        app.add_message<game::Blocked>();
        app.add_message<combat::Vfx>();
        app.add_message<game::PlaySound>();
        app.add_message<Summon>();
        app.add_message<game::CameraShake>();
        app.add_message<game::NpcState>();
        w.insert_resource(col::build(faces));
        w.insert_resource(engine::Time<>{});
        candidates.reserve(64);  // add() hands out references
    }
    // Runs `body` with a think context for the NPC `self`.
    void act(Entity self, std::function<void(ThinkContext&)> body, float now = 1.0f) {
        test_support::add_system(w, [&, self, body](Out out, Commands commands,
                                                    Res<col::MapCollision> collision) {
            const MoveWorld world{*collision, nullptr, now};
            ThinkContext ctx{roster, world, candidates, summons, out,  commands,
                             self,   now,   0.05f,      &heals,  &data};
            body(ctx);
        }).run();
    }
    Candidate& add(glm::vec3 pos, std::uint8_t team, std::uint8_t group = 0) {
        Candidate c;
        c.entity = w.spawn(game::Vitals{});
        c.pos = pos;
        c.team = team;
        c.group = group;
        candidates.push_back(c);
        return candidates.back();
    }
    // A possible target in the world, for the systems that collect their own candidates.
    Entity target(glm::vec3 pos, std::uint8_t team, std::uint8_t group = 0) {
        return w.spawn(game::Vitals{},
                       engine::GlobalTransform{engine::Transform::from_translation(pos).matrix()},
                       game::Team{static_cast<game::Team::Kind>(team), group});
    }
};

inline Brain brain_of(std::uint8_t team, std::uint8_t group = 0, float yaw = 0.0f) {
    auto stats = std::make_shared<NpcStats>();
    stats->name = "tester";
    stats->team = team;
    stats->group = group;
    stats->height = 1.8f;
    stats->mind = ClassicMind{};
    Brain b;
    b.def = stats;
    b.yaw = yaw;
    return b;
}

// The draw that follows the generator state `rng`: 32-bit xorshift, then 24 bits as a fraction.
inline float next_roll(std::uint32_t rng) {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return static_cast<float>(rng >> 8) / 16777216.0f;
}

// A generator state whose next draw lies in [lo, hi).
inline std::uint32_t seed_for(float lo, float hi) {
    for (std::uint32_t s = 1;; ++s)
        if (const float r = next_roll(s); r >= lo && r < hi) return s;
}

// A model of clips that play once, by name and length (s).
inline NpcModelRef clips(std::vector<std::pair<std::string, float>> list) {
    auto model = std::make_shared<NpcModel>();
    for (const auto& [name, length] : list)
        model->anims[name] = ClipEntry{nullptr, length, anim::kOnce};
    return model;
}

}  // namespace vorl::npc::test
