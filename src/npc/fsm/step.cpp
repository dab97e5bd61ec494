// One think of a state-machine NPC: the transitions of the current state in order, the dice
// roll choosing at most one transition by its share of the dice total.
#include <cmath>

#include "npc/fsm/fsm.hpp"

namespace vorl::npc {

namespace {

// The transition's share of the dice; 0 when it has no dice condition.
float dice_weights(const FsmTrans& t) {
    float sum = 0.0f;
    for (const FsmCond& c : t.conds)
        if (c.kind == Cond::Dice) sum += c.a;
    return sum;
}

// Every comparison with NaN is false, as the plain operators give.
bool holds(const FsmCond& c, const Senses& s, float k, float h) {
    switch (c.kind) {
        case Cond::GroggyGreater:
            return s.groggy > c.a;
        case Cond::HpEqual:
            // Equality within half a point, as health is a float.
            return std::fabs(s.hp - c.a) < 0.5f;
        case Cond::Dice:
            // The transition owns the slice from k up to, but not including, k + a. With weights
            // 30 and 70 and a roll of 0.45, h is 45: the first slice ends at 30, the second holds.
            return k <= h && h < k + c.a;
        case Cond::TimeElapsedSinceEntered:
            return s.elapsed_ms >= c.a;
        case Cond::EndAction:
            return s.action_done;
        case Cond::DistTarget:
            return s.has_target && c.a <= s.target_dist && s.target_dist <= c.b;
        case Cond::CanSeeTarget:
            return s.has_target && s.sees_target;
        case Cond::CannotSeeTarget:
            // Having no target is not the same as failing to see one, so this is false then.
            return s.has_target && !s.sees_target;
        case Cond::HasTarget:
            return s.has_target;
        case Cond::HasNoTarget:
            return !s.has_target;
        case Cond::Default:
            return true;
        case Cond::FailedBuildWayPoints:
            return s.path_failed;
        case Cond::IsEmptySpace:
            // An unset probe counts as no empty space; calling it would throw.
            return s.probe && s.probe(c.a, c.b);
        case Cond::AngleTargetHeight:
            return s.has_target && c.a <= s.target_pitch && s.target_pitch <= c.b;
        case Cond::LookAtTarget:
            return s.has_target && s.target_angle <= c.a;
        case Cond::SummonLess:
            return s.summons < c.count;
        case Cond::TargetHeightHigher:
            return s.has_target && s.target_height > c.a;
    }
    return false;
}

}  // namespace

FsmStep fsm_step(const Fsm& fsm, std::size_t current, const Senses& senses,
                 const CoolQuery& since_entered) {
    const FsmState& state = fsm.states[current];
    if (state.transitions.empty()) return FsmStay{};
    // The total includes transitions whose other conditions fail. Their share is not handed to the
    // others, so a roll landing there may end in a stay.
    float total = 0.0f;
    for (const FsmTrans& t : state.transitions) total += dice_weights(t);
    const float h = total * senses.roll;

    float k = 0.0f;
    for (const FsmTrans& t : state.transitions) {
        const float d = k + dice_weights(t);
        bool all = true;
        for (const FsmCond& c : t.conds) {
            if (!holds(c, senses, k, h)) {
                all = false;
                break;
            }
        }
        // Advanced even when the transition fails, or the later slices would shift.
        k = d;
        if (!all) continue;
        // Death has no cooltime to wait for.
        if (std::holds_alternative<FsmDie>(t.next)) return FsmDieStep{};
        const std::size_t target = std::get<std::size_t>(t.next);
        // Without a callback each state counts as never entered.
        const float since = since_entered ? since_entered(target) : INFINITY;
        const float cool = fsm.states[target].cooltime;
        // A target still cooling down passes the choice on to the later transitions.
        if (!(since >= cool)) continue;  // cooling down, or NaN
        return FsmGo{target};
    }
    return FsmStay{};
}

}  // namespace vorl::npc
