#pragma once
// Errors are values: readers and systems return Result<T>; nothing throws across modules.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace engine {

enum class ErrorKind { Other, NotFound, InvalidData, InvalidInput, Io, Unsupported };

struct Error {
    ErrorKind kind = ErrorKind::Other;
    std::string text;

    Error() = default;
    Error(std::string t) : text(std::move(t)) {}  // NOLINT: a plain text is an error of kind Other
    Error(const char* t) : text(t) {}             // NOLINT
    Error(ErrorKind k, std::string t) : kind(k), text(std::move(t)) {}
};

inline Error invalid_data(std::string text) {
    return {ErrorKind::InvalidData, std::move(text)};
}
inline Error not_found(std::string text) {
    return {ErrorKind::NotFound, std::move(text)};
}

// Result<T>: a value or an Error. Result<> (void) is success or an Error.
template <class T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}      // NOLINT
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(v_); }
    Error& error() { return std::get<1>(v_); }
    T value_or(T other) const { return ok() ? value() : std::move(other); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : e_(std::move(error)) {}  // NOLINT

    bool ok() const { return !e_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *e_; }
    Error& error() { return *e_; }

private:
    std::optional<Error> e_;
};

}  // namespace engine
