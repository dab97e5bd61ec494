#pragma once
// The machine's audio outputs: the list printed by "pactl list sinks", a step to the next or
// previous one (the empty name is the system default, before the first), and the text shown for
// a stored name.
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorl::output {

struct Output {
    std::string name;
    std::string description;
    friend bool operator==(const Output&, const Output&) = default;
};

// The list as last read (a resource), and a reading on its way: the step (-1, +1, or 0 for none)
// to take from the stored output once it arrives.
struct Outputs {
    std::vector<Output> list;
    std::shared_future<std::vector<Output>> reading;
    std::int8_t step = 0;
    bool read = false;  // a reading has arrived at least once
};

// How long a reading of the tool may take before it counts as failed.
inline constexpr std::chrono::milliseconds kTimeout{2000};

// Runs "pactl" with the arguments and LC_ALL=C and returns its standard output (invalid UTF-8
// replaced), or nothing when it cannot start, fails, or does not end within `timeout` (it is
// left to finish on its own).
std::optional<std::string> run_pactl(const std::vector<std::string>& args,
                                     std::chrono::milliseconds timeout = kTimeout);
// The entries of the tool's "list sinks" output, in printed order.
std::vector<Output> parse(std::string_view text);
// The outputs of this machine; empty when the tool gives nothing.
std::vector<Output> list();
// The list read on a worker: the caller polls the result and never waits for it; a tool that
// hangs is given up on after the time-out, so the result comes within it.
std::shared_future<std::vector<Output>> read_later();
// One step forwards (+1) or backwards (-1) from `current`, wrapping round the system default.
std::string next(const std::vector<Output>& list, std::string_view current, std::int8_t d);
// "System default", the device's description, or the name and " (not connected)".
std::string label(const std::vector<Output>& list, std::string_view name);

}  // namespace vorl::output
