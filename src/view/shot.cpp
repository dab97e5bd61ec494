/*
 * Turns the command line and the environment into screenshot settings and does the frame
 * arithmetic of captures. Text that cannot be read falls back to a default size or to no sequence,
 * and no function here reports an error except through ShotArg::Kind.
 */
#include "view/shot.hpp"

#include "engine/number.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vorl::view {

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

ShotArg parse_shot(std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--shot") continue;
        if (i + 1 == args.size()) return {ShotArg::Kind::MissingValue, {}};
        ShotArg out{ShotArg::Kind::Path, args[i + 1]};
        // Only this pair goes, so a second "--shot" stays in the list for whoever reads it next.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        return out;
    }
    return {};
}

Size parse_shot_size(std::optional<std::string_view> value) {
    if (!value) return {};
    auto x = value->find('x');
    if (x == std::string_view::npos) return {};
    auto w = engine::parse_u32(value->substr(0, x));
    auto h = engine::parse_u32(value->substr(x + 1));
    if (!w || !h || *w == 0 || *h == 0) return {};
    return {*w, *h};
}

Size shot_size() {
    auto v = env("VORL_SHOT_SIZE");
    return parse_shot_size(v ? std::optional<std::string_view>(*v) : std::nullopt);
}

std::uint32_t frames_of(double seconds) {
    double f = std::round(60.0 * seconds);  // half away from zero
    // Written as a negation so that not-a-number gives 0 too, which a plain f <= 0 would let
    // through to the cast.
    if (!(f > 0)) return 0;
    if (f >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(f);
}

std::uint32_t sequence_length(std::optional<std::string_view> seq, std::string_view path) {
    if (!seq || path.find('%') == std::string_view::npos) return 0;
    // A 32-bit float as written: "inf", "nan", "-1", "0.5", "+2". Read in double precision
    // first, so that a value too small for a float becomes 0 and one too large infinite.
    std::string t(*seq);
    // std::from_chars accepts no leading plus, so one is dropped first.
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    double wide = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), wide);
    if (t.empty() || ec == std::errc::invalid_argument || end != t.data() + t.size()) return 0;
    if (ec == std::errc::result_out_of_range) {
        // Beyond double too: a tiny magnitude has an exponent sign after its "e".
        const bool tiny = t.find("e-") != std::string::npos || t.find("E-") != std::string::npos;
        wide = tiny ? 0.0 : t.front() == '-' ? -INFINITY : INFINITY;
    }
    const double top = std::numeric_limits<float>::max();
    // Converting a double outside the float range is undefined, so such values become infinite
    // here and saturate below.
    const float v = wide > top ? INFINITY : wide < -top ? -INFINITY : static_cast<float>(wide);
    double frames = std::trunc(static_cast<double>(v) * 60.0);
    if (!(frames > 0)) return 0;  // negative and not-a-number
    if (frames >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(frames);
}

bool should_capture(std::uint32_t e, std::uint32_t f, std::uint32_t l) {
    // With the shot frame still open, captures fall on multiples of 3; once it is known they are
    // counted back from it.
    if (f == kUndecided) return l > 0 && e % 3 == 0;
    if (e > f) return false;
    std::uint32_t gap = f - e;
    // With f = 120 and l = 6 this takes frames 114, 117 and 120; with l = 0 only 120.
    return gap <= l && gap % 3 == 0;
}

std::string capture_name(std::string_view path, std::uint32_t frame) {
    std::string number = std::to_string(frame);
    if (number.size() < 5) number.insert(0, 5 - number.size(), '0');
    std::string out;
    for (char c : path) {
        if (c == '%')
            out += number;
        else
            out += c;
    }
    return out;
}

}  // namespace vorl::view
