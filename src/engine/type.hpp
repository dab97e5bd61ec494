#pragma once
// Stable numeric ids and full names for every type the engine stores: components, resources,
// messages, events. Ids are dense, in order of first use; names are the full C++ names
// ("vorl::session::Clock"), which the match teardown relies on.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

using TypeId = std::size_t;

struct TypeInfo {
    std::string name;
    std::size_t size = 0;
    std::size_t align = 1;
    void (*move_construct)(void* dst, void* src) = nullptr;  // placement-move src into dst
    void (*destroy)(void* p) = nullptr;
};

namespace detail {

template <class T>
constexpr std::string_view raw_type_name() {
#if defined(__clang__) || defined(__GNUC__)
    return __PRETTY_FUNCTION__;
#else
    return __FUNCSIG__;
#endif
}

// Cuts the type out of the compiler's function signature text.
std::string clean_type_name(std::string_view signature);
TypeId register_type(TypeInfo info);

template <class T>
void move_construct_fn(void* dst, void* src) {
    ::new (dst) T(std::move(*static_cast<T*>(src)));
}
template <class T>
void destroy_fn(void* p) {
    static_cast<T*>(p)->~T();
}

template <class T>
TypeInfo make_type_info() {
    TypeInfo info;
    info.name = clean_type_name(raw_type_name<T>());
    info.size = sizeof(T);
    info.align = alignof(T);
    if constexpr (std::is_move_constructible_v<T> && std::is_destructible_v<T>) {
        info.move_construct = &move_construct_fn<T>;
        info.destroy = &destroy_fn<T>;
    }
    return info;
}

}  // namespace detail

template <class T>
TypeId type_id() {
    static const TypeId id =
        detail::register_type(detail::make_type_info<std::remove_cvref_t<T>>());
    return id;
}

// Information of a registered id; nullptr for an id never handed out.
const TypeInfo* type_info(TypeId id);
std::size_t type_count();
std::string_view type_name(TypeId id);

template <class T>
std::string_view type_name() {
    return type_name(type_id<T>());
}

}  // namespace engine
