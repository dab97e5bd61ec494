// The preview's dash and slash demonstration: two tumbles with dash trails, or the sword's
// four-blow combo with its slash trail, repeated after a pause while the PLAYER tab is shown.
#include <algorithm>
#include <array>
#include <cmath>

#include "menu/preview.hpp"

namespace vorl::menu {

using namespace engine;

namespace {

constexpr float kLongestStep = 0.05f;              // s: longer frames slow the demonstration down
constexpr float kPause = 4.0f;                     // s between runs
constexpr float kReplayWait = 0.4f;                // s after a change of the trail settings
constexpr float kDashLength = 2.7f;                // s
constexpr float kSlashLength = 8.0f;               // s
constexpr float kIdleBlend = 0.12f;                // s
constexpr float kFirstBlowBlend = 0.1f;            // s
constexpr float kTrailMark = 0.04f;                // s between dash pulses
constexpr float kTrailTime = 0.3f;                 // s of dash pulses per tumble
constexpr float kSlide = 0.45f;                    // s of the sideways slide per tumble
constexpr float kLeftAt = 0.35f, kRightAt = 1.7f;  // s into the run
constexpr float kSwingLife = 0.16f;
constexpr std::array<std::string_view, 4> kBlows = {"attack1", "attack2", "attack3", "attack4"};

float cube(float x) {
    return x * x * x;
}

// One dash pulse at each 0.04 s mark of the trail's time g, at most one per frame.
bool pulse(float g, float dt) {
    return g <= kTrailTime && std::floor(g / kTrailMark) != std::floor((g - dt) / kTrailMark);
}

}  // namespace

void demo(Res<Time<>> time, Res<State> state, Res<profile::Profile> profile, Res<Fx> fx,
          Res<Catalog> catalog, ResMut<Clips> clips, ResMut<Demo> demo,
          Query<Entity, anim::Animator&> animators, Query<Entity, With<Sword>> swords,
          MessageWriter<dashfx::Dash> dashes, Commands commands, Local<DemoSeen> seen) {
    const float dt = std::min(time->delta_secs(), kLongestStep);

    // A change of the trail choice switches the demonstration; one of the shown kind's
    // settings plays it again.
    const DemoSeen::Seen now{profile->dash, profile->slash, fx->slash};
    bool restart = false, switched = false;
    if (seen->seen) {
        const DemoSeen::Seen& last = *seen->seen;
        if (last.slash_shown != now.slash_shown)
            restart = switched = true;
        else
            restart = now.slash_shown ? last.slash != now.slash : last.dash != now.dash;
    }
    seen->seen = now;

    auto found = animators.single();
    const std::optional<Entity> model = found ? std::optional(std::get<0>(*found)) : std::nullopt;
    anim::Animator* animator = found ? &*std::get<1>(*found) : nullptr;
    const std::optional<Entity> sword =
        swords.single() ? std::optional(*swords.single()) : std::nullopt;
    const std::uint8_t sex = state->setup.sex;

    auto play = [&](std::string_view name, std::uint32_t motion, float blend) {
        if (!animator) return false;
        auto clip = find_clip(*clips, *catalog, sex, motion, name);
        if (!clip) return false;
        anim::play_blended(*animator, clip->first, clip->second, blend);
        return true;
    };
    auto ended = [&] { return animator && animator->main.time >= animator->main.length(); };
    auto show_sword = [&] {
        if (sword)
            commands.entity(*sword).insert(Visibility::Inherited,
                                           slashfx::Swing{kSwingLife, 255, true});
    };
    auto hide_sword = [&] {
        if (sword) commands.entity(*sword).insert(Visibility::Hidden).remove<slashfx::Swing>();
    };

    Demo& d = *demo;
    const bool on_page = state->tab == 1;
    if (!on_page || switched) {
        if (d.running) {
            hide_sword();
            play("login_idle", kPreviewMotion, kIdleBlend);
            d.running = false;
            d.shift = 0.0f;
            d.blend = 0.0f;
        }
        if (!on_page) {
            const float kept = d.time;
            d = Demo{};
            d.time = kept;
            return;
        }
    }
    if (restart) {
        d.wait = kReplayWait;
        d.replay = true;
    }
    if (!d.running) {
        d.wait -= dt;
        if (d.wait <= 0.0f) {
            d.running = true;
            d.time = 0.0f;
            d.replay = false;
            d.step = 0;
            d.length = fx->slash ? kSlashLength : kDashLength;
        }
        return;
    }
    if (!animator) {
        d.running = false;
        d.wait = kPause;
        return;
    }

    const float t0 = d.time, t1 = t0 + dt;
    float offset = 0.0f;
    if (fx->slash) {
        if (t0 == 0.0f) show_sword();
        if (d.step >= kBlows.size()) {
            if (d.step == kBlows.size() && ended() && d.length > t1 + 0.6f &&
                play("login_idle", kPreviewMotion, kIdleBlend))
                d.length = t1 + 0.5f;
        } else if (t0 == 0.0f || ended()) {
            play(kBlows[d.step], kBlowMotion, t0 == 0.0f ? kFirstBlowBlend : 0.0f);
            ++d.step;
        }
    } else {
        const float g = t1 - kLeftAt;
        if (g >= 0.0f) {
            if (t0 < kLeftAt) play("tumbleL", kPreviewMotion, 0.0f);
            if (pulse(g, dt)) dashes.write({*model, {1.0f, 0.0f, 0.0f}, 255, 0, true});
            offset = 1.0f - cube(1.0f - std::min(1.0f, g / kSlide));
        }
        const float h = t1 - kRightAt;
        if (h >= 0.0f) {
            if (t0 < kRightAt) play("tumbleR", kPreviewMotion, 0.0f);
            if (pulse(h, dt)) dashes.write({*model, {-1.0f, 0.0f, 0.0f}, 255, 0, true});
            offset = cube(1.0f - std::min(1.0f, h / kSlide));
        }
        if (animator->main.mode != anim::kLoop && ended())
            play("login_idle", kPreviewMotion, kIdleBlend);
    }
    d.shift = 0.5f * offset;
    const float s = std::clamp(std::min(t1 / 0.3f, (d.length - t1) / 0.4f), 0.0f, 1.0f);
    d.blend = s * s * (3.0f - 2.0f * s);
    if (t1 < d.length) {
        d.running = true;
        d.time = t1;
        return;
    }
    hide_sword();
    d.running = false;
    d.shift = 0.0f;
    d.blend = 0.0f;
    if (!d.replay) d.wait = kPause;
}

}  // namespace vorl::menu
