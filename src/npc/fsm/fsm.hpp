#pragma once
// The AI state machines of state-machine NPCs, read from system/aifsm.xml with every name
// resolved (states to indices, words to kinds), and the pure step that decides, at one think,
// whether an NPC stays, changes state or dies.
//
// Units are the data set's: centimetres, degrees, milliseconds.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/result.hpp"

namespace vorl::npc {

// Condition kinds, in the order of their codes.
enum class Cond : std::uint8_t {
    GroggyGreater,
    HpEqual,
    Dice,
    TimeElapsedSinceEntered,
    EndAction,
    DistTarget,
    CanSeeTarget,
    CannotSeeTarget,
    HasTarget,
    HasNoTarget,
    Default,
    FailedBuildWayPoints,
    IsEmptySpace,
    AngleTargetHeight,
    LookAtTarget,
    SummonLess,
    TargetHeightHigher,
};

// A condition with its argument: `a` for one number, `a` and `b` for a pair, `count` for
// SummonLess.
struct FsmCond {
    Cond kind = Cond::Default;
    float a = 0.0f;
    float b = 0.0f;
    std::uint32_t count = 0;
};

// State function kinds, in the order of their codes.
enum class Func : std::uint8_t {
    FindTarget,
    FindTargetInHeight,
    FindTargetInDist,
    Dice,
    RotateToTarget,
    FaceToTarget,
    FaceToLastestAttacker,
    BuildWaypointsToTarget,
    ClearWaypoints,
    RunWaypoints,
    RunWaypointsAlongRoute,
    RunAlongTargetOrbital,
    TurnOrbitalDirection,
    SpeedAccel,
    ReduceGroggy,
};

struct FsmFunc {
    Func kind = Func::FindTarget;
    float arg = 0.0f;  // 0 for the words without one
};

// The target of a transition: death, or a state index of the same machine.
struct FsmDie {};
using FsmNext = std::variant<FsmDie, std::size_t>;

struct FsmTrans {
    FsmNext next = FsmDie{};
    std::vector<FsmCond> conds;  // all must hold
};

struct FsmState {
    std::string name;
    std::optional<std::string> action;  // an actor action, started on entry
    float cooltime = 0.0f;              // ms between two entries
    std::vector<FsmTrans> transitions;
    std::vector<FsmFunc> func, enterfunc, exitfunc;
};

struct Fsm {
    std::string name;
    std::size_t entry = 0;
    std::vector<FsmState> states;
};
using FsmRef = std::shared_ptr<const Fsm>;

// Reads the text of system/aifsm.xml: machine name -> machine, or the first error.
engine::Result<std::unordered_map<std::string, FsmRef>> load_aifsm(std::string_view text);

// What the brain sensed for one NPC before a step.
struct Senses {
    // Answers the pair of an isEmptySpace condition.
    std::function<bool(float, float)> probe;
    float elapsed_ms = 0.0f;
    float hp = 0.0f;
    float groggy = 0.0f;
    float target_dist = 0.0f;    // cm
    float target_angle = 0.0f;   // degrees between facing and the direction to the target
    float target_pitch = 0.0f;   // degrees of elevation to the target
    float target_height = 0.0f;  // cm of the target above the NPC
    std::uint32_t summons = 0;
    float roll = 0.0f;  // the last dice roll, [0, 1)
    bool has_target = false;
    bool sees_target = false;
    bool action_done = false;
    bool path_failed = false;
};

struct FsmStay {};
struct FsmGo {
    std::size_t state = 0;
};
struct FsmDieStep {};
using FsmStep = std::variant<FsmStay, FsmGo, FsmDieStep>;

// Milliseconds since a state was last entered (infinity when never).
using CoolQuery = std::function<float(std::size_t)>;

// The decision at one think; `current` must be a state of `fsm`.
FsmStep fsm_step(const Fsm& fsm, std::size_t current, const Senses& senses,
                 const CoolQuery& since_entered);

}  // namespace vorl::npc
