// The think of both kinds of NPC, the state machines' functions, targets and sight, and the
// action runner with the events that show, sound and summon.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "bot/probes.hpp"
#include "game/angles.hpp"
#include "npc/detail/think.hpp"

namespace vorl::npc {

namespace {

using game::kPi;

// Turns the -Z axis by the yaw, which is in radians; callers holding degrees convert first, and a
// positive data angle is subtracted from the yaw.
glm::vec3 forward_of(float yaw) {
    return game::yaw_rotation(yaw) * glm::vec3(0.0f, 0.0f, -1.0f);
}

// Height is ignored, so a target on a ledge straight overhead is at distance 0. The result is in
// world metres, while table lengths are centimetres.
float ground_distance(glm::vec3 a, glm::vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Degrees between the facing of `yaw` and the ground direction from `pos` to `to`, 0 to 180.
float facing_angle(float yaw, glm::vec3 pos, glm::vec3 to) {
    glm::vec3 d(to.x - pos.x, 0.0f, to.z - pos.z);
    const float len = glm::length(d);
    // A target straight above or below has no ground direction. It counts as faced, which also
    // avoids dividing by zero.
    if (len <= 0.0f) return 0.0f;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
    const float c = std::clamp(glm::dot(forward_of(yaw), d / len), -1.0f, 1.0f);
    return std::acos(c) * 180.0f / kPi;
}

void face(Brain& brain, glm::vec3 pos, glm::vec3 point) {
    brain.yaw = game::heading_to(pos, point);
}

// Looks the stored entity up in this think's candidates, so a target that has left the list gives
// null just like having none. The pointer leads into that list and is good only while the list is
// unchanged.
const Candidate* present_target(const Brain& brain, const ThinkContext& ctx) {
    return brain.target ? find_candidate(ctx.candidates, *brain.target) : nullptr;
}

// Null means no definition or a table NPC, and the dispatch relies on that. The state machine
// helpers here dereference the result unchecked, so call them only for a brain known to have an
// FsmMind.
const FsmMind* fsm_of(const Brain& brain) {
    return brain.def ? std::get_if<FsmMind>(&brain.def->mind) : nullptr;
}

void start_state_action(Brain& brain, anim::Animator* animator, const ThinkContext& ctx) {
    const FsmState& s = fsm_of(brain)->fsm->states[brain.state];
    if (s.action) {
        if (const auto it = ctx.roster.tables.actions.find(*s.action);
            it != ctx.roster.tables.actions.end()) {
            start_action(brain, animator, ctx.roster, it->second);
            return;
        }
    }
    // Reached when the state names no action or one the table lacks. Dropping the running action
    // keeps the previous state's events from firing in the new state.
    drop_action(brain);
}

// An enter or exit function.
void run_function(Brain& brain, const FsmFunc& f, ThinkContext& ctx, glm::vec3 pos) {
    const Candidate* target = present_target(brain, ctx);
    switch (f.kind) {
        case Func::Dice:
            draw_random(brain);
            break;
        case Func::FaceToTarget:
            if (target) face(brain, pos, target->pos);
            break;
        case Func::FaceToLastestAttacker:
            // An attacker that is unset or no longer a candidate falls back to the target; with
            // neither, the yaw stays.
            if (const Candidate* a =
                    brain.attacker ? find_candidate(ctx.candidates, *brain.attacker) : nullptr)
                face(brain, pos, a->pos);
            else if (target)
                face(brain, pos, target->pos);
            break;
        case Func::BuildWaypointsToTarget:
            // No path is computed here. The old one is emptied and the repath timer zeroed;
            // ClearWaypoints below does the same but leaves the timer alone.
            brain.path.clear();
            brain.path_index = 0;
            brain.repath_timer = 0.0f;
            brain.no_path = false;
            break;
        case Func::ClearWaypoints:
            brain.path.clear();
            brain.path_index = 0;
            brain.no_path = false;
            break;
        case Func::TurnOrbitalDirection:
            brain.orbit_sign = -brain.orbit_sign;
            break;
        case Func::ReduceGroggy:
            brain.groggy = std::max(brain.groggy - f.arg, 0.0f);
            break;
        // Other functions have no effect on entering or leaving a state. Searches run in think_fsm
        // and movement in frame_functions, both from the state's func list.
        default:
            break;
    }
}

// The order matters: exit functions run while the old state is still current, then the state and
// its clocks change, then the enter functions run, and the new action starts last, with any turn
// they made already in place. Going to the current state again runs both lists and restarts its
// clock. `next` must be a valid index.
void enter_state(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos,
                 std::size_t next) {
    const Fsm& fsm = *fsm_of(brain)->fsm;
    for (const FsmFunc& f : fsm.states[brain.state].exitfunc) run_function(brain, f, ctx, pos);
    engine::debug("", "t=", time_text(ctx.now), " npc: ", log_text(brain.def->name), " ",
                  log_text(fsm.states[brain.state].name), " -> ", log_text(fsm.states[next].name));
    brain.state = next;
    brain.state_since = ctx.now;
    if (next < brain.state_entered.size()) brain.state_entered[next] = ctx.now;
    // Lifts any limit a SpeedAccel in the old state had set; frame_functions sets it again if the
    // new state lists one.
    brain.accel = INFINITY;
    for (const FsmFunc& f : fsm.states[next].enterfunc) run_function(brain, f, ctx, pos);
    start_state_action(brain, animator, ctx);
}

// Turns the world into the values the transitions are tested on, going from metres, radians and
// seconds to centimetres, degrees and milliseconds. It changes nothing in the brain, so targets
// and rolls must be settled before the call.
Senses sense(const Brain& brain, const ThinkContext& ctx, glm::vec3 pos, float hp) {
    Senses s;
    // The probe holds references to the brain and the context and reads the yaw when called, so
    // the Senses must not outlive either.
    s.probe = [&brain, &ctx, pos](float a, float d) {
        const glm::vec3 q = pos + forward_of(brain.yaw - a * kPi / 180.0f) * (d * 0.01f);
        return bot::ground_probe(ctx.world.collision, pos, q);
    };
    s.elapsed_ms = (ctx.now - brain.state_since) * 1000.0f;
    s.hp = hp;
    s.groggy = brain.groggy;
    // Without a target the distance is the largest float and the angle a full half turn, so a
    // missing target never reads as close or in front.
    s.target_dist = std::numeric_limits<float>::max();
    s.target_angle = 180.0f;
    if (const auto it = ctx.summons.find(ctx.self); it != ctx.summons.end()) s.summons = it->second;
    s.roll = brain.roll;
    s.action_done = action_finished(brain);
    s.path_failed = brain.no_path;
    if (const Candidate* t = present_target(brain, ctx)) {
        s.has_target = true;
        // Measures to the target's edge by taking off the part of its hit radius above 0.35 m, and
        // not below zero. At 5 m with a radius of 0.85 m this gives 5 - 0.5 = 4.5 m, stored as
        // 450; a radius of 0.35 m or less takes off nothing.
        s.target_dist =
            std::max(glm::distance(pos, t->pos) - std::max(t->hit_radius - 0.35f, 0.0f), 0.0f) *
            100.0f;
        s.target_angle = facing_angle(brain.yaw, pos, t->pos);
        // The eye sits at 70% of the NPC's height. Pitch is positive when the aim point is above
        // it, and the same eye is used for the sight test.
        const glm::vec3 eye = pos + glm::vec3(0.0f, 0.7f * brain.def->height, 0.0f);
        const glm::vec3 aim = aim_point(*t);
        s.target_pitch = std::atan2(aim.y - eye.y, ground_distance(aim, eye)) * 180.0f / kPi;
        s.target_height = (t->pos.y - pos.y) * 100.0f;
        s.sees_target = line_of_sight(ctx.world.collision, eye, *t);
    }
    return s;
}

// One think runs in a fixed order: searches and dice, a check that the target is still present,
// the senses, then at most one state change. The senses come after the searches so that
// transitions see the target and roll of this same think.
void think_fsm(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos, float hp) {
    const Fsm& fsm = *fsm_of(brain)->fsm;
    // The first think starts the initial state's action directly; that state's enter functions are
    // not run, since enter_state is not used.
    if (!brain.started) {
        brain.started = true;
        draw_random(brain);
        start_state_action(brain, animator, ctx);
    }
    for (const FsmFunc& f : fsm.states[brain.state].func) {
        const Candidate* found = nullptr;
        if (f.kind == Func::FindTarget)
            found = nearest_hostile(ctx.candidates, *brain.def, ctx.self, pos, INFINITY);
        else if (f.kind == Func::FindTargetInDist)
            found = nearest_hostile(ctx.candidates, *brain.def, ctx.self, pos, f.arg * 0.01f);
        else if (f.kind == Func::FindTargetInHeight)
            found =
                nearest_hostile(ctx.candidates, *brain.def, ctx.self, pos, INFINITY, f.arg * 0.01f);
        else if (f.kind == Func::Dice)
            draw_random(brain);
        else
            continue;
        // A search that finds nobody clears the old target, and with several searches in one state
        // the last one decides.
        if (f.kind != Func::Dice)
            brain.target = found ? std::optional<Entity>(found->entity) : std::nullopt;
    }
    if (!present_target(brain, ctx)) brain.target.reset();
    const Senses senses = sense(brain, ctx, pos, hp);

    std::optional<std::size_t> next;
    // The exchange consumes the request even if no state bears that name; the ordinary step then
    // runs. A match skips the transition tests for this think.
    if (std::optional<std::string> forced = std::exchange(brain.forced_state, std::nullopt)) {
        for (std::size_t i = 0; i < fsm.states.size(); ++i)
            if (fsm.states[i].name == *forced) next = i;
    }
    if (!next) {
        const FsmStep step = fsm_step(fsm, brain.state, senses, [&](std::size_t i) {
            // Milliseconds since the given state was last entered; an index without a record
            // counts as infinitely long ago.
            return i < brain.state_entered.size() ? (ctx.now - brain.state_entered[i]) * 1000.0f
                                                  : INFINITY;
        });
        if (std::holds_alternative<FsmDieStep>(step)) {
            // The machine's own death must also end the NPC for the rest of the game: a hit
            // that takes all its health, so the damage rules mark it dead and count the kill
            // once. Already marked dead, it has been counted.
            if (!ctx.has_dead) {
                // With no known attacker the NPC is named as its own killer.
                const Entity by = brain.attacker ? *brain.attacker : ctx.self;
                // The amount is ten thousand times the health, with the health taken as at least
                // 1: 250 gives 2,500,000 and 0 still gives 10,000.
                ctx.out.damage.write(game::Damage{1.0f, ctx.self, by, std::max(hp, 1.0f) * 1.0e4f,
                                                  0, pos + glm::vec3(0.0f, 1.0f, 0.0f),
                                                  glm::vec3(0.0f, -1.0f, 0.0f)});
            }
            // Returning here keeps the dying NPC from entering another state, which would start a
            // new action over the death animation.
            return start_death(brain, animator, ctx, pos);
        }
        if (const auto* go = std::get_if<FsmGo>(&step)) next = go->state;
    }
    if (next) enter_state(brain, animator, ctx, pos, *next);
}

// The built action of a skill: its shows, then its missiles, cast or heal.
ActionRef skill_action(const Brain& brain, const SkillDef& skill) {
    auto a = std::make_shared<ActionDef>();
    a->name = "skill " + std::to_string(skill.id);
    const std::string special = "special_attack" + std::to_string(skill.castinganimation);
    // Number 2 asks for "special_attack2". Number 0, missing animations or a model without that
    // clip fall back to "melee_attack".
    a->animation = skill.castinganimation != 0 && brain.anims && brain.anims->anims.count(special)
                       ? special
                       : "melee_attack";
    const float start = skill.effectstarttime * 0.001f;
    if (!skill.castingpreeffect.empty())
        a->events.push_back({0.0f, EffectEvent{skill.castingpreeffect, "", glm::vec3(0.0f), 1.0f}});
    if (!skill.castingeffect.empty())
        a->events.push_back(
            {start, EffectEvent{skill.castingeffect, "", skill.castingeffectAddPos, 1.0f}});
    if (!skill.effectsound.empty()) a->events.push_back({start, SoundEvent{skill.effectsound}});
    if (skill.hitcheck) {
        a->events.push_back({start, SkillShot{skill.id, 0.0f}});
        // Delays add up, each counted from the shot before. With a start of 0.5 and two delays of
        // 0.2, the shots leave at 0.5, 0.7 and 0.9.
        float at = start;
        for (const SkillRepeat& r : skill.repeats) {
            at += r.delay;
            a->events.push_back({at, SkillShot{skill.id, r.angle}});
        }
    } else if (skill.effecttype == 6) {
        a->events.push_back({start, HealEvent{skill.id}});
    } else {
        a->events.push_back({start, SkillCast{skill.id}});
    }
    // run_action stops at the first event not yet due, so the list must be in time order. A stable
    // sort keeps the effect and sound ahead of a missile with the same time.
    std::stable_sort(a->events.begin(), a->events.end(),
                     [](const ActionEvent& x, const ActionEvent& y) { return x.time < y.time; });
    return a;
}

// Tests the skill kinds in turn, and the first that matches decides alone: missiles need a clear
// shot, heals need health under 70%, and only then do damage and area count.
bool skill_applies(const SkillDef& s, float d, float a_deg, bool near, bool can_shoot,
                   float health_share) {
    if (s.hitcheck) return can_shoot;
    if (s.effecttype == 6) return health_share < 0.7f;
    // A skill without damage is used only if it would do something else: stun, slow, damage over
    // time or root. A speed of 60 becomes 0.6 and counts as a slow; 100 or more is capped at 1 and
    // does not.
    if (s.mod.damage <= 0.0f)
        return near &&
               (s.castingpreeffect == "ef_stun" || std::min(s.mod.speed / 100.0f, 1.0f) < 1.0f ||
                s.mod.dot > 0.0f || s.mod.root);
    if (s.effecttype == 2) return near;
    // The target must stand in the ring between the inner and outer radius, both ends included.
    // The angle is the full cone, so 90 admits 45 degrees to either side, and 360 or more skips
    // the test.
    return s.effectareamin <= d && d <= s.effectarea &&
           (s.effectangle >= 360.0f || a_deg <= s.effectangle / 2.0f);
}

// Works down a list of choices, returning at the first that applies: idle, flinch, wait out the
// running action, skill, melee, then movement. A branch placed earlier therefore takes precedence
// over those after it.
void think_classic(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos,
                   float hp) {
    // Written as a negation so that a NaN health stops the think as well.
    if (!(hp > 0.0f)) return;
    const NpcDef& def = std::get<ClassicMind>(brain.def->mind).def;
    const Candidate* target = present_target(brain, ctx);
    // A target is kept up to 67.5 m but newly found only within 45 m, so one near the edge is not
    // gained and lost in turn. A target dropped here goes on to the nearest search; the attacker
    // is considered only when there was no target at all.
    if (target && glm::distance(target->pos, pos) >= 67.5f) {
        target = nullptr;
    } else if (!target && brain.attacker && *brain.attacker != ctx.self) {
        const Candidate* a = find_candidate(ctx.candidates, *brain.attacker);
        if (a && glm::distance(a->pos, pos) < 67.5f) target = a;
    }
    if (!target) {
        const Candidate* near = nearest_hostile(ctx.candidates, *brain.def, ctx.self, pos, 45.0f);
        // Within 12 m the NPC notices the nearest hostile even through walls; farther out it needs
        // a line of sight.
        if (near && (glm::distance(near->pos, pos) < 12.0f ||
                     line_of_sight(ctx.world.collision, pos + glm::vec3(0.0f, 1.2f, 0.0f), *near)))
            target = near;
    }
    brain.target = target ? std::optional<Entity>(target->entity) : std::nullopt;
    // Taken and zeroed on every think that gets this far, so damage suffered while busy or without
    // a target does not cause a late flinch.
    const float hurt = std::exchange(brain.hurt, 0.0f);
    if (brain.action && !brain.action->endless && brain.action->time >= brain.action->length)
        drop_action(brain);
    // A flinch does not count as busy, so a skill or blow may cut it short.
    const bool busy = brain.action && brain.action->def && brain.action->def->name != "flinch";

    if (!target) {
        brain.want_speed = 0.0f;
        // Grows by a fixed 0.1 per think without a target, not by measured time.
        brain.idle_time += 0.1f;
        if (!busy) {
            draw_random(brain);
            // The roll is drawn anew each think, so the waiting limit moves: a roll of 0.5 asks
            // for more than 6. A model without the "neglect1" clip never fidgets.
            if (brain.idle_time > 4.0f + 4.0f * brain.roll && brain.anims &&
                brain.anims->anims.count("neglect1")) {
                brain.idle_time = 0.0f;
                auto fidget = std::make_shared<ActionDef>();
                fidget->name = "fidget";
                fidget->animation = "neglect1";
                start_action(brain, animator, ctx.roster, std::move(fidget));
            }
        }
        return;
    }
    brain.idle_time = 0.0f;
    const float d = ground_distance(target->pos, pos);
    const float a_deg = facing_angle(brain.yaw, pos, target->pos);

    // Bosses never flinch, and others do so at most once in 1.5 seconds, so steady fire cannot
    // hold them still. A flinch ends the think, with no turn or attack.
    if (hurt > 0.0f && !busy && !brain.def->boss && ctx.now >= brain.next_flinch) {
        draw_random(brain);
        const char* clip = brain.roll < 0.5f ? "melee_attacked1" : "melee_attacked2";
        if (brain.anims && brain.anims->anims.count(clip)) {
            brain.next_flinch = ctx.now + 1.5f;
            auto flinch = std::make_shared<ActionDef>();
            flinch->name = "flinch";
            flinch->animation = clip;
            start_action(brain, animator, ctx.roster, std::move(flinch));
            brain.want_speed = 0.0f;
            return;
        }
    }

    // Comes before the busy check, so the NPC keeps turning to its target during an attack while
    // it stands still.
    turn_toward(brain, pos, target->pos);
    if (busy) {
        brain.want_speed = 0.0f;
        return;
    }

    const bool clear =
        line_of_sight(ctx.world.collision, pos + glm::vec3(0.0f, 1.2f, 0.0f), *target);
    const bool near = d <= 12.0f && clear;
    // Half a radian is about 28.6 degrees to either side. Missiles also need 2 to 30 m of ground
    // distance and a clear line.
    const bool can_shoot = d >= 2.0f && d <= 30.0f && a_deg < 0.5f * 180.0f / kPi && clear;
    // The divisor is held to at least 1, so a definition with no maximum health does not divide by
    // zero.
    const float health_share = hp / std::max(brain.def->max_hp, 1.0f);
    // The table's order is the priority: the first skill that is known, off cooldown and fitting
    // is used, and later ones wait for another think.
    for (const std::uint32_t id : def.skills) {
        const auto it = ctx.roster.tables.skills.find(id);
        if (it == ctx.roster.tables.skills.end()) continue;
        if (const auto cd = brain.cooldowns.find(id);
            cd != brain.cooldowns.end() && ctx.now < cd->second)
            continue;
        const SkillDef& skill = it->second;
        if (!skill_applies(skill, d, a_deg, near, can_shoot, health_share)) continue;
        // The cooldown runs from the start of the cast, not its end. The delay is in milliseconds:
        // 3000 makes the skill ready 3 seconds from now.
        brain.cooldowns[id] = ctx.now + skill.delay * 0.001f;
        start_action(brain, animator, ctx.roster, skill_action(brain, skill));
        brain.want_speed = 0.0f;
        return;
    }

    // A table range of 100 reaches 1 + 0.35 = 1.35 m on the ground. The facing limit is never
    // narrower than 25 degrees, even with a smaller view angle.
    if (d <= def.range * 0.01f + 0.35f && a_deg <= std::max(def.view_angle, 25.0f) &&
        ctx.now >= brain.next_melee) {
        const std::uint32_t step = def.agility;
        // Agility steps 1 to 5 pick entries 0 to 4 of the table; a step outside that range would
        // index past it, so it waits 1 second instead.
        brain.next_melee =
            ctx.now + (step >= 1 && step <= 5 ? ctx.roster.tables.ai_agility[step - 1] : 1.0f);
        // Without animations there is no map to search, so an empty iterator takes its place.
        // has_clip tests the pointer first, so that iterator is never compared or read.
        const auto clip = brain.anims ? brain.anims->anims.find("melee_attack")
                                      : decltype(brain.anims->anims.end()){};
        const bool has_clip = brain.anims && clip != brain.anims->anims.end();
        MeleeShot blow;
        // Bare-handed values, kept when the item is missing or is no weapon. A weapon replaces the
        // damage, and the angle only if it has one; the range always comes from the NPC's own
        // record.
        blow.damage = 10.0f;
        blow.angle = 90.0f;
        blow.range = def.range;
        const actor::ItemDef* item =
            ctx.data ? ctx.data->catalogue.item(def.weaponitem_id) : nullptr;
        if (item && item->weapon) {
            blow.damage = static_cast<float>(item->weapon->damage);
            if (item->weapon->angle) blow.angle = static_cast<float>(*item->weapon->angle);
        }
        auto action = std::make_shared<ActionDef>();
        action->name = "melee_attack";
        action->animation = "melee_attack";
        // The blow lands 45% into the clip, so a length of 1.2 gives 0.54. Without a clip the
        // length is taken as 1.
        action->events.push_back({0.45f * (has_clip ? clip->second.length : 1.0f), blow});
        start_action(brain, animator, ctx.roster, std::move(action));
        brain.want_speed = 0.0f;
        return;
    }

    if (!def.skills.empty() && def.offensetype == 2) {
        // With offense type 2, one known missile skill is enough to make the NPC stop 7 m away
        // rather than close in. If none of its skills is a missile, it goes on to the melee
        // approach below.
        for (const std::uint32_t id : def.skills) {
            const auto it = ctx.roster.tables.skills.find(id);
            if (it == ctx.roster.tables.skills.end() || !it->second.hitcheck) continue;
            if (d > 7.0f)
                run_to(brain, ctx.world, pos, target->pos, brain.def->speed);
            else
                brain.want_speed = 0.0f;
            return;
        }
    }
    // Stops at 80% of the range, well inside the reach of a blow: a range of 100 halts at 0.8 m
    // while the blow reaches 1.35 m.
    if (d <= 0.8f * def.range * 0.01f) {
        brain.want_speed = 0.0f;
        return;
    }
    run_to(brain, ctx.world, pos, target->pos, brain.def->speed);
}

// Carries out effects, sounds and summons itself by writing them to the output queues; the
// remaining kinds go to carry_out_attack.
void carry_out(Brain& brain, const ActionEvent& event, ThinkContext& ctx, glm::vec3 pos) {
    const NpcStats& stats = *brain.def;
    const glm::vec3 forward = forward_of(brain.yaw);
    if (const auto* e = std::get_if<EffectEvent>(&event.kind)) {
        glm::vec3 base = pos;
        if (!e->posparts.empty()) {
            // The numbers index brain.bones. A named bone without a valid position falls back to a
            // point at 60% of the body height; any other non-empty name uses that point moved
            // forward by the NPC's radius. An empty name keeps the NPC's own position.
            const int bone = e->posparts == "lhand"   ? 0
                             : e->posparts == "rhand" ? 1
                             : e->posparts == "head"  ? 2
                                                      : -1;
            const glm::vec3 body = pos + glm::vec3(0.0f, 0.6f * stats.height, 0.0f);
            base = bone >= 0 ? (brain.bones[bone].valid ? brain.bones[bone].pos : body)
                             : body + stats.radius * forward;
        }
        // The table's axes are reordered: x is forward, y sideways and z up. At scale 1, (100, 0,
        // 50) becomes 1 m forward and 0.5 m up, then turns with the NPC.
        const glm::vec3 offset =
            game::yaw_rotation(brain.yaw) *
            (glm::vec3(e->posmod.y, e->posmod.z, -e->posmod.x) * 0.01f * stats.scale);
        engine::Transform t = engine::Transform::from_translation(base + offset);
        t.rotation = game::yaw_rotation(brain.yaw);
        // An NPC scaled below 1 does not shrink its effects, although its offsets above do shrink.
        t.scale = glm::vec3(std::max(stats.scale, 1.0f) * e->scale);
        ctx.out.vfx.write(combat::Model{t, e->mesh});
    } else if (const auto* s = std::get_if<SoundEvent>(&event.kind)) {
        ctx.out.sound_at(s->sound, pos + glm::vec3(0.0f, 1.0f, 0.0f));
    } else if (const auto* m = std::get_if<SummonEvent>(&event.kind)) {
        Summon s;
        s.npc = m->name;
        s.drop_table = m->drop;
        s.pos = pos + forward_of(brain.yaw - m->angle * kPi / 180.0f) * (m->range * 0.01f);
        s.yaw = brain.yaw;
        s.hp_scale = 1.0f;
        s.route = m->route;
        // The summoned NPC takes over the summoner's team and group, which is_hostile compares.
        s.team = stats.team;
        s.group = stats.group;
        s.boss = false;
        s.summoner = ctx.self;
        ctx.out.summon.write(std::move(s));
    } else {
        carry_out_attack(brain, event, ctx, pos);
    }
}

}  // namespace

// Returns null when the entity is not listed. The pointer leads into `list`, so do not keep it
// past a change to that list.
const Candidate* find_candidate(const std::vector<Candidate>& list, Entity e) {
    for (const Candidate& c : list)
        if (c.entity == e) return &c;
    return nullptr;
}

// Protected candidates are never hostile, and those of team 255 are unless they are structures. An
// NPC outside team 2 is hostile to all other teams. For an NPC of team 2 in group 7, a team 2
// candidate in group 7 is hostile, one in group 8 is not, and candidates of other teams are.
bool is_hostile(const NpcStats& stats, const Candidate& c) {
    if (c.is_protected) return false;
    if (c.team == 255) return !c.structure;
    if (stats.team != 2) return c.team != stats.team;
    return !(c.team == 2 && c.group != stats.group);
}

// Range is measured in three dimensions with its limit included, and the optional height limit
// works both up and down. On equal distances the earlier candidate wins.
const Candidate* nearest_hostile(const std::vector<Candidate>& list, const NpcStats& stats,
                                 Entity self, glm::vec3 pos, float range,
                                 std::optional<float> height) {
    const Candidate* best = nullptr;
    float best_d = 0.0f;
    for (const Candidate& c : list) {
        // A Duel NPC counts its own team as hostile: it must still never pick itself.
        if (c.entity == self || !is_hostile(stats, c)) continue;
        if (height && std::fabs(c.pos.y - pos.y) > *height) continue;
        const float d = glm::distance(c.pos, pos);
        if (d > range) continue;
        if (!best || d < best_d) {
            best = &c;
            best_d = d;
        }
    }
    return best;
}

glm::vec3 aim_point(const Candidate& c) {
    return c.pos + glm::vec3(0.0f, std::min(0.67f * c.hit_height, 1.2f), 0.0f);
}

bool line_of_sight(const col::MapCollision& collision, glm::vec3 eye, const Candidate& c) {
    const glm::vec3 aim = aim_point(c);
    const float length = glm::distance(aim, eye);
    const std::optional<col::RayHit> hit = col::raycast(collision, eye, aim - eye, length);
    // A surface within the last 0.3 m before the aim point does not hide the target, so the wall
    // or ground it touches does not block sight.
    return !hit || hit->distance >= length - 0.3f;
}

float groggy_recovery(const Brain& brain) {
    const FsmMind* fsm = fsm_of(brain);
    return fsm ? fsm->groggy_recovery : 0.0f;
}

// Shared by state machine deaths and any other caller. The running action is dropped first so that
// its pending events cannot fire, and both speeds are zeroed before the death clip plays.
void start_death(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos) {
    brain.dead = 0.0f;
    drop_action(brain);
    brain.speed = 0.0f;
    brain.want_speed = 0.0f;
    std::string clip = "die";
    if (brain.anims && brain.anims->anims.count("die2")) {
        draw_random(brain);
        // With both clips present a fresh roll picks one; without "die2" the name stays "die" and
        // nothing is drawn.
        clip = brain.roll >= 0.5f ? "die" : "die2";
    }
    play_animation(brain, animator, ctx.roster, clip, 0.05f, true);
    // Only state machine NPCs sound their death here. A non-null FsmMind also proves that
    // brain.def is set, which the log line below has to check for itself.
    if (fsm_of(brain)) ctx.out.sound_at(brain.def->die_sound, pos + glm::vec3(0.0f, 1.0f, 0.0f));
    engine::info("", "t=", time_text(ctx.now),
                 " npc: ", log_text(brain.def ? brain.def->name : std::string()), " dies (", clip,
                 ")");
}

void think(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos,
           const game::Vitals& vitals) {
    if (!brain.def) return;
    if (fsm_of(brain))
        think_fsm(brain, animator, ctx, pos, vitals.hp);
    else
        think_classic(brain, animator, ctx, pos, vitals.hp);
}

// Carries out the movement half of a state's func list against the target that think_fsm last
// chose. Table NPCs and dead ones are left alone.
void frame_functions(Brain& brain, ThinkContext& ctx, glm::vec3 pos) {
    const FsmMind* fsm = fsm_of(brain);
    if (!fsm || brain.dead) return;
    // Cleared on every call, so movement lasts only as long as the current state still lists a
    // function that asks for it.
    brain.want_speed = 0.0f;
    brain.turning = false;
    const Candidate* target = present_target(brain, ctx);
    for (const FsmFunc& f : fsm->fsm->states[brain.state].func) {
        switch (f.kind) {
            case Func::RotateToTarget:
                if (target) turn_toward(brain, pos, target->pos);
                break;
            case Func::FaceToTarget:
                if (target) face(brain, pos, target->pos);
                break;
            case Func::RunWaypoints:
                if (target) run_to(brain, ctx.world, pos, target->pos, brain.def->speed);
                break;
            case Func::RunWaypointsAlongRoute:
                follow_route(brain, ctx.world, pos);
                break;
            case Func::RunAlongTargetOrbital:
                if (target) orbit(brain, pos, target->pos, f.arg * 0.01f);
                break;
            case Func::SpeedAccel:
                // Centimetres to metres: an argument of 500 sets 5.
                brain.accel = f.arg * 0.01f;
                break;
            default:
                break;
        }
    }
}

void run_action(Brain& brain, anim::Animator* animator, ThinkContext& ctx, glm::vec3 pos,
                bool has_dead) {
    (void)animator;
    if (!brain.action || !brain.action->def) return;
    ActionRun& run = *brain.action;
    run.time += ctx.dt;
    const ActionRef def = run.def;  // the event may replace the action
    // Every event now due fires in this one call: if the time goes from 0.09 to 0.13, events at
    // 0.10 and 0.12 both run. brain.action is tested again each round because an event may have
    // ended the action.
    while (brain.action && run.next_event < def->events.size() &&
           def->events[run.next_event].time <= run.time) {
        // The index moves on before the event is carried out, so a skipped event is not met again.
        const ActionEvent& e = def->events[run.next_event++];
        const bool shows = std::holds_alternative<EffectEvent>(e.kind) ||
                           std::holds_alternative<SoundEvent>(e.kind);
        // A dead NPC still plays the effects and sounds of its action but no longer hits, shoots,
        // heals or summons.
        if (has_dead && !shows) continue;
        carry_out(brain, e, ctx, pos);
    }
}

}  // namespace vorl::npc
