#pragma once
// Application states: State<S> holds the current value, NextState<S> a requested one. A request
// made in frame N is applied once, in the StateTransition schedule after PreUpdate, running
// OnExit(old), OnTransition(old, new) and OnEnter(new) in that order.
#include <optional>

#include "engine/schedule.hpp"

namespace engine {

template <class S>
class State {
public:
    explicit State(S v) : value_(v) {}
    const S& get() const { return value_; }
    bool operator==(S v) const { return value_ == v; }

private:
    template <class>
    friend void apply_state_transition(World&);
    S value_;
};

template <class S>
struct NextState {
    std::optional<S> pending;
    void set(S v) { pending = v; }
    void reset() { pending.reset(); }
};

namespace detail {
template <class S>
struct OnEnterTag {};
template <class S>
struct OnExitTag {};
template <class S>
struct OnTransitionTag {};
// Marks that the initial state's OnEnter has run.
template <class S>
struct StateEntered {};
}  // namespace detail

template <class S>
ScheduleLabel OnEnter(S v) {
    return {type_id<detail::OnEnterTag<S>>(), static_cast<std::int64_t>(v),
            "OnEnter(" + std::string(type_name<S>()) +
                "::" + std::to_string(static_cast<std::int64_t>(v)) + ")"};
}
template <class S>
ScheduleLabel OnExit(S v) {
    return {type_id<detail::OnExitTag<S>>(), static_cast<std::int64_t>(v),
            "OnExit(" + std::string(type_name<S>()) +
                "::" + std::to_string(static_cast<std::int64_t>(v)) + ")"};
}
template <class S>
ScheduleLabel OnTransition(S from, S to) {
    auto key =
        (static_cast<std::int64_t>(from) << 32) | (static_cast<std::int64_t>(to) & 0xffffffff);
    return {type_id<detail::OnTransitionTag<S>>(), key,
            "OnTransition(" + std::string(type_name<S>()) + ")"};
}

template <class S>
Condition in_state(S v) {
    return Condition([v](OptRes<State<S>> s) { return s && s->get() == v; });
}
template <class S>
Condition state_changed() {
    return Condition([](OptRes<State<S>> s) { return s.is_changed() && !s.is_added(); });
}

// The exclusive system that applies a pending request (and, on its first run, enters the
// initial state).
template <class S>
void apply_state_transition(World& w) {
    auto* state = w.resource_mut<State<S>>();
    auto* next = w.resource_mut<NextState<S>>();
    if (!state || !next) return;
    if (!w.contains_resource<detail::StateEntered<S>>()) {
        w.insert_resource(detail::StateEntered<S>{});
        (void)w.run_schedule(OnEnter(state->value_));
    }
    state = w.resource_mut<State<S>>();
    next = w.resource_mut<NextState<S>>();
    if (!next->pending) return;
    S to = *next->pending;
    next->pending.reset();
    S from = state->value_;
    (void)w.run_schedule(OnExit(from));
    w.resource_mut<State<S>>()->value_ = to;
    (void)w.run_schedule(OnTransition(from, to));
    (void)w.run_schedule(OnEnter(to));
}

}  // namespace engine
