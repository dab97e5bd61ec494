#pragma once
// Screenshot mode: the Shot resource, the option, the image size, the frame arithmetic and the
// file names of captures.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorl::view {

inline constexpr std::uint32_t kUndecided = 2147483647;

// Present only in screenshot mode; how every system recognises it.
struct Shot {
    std::string path;                // as given; may hold "%"
    std::uint32_t frame = 0;         // counted frames; written only by take_shot
    std::uint32_t shot_frame = 120;  // kUndecided: not decided yet
};

struct ShotArg {
    enum class Kind { Absent, MissingValue, Path } kind = Kind::Absent;
    std::string path;
};
// Finds the first "--shot" (exact) and removes it and its value, taken unchanged.
ShotArg parse_shot(std::vector<std::string>& args);

struct Size {
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    friend bool operator==(Size, Size) = default;
};
// VORL_SHOT_SIZE as "WxH" (lower-case x, optional "+", digits, both non-zero), else 1280x720.
Size shot_size();
Size parse_shot_size(std::optional<std::string_view> value);

// Frames of a delay: round(60 * seconds) half away from zero, saturated to 0..4294967295.
std::uint32_t frames_of(double seconds);
// The image sequence length L of VORL_SEQ for a path (0 without "%").
std::uint32_t sequence_length(std::optional<std::string_view> seq, std::string_view path);
// Whether VORL_SEQ writes a non-zero number too small for a 32-bit float ("1e-50").
bool sequence_underflows(std::string_view seq);
// Whether counted frame E is captured, for shot frame F and sequence length L.
bool should_capture(std::uint32_t e, std::uint32_t f, std::uint32_t l);
// The path with every "%" replaced by the frame number, at least five digits.
std::string capture_name(std::string_view path, std::uint32_t frame);

std::optional<std::string> env(const char* name);

}  // namespace vorl::view
