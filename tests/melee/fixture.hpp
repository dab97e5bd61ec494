#pragma once
// Sword fighters on a bare world: clip tables of known lengths, the melee chain, and a stand-in
// for the character driver that plays every requested clip for its length.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "col/col.hpp"
#include "melee/detail/systems.hpp"
#include "support/arms.hpp"

namespace melee_test {

using engine::Entity;
using namespace vorl;

// Clip lengths in seconds per motion type (1 the katana, 7 the dagger).
using Lengths = std::map<std::uint32_t, std::map<std::string, float>>;

// The dagger's table copies the katana's, but has a 0.4 s attackS in place of attack1. The other
// names share one length, so for them it doesn't matter which table a lookup finds first.
inline Lengths sword_clips() {
    const std::map<std::string, float> blades = {
        {"attack1", 0.6f},      {"attack1_ret", 0.4f},      {"attack2", 0.6f},
        {"attack2_ret", 0.4f},  {"attack3", 0.7f},          {"attack3_ret", 0.4f},
        {"attack4", 0.8f},      {"attack4_ret", 0.4f},      {"attack_Jump", 0.5f},
        {"jump_slash1", 0.6f},  {"jump_slash2", 0.7f},      {"uppercut", 0.6f},
        {"slash", 0.8f},        {"charge", 1.5f},           {"cancel", 0.3f},
        {"guard_start", 0.2f},  {"guard_idle", 1.0f},       {"guard_block1", 0.3f},
        {"guard_block2", 0.3f}, {"guard_block1_ret", 0.3f}, {"guard_cancel", 0.2f},
        {"damage", 0.4f},       {"damage2", 0.4f},          {"damage_down", 1.0f},
        {"blast_stand", 0.6f},
    };
    std::map<std::string, float> dagger = blades;
    dagger.erase("attack1");
    dagger["attackS"] = 0.4f;
    return {{1, blades}, {7, dagger}};
}

inline actor::ActorData actor_data(const Lengths& lengths) {
    actor::ActorData data;
    data.catalogue = arms::catalogue();
    for (auto& body : data.clips)
        for (const auto& [motion, clips] : lengths)
            for (const auto& [name, seconds] : clips) {
                actor::Clip c;
                c.seconds = seconds;
                // A guard is held for as long as the intent asks, so guard_idle is the one clip
                // that must not run out by itself.
                c.looping = name == "guard_idle" ? actor::LoopMode::Loop : actor::LoopMode::Once;
                body[motion][name] = c;
            }
    return data;
}

// Plays requested clips as actions: the last request of a character in a frame starts its clip;
// an action ends when its clip has run. Infinite for looping clips, as the driver does.
inline void play(engine::Res<engine::Time<>> time, engine::Res<actor::ActorData> data,
                 engine::MessageReader<game::ActionRequest> requests,
                 engine::Query<Entity, game::Acting&> acting,
                 engine::Query<const game::Motor&> motors, engine::Commands commands) {
    const float dt = time->delta_secs();
    // Running actions age before new requests are read, so a clip requested in this frame starts
    // at zero. The removal is also queued ahead of the insert for a new clip.
    for (auto [e, a] : acting) {
        a->elapsed += dt;
        if (a->elapsed >= a->length) commands.entity(e).remove<game::Acting>();
    }
    for (const game::ActionRequest& r : requests.read()) {
        auto motor = motors.get(r.actor);
        const std::uint8_t body = motor && motor->woman ? 1 : 0;
        const actor::Clip* clip = nullptr;
        // The katana's table is searched first and the dagger's only if the name is missing there,
        // as with attackS.
        for (const std::uint32_t motion : {1u, 7u})
            if (!clip) clip = data->find_clip(body, motion, r.clip);
        // An unknown clip name leaves the current action running.
        if (!clip) continue;
        // Speed shortens a clip: 0.6 s at speed 2 lasts 0.3 s. The floor of 0.05 prevents division
        // by zero, so speed 0 gives 12 s.
        const float length = clip->looping == actor::LoopMode::Loop
                                 ? game::kForever
                                 : clip->seconds / std::max(r.speed, 0.05f);
        commands.entity(r.actor).insert(game::Acting{r.clip, 0.0f, length, r.cancel});
    }
}

struct Fight : arms::Frames {
    arms::Inbox<game::ActionRequest> actions;
    arms::Inbox<melee::Strike> strikes;
    arms::Inbox<game::Fire> fire;
    arms::Inbox<game::ActorSound> sounds;
    arms::Inbox<game::Damage> damage;
    arms::Inbox<game::Blocked> blocked;
    arms::Inbox<game::Impact> impacts;
    arms::Inbox<combat::Vfx> vfx;
    arms::Inbox<slashfx::Hit> slashes;

    explicit Fight(const Lengths& lengths = sword_clips(),
                   const std::vector<col::Face>& walls = {}) {
        message<game::ActionRequest>();
        message<melee::Strike>();
        message<game::Fire>();
        message<game::ActorSound>();
        message<game::Damage>();
        message<game::Blocked>();
        message<game::Impact>();
        message<combat::Vfx>();
        message<slashfx::Hit>();
        w.insert_resource(actor_data(lengths));
        w.insert_resource(col::build(walls));
        add(&melee::init);
        add(&melee::drive);
        add(&melee::resolve);
        add(&play);
    }

    // A standing fighter at `feet` facing `yaw`, its blade in hand; its melee state comes with
    // the first frame.
    Entity fighter(const char* name, glm::vec3 feet = {0, 0, 0}, float yaw = 0.0f,
                   std::uint32_t item = arms::kKatana) {
        // Both transforms are placed at the feet and `grounded` is set here, so the fighter stands
        // from its first frame.
        game::Intent intent;
        intent.yaw = yaw;
        game::Motor motor;
        motor.grounded = true;
        game::Loadout loadout;
        loadout.weapons = {{item, 0, 0}, {arms::kPistol, 12, 36}};
        engine::Transform place = engine::Transform::from_translation(feet);
        return w.spawn(engine::Name{name}, place, arms::global_at(feet), intent, motor, loadout,
                       actor::Actor{}, game::Vitals{});
    }
    game::Intent& intent(Entity e) { return *w.get_mut<game::Intent>(e); }
    game::Motor& motor(Entity e) { return *w.get_mut<game::Motor>(e); }
    // Step once after spawning before calling this or `state`, since both dereference a component
    // that the first frame adds.
    melee::Melee& melee(Entity e) { return *w.get_mut<melee::Melee>(e); }
    const melee::State& state(Entity e) { return w.get<melee::Melee>(e)->state; }

    // The inboxes keep growing across frames; a test that wants only later messages clears `seen`
    // first.
    void step() {
        frame();
        actions.take(w);
        strikes.take(w);
        fire.take(w);
        sounds.take(w);
        damage.take(w);
        blocked.take(w);
        impacts.take(w);
        vfx.take(w);
        slashes.take(w);
    }
    // Frames for about `seconds`.
    void run(float seconds) {
        // Rounding to the nearest frame keeps a quotient such as 23.99 from losing a frame.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) step();
    }
    // The clips asked for one character, in order.
    std::vector<std::string> clips_of(Entity e) const {
        std::vector<std::string> out;
        for (const auto& a : actions.seen)
            if (a.actor == e) out.emplace_back(a.clip);
        return out;
    }
};

}  // namespace melee_test
