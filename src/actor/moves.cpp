// The character driver's movement techniques: reading the movement controls, the dash (a tumble
// in one of four directions), the jump, the wall kick, the wall hang and the wall run.
#include <cmath>

#include "actor/detail/drive.hpp"
#include "game/trace.hpp"

namespace vorl::actor::detail {

namespace {

// Turns input into techniques in two steps. sample_input stamps fresh presses with their time and
// latches held keys; techniques then tries dash, jump, wall kick, hang and run in that order,
// where an earlier one can change the state a later one tests. What must last between frames lives
// in Actor: latches, tap times, the last wall contact and the marks for used moves, which landing
// clears. The clips follow the order of pressed_directions, so a direction index picks its tumble.
constexpr std::string_view kTumbles[4] = {"tumbleF", "tumbleB", "tumbleL", "tumbleR"};

// No ground within half a metre below the feet.
bool clear_below(const Drive& d, const Body& b) {
    // Starts slightly above the feet so the ray doesn't begin inside the floor; it therefore
    // reaches 0.45 below them.
    const glm::vec3 from = b.place.translation + glm::vec3(0.0f, 0.05f, 0.0f);
    return !col::raycast(d.map, from, glm::vec3(0.0f, -1.0f, 0.0f), 0.5f);
}

void start_dash(Drive& d, Body& b, int k) {
    Actor& a = b.actor;
    const float yaw = b.in().yaw;
    const glm::vec3 dir = direction_of(k, yaw);
    const std::string_view clip = kTumbles[k];
    const float length = clip_length(d, b, clip, kDefaultMoveClip);

    if (!a.grounded) {
        tech(d, b, a.air_dash_used ? "super dash" : "air dash", engine::str(" ", clip));
        a.air_dash_used = true;
        // An air dash stops a fall but keeps a rise.
        a.velocity.y = std::max(a.velocity.y, 0.0f);
    }
    // Points into a.state, so it must be used before the new Dash replaces that state further
    // down.
    const auto* action = as<states::Action>(a.state);
    if (!b.weapon.dagger && action && action->clip == "uppercut")
        tech(d, b, "extended flip", " (a dash out of the uppercut)");
    if (action && is_slash(action->clip)) {
        a.slash_dash = true;  // a light step: no dash effect, no tumble sound
    } else {
        a.slash_dash = false;
        d.vfx.write(combat::Attached{
            b.entity, engine::Transform::from_rotation(yaw_rotation(heading_of(dir) - yaw)),
            "dash_effect"});
        if (a.grounded)
            d.vfx.write(combat::Model{engine::Transform::from_translation(b.place.translation),
                                      "ef_dust_1m"});
    }
    a.state = states::Dash{dir, length, length, clip};
    a.clip_dirty = true;
    b.dash_started = true;
}

void jump(Drive& d, Body& b) {
    Actor& a = b.actor;
    // Uses up the buffered press, so one press can't jump twice.
    a.jump_time = kNever;
    a.velocity.y = kJumpSpeed;
    a.grounded = false;
    // Tells techniques that this frame's press is spent; having left the ground, the character
    // could otherwise wall kick with it too.
    b.jumped = true;
    if (is<states::Dash>(a.state)) {
        tech(d, b, "jump cancel", " (dash cooldown cancelled)");
        a.state = states::Free{};
    } else if (const auto* action = as<states::Action>(a.state)) {
        if (is_slash(action->clip)) {
            if (b.weapon.dagger)
                tech(d, b, "float step", " (a jump out of the stab)");
            else
                tech(d, b, "jump cancel", " (a jump out of the slash)");
        }
        a.state = states::Free{};
    }
}

void wall_kick(Drive& d, Body& b, const WallContact& wall) {
    Actor& a = b.actor;
    const float yaw = b.in().yaw;
    // A copy is needed, since `wall` refers to a.wall_contact, which is reset below.
    const glm::vec3 n = wall.normal;
    // The normal points away from the wall: facing it gives nf = -1 and jumpwallF, backing onto it
    // gives 1 and jumpwallB. With the wall on the left the normal points right, so nr is positive
    // and jumpwallL is chosen.
    const float nf = glm::dot(n, forward_of(yaw));
    const float nr = glm::dot(n, right_of(yaw));
    const std::string_view clip = nf < -0.6f  ? "jumpwallF"
                                  : nf > 0.6f ? "jumpwallB"
                                  : nr > 0.0f ? "jumpwallL"
                                              : "jumpwallR";
    if (is<states::Dash>(a.state))
        tech(d, b, "wall cancel", " (a dash back to the wall, kick again)");
    else if (is<states::Kick>(a.state))
        tech(d, b, "multi wall jump", " (a kick off a second wall)");
    else if (is<states::WallRun>(a.state))
        tech(d, b, "wall spring", " (a jump out of the wall run)");
    else if (is<states::Action>(a.state))
        tech(d, b, "wall flying", " (jump off the wall after a slash cancel)");
    else if (d.frame.now - a.switch_cancel_time < 1.5f)
        tech(d, b, "flash climb", " (wall jump after a switch cancel)");

    a.state = states::Kick{clip_length(d, b, clip, kDefaultMoveClip), n, clip};
    a.clip_dirty = true;
    a.velocity = kKickAway * n + glm::vec3(0.0f, kKickUp, 0.0f);
    a.wall_contact.reset();
    // A kick gives back the run, the air dash and the gravity cancel without landing, but not the
    // hang.
    a.run_used = a.air_dash_used = a.gravity_cancel_used = false;
    a.kicked = true;

    engine::Transform dust;
    dust.translation = b.place.translation - 0.35f * n + glm::vec3(0.0f, 0.6f, 0.0f);
    dust.rotation = glm::quat(glm::vec3(0.0f, 1.0f, 0.0f), n);  // up onto the wall normal
    d.vfx.write(combat::Model{dust, "ef_dust_1m"});
    d.sounds.write({b.entity, game::sound::Cue{"hangonwall"}});
}

bool wall_hang(Drive& d, Body& b, bool was_free) {
    Actor& a = b.actor;
    const float now = d.frame.now;
    if (!b.alive() || !b.weapon.wall_moves || !b.in().guard || a.grounded || a.hang_used ||
        !a.wall_contact)
        return false;
    if (!was_free && !is<states::Dash>(a.state) && !is<states::Kick>(a.state) &&
        !is<states::WallRun>(a.state))
        return false;
    const glm::vec3 n = a.wall_contact->normal;
    const glm::vec3 feet = b.place.translation;
    // An old touch must still find the wall in front of the chest.
    if (now - a.wall_contact->time >= 0.1f &&
        !col::raycast(d.map, feet + glm::vec3(0.0f, 0.9f, 0.0f), -n, 0.45f))
        return false;
    if (!clear_below(d, b)) return false;

    const bool cancels = is<states::Kick>(a.state) || is<states::WallRun>(a.state);
    tech(d, b, cancels ? "wall hang cancel (the hang ends the wall run / kick)" : "wall hang",
         engine::str(" y=", game::fixed(feet.y, 2)));
    a.state = states::Hang{n};
    a.hang_used = true;
    a.climb_time = 0.0f;
    a.hang_start = now;
    // Renewed so that wall_run, which wants a touch less than 0.1 s old, can follow in this same
    // frame even when the hang began from an older one.
    a.wall_contact = WallContact{n, now};
    a.velocity = glm::vec3(0.0f);
    a.clip_dirty = true;
    return true;
}

void wall_run(Drive& d, Body& b, bool state_fits) {
    Actor& a = b.actor;
    const float now = d.frame.now;
    if (!state_fits || !b.alive() || !b.weapon.wall_moves || a.grounded || a.run_used ||
        b.dash_started || !(b.move.y > 0.5f) || b.jump_pressed || !a.wall_contact)
        return;
    const glm::vec3 n = a.wall_contact->normal;
    const float yaw = b.in().yaw;
    const float nf = glm::dot(n, forward_of(yaw));
    if (!(now - a.wall_contact->time < 0.1f) || !(nf < 0.3f) || !clear_below(d, b)) return;

    // Facing the wall within about 45 degrees runs up it (0). Otherwise -1 means the wall is on
    // the left and 1 on the right: with nf = -0.5 and a normal pointing mostly right, side is -1.
    const int side = nf < -0.7f ? 0 : glm::dot(n, right_of(yaw)) > 0.0f ? -1 : 1;
    a.state = states::WallRun{n, side, side == 0 ? kUpWallRun : kSideWallRun};
    a.run_used = true;
    a.clip_dirty = true;
    a.velocity.y = side == 0 ? std::max(a.velocity.y, 3.0f) : std::min(a.velocity.y, 2.0f);
    d.sounds.write({b.entity, game::sound::Cue{"hangonwall"}});
    if (a.kicked) tech(d, b, "multi wall run");
}

}  // namespace

void sample_input(Drive& d, Body& b) {
    Actor& a = b.actor;
    const game::Intent& in = b.in();
    b.move = b.alive() ? in.move : glm::vec2(0.0f);
    if (in.jump && !a.jump_latch) {
        a.jump_time = d.frame.now;
        b.jump_pressed = true;
    }
    // Updated for the dead as well, so a key still held at respawn isn't taken for a new press.
    a.jump_latch = in.jump;
    if (in.fire && !a.fire_latch) a.fire_time = d.frame.now;
    a.fire_latch = in.fire;
}

void techniques(Drive& d, Body& b) {
    Actor& a = b.actor;
    const float now = d.frame.now;
    const game::Intent& in = b.in();

    // Dash requests: a double tap of a direction, or the dash key toward the move axes.
    std::optional<int> dash;
    const std::array<bool, 4> pressed = pressed_directions(b.move);
    for (int k = 0; k < 4; ++k) {
        if (!pressed[k] || a.tap_held[k]) continue;
        // second_tap must read the old tap time before it is overwritten, and tap_held is
        // refreshed after the loop for the same reason. Each new press is stamped, so a third
        // quick tap counts as well.
        if (second_tap(a, b.move, now, k)) dash = k;
        a.taps[k] = now;
    }
    for (int k = 0; k < 4; ++k) a.tap_held[k] = pressed[k];
    if (in.dash && !a.dash_latch) dash = dominant_direction(b.move);
    a.dash_latch = in.dash;

    if (dash && b.alive() && (free_to_act(b) || is<states::Reload>(a.state)) &&
        (a.grounded || !a.air_dash_used || a.fall_time >= kSuperDashFall))
        start_dash(d, b, *dash);

    // The jump: a press buffered for a moment, carried out on ground.
    if (now - a.jump_time < kJumpBuffer && a.grounded && b.alive() &&
        (free_to_act(b) || is<states::Dash>(a.state) || is<states::Reload>(a.state)))
        jump(d, b);

    // The wall kick: a press in the air right after touching a wall.
    if (b.jump_pressed && !b.jumped && b.alive() && !a.grounded && a.wall_contact &&
        now - a.wall_contact->time < kWallTouch && b.weapon.wall_moves) {
        const auto* hang = as<states::Hang>(a.state);
        const auto* kick = as<states::Kick>(a.state);
        // From a hang the kick needs forward released, because forward with jump climbs instead.
        const bool from = free_to_act(b) || is<states::Dash>(a.state) || kick ||
                          is<states::WallRun>(a.state) || (hang && b.move.y <= 0.5f);
        // A second kick needs a wall turned at least 60 degrees from the last: opposite walls give
        // -1 and pass, the same wall gives 1 and is refused.
        const bool new_wall = !kick || glm::dot(a.wall_contact->normal, kick->normal) <= 0.5f;
        if (from && new_wall) wall_kick(d, b, *a.wall_contact);
    }

    // The wall hang, and the wall run, which replaces a hang taken from a free state.
    const bool was_free = free_to_act(b);
    const bool hung = wall_hang(d, b, was_free);
    if (hung)
        wall_run(d, b, was_free);
    else
        wall_run(d, b, was_free || is<states::Dash>(a.state));
}

}  // namespace vorl::actor::detail

namespace vorl::actor {

bool second_tap(const Actor& actor, glm::vec2 move, float now, int k) {
    const auto i = static_cast<std::size_t>(k);
    return detail::pressed_directions(move)[i] && !actor.tap_held[i] &&
           now - actor.taps[i] < detail::kDoubleTap;
}

// Asks what techniques asks but changes nothing. It must be called before techniques stores this
// frame's latches, or a fresh press already looks held.
bool dash_asked(const Actor& actor, glm::vec2 move, bool dash, float now) {
    if (dash && !actor.dash_latch) return true;
    for (int k = 0; k < 4; ++k)
        if (second_tap(actor, move, now, k)) return true;
    return false;
}

}  // namespace vorl::actor
