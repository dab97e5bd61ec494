// Player input: the bound actions, the pad and mouse motion, or an input script, into the local
// player character's intent.
#include <algorithm>
#include <cmath>

#include "actor/detail/input.hpp"
#include "game/trace.hpp"

namespace vorl::actor {

namespace {

using controls::Action;

// Builds the player's intent for a frame on a copy of the last one and stores it in a single write
// at the end. One of three sources fills it: a freeze clears the actions, a script replays its
// step, or the live controls are read. The freeze is tested first, so it also silences a script.
// Yaw and pitch travel in locals beside the copy, so they carry over from frame to frame whichever
// source is used.
constexpr float kLook = 0.0025f;  // radians per count of mouse motion
constexpr float kPitchLimit = 1.3f;

// No movement, no switch, no emote, no control held; the view stays.
void clear_actions(game::Intent& in) {
    in.switch_to.reset();
    in.move = glm::vec2(0.0f);
    in.emote.reset();
    in.jump = in.fire = in.reload = in.guard = in.dash = in.taunt = false;
}

// Opposite keys cancel out, and a diagonal is scaled back to length 1 so that it is no faster:
// forward and right give (1, 1), then about (0.71, 0.71).
glm::vec2 move_of(bool forward, bool back, bool left, bool right) {
    glm::vec2 m(static_cast<float>(right) - static_cast<float>(left),
                static_cast<float>(forward) - static_cast<float>(back));
    const float len = glm::length(m);
    return len > 1.0f ? m / len : m;
}

// The emote is written just when the step has one, so the caller must clear the intent first or an
// earlier emote would stay.
void apply_step(const ScriptStep& step, game::Intent& in) {
    in.switch_to = step.switch_to;
    if (step.emote) in.emote = std::string_view(step.emote);
    in.move = move_of(step.forward, step.back, step.left, step.right);
    in.jump = step.jump;
    in.fire = step.fire;
    in.reload = step.reload;
    in.guard = step.guard;
    in.taunt = step.taunt;
    in.dash = step.dash;
}

}  // namespace

void player_input(engine::Res<engine::Time<>> time,
                  engine::Res<engine::Time<engine::Real>> real_time,
                  engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                  engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                  engine::Res<engine::AccumulatedMouseMotion> motion,
                  engine::Res<engine::AccumulatedMouseScroll> scroll,
                  engine::ResMut<controls::Pad> pad, engine::OptResMut<profile::Profile> profile,
                  engine::OptRes<game::TouchScreen> touch, engine::OptRes<game::Frozen> frozen,
                  engine::OptResMut<Script> script, engine::MessageWriter<game::Notice> notices,
                  Players players) {
    auto one = players.single();
    if (!one) return;
    auto [intent, loadout] = *one;
    game::Intent in = intent.get();
    float yaw = in.yaw;
    float pitch = in.pitch;

    if (frozen) {
        clear_actions(in);
    } else if (script) {
        // A script replaces every live control.
        const ScriptStep* step =
            replay(*script, time->elapsed_secs() - script.get().start, yaw, pitch);
        clear_actions(in);
        if (step) apply_step(*step, in);
        // The score control isn't part of the intent, so the script sets it on the pad. Writing 0
        // as well as 1 releases it when the step ends.
        pad->held[Action::Score] = step && step->score ? 1 : 0;
    } else {
        const controls::Pad& held = pad.get();
        const profile::Controls settings =
            profile ? profile.get().controls : profile::default_controls();
        const controls::BindingContext bound{*keys, *mouse, settings.bindings,
                                             scroll->lines.y + scroll->pixels.y};
        // Held, or pressed in this frame: a tap that is down and up again within one frame
        // counts for that frame.
        auto active = [&](Action a) {
            return controls::binding_active(bound, a, false) ||
                   controls::binding_active(bound, a, true) || held.is_held(a);
        };
        // True on the frame of the press, unlike `active`, so holding a cycling or sensitivity key
        // moves one step rather than one per frame.
        auto pressed = [&](Action a) {
            return controls::binding_active(bound, a, true) || held.pressed(a);
        };

        // The weapon slot: a direct slot first, else cycling.
        in.switch_to.reset();
        const std::size_t count = loadout.weapons.size();
        constexpr Action kDirect[5] = {Action::Melee, Action::Primary, Action::Secondary,
                                       Action::Item1, Action::Item2};
        // The lowest slot wins when several direct keys are held. Cycling is tried after that,
        // from the current slot, with previous ahead of next, and is skipped for an empty loadout.
        for (std::size_t slot = 0; slot < 5 && !in.switch_to; ++slot)
            if (active(kDirect[slot])) in.switch_to = slot;
        if (!in.switch_to && count > 0) {
            if (pressed(Action::PrevWeapon))
                in.switch_to = game::prev_slot(loadout.current, count);
            else if (pressed(Action::NextWeapon))
                in.switch_to = game::next_slot(loadout.current, count);
        }

        // The sensitivity keys, in steps of 0.05 kept within 0.1 and 5.
        const int step = (pressed(Action::SensUp) ? 1 : 0) - (pressed(Action::SensDown) ? 1 : 0);
        if (step != 0 && profile) {
            // Rounding to hundredths keeps repeated steps from gathering float error. From 4.98 a
            // step up gives 5.03, which the clamp brings to 5.
            const float s = settings.mouse_sens + 0.05f * static_cast<float>(step);
            const float next = std::clamp(std::round(s * 100.0f) / 100.0f, 0.1f, 5.0f);
            profile->controls.mouse_sens = next;
            notices.write({"Mouse sensitivity x" + game::fixed(next, 2)});
        }

        in.move = move_of(active(Action::Forward), active(Action::Back), active(Action::Left),
                          active(Action::Right));
        in.jump = active(Action::Jump);
        in.fire = active(Action::Fire);
        in.guard = active(Action::Guard);
        in.reload = active(Action::Reload);
        in.taunt = active(Action::Taunt);
        in.dash = active(Action::Dash);
        in.emote.reset();
        constexpr std::pair<Action, std::string_view> kEmotes[5] = {{Action::Bow, "bow"},
                                                                    {Action::Wave, "wave"},
                                                                    {Action::Cry, "cry"},
                                                                    {Action::Laugh, "laugh"},
                                                                    {Action::Dance, "dance"}};
        // The first active entry in the table wins, so one emote is asked for at a time.
        for (const auto& [action, emote] : kEmotes)
            if (!in.emote && active(action)) in.emote = emote;

        // Looking, with the sensitivity from before this frame's keys.
        const glm::vec2 d = motion->delta;
        if (touch) {
            yaw -= d.x * kLook;
            pitch -= d.y * kLook;
        } else {
            // Real time, so slowing or pausing the game clock doesn't change the acceleration. The
            // floor of 1 ms avoids dividing by zero on a very short frame.
            const double ms = std::max(real_time->delta_secs_f64() * 1000.0, 1.0);
            const float speed = static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y) / ms);
            // Faster motion turns further per count, up to the cap; a cap below 1 counts as 1, so
            // it can't slow the view. With mouse_accel 1, a motion of (30, 40) in 10 ms is 5
            // counts per ms and gives 1 + 0.05 * 5 = 1.25, if the cap allows it.
            const float factor = std::min(1.0f + settings.mouse_accel * 0.05f * speed,
                                          std::max(settings.mouse_accel_cap, 1.0f));
            const float vertical = settings.mouse_vertical * (settings.mouse_invert ? -1.0f : 1.0f);
            yaw -= d.x * kLook * settings.mouse_sens * factor;
            pitch -= d.y * kLook * settings.mouse_sens * vertical * factor;
        }
    }

    in.yaw = yaw;  // never wrapped
    in.pitch = std::clamp(pitch, -kPitchLimit, kPitchLimit);
    *intent = in;
}

}  // namespace vorl::actor
