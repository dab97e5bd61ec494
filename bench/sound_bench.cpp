// bench-deps: vorl_audio vorl_music PkgConfig::SNDFILE
// The sound systems' cost per frame in a match with 16 bots firing: every frame each bot shoots
// a pistol (a shot, a shell queued for later), hits another bot (a body hit and a pain voice),
// steps, and the shots strike the world; the ten playing systems then run as the match runs them,
// against the cap of live sounds and the expiry of the sounds they spawned.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "audio/detail/systems.hpp"

using namespace vorl;
using namespace engine;

namespace {

// Measures ten sound systems on a world that Arena builds without an app or a schedule. wav
// synthesises the clips in memory, the constructor lays them over an empty archive index and adds
// a tiled floor, one camera and a ring of bots, and it registers the systems one by one. Each
// frame, write_frame moves the clock and queues the messages; the benchmark then runs the systems
// by hand in the order of registration. A warm-up of 120 frames comes before the timed loop.
std::vector<std::uint8_t> wav(float seconds) {
    const auto frames = std::uint32_t(seconds * 22050);
    std::vector<std::uint8_t> b;
    // Appends the low n bytes of v, lowest byte first, as RIFF files need: put(22050, 4) adds
    // 0x22, 0x56, 0, 0.
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts all that follows this field: 36 bytes of headers and two bytes per
    // sample. For 0.3 s that is 6615 samples, 13230 data bytes and a size of 13266.
    put(36 + frames * 2, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format chunk has 16 bytes: PCM, one channel, 22050 samples a second, 44100 bytes a
    // second (22050 * 2), 2 bytes per sample frame and 16 bits per sample. The rate here must
    // match the one that gives the frame count.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(22050, 4);
    put(44100, 4);
    put(2, 2);
    put(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(frames * 2, 4);
    // A sine of about 210 Hz (0.06 * 22050 / 2π). Negative samples go through int16 to uint16,
    // which keeps their two's complement bits for put.
    for (std::uint32_t i = 0; i < frames; ++i)
        put(std::uint16_t(std::int16_t(8000 * std::sin(0.06 * i))), 2);
    return b;
}

struct Arena {
    World w;
    std::vector<SystemId> systems;
    std::vector<Entity> bots;
    std::int64_t now_ns = 0;

    Arena() {
        std::vector<std::pair<std::string, pex::OverlayEntry>> files;
        for (const char* k : {"we_pistol_fire", "hitbody00", "mal_shot_01", "mal_shot_02",
                              "mal_shot_03", "mal_shot_04", "death01_a_male", "fx_bullethit_mt_con",
                              "fx_bullethit_mt_met", "fx_slugdrop_mt_con", "man_fs_l_mt_con",
                              "man_fs_r_mt_con", "man_fs_l_mt_met", "hit1"})
            files.push_back(
                {std::string("sound/effect/") + k + ".wav",
                 {pex::OverlayKind::Contents, std::make_shared<const pex::Bytes>(wav(0.3f))}});
        const pex::Index data = pex::with_overlay(pex::Index{}, std::move(files));

        // A floor of 64 metal tiles under the arena, so that every probe finds polygons.
        map::Map map;
        map.materials = {{"floor_mt_met"}};
        for (int x = 0; x < 8; ++x)
            for (int z = 0; z < 8; ++z) {
                // Taken before the four corners are pushed, so the polygon spans vertices first to
                // first + 3.
                const auto first = std::uint32_t(map.vertices.size());
                // Eight tiles of 500 reach from -2000 to 2000 on both axes. The map lies flat in x
                // and y, while the bots below stand in x and z with y up.
                const float x0 = -2000.0f + 500.0f * x, y0 = -2000.0f + 500.0f * z;
                for (glm::vec3 p : {glm::vec3(x0, y0, 0), glm::vec3(x0 + 500, y0, 0),
                                    glm::vec3(x0 + 500, y0 + 500, 0), glm::vec3(x0, y0 + 500, 0)})
                    map.vertices.push_back({{}, {}, p, {}});
                map.polygons.push_back({0, first, 4, 0});
            }
        vorl::audio::Sounds sounds;
        sounds.files = vorl::audio::index_cue_files(pex::keys(data));
        // The index is built while map still holds its polygons; the next statements move both map
        // and sounds away.
        vorl::audio::index_surfaces(map, sounds.polys, sounds.grid);
        w.insert_resource(level::Level{std::move(map), data});
        w.insert_resource(std::move(sounds));
        w.insert_resource(vorl::audio::Ambients{});
        w.insert_resource(vorl::audio::Later{});
        w.insert_resource(Time<>{});
        w.insert_resource(FrameCount{});
        w.insert_resource(Assets<engine::audio::AudioClip>{});
        w.insert_resource(game::Settings{});

        actor::ActorData actors;
        actor::ItemDef pistol;
        // Item 2 is also the catalogue key, the weapon in each loadout and the item in the
        // messages of write_frame, so these change together.
        pistol.id = 2;
        pistol.type = "range";
        pistol.weapon = actor::WeaponDef{};
        pistol.weapon->kind = actor::WeaponKind::Pistol;
        pistol.weapon->snd_fire = "we_pistol_fire";
        pistol.weapon->slug_output = true;
        actors.catalogue.items[2] = pistol;
        w.insert_resource(std::move(actors));

        insert_channels<game::Fire, game::Damage, game::Killed, game::Blocked, game::Impact,
                        game::Blast, game::ActorSound, game::Afflict, game::PlaySound,
                        pickup::Picked>();
        w.spawn(render::Camera3d{}, GlobalTransform{glm::translate(glm::mat4(1.0f), {0, 2, 0})});
        // The bots stand 22.5 degrees apart on a circle of radius 12 around the camera.
        for (int i = 0; i < 16; ++i) {
            const float a = 6.2831853f * float(i) / 16.0f;
            game::Loadout loadout;
            loadout.weapons = {{2, 10, 40}};
            bots.push_back(
                w.spawn(game::Bot{}, actor::Actor{}, loadout,
                        GlobalTransform{glm::translate(
                            glm::mat4(1.0f), {12.0f * std::cos(a), 0.05f, 12.0f * std::sin(a)})}));
        }
        // Registration order is the order in which the benchmark runs the systems.
        auto add = [&](auto f) { systems.push_back(w.register_system_box(make_system(f))); };
        add(&vorl::audio::combat_sounds);
        add(&vorl::audio::feedback);
        add(&vorl::audio::announcer);
        add(&vorl::audio::status_sounds);
        add(&vorl::audio::ringing);
        add(&vorl::audio::actor_sounds);
        add(&vorl::audio::requested);
        add(&vorl::audio::later);
        add(&vorl::audio::ambient);
        add(&vorl::audio::reap);
    }

    template <class... M>
    void insert_channels() {
        (w.insert_resource(Messages<M>{}), ...);
    }

    // One frame of 16 bots firing at each other.
    void write_frame() {
        // One frame of 1/60 s. Delta and total are both set by hand, since no app advances the
        // time here.
        now_ns += 16'666'667;
        auto* time = w.resource_mut<Time<>>();
        time->delta_ns = 16'666'667;
        time->elapsed_ns = now_ns;
        ++w.resource_mut<FrameCount>()->value;
        auto* fires = w.resource_mut<Messages<game::Fire>>();
        auto* damages = w.resource_mut<Messages<game::Damage>>();
        auto* impacts = w.resource_mut<Messages<game::Impact>>();
        auto* steps = w.resource_mut<Messages<game::ActorSound>>();
        fires->update();
        damages->update();
        impacts->update();
        steps->update();
        for (std::size_t i = 0; i < bots.size(); ++i) {
            // The index wraps, so bot 15 hits bot 0 and each bot is hit once a frame.
            const Entity target = bots[(i + 1) % bots.size()];
            fires->write(game::Fire{bots[i], 2});
            damages->write(game::Damage{{}, target, bots[i], 12.0f, 2, {0, 1, 0}});
            impacts->write(game::Impact{{float(i), 0.0f, 0.0f}, {0, 1, 0}, 2, false});
            steps->write(game::ActorSound{bots[i], game::sound::Footstep{i % 2 == 0}});
        }
    }
};

void BM_SoundSystems16BotsFiring(benchmark::State& state) {
    Arena arena;
    for (int i = 0; i < 120; ++i) {  // two seconds: the cache filled, the cap reached
        arena.write_frame();
        for (SystemId id : arena.systems) benchmark::DoNotOptimize(arena.w.run_system(id));
    }
    for (auto _ : state) {
        // The messages are written with the clock stopped, so the time covers the systems alone.
        state.PauseTiming();
        arena.write_frame();
        state.ResumeTiming();
        for (SystemId id : arena.systems) benchmark::DoNotOptimize(arena.w.run_system(id));
    }
}
BENCHMARK(BM_SoundSystems16BotsFiring)->Unit(benchmark::kMicrosecond);

}  // namespace
