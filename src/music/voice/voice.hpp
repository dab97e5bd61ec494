#pragma once
// The music module's shared data: the wanted track, the fade state of a music entity and the
// volume a sound was spawned with. The marker of announcer lines, `Narration`, is the sound
// playback's (audio/audio.hpp), which adds it; the volume levels read it.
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

// The volume a sound entity was spawned with, before the player's setting scaled it; the levels
// scale this again whenever the settings change.
struct OwnVolume {
    engine::audio::Volume volume;
};

}  // namespace vorl::music
