#pragma once
// A small stage for the character driver: collision built from boxes, a catalogue of a few
// weapons, clips of known lengths, characters with a bare model root, and frames run one by one
// at a chosen step.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "actor/detail/systems.hpp"
#include "anim/detail/systems.hpp"
#include "col/col.hpp"
#include "support/systems.hpp"

namespace driver_test {

using namespace vorl;
using engine::Entity;

// Items of the stage's catalogue.
constexpr std::uint32_t kKatana = 100;
constexpr std::uint32_t kPistol = 200;      // 12 rounds, 48 in all, 0.25 s between shots
constexpr std::uint32_t kMachineGun = 300;  // 30 rounds, 40 in all, 0.1 s between shots
constexpr std::uint32_t kDagger = 400;
constexpr std::uint32_t kRocket = 500;  // no wall moves while held
constexpr std::uint32_t kCoat = 600;    // an item without a weapon record

constexpr float kPi = 3.14159265358979f;
constexpr float kFrame = 1.0f / 60.0f;

// The twelve triangles of an axis-aligned box, metres, Y up.
inline std::vector<col::Face> box(glm::vec3 lo, glm::vec3 hi) {
    const glm::vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                            {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                            {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int quads[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    std::vector<col::Face> out;
    for (const auto& q : quads) {
        out.push_back({c[q[0]], c[q[1]], c[q[2]]});
        out.push_back({c[q[0]], c[q[2]], c[q[3]]});
    }
    return out;
}

// A floor slab whose top is at y = 0, 100 m across.
inline std::vector<col::Face> floor_slab() {
    return box({-50, -1, -50}, {50, 0, 50});
}

inline std::vector<col::Face> join(std::vector<std::vector<col::Face>> parts) {
    std::vector<col::Face> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline actor::ItemDef weapon_item(std::uint32_t id, actor::WeaponKind kind, const char* name) {
    actor::ItemDef item;
    item.id = id;
    item.display_name = name;
    actor::WeaponDef w;
    w.kind = kind;
    item.weapon = w;
    return item;
}

inline anim::ClipRef clip_of(std::uint32_t frames) {
    auto c = std::make_shared<elu::Clip>();
    c->frames = frames;
    return c;
}

// Every clip name the driver asks for, half a second long, for each motion type of the stage's
// weapons; looping where the game's clips loop.
inline actor::ActorData stage_data() {
    actor::ActorData data;
    auto& items = data.catalogue.items;
    items[kKatana] = weapon_item(kKatana, actor::WeaponKind::Katana, "Katana");
    items[kKatana].weapon->delay = 500;
    items[kPistol] = weapon_item(kPistol, actor::WeaponKind::Pistol, "Pistol");
    items[kPistol].weapon->delay = 250;
    items[kPistol].weapon->magazine = 12;
    items[kPistol].weapon->maxbullet = 48;
    items[kPistol].weapon->reloadtime = 2;
    items[kMachineGun] = weapon_item(kMachineGun, actor::WeaponKind::MachineGun, "Machine gun");
    items[kMachineGun].weapon->delay = 100;
    items[kMachineGun].weapon->magazine = 30;
    items[kMachineGun].weapon->maxbullet = 40;
    items[kDagger] = weapon_item(kDagger, actor::WeaponKind::Dagger, "Dagger");
    items[kRocket] = weapon_item(kRocket, actor::WeaponKind::Rocket, "Rocket");
    items[kRocket].weapon->limitwall = true;
    items[kRocket].weapon->magazine = 1;
    items[kCoat].id = kCoat;
    items[kCoat].display_name = "Coat";

    const char* once[] = {"tumbleF",       "tumbleB",
                          "tumbleL",       "tumbleR",
                          "jumpwallF",     "jumpwallB",
                          "jumpwallL",     "jumpwallR",
                          "jumpU",         "jumpD",
                          "runLW_down",    "runRW_down",
                          "runW_downF",    "runW_downB",
                          "load",          "attackS",
                          "damage",        "damage2",
                          "blast",         "blast_dagger",
                          "blast_drop",    "blast_drop_dagger",
                          "blast_stand",   "blast_fall",
                          "blast_airmove", "die",
                          "die2",          "die3",
                          "die4",          "bow",
                          "wave",          "taunt",
                          "uppercut",      "attack1",
                          "jump_slash1"};
    const char* looping[] = {"idle", "run", "runB", "runLW", "runRW", "runW", "stun"};
    for (int body = 0; body < 2; ++body)
        for (std::uint32_t motion : {1u, 2u, 4u, 7u, 9u}) {
            auto& clips = data.clips[body][motion];
            for (const char* name : once)
                clips[name] = actor::Clip{"", clip_of(15), 0.5f, actor::LoopMode::Once};
            for (const char* name : looping)
                clips[name] = actor::Clip{"", clip_of(15), 0.5f, actor::LoopMode::Loop};
            clips["reload"] = actor::Clip{"", clip_of(30), 1.0f, actor::LoopMode::Once};
        }
    return data;
}

// A world with the driver and its messages, stepped frame by frame.
struct Stage {
    engine::World w;
    test_support::Sys drive;
    test_support::Sys animate;  // as the program runs it after the frame's systems
    std::uint64_t fire_cursor = 0;
    std::uint64_t vfx_cursor = 0;
    std::uint64_t sound_cursor = 0;

    explicit Stage(const std::vector<col::Face>& faces = floor_slab(),
                   actor::ActorData data = stage_data()) {
        w.insert_resource(engine::Time<>{});
        w.insert_resource(col::build(faces));
        w.insert_resource(std::move(data));
        w.insert_resource(engine::Messages<game::Fire>{});
        w.insert_resource(engine::Messages<combat::Vfx>{});
        w.insert_resource(engine::Messages<game::ActorSound>{});
        w.insert_resource(engine::Messages<game::ActionRequest>{});
        w.insert_resource(engine::Messages<game::Damage>{});
        drive = test_support::add_system(w, &actor::drive);
        animate = test_support::add_system(w, &anim::animate);
    }

    actor::ActorData& data() { return *w.resource_mut<actor::ActorData>(); }

    // A character standing at `feet` facing `yaw`, holding `items` (slot 0 in hand), on a bare
    // model root whose animator plays "idle", as a spawned character's does.
    Entity spawn(glm::vec3 feet, float yaw = 0.0f, std::vector<std::uint32_t> items = {kKatana}) {
        engine::Transform model_place;
        model_place.rotation = glm::angleAxis(kPi, glm::vec3(0, 1, 0));
        model_place.scale = glm::vec3(0.01f);
        const actor::detail::WeaponStats first =
            actor::detail::weapon_stats(data().catalogue, items.empty() ? 0 : items[0], 1);
        const actor::Clip* idle = data().find_clip(0, first.motion, "idle");
        const Entity model =
            w.spawn(model_place, idle ? anim::Animator(idle->anim, anim::kLoop) : anim::Animator{});
        actor::Actor a;
        a.model = model;
        a.ready_at.assign(items.size(), 0.0f);
        a.slot_models.resize(items.size());
        std::iota(a.slot_models.begin(), a.slot_models.end(), std::size_t{0});
        a.weapon_models.resize(items.size());
        a.model_items = items;
        a.clip = {first.motion, "idle"};
        game::Loadout loadout;
        for (std::uint32_t id : items) {
            const actor::ItemDef* def = data().catalogue.item(id);
            const actor::Rounds r =
                def && def->weapon ? actor::full_rounds(*def->weapon) : actor::Rounds{};
            loadout.weapons.push_back({id, r.magazine, r.reserve});
        }
        game::Intent intent;
        intent.yaw = yaw;
        engine::Transform place = engine::Transform::from_translation(feet);
        place.rotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
        return w.spawn(engine::Name{"Tester"}, place, std::move(a), intent, std::move(loadout),
                       game::Vitals{}, game::Motor{}, game::Player{});
    }

    // One frame of `dt` seconds of game time.
    void frame(float dt = kFrame) {
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        drive.run();
        animate.run();
    }
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // Frames until `seconds` more game time have passed.
    void run_for(float seconds, float dt = kFrame) {
        frames(static_cast<int>(seconds / dt + 0.5f), dt);
    }
    float now() const { return w.resource<engine::Time<>>()->elapsed_secs(); }

    actor::Actor& actor(Entity e) { return *w.get_mut<actor::Actor>(e); }
    game::Intent& intent(Entity e) { return *w.get_mut<game::Intent>(e); }
    glm::vec3 feet(Entity e) { return w.get<engine::Transform>(e)->translation; }
    game::Loadout& loadout(Entity e) { return *w.get_mut<game::Loadout>(e); }

    template <class T>
    std::vector<T> drained(std::uint64_t& cursor) {
        std::vector<T> out;
        w.resource<engine::Messages<T>>()->read_from(cursor, [&](const T& m) { out.push_back(m); });
        return out;
    }
    std::vector<game::Fire> shots() { return drained<game::Fire>(fire_cursor); }
    std::vector<combat::Vfx> effects() { return drained<combat::Vfx>(vfx_cursor); }
    std::vector<game::ActorSound> sounds() { return drained<game::ActorSound>(sound_cursor); }
    template <class M>
    void send(M message) {
        w.resource_mut<engine::Messages<M>>()->write(std::move(message));
    }
};

template <class S>
bool in_state(const actor::Actor& a) {
    return std::holds_alternative<S>(a.state);
}

}  // namespace driver_test
