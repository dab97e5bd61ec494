#pragma once
// The melee rules apart from the systems that run them: the hit frames of the clips, the
// transitions of the state machine and the choice of the next combo blow.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "actor/actor.hpp"
#include "melee/melee.hpp"

namespace vorl::melee::detail {

// The frame (at 30 per second) at which a clip of a weapon motion type hits, when the table
// lists the pair.
std::optional<std::uint32_t> hit_frame(std::uint32_t motion, std::string_view clip);
// The seconds after its start at which a blow playing `clip` of `length` seconds hits: its hit
// frame, else 0.45 of the clip; never after its end.
float strike_time(std::uint32_t motion, std::string_view clip, float length);

// The next state the driver moves a character to, with what it carries.
namespace to {
struct Blow {
    std::string_view clip;
    melee::Blow blow;
    std::optional<std::string_view> ret;
    bool dive = false;
    float charge = 0.0f;
    std::uint64_t next_step = 0;
};
struct Guard {
    GuardPhase phase = GuardPhase::Start;
};
struct Charge {};
struct Recover {
    std::string_view clip;
    float act_from = 0.0f;
};
struct Idle {};
}  // namespace to
using Transition = std::variant<to::Blow, to::Guard, to::Charge, to::Recover, to::Idle>;

// The clips of one character with the weapon in hand.
struct Clips {
    const actor::ActorData* data = nullptr;
    std::uint8_t body = 0;
    std::uint32_t motion = 0;
    const actor::Clip* find(std::string_view name) const {
        return data->find_clip(body, motion, name);
    }
    bool has(std::string_view name) const { return find(name) != nullptr; }
};

// The blow an attack starts: the next step of the ground combo, the plain slash, the air slash
// or the dive slash; none when the character has no clip for it.
std::optional<to::Blow> choose_combo_clip(const Clips& clips, std::uint64_t step, float combo_until,
                                          float now, float vertical_velocity, bool grounded);

}  // namespace vorl::melee::detail
