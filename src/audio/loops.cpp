// The looping sounds: the map's ambient zones and the flash-bang ring.
#include <algorithm>

#include "audio/detail/systems.hpp"
#include "engine/log.hpp"

namespace vorl::audio {

namespace ea = engine::audio;

namespace {

// Caps the zones that sound together. The candidates are sorted by distance first, so the farthest
// ones are cut.
constexpr std::size_t kMaxAmbientLoops = 8;

// Stands for an emitter in screenshot runs, where nothing is spawned.
const Entity kShotMarker = Entity{};

}  // namespace

// Works out which zones should sound for the camera's position, compares that with the emitter
// each zone holds, and spawns or despawns only the difference. When the query gives no single
// camera, the running loops are left as they are.
void ambient(Commands commands, ResMut<Ambients> ambients, ResMut<Sounds> sounds,
             ResMut<Clips> assets, Res<level::Level> level,
             Query<const GlobalTransform&, With<engine::render::Camera3d>> cameras,
             engine::HasRes<view::Shot> shot) {
    auto camera = cameras.single();
    if (!camera) return;
    const glm::vec3 listener = (*camera).translation();

    const std::vector<AmbientZone>& zones = ambients.get().zones;
    std::vector<std::pair<std::size_t, float>> candidates;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const AmbientZone& z = zones[i];
        const glm::vec3 d = listener - z.center;
        if (z.sphere) {
            const float distance = glm::length(d);
            // Strict, so a listener exactly on the border is outside. A sphere keeps its radius in
            // every part of half, and x is the one read here.
            if (distance < z.half.x) candidates.emplace_back(i, distance);
        } else if (std::fabs(d.x) < z.half.x && std::fabs(d.y) < z.half.y &&
                   std::fabs(d.z) < z.half.z) {
            // Being inside a box counts as distance 0, so boxes sort ahead of spheres the listener
            // is off centre in. The stable sort keeps table order among equals: inside ten boxes,
            // the first eight win.
            candidates.emplace_back(i, 0.0f);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        // The total order of floats: NaN distances never get here (the tests above fail).
        return a.second < b.second;
    });
    if (candidates.size() > kMaxAmbientLoops) candidates.resize(kMaxAmbientLoops);
    std::vector<bool> selected(zones.size(), false);
    for (const auto& c : candidates) selected[c.first] = true;

    bool any_change = false;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const AmbientZone& z = zones[i];
        any_change = any_change || selected[i] != z.emitter.has_value();
    }
    if (!any_change) return;

    for (std::size_t i = 0; i < zones.size(); ++i) {
        AmbientZone& z = ambients->zones[i];
        if (selected[i] && !z.emitter) {
            auto clip = sound_handle(*sounds, level->data, *assets, z.file);
            // The zone stays without an emitter, so it is tried again each run while selected; the
            // remembered failure in sound_handle keeps that cheap.
            if (!clip) continue;
            const auto cue = sounds.get().cues.find(z.file);
            const bool flat = !z.sphere || (cue != sounds.get().cues.end() && cue->second.flat);
            if (shot) {
                engine::info("audio", "ambient on: ", z.file, flat ? " (2D)" : " (3D)");
                // A filled emitter marks the zone as on, so the line is logged once and not on
                // every run.
                z.emitter = kShotMarker;
                continue;
            }
            ea::PlaybackSettings settings = ea::PlaybackSettings::loop();
            settings.spatial = !flat;
            z.emitter =
                commands
                    .spawn(ea::AudioPlayer{*clip}, settings,
                           engine::Transform::from_translation(z.center),
                           engine::GlobalTransform{glm::translate(glm::mat4(1.0f), z.center)})
                    .id();
        } else if (!selected[i] && z.emitter) {
            if (shot)
                engine::info("audio", "ambient off: ", z.file);
            else if (*z.emitter != kShotMarker)
                commands.entity(*z.emitter).despawn();
            z.emitter.reset();
        }
    }
}

// Keeps one ring loop for all players. It starts only on a fresh flash while no ring exists, so a
// second flash does not stack another, and it ends once no player is flashed.
void ringing(Sfx sfx, Query<Entity, With<game::Player>, engine::Added<projectile::Flashed>> flashed,
             Query<Entity, With<game::Player>, With<projectile::Flashed>> blinded,
             Query<Entity, With<Ringing>> rings) {
    if (blinded.empty()) {
        for (Entity e : rings) sfx.commands.entity(e).despawn();
        return;
    }
    if (flashed.empty() || !rings.empty()) return;
    auto clip = sound_handle(*sfx.sounds, sfx.level->data, *sfx.assets, "fx_flashbang");
    if (!clip) return;
    if (sfx.shot) {
        engine::info("audio", "sfx fx_flashbang (2D loop)");
        // The bare marker lets later runs find a ring and end it as usual.
        sfx.commands.spawn(Ringing{});
        return;
    }
    sfx.commands.spawn(Ringing{}, ea::AudioPlayer{*clip}, ea::PlaybackSettings::loop());
}

}  // namespace vorl::audio
