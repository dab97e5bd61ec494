/*
 * Writes a whole 16-bit WAV into memory, header first and then a sine tone, for tests that need
 * sound bytes without a file.
 */
#pragma once
// A short PCM WAV file made on the spot.
#include <cmath>
#include <cstdint>
#include <vector>

namespace ui_test {

inline std::vector<std::uint8_t> wav(std::uint32_t frames, std::uint32_t rate = 22050,
                                     std::uint16_t channels = 1) {
    std::vector<std::uint8_t> out;
    auto u16 = [&](std::uint32_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    // A frame holds one 2-byte sample per channel: 2205 mono frames give 4410 bytes of data, a
    // RIFF size field of 4446 and 4454 bytes in all.
    const std::uint32_t data = frames * channels * 2;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    u32(36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);  // PCM
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(channels * 2);
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (std::uint32_t i = 0; i < frames * channels; ++i)
        u16(std::uint16_t(std::int16_t(8000 * std::sin(double(i) * 0.2))));
    return out;
}

}  // namespace ui_test
