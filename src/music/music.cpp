// The music: the track list and the choice of a match's track, playback with cross-fades, and
// the volume settings of every sound.
#include "music/music.hpp"

#include "music/detail/systems.hpp"

#include <algorithm>
#include <cmath>

#include "actor/stage.hpp"
#include "audio/audio.hpp"
#include "engine/log.hpp"
#include "game/order.hpp"
#include "gfx/settings/settings.hpp"
#include "level/level.hpp"
#include "pex/index.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "session/rules/rules.hpp"
#include "view/shot.hpp"

namespace vorl::music {

namespace ea = engine::audio;
using engine::Commands;
using engine::Entity;
using engine::Has;
using engine::Local;
using engine::OptRes;
using engine::Query;
using engine::Res;
using engine::ResMut;
using engine::Without;

// The name runs up to the last dot, so "sound/bgm/a.b.ogg" is named "a.b". The extension is
// matched by case: ".OGG" gives none.
std::optional<Track> track_of_entry(std::string_view entry) {
    constexpr std::string_view kFolder = "sound/bgm/";
    if (entry.size() <= 9 || !entry.starts_with(kFolder)) return std::nullopt;
    const std::string_view rest = entry.substr(kFolder.size());
    const auto dot = rest.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view ext = rest.substr(dot + 1);
    if (ext != "ogg" && ext != "mp3") return std::nullopt;
    return Track{std::string(rest.substr(0, dot)), std::string(entry)};
}

std::vector<Track> collect_tracks(const pex::Index& data) {
    std::vector<Track> tracks;
    if (!data.data) return tracks;
    for (const std::string& key : data.data->archive_keys)
        if (auto t = track_of_entry(key)) tracks.push_back(std::move(*t));
    for (const auto& [key, entry] : data.data->overlay)
        if (entry.kind != pex::OverlayKind::NotInPacks)
            if (auto t = track_of_entry(key)) tracks.push_back(std::move(*t));
    // Sorting makes the order independent of how the archive and overlay are stored, which choose
    // relies on when it picks by index. Duplicates stay in the list. Of two files with the same
    // name, the .mp3 sorts before the .ogg and is the one list_tracks finds.
    std::stable_sort(tracks.begin(), tracks.end());
    return tracks;
}

Want list_tracks(const pex::Index& data, std::string_view track, bool once) {
    Want want;
    want.track = std::string(track);
    want.once = once;
    const std::vector<Track> tracks = collect_tracks(data);
    auto it =
        std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.name == track; });
    // Track names are only ever looked up among the archive's entries, never as file paths.
    if (it != tracks.end()) {
        if (auto bytes = pex::read(data, it->path)) {
            // Taken before the bytes are moved away in the next line; the probe and the log line
            // both need it.
            const std::size_t size = bytes->size();
            ea::Bytes shared = ea::share_bytes(std::move(*bytes));
            const audio::ClipFacts facts = audio::decode_clip(shared, size, true);
            if (facts.valid) {
                // A loading detail, as the other decode lines: for verbose runs.
                engine::debug("music", want.track, ": ", size / 1000, " kB, ", facts.channels,
                              " ch, ", facts.sample_rate, " Hz, decodes");
                want.bytes = std::move(shared);
            }
        }
    }
    // The name stays in want.track even without bytes, so choose sees it as already wanted and
    // does not read the file again on its next run.
    if (!want.bytes) engine::warn("music", "no playable track ", want.track);
    return want;
}

std::uint32_t fnv1a(std::string_view text) {
    std::uint32_t h = 0x811C9DC5u;
    // Unsigned, so that a byte above 127 enters the hash as 128 to 255 and is not sign-extended
    // over the upper bits. The product wraps modulo 2^32, and an empty text returns the start
    // value.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x01000193u;
    }
    return h;
}

float settings_volume(const profile::Profile* profile, bool narration) {
    if (!profile) return 1.0f;
    return profile->graphics.sliders[narration ? gfx::kAnnouncer : gfx::kEffects];
}

float music_volume(const profile::Profile* profile) {
    // Without a profile the music plays at half volume, while settings_volume leaves other sounds
    // at full.
    return profile ? profile->graphics.sliders[gfx::kMusic] : 0.5f;
}

namespace {

// None means that the mode has no track of its own, and choose then picks one by the map.
std::optional<const char*> mode_track(std::uint8_t mode) {
    switch (mode) {
        case session::Duel:
        case session::Tournament:
        case session::Dynduel:
            return "leagueloop";
        case session::Quest:
            return "trance mission_tmix";
        default:
            return std::nullopt;
    }
}

}  // namespace

// A finished match comes first, then the mode's own track, then one picked by the map's folder.
void choose(Res<level::Level> level, OptRes<session::Rules> rules, OptRes<session::Clock> clock,
            Local<TrackNames> list, ResMut<Want> want) {
    // Filled on the first run and kept in the system's local state, so the entries are not scanned
    // again each frame once a track was found.
    if (list->names.empty())
        for (const Track& t : collect_tracks(level->data)) list->names.push_back(t.name);
    std::string name;
    bool once = false;
    if (clock && clock->result) {
        name = "fin";
        once = true;
    } else if (auto fixed = rules ? mode_track(rules->mode) : std::nullopt) {
        name = *fixed;
    } else {
        if (list->names.empty()) return;
        // The hash gives a map the same track each time as long as the list is the same. The
        // return above keeps the modulo from dividing by zero.
        name = list->names[fnv1a(level->map.folder) % list->names.size()];
    }
    // play runs when Want has changed, so leaving before the write keeps the same track from
    // starting anew each frame.
    if (want.get().track == name) return;
    *want = list_tracks(level->data, name, once);
}

void play(Res<Want> want, Commands commands, Query<Voice&> voices,
          ResMut<engine::Assets<ea::AudioClip>> assets, engine::HasRes<view::Shot> shot) {
    if (want->track.empty()) return;
    engine::info("music", want->track, shot ? " (silent in --shot runs)" : "");
    // The old voices fade out even when the new track has no bytes, so a track that cannot be
    // played leads to silence, not to the previous music.
    for (auto voice : voices) voice->target = 0.0f;
    if (shot || !want->bytes) return;
    ea::PlaybackSettings settings =
        want->once ? ea::PlaybackSettings::despawn() : ea::PlaybackSettings::loop();
    // Starts silent because fade raises the volume from level 0. The Voice spawned with it also
    // keeps level_new and levels from applying the effects setting to music.
    settings.volume = ea::Volume::linear(0.0f);
    commands.spawn(phase::Persist{}, Voice{0.0f, 1.0f},
                   ea::AudioPlayer{assets->add(ea::AudioClip::from_bytes(want->bytes))}, settings);
}

void fade(Commands commands, Res<engine::Time<engine::Real>> time, OptRes<profile::Profile> profile,
          Query<Entity, Voice&, ea::AudioSink*> voices) {
    // Half a unit per second, so a full fade from 0 to 1 takes two seconds.
    const float step = time->delta_secs() * 0.5f;
    const float m = music_volume(profile.get());
    for (auto [e, voice, sink] : voices) {
        const Voice v = voice.get();
        // The step is clamped to the target, so the level lands on it exactly and the comparison
        // with 0 below can hold.
        const float level = v.target <= v.level ? std::max(v.level - step, v.target)
                                                : std::min(v.level + step, v.target);
        if (level != v.level) voice->level = level;
        // Compared with the product, so a change of the music setting gets through even when the
        // level stands still. A level of 0.5 under a setting of 0.5 plays at 0.25. The sink may be
        // absent, and the level then moves without it.
        if (sink && sink.get().volume != level * m) sink->volume = level * m;
        // Both tests are needed: a new voice also starts at level 0, but its target is 1.
        if (v.target == 0.0f && level == 0.0f) commands.entity(e).despawn();
    }
}

// Music voices are left out because fade sets their sinks; writing them here would undo the fade.
void levels(OptRes<profile::Profile> profile,
            Query<ea::AudioSink&, Has<Narration>, const OwnVolume*, Without<Voice>> sinks,
            Query<ea::SpatialAudioSink&, Has<Narration>, const OwnVolume*> spatial) {
    // Each sound keeps its own volume under the new setting.
    auto volume = [&](bool narration, const OwnVolume* own) {
        const float f = settings_volume(profile.get(), narration);
        // Starts from the stored own volume, not the current one, so repeated changes do not add
        // up: 0.5 under a setting of 0.4 gives 0.2.
        return own ? own->volume.as_linear() * f : f;
    };
    for (auto [sink, narration, own] : sinks) sink->volume = volume(narration, own);
    for (auto [sink, narration, own] : spatial) sink->volume = volume(narration, own);
}

void level_new(engine::Trigger<engine::OnAdd<ea::PlaybackSettings>> trigger,
               OptRes<profile::Profile> profile,
               Query<ea::PlaybackSettings&, Has<Narration>, Without<Voice>> sounds,
               Commands commands) {
    auto found = sounds.get(trigger.target());
    if (!found) return;
    auto& [settings, narration] = *found;
    // Copied before the scaling below and stored as OwnVolume at the end, since levels needs the
    // unscaled value.
    const ea::Volume own = settings.get().volume;
    const float f = settings_volume(profile.get(), narration);
    // Decibels add where linear volumes multiply: a setting of 0.5 lowers the sound by about 6 dB,
    // and 0 gives minus infinity, which is silence.
    if (own.scale == ea::VolumeScale::Decibels)
        settings->volume.value = own.value + 20.0f * std::log10(std::fabs(f));
    else
        settings->volume.value = own.value * f;
    commands.entity(trigger.target()).insert(OwnVolume{own});
}

void MusicPlugin::build(engine::App& app) {
    app.init_resource<Want>();
    app.either_order_on<engine::Assets<ea::AudioClip>>();
    // After whatever changes the profile or the match clock in the frame, and the frame's
    // gameplay it plays to.
    app.configure_sets(engine::Update, engine::SetConfigs(MusicSystems{})
                                           .after(game::GameplaySystems{})
                                           .after(actor::ActorSet::Input)
                                           .after(session::SessionSystems{})
                                           .after(profile::ProfileSystems{}));
    app.add_observer<engine::OnAdd<ea::PlaybackSettings>>(&level_new);
    // Chained, so a track chosen in this frame reaches play in the same frame, and fade runs after
    // both.
    app.add_systems(
        engine::Update,
        engine::systems(
            engine::SystemConfigs(&choose)
                .in_set(phase::MatchSystems{})
                .run_if(engine::resource_exists<level::Level>()),
            engine::SystemConfigs(&play).run_if(engine::resource_changed<Want>()),
            engine::SystemConfigs(&fade),
            engine::SystemConfigs(&levels).run_if(engine::resource_changed<profile::Profile>()))
            .chain()
            .in_set(MusicSystems{}));
}

}  // namespace vorl::music
