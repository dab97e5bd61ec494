/*
 * Keeps entities that have an audio player in step with the voices of one audio output. Four
 * chained systems run in PostUpdate: a requested reopen comes first, then the listener's pose,
 * then running voices, then new players. A started voice is recorded in the output's playing map
 * and its state goes onto the entity as a sink component. Later edits to that sink are compared
 * with the recorded copy and passed on to the voice.
 */
#include "engine/audio/audio.hpp"

#include "engine/log.hpp"

namespace engine::audio {

namespace {

Output open_output(const std::string& device, OutputKind kind) {
    if (kind == OutputKind::Device) return Output::open(device);
    if (kind == OutputKind::Silent) return Output::silent_output();
    // A loopback that fails to open is logged and replaced by a silent output, so callers need no
    // error path.
    auto out = Output::open_loopback();
    if (out) return std::move(*out);
    info("audio", out.error().text, "; running silent");
    return Output::silent_output();
}

// Copies only the AudioSink part; whatever Sink adds to it keeps its default value.
template <class Sink>
Sink with_state(const AudioSink& state) {
    Sink s;
    static_cast<AudioSink&>(s) = state;
    return s;
}

// The voice of `e` is over: the clip ended, or the output was reopened under it.
void voice_over(Commands& commands, Entity e, const PlaybackSettings& settings,
                const AudioSink& sink, bool spatial) {
    switch (settings.mode) {
        case PlaybackMode::Despawn:
            commands.entity(e).despawn();
            break;
        // The sink stays on the entity as a marker: finished makes update_voices skip it, and its
        // presence keeps start_players from playing the sound again.
        case PlaybackMode::Once: {
            AudioSink done = sink;
            done.finished = true;
            if (spatial)
                commands.entity(e).insert(with_state<SpatialAudioSink>(done));
            else
                commands.entity(e).insert(done);
            break;
        }
        case PlaybackMode::Loop:
            // Without its sink the player starts again.
            if (spatial)
                commands.entity(e).remove<SpatialAudioSink>();
            else
                commands.entity(e).remove<AudioSink>();
            break;
    }
}

}  // namespace

void AudioPlugin::build(App& app) {
    app.init_asset<AudioClip>();
    AudioDevice dev;
    dev.chosen = device;
    if (output == OutputKind::Device) dev.refresh();
    AudioOutput out{output, open_output(device, output), {}, {}};
    dev.opened = out.output.silent() ? std::string() : out.output.device();
    app.insert_resource(std::move(dev));
    app.insert_resource(std::move(out));
    // Running after TransformSystems gives the listener and voices this frame's positions.
    // update_voices must precede start_players: a new voice whose sink insert is still deferred
    // would look orphaned and be stopped.
    app.add_systems(PostUpdate,
                    systems(&reopen_audio, &update_listener, &update_voices, &start_players)
                        .chain()
                        .in_set(AudioSystems{})
                        .after(TransformSystems{}));
}

// Only loops survive a reopen. With playing empty, update_voices finds no voice for an unfinished
// sink and calls voice_over, which despawns the entity, marks the sink finished or removes it, by
// mode.
void reopen_audio(ResMut<AudioDevice> device, ResMut<AudioOutput> out) {
    if (!device->reopen) return;
    device->reopen = false;
    // The old voices end with the old output; update_voices then restarts the loops.
    out->playing.clear();
    // The silent output takes the old one's place first, so the old one is not held here while the
    // new one opens.
    out->output = Output::silent_output();
    out->output = open_output(device->chosen, out->kind);
    device->opened = out->output.silent() ? std::string() : out->output.device();
    if (out->kind == OutputKind::Device) device->refresh();
}

void update_listener(Query<const SpatialListener&, const GlobalTransform&> listeners,
                     ResMut<AudioOutput> out) {
    // Only the first match is used; with no listener the output keeps the pose it was last given.
    auto it = listeners.begin();
    if (it == listeners.end()) return;
    const auto [ears, global] = *it;
    const Transform t = global.to_transform();
    out->output.set_listener({t.translation, t.rotation, ears.left_ear, ears.right_ear});
}

void start_players(
    Commands commands,
    Query<Entity, const AudioPlayer&, const PlaybackSettings&, const GlobalTransform*,
          Without<AudioSink>, Without<SpatialAudioSink>, Without<PlaybackFailed>>
        players,
    Res<Assets<AudioClip>> clips, ResMut<AudioOutput> out) {
    for (auto [e, player, settings, global] : players) {
        // A second voice would overwrite the entry and lose the first voice's id, leaving no way
        // to stop it.
        if (out->playing.count(e)) continue;
        const AudioClip* clip = clips->get(player.clip);
        if (!clip) continue;  // not loaded yet

        VoiceSettings v;
        v.loop = settings.mode == PlaybackMode::Loop;
        v.volume = settings.volume.as_linear();
        v.speed = settings.speed;
        v.paused = settings.paused;
        v.muted = settings.muted;
        v.spatial = settings.spatial;
        v.position = global ? global->translation() : glm::vec3(0.0f);
        v.spatial_scale = settings.spatial_scale.value_or(1.0f);
        v.start = settings.start_position.value_or(0.0f);
        v.duration = settings.duration.value_or(0.0f);

        auto voice = out->output.play(*clip, v);
        if (!voice) {
            const bool bad_clip = voice.error().kind == ErrorKind::InvalidData;
            // A first lookup creates the entry as false. Invalid data is reported once per clip
            // id, while other errors are reported at each failure.
            bool& warned = out->failed_clips[player.clip.id().value];
            if (!warned || !bad_clip)
                warn("audio", "clip ", player.clip.id().value, ": ", voice.error().text);
            warned = warned || bad_clip;
            // A busy output is worth another try for a loop; a short sound is dropped.
            if (!bad_clip && settings.mode == PlaybackMode::Loop) continue;
            // PlaybackFailed takes the entity out of this system's query, so the failed start is
            // not repeated every frame.
            if (settings.mode == PlaybackMode::Despawn)
                commands.entity(e).despawn();
            else
                commands.entity(e).insert(PlaybackFailed{});
            continue;
        }

        AudioSink sink;
        sink.volume = v.volume;
        sink.speed = v.speed;
        sink.paused = v.paused;
        sink.muted = v.muted;
        out->playing[e] = AudioOutput::Playing{*voice, sink, v.spatial, v.position};
        if (v.spatial)
            commands.entity(e).insert(with_state<SpatialAudioSink>(sink));
        else
            commands.entity(e).insert(sink);
    }
}

void update_voices(Commands commands,
                   Query<Entity, const PlaybackSettings&, const AudioSink*, const SpatialAudioSink*,
                         const GlobalTransform*, With<AudioPlayer>>
                       players,
                   Res<Time<Real>> time, ResMut<AudioOutput> out) {
    Output& output = out->output;
    output.update(time->delta_secs());

    // Collects the voices that still have a live sink. What is left only in playing is stopped
    // below, including voices that have already ended, so stop has to accept those.
    std::unordered_map<Entity, AudioOutput::Playing, EntityHash> still;
    for (auto [e, settings, flat, spatial, global] : players) {
        const AudioSink* sink = spatial ? static_cast<const AudioSink*>(spatial) : flat;
        if (!sink || sink->finished) continue;
        auto it = out->playing.find(e);
        if (it == out->playing.end() || !output.active(it->second.voice)) {
            voice_over(commands, e, settings, *sink, spatial != nullptr);
            continue;
        }
        AudioOutput::Playing p = it->second;
        // Setters run only on a difference. If a voice started at volume 0.5 and the sink now says
        // 0.2, set_volume runs once and applied becomes 0.2, so the next frame makes no call.
        // Changing fade alone does nothing.
        if (sink->volume != p.applied.volume) output.set_volume(p.voice, sink->volume, sink->fade);
        if (sink->speed != p.applied.speed) output.set_speed(p.voice, sink->speed);
        if (sink->paused != p.applied.paused) output.set_paused(p.voice, sink->paused);
        if (sink->muted != p.applied.muted) output.set_muted(p.voice, sink->muted);
        p.applied = *sink;
        if (p.spatial) {
            const glm::vec3 at = global ? global->translation() : glm::vec3(0.0f);
            if (at != p.position) output.set_position(p.voice, at);
            p.position = at;
        }
        still.emplace(e, p);
    }
    // Entities that were despawned or lost their player or sink are not heard any more.
    for (auto& [e, p] : out->playing)
        if (!still.count(e)) output.stop(p.voice);
    out->playing = std::move(still);
}

}  // namespace engine::audio
