/*
 * Turns pointer changes and UiSound messages into played clips. The first run with a mounted data
 * set loads the cues into a cache; later runs compare each changed interaction with the remembered
 * one, append the requested names, and spawn one audio player for each name left. Cue names are
 * passed around as views, so the text behind them has to outlive the run's list.
 */
#include <algorithm>
#include <cmath>

#include "game/trace.hpp"
#include "ui/detail/systems.hpp"

namespace vorl::ui {

namespace {

using engine::audio::AudioClip;

std::string two_decimals(float seconds) {
    return vorl::game::fixed(seconds, 2);
}

}  // namespace

// Hovered to Pressed clicks, and Pressed back to Hovered is silent because it is a release. An
// unknown previous state counts as rest, so a first sighting can already give a cue.
std::optional<std::string_view> pointer_cue(std::optional<Interaction> previous, Interaction now) {
    if (now == Interaction::Pressed && previous != Interaction::Pressed) return "mouse_click";
    if (now == Interaction::Hovered && (!previous || *previous == Interaction::None))
        return "mouse_over";
    return std::nullopt;  // a release, leaving, or no change
}

std::unordered_map<std::string_view, engine::Handle<AudioClip>> load_cues(
    const pex::Index& data, engine::Assets<AudioClip>& clips) {
    // The keys are views into the literals of CUES, which live as long as the program. A cue that
    // fails to load is simply absent.
    std::unordered_map<std::string_view, engine::Handle<AudioClip>> found;
    for (std::string_view name : CUES) {
        const std::string path = engine::str("sound/effect/", name, ".wav");
        auto bytes = pex::read(data, path);
        if (!bytes) {
            if (bytes.error().kind == engine::ErrorKind::NotFound)
                engine::warn("ui sound", path, " is not in the archives");
            else
                engine::warn("ui sound", bytes.error().text);
            continue;
        }
        // Taken before the bytes are moved away, for the log line below.
        const std::size_t size = bytes->size();
        engine::audio::Bytes shared = engine::audio::share_bytes(std::move(*bytes));
        auto report = engine::audio::probe(shared, 0);  // the whole clip, not a capped scan
        // Written as a negated comparison so that a NaN duration is rejected too.
        if (!report || report->channels == 0 || report->sample_rate == 0 ||
            !(report->duration > 0.0f)) {
            engine::warn("ui sound", path, " does not decode");
            continue;
        }
        // Every run decodes every cue: the line is for verbose runs (VORL_LOG=debug).
        engine::debug("ui sound", name, ": ", size / 1000, " kB, ", report->channels, " ch, ",
                      report->sample_rate, " Hz, ", two_decimals(report->duration), " s, decodes");
        found.emplace(name, clips.add(AudioClip::from_bytes(std::move(shared))));
    }
    return found;
}

void sounds(engine::OptRes<phase::Mount> mount, engine::HasRes<view::Shot> shot,
            Query<Entity, const Interaction&, engine::Changed<Interaction>> changed,
            engine::MessageReader<UiSound> messages, engine::Local<PointerMemory> memory,
            engine::Local<CueCache> cache, engine::ResMut<engine::Assets<AudioClip>> clips,
            Commands commands) {
    // Without a data set nothing happens, also for messages and pointer changes of that time.
    if (!mount) return;
    // An empty map also counts as loaded, so failed cues are not tried again.
    if (!cache->clips) cache->clips = load_cues(mount->index, *clips);

    std::vector<std::string_view> chosen;
    for (auto [entity, now] : changed) {
        std::optional<Interaction> previous;
        // try_emplace leaves an existing entry alone, so the old state can still be read before it
        // is overwritten.
        auto [it, fresh] = memory->last.try_emplace(entity, now);
        if (!fresh) {
            previous = it->second;
            it->second = now;
        }
        if (auto cue = pointer_cue(previous, now)) chosen.push_back(*cue);
    }
    // Despawned entities are never removed one by one; this bound keeps them from piling up.
    if (memory->last.size() > MEMORY_LIMIT) memory->last.clear();

    for (const UiSound& m : messages.read()) chosen.push_back(m.name);
    // Only neighbouring repeats collapse: two mouse_over in a row become one, while click, over,
    // click stays three.
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());

    for (std::string_view name : chosen) {
        engine::info("ui sound", "play ", name);
        if (shot) continue;  // screenshot runs choose and log, but play nothing
        auto it = cache->clips->find(name);
        // Names outside the cache are logged above but make no sound.
        if (it == cache->clips->end()) continue;
        engine::audio::PlaybackSettings settings = engine::audio::PlaybackSettings::despawn();
        commands.spawn(engine::audio::AudioPlayer{it->second}, settings);
    }
}

}  // namespace vorl::ui
