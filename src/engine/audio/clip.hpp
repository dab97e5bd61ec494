#pragma once
// Audio clips: encoded files held in shared memory (Ogg Vorbis, MP3, WAV) or raw samples made at
// run time. Decoding reads the shared bytes in place; nothing is copied.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/result.hpp"

namespace engine::audio {

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

inline Bytes share_bytes(std::vector<uint8_t> bytes) {
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

// Interleaved signed 16-bit samples.
struct Pcm {
    std::vector<int16_t> samples;
    uint16_t channels = 1;
    uint32_t sample_rate = 44100;

    uint64_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// The clip asset: either an encoded file, decoded when it is played, or samples ready to play.
struct AudioClip {
    Bytes bytes;
    std::shared_ptr<const Pcm> pcm;

    static AudioClip from_bytes(Bytes bytes);
    static AudioClip from_pcm(Pcm pcm);
    // Float samples in -1 .. 1 (clamped), interleaved.
    static AudioClip from_samples(std::span<const float> samples, uint16_t channels,
                                  uint32_t sample_rate);

    // Identity of the clip's data, shared by copies of the same clip.
    const void* key() const;
    bool empty() const { return !bytes && !pcm; }
};

struct ClipFormat {
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    // Frames the file declares; 0 when the decoder cannot tell before reading.
    uint64_t frames = 0;
};

// Streams interleaved 16-bit samples out of encoded bytes. Move-only.
class Decoder {
public:
    // Fails (InvalidData) for empty, truncated, damaged or unknown bytes.
    static Result<Decoder> open(Bytes bytes);

    Decoder(Decoder&&) noexcept;
    Decoder& operator=(Decoder&&) noexcept;
    ~Decoder();

    const ClipFormat& format() const { return format_; }
    // Fills whole frames into `out`; returns the sample count written (0 at the end).
    Result<size_t> read(std::span<int16_t> out);
    // Positions the next read at `frame` (0 = start); false when the decoder cannot seek there.
    bool seek(uint64_t frame);

    struct State;  // the callbacks' view of the bytes

private:
    Decoder() = default;
    std::unique_ptr<State> state_;
    ClipFormat format_;
};

struct ProbeReport {
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    // Samples decoded (interleaved over all channels), at most the probe's limit.
    uint64_t samples = 0;
    float duration = 0.0f;  // seconds of the decoded samples
};

// Opens the bytes and decodes up to `max_samples` interleaved samples (0: the whole clip).
// An error when nothing decodes, the format is unknown or the file ends before its declared length.
Result<ProbeReport> probe(const Bytes& bytes, uint64_t max_samples = 96000);

// Decodes a whole clip, refusing clips longer than `max_frames`.
Result<Pcm> decode(const Bytes& bytes, uint64_t max_frames = uint64_t{48000} * 600);

}  // namespace engine::audio
