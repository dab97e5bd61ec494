/*
 * Turns a kill of the local player into a camera move and drives it frame by frame. A fitting
 * Killed message bursts blood at the victim and stores a Running in Active with the camera pose
 * and view angles of that moment. While a Running exists, each frame first tests whether it must
 * end, then advances its clock, works out an orbit pose around the killer's current position and
 * blends towards it from the stored pose. Ending only clears Active, so the camera keeps the
 * transform it already had that frame.
 */
#include "killcam/detail/systems.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "actor/stage.hpp"
#include "game/angles.hpp"
#include "game/order.hpp"
#include "game/random.hpp"
#include "phase/phase.hpp"
#include "session/rules/rules.hpp"

namespace vorl::killcam {

using namespace engine;

float Random::next() {
    // Xorshift maps 0 to 0, so an unseeded state would return 0 forever.
    if (state == 0) state = 0x2F6E2B1Du;
    state = game::xorshift(state);
    return game::unit_of(state);
}

namespace {

float height_of(const game::HitShape* shape) {
    return shape ? shape->height : game::kDefaultHitShape.height;
}

// Shorter-arc slerp; nearly equal rotations blend linearly.
glm::quat blend(glm::quat a, glm::quat b, float u) {
    float d = glm::dot(a, b);
    if (d < 0.0f) {
        // A quaternion and its negation are the same rotation; flipping one makes the blend take
        // the shorter way round.
        b = -b;
        d = -d;
    }
    // Close to d = 1 the sine below nears 0 and the division would lose precision or give NaN.
    if (d > 0.9995f) return glm::normalize(a * (1.0f - u) + b * u);
    const float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
    const float s = std::sin(theta);
    return glm::normalize(a * (std::sin((1.0f - u) * theta) / s) + b * (std::sin(u * theta) / s));
}

}  // namespace

void killcam(Res<Time<>> time, OptRes<game::Settings> settings, OptRes<game::Spectate> spectate,
             OptRes<AccumulatedMouseScroll> wheel, OptRes<col::MapCollision> collision,
             MessageReader<game::Killed> kills, MessageWriter<combat::Vfx> vfx,
             Query<Entity, const game::Intent&, Has<game::Dead>, With<game::Player>> player,
             Query<const GlobalTransform&, const game::HitShape*, const Name*> lookup,
             Query<Transform&, With<render::Camera3d>, Without<game::Player>> camera,
             ResMut<Active> active, Local<Random> random) {
    auto cam = camera.single();
    if (!cam) return;
    auto it = player.begin();
    if (it == player.end()) return;
    const auto [me, intent, dead] = *it;
    const bool enabled = settings ? settings->killcam : game::Settings{}.killcam;

    for (const game::Killed& k : kills.read()) {
        // The test sits inside the loop, so kills are still read while the setting is off and do
        // not start a killcam later.
        if (!enabled || k.victim != me || k.attacker == k.victim) continue;
        auto victim = lookup.get(k.victim);
        auto killer = lookup.get(k.attacker);
        if (!victim || !killer) continue;
        const auto [victim_at, victim_shape, victim_name] = *victim;
        const auto [killer_at, killer_shape, killer_name] = *killer;
        const glm::vec3 p = victim_at.translation();
        const float h = height_of(victim_shape);
        for (int i = 0; i < 10; ++i) {
            const float r1 = random->next(), r2 = random->next(), r3 = random->next();
            // The upward part lies in [0.2, 1.0), so the vector is never zero and can be
            // normalized; the result has length 1.5.
            const glm::vec3 dir =
                glm::normalize(glm::vec3(r1 - 0.5f, 0.2f + 0.8f * r2, r3 - 0.5f)) * 1.5f;
            vfx.write(combat::Blood{p + glm::vec3(0, h / 2, 0), dir, 30.0f});
        }
        info("killcam", killer_name ? killer_name->value : "?", " killed the player");

        Running run;
        const glm::vec3 d = p - killer_at.translation();
        // A killer straight above or below gives no horizontal direction, so the player's own yaw
        // is used.
        if (d.x != 0.0f || d.z != 0.0f)
            run.base_yaw = std::atan2(d.x, d.z);
        else
            run.base_yaw = intent.yaw;
        run.yaw_at_kill = intent.yaw;
        run.start = *cam;
        run.killer = k.attacker;
        run.pitch_at_kill = intent.pitch;
        // Scales with the killer's height but never below 3.2: a height of 3.6 gives 6.4, one of
        // 0.9 still 3.2.
        run.distance = std::max(height_of(killer_shape) / 1.8f, 1.0f) * 3.2f;
        active->running = run;
    }

    if (!active->running) return;
    Running& run = *active->running;
    if (dead) run.seen_dead = true;

    const bool spectating = spectate && spectate->target.has_value();
    auto killer = lookup.get(run.killer);
    // A player not dead yet does not end it at once: it ends when they live again after being seen
    // dead, or if no death shows within 0.5 s. Spectating takes over only from 3 s on.
    if ((!dead && (run.seen_dead || run.elapsed > 0.5f)) || !enabled ||
        (run.elapsed >= 3.0f && spectating) || !killer) {
        active->running.reset();
        return;
    }

    run.elapsed += time->delta_secs();
    const float scroll = wheel ? wheel->lines.y : 0.0f;
    run.distance = std::clamp(run.distance - 0.5f * scroll, 1.5f, 9.0f);

    // One turn takes 24 s, so 6 s adds a quarter turn; the player's yaw change since the kill is
    // added on top.
    const float yaw =
        run.elapsed * 2.0f * game::kPi / 24.0f + run.base_yaw + (intent.yaw - run.yaw_at_kill);
    // Starts at -0.25, which puts the camera slightly above the killer's centre; later looking up
    // or down shifts it within the clamp.
    const float pitch = std::clamp(intent.pitch - 0.25f - run.pitch_at_kill, -1.2f, 0.6f);
    const glm::quat orbit = game::yaw_rotation(yaw) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));

    const auto [killer_at, killer_shape, killer_name] = *killer;
    const glm::vec3 centre = killer_at.translation() + glm::vec3(0, height_of(killer_shape) / 2, 0);
    const glm::vec3 back = orbit * glm::vec3(0, 0, 1);
    // Only this frame's radius is shortened by a wall; run.distance stays, so the orbit widens
    // again once the way is free.
    float used = run.distance;
    if (collision)
        if (auto hit = col::sweep_sphere(*collision, centre, centre + back * run.distance, 0.25f))
            used = std::max(hit->distance, 0.3f);

    // Holds the start pose for 0.5 s, then eases over 0.9 s: at 0.725 s u is 0.25, smoothed to
    // about 0.156, and from 1.4 s on it is 1.
    float u = std::clamp((run.elapsed - 0.5f) / 0.9f, 0.0f, 1.0f);
    u = u * u * (3.0f - 2.0f * u);
    Transform& t = *cam;
    t.translation = u * (centre + back * used) + (1.0f - u) * run.start.translation;
    t.rotation = blend(run.start.rotation, orbit, u);
}

void KillcamPlugin::build(App& app) {
    // The HUD and the effects show what this does in a frame: it is gameplay.
    app.configure_sets(engine::Update,
                       engine::SetConfigs(KillcamSystems{}).in_set(game::GameplaySystems{}));
    // The system takes Active as a required resource, unlike its OptRes parameters, so it is set
    // up along with it.
    phase::MatchApp::init_match_resource<Active>(app);
    app.add_message<game::Killed>();
    app.add_message<combat::Vfx>();
    // Among the camera systems, this one must come after the follow camera so that it wins. The
    // pause panel's killcam toggle may reach it in this frame or the next.
    app.add_systems(Update, SystemConfigs(&killcam)
                                .in_set(KillcamSystems{})
                                .in_set(phase::MatchSystems{})
                                .in_set(actor::Stage::Camera)
                                .after(actor::FollowCamera{})
                                .either_order_with(session::SessionSystems{}));
}

}  // namespace vorl::killcam
