#pragma once
// The NPC think and what it shares: candidates, hostility, sight, the state-machine functions
// and the action runner.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "npc/detail/systems.hpp"

namespace vorl::npc {

// A heal asked for during the frame, applied at its end.
struct HealRequest {
    glm::vec3 centre{0.0f};
    float radius = 0.5f;  // m
    float amount = 0.0f;
    std::uint8_t team = 1;
    std::uint8_t group = 0;
};

struct ThinkContext {
    const Roster& roster;
    const MoveWorld& world;
    const std::vector<Candidate>& candidates;
    const std::unordered_map<Entity, std::uint32_t, engine::EntityHash>& summons;
    Out& out;
    Commands& commands;
    Entity self;
    float now = 0.0f;
    float dt = 0.0f;
    std::vector<HealRequest>* heals = nullptr;
    const actor::ActorData* data = nullptr;
    bool has_dead = false;  // the damage rules marked the NPC dead
};

std::string time_text(float seconds);

std::vector<Candidate> collect_candidates(TargetQuery& targets);

const Candidate* find_candidate(const std::vector<Candidate>& list, Entity e);
bool is_hostile(const NpcStats& stats, const Candidate& c);
// The nearest hostile candidate other than `self` within `range` m (and `height` m up or down
// when given).
const Candidate* nearest_hostile(const std::vector<Candidate>& list, const NpcStats& stats,
                                 Entity self, glm::vec3 pos, float range,
                                 std::optional<float> height = {});
glm::vec3 aim_point(const Candidate& c);
bool line_of_sight(const col::MapCollision& collision, glm::vec3 eye, const Candidate& c);

float groggy_recovery(const Brain& brain);
// The death: the action dropped, the death clip, the state machine's death sound, a log line.
void start_death(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos);
// Whether a missile may strike a candidate: never its owner, nor the protected, nor friends.
bool missile_may_hit(const Missile& m, const Candidate& c);
// The critical roll of a hit on `target` at match time `now`: a fraction in [0, 1), the same
// for every hit in the same millisecond.
float critical_roll(Entity target, double now);
// Blows, shots, grenades, skill missiles, skill casts and heals.
void carry_out_attack(Brain& brain, const ActionEvent& event, ThinkContext& ctx, glm::vec3 pos);
void think(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos,
           const game::Vitals& vitals);
void frame_functions(Brain& brain, ThinkContext& ctx, glm::vec3 pos);
void run_action(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos,
                bool has_dead);
// The frame's heals reaching a living NPC of `stats` at `pos`: of the healer's side (and group
// for Duel), within the radius; health rises up to the maximum and never falls.
void take_heals(const NpcStats& stats, glm::vec3 pos, game::Vitals& vitals,
                const std::vector<HealRequest>& heals);

}  // namespace vorl::npc
