// The character driver's weapons, actions and reactions: the weapon in hand, switching with its
// cancels, action clips asked for by other systems, stun and flinch, the timed states, emotes,
// reloading, firing and the halved hit capsule.
#include <algorithm>
#include <cmath>

#include "actor/detail/drive.hpp"
#include "game/trace.hpp"

namespace vorl::actor::detail {

namespace {

// Runs the weapon and action side of one character for a frame, on a Drive with the frame's data
// and outputs and a Body with the character's own parts. The actor holds one state at a time:
// switching, requests, stun, reloading and emotes replace it, and state_timers counts it down and
// frees it. weapon_and_aim rebuilds b.weapon from the catalogue, and the lunge, reload and firing
// code relies on that. Times kept on the actor, such as the last shot or a cancel, are compared
// with d.frame.now to allow or name later moves.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kDegrees = 57.29577951f;

bool is_emote(std::string_view clip) {
    return clip == "bow" || clip == "cry" || clip == "wave" || clip == "taunt" || clip == "laugh" ||
           clip == "dance";
}

// The bound is exclusive: with a window of 0.5, a time 0.5 s ago no longer counts. A time dated
// ahead of now does count.
bool recent(float now, float then, float window) {
    return now - then < window;
}

// A slot past the end, as in an empty loadout, gives item 0 instead of reading out of range.
std::uint32_t item_in(const game::Loadout& loadout, std::size_t slot) {
    return slot < loadout.weapons.size() ? loadout.weapons[slot].item : 0;
}

// A second tap of direction k arriving now: pressed, not held last frame, the last tap recent.
bool second_tap(const Body& b, float now, int k) {
    return actor::second_tap(b.actor, b.move, now, k);
}

// Goes through two tables: slot_models turns the slot into a group, and each group of
// weapon_models lists its entities. All groups are visited, so the old weapon is hidden in the
// same pass. A model without a Visibility gets one through the commands.
void show_slot_models(Drive& d, Body& b, std::size_t slot) {
    const Actor& a = b.actor;
    const std::size_t shown = slot < a.slot_models.size() ? a.slot_models[slot] : kNoSlot;
    for (std::size_t g = 0; g < a.weapon_models.size(); ++g) {
        const engine::Visibility v =
            g == shown ? engine::Visibility::Inherited : engine::Visibility::Hidden;
        for (Entity model : a.weapon_models[g]) {
            if (auto vis = d.weapon_models.get(model))
                vis.set_if_neq(v);
            else
                d.commands.entity(model).insert(v);
        }
    }
}

// For states that end in state_timers. Cancels elsewhere in these functions assign Free directly
// and leave state_ended alone.
void end_state(Body& b) {
    b.actor.state = states::Free{};
    b.state_ended = true;
}

// Phase 0 is the throw, 1 the rest of the flight, 2 lying after the landing and 3 getting up. The
// time restarts at each change of phase, so every limit below counts from the start of its own
// phase.
void blast_timer(Drive& d, Body& b, states::Blast& blast) {
    const bool grounded = b.actor.grounded;
    blast.time += d.frame.dt;
    auto land = [&] {
        blast.phase = 2;
        blast.time = 0.0f;
        d.sounds.write({b.entity, game::sound::Cue{"man_jump"}});
    };
    switch (blast.phase) {
        case 0:
            // Ground contact counts only after 0.1 s; otherwise a character still on the floor at
            // launch would land at once.
            if (!grounded) {
                const float thrown =
                    clip_length(d, b, blast.dagger ? "blast_dagger" : "blast", 0.5f);
                if (blast.time >= thrown) {
                    blast.phase = 1;
                    blast.time = 0.0f;
                }
            } else if (blast.time > 0.1f) {
                land();
            }
            break;
        case 1:
            if (grounded) land();
            break;
        case 2: {
            const Clip* drop = clip_of(d, b, blast.dagger ? "blast_drop_dagger" : "blast_drop");
            // Lies for the clip and 0.35 s more. Without a clip, 0.85 s stands for a clip of 0.5
            // s.
            if (blast.time >= (drop ? drop->seconds + 0.35f : 0.85f)) {
                blast.phase = 3;
                blast.time = 0.0f;
            }
            break;
        }
        default:
            if (blast.time >= clip_length(d, b, "blast_stand", 0.5f)) end_state(b);
            break;
    }
}

void fire_traces(Drive& d, Body& b, std::size_t slot) {
    Actor& a = b.actor;
    const float now = d.frame.now;
    if (recent(now, a.reload_cancel_time, 1.5f)) {
        a.reload_cancel_time = kNever;
        tech(d, b, "reload shot");
    } else if (recent(now, a.switch_cancel_time, 1.5f)) {
        a.switch_cancel_time = kNever;
        tech(d, b, "slash shot");
    } else if (recent(now, a.launch_cancel_time, 1.5f)) {
        a.launch_cancel_time = kNever;
        tech(d, b, "insta-kill shot");
    } else if (a.last_shot_slot != kNoSlot && slot != a.last_shot_slot &&
               recent(now, a.last_shot_time, 0.6f)) {
        tech(d, b, "swapshot",
             engine::str(" (slot ", slot, " fired ", game::fixed(now - a.last_shot_time, 2),
                         " s after slot ", a.last_shot_slot, ")"));
    }
}

}  // namespace

// An unknown item or one that is no weapon returns early with armed unset and the caller's motion,
// though def may still point to the item.
WeaponStats weapon_stats(const ItemCatalogue& catalogue, std::uint32_t item,
                         std::uint32_t fallback_motion) {
    WeaponStats w;
    w.item = item;
    w.def = catalogue.item(item);
    w.motion = fallback_motion;
    if (!w.def || !w.def->weapon) return w;
    const WeaponDef& def = *w.def->weapon;
    const WeaponKind kind = def.kind;
    w.armed = true;
    w.motion = motion_type_of(kind);
    // The delay is in milliseconds: 250 gives 0.25 s.
    w.interval = static_cast<float>(def.delay) / 1000.0f;
    w.reload = def.reloadtime ? static_cast<float>(*def.reloadtime) : 4.0f;
    w.magazine = def.magazine;
    w.reserve = full_rounds(def).reserve;
    w.melee = is_melee(kind);
    // A percentage: 85 gives 0.85 of the run speed. Without a limit, melee weapons run at full
    // speed and the others at 0.9.
    w.speed = def.limitspeed ? static_cast<float>(*def.limitspeed) / 100.0f : w.melee ? 1.0f : 0.9f;
    // These kinds fire for as long as the trigger is held; the others need a fresh press for each
    // shot.
    w.automatic = kind == WeaponKind::Smg || kind == WeaponKind::SmgX2 ||
                  kind == WeaponKind::MachineGun || kind == WeaponKind::Rifle;
    w.wall_moves = !def.limitwall;
    w.dagger = kind == WeaponKind::Dagger;
    return w;
}

// The view points into the catalogue's own string, so it must not outlive the item.
std::string_view item_name(const WeaponStats& weapon) {
    return weapon.def && weapon.def->display_name ? std::string_view(*weapon.def->display_name)
                                                  : std::string_view("?");
}

// Only writes a log line. The effect of a technique is made by its caller.
void tech(const Drive& d, const Body& b, std::string_view what, std::string_view rest) {
    engine::debug("actor", stamp(d.frame.now), " tech: ", what, " ", b.name, rest);
}

// Works in two steps. First the intent may set the loadout's current slot, if the state allows it;
// then any difference from last_slot is carried out, whoever made it. The cancels of a slash or
// launch need switch_requested, so a slot changed by other means does not earn them.
void weapon_switch(Drive& d, Body& b) {
    Actor& a = b.actor;
    const float now = d.frame.now;
    const game::Intent& in = b.in();
    auto* action = as<states::Action>(a.state);
    const bool air_slash = action && !a.grounded && is_slash(action->clip);
    // The launch may be cut only from its cancel time on.
    const bool launch_recovery =
        action && action->clip == "uppercut" && action->time >= action->cancel;

    if (b.alive() && in.switch_to && *in.switch_to < b.loadout.get().weapons.size() &&
        (is<states::Free>(a.state) || is<states::Dash>(a.state) || is<states::Reload>(a.state) ||
         air_slash || launch_recovery)) {
        b.loadout->current = *in.switch_to;
        b.switch_requested = true;
    }
    const std::size_t slot = b.loadout.get().current;
    if (slot == a.last_slot) return;

    bool draw_delay = true;
    std::string cancelled;
    // The three cancels differ in the draw delay: an air slash drops it, a launch recovery keeps
    // it, and a reload drops it only if it began soon after a shot.
    if (air_slash && b.switch_requested) {
        a.state = states::Free{};
        draw_delay = false;
        a.switch_cancel_time = now;
        tech(d, b, "switch cancel", " (air slash)");
    } else if (launch_recovery && b.switch_requested) {
        a.state = states::Free{};
        a.launch_cancel_time = now;
        tech(d, b, "insta-kill", " (switch cancels the launch recovery)");
    } else if (is<states::Reload>(a.state)) {
        a.state = states::Free{};
        const game::Loadout& lo = b.loadout.get();
        // The loadout already names the new slot, so the interrupted weapon is looked up through
        // last_slot.
        const WeaponStats old = weapon_stats(d.data.catalogue, item_in(lo, a.last_slot), 0);
        const std::uint32_t left =
            a.last_slot < lo.weapons.size() ? lo.weapons[a.last_slot].loaded : 0;
        cancelled = engine::str(" (reload cancelled, mag ", left, "/", old.magazine, ")");
        if (a.reload_quick) {
            draw_delay = false;
            a.reload_cancel_time = now;
            tech(d, b, "reload cancel", " (no draw delay)");
        }
    }

    const WeaponStats next =
        weapon_stats(d.data.catalogue, item_in(b.loadout.get(), slot), a.clip.motion);
    engine::info("actor", stamp(now), " switch: ", item_name(next), " slot ",
                 a.last_slot == kNoSlot ? std::string("-") : std::to_string(a.last_slot), " -> ",
                 slot, " (run x", game::fixed(next.speed, 2), ", wall moves ",
                 next.wall_moves ? "on" : "off", ")", cancelled);
    show_slot_models(d, b, slot);
    a.last_slot = slot;
    a.clip_dirty = true;
    a.drawn = true;
    a.fired = false;
    // The max keeps a fire interval that outlasts the draw, so switching away and back does not
    // shorten it. A cancel without draw delay sets now and drops what was left of the interval.
    if (slot < a.ready_at.size())
        a.ready_at[slot] = draw_delay ? std::max(a.ready_at[slot], now + kDrawDelay) : now;
}

void weapon_and_aim(Drive& d, Body& b) {
    const game::Loadout& lo = b.loadout.get();
    const std::uint32_t item = item_in(lo, lo.current);
    b.weapon = weapon_stats(d.data.catalogue, item, b.actor.clip.motion);
    // The set remembers pairs of character and item, so each pair is warned about once and not
    // every frame.
    if (!b.weapon.armed && d.warned.insert({b.entity, item}).second)
        engine::warn("actor", b.name, ": item ", item,
                     " is not a weapon; the character is unarmed");
    // A reload clip overrides the catalogue's reload time, so the timer matches the animation.
    if (const Clip* reload = clip_of(d, b, "reload")) b.weapon.reload = reload->seconds;

    const game::Intent& in = b.in();
    // Pitch acts first, about the x axis, then yaw. The x axis is untouched by pitch, so the
    // sideways offset of 0.35 below does not move when the character looks up or down.
    b.aim = yaw_rotation(in.yaw) * glm::angleAxis(in.pitch, glm::vec3(1.0f, 0.0f, 0.0f));
    b.fire_dir = b.aim * glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 feet = b.place.translation;
    if (b.player || b.remote)
        b.fire_origin = feet + glm::vec3(0.0f, 1.75f, 0.0f) + 0.35f * (b.aim * glm::vec3(1, 0, 0));
    else
        b.fire_origin = feet + glm::vec3(0.0f, 1.55f, 0.0f);
}

// Dead or blasted characters ignore requests, and so does a character without the requested clip;
// the state then stays as it was.
void action_requests(Drive& d, Body& b) {
    Actor& a = b.actor;
    if (!b.alive() || is<states::Blast>(a.state)) return;
    const game::ActionRequest* request = nullptr;
    // There is no early exit, so the last request for this character wins.
    for (const game::ActionRequest& r : d.frame.requests)
        if (r.actor == b.entity) request = &r;
    if (!request) return;
    const Clip* clip = clip_of(d, b, request->clip);
    if (!clip) return;
    const float now = d.frame.now;
    // The floor keeps the division below from zero: a 2 s clip asked for at speed 0 lasts 40 s.
    const float speed = std::max(request->speed, 0.05f);
    const float yaw = b.in().yaw;

    a.lunge = false;
    // The lunge takes its direction from the first that applies: the velocity of a running dash, a
    // dash press with the move direction, or a second tap. Without any of them the uppercut plays
    // without a lunge.
    if (b.weapon.dagger && request->clip == "uppercut") {
        std::optional<glm::vec3> lunge;
        if (is<states::Dash>(a.state)) {
            lunge = glm::vec3(a.velocity.x, 0.0f, a.velocity.z);
        } else {
            std::optional<int> k;
            if (b.in().dash && !a.dash_latch) {
                k = dominant_direction(b.move);
            } else {
                for (int i = 0; i < 4 && !k; ++i)
                    if (second_tap(b, now, i)) k = i;
            }
            if (k) lunge = direction_of(*k, yaw) * kDashSpeed;
        }
        if (lunge) {
            a.lunge = true;
            a.lunge_velocity = lunge;
            const float speed_now = glm::length(*lunge);
            // Rounding can push the dot product slightly past 1, where acos gives NaN, hence the
            // clamp. A standstill has no direction and counts as 0 degrees.
            const float off =
                speed_now > 0.0f
                    ? std::acos(
                          std::clamp(glm::dot(*lunge / speed_now, forward_of(yaw)), -1.0f, 1.0f)) *
                          kDegrees
                    : 0.0f;
            tech(d, b, "extended lunge",
                 engine::str(" slides at ", game::fixed(speed_now, 1), " m/s (facing ",
                             game::fixed(off, 0), " deg off)"));
        }
    }

    if (is_slash(request->clip)) {
        if (is<states::Dash>(a.state)) {
            a.air_dash_used = false;
            // Only the horizontal speed is cut, and its direction stays: with a limit of 5, (6, 8)
            // becomes (3, 4).
            const float limit = kRunSpeed * b.weapon.speed;
            const glm::vec2 h(a.velocity.x, a.velocity.z);
            if (glm::length(h) > limit) {
                const glm::vec2 cut = glm::normalize(h) * limit;
                a.velocity.x = cut.x;
                a.velocity.z = cut.y;
            }
            tech(d, b, "dash cancel", " (slash out of a dash, dash again)");
        } else {
            // The actor is in one state only, so at most one of the three lines below sets the
            // wall.
            std::optional<glm::vec3> wall;
            if (const auto* kick = as<states::Kick>(a.state)) wall = kick->normal;
            if (const auto* run = as<states::WallRun>(a.state)) wall = run->normal;
            if (const auto* hang = as<states::Hang>(a.state)) wall = hang->normal;
            if (wall) {
                // Dated ahead, so that a wall kick stays possible for 0.5 s.
                a.wall_contact = WallContact{*wall, now + 0.35f};
                a.velocity.x = -0.5f * wall->x;
                a.velocity.z = -0.5f * wall->z;
                tech(d, b, "wall slash cancel");
            }
        }
        // Works while falling or rising at up to 4, and once until gravity_cancel_used is cleared.
        if (!a.grounded && !a.gravity_cancel_used && a.velocity.y <= 4.0f) {
            a.hover = 0.25f;
            a.gravity_cancel_used = true;
            a.velocity.y = 0.0f;
            tech(d, b, "gravity cancel", " (air slash holds altitude)");
        }
    }

    states::Action action;
    // A looping clip has no end of its own. Others scale with speed: 1.2 s at speed 1.5 lasts 0.8
    // s.
    action.length = clip->looping == LoopMode::Loop ? kInfinity : clip->seconds / speed;
    action.speed = speed;
    action.cancel = request->cancel;
    action.clip = request->clip;
    // Limited before the cast, since 300 narrowed to 8 bits would turn into 44 instead of 2.
    action.move_mode = static_cast<std::uint8_t>(std::min<std::uint32_t>(request->move_mode, 2));
    action.move_factor = request->move_factor;
    // Assigned last, because the tests above read the state that this action interrupts.
    a.state = action;
    a.clip_dirty = true;
}

void stun_and_flinch(Drive& d, Body& b) {
    Actor& a = b.actor;
    const bool stunned = b.status && b.status->stun_left > 0.0f;
    const auto* action = as<states::Action>(a.state);
    const bool in_stun = action && action->clip == "stun";
    if (b.alive() && stunned && !is<states::Blast>(a.state) && !in_stun) {
        if (clip_of(d, b, "stun")) {
            states::Action stun;
            stun.time = d.frame.dt;
            // With no end in time, state_timers cannot finish the stun; the branch below does so
            // once stun_left runs out.
            stun.length = kInfinity;
            stun.cancel = kInfinity;
            stun.clip = "stun";
            a.state = stun;
            a.clip_dirty = true;
        }
    } else if (in_stun && !stunned) {
        a.state = states::Free{};
    }

    // Only a free character flinches, so a hit does not disturb an action, a dash or a reload.
    if (!b.alive() || !is<states::Free>(a.state)) return;
    for (const auto& [target, item] : d.frame.hits) {
        if (target != b.entity) continue;
        const ItemDef* def = d.data.catalogue.item(item);
        const bool blade = def && def->weapon && is_melee(def->weapon->kind);
        // Only the first hit on this character is looked at, so a blade listed first hides a
        // bullet after it. An item missing from the catalogue counts as no blade and causes a
        // flinch.
        if (!blade) {
            a.overlay_next = a.flinch_toggle ? "damage2" : "damage";
            a.flinch_toggle = !a.flinch_toggle;
        }
        break;
    }
}

void state_timers(Drive& d, Body& b) {
    Actor& a = b.actor;
    const float dt = d.frame.dt;
    const float now = d.frame.now;
    const std::optional<WallContact>& wall = a.wall_contact;
    // Without a contact the age is infinite, so the wall counts as lost.
    auto wall_age = [&] { return wall ? now - wall->time : kInfinity; };

    if (auto* dash = as<states::Dash>(a.state)) {
        dash->left -= dt;
        if (dash->left <= 0.0f) end_state(b);
    } else if (auto* kick = as<states::Kick>(a.state)) {
        kick->left -= dt;
        // Ground ends a kick only when the wall contact is over 0.1 s old, so a kick made from
        // near the floor is not ended at its start.
        const bool settled = a.grounded && (wall ? wall_age() > 0.1f : now > 0.1f);
        if (kick->left <= 0.0f || settled) end_state(b);
    } else if (auto* run = as<states::WallRun>(a.state)) {
        run->left -= dt;
        // Letting go of forward ends the run only while time is left; losing the wall or touching
        // the ground ends it at any moment.
        if (wall_age() > kWallTouch || a.grounded || (b.move.y < 0.2f && run->left > 0.0f))
            end_state(b);
    } else if (is<states::Hang>(a.state)) {
        const bool time_up = now - a.hang_start > 1.2f;
        if (!(wall_age() <= kWallTouch) || a.grounded || time_up || !b.in().guard) {
            engine::debug("actor", stamp(now), " hang end ", b.name,
                          " y=", game::fixed(b.place.translation.y, 2),
                          time_up ? " (time up)" : "");
            end_state(b);
        }
    } else if (auto* action = as<states::Action>(a.state)) {
        action->time += dt;
        // Movement cuts an emote short after its cancel time; other actions run to their full
        // length here.
        if (action->time >= action->cancel && glm::length(b.move) > 0.5f && is_emote(action->clip))
            end_state(b);
        else if (action->time >= action->length)
            end_state(b);
    } else if (auto* reload = as<states::Reload>(a.state)) {
        reload->left -= dt;
        if (reload->left <= 0.0f) {
            const game::Loadout& lo = b.loadout.get();
            if (lo.current < lo.weapons.size()) {
                game::Weapon& w = b.loadout->weapons[lo.current];
                // The comparison keeps the unsigned subtraction from wrapping. With a magazine of
                // 12, 5 loaded and 4 in reserve, room is 7 and take is 4, leaving 9 loaded and
                // none in reserve.
                const std::uint32_t room =
                    b.weapon.magazine > w.loaded ? b.weapon.magazine - w.loaded : 0;
                const std::uint32_t take = std::min(w.reserve, room);
                w.loaded += take;
                w.reserve -= take;
                engine::info("actor", stamp(now), " reload done: ", item_name(b.weapon), " mag ",
                             w.loaded);
            }
            end_state(b);
        }
    } else if (auto* blast = as<states::Blast>(a.state)) {
        blast_timer(d, b, *blast);
    }
}

// Moves no rounds; that happens when the timer runs out in state_timers, so a cancelled reload
// leaves the ammunition as it was.
void start_reload(Drive& d, Body& b) {
    Actor& a = b.actor;
    const float now = d.frame.now;
    a.state = states::Reload{b.weapon.reload};
    // A reload begun within 0.5 s of the last shot lets weapon_switch skip the draw delay.
    a.reload_quick = recent(now, a.last_shot_time, 0.5f);
    const game::Loadout& lo = b.loadout.get();
    const game::Weapon w = lo.current < lo.weapons.size() ? lo.weapons[lo.current] : game::Weapon{};
    engine::info("actor", stamp(now), " reload: ", item_name(b.weapon), " item ", b.weapon.item,
                 " ", game::fixed(b.weapon.reload, 1), " s (mag ", w.loaded, "+", w.reserve, ")");
    d.sounds.write({b.entity, game::sound::Reload{b.weapon.item}});
}

void emotes_and_firing(Drive& d, Body& b) {
    Actor& a = b.actor;
    const float now = d.frame.now;
    const game::Intent& in = b.in();

    // Emotes: a new request of a grounded, free character plays once.
    std::optional<std::string> emote;
    if (b.alive()) emote = in.taunt ? std::optional<std::string>("taunt") : in.emote;
    if (emote != a.emote) {
        // Stored even if the emote cannot play, so a request held since a jump does not start on
        // landing.
        a.emote = emote;
        const Clip* clip = emote ? clip_of(d, b, *emote) : nullptr;
        if (clip && a.grounded && is<states::Free>(a.state)) {
            states::Action action;
            action.length = clip->seconds;
            action.cancel = 0.5f;
            action.clip = *emote;
            a.state = action;
            a.clip_dirty = true;
            d.sounds.write({b.entity, game::sound::Voice{*emote}});
        }
    }

    // Reloading and firing.
    const std::size_t slot = b.loadout.get().current;
    if (b.alive() && b.weapon.armed && slot < b.loadout.get().weapons.size()) {
        // A copy from before the shot, so held.loaded still shows the count at the start of this
        // step.
        const game::Weapon held = b.loadout.get().weapons[slot];
        const bool can_reload =
            !b.weapon.melee && held.loaded < b.weapon.magazine && held.reserve > 0;
        if (is<states::Free>(a.state) && in.reload && can_reload) start_reload(d, b);

        const bool dashing = is<states::Dash>(a.state);
        // A single-shot weapon accepts a press up to kFireBuffer old, so one made just before the
        // weapon is ready still fires.
        const bool trigger = b.weapon.automatic ? in.fire : recent(now, a.fire_time, kFireBuffer);
        if (!b.weapon.melee && (is<states::Free>(a.state) || dashing) && trigger &&
            now >= a.ready_at[slot]) {
            // Spends the press, also on an empty magazine, so one press gives one shot or one
            // click.
            a.fire_time = kNever;
            if (held.loaded > 0) {
                b.loadout->weapons[slot].loaded -= 1;
                a.ready_at[slot] =
                    now + b.weapon.interval * (b.mods ? b.mods->fire_interval : 1.0f);
                a.fired = true;
                if (dashing) {
                    a.state = states::Free{};
                    a.air_dash_used = false;
                    tech(d, b, "dash shot", " (the shot cuts the dash)");
                }
                fire_traces(d, b, slot);
                a.last_shot_slot = slot;
                a.last_shot_time = now;
                d.fire.write({b.entity, held.item, b.fire_origin, b.fire_dir});
            } else if (now >= a.dry_time) {
                // Limits how often an empty weapon clicks while the trigger is held.
                a.dry_time = now + kDryClick;
                d.sounds.write({b.entity, game::sound::DryFire{held.item}});
                if (can_reload) start_reload(d, b);
            }
        }
    }

    // The halved hit capsule while dashing or lunging with a dagger.
    const auto* action = as<states::Action>(a.state);
    // Read after the firing step, so a shot that cuts the dash also ends the small capsule in this
    // frame. The component is inserted or removed only when the condition changes.
    const bool phantom = b.alive() && (is<states::Dash>(a.state) ||
                                       (b.weapon.dagger && action && action->clip == "uppercut"));
    if (phantom && !a.phantom) {
        a.phantom = true;
        d.commands.entity(b.entity).insert(game::HitShape{0.175f, 0.875f});
        tech(d, b, "phantom", " (the hit capsule is halved)");
    } else if (!phantom && a.phantom) {
        a.phantom = false;
        d.commands.entity(b.entity).remove<game::HitShape>();
    }
}

}  // namespace vorl::actor::detail
