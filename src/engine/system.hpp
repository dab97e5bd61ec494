#pragma once
// Systems are plain functions whose parameters say what they use:
//   void move(Query<Transform&, const Velocity&> q, Res<Time<>> time, Commands cmd);
// Write access (Query terms C& and C*, ResMut<T>, OptResMut<T>) comes as a Mut<T> proxy: writing
// through ->, * or get_mut() marks the change, reading through get() does not.
// Parameters: Query<...>, Res<T>, ResMut<T>, OptRes<T>, OptResMut<T>, HasRes<T>, MessageReader<T>,
// MessageWriter<T>, Commands, Local<T>, Trigger<E> (observers), World& (exclusive systems), and
// parameters of one's own (SystemParam below).
// A system returns void, Result<> (errors go to the world's error handler) or bool (conditions).
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "engine/access.hpp"
#include "engine/commands.hpp"
#include "engine/message.hpp"
#include "engine/query.hpp"
#include "engine/world.hpp"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Parameter types

template <class T>
class Res {
public:
    Res(const T* p, Tick added, Tick changed, Tick last_run)
        : p_(p), added_(added), changed_(changed), last_run_(last_run) {}
    const T& operator*() const { return *p_; }
    const T* operator->() const { return p_; }
    const T& get() const { return *p_; }
    bool is_changed() const { return tick_newer(changed_, last_run_); }
    bool is_added() const { return tick_newer(added_, last_run_); }
    // The ticks of the last change and of the insertion.
    Tick changed_at() const { return changed_; }
    Tick added_at() const { return added_; }

private:
    const T* p_;
    Tick added_, changed_, last_run_;
};

// Write access to a resource: a Mut<T> that marks the resource changed when written through
// (->, *, get_mut()); get() reads without marking.
template <class T>
class ResMut : public Mut<T> {
public:
    using Mut<T>::Mut;
};

// A resource that may be absent; the system runs either way.
template <class T>
class OptRes {
public:
    OptRes() = default;
    OptRes(const T* p, Tick added, Tick changed, Tick last_run)
        : p_(p), added_(added), changed_(changed), last_run_(last_run) {}
    explicit operator bool() const { return p_ != nullptr; }
    const T& operator*() const { return *p_; }
    const T* operator->() const { return p_; }
    const T* get() const { return p_; }
    bool is_changed() const { return p_ && tick_newer(changed_, last_run_); }
    bool is_added() const { return p_ && tick_newer(added_, last_run_); }
    Tick changed_at() const { return changed_; }
    Tick added_at() const { return added_; }

private:
    const T* p_ = nullptr;
    Tick added_ = 0, changed_ = 0, last_run_ = 0;
};

// Write access to a resource that may be absent: test it before use.
template <class T>
class OptResMut : public Mut<T> {
public:
    using Mut<T>::Mut;
};

// Whether a resource is there, without reading it: no access, so it orders against nothing.
template <class T>
class HasRes {
public:
    explicit HasRes(bool present) : present_(present) {}
    explicit operator bool() const { return present_; }

private:
    bool present_;
};

// State kept by one system between its runs.
template <class T>
class Local {
public:
    explicit Local(T* p) : p_(p) {}
    T& operator*() const { return *p_; }
    T* operator->() const { return p_; }
    T& get() const { return *p_; }

private:
    T* p_;
};

template <class T>
class MessageReader {
public:
    MessageReader(const Messages<T>* m, std::uint64_t* cursor) : m_(m), cursor_(cursor) {}
    // Every message this reader has not seen yet, oldest first.
    std::vector<std::reference_wrapper<const T>> read() {
        std::vector<std::reference_wrapper<const T>> out;
        m_->read_from(*cursor_, [&](const T& v) { out.push_back(std::cref(v)); });
        return out;
    }
    bool is_empty() const { return m_->next_id() == *cursor_ || unread() == 0; }
    std::size_t unread() const {
        std::uint64_t c = *cursor_;
        std::size_t n = 0;
        m_->read_from(c, [&](const T&) { ++n; });
        return n;
    }
    // Marks everything as read.
    void clear() { *cursor_ = m_->next_id(); }

private:
    const Messages<T>* m_;
    std::uint64_t* cursor_;
};

template <class T>
class MessageWriter {
public:
    explicit MessageWriter(Messages<T>* m) : m_(m) {}
    void write(T message) { m_->write(std::move(message)); }

private:
    Messages<T>* m_;
};

// The event an observer is running for.
template <class E>
class Trigger {
public:
    Trigger(Entity target, E* event) : target_(target), event_(event) {}
    Entity target() const { return target_; }
    const E& event() const { return *event_; }
    E& event_mut() const { return *event_; }

private:
    Entity target_;
    E* event_;
};

// ---------------------------------------------------------------------------------------------
// Parameter fetching

struct SystemContext {
    Tick last_run = 0;
    Tick this_run = 0;
};

struct NoState {};

// How a system parameter is made. Each parameter type P has a SystemParam<P> with:
//   using State = ...;                         kept by the system between runs
//   static constexpr bool exclusive;           true only for World&
//   static void access(Access&);               what it reads and writes
//   static bool available(World&);             whether it can be made now
//   static std::string what();                 what is missing when it cannot
//   static P fetch(World&, State&, const SystemContext&);
// A parameter of one's own is usually made of others: give the type
//   using Params = engine::ParamList<Commands, Res<Data>, ResMut<Assets<Mesh>>>;
// and a constructor taking those parameters in that order; the engine does the rest.
template <class... P>
struct ParamList {};

template <class P>
struct SystemParam;

template <>
struct SystemParam<World&> {
    using State = NoState;
    static constexpr bool exclusive = true;
    static void access(Access& a) { a.set_world(); }
    static bool available(World&) { return true; }
    static std::string what() { return {}; }
    static World& fetch(World& w, State&, const SystemContext&) { return w; }
};

// The system's own queue: the schedule applies it in schedule order.
template <>
struct SystemParam<Commands> {
    using State = CommandQueue;
    static constexpr bool exclusive = false;
    static void access(Access& a) { a.set_deferred(); }
    static bool available(World&) { return true; }
    static std::string what() { return {}; }
    static Commands fetch(World& w, State& queue, const SystemContext&) {
        return Commands(w, queue);
    }
};

template <class... T>
struct SystemParam<Query<T...>> {
    using State = typename Query<T...>::State;
    static constexpr bool exclusive = false;
    static void access(Access& a) { a.add_query(Query<T...>::access()); }
    static bool available(World&) { return true; }
    static std::string what() { return {}; }
    static Query<T...> fetch(World& w, State& s, const SystemContext& c) {
        return Query<T...>(w, s, c.last_run, c.this_run);
    }
};

template <class T>
struct SystemParam<Res<T>> {
    using State = NoState;
    static constexpr bool exclusive = false;
    static void access(Access& a) { a.read_resource(type_id<T>()); }
    static bool available(World& w) { return w.contains_resource<T>(); }
    static std::string what() { return std::string("resource ") + std::string(type_name<T>()); }
    static Res<T> fetch(World& w, State&, const SystemContext& c) {
        auto* box = w.resource_box(type_id<T>());
        return Res<T>(static_cast<const T*>(box->get()), box->added, box->changed, c.last_run);
    }
};

template <class T>
struct SystemParam<ResMut<T>> {
    using State = NoState;
    static constexpr bool exclusive = false;
    static void access(Access& a) { a.write_resource(type_id<T>()); }
    static bool available(World& w) { return w.contains_resource<T>(); }
    static std::string what() { return std::string("resource ") + std::string(type_name<T>()); }
    static ResMut<T> fetch(World& w, State&, const SystemContext& c) {
        auto* box = w.resource_box(type_id<T>());
        return ResMut<T>(static_cast<T*>(box->get()),
                         {&box->changed, &box->added, c.last_run, c.this_run});
    }
};

template <class T>
struct SystemParam<OptRes<T>> {
    using State = NoState;
    static constexpr bool exclusive = false;
    static void access(Access& a) { a.read_resource(type_id<T>()); }
    static bool available(World&) { return true; }
    static std::string what() { return {}; }
    static OptRes<T> fetch(World& w, State&, const SystemContext& c) {
        auto* box = w.resource_box(type_id<T>());
        if (!box) return {};
        return OptRes<T>(static_cast<const T*>(box->get()), box->added, box->changed, c.last_run);
    }
};

template <class T>
struct SystemParam<OptResMut<T>> {
    using State = NoState;
    static constexpr bool exclusive = false;
    static void access(Access& a) { a.write_resource(type_id<T>()); }
    static bool available(World&) { return true; }
    static std::string what() { return {}; }
    static OptResMut<T> fetch(World& w, State&, const SystemContext& c) {
        auto* box = w.resource_box(type_id<T>());
        if (!box) return {};
        return OptResMut<T>(static_cast<T*>(box->get()),
                            {&box->changed, &box->added, c.last_run, c.this_run});
    }
};

template <class T>
struct SystemParam<HasRes<T>> {
    using State = NoState;
    static constexpr bool exclusive = false;
    static void access(Access&) {}
    static bool available(World&) { return true; }
    static std::string what() { return {}; }
    static HasRes<T> fetch(World& w, State&, const SystemContext&) {
        return HasRes<T>(w.contains_resource<T>());
    }
};

template <class T>
struct SystemParam<Local<T>> {
    using State = T;
    static constexpr bool exclusive = false;
    static void access(Access&) {}
    static bool available(World&) { return true; }
    static std::string what() { return {}; }
    static Local<T> fetch(World&, State& s, const SystemContext&) { return Local<T>(&s); }
};

template <class T>
struct SystemParam<MessageReader<T>> {
    using State = std::uint64_t;
    static constexpr bool exclusive = false;
    static void access(Access& a) { a.read_messages(type_id<Messages<T>>()); }
    static bool available(World& w) { return w.contains_resource<Messages<T>>(); }
    static std::string what() { return std::string("message ") + std::string(type_name<T>()); }
    static MessageReader<T> fetch(World& w, State& s, const SystemContext&) {
        return MessageReader<T>(w.resource<Messages<T>>(), &s);
    }
};

template <class T>
struct SystemParam<MessageWriter<T>> {
    using State = NoState;
    static constexpr bool exclusive = false;
    static void access(Access& a) { a.write_messages(type_id<Messages<T>>()); }
    static bool available(World& w) { return w.contains_resource<Messages<T>>(); }
    static std::string what() { return std::string("message ") + std::string(type_name<T>()); }
    static MessageWriter<T> fetch(World& w, State&, const SystemContext&) {
        auto* box = w.resource_box(type_id<Messages<T>>());
        return MessageWriter<T>(static_cast<Messages<T>*>(box->get()));
    }
};

template <class E>
struct SystemParam<Trigger<E>> {
    using State = NoState;
    static constexpr bool exclusive = false;
    static void access(Access&) {}
    static bool available(World& w) { return w.current_trigger() != nullptr; }
    static std::string what() { return "a trigger (observers only)"; }
    static Trigger<E> fetch(World& w, State&, const SystemContext&) {
        const TriggerContext* t = w.current_trigger();
        return Trigger<E>(t->target, static_cast<E*>(t->event));
    }
};

namespace detail {
// Moves the commands a system queued, found among its parameters' states, into a queue.
template <class S>
void drain(S&, CommandQueue&) {}
inline void drain(CommandQueue& queued, CommandQueue& into) {
    into.append(queued);
}
template <class... S>
void drain(std::tuple<S...>& states, CommandQueue& into) {
    std::apply([&](auto&... s) { (drain(s, into), ...); }, states);
}
// Calls f on each command queue among a system's parameters' states.
template <class S, class F>
void each_queue(S&, F&) {}
template <class F>
void each_queue(CommandQueue& queue, F& f) {
    f(queue);
}
template <class... S, class F>
void each_queue(std::tuple<S...>& states, F& f) {
    std::apply([&](auto&... s) { (each_queue(s, f), ...); }, states);
}

template <class P>
struct ParamsOf;
template <class... A>
struct ParamsOf<ParamList<A...>> {
    using States = std::tuple<typename SystemParam<A>::State...>;
    static constexpr bool exclusive = (SystemParam<A>::exclusive || ... || false);
    static void access(Access& a) { (SystemParam<A>::access(a), ...); }
    static bool available(World& w) { return (SystemParam<A>::available(w) && ... && true); }
    static std::string missing(World& w) {
        std::string out;
        ((SystemParam<A>::available(w)
              ? void()
              : void(out += (out.empty() ? "" : ", ") + SystemParam<A>::what())),
         ...);
        return out;
    }
    template <class R, std::size_t... I>
    static R make(World& w, States& s, const SystemContext& c, std::index_sequence<I...>) {
        return R(SystemParam<A>::fetch(w, std::get<I>(s), c)...);
    }
};
}  // namespace detail

// A parameter made of other parameters (see above).
template <class P>
requires requires {
    typename P::Params;
}
struct SystemParam<P> {
    using Parts = detail::ParamsOf<typename P::Params>;
    using State = typename Parts::States;
    static constexpr bool exclusive = Parts::exclusive;
    static void access(Access& a) { Parts::access(a); }
    static bool available(World& w) { return Parts::available(w); }
    static std::string what() { return std::string(type_name<P>()) + " needs more"; }
    static P fetch(World& w, State& s, const SystemContext& c) {
        return Parts::template make<P>(w, s, c,
                                       std::make_index_sequence<std::tuple_size_v<State>>{});
    }
};

namespace detail {

template <class F>
struct FnTraits : FnTraits<decltype(&F::operator())> {};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FnTraits<R(A...)> : FnTraits<R (*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)> : FnTraits<R (*)(A...)> {};

// Plain functions, function pointers and lambdas (one call operator) can be systems.
template <class F>
concept Callable = std::is_function_v<std::remove_pointer_t<std::decay_t<F>>> || requires {
    &std::decay_t<F>::operator();
};

// The symbol name of a function, or its address when the binary has no symbol for it.
std::string describe_function(const void* address);
// The name of a lambda's type without its parameter list. Lambdas of one function that would
// share it are told apart by the order in which they were first made into systems: "<lambda>",
// "<lambda#2>", and so on.
std::string lambda_name(std::string_view signature, std::type_index type);

}  // namespace detail

class SystemBase {
public:
    virtual ~SystemBase() = default;
    virtual void initialize(World&) {}
    // Whether every required resource and message type is present.
    virtual bool validate(World& w) = 0;
    virtual std::string missing(World& w) = 0;
    // Runs at the world's next tick and hands its commands to the world's queue.
    Result<> run(World& w) {
        Result<> r = run_at(w, w.increment_change_tick());
        drain_commands(w.command_queue());
        return r;
    }
    // Runs at a tick given by the schedule; its commands wait in its own queue.
    virtual Result<> run_at(World& w, Tick this_run) = 0;
    virtual void drain_commands(CommandQueue& into) = 0;
    // Each of the system's own command queues.
    virtual void each_queue(const std::function<void(CommandQueue&)>& f) = 0;
    // Runs a condition; a condition that cannot run is false.
    virtual bool run_condition(World& w) = 0;
    virtual bool exclusive() const = 0;
    // What the system reads and writes, as its parameters report it.
    const Access& access() const { return access_; }

    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    // The function's address, used by before/after ordering; null for lambdas.
    const void* label() const { return label_; }
    Tick last_run() const { return last_run_; }

    bool reported_missing = false;

protected:
    std::string name_;
    const void* label_ = nullptr;
    Tick last_run_ = 0;
    Access access_;
};

template <class F>
class FunctionSystem final : public SystemBase {
    using Traits = detail::FnTraits<std::decay_t<F>>;
    using Args = typename Traits::Args;
    using Ret = typename Traits::Ret;

    template <class Tuple>
    struct ListOf;
    template <class... A>
    struct ListOf<std::tuple<A...>> {
        using type = detail::ParamsOf<ParamList<A...>>;
    };
    using Params = typename ListOf<Args>::type;

public:
    FunctionSystem(F f, std::string name, const void* label) : f_(std::move(f)) {
        name_ = std::move(name);
        label_ = label;
        Params::access(access_);
    }

    bool validate(World& w) override { return Params::available(w); }
    std::string missing(World& w) override { return Params::missing(w); }
    bool exclusive() const override { return Params::exclusive; }

    Result<> run_at(World& w, Tick this_run) override {
        SystemContext ctx{last_run_, this_run};
        if constexpr (std::is_same_v<Ret, void>) {
            call(w, ctx, std::make_index_sequence<std::tuple_size_v<Args>>{});
            last_run_ = ctx.this_run;
            return {};
        } else if constexpr (std::is_same_v<Ret, bool>) {
            call(w, ctx, std::make_index_sequence<std::tuple_size_v<Args>>{});
            last_run_ = ctx.this_run;
            return {};
        } else {
            Result<> r = call(w, ctx, std::make_index_sequence<std::tuple_size_v<Args>>{});
            last_run_ = ctx.this_run;
            return r;
        }
    }

    void drain_commands(CommandQueue& into) override { detail::drain(states_, into); }
    void each_queue(const std::function<void(CommandQueue&)>& f) override {
        detail::each_queue(states_, f);
    }

    bool run_condition(World& w) override {
        if (!Params::available(w)) return false;
        SystemContext ctx{last_run_, w.increment_change_tick()};
        if constexpr (std::is_same_v<Ret, bool>) {
            bool r = call(w, ctx, std::make_index_sequence<std::tuple_size_v<Args>>{});
            last_run_ = ctx.this_run;
            drain_commands(w.command_queue());
            return r;
        } else {
            static_assert(std::is_same_v<Ret, bool> || !std::is_same_v<Ret, bool>);
            return false;
        }
    }

private:
    template <std::size_t... I>
    decltype(auto) call(World& w, const SystemContext& ctx, std::index_sequence<I...>) {
        return f_(
            SystemParam<std::tuple_element_t<I, Args>>::fetch(w, std::get<I>(states_), ctx)...);
    }

    F f_;
    typename Params::States states_{};
};

// Wraps any system function or lambda.
template <class F>
std::shared_ptr<SystemBase> make_system(F f, std::string name = {}) {
    const void* label = nullptr;
    if constexpr (std::is_pointer_v<std::decay_t<F>> &&
                  std::is_function_v<std::remove_pointer_t<std::decay_t<F>>>) {
        label = reinterpret_cast<const void*>(f);
        if (name.empty()) name = detail::describe_function(label);
    } else if constexpr (std::is_function_v<F>) {
        label = reinterpret_cast<const void*>(&f);
        if (name.empty()) name = detail::describe_function(label);
    }
    using Stored = std::decay_t<F>;
    // A lambda is known by where it was written:
    // "vorl::ui::UiPlugin::build(engine::App&)::<lambda>".
    if (name.empty()) name = detail::lambda_name(detail::raw_type_name<Stored>(), typeid(Stored));
    return std::make_shared<FunctionSystem<Stored>>(Stored(std::move(f)), std::move(name), label);
}

// ---------------------------------------------------------------------------------------------
// Run conditions: in_state(...), resource_exists<R>(), any bool-returning system, and
// combinations with &&, || and !.

class Condition {
public:
    struct Node {
        virtual ~Node() = default;
        virtual bool eval(World& w) = 0;
        virtual void add_access(Access& a) const = 0;
    };

    Condition() = default;
    explicit Condition(std::shared_ptr<Node> n) : node_(std::move(n)) {}
    template <detail::Callable F>
    Condition(F f) : node_(leaf(make_system(std::move(f)))) {}  // NOLINT: any bool system

    bool eval(World& w) const { return node_ == nullptr || node_->eval(w); }
    // What evaluating the condition reads.
    void add_access(Access& a) const {
        if (node_) node_->add_access(a);
    }
    explicit operator bool() const { return node_ != nullptr; }
    const std::shared_ptr<Node>& node() const { return node_; }

private:
    static std::shared_ptr<Node> leaf(std::shared_ptr<SystemBase> system);
    std::shared_ptr<Node> node_;
};

namespace detail {
struct CondLeaf final : Condition::Node {
    explicit CondLeaf(std::shared_ptr<SystemBase> s) : sys(std::move(s)) {}
    bool eval(World& w) override { return sys->run_condition(w); }
    void add_access(Access& a) const override { a.add(sys->access()); }
    std::shared_ptr<SystemBase> sys;
};
struct CondAnd final : Condition::Node {
    CondAnd(Condition x, Condition y) : a(std::move(x)), b(std::move(y)) {}
    bool eval(World& w) override { return a.eval(w) && b.eval(w); }
    void add_access(Access& x) const override {
        a.add_access(x);
        b.add_access(x);
    }
    Condition a, b;
};
struct CondOr final : Condition::Node {
    CondOr(Condition x, Condition y) : a(std::move(x)), b(std::move(y)) {}
    bool eval(World& w) override { return a.eval(w) || b.eval(w); }
    void add_access(Access& x) const override {
        a.add_access(x);
        b.add_access(x);
    }
    Condition a, b;
};
struct CondNot final : Condition::Node {
    explicit CondNot(Condition x) : a(std::move(x)) {}
    bool eval(World& w) override { return !a.eval(w); }
    void add_access(Access& x) const override { a.add_access(x); }
    Condition a;
};
}  // namespace detail

inline std::shared_ptr<Condition::Node> Condition::leaf(std::shared_ptr<SystemBase> system) {
    return std::make_shared<detail::CondLeaf>(std::move(system));
}
inline Condition operator&&(Condition a, Condition b) {
    return Condition(std::make_shared<detail::CondAnd>(std::move(a), std::move(b)));
}
inline Condition operator||(Condition a, Condition b) {
    return Condition(std::make_shared<detail::CondOr>(std::move(a), std::move(b)));
}
inline Condition operator!(Condition a) {
    return Condition(std::make_shared<detail::CondNot>(std::move(a)));
}

inline Condition not_(Condition c) {
    return !std::move(c);
}
inline Condition and_(Condition a, Condition b) {
    return std::move(a) && std::move(b);
}
inline Condition or_(Condition a, Condition b) {
    return std::move(a) || std::move(b);
}

template <class R>
Condition resource_exists() {
    return Condition([](OptRes<R> r) { return static_cast<bool>(r); });
}
template <class R>
Condition resource_absent() {
    return Condition([](OptRes<R> r) { return !r; });
}
template <class R>
Condition resource_equals(R value) {
    return Condition([value](OptRes<R> r) { return r && *r == value; });
}
// pred(const R&) -> bool; false while the resource is absent.
template <class R, class P>
Condition resource_matches(P pred) {
    return Condition([pred](OptRes<R> r) { return r && pred(*r); });
}
template <class R>
Condition resource_changed() {
    return Condition([](OptRes<R> r) { return r.is_changed(); });
}
template <class R>
Condition resource_added() {
    return Condition([](OptRes<R> r) { return r.is_added(); });
}
template <class T>
Condition on_message() {
    return Condition([](MessageReader<T> r) {
        bool any = r.unread() > 0;
        r.clear();
        return any;
    });
}

}  // namespace engine
