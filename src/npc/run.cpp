// The NPC frame: root motion, bones, the start of a death, animation sound events, a think ten
// times a second, the running action and the move, then the locomotion clip.
#include <cmath>

#include "game/trace.hpp"
#include "npc/detail/systems.hpp"
#include "npc/detail/think.hpp"

namespace vorl::npc {

namespace {

constexpr float kThinkPeriod = 0.1f;

// Null means the candidate isn't an NPC, and so not a structure either.
bool is_structure(const game::Npc* npc) {
    if (!npc) return false;
    const std::string& k = npc->kind;
    return k == "radar" || k == "guardian" || k == "barricade" || k == "honor_item";
}

}  // namespace

// Heals reach the same team only, and within team 2 the same group too. The radius is inclusive
// and the result is capped: 90 of 100 hp healed by 25 gives 100. An hp already at or above the
// maximum is left as it is.
void take_heals(const NpcStats& stats, glm::vec3 pos, game::Vitals& vitals,
                const std::vector<HealRequest>& heals) {
    for (const HealRequest& h : heals) {
        if (stats.team != h.team || (h.team == 2 && stats.group != h.group)) continue;
        if (glm::distance(pos, h.centre) > h.radius) continue;
        if (vitals.hp < vitals.max_hp) vitals.hp = std::min(vitals.hp + h.amount, vitals.max_hp);
    }
}

std::string time_text(float seconds) {
    return game::fixed(seconds, 2);
}

// A snapshot taken once per frame, before any NPC moves, so each NPC judges the same positions
// whatever its turn in the loop. An entity without a team keeps Candidate's default of 255, and
// one without a shape gets the default hit shape.
std::vector<Candidate> collect_candidates(TargetQuery& targets) {
    std::vector<Candidate> out;
    for (auto [e, place, team, guarding, prot, shape, npc] : targets) {
        Candidate c;
        c.entity = e;
        c.pos = place.translation();
        c.facing = place.forward();
        const game::HitShape hs = shape ? *shape : game::kDefaultHitShape;
        c.hit_radius = hs.radius;
        c.hit_height = hs.height;
        if (team) {
            c.team = static_cast<std::uint8_t>(team->kind);
            c.group = team->number;
        }
        c.guarding = guarding;
        c.is_protected = prot;
        c.structure = is_structure(npc);
        out.push_back(c);
    }
    return out;
}

void run(Res<engine::Time<>> time, Res<Roster> roster, Res<actor::ActorData> data,
         Res<col::MapCollision> collision, OptRes<nav::Nav> nav, Out out, Commands commands,
         NpcQuery npcs, TargetQuery targets, Query<const GlobalTransform&> bones,
         Query<anim::Animator&> animators, Query<const Summoned&, Without<game::Dead>> summoned) {
    // A long frame counts as 0.05 s at most, which bounds how far an NPC moves in one step. The
    // clock in now isn't capped: after a 0.2 s frame it is 0.2 s on, while the brain's timers
    // gained 0.05 s.
    const float dt = std::min(time->delta_secs(), 0.05f);
    const float now = time->elapsed_secs();
    const auto summons = count_summons(summoned);
    const std::vector<Candidate> candidates = collect_candidates(targets);
    const MoveWorld world{*collision, nav ? nav.get() : nullptr, now};
    std::vector<HealRequest> heals;

    for (auto [entity, brain_mut, place_mut, vitals_mut, has_dead] : npcs) {
        Brain& brain = brain_mut.get_mut();
        Transform& place = place_mut.get_mut();
        const glm::vec3 pos = place.translation;
        auto animator_item = animators.get(brain.model);
        anim::Animator* animator = animator_item ? &animator_item.get_mut() : nullptr;

        // Root motion: model units along the model's axes, half a turn from the NPC's.
        glm::vec3 root_motion(0.0f);
        if (animator) {
            // Taken and zeroed together, so the same stretch of root motion isn't applied twice.
            const glm::vec3 local = animator->root_motion;
            animator->root_motion = glm::vec3(0.0f);
            const float scale = (brain.def ? brain.def->scale : 1.0f) * model::kUnitScale;
            // The vertical part is dropped: height belongs to gravity and the capsule move.
            root_motion = glm::vec3(-local.x, 0.0f, -local.z) * scale;
        }
        // Reset every frame, so a bone whose entity or transform is gone reads as invalid instead
        // of keeping an old position.
        for (std::size_t i = 0; i < 3; ++i) {
            brain.bones[i] = Bone{};
            if (!brain.bone_entities[i]) continue;
            if (auto g = bones.get(*brain.bone_entities[i]))
                brain.bones[i] = Bone{true, g->translation()};
        }

        ThinkContext ctx{*roster, world, candidates, summons, out,    commands,
                         entity,  now,   dt,         &heals,  &*data, has_dead};
        const bool classic = brain.def && std::holds_alternative<ClassicMind>(brain.def->mind);
        // A table NPC starts dying on the first frame it is seen dead; the others wait until more
        // than 1.5 s have added up. Once brain.dead is set, this block is skipped.
        if (has_dead && !brain.dead) {
            brain.dead_seen_time += dt;
            if (classic || brain.dead_seen_time > 1.5f) start_death(brain, animator, ctx, pos);
        }

        brain.think_clock += dt;
        brain.repath_timer -= dt;
        brain.anim_time += dt;
        // Wraps only after all events have played, so one near the clip's end isn't lost.
        // Subtracting keeps the overshoot: 1.03 s into a 1 s clip goes on at 0.03 s.
        if (brain.event_index >= brain.anim_events.size() && brain.anim_length > 0.0f &&
            brain.anim_time >= brain.anim_length) {
            brain.anim_time -= brain.anim_length;
            brain.event_index = 0;
        }
        // A loop, since one frame can pass several events; each plays once, in list order, 1 m
        // above the feet.
        while (brain.event_index < brain.anim_events.size() &&
               brain.anim_time >= brain.anim_events[brain.event_index].time) {
            const AnimSound& e = brain.anim_events[brain.event_index];
            out.sound_at(e.sound, pos + glm::vec3(0.0f, 1.0f, 0.0f));
            engine::debug("", "t=", time_text(now), " npc: ", log_text(brain.def->name), " ",
                          log_text(brain.anim), " frame ", game::fixed(e.time * 30.0f, 1),
                          " sound ", log_text(e.sound));
            ++brain.event_index;
        }

        // A hold stops thinking and actions, but the timers above and the move below carry on.
        const bool held = !has_dead && now < brain.hold_until;
        if (!brain.dead && !held) {
            if (!classic) brain.groggy = std::max(brain.groggy - dt * groggy_recovery(brain), 0.0f);
            if (brain.think_clock >= kThinkPeriod) {
                // Keeps the remainder so that the average rate holds: at 0.04 s a frame, the think
                // comes at 0.12 and leaves 0.02.
                brain.think_clock -= kThinkPeriod;
                think(brain, animator, ctx, pos, vitals_mut.get());
            }
            frame_functions(brain, ctx, pos);
            run_action(brain, animator, ctx, pos, has_dead);
        } else if (brain.dead) {
            *brain.dead += dt;
        }

        // Comes after the think and the action, whose wishes it carries out this same frame. Dead
        // and held NPCs pass through too, so they still fall and slide.
        move(brain, place, *collision, dt, has_dead, root_motion);

        // Judged by the speed move() has just settled, not the wanted one. A running action keeps
        // its own clip.
        if (!brain.dead && !has_dead && !brain.action)
            play_animation(brain, animator, *roster, brain.speed > 0.3f ? "run" : "idle", 0.15f,
                           false);
    }

    // Heals of the frame: NPCs only, of the healer's side, within the radius; the healer too.
    if (heals.empty()) return;
    // A second pass, so a heal also reaches NPCs that had their turn before the healer.
    for (auto [entity, brain_mut, place_mut, vitals_mut, has_dead] : npcs) {
        (void)entity;
        const Brain& brain = brain_mut.get();
        if (has_dead || !brain.def) continue;
        // Healing works on a copy, and vitals are written only when hp really changed.
        game::Vitals before = vitals_mut.get();
        take_heals(*brain.def, place_mut.get().translation, before, heals);
        if (before.hp != vitals_mut.get().hp) vitals_mut.get_mut().hp = before.hp;
    }
}

}  // namespace vorl::npc
