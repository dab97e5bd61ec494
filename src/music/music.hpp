#pragma once
// The music: the data set's tracks, the track a match wants, its playback with two-second
// cross-fades, and the player's three volume settings applied to every sound.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app.hpp"
#include "engine/audio/audio.hpp"
#include "engine/ecs.hpp"
#include "music/voice/voice.hpp"
#include "pex/pex.hpp"

namespace vorl::profile {
struct Profile;
}

namespace vorl::music {

// One music file of the data set: its name (the entry between "sound/bgm/" and the last ".")
// and its entry path. Ordered by name, then path.
struct Track {
    std::string name;
    std::string path;
    friend auto operator<=>(const Track&, const Track&) = default;
};

// The track of one entry name: "sound/bgm/<name>.ogg" or ".mp3"; none for anything else.
std::optional<Track> track_of_entry(std::string_view entry);
// Every track of the archive set (archive entries, then the overlay's, except those not in the
// downloaded packs), sorted.
std::vector<Track> collect_tracks(const pex::Index& data);
// The wanted track with its file read and probed; no bytes when it is missing or does not decode.
Want list_tracks(const pex::Index& data, std::string_view track, bool once);
// 32-bit FNV-1a.
std::uint32_t fnv1a(std::string_view text);

// The "announcer" setting for a narration line, else the "effects" setting.
float settings_volume(const profile::Profile* profile, bool narration);
// The "music" setting.
float music_volume(const profile::Profile* profile);

// The set of the four music systems (Update; the choice only in the match).
struct MusicSystems {};

// Registers the wanted track, the volume observer and the four music systems.
struct MusicPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::music
