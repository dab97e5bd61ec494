// The melee driver: every armed character's state machine, once per frame, between the character
// input and the character driver.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/angles.hpp"
#include "game/trace.hpp"
#include "melee/detail/rules.hpp"
#include "melee/detail/systems.hpp"

namespace vorl::melee {

using namespace engine;
using detail::Transition;
namespace to = detail::to;

namespace {

// Stands for no end: combo_until while a blow plays, the length of guard_idle, and the act_from of
// a recovery that nothing may cut short.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kBuffer = 0.4f;        // a press stays wanted this long
constexpr float kComboGap = 0.9f;      // a combo survives a cut-short blow or a guard this long
constexpr float kChargeHold = 0.5f;    // fire held this long starts a charge
constexpr float kChargeMin = 0.4f;     // a charge released earlier is cancelled
constexpr float kChargeFull = 1.2f;    // full charge
constexpr float kDrawDelay = 0.3f;     // after a weapon switch
constexpr float kSwitchCancel = 1.5f;  // the flash step window

template <class S>
bool is(const State& s) {
    return std::holds_alternative<S>(s);
}

// Blows compare by value over all their fields, so a blow that differs from its record in any one
// of them no longer matches and loses the cancels step_blow grants.
bool is_one_of(const Blow& b, std::initializer_list<Blow> blows) {
    return std::find(blows.begin(), blows.end(), b) != blows.end();
}

// What one character's frame works with, apart from its melee state.
struct Frame {
    Entity entity;
    // The references point at the query's row and at locals of the lambda in drive, so a Frame
    // must not be kept past that call.
    const std::string& name;
    const game::Intent& intent;
    const game::Motor& motor;
    const Transform& place;
    detail::Clips clips;
    std::uint32_t item = 0;
    float delay = 0.0f;  // seconds between blow starts
    float now = 0.0f;
    bool grounded = false;
    // The motor's dash holds a value.
    bool dashing = false;
};

struct Out {
    MessageWriter<game::ActionRequest>& actions;
    MessageWriter<Strike>& strikes;
    MessageWriter<game::Fire>& fire;
    MessageWriter<game::ActorSound>& sounds;
};

std::string at_text(const Transform& t) {
    return "(" + game::fixed(t.translation.x, 2) + ", " + game::fixed(t.translation.z, 2) + ")";
}

// `cancel` carries the strike time for a blow, act_from for a recovery and 0 for a guard or
// charge. Those last three leave the mode at 0, which gives a move factor of 0; blows pass 1 or 2
// and get a factor of 1.
void request(Out& out, Entity e, std::string_view clip, float cancel, std::uint32_t mode = 0) {
    game::ActionRequest r;
    r.actor = e;
    r.clip = clip;
    r.speed = 1.0f;
    r.move_mode = mode;
    r.move_factor = mode == 0 ? 0.0f : 1.0f;
    r.cancel = cancel;
    out.actions.write(r);
}

// Sends the blow's one Strike and leaves the state alone. Callers test `struck` first, since
// nothing here stops a second strike. Weapon and charge come from the melee state, so this must
// run before a new blow overwrites them.
void deliver(Melee& m, const state::Blow& b, const Frame& f, Out& out) {
    m.struck = true;
    out.strikes.write({f.entity, b.blow, m.weapon, m.charge});
    debug("melee", "t=", game::fixed(f.now, 2), " melee ", f.name, ": ", b.blow.name,
          " strikes at ", game::fixed(f.now - m.since, 3), "s (hit frame ",
          game::fixed(b.strike * 30.0f, 1), ") at ", at_text(f.place));
}

void enter_blow(Melee& m, const to::Blow& b, const Frame& f, Out& out) {
    const actor::Clip* clip = f.clips.find(b.clip);
    // Without the clip there is no strike, no request and no delay; the character just falls back
    // to idle.
    if (!clip) {
        m.state = state::Idle{};
        return;
    }
    const float length = clip->seconds;
    const float strike = detail::strike_time(f.clips.motion, b.clip, length);
    debug("melee", "t=", game::fixed(f.now, 2), " melee ", f.name, ": ", b.blow.name, " (", b.clip,
          ", ", game::fixed(length, 2), "s, strike ", game::fixed(strike, 2), "s)",
          f.dashing ? " from a dash" : "", " at ", at_text(f.place));
    m.state = state::Blow{b.blow, strike, b.ret, b.dive};
    // Cleared for each new blow, or step_blow would take it as already landed and never deliver
    // it.
    m.struck = false;
    m.charge = b.charge;
    m.step = b.next_step;
    // The combo cannot lapse while the blow or its recovery plays; going idle, a cut or a guard
    // release sets a real limit again.
    m.combo_until = kInf;
    // Uses up the buffered press, so that one press does not start two blows. The lunge window
    // below closes for the same reason.
    m.attack_until = 0.0f;
    m.lunge_until = 0.0f;
    // Counted from the start of the blow, not its end: with a delay of 600 ms a blow begun at 10.0
    // lets the next wanted attack start at 10.6.
    m.ready_at = f.now + f.delay;
    m.since = f.now;
    m.length = length;

    // Dives and attack_Jump use move mode 2, other blows mode 1. The strike time is passed as the
    // cancel time.
    request(out, f.entity, b.clip, strike, b.dive || b.clip == "attack_Jump" ? 2 : 1);
    const float yaw = f.intent.yaw;
    // Fire goes out when the swing begins, from one metre above the character's position and along
    // its yaw; the Strike follows at the hit time.
    out.fire.write({f.entity, f.item, f.place.translation + glm::vec3(0.0f, 1.0f, 0.0f),
                    game::forward_of(yaw)});
    if (b.blow.effect == Effect::Launch) out.sounds.write({f.entity, game::sound::Cue{"uppercut"}});
}

void enter_guard(Melee& m, GuardPhase phase, const Frame& f, Out& out) {
    // Indexed by the value of GuardPhase, so the order must match the enum.
    static constexpr std::string_view kClips[] = {"guard_start", "guard_idle", "guard_block1",
                                                  "guard_block1_ret", "guard_cancel"};
    std::string_view name = kClips[static_cast<int>(phase)];
    // A character without guard_start goes straight to the hold.
    if (phase == GuardPhase::Start && !f.clips.has(name)) {
        phase = GuardPhase::Hold;
        name = "guard_idle";
    }
    const actor::Clip* clip = f.clips.find(name);
    if (!clip) {
        m.state = state::Idle{};
        return;
    }
    if (name == "guard_start") {
        // Lets take_wants keep a guard that began in the air. A guard begun on the ground is
        // released once the character leaves it.
        m.air_guard = !f.grounded;
        const char* tech = nullptr;
        // Reads the state being left, so it has to come before the assignment of the new one.
        if (is<state::Recover>(m.state))
            tech = "recovery cancel";
        else if (const auto* b = std::get_if<state::Blow>(&m.state))
            tech = !f.grounded                        ? "air butterfly"
                   : b->blow.effect == Effect::Launch ? "quick launch"
                                                      : "butterfly";
        if (tech)
            debug("melee", "t=", game::fixed(f.now, 2), " melee ", f.name, ": tech: ", tech,
                  " (guard cancels the recovery)");
    }
    debug("melee", "t=", game::fixed(f.now, 2), " melee ", f.name, ": guard ", name_of(phase), " (",
          name, ")");
    m.state = state::Guard{phase};
    // Opens the combo for another 0.9 s. enter_idle leaves this limit alone when it comes from a
    // guard.
    if (phase == GuardPhase::Release) m.combo_until = f.now + kComboGap;
    m.since = f.now;
    // The hold has no end of its own; it lasts until the guard is let go, an attack starts or the
    // action is dropped.
    m.length = name == "guard_idle" ? kInf : clip->seconds;
    request(out, f.entity, name, 0.0f);
}

void enter_charge(Melee& m, const Frame& f, Out& out) {
    const actor::Clip* clip = f.clips.find("charge");
    // The state stays as it was. take_wants asks for a charge only when the clip exists.
    if (!clip) return;
    debug("melee", "t=", game::fixed(f.now, 2), " melee ", f.name, ": charge (",
          game::fixed(clip->seconds, 2), "s)");
    m.state = state::Charge{};
    // Reset so that step_charge plays the full-charge sound once for each charge.
    m.charged = false;
    m.since = f.now;
    m.length = clip->seconds;
    request(out, f.entity, "charge", 0.0f);
}

void enter_recover(Melee& m, const to::Recover& r, const Frame& f, Out& out) {
    const actor::Clip* clip = f.clips.find(r.clip);
    // With no recovery clip the combo closes at once, as it does on the normal way to idle.
    if (!clip) {
        m.state = state::Idle{};
        m.combo_until = f.now;
        return;
    }
    debug("melee", "t=", game::fixed(f.now, 2), " melee ", f.name, ": recover (", r.clip, ", ",
          game::fixed(clip->seconds, 2), "s)");
    m.state = state::Recover{r.act_from};
    m.since = f.now;
    m.length = clip->seconds;
    request(out, f.entity, r.clip, r.act_from);
}

void enter_idle(Melee& m, const Frame& f) {
    debug("melee", "t=", game::fixed(f.now, 2), " melee ", f.name, ": idle at ", at_text(f.place));
    // Tested before the state is overwritten: after a guard the window set at its release stays
    // open, after anything else the combo ends now.
    if (!is<state::Guard>(m.state)) m.combo_until = f.now;
    m.state = state::Idle{};
}

// Each alternative of Transition needs its own overload here, or the visit does not compile.
// `next` is separate from m.state, so the enter functions may replace the state while reading it.
void apply(Melee& m, const Transition& next, const Frame& f, Out& out) {
    struct Apply {
        Melee& m;
        const Frame& f;
        Out& out;
        void operator()(const to::Blow& b) const { enter_blow(m, b, f, out); }
        void operator()(const to::Guard& g) const { enter_guard(m, g.phase, f, out); }
        void operator()(const to::Charge&) const { enter_charge(m, f, out); }
        void operator()(const to::Recover& r) const { enter_recover(m, r, f, out); }
        void operator()(const to::Idle&) const { enter_idle(m, f); }
    };
    std::visit(Apply{m, f, out}, next);
}

// What a frame asks of the state step: buffered presses, guard wishes and the dagger's lunge.
struct Wants {
    bool attack = false;        // a fire press still wanted and the character ready for it
    bool charge = false;        // fire held long enough for a charge
    bool ground_guard = false;  // guard held on the ground
    bool guard_kept = false;    // a guard may go on
    bool air_guard = false;     // guard held in the air
    bool may_act = false;       // not in the first moment of a dash
    // Set while the window is open, even before ready_at; the state functions check ready_at
    // themselves.
    std::optional<to::Blow> lunge;
};

// The next blow of the combo, when the character has its clip.
std::optional<Transition> combo(const Melee& m, const Frame& f) {
    // Only picks the blow. The step moves on in enter_blow, so a choice that is not applied leaves
    // the combo where it was.
    if (auto b = detail::choose_combo_clip(f.clips, m.step, m.combo_until, f.now,
                                           f.motor.velocity.y, f.grounded))
        return Transition(*b);
    return std::nullopt;
}

// Step 1: the presses of this frame, fire and guard, remembered with their times.
struct Presses {
    bool fire = false;
    bool guard = false;
};
// Runs before drive turns away characters that cannot fight, so a button held through a launch is
// not taken for a new press afterwards.
Presses take_presses(Melee& m, const game::Intent& intent, const game::Motor& motor, float now) {
    Presses p;
    // A press is the change from up to down, so the held flag may be updated only after this test.
    p.fire = intent.fire && !m.fire_held;
    if (p.fire) m.fire_at = now;
    m.fire_held = intent.fire;
    p.guard = intent.guard && !m.guard_held;
    if (p.guard) m.guard_at = now;
    m.guard_held = intent.guard;
    if (motor.grounded && !motor.launched) m.juggles = 0;
    return p;
}

// Step 3: a weapon change, with the switch cancel of an air slash and the flash step after it.
void change_weapon(Melee& m, std::uint32_t item, const actor::WeaponDef* weapon,
                   const game::Motor& motor, const actor::Actor& actor, float now,
                   const std::string& who) {
    if (m.weapon == item) return;
    // Weapon 0 means none was held yet, so the first weapon comes without a draw delay.
    if (m.weapon != 0) {
        // Switching during any blow in the air makes the new weapon ready at once and opens the
        // flash window: a switch at 10.0 opens it until 11.5. A further switch to a melee weapon
        // inside it is also ready at once and closes it.
        if (is<state::Blow>(m.state) && !motor.grounded) {
            m.flash_until = now + kSwitchCancel;
            m.ready_at = now;
            debug("melee", "t=", game::fixed(now, 2), " melee ", who,
                  ": tech: switch-cancelled air slash");
        } else if (weapon && actor::is_melee(weapon->kind) && now < m.flash_until) {
            m.flash_until = 0.0f;
            m.ready_at = now;
            debug("melee", "t=", game::fixed(now, 2), " melee ", who,
                  ": tech: flash step (quick slash after a switch cancel)");
        } else if (now - actor.reload_cancel_time < 0.1f) {
            // A switch within 0.1 s of a reload cancel skips the draw delay.
            m.ready_at = now;
        } else {
            // The later time wins, so switching cannot shorten the wait after a blow: with
            // ready_at 10.6, a switch at 10.1 keeps 10.6, while one at 10.5 moves it to 10.8.
            m.ready_at = std::max(m.ready_at, now + kDrawDelay);
        }
    }
    m.weapon = item;
    // The old state belongs to the old weapon; a blow that has not struck yet is dropped without a
    // Strike.
    m.state = state::Idle{};
}

// Step 6: what the state step works with; buffers the presses that are wanted for a while.
Wants take_wants(Melee& m, const Frame& f, const actor::WeaponDef& weapon, const Presses& pressed,
                 const actor::Actor& actor, bool bot) {
    const game::Intent& intent = f.intent;
    const float now = f.now;
    Wants w;
    // A player needs a new press for each blow, while a bot renews the wish in every frame it
    // holds fire.
    if (pressed.fire || (bot && intent.fire)) m.attack_until = now + kBuffer;
    // A press at 10.0 stays wanted until 10.4: if the character is ready at 10.3 the blow starts
    // then, if only at 10.5 the press has lapsed.
    w.attack = now < m.attack_until && now >= m.ready_at;
    if (pressed.guard && weapon.kind == actor::WeaponKind::Dagger) m.lunge_until = now + kBuffer;
    const bool has_guard = f.clips.has("guard_idle");
    w.ground_guard = f.grounded && intent.guard && !f.motor.on_wall && has_guard;
    // Differs from ground_guard in that a guard begun in the air may go on there.
    w.guard_kept = intent.guard && !f.motor.on_wall && has_guard && (f.grounded || m.air_guard);
    w.air_guard = intent.guard && !f.grounded && !f.motor.on_wall && has_guard;
    // Waiting for attack_until lets a buffered press become a normal blow first: after a press at
    // 10.0 the buffer ends at 10.4 and the charge may start at 10.5, if fire is still held.
    w.charge = !bot && f.grounded && intent.fire && now - m.fire_at >= kChargeHold &&
               now >= m.attack_until && now >= m.ready_at && f.clips.has("charge");
    if (now < m.lunge_until && f.grounded && f.clips.has("uppercut")) {
        // A dash under way or just asked for doubles the lunge's reach, from 1.0 to 2.0.
        const bool extended = f.dashing || actor::dash_asked(actor, intent.move, intent.dash, now);
        w.lunge =
            to::Blow{"uppercut", extended ? kExtendedLunge : kLunge, std::nullopt, false, 0.0f, 0};
    }
    // The dash value is read only when there is one. Of the state functions, only step_idle heeds
    // this.
    w.may_act = !f.dashing || *f.motor.dash > 0.05f;
    return w;
}

// The character driver dropped the action: the state is cut short (a blow past its strike still
// lands).
void cut_short(Melee& m, const Frame& f, Out& out, bool acting, float t) {
    // A clip lost in its last 0.05 s counts as finished and is left to the state step, unless the
    // character dashes: a clip of 0.8 s is cut at 0.6 but not at 0.77.
    if (is<state::Idle>(m.state) || acting || !(t > 0.0f) || !(t < m.length - 0.05f || f.dashing))
        return;
    debug("melee", "t=", game::fixed(f.now, 2), " melee ", f.name, ": ", text_of(m.state),
          " takeover cancel (tumble/jump took over) at ", game::fixed(t, 2), "s");
    // A blow within 0.05 s of its hit still lands: with the strike at 0.40, a cut at 0.36 delivers
    // it and one at 0.30 does not. `b` points into m.state, so this must come before the state is
    // replaced.
    if (const auto* b = std::get_if<state::Blow>(&m.state))
        if (!m.struck && t >= b->strike - 0.05f) deliver(m, *b, f, out);
    m.state = state::Idle{};
    m.combo_until = f.now + kComboGap;
}

// Step 7, one function per state: at most one transition.
std::optional<Transition> step_idle(const Melee& m, const Frame& f, const Wants& w) {
    // The order is the priority: a held guard beats a lunge, a lunge beats a slash, and a charge
    // comes last.
    if (!w.may_act) return std::nullopt;
    if (w.ground_guard) return to::Guard{GuardPhase::Start};
    if (w.lunge && f.now >= m.ready_at) return *w.lunge;
    if (w.attack) return combo(m, f);
    if (w.charge) return to::Charge{};
    return std::nullopt;
}

std::optional<Transition> step_blow(Melee& m, const state::Blow& b, const Frame& f, const Wants& w,
                                    Out& out, float t) {
    const Blow& blow = b.blow;
    // On the ground a guard may follow any blow; in the air only the air slash and the dive slash.
    const bool guard_follows =
        f.grounded ? w.ground_guard : w.air_guard && (blow == kAirSlash || blow == kDiveSlash);
    const bool cancellable = f.grounded ? is_one_of(blow, {kSlash, kFinisher, kDiveSlash})
                                        : is_one_of(blow, {kAirSlash, kDiveSlash});
    // The guard must have been pressed since the blow began; one held from before does not bring
    // the hit forward. With the strike at 0.40 and guard pressed at 0.12, the blow lands at 0.12.
    if (guard_follows && m.guard_at >= m.since && cancellable) {
        // The block cancel: the guard cuts the swing and the blow lands at once.
        if (!m.struck && (t >= 0.05f || t >= b.strike)) {
            if (t < b.strike)
                debug("melee", "t=", game::fixed(f.now, 2), " melee ", f.name,
                      ": tech: block cancel (the guard lands ", blow.name, " at ",
                      game::fixed(t, 2), "s and cuts its swing)");
            deliver(m, b, f, out);
        }
    } else if (t >= b.strike && !m.struck) {
        deliver(m, b, f, out);
    }
    // Nothing below may end a blow that has not struck, so every exit from here on comes after its
    // hit.
    if (!m.struck) return std::nullopt;
    auto blow_end = [&]() -> Transition {
        // The return clip is left out in a dash, on a wall or when the character lacks it.
        if (!b.ret || f.dashing || f.motor.on_wall || !f.clips.has(*b.ret)) return to::Idle{};
        return to::Recover{*b.ret, 0.0f};
    };
    if (guard_follows) return to::Guard{GuardPhase::Start};
    if (w.lunge && f.now >= m.ready_at) return *w.lunge;
    // A dive takes no follow-up attack and outlasts its clip in the air; it waits for the landing,
    // which turns it into the slam, a second blow with its own strike.
    if (w.attack && !b.dive) return combo(m, f);
    if (!b.dive && t >= m.length) return blow_end();
    if (b.dive && f.grounded) {
        if (f.clips.has("jump_slash2"))
            return to::Blow{"jump_slash2", kLandingSlam, std::nullopt, false, 0.0f, 0};
        if (t >= m.length) return blow_end();
    }
    return std::nullopt;
}

std::optional<Transition> step_recover(const Melee& m, const state::Recover& r, const Frame& f,
                                       const Wants& w, float t) {
    std::optional<Transition> next;
    // act_from is 0 after a blow, 0.15 after a cancelled charge and infinite after blast_stand,
    // where only the end of the clip leads out.
    if (t >= r.act_from) {
        if (w.ground_guard)
            next = to::Guard{GuardPhase::Start};
        else if (w.attack)
            next = combo(m, f);
        else if (w.charge)
            next = to::Charge{};
    }
    // Also reached when an attack was wanted but combo found no clip, so the recovery can still
    // end.
    if (!next && t >= m.length) next = to::Idle{};
    return next;
}

std::optional<Transition> step_charge(Melee& m, const Frame& f, Out& out, float t) {
    if (!m.charged && t >= kChargeFull) {
        m.charged = true;
        out.sounds.write({f.entity, game::sound::Cue{"fx_chargecomplete"}});
    }
    // Holding fire keeps the charge up to the end of the clip, which then counts as a release.
    if (f.intent.fire && t < m.length) return std::nullopt;
    if (!(t >= kChargeMin)) return to::Recover{"cancel", 0.15f};
    if (!f.clips.has("slash")) return std::nullopt;
    // The charge grows evenly from 0 at 0.4 s to 1 at 1.2 s: a release at 0.8 s gives 0.4 / 0.8 =
    // 0.5, and holding longer stays at 1.
    return to::Blow{"slash",
                    kMassive,
                    std::nullopt,
                    false,
                    std::clamp((t - kChargeMin) / (kChargeFull - kChargeMin), 0.0f, 1.0f),
                    0};
}

std::optional<Transition> step_guard(const Melee& m, const state::Guard& g, const Frame& f,
                                     const Wants& w, bool acting, float t, float dt) {
    const GuardPhase p = g.phase;
    // Looks one frame ahead, so the next phase is asked for before the clip runs out: with a
    // length of 0.5 and a frame of 0.016, a phase is over from about 0.483.
    const bool over = !acting || t + dt + 0.001f >= m.length;
    if (p == GuardPhase::Release) {
        if (w.attack) return combo(m, f);
        if (t >= m.length) return to::Idle{};
        return std::nullopt;
    }
    // Tested before the attack, so letting go of the guard wins over a press in the same frame.
    if (!w.guard_kept) return to::Guard{GuardPhase::Release};
    if (w.attack) {
        // In the air an attack out of the guard is the usual combo choice; on the ground it is the
        // uppercut, and without that clip the guard goes on.
        if (!f.grounded) return combo(m, f);
        if (f.clips.has("uppercut"))
            return to::Blow{"uppercut", kUppercut, std::nullopt, false, 0.0f, 0};
        return std::nullopt;
    }
    if (p == GuardPhase::Block && over && m.alt_clip && f.clips.has("guard_block1_ret"))
        return to::Guard{GuardPhase::BlockRet};
    // Start, Block and BlockRet settle into the hold. Hold itself is excluded, or it would restart
    // its own clip.
    if (over && p != GuardPhase::Hold) return to::Guard{GuardPhase::Hold};
    return std::nullopt;
}

std::optional<Transition> step_hurt(const Melee& m, const state::Hurt& h, float t) {
    if (!(t >= m.length)) return std::nullopt;
    // The infinite act_from keeps guard, attack and charge from cutting the stand-up short.
    if (h.stand) return to::Recover{"blast_stand", kInf};
    return to::Idle{};
}

std::optional<Transition> step(Melee& m, const Frame& f, const Wants& w, Out& out, bool acting,
                               float t, float dt) {
    // The pointers below refer into m.state. They stay valid because the step functions only
    // return a transition and leave replacing the state to apply.
    if (is<state::Idle>(m.state)) return step_idle(m, f, w);
    if (const auto* b = std::get_if<state::Blow>(&m.state)) return step_blow(m, *b, f, w, out, t);
    if (const auto* r = std::get_if<state::Recover>(&m.state)) return step_recover(m, *r, f, w, t);
    if (is<state::Charge>(m.state)) return step_charge(m, f, out, t);
    if (const auto* g = std::get_if<state::Guard>(&m.state))
        return step_guard(m, *g, f, w, acting, t, dt);
    if (const auto* h = std::get_if<state::Hurt>(&m.state)) return step_hurt(m, *h, t);
    return std::nullopt;
}

}  // namespace

void init(Query<Entity, With<game::Loadout>, Without<Melee>> fresh, Commands commands) {
    // The query skips entities that already have a Melee, so a running state is not reset.
    for (Entity e : fresh) commands.entity(e).insert(Melee{});
}

void drive(Res<Time<>> time, Res<actor::ActorData> data, MessageWriter<game::ActionRequest> actions,
           MessageWriter<Strike> strikes, MessageWriter<game::Fire> fire,
           MessageWriter<game::ActorSound> sounds, Commands commands,
           Query<Entity, Melee&, const game::Intent&, const game::Loadout&, const game::Motor&,
                 const Transform&, const game::Acting*, Has<game::Dead>, Has<game::Bot>,
                 Has<game::Guarding>, const actor::Actor&, const Name*>
               characters) {
    const float now = time->elapsed_secs();
    // Used for the look-ahead in step_guard; the cap keeps a long frame from ending a guard phase
    // more than about 0.05 s early.
    const float dt = std::min(time->delta_secs(), 0.05f);
    Out out{actions, strikes, fire, sounds};

    characters.each([&](Entity entity, Mut<Melee> melee, const game::Intent& intent,
                        const game::Loadout& loadout, const game::Motor& motor,
                        const Transform& place, const game::Acting* acting, bool dead, bool bot,
                        bool guarding, const actor::Actor& actor, const Name* name) {
        Melee& m = *melee;
        const std::string& who = game::name_or_unknown(name);

        // 1. Presses of this frame.
        const Presses pressed = take_presses(m, intent, motor, now);

        // 2. The weapon in hand.
        const std::uint32_t item =
            loadout.current < loadout.weapons.size() ? loadout.weapons[loadout.current].item : 0;
        // A slot beyond the loadout gives item 0. A missing record, or one without a weapon,
        // leaves `weapon` null, and step 4 turns the character away.
        const actor::ItemDef* record = data->catalogue.item(item);
        const actor::WeaponDef* weapon = record && record->weapon ? &*record->weapon : nullptr;

        // 3. A weapon change.
        change_weapon(m, item, weapon, motor, actor, now, who);

        // 4. Only a living, standing character with a blade in hand fights.
        if (!weapon || !actor::is_melee(weapon->kind) || motor.launched || dead) {
            m.state = state::Idle{};
            // Forgets the buffered press, so that it does not start a blow once the character can
            // fight again.
            m.attack_until = 0.0f;
            // The return skips step 5, so the marker has to come off here.
            if (guarding) commands.entity(entity).remove<game::Guarding>();
            return;
        }

        // 5. The guard marker, from the state reached so far.
        const auto* guard_state = std::get_if<state::Guard>(&m.state);
        // Read before this frame's transition, so a guard entered in step 7 gets its marker in the
        // next frame. The release no longer counts as guarding.
        const bool marked = guard_state && guard_state->phase != GuardPhase::Release;
        if (marked && !guarding) commands.entity(entity).insert(game::Guarding{});
        if (!marked && guarding) commands.entity(entity).remove<game::Guarding>();

        // 6. What the state step works with.
        const Frame f{entity,
                      who,
                      intent,
                      motor,
                      place,
                      {&*data, static_cast<std::uint8_t>(motor.woman ? 1 : 0),
                       actor::motion_type_of(weapon->kind)},
                      item,
                      static_cast<float>(weapon->delay) / 1000.0f,
                      now,
                      motor.grounded,
                      motor.dash.has_value()};
        const float t = now - m.since;
        const Wants wants = take_wants(m, f, *weapon, pressed, actor, bot);
        // Runs before the state step, which then starts from idle and may begin a wanted blow in
        // the same frame.
        cut_short(m, f, out, acting != nullptr, t);

        // 7. The state step: at most one transition; 8. the transition.
        if (const auto next = step(m, f, wants, out, acting != nullptr, t, dt))
            apply(m, *next, f, out);
    });
}

}  // namespace vorl::melee
