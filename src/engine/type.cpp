/*
 * Keeps one process-wide table of type records, where a TypeId is the index of a record, and cuts
 * type names out of the compiler's signature text. type_id<T>() builds a record, with its name
 * from clean_type_name, and register_type appends it and returns its index; lookups take the same
 * mutex. Records are only appended, so an id keeps its meaning.
 */
#include "engine/type.hpp"

#include <deque>
#include <mutex>

namespace engine {

namespace {
struct Registry {
    std::mutex mutex;
    std::deque<TypeInfo> infos;  // a deque keeps references stable while it grows
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

namespace detail {

std::string clean_type_name(std::string_view s) {
    // GCC: "... [with T = vorl::session::Clock; ...]", clang: "... [T = vorl::session::Clock]".
    auto at = s.find("T = ");
    if (at != std::string_view::npos) {
        s.remove_prefix(at + 4);
        std::size_t depth = 0, end = 0;
        for (; end < s.size(); ++end) {
            char c = s[end];
            if (c == '<' || c == '(' || c == '[') ++depth;
            if ((c == '>' || c == ')') && depth > 0) --depth;
            if (depth == 0 && (c == ';' || c == ']')) break;
            // Comes after the break test so that a `]` belonging to the type, as in `int [3]`,
            // closes its own bracket at depth 1 instead of ending the name.
            if (c == ']' && depth > 0) --depth;
        }
        return std::string(s.substr(0, end));
    }
    // MSVC: "... raw_type_name<struct vorl::session::Clock>(void)".
    auto open = s.find("raw_type_name<");
    auto close = s.rfind(">(");
    if (open != std::string_view::npos && close != std::string_view::npos) {
        auto t = s.substr(open + 14, close - open - 14);
        for (std::string_view kw : {"struct ", "class ", "enum "})
            if (t.substr(0, kw.size()) == kw) t.remove_prefix(kw.size());
        return std::string(t);
    }
    // Neither signature form was recognised, so the whole text serves as the name.
    return std::string(s);
}

TypeId register_type(TypeInfo info) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.infos.push_back(std::move(info));
    return r.infos.size() - 1;
}

}  // namespace detail

const TypeInfo* type_info(TypeId id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return id < r.infos.size() ? &r.infos[id] : nullptr;
}

std::size_t type_count() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.infos.size();
}

std::string_view type_name(TypeId id) {
    const TypeInfo* info = type_info(id);
    // The view points into the stored record, so it stays usable after the lock is released; an
    // unknown id gives an empty view.
    return info ? std::string_view(info->name) : std::string_view();
}

}  // namespace engine
