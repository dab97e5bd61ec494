// The character driver: one pass over every character per frame. This file holds the frame, the
// order of the steps, death and respawn, and the physics; weapons and actions, techniques and
// animation have files of their own.
#include <algorithm>
#include <cmath>

#include "actor/climb.hpp"
#include "actor/detail/drive.hpp"
#include "actor/detail/systems.hpp"
#include "game/trace.hpp"

namespace vorl::actor {

namespace detail {

// Moves characters frame by frame around a state variant kept in Actor: the state decides the
// wanted speed, the gravity and whether root motion counts. The function at the end gathers
// requests, hits and positions into a shared Drive, then builds a Body per character and passes
// both through the steps in a fixed order. Steps hand results on through Body's one-frame flags
// and through Actor, which lasts between frames. Physics records wall contacts and air times that
// the next frame's techniques read.
std::array<bool, 4> pressed_directions(glm::vec2 move) {
    return {move.y > 0.5f, move.y < -0.5f, move.x<-0.5f, move.x> 0.5f};
}

// Ties go to the forward/back pair, and no movement gives 0, so a dash key pressed while standing
// dashes forward. (0.2, -0.3) gives 1, but (0, -0.05) is too weak for back and gives 0.
int dominant_direction(glm::vec2 move) {
    if (std::fabs(move.x) > std::fabs(move.y)) return move.x > 0.0f ? 3 : 2;
    return move.y < -0.1f ? 1 : 0;
}

// k follows the order of pressed_directions: 0 forward, 1 back, 2 left, 3 right; other values fall
// back to forward.
glm::vec3 direction_of(int k, float yaw) {
    switch (k) {
        case 1:
            return -forward_of(yaw);
        case 2:
            return -right_of(yaw);
        case 3:
            return right_of(yaw);
        default:
            return forward_of(yaw);
    }
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool is_slash(std::string_view clip) {
    return starts_with(clip, "attack") || starts_with(clip, "jump_slash");
}

// Free, or an action whose time has reached its cancel point. Dash, Reload, Kick and the wall
// states don't count; callers that accept them test for them separately.
bool free_to_act(const Body& b) {
    if (is<states::Free>(b.actor.state)) return true;
    const auto* action = std::get_if<states::Action>(&b.actor.state);
    return action && action->time >= action->cancel;
}

const Clip* clip_of(const Drive& d, const Body& b, std::string_view name) {
    return d.data.find_clip(b.actor.body, b.weapon.motion, name);
}

float clip_length(const Drive& d, const Body& b, std::string_view name, float missing) {
    const Clip* c = clip_of(d, b, name);
    return c ? c->seconds : missing;
}

std::string stamp(float now) {
    return "t=" + game::fixed(now, 2);
}

}  // namespace detail

using namespace detail;

// Leaves out one entity so that a respawning character isn't kept away from its own old position.
// Index 0 stands for `initial`, which may differ from points[0]; respawn passes the front point,
// so there the two agree.
level::SpawnPoint farthest_spawn_point(const std::vector<level::SpawnPoint>& points,
                                       const level::SpawnPoint& initial,
                                       const std::vector<std::pair<Entity, glm::vec3>>& characters,
                                       Entity leave_out) {
    if (points.empty()) return initial;
    std::vector<glm::vec3> positions;
    for (const auto& [e, at] : characters)
        if (e != leave_out) positions.push_back(at);
    const std::size_t i = level::farthest_point(points, positions);
    return i == 0 ? initial : points[i];
}

namespace detail {

namespace {

// The modulus in death_index_of must match the number of clips here, since death indexes this
// array with its result.
constexpr std::string_view kDeathClips[4] = {"die", "die2", "die3", "die4"};

// The whole milliseconds of a time, saturating, modulo 4.
int death_index_of(float now) {
    // Widened to double before scaling to keep precision. One index serves the whole frame: at
    // 0.75 s it is 750 % 4 = 2, so characters entering death in that frame play die3.
    const double ms = std::floor(static_cast<double>(now) * 1000.0);
    if (!(ms > 0.0)) return 0;
    // The literal rounds to 2^64, the first value a 64-bit unsigned integer can't hold. Converting
    // it would be undefined, so the largest integer stands in, giving 3.
    if (ms >= 18446744073709551615.0) return static_cast<int>(18446744073709551615ull % 4);
    return static_cast<int>(static_cast<std::uint64_t>(ms) % 4);
}

// Moves `v` toward `target` by at most `step`.
glm::vec3 toward(glm::vec3 v, glm::vec3 target, float step) {
    const glm::vec3 gap = target - v;
    const float len = glm::length(gap);
    if (len <= step || !(len > 0.0f)) return target;
    return v + gap * (step / len);
}

// Slows `v` by `step` toward zero.
glm::vec3 slow_down(glm::vec3 v, float step) {
    // Keeps the direction and shortens the length: 10 with a step of 0.3 becomes 9.7. A speed at
    // or below the step becomes zero rather than reversing.
    const float len = glm::length(v);
    if (len <= step || !(len > 0.0f)) return glm::vec3(0.0f);
    return v * ((len - step) / len);
}

glm::vec3 flat(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}

// Keeps the frame's snapshot in step with a move, so characters handled later separate from, and
// choose spawn points against, the new position.
void place_in_frame(Drive& d, const Body& b) {
    for (Placed& p : d.frame.placed)
        if (p.entity == b.entity) p.position = b.place.translation;
}

// The wanted horizontal velocity of the frame, before impulses.
glm::vec3 wanted_velocity(const Drive& d, const Body& b) {
    const float dt = d.frame.dt;
    const Actor& a = b.actor;
    const game::Intent& in = b.in();
    const glm::vec3 F = forward_of(in.yaw);
    const glm::vec3 R = right_of(in.yaw);
    const glm::vec3 steer = b.move.x * R + b.move.y * F;  // as long as the axes
    const float run = kRunSpeed * b.weapon.speed;
    const glm::vec3 h = flat(a.velocity);

    // Dash speed falls in a straight line from kDashSpeed to the run speed over kDashFade seconds,
    // halfway between them at half that time. The max holds it at the run speed afterwards.
    if (const auto* dash = std::get_if<states::Dash>(&a.state)) {
        const float elapsed = dash->total - dash->left;
        const float speed = run + (kDashSpeed - run) * std::max(0.0f, 1.0f - elapsed / kDashFade);
        return dash->direction * speed;
    }
    if (is<states::Kick>(a.state)) return h;
    if (const auto* wall = std::get_if<states::WallRun>(&a.state)) {
        // The normal points away from the wall, so the negative multiple presses the character
        // against it and lets physics keep finding the contact.
        glm::vec3 v = -1.5f * wall->normal;
        if (wall->side != 0) {
            glm::vec3 along = F - wall->normal * glm::dot(F, wall->normal);
            along.y = 0.0f;
            if (glm::length(along) > 1e-5f)
                v += glm::normalize(along) * (wall->left > 0.0f ? 10.0f : 5.0f);
        }
        return v;
    }
    if (const auto* hang = std::get_if<states::Hang>(&a.state)) return -1.0f * hang->normal;
    // Phase 0 keeps the flight speed. Phase 1 lets the axes bend it by up to 8 a second, and later
    // phases brake by 18 a second, 0.36 in a frame of 0.02 s.
    if (const auto* blast = std::get_if<states::Blast>(&a.state)) {
        if (blast->phase == 0) return h;
        if (blast->phase == 1)
            return b.move != glm::vec2(0.0f) ? toward(h, steer * 5.0f, dt * 8.0f) : h;
        return slow_down(h, dt * 18.0f);
    }
    if (is<states::Dead>(a.state)) return slow_down(h, dt * 20.0f);

    // Free, Action, Reload: the move axes at the run speed, scaled by the state, slows and mods.
    float factor = 1.0f;
    glm::vec3 want(0.0f);
    if (is<states::Reload>(a.state)) factor = 0.8f;
    if (const auto* action = std::get_if<states::Action>(&a.state))
        factor = action->move_mode == 2 ? action->move_factor : 0.0f;
    const float slow = b.status && b.status->slow_left > 0.0f ? b.status->slow : 1.0f;
    const float mods = b.mods ? b.mods->speed : 1.0f;
    want = steer * (run * factor * slow * mods);
    // Until its cancel point, an uppercut with a lunge swaps the steering for the stored lunge
    // velocity. In the air even that is approached gradually.
    if (const auto* action = std::get_if<states::Action>(&a.state);
        action && action->clip == "uppercut" && a.lunge && a.lunge_velocity &&
        action->time < action->cancel)
        want = *a.lunge_velocity;
    // On the ground the wanted speed is taken at once. In the air it is approached by kAirSteer
    // per second, and with nothing wanted the momentum carries on.
    if (a.grounded) return want;
    return want != glm::vec3(0.0f) ? toward(h, want, dt * kAirSteer) : h;
}

bool hit_by_dagger(const Drive& d, const Body& b) {
    for (const auto& [target, item] : d.frame.hits) {
        if (target != b.entity) continue;
        const ItemDef* def = d.data.catalogue.item(item);
        if (def && def->weapon && def->weapon->kind == WeaponKind::Dagger) return true;
    }
    return false;
}

// Gravity of the state, after the states that set the vertical speed themselves.
float gravity(const Drive& d, Body& b, float& vy) {
    // Returns the downward acceleration and may also overwrite `vy`. Branches that set the speed
    // themselves return 0, so that physics doesn't change it again.
    Actor& a = b.actor;
    if (is<states::Dash>(a.state))
        return a.grounded ? (a.hover > 0.0f ? 0.0f : kGravity) : kDashGravity;
    if (const auto* wall = std::get_if<states::WallRun>(&a.state)) {
        if (wall->left <= 0.0f) return kGravity;
        if (wall->side != 0) return kSideRunGravity;
        vy = curve_lookup(kUpWallRun - wall->left);
        return 0.0f;
    }
    if (is<states::Hang>(a.state)) {
        // Climbing needs forward and jump together and lasts about half a second per hang, since
        // wall_hang zeroes climb_time: roughly 2 units at a speed of 4. Otherwise vy is exactly 0,
        // which physics tests to pin the height.
        if (b.move.y > 0.5f && b.in().jump && a.climb_time < 0.5f) {
            vy = 4.0f;
            a.climb_time += d.frame.dt;
        } else {
            vy = 0.0f;
        }
        return 0.0f;
    }
    return a.hover > 0.0f ? 0.0f : kGravity;
}

// Pushes a living character out of the others it stands in.
glm::vec3 separate(const Drive& d, const Body& b, glm::vec3 feet) {
    const bool duel = b.team && b.team->kind == game::Team::Kind::Duel;
    for (const Placed& other : d.frame.placed) {
        if (other.entity == b.entity) continue;
        if (duel && other.team && other.team->kind == game::Team::Kind::Duel &&
            other.team->number != b.team->number)
            continue;
        glm::vec3 away = flat(feet - other.position);
        const float gap = glm::length(away);
        if (!(gap < kSeparation) || !(std::fabs(feet.y - other.position.y) < kHeight)) continue;
        // Two characters on the same spot give no direction to push in, so this one goes to its
        // own right. The push runs through move_capsule so that it respects walls, and starts from
        // where the previous push ended.
        away = gap > 0.001f ? away / gap : right_of(b.in().yaw);
        feet = col::move_capsule(d.map, feet, away * (kSeparation - gap), kRadius, kHeight).feet;
    }
    return feet;
}

// Runs on each frame that physics finds ground, not just at touchdown, so the air time decides
// what is heard as a landing. `vy` must be the speed before physics clamps it to 0: falling at 15
// after a long enough flight gives a grunt and the smaller dust, at 25 the larger.
void landing(Drive& d, Body& b, float vy) {
    Actor& a = b.actor;
    if (a.air_time > 0.35f && !is<states::Blast>(a.state)) {
        d.sounds.write({b.entity, game::sound::Cue{"man_jump"}});
        if (vy < -11.0f) {
            d.sounds.write({b.entity, game::sound::Grunt{}});
            d.vfx.write(combat::Model{engine::Transform::from_translation(b.place.translation),
                                      vy < -20.0f ? "ef_dust_2m" : "ef_dust_1m"});
        }
    }
    a.air_time = 0.0f;
    a.fall_time = 0.0f;
    a.air_dash_used = a.gravity_cancel_used = a.kicked = a.run_used = a.hang_used = false;
    a.grounded = true;
}

}  // namespace

// The Dead state is entered once, so the clip isn't restarted while the timer runs. If the
// component is gone but the state remains, the character is freed.
void death(Drive& d, Body& b) {
    Actor& a = b.actor;
    if (b.dead) {
        if (!is<states::Dead>(a.state)) {
            a.state = states::Dead{};
            a.clip_dirty = true;
            a.death_clip = std::string(kDeathClips[d.frame.death_index]);
        }
        b.dead->respawn_in -= d.frame.dt;
        if (b.dead.get().respawn_in <= 0.0f) respawn(d, b, true);
    } else if (is<states::Dead>(a.state)) {
        a.state = states::Free{};
    }
    if (d.data.kill_height > b.place.translation.y) respawn(d, b, false);
}

void respawn(Drive& d, Body& b, bool restore) {
    glm::vec3 position(0.0f);
    glm::vec3 facing(0.0f, 0.0f, -1.0f);
    if (b.spawn_at) {
        position = b.spawn_at->position;
        facing = b.spawn_at->facing;
    } else if (!d.data.spawn_points.empty()) {
        std::vector<std::pair<Entity, glm::vec3>> others;
        for (const Placed& p : d.frame.placed) others.push_back({p.entity, p.position});
        const level::SpawnPoint at = farthest_spawn_point(
            d.data.spawn_points, d.data.spawn_points.front(), others, b.entity);
        position = at.position;
        facing = at.direction;
    }
    Actor& a = b.actor;
    b.place.translation = position + glm::vec3(0.0f, kSpawnLift, 0.0f);
    b.intent->yaw = heading_of(facing);
    a.velocity = glm::vec3(0.0f);
    a.state = states::Free{};
    a.clip_dirty = true;
    // Done at once, so another character respawning later in this frame measures its distance to
    // the new place.
    place_in_frame(d, b);
    if (!restore) return;

    game::Vitals& v = *b.vitals;
    v.hp = v.max_hp;
    v.ap = v.max_ap;
    for (game::Weapon& w : b.loadout->weapons) {
        const ItemDef* def = d.data.catalogue.item(w.item);
        if (!def || !def->weapon) continue;  // an unarmed slot, reported by the weapon step
        const Rounds full = full_rounds(*def->weapon);
        w.loaded = full.magazine;
        w.reserve = full.reserve;
    }
    d.commands.entity(b.entity).remove<game::Dead>();
}

void physics(Drive& d, Body& b) {
    const float dt = d.frame.dt;
    const float now = d.frame.now;
    Actor& a = b.actor;

    // Horizontal velocity and the impulse.
    glm::vec3 h = wanted_velocity(d, b);
    if (b.push) {
        const glm::vec3 p = b.push->impulse;
        h.x += p.x;
        h.z += p.z;
        // Horizontal parts add to the wanted speed, an upward part replaces the vertical one, and
        // a downward part has no effect. An impulse of (3, 6, 0) adds 3 to h.x, sets the rise to 6
        // and starts a Blast on a living character; (3, 4, 0) lifts without one.
        if (p.y > 0.0f) {
            a.velocity.y = p.y;
            a.grounded = false;
        }
        if (p.y >= 5.0f && b.alive()) a.state = states::Blast{0, hit_by_dagger(d, b), 0.0f};
        d.commands.entity(b.entity).remove<game::Push>();
    }

    // Vertical velocity.
    a.hover = std::max(0.0f, a.hover - dt);
    float vy = a.velocity.y;
    // Kept as a separate step because gravity may replace `vy`, and the next line must use the
    // replaced value.
    const float g = gravity(d, b, vy);
    vy = std::max(vy - g * dt, -kFastestFall);

    // The move.
    glm::vec3 step = glm::vec3(h.x, vy, h.z) * dt;
    const auto* action = std::get_if<states::Action>(&a.state);
    const auto* blast = std::get_if<states::Blast>(&a.state);
    // Root motion is already a distance for this frame, so it is added after the multiplication by
    // dt.
    if (is<states::Dead>(a.state) || (action && action->move_mode == 1) ||
        (blast && blast->phase == 3))
        step += b.root_motion;
    // A small downward pull keeps contact with the ground across dips and down slopes, where the
    // character could otherwise count as airborne. A jump has vy above 0 and is left alone.
    if (a.grounded && vy <= 0.0f) step.y = std::min(step.y, -kGroundStick);
    const glm::vec3 before = b.place.translation;
    col::CapsuleMove moved = col::move_capsule(d.map, before, step, kRadius, kHeight);
    if (is<states::Hang>(a.state) && vy == 0.0f) moved.feet.y = before.y;
    glm::vec3 feet = moved.feet;
    if (b.alive()) feet = separate(d, b, feet);
    b.place.translation = feet;
    place_in_frame(d, b);

    // Contacts.
    if (moved.hit_wall) {
        glm::vec3 n = flat(moved.wall_normal);
        if (glm::length(n) > 1e-5f) {
            n = glm::normalize(n);
            // `into` is negative when moving against the wall, and just that part is removed, so
            // the character slides: h (3, 0, -4) against n (0, 0, 1) gives -4 and leaves (3, 0,
            // 0).
            const float into = glm::dot(h, n);
            if (into < 0.0f) h -= n * into;
            // A touch is stored with its time because the kick, hang and run test how recent it
            // is.
            if (!moved.grounded) a.wall_contact = WallContact{n, now};
        }
    }
    if (moved.grounded) {
        landing(d, b, vy);
        vy = std::max(vy, 0.0f);
    } else {
        if (vy > 0.0f && moved.feet.y - before.y < 0.5f * step.y) vy = 0.0f;  // a ceiling
        if (auto* wall = as<states::WallRun>(a.state); wall && wall->side == 0) {
            const glm::vec3 head = feet + glm::vec3(0.0f, 1.45f, 0.0f);
            if (col::raycast(d.map, head, glm::vec3(0.0f, 1.0f, 0.0f), 0.4f)) wall->left = 0.0f;
        }
        a.air_time += dt;
        if (vy < 0.0f) {
            // The old value makes the sound play once, on the frame that crosses 1.2 s. techniques
            // also reads fall_time, to allow a further air dash after a long drop.
            const float was = a.fall_time;
            a.fall_time += dt;
            if (b.alive() && was <= 1.2f && a.fall_time > 1.2f)
                d.sounds.write({b.entity, game::sound::Whoosh{}});
        } else {
            a.fall_time = 0.0f;
        }
        a.grounded = false;
    }
    a.velocity = glm::vec3(h.x, vy, h.z);

    if (b.alive()) b.place.rotation = yaw_rotation(b.in().yaw);
}

void publish(Drive& d, Body& b) {
    const Actor& a = b.actor;
    game::Motor& m = b.motor;
    const auto* dash = std::get_if<states::Dash>(&a.state);
    m.dash = dash ? std::optional<float>(dash->total - dash->left) : std::nullopt;
    m.velocity = a.velocity;
    m.grounded = a.grounded;
    m.on_wall =
        is<states::Kick>(a.state) || is<states::WallRun>(a.state) || is<states::Hang>(a.state);
    m.launched = is<states::Blast>(a.state);
    m.woman = a.body == 1;

    const auto* action = std::get_if<states::Action>(&a.state);
    if (action) {
        const game::Acting acting{action->clip, action->time, action->length, action->cancel};
        // An existing component is overwritten, a missing one inserted, and one left from a
        // finished action removed, so its presence shows that an action is running.
        if (b.acting)
            *b.acting = acting;
        else
            d.commands.entity(b.entity).insert(acting);
    } else if (b.acting) {
        d.commands.entity(b.entity).remove<game::Acting>();
    }
}

}  // namespace detail

void drive(engine::Commands commands, engine::Res<engine::Time<>> time,
           engine::Res<col::MapCollision> map, engine::Res<ActorData> data, Characters characters,
           WeaponModels weapon_models, ModelRoots models, engine::MessageWriter<game::Fire> fire,
           engine::MessageWriter<combat::Vfx> vfx, engine::MessageWriter<game::ActorSound> sounds,
           engine::MessageReader<game::ActionRequest> requests,
           engine::MessageReader<game::Damage> damage,
           engine::Local<std::set<std::pair<Entity, std::uint32_t>>> warned) {
    Drive d{{}, *data, *map, commands, fire, vfx, sounds, *warned, weapon_models};
    // Capped so that a long pause becomes a short step; the clock on the next line keeps the full
    // time.
    d.frame.dt = std::min(time->delta_secs(), kLongestStep);
    d.frame.now = time->elapsed_secs();
    d.frame.death_index = death_index_of(d.frame.now);
    for (const game::ActionRequest& r : requests.read()) d.frame.requests.push_back(r);
    for (const game::Damage& hit : damage.read())
        if (hit.amount > 0.0f) d.frame.hits.push_back({hit.target, hit.weapon});
    for (auto [entity, place, actor, intent, loadout, vitals, motor, spawn_at, dead, player, status,
               mods, remote, name, push, team, acting] : characters)
        d.frame.placed.push_back({entity, place.get().translation,
                                  team ? std::optional<game::Team>(*team) : std::nullopt});

    for (auto [entity, place, actor, intent, loadout, vitals, motor, spawn_at, dead, player, status,
               mods, remote, name, push, team, acting] : characters) {
        Body b{.entity = entity,
               .name = name ? std::string_view(name->value) : std::string_view("?"),
               .place = *place,
               .actor = *actor,
               .intent = intent,
               .loadout = loadout,
               .vitals = vitals,
               .motor = *motor,
               .dead = dead,
               .spawn_at = spawn_at,
               .status = status,
               .mods = mods,
               .push = push,
               .acting = acting,
               .player = player,
               .remote = remote,
               .team = team ? std::optional<game::Team>(*team) : std::nullopt,
               .animator = nullptr,
               .model_place = nullptr,
               .weapon = {},
               .aim = glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
               .fire_origin = glm::vec3(0.0f),
               .fire_dir = glm::vec3(0.0f, 0.0f, -1.0f),
               .move = glm::vec2(0.0f),
               .jump_pressed = false,
               .jumped = false,
               .switch_requested = false,
               .state_ended = false,
               .dash_started = false,
               .root_motion = glm::vec3(0.0f)};
        if (auto model = models.get(b.actor.model)) {
            auto [model_place, animator] = *model;
            b.model_place = &*model_place;
            if (animator) b.animator = &*animator;
        }

        b.actor.ready_at.resize(b.loadout.get().weapons.size(), 0.0f);
        // The order matters: death may respawn the character before its input counts, sample_input
        // fills the axes and press flags that techniques reads, and physics moves by the state
        // techniques chose. publish comes last to report the result.
        death(d, b);
        weapon_switch(d, b);
        weapon_and_aim(d, b);
        sample_input(d, b);
        action_requests(d, b);
        stun_and_flinch(d, b);
        state_timers(d, b);
        techniques(d, b);
        emotes_and_firing(d, b);
        if (b.animator) {
            // Model units along the model's axes, turned by the model root into the character's
            // and then by the character into the world's.
            const glm::vec3 local = b.animator->root_motion;
            // Cleared as it is read, so the same motion isn't applied again next frame.
            b.animator->root_motion = glm::vec3(0.0f);
            const engine::Transform& m = *b.model_place;
            b.root_motion = b.place.rotation * (m.rotation * (m.scale * local));
        }
        physics(d, b);
        animation(d, b);
        publish(d, b);
    }
}

}  // namespace vorl::actor
