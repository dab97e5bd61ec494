#pragma once
// Sound files made in memory for the audio tests.
#include <cstdint>
#include <vector>

#include "engine/audio/clip.hpp"

namespace fixtures {

// A sine tone of `seconds` at `hz`, amplitude 0.5, interleaved over `channels`.
engine::audio::Pcm tone(float seconds, float hz = 440.0f, uint16_t channels = 1,
                        uint32_t rate = 44100);

// A canonical 16-bit PCM RIFF WAVE file.
std::vector<uint8_t> wav(const engine::audio::Pcm& pcm);
// Encoded by libsndfile: `format` is a full SF_FORMAT_* value (e.g. Ogg | Vorbis).
std::vector<uint8_t> encode(const engine::audio::Pcm& pcm, int format);

inline engine::audio::Bytes shared(std::vector<uint8_t> b) {
    return engine::audio::share_bytes(std::move(b));
}

}  // namespace fixtures
