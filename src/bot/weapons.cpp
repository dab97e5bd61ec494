// The bot's fighting: the weapon it wants, where it aims and how badly, and the attack, guard
// and reload buttons with its melee and weapon-switch tricks.
#include <array>
#include <cmath>
#include <string_view>

#include <glm/geometric.hpp>

#include "bot/detail/brain.hpp"
#include "bot/probes.hpp"
#include "engine/log.hpp"
#include "game/trace.hpp"

namespace vorl::bot::detail {

namespace {

// aim() pitches from the eye height to the chest height and line_blocked() tests that same line,
// so a change here moves both the shot and the check for team-mates in its way.
constexpr float kEye = 1.55f;
constexpr float kChest = 1.1f;

// How far each firearm likes to stand from its target.
float preferred_distance(actor::WeaponKind kind) {
    using K = actor::WeaponKind;
    switch (kind) {
        case K::Pistol:
        case K::PistolX2:
            return 9.0f;
        case K::Revolver:
        case K::RevolverX2:
            return 11.0f;
        case K::Smg:
        case K::SmgX2:
            return 8.0f;
        case K::Shotgun:
            return 5.0f;
        case K::MachineGun:
            return 13.0f;
        case K::Rifle:
            return 16.0f;
        case K::Rocket:
            return 15.0f;
        default:
            return 9.0f;
    }
}

// How much the bot dislikes a weapon at distance d; none for a slot it would never choose.
std::optional<float> weapon_score(actor::WeaponKind type, const game::Weapon& w, float d) {
    // Lower scores win. A melee weapon costs nothing below 3.5 m, then climbs steeply from 2: at
    // 5.5 m it scores 2.0 * 3 + 2 = 8.
    if (actor::is_melee(type)) return d < 3.5f ? 0.0f : (d - 3.5f) * 3.0f + 2.0f;
    if (!actor::is_gun(type)) return std::nullopt;
    // The sum is taken in 64 bits so that it cannot wrap to 0. Reserve rounds count too: a gun
    // with an empty magazine can still be chosen, and reload_button() then fills it.
    if (std::uint64_t(w.loaded) + w.reserve == 0) return std::nullopt;
    const float off = std::abs(d - preferred_distance(type));
    // Very close guns pay 6 extra, which leaves the field to melee: a pistol at 2 m scores 7 + 6 =
    // 13 against 0 for a blade.
    return d < 3.0f ? off + 6.0f : off;
}

// Only melee and gun slots become usable. Other items, such as grenades, keep the defaults of
// Profile, and a gun keeps the default engage distance.
Profile profile_of(const Frame& f, const Self& b) {
    Profile p;
    const std::size_t slot = b.loadout->current;
    const auto type = slot_type(f, *b.loadout, slot);
    if (!type) return p;
    if (actor::is_melee(*type)) {
        const auto& range = f.data->catalogue.item(b.loadout->weapons[slot].item)->weapon->range;
        // The catalogue range is in hundredths of a metre: 180 gives a reach of 1.8 m, an engage
        // distance of 2.05 m and a preferred distance of 0.9 m.
        const float reach = range ? static_cast<float>(*range) * 0.01f : 1.5f;
        p.engage = reach + 0.25f;
        p.preferred = 0.5f * reach;
        p.melee = true;
        p.usable = true;
    } else if (actor::is_gun(*type)) {
        p.preferred = preferred_distance(*type);
        p.usable = true;
    }
    return p;
}

bool starts_with(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

// The target's blow is in its early part, where a guard still catches it.
bool attacks_early(const Motion& m) {
    if (!m.acting) return false;
    const std::string_view clip = m.acting->clip;
    const bool blow = starts_with(clip, "attack") || starts_with(clip, "slash") ||
                      starts_with(clip, "uppercut") || starts_with(clip, "jump_slash");
    // With a cancel_after of 0.5 s, the blow counts as early during its first 0.35 s; after that a
    // new guard is not considered.
    return blow && m.acting->elapsed < 0.7f * m.acting->cancel_after;
}

// The bot's own action is one of `names` and has played to its end.
bool finished(const Motion& m, std::span<const std::string_view> names) {
    // The clip must still be the current action once its length has passed, so this holds only
    // between the end of a blow and the start of the next action.
    if (!m.acting || m.acting->elapsed < m.acting->length) return false;
    for (const std::string_view n : names)
        if (m.acting->clip == n) return true;
    return false;
}

// A team-mate stands in the way of the shot from the bot's eye to its target's chest.
bool line_blocked(const Frame& f, const Self& b) {
    // A bot without a team, or in a duel, has nobody to spare. The target is dereferenced below,
    // so callers must make sure that there is one.
    if (!b.team || b.team->kind == game::Team::Kind::Duel) return false;
    const glm::vec3 eye = b.pos + glm::vec3(0.0f, kEye, 0.0f);
    const glm::vec3 chest = b.target->pos + glm::vec3(0.0f, kChest, 0.0f);
    const glm::vec3 seg = chest - eye;
    const float len2 = glm::dot(seg, seg);
    for (const Candidate& c : f.targets) {
        if (c.entity == b.entity || c.entity == b.target->entity) continue;
        if (!c.team || !(*c.team == *b.team)) continue;
        const glm::vec3 body = c.pos + glm::vec3(0.0f, 1.0f, 0.0f);
        // t is the point of the shot line nearest to the body, clamped to the segment so that
        // someone behind the bot or beyond the target is measured from its end. A team-mate 5 m
        // along a level 10 m shot and 0.5 m to the side is about 0.6 m from the line, and blocks
        // it.
        const float t =
            len2 > 0.0f ? std::clamp(glm::dot(body - eye, seg) / len2, 0.0f, 1.0f) : 0.0f;
        if (glm::distance(eye + t * seg, body) <= 0.7f) return true;
    }
    return false;
}

// The first firearm slot other than `skip` with rounds in its magazine.
std::optional<std::size_t> loaded_gun(const Frame& f, const Self& b,
                                      std::optional<std::size_t> skip) {
    // An empty skip equals no slot number, so every slot returned here is then a candidate.
    for (const std::size_t slot : firearm_slots(*b.loadout, *f.data, 0, b.loadout->weapons.size()))
        if (slot != skip) return slot;
    return std::nullopt;
}

void guard_and_butterfly(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    const float s = f.s;
    const bool close = b.visible && b.profile.melee && b.d <= b.profile.engage + 1.0f;

    // The cooldown starts before the draw, so one blow is judged once per 0.8 s and not again in
    // each frame. With s at 0.5 the chance is 0.6; without this order even a weak bot would soon
    // succeed.
    if (close && ai.guard_cooldown <= 0.0f && attacks_early(b.target_motion)) {
        ai.guard_cooldown = 0.8f;
        if (ai.draw() < 0.3f + 0.6f * s) {
            ai.guard_time = 0.7f;
            engine::debug("bot", "bot ", name_of(b), ": guard against ",
                          b.target_motion.acting->clip);
        }
    }

    static constexpr std::array<std::string_view, 7> kOwnBlows{
        "attack1", "attack2", "attack3", "attack4", "uppercut", "attack_Jump", "jump_slash1"};
    ai.butterfly_cooldown -= f.dt;
    // A tap holds guard for about 0.1 s, and attack_button() keeps fire released meanwhile. Its
    // timer starts at 0 in the frame that begins it, so guard is pressed in that frame already.
    if (ai.guard_tap) {
        *ai.guard_tap += f.dt;
        if (*ai.guard_tap >= 0.1f) ai.guard_tap.reset();
    } else if (close && ai.butterfly_cooldown <= 0.0f && finished(b.own, kOwnBlows)) {
        // A failed draw blocks the next try for 0.6 s, a successful one for 1.2 s.
        ai.butterfly_cooldown = 0.6f;
        if (ai.draw() < 0.15f + 0.5f * s) {
            ai.guard_tap = 0.0f;
            ai.butterfly_cooldown = 1.2f;
            engine::debug("bot", "bot ", name_of(b), ": butterfly after ", b.own.acting->clip,
                          " at ", game::fixed(b.own.acting->elapsed, 2), "s");
        }
    }

    // Guard is rewritten in each frame from three sources: the tap, a running melee guard, and a
    // climb while the bot is off the ground. melee_specials() may still press it afterwards.
    b.intent->guard = ai.guard_tap.has_value() || (b.profile.melee && ai.guard_time > 0.0f) ||
                      (ai.climb.has_value() && !b.on_ground());
}

void attack_button(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    game::Intent& in = *b.intent;

    // Bursts alternate whether or not there is a target. With a draw of 0.5, firing lasts 0.55 s;
    // the pause lasts 1.5 s at s = 0 but only 0.5 s at s = 1.
    ai.burst_time -= f.dt;
    if (ai.burst_time <= 0.0f) {
        ai.burst_on = !ai.burst_on;
        ai.burst_time =
            ai.burst_on ? 0.3f + 0.5f * ai.draw() : (0.6f + 0.8f * ai.draw()) * (1.5f - f.s);
    }
    // The order of these tests matters: line_blocked() is reached only with a target, and melee
    // skips it altogether.
    const bool clear = !b.target || b.profile.melee || !line_blocked(f, b);

    const bool engage = b.d <= b.profile.engage && b.visible && ai.reaction <= 0.0f;
    // A dash attack reaches 2.5 m further than the engage distance and does not wait for sight or
    // for the reaction time.
    const bool dash_reach = b.dash_attack && b.d <= b.profile.engage + 2.5f;
    if (!b.profile.usable || b.flashed || ai.guard_tap) {
        in.fire = false;
    } else if (engage) {
        const bool shoot = b.profile.melee || (clear && ai.burst_on);
        // Guard and fire together would ask for the launch, so the bot withholds its own blow
        // while it guards against an early one, unless a dash attack is in reach.
        const bool guarding_blow = in.guard && attacks_early(b.target_motion);
        in.fire = shoot && (!guarding_blow || dash_reach);
    } else {
        in.fire = dash_reach;
    }
    // Blows on a guarding target are not held back.
    if (b.profile.melee && !b.flashed && b.target_motion.guarding && engage) in.fire = true;
    // continue_throw() sets releasing for the frame in which the grenade leaves the hand. The
    // branches above have just rewritten fire, so the press is restored last.
    if (b.releasing) in.fire = true;
}

void melee_specials(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    const float s = f.s;
    ai.special_time -= f.dt;
    ai.launch_cooldown -= f.dt;
    const bool armed = b.profile.melee && !b.flashed;
    if (armed && b.visible && ai.reaction <= 0.0f && ai.special_time <= 0.0f) {
        const game::Motor* them = b.target_motion.motor;
        // A launched enemy in the air has no cooldown of its own: the chance is drawn again in
        // each frame until it succeeds, and then special_time blocks further draws for 0.35 s.
        if (them && !them->grounded && them->launched) {
            if (b.d <= b.profile.engage + 0.3f && ai.draw() < 0.2f + 0.7f * s) {
                engine::debug("bot", "bot ", name_of(b),
                              ": juggle (uppercut on an airborne enemy)");
                ai.special_time = 0.35f;
            }
        } else if (ai.launch_cooldown <= 0.0f && b.d <= b.profile.engage &&
                   !b.target_motion.guarding && b.on_ground()) {
            // The cooldown is paid whether or not the draw below succeeds. At s = 0.5 and a draw
            // of 0.5 it is 4.5 s, and the launch then has a chance of 0.35.
            ai.launch_cooldown = (3.0f + 3.0f * ai.draw()) * (1.5f - s);
            if (ai.draw() < 0.1f + 0.5f * s) {
                engine::debug("bot", "bot ", name_of(b), ": launch (guard + click)");
                ai.special_time = 0.35f;
            }
        }
    }
    // Guard and attack together are the character's launch.
    if (ai.special_time > 0.0f && armed) {
        // This overrides the choices of attack_button(), which therefore has to run earlier. Both
        // buttons stay down for as long as special_time lasts.
        b.intent->guard = true;
        b.intent->fire = true;
    }
}

void reload_button(const Frame& f, Self& b) {
    const game::Loadout& lo = *b.loadout;
    const auto type = slot_type(f, lo, lo.current);
    // The type test comes first because slot_type() also checks the slot's bounds before the
    // weapon is indexed. The button is written in each frame, so a reload wanted by
    // run_technique() must come later.
    b.intent->reload = type && !actor::is_melee(*type) && lo.weapons[lo.current].loaded == 0;
}

// Weapon-switch tricks: a gun after a finished launching blow, or a second gun (or a reload)
// mid-burst.
void start_technique(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    const float s = f.s;
    const game::Loadout& lo = *b.loadout;
    // Both cooldowns run down before the early return, so they also pass while no technique may
    // start.
    ai.slash_cancel_cooldown -= f.dt;
    ai.gun_tech_cooldown -= f.dt;
    if (b.technique_running() || b.throwing() || b.laying_mine() || b.lining_up || b.flashed ||
        !b.visible)
        return;

    if (b.profile.melee) {
        static constexpr std::array<std::string_view, 1> kGround{"uppercut"};
        static constexpr std::array<std::string_view, 2> kAir{"attack_Jump", "jump_slash1"};
        const bool done = b.on_ground() ? finished(b.own, kGround) : finished(b.own, kAir);
        // A finished blow must leave the target within 3 m of the engage distance, since the
        // follow-up is a shot and no longer needs melee reach.
        if (!done || ai.slash_cancel_cooldown > 0.0f || b.d > b.profile.engage + 3.0f) return;
        const auto gun = loaded_gun(f, b, std::nullopt);
        if (!gun) return;
        ai.slash_cancel_cooldown = 1.0f;
        if (ai.draw() < 0.1f + 0.6f * s) {
            ai.technique = TechRun{*gun, 0.0f, TechRun::SwitchCancel};
            engine::debug("bot", "bot ", name_of(b), ": ",
                          b.own.acting->clip == "uppercut" ? "insta-kill" : "slash shot",
                          " (switch to slot ", *gun, ")");
        }
        return;
    }

    const auto type = slot_type(f, lo, lo.current);
    if (!type || !actor::is_gun(*type) || lo.weapons[lo.current].loaded == 0) return;
    if (ai.reaction > 0.0f || ai.gun_tech_cooldown > 0.0f || b.d < 3.0f || b.d >= 30.0f) return;
    const auto other = loaded_gun(f, b, lo.current);
    if (!other) return;
    // Set before the draw, so a refused attempt also costs 3 s or more. At s = 0.5 the draw
    // succeeds with a chance of 0.4.
    ai.gun_tech_cooldown = 3.0f + 3.0f * ai.draw();
    if (ai.draw() >= 0.1f + 0.6f * s) return;
    TechRun::Kind kind = TechRun::SwapShot;
    // The reload variant needs s above 0.5 and spare rounds for the current gun; otherwise the
    // plain swap is used.
    if (s > 0.5f && lo.weapons[lo.current].reserve > 0 && ai.draw() < 0.5f)
        kind = TechRun::ReloadShot;
    ai.technique = TechRun{*other, 0.0f, kind};
    engine::debug("bot", "bot ", name_of(b), ": ",
                  kind == TechRun::ReloadShot ? "reload shot" : "swapshot", " (slot ", lo.current,
                  " -> ", *other, ")");
}

// Comes last in fight() because it replaces the fire, switch and reload choices made before it. A
// technique begun in this frame already takes its first step here.
void run_technique(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    TechRun& tech = ai.technique;
    if (tech.kind == TechRun::None) return;
    const float t = tech.elapsed + f.dt;
    if (!b.target || b.flashed || b.lining_up || t > 1.6f) {
        tech.kind = TechRun::None;
        return;
    }
    // The numeric value of the kind is the index, so the order of TechRun::Kind and of these
    // delays must change together. None has returned above.
    static constexpr std::array<float, 3> kSwitchTime{0.0f, 0.25f, 0.15f};
    const float switch_at = kSwitchTime[static_cast<std::size_t>(tech.kind)];
    game::Intent& in = *b.intent;
    // choose_weapon() scores weapons only once weapon_time has run out, so keeping it at 1 s or
    // more stops it from switching away in the middle of the trick.
    ai.weapon_time = std::max(ai.weapon_time, 1.0f);
    in.switch_to = std::nullopt;
    if (t >= switch_at && tech.slot != b.loadout->current) in.switch_to = tech.slot;
    // With a switch at 0.25 s, fire is held until 0.1 s, released until 0.3 s, then pulsed in
    // steps of 1/12 s: at 0.35 s floor(4.2) is even and presses, at 0.45 s floor(5.4) is odd and
    // releases. With a switch at 0 there is no opening shot.
    if (t < switch_at - 0.05f)
        in.fire = t < 0.1f;
    else if (t >= switch_at + 0.05f)
        in.fire = static_cast<long>(std::floor(12.0f * t)) % 2 == 0;
    else
        in.fire = false;
    if (tech.kind == TechRun::ReloadShot && t >= 0.1f && t < 0.2f) in.reload = true;
    tech.elapsed = t;
}

}  // namespace

std::optional<actor::WeaponKind> slot_type(const Frame& f, const game::Loadout& loadout,
                                           std::size_t slot) {
    // Callers rely on this bounds check before they index the loadout with the same slot.
    if (!f.data || slot >= loadout.weapons.size()) return std::nullopt;
    return weapon_type(*f.data, loadout.weapons[slot].item);
}

float ground_distance(glm::vec3 a, glm::vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

const std::string& name_of(const Self& b) {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string unnamed = "?";
    return b.name ? *b.name : unnamed;
}

void find_melee_slot(Frame& f, Self& b) {
    b.ai->melee_hold -= f.dt;
    b.ai->kick_ban -= f.dt;
    // Cleared first so that choose_weapon() never sees the slot of a weapon the bot has since
    // lost.
    b.melee_slot.reset();
    for (std::size_t i = 0; i < b.loadout->weapons.size(); ++i) {
        const auto type = slot_type(f, *b.loadout, i);
        if (type && actor::is_melee(*type)) {
            b.melee_slot = i;
            return;
        }
    }
}

void choose_weapon(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    const game::Loadout& lo = *b.loadout;
    ai.weapon_time -= f.dt;

    std::size_t wanted = lo.current;
    // Laying a mine goes before a held melee weapon, and both ignore weapon_time. Scoring comes
    // last and leaves the current slot if no weapon has a score.
    if (b.laying_mine() && b.mine_slot) {
        wanted = *b.mine_slot;
    } else if (ai.melee_hold > 0.0f && b.melee_slot) {
        wanted = *b.melee_slot;
    } else if (ai.weapon_time <= 0.0f && b.target && !b.throwing()) {
        std::optional<float> best;
        for (std::size_t i = 0; i < lo.weapons.size(); ++i) {
            const auto type = slot_type(f, lo, i);
            if (!type) continue;
            const auto score = weapon_score(*type, lo.weapons[i], b.d);
            // The strict comparison keeps the lower slot on a tie. At 10 m a pistol scores 1 and a
            // rifle 6, so the pistol wins.
            if (score && (!best || *score < *best)) {
                best = score;
                wanted = i;
            }
        }
    }

    if (wanted != lo.current) {
        // The pause of 1 s keeps the bot from flipping between two guns near the distance at which
        // their scores cross.
        ai.weapon_time = 1.0f;
        b.intent->switch_to = wanted;
        engine::debug("bot", "bot ", name_of(b), ": weapon slot ", lo.current, " -> ", wanted,
                      " at ", game::fixed(b.d, 1), " m");
    } else {
        // This drops a request made earlier in the frame, so continue_throw() has to ask for its
        // slot after this step.
        b.intent->switch_to = std::nullopt;
    }
    // The profile describes the weapon still in hand, not the one just requested.
    b.profile = profile_of(f, b);
}

void aim(Frame& f, Self& b) {
    BotAi& ai = *b.ai;
    game::Intent& in = *b.intent;
    in.pitch = 0.0f;
    if (b.visible) {
        // On level ground the rise is -0.45 m, so the bot looks slightly down: about -0.045 rad at
        // 10 m.
        const float rise = (b.target->pos.y + kChest) - (b.pos.y + kEye);
        in.pitch = std::atan2(rise, ground_distance(b.pos, b.target->pos));
    }
    if (!b.profile.melee && !b.throwing() && !b.lining_up) {
        ai.aim_error_time -= f.dt;
        if (ai.aim_error_time <= 0.0f) {
            ai.aim_error_time = 0.3f;
            // The draws are centred on 0 and scaled by skill: a yaw draw of 1 gives 0.135 rad at s
            // = 0 and 0.045 rad at s = 1.
            const float yaw = (ai.draw() - 0.5f) * 0.18f;
            const float pitch = (ai.draw() - 0.5f) * 0.1f;
            ai.aim_error_goal = glm::vec2(yaw, pitch) * (1.5f - f.s);
        }
        // The error glides to its goal instead of jumping. The cap at 1 stops it overshooting in
        // frames longer than 1/12 s.
        const float k = std::min(12.0f * f.dt, 1.0f);
        ai.aim_error = ai.aim_error_goal * k + ai.aim_error * (1.0f - k);
        // Unlike pitch, yaw is not set in this function: the heading must be in the intent
        // beforehand, and the error is added on top.
        in.yaw += ai.aim_error.x;
        in.pitch += ai.aim_error.y;
    }
    // Replaces the pitch after the aim error, so the solved throw is not disturbed.
    if (b.releasing) in.pitch = b.throw_pitch;
    // These timers are used by other steps but run down here, so aim() must be called once in each
    // frame.
    ai.reaction -= f.dt;
    ai.guard_time -= f.dt;
    ai.guard_cooldown -= f.dt;
}

void fight(Frame& f, Self& b) {
    // The order counts: attack_button() reads the guard chosen here, and each later step may
    // override the buttons of the earlier ones.
    guard_and_butterfly(f, b);
    attack_button(f, b);
    melee_specials(f, b);
    reload_button(f, b);
    start_technique(f, b);
    run_technique(f, b);
}

}  // namespace vorl::bot::detail
