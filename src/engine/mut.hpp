#pragma once
// Mut<T>: write access to one component or resource. A change is marked when the data is reached
// for writing (->, * or get_mut() on a non-const proxy), not when the proxy is handed out, so a
// system that only looks at what it may write leaves no change behind. get() and const access
// read without marking: `if (m.get().hp > 0)` reads, `m->hp = 0` writes.
#include <cstdint>

namespace engine {

// Change ticks: the world's tick grows by one for every system run; a change is newer than a
// system's last run when the wrapped difference is positive.
using Tick = std::uint32_t;
inline bool tick_newer(Tick t, Tick than) {
    return static_cast<std::int32_t>(t - than) > 0;
}

// The ticks one proxy reads and writes: the data's own change and add ticks, and the running
// system's last and current run.
struct ChangeTicks {
    Tick* changed = nullptr;
    const Tick* added = nullptr;
    Tick last_run = 0;
    Tick this_run = 0;
    Tick* newest = nullptr;  // the newest change of the component's column (none: a resource)
};

// Keeps `newest` at the newest of the ticks it is shown.
inline void note_tick(Tick& newest, Tick t) {
    if (tick_newer(t, newest)) newest = t;
}

template <class T>
class Mut {
public:
    Mut() = default;
    Mut(T* value, ChangeTicks ticks) : value_(value), ticks_(ticks) {}

    // Absent only where the access is optional (Query<C*>, OptResMut<T>).
    explicit operator bool() const { return value_ != nullptr; }

    T* operator->() {
        mark();
        return value_;
    }
    const T* operator->() const { return value_; }
    T& operator*() {
        mark();
        return *value_;
    }
    const T& operator*() const { return *value_; }
    T& get_mut() {
        mark();
        return *value_;
    }
    const T& get() const { return *value_; }
    // Writes and marks a change only when the value differs: for a system that sets the same
    // value frame after frame, so that readers of Changed<T> see only real changes. True when
    // it wrote.
    bool set_if_neq(const T& value) {
        if (!value_ || *value_ == value) return false;
        mark();
        *value_ = value;
        return true;
    }

    // Changed or added since the running system last ran (its own writes count).
    bool is_changed() const { return value_ && tick_newer(*ticks_.changed, ticks_.last_run); }
    bool is_added() const { return value_ && tick_newer(*ticks_.added, ticks_.last_run); }

private:
    void mark() {
        if (!value_) return;
        *ticks_.changed = ticks_.this_run;
        if (ticks_.newest) note_tick(*ticks_.newest, ticks_.this_run);
    }
    T* value_ = nullptr;
    ChangeTicks ticks_;
};

}  // namespace engine
