#pragma once
// The music module's shared data: the wanted track, the fade state of a music entity, the volume
// a sound was spawned with and the marker of announcer lines, which the sound playback
// (audio/audio.hpp) adds and the volume levels read. A module folder of its own, so that the
// playback needs nothing else of the music module.
#include <string>

#include "engine/audio/clip.hpp"
#include "engine/audio/output.hpp"

namespace vorl::music {

// The wanted track with its file already read and probed. Empty `track`: no music wanted.
struct Want {
    std::string track;
    engine::audio::Bytes bytes;  // none when the track was missing or did not decode
    bool once = false;           // played one time and removed at its end; else it loops
};

// The fade state of one music entity: `level` moves towards `target` (0 or 1).
struct Voice {
    float level = 0.0f;
    float target = 1.0f;
};

// Marks a sound entity that speaks an announcer line.
struct Narration {};

// The volume a sound entity was spawned with, before the player's setting scaled it; the levels
// scale this again whenever the settings change.
struct OwnVolume {
    engine::audio::Volume volume;
};

}  // namespace vorl::music
