/*
 * Keeps one mutex-guarded map from path to bytes for the whole program and answers lookups with
 * views.
 */
#include "engine/embedded.hpp"

#include <map>
#include <mutex>

namespace engine::embedded {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::span<const unsigned char>, std::less<>> files;
};
Registry& registry() {
    // Built on first use, so static initialisers elsewhere can already register files.
    static Registry r;
    return r;
}
}  // namespace

void add(std::string_view path, std::span<const unsigned char> bytes) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Only the path is copied, so the bytes must outlive the views; a repeated path replaces its
    // entry.
    r.files.insert_or_assign(std::string(path), bytes);
}

std::span<const unsigned char> find(std::string_view path) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.files.find(path);
    return it == r.files.end() ? std::span<const unsigned char>{} : it->second;
}

std::string_view find_text(std::string_view path) {
    // No terminating zero is added.
    auto bytes = find(path);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::string> list() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> out;
    for (auto& [k, v] : r.files) out.push_back(k);
    return out;
}

}  // namespace engine::embedded
