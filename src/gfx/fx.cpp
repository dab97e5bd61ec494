// The screen effects: the hit flash, low health, the death grey, speed and the dash kick, the
// camera turn's blur, grain and contrast, eased between frames and put on the 3-D camera for the
// full-screen pass; and the closing of the in-match overlay by Escape.
#include <algorithm>
#include <cmath>

#include "game/angles.hpp"
#include "gfx/systems.hpp"

namespace vorl::gfx {

using engine::render::ChromaticAberration;
using engine::render::Perspective;
using engine::render::Projection;

// A viewport wins over the target image, and the image over the window. An image target that
// cannot be found gives 16:9 and does not fall through to the window; a zero width or height also
// gives 16:9, so the result can safely be divided by.
float camera_aspect(const engine::render::Camera& camera,
                    const engine::Assets<engine::render::Image>* images,
                    const engine::window::Window* window) {
    const auto ratio = [](float w, float h) { return w > 0 && h > 0 ? w / h : 16.0f / 9.0f; };
    if (camera.viewport)
        return ratio(static_cast<float>(camera.viewport->size.x),
                     static_cast<float>(camera.viewport->size.y));
    if (camera.target.image) {
        const auto* image = images ? images->get(*camera.target.image) : nullptr;
        return image ? ratio(static_cast<float>(image->width), static_cast<float>(image->height))
                     : 16.0f / 9.0f;
    }
    return window ? ratio(static_cast<float>(window->physical_width),
                          static_cast<float>(window->physical_height))
                  : 16.0f / 9.0f;
}

std::vector<std::string> Fx::shader_defs() const {
    // Each effect's test in the shader, with a margin for rounding: a define too many costs
    // time, one too few a wrong picture. The smear at a pixel is at most the turn's plus the
    // speed's at the corners (half a diagonal out, edge 1).
    constexpr float kMargin = 0.99f;
    const float push = std::abs(speed * 0.14f + kick * 0.12f);
    std::vector<std::string> defines;
    // At speed 0.01 alone push is 0.0014, and three quarters of that, 0.00105, is over the limit,
    // so SMEAR is set; the same speed also passes RUSH's 0.0099.
    if (glm::length(blur) + 0.75f * push > 0.0004f * kMargin) defines.emplace_back("SMEAR");
    if (gray > 0.005f * kMargin) defines.emplace_back("GRAY");
    if (contrast != 1.0f) defines.emplace_back("CONTRAST");
    // Above 1 the curve takes a form bounded for every colour, under 1 the general one.
    if (contrast < 1.0f) defines.emplace_back("CONTRAST_BELOW");
    if (speed + kick * 1.5f > 0.01f * kMargin) defines.emplace_back("RUSH");
    if (hurt != 0.0f) defines.emplace_back("HURT");
    if (low != 0.0f) defines.emplace_back("LOW");
    if (pulse != 0.0f) defines.emplace_back("PULSE");
    if (grain > 0.0f) defines.emplace_back("GRAIN");
    return defines;
}

// Advances the unscaled levels in Live first, then multiplies them by the sliders while filling
// Fx, so a moved slider shows at once without easing. Live is updated even when nothing is
// returned, and in.perspective may get a new field of view.
std::optional<Fx> effects(Live& live, const Settings& s, const FxInputs& in) {
    const auto& v = s.sliders;
    const float dt = in.dt;
    // Hits: the strongest of the frame, at least 0.4; then the fall.
    if (in.player)
        for (float amount : in.hits)
            if (amount > 0) live.hurt = std::max(live.hurt, std::clamp(amount / 50.0f, 0.4f, 1.0f));
    // The fall is linear: a full hit is gone after 0.4 s, the weakest, raised to 0.4, after 0.16
    // s.
    live.hurt = std::max(live.hurt - 2.5f * dt, 0.0f);

    // Without a player the targets stay 0, so low, speed and gray ease out instead of being cut
    // off.
    float low_target = 0, speed_target = 0, kick = 0, gray_target = 0;
    if (in.player) {
        const FxPlayer& p = *in.player;
        // Zero from 35% health upward and 1 from 8% downward: 20 of 100 gives 1 - 0.12 / 0.27,
        // about 0.56. The floor of 1 on max_health prevents a division by zero.
        low_target =
            p.dead ? 1.0f
                   : 1.0f - std::clamp((p.health / std::max(p.max_health, 1.0f) - 0.08f) / 0.27f,
                                       0.0f, 1.0f);
        if (p.motor) {
            // Only falling counts: a vertical velocity of -14 gives 0, -21 gives 0.5, and -28 or
            // faster gives 1.
            speed_target = std::clamp((-14.0f - p.motor->velocity.y) / 14.0f, 0.0f, 1.0f);
            if (p.motor->dash) {
                speed_target = std::max(speed_target, 0.8f);
                // Falls in a straight line from 1 at a dash value of 0 to 0 at 0.35. It brings its
                // own ramp, so it goes into Live without easing.
                kick = std::max(1.0f - *p.motor->dash / 0.35f, 0.0f);
            }
        }
        gray_target = p.dead ? 1.0f : 0.0f;
    }
    // The exponential makes the result independent of the frame rate: two steps of half the time
    // land where one whole step does. With k 5 and dt 0.1 a level covers about 39% of the
    // distance.
    const auto ease = [dt](float& level, float target, float k) {
        level += (1.0f - std::exp(-k * dt)) * (target - level);
    };
    ease(live.low, low_target, 5.0f);
    ease(live.speed, speed_target, 8.0f);
    ease(live.gray, gray_target, 6.0f);
    live.kick = kick;

    // The field of view, widened at the start of a dash.
    std::optional<float> fovy, aspect;
    if (in.perspective) {
        const float vertical = vertical_fov(v[kFov]) * (1.0f + 0.14f * live.kick * v[kSpeedFx]);
        if (std::abs(vertical - in.perspective->fov_y) > 0.0001f) in.perspective->fov_y = vertical;
        fovy = in.perspective->fov_y;
        aspect = in.aspect;
    }

    // The camera turn's blur: where the previous view centre lies now.
    glm::vec2 blur{0.0f};
    // dt is a divisor below, and the first frame has no earlier rotation to compare with.
    if (v[kMotionBlur] > 0 && live.prev_rotation && dt > 0 && fovy) {
        const glm::vec3 f = *live.prev_rotation * glm::vec3(0, 0, -1);
        const glm::vec3 l = glm::inverse(in.rotation) * f;
        // A turn of more than about 78 degrees in one frame has no usable projection, as the old
        // centre is beside or behind the view, so it gives no blur.
        if (l.z < -0.2f) {
            const float t = std::tan(*fovy / 2.0f);
            const glm::vec2 p = glm::vec2(l.x / (-l.z) / (*aspect * t), l.y / l.z / t) * 0.5f;
            // Dividing by dt makes this a speed, and 240 turns it into the path covered in 1/240
            // s, so the smear does not depend on the frame rate. A shift of 0.01 in 1/60 s gives
            // 0.0025 at slider 1.
            blur = p / dt * v[kMotionBlur] / 240.0f;
            const float len = glm::length(blur);
            if (len > 0.03f) blur *= 0.03f / len;
        }
    }
    // Stored even when no blur was computed, so the next one spans a single frame.
    live.prev_rotation = in.rotation;

    const bool dead = in.player && in.player->dead;
    // Beats 1.3 times a second; drive wraps the time at 1000 s, which is 1300 whole beats, so the
    // wrap causes no jump.
    const float s1 = std::max(std::sin(game::kTwoPi * 1.3f * in.time), 0.0f);
    const float pulse = dead ? 0.0f : s1 * s1 * s1 * live.low * v[kLowHealth];

    Fx fx;
    fx.time = std::fmod(in.time, 1000.0f);
    fx.grain = v[kGrain];
    fx.hurt = live.hurt * v[kHitFlash];
    fx.low = live.low * v[kLowHealth];
    fx.speed = live.speed * v[kSpeedFx];
    fx.aspect = aspect.value_or(16.0f / 9.0f);
    fx.pulse = pulse;
    fx.contrast = v[kContrast];
    fx.blur = blur;
    fx.kick = live.kick * v[kSpeedFx];
    fx.gray = live.gray;
    // Easing approaches 0 without quite reaching it, hence the small limits. Pulse needs no test
    // because it cannot exceed low.
    const bool active = fx.gray > 0.005f || fx.grain > 0 || fx.contrast != 1.0f ||
                        fx.hurt > 0.005f || fx.low > 0.005f || fx.speed > 0.005f ||
                        fx.kick > 0.005f || glm::length(fx.blur) > 0.0004f;
    if (!active) return std::nullopt;
    return fx;
}

void drive(
    engine::OptRes<profile::Profile> profile, engine::Res<engine::Time<engine::Virtual>> time,
    engine::Res<engine::Time<engine::Real>> real, engine::MessageReader<game::Damage> hits,
    engine::Query<engine::Entity, const game::Vitals&, const game::Motor*, engine::Has<game::Dead>,
                  engine::With<game::Player>>
        players,
    engine::Query<engine::Entity, const engine::Transform&, const engine::render::Camera&,
                  Projection&, Fx*, ChromaticAberration*, engine::With<engine::render::Camera3d>>
        cameras,
    engine::OptRes<engine::Assets<engine::render::Image>> images,
    engine::OptRes<engine::window::Window> window, engine::Commands commands,
    engine::ResMut<Live> live) {
    auto camera = cameras.single();
    if (!camera) return;
    auto [entity, transform, cam, projection, fx, aberration] = *camera;
    const Settings settings = profile ? profile->graphics : Settings{};

    FxInputs in;
    in.dt = time->delta_secs();
    // Wrapped in double before narrowing, so a long session keeps its fractions of a second. The
    // levels ease on virtual time instead.
    in.time = static_cast<float>(std::fmod(real->elapsed_secs_f64(), 1000.0));
    std::optional<engine::Entity> player;
    if (auto one = players.single()) {
        auto [e, vitals, motor, dead] = *one;
        player = e;
        in.player = FxPlayer{vitals.hp, vitals.max_hp, motor ? std::optional(*motor) : std::nullopt,
                             static_cast<bool>(dead)};
    }
    for (const game::Damage& d : hits.read())
        if (player && d.target == *player) in.hits.push_back(d.amount);
    in.rotation = transform.rotation;
    const Perspective* perspective = std::get_if<Perspective>(&projection.get());
    // effects writes to this copy, so the camera's projection is touched only when the field of
    // view really changed.
    Perspective copy;
    if (perspective) {
        copy = *perspective;
        in.perspective = &copy;
        in.aspect = camera_aspect(cam, images.get(), window.get());
    }
    const std::optional<Fx> values = effects(*live, settings, in);
    if (perspective && copy.fov_y != perspective->fov_y)
        std::get<Perspective>(*projection).fov_y = copy.fov_y;

    if (values) {
        if (fx) {
            if (fx.get() != *values) *fx = *values;
        } else {
            commands.entity(entity).insert(*values);
        }
    } else if (fx) {
        commands.entity(entity).remove<Fx>();
    }
    if (aberration) {
        // The slider's constant share plus a hit's: 0.5 on the slider and a full hit at full flash
        // give 0.018. Live is read because values may be empty here.
        const float want = 0.012f * settings.sliders[kAberration] +
                           0.012f * (live->hurt * settings.sliders[kHitFlash]);
        if (aberration.get().intensity != want) aberration->intensity = want;
    }
}

void close(engine::OptResMut<engine::ButtonInput<engine::KeyCode>> keys,
           engine::OptRes<Overlay> overlay, engine::Commands commands) {
    // Escape is consumed only while the overlay is open; otherwise it is left for other systems.
    if (!overlay || !keys || !keys.get().just_pressed(engine::KeyCode::Escape)) return;
    keys->consume(engine::KeyCode::Escape);
    commands.remove_resource<Overlay>();
}

}  // namespace vorl::gfx
