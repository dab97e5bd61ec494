#pragma once
// The NPC think and what it shares: candidates, hostility, sight, the state-machine functions
// and the action runner.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "npc/detail/systems.hpp"

namespace vorl::npc {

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
};

std::string time_text(float seconds);

std::vector<Candidate> collect_candidates(TargetQuery& targets);

const Candidate* find_candidate(const std::vector<Candidate>& list, Entity e);
bool is_hostile(const NpcStats& stats, const Candidate& c);
// The nearest hostile candidate within `range` m (and `height` m up or down when given).
const Candidate* nearest_hostile(const std::vector<Candidate>& list, const NpcStats& stats,
                                 glm::vec3 pos, float range, std::optional<float> height = {});
glm::vec3 aim_point(const Candidate& c);
bool line_of_sight(const col::MapCollision& collision, glm::vec3 eye, const Candidate& c);

float groggy_recovery(const Brain& brain);
// The death: the action dropped, the death clip, the state machine's death sound, a log line.
void start_death(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos);
void think(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos,
           const game::Vitals& vitals);
void frame_functions(Brain& brain, ThinkContext& ctx, glm::vec3 pos);
void run_action(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos,
                bool has_dead);

}  // namespace vorl::npc
