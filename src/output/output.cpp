/*
 * Turns the printed sink list into name and description pairs, and looks things up in such lists
 * by name. A reading goes from run_pactl through parse, either on the calling thread or on a
 * detached one that fills a shared promise. Stepping and labelling take the list as an argument,
 * so nothing is kept here between calls.
 */
#include "output/output.hpp"

#include <memory>
#include <thread>

namespace vorl::output {

namespace {

std::string_view trim(std::string_view s) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<Output> parse(std::string_view text) {
    std::vector<Output> out;
    std::optional<std::string> pending;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        line = trim(line);
        // A name waits in pending until a description completes the pair. A second name before
        // that replaces it, and a description with none waiting is skipped.
        if (line.starts_with("Name: ")) {
            pending = std::string(line.substr(6));
        } else if (line.starts_with("Description: ") && pending) {
            out.push_back({std::move(*pending), std::string(line.substr(13))});
            pending.reset();
        }
    }
    return out;
}

std::vector<Output> list() {
    const auto text = run_pactl({"list", "sinks"});
    return text ? parse(*text) : std::vector<Output>{};
}

std::shared_future<std::vector<Output>> read_later() {
    auto result = std::make_shared<std::promise<std::vector<Output>>>();
    std::shared_future<std::vector<Output>> done = result->get_future().share();
    // The lambda holds its own reference to the promise, which therefore outlives this function.
    std::thread([result] { result->set_value(list()); }).detach();
    return done;
}

// Positions run from 0, the system default, to n; a name not in the list counts as 0. With three
// outputs, +1 from the third gives 4 % 4 = 0, the default, and -1 from the default gives -1,
// raised to 3, the third.
std::string next(const std::vector<Output>& list, std::string_view current, std::int8_t d) {
    if (list.empty()) return {};
    const long n = static_cast<long>(list.size());
    long p = 0;
    for (long i = 0; i < n; ++i) {
        if (list[static_cast<std::size_t>(i)].name == current) {
            p = i + 1;
            break;
        }
    }
    long q = (p + d) % (n + 1);
    if (q < 0) q += n + 1;
    return q == 0 ? std::string{} : list[static_cast<std::size_t>(q - 1)].name;
}

std::string label(const std::vector<Output>& list, std::string_view name) {
    if (name.empty()) return "System default";
    for (const Output& o : list)
        if (o.name == name) return o.description;
    return std::string(name) + " (not connected)";
}

}  // namespace vorl::output
