// The character driver's animation step: the model's turn toward its movement, the main clip of
// the state, the upper-body clips of drawing, shooting, flinching and reloading, footsteps,
// playback speed and the upper body's aim.
#include <algorithm>
#include <cmath>

#include "actor/detail/drive.hpp"
#include "game/trace.hpp"

namespace vorl::actor::detail {

namespace {

// Matches the two ground runs by exact name, so wall-run clips such as "runW" get no footsteps and
// no speed scaling.
bool is_run(std::string_view clip) {
    return clip == "run" || clip == "runB";
}

// Free and Reload leave the legs to ordinary movement; in every other state the state itself picks
// the main clip and the upper-body clip is faded out.
bool moving_freely(const DriveState& s) {
    return is<states::Free>(s) || is<states::Reload>(s);
}

// The run direction along (or, up it, into) the wall.
glm::vec3 wall_run_direction(const states::WallRun& run, float yaw) {
    if (run.side == 0) return -run.normal;
    glm::vec3 along = forward_of(yaw);
    // Removes the part of the view direction that points into or out of the wall. Looking straight
    // at the wall leaves almost nothing, and the length test then avoids normalising a zero
    // vector.
    along -= run.normal * glm::dot(along, run.normal);
    along.y = 0.0f;
    return glm::length(along) > 1e-5f ? glm::normalize(along) : -run.normal;
}

// The model's target yaw relative to the view yaw, in radians; 0 faces where the player looks.
float wanted_turn(const Body& b) {
    const Actor& a = b.actor;
    const float yaw = b.in().yaw;
    if (moving_freely(a.state)) {
        // Half the angle of the stick: pure right, (1, 0), gives -pi/4, a 45 degree turn to the
        // right. Backward movement gets no turn, as "runB" already covers it.
        if (a.grounded && b.move.y >= 0.0f && glm::length(b.move) > 0.1f)
            return -0.5f * std::atan2(b.move.x, b.move.y);
        return 0.0f;
    }
    if (const auto* run = std::get_if<states::WallRun>(&a.state))
        return wrap_angle(heading_of(wall_run_direction(*run, yaw)) - yaw);
    if (const auto* hang = std::get_if<states::Hang>(&a.state))
        return wrap_angle(heading_of(-hang->normal) - yaw);
    return 0.0f;
}

float blend_of(std::string_view clip) {
    if (clip == "run" || clip == "runB" || clip == "idle" || clip == "jumpU" || clip == "jumpD")
        return 0.12f;
    // Dashes and wall kicks cut in without a blend.
    if (starts_with(clip, "tumble") || starts_with(clip, "jumpwall")) return 0.0f;
    return 0.05f;
}

// Expects the caller to have stored the new clip key already, so a missing clip is warned about
// once per change and not every frame.
void start_main_clip(Drive& d, Body& b, std::string_view name) {
    Actor& a = b.actor;
    const float now = d.frame.now;
    const Clip* clip = clip_of(d, b, name);
    if (!clip) {
        engine::warn("actor", "character has no animation ", name, " for motion type ",
                     b.weapon.motion);
        return;  // the animator keeps its clip
    }
    bool quiet = false;
    if (starts_with(name, "tumble")) {
        quiet = a.slash_dash;
        // The flag is used up by the first dash clip after it was set, so only that dash loses its
        // sound.
        a.slash_dash = false;
        if (quiet) tech(d, b, "light step", " (dash after a slash, no dash sound)");
    }
    if (!clip->sound.empty() && !quiet && name != "jumpD")
        d.sounds.write({b.entity, game::sound::Cue{clip->sound}});
    if (b.animator)
        anim::play_blended(*b.animator, clip->anim, static_cast<std::uint8_t>(clip->looping),
                           blend_of(name));
    // Idle, run and jump clips change too often to log.
    if (moving_freely(a.state)) return;
    if (b.player)
        engine::info("actor", stamp(now), " clip ", name, " (motion ", b.weapon.motion, ") ",
                     game::fixed(clip->seconds, 2), "s");
    else
        engine::debug("actor", stamp(now), " ", b.name, " clip ", name, " (motion ",
                      b.weapon.motion, ")");
}

// The upper-body clip the frame asks for, if any.
std::optional<std::string> upper_request(const Body& b) {
    const Actor& a = b.actor;
    // In order of precedence: a weapon just drawn, a shot from a ranged weapon, then the queued
    // clip. The dead ask for nothing.
    if (!b.alive()) return std::nullopt;
    if (is<states::Free>(a.state)) {
        if (a.drawn) return std::string("load");
        if (a.fired && b.weapon.armed && !b.weapon.melee) return std::string("attackS");
        return a.overlay_next;
    }
    // Asked for only while "reload" is not already the overlay; otherwise the clip would restart
    // every frame.
    if (is<states::Reload>(a.state) && a.overlay != "reload") return std::string("reload");
    return std::nullopt;
}

void upper_body(Drive& d, Body& b, const std::optional<std::string>& request) {
    Actor& a = b.actor;
    anim::Animator& an = *b.animator;
    // A request replaces whatever is playing. If its clip is missing, the checks below still
    // decide whether the old overlay ends.
    if (request)
        if (const Clip* clip = clip_of(d, b, *request)) {
            anim::play_upper(an, clip->anim, static_cast<std::uint8_t>(clip->looping), 0.05f);
            a.overlay = *request;
            a.overlay_speed = 1.0f;
            return;
        }
    if (!a.overlay) return;
    if (anim::upper_state(an) != anim::UpperState::Playing) {
        a.overlay.reset();
    } else if (!b.alive() || !moving_freely(a.state) ||
               (*a.overlay == "reload" && !is<states::Reload>(a.state))) {
        // Death, a state that takes the whole body, or the end of the reload cuts the overlay
        // short, so it fades instead of stopping dead.
        anim::fade_upper(an, anim::kUpperFade);
        a.overlay.reset();
    } else if (an.upper->play.mode != anim::kLoop &&
               an.upper->play.time >= an.upper->play.length()) {
        a.overlay.reset();
    }
}

}  // namespace

// The result may point into the actor's state or its death clip, so it must not be kept past a
// change of either.
std::string_view main_clip(const Actor& a, const game::Intent& in, glm::vec2 move) {
    if (moving_freely(a.state)) {
        if (!a.grounded) return a.velocity.y > 0.0f ? "jumpU" : "jumpD";
        if (glm::length(move) < 0.1f) return "idle";
        return move.y < -0.1f ? "runB" : "run";
    }
    if (const auto* dash = std::get_if<states::Dash>(&a.state)) return dash->clip;
    if (const auto* kick = std::get_if<states::Kick>(&a.state)) return kick->clip;
    if (const auto* action = std::get_if<states::Action>(&a.state)) return action->clip;
    if (const auto* run = std::get_if<states::WallRun>(&a.state)) {
        if (run->left > 0.0f) return run->side < 0 ? "runLW" : run->side > 0 ? "runRW" : "runW";
        if (run->side < 0) return "runLW_down";
        if (run->side > 0) return "runRW_down";
        // 0.3 is the cosine of about 73 degrees: a view within that angle of the wall's normal
        // counts as facing away from the wall.
        return glm::dot(run->normal, forward_of(in.yaw)) > 0.3f ? "runW_downB" : "runW_downF";
    }
    if (is<states::Hang>(a.state)) {
        const bool climbing = move.y > 0.5f && in.jump && a.climb_time < 0.5f;
        return climbing ? "runW" : "runW_downF";
    }
    if (const auto* blast = std::get_if<states::Blast>(&a.state)) {
        switch (blast->phase) {
            case 0:
                return blast->dagger ? "blast_dagger" : "blast";
            case 1:
                return move == glm::vec2(0.0f) ? "blast_fall" : "blast_airmove";
            case 2:
                return blast->dagger ? "blast_drop_dagger" : "blast_drop";
            default:
                return "blast_stand";
        }
    }
    // Only Dead is left here.
    return a.death_clip;
}

void animation(Drive& d, Body& b) {
    Actor& a = b.actor;
    // Both easing steps below cap their share at 1, so a long frame lands on the target and never
    // overshoots. At 0.02 s the turn covers 20 % of the gap and the pitch 24 %.
    const float dt = d.frame.dt;

    // The model turns halfway toward a sideways run, along a wall run, to face a hung wall.
    a.model_yaw += (wanted_turn(b) - a.model_yaw) * std::min(1.0f, 10.0f * dt);
    if (b.model_place) b.model_place->rotation = yaw_rotation(a.model_yaw + game::kPi);

    const std::string_view name = main_clip(a, b.in(), b.move);
    const std::optional<std::string> upper = upper_request(b);
    // Cleared only after upper_request has read them, so each event starts at most one upper clip.
    a.fired = a.drawn = false;
    a.overlay_next.reset();

    if (b.animator) {
        const bool side_run =
            name == "runLW" || name == "runRW" || name == "runLW_down" || name == "runRW_down";
        b.animator->pin_horizontal = !side_run;
        b.animator->pin_vertical = name == "runW";
    }

    // The motion type counts as well as the name, because each weapon motion has its own clips.
    // clip_dirty restarts a clip under an unchanged key.
    const bool restart = b.weapon.motion != a.clip.motion || name != a.clip.name || a.clip_dirty;
    if (restart) {
        a.clip_dirty = false;
        a.clip = ClipKey{b.weapon.motion, std::string(name)};
        a.step = -1;
        start_main_clip(d, b, name);
    }
    if (!b.animator) return;
    anim::Animator& an = *b.animator;

    if (!restart && a.grounded && moving_freely(a.state) && is_run(a.clip.name)) {
        const float length = std::max(an.main.length(), 0.01f);
        // Two steps per clip length: 0.5 s into a 0.8 s clip gives floor(1.25) = 1. After a
        // restart the step is -1, so the first count is stored without a sound.
        const auto count = static_cast<std::int32_t>(std::floor(2.0f * an.main.time / length));
        if (count != a.step && a.step != -1)
            d.sounds.write({b.entity, game::sound::Footstep{count % 2 == 0}});
        a.step = count;
    }

    float speed = 1.0f;
    if (const auto* action = std::get_if<states::Action>(&a.state))
        speed = action->speed;
    else if (moving_freely(a.state) && is_run(name))
        speed =
            std::clamp(glm::length(glm::vec2(a.velocity.x, a.velocity.z)) / kRunSpeed, 0.6f, 1.0f);
    an.speed = speed;

    upper_body(d, b, upper);
    // Offsets the main clip's speed: an overlay speed of 1 over a run at 0.6 gives about 1.67. It
    // follows upper_body, which may reset overlay_speed.
    an.upper_speed = a.overlay_speed / std::max(speed, 0.1f);

    const bool aiming = b.alive() && moving_freely(a.state) && b.weapon.armed && !b.weapon.melee;
    const float pitch = aiming ? b.in().pitch : 0.0f;
    a.aim_pitch += (pitch - a.aim_pitch) * std::min(1.0f, 12.0f * dt);
    // Only the output is limited to 1 rad; the eased value may lie beyond it.
    an.pitch = std::clamp(a.aim_pitch, -1.0f, 1.0f);
}

}  // namespace vorl::actor::detail
