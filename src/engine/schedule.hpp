#pragma once
// Schedules: ordered collections of systems run on the world. Ordering by before/after and chains,
// system sets with run conditions, commands applied at chain links, set ends, sync points and the
// schedule's end.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/system.hpp"

namespace engine {

// A label: a type plus an optional value, made from an empty struct (Update, MatchSystems{}) or
// an enum value (Set::Physics).
struct Label {
    TypeId type = 0;
    std::int64_t value = 0;
    std::string name;

    Label() = default;
    Label(TypeId t, std::int64_t v, std::string n) : type(t), value(v), name(std::move(n)) {}
    template <class T, class = std::enable_if_t<(std::is_empty_v<T> ||
                                                 std::is_enum_v<T>)&&!std::is_same_v<T, Label>>>
    Label(T v)  // NOLINT: any empty struct or enum value is a label
        : type(type_id<T>()), value(value_of(v)), name(std::string(type_name<T>())) {
        if constexpr (std::is_enum_v<T>) name += "::" + std::to_string(value);
    }
    friend bool operator==(const Label& a, const Label& b) {
        return a.type == b.type && a.value == b.value;
    }
    friend bool operator<(const Label& a, const Label& b) {
        return a.type != b.type ? a.type < b.type : a.value < b.value;
    }

private:
    template <class T>
    static std::int64_t value_of(T v) {
        if constexpr (std::is_enum_v<T>)
            return static_cast<std::int64_t>(v);
        else
            return 0;
    }
};

using ScheduleLabel = Label;
using SetLabel = Label;

// The frame's schedules, in the order App::update runs them.
struct StartupSchedule {};
struct FirstSchedule {};
struct PreUpdateSchedule {};
struct StateTransitionSchedule {};
struct UpdateSchedule {};
struct PostUpdateSchedule {};
struct LastSchedule {};
inline const StartupSchedule Startup{};
inline const FirstSchedule First{};
inline const PreUpdateSchedule PreUpdate{};
inline const StateTransitionSchedule StateTransition{};
inline const UpdateSchedule Update{};
inline const PostUpdateSchedule PostUpdate{};
inline const LastSchedule Last{};

// A before/after target: a system function or a set.
struct OrderTarget {
    const void* function = nullptr;
    SetLabel set;
    bool is_set = false;

    template <class R, class... A>
    OrderTarget(R (*f)(A...)) : function(reinterpret_cast<const void*>(f)) {}  // NOLINT
    template <class T, class = std::enable_if_t<std::is_constructible_v<SetLabel, T> &&
                                                !std::is_pointer_v<T>>>
    OrderTarget(T s) : set(SetLabel(s)), is_set(true) {}  // NOLINT
};

struct SystemNode {
    std::shared_ptr<SystemBase> system;  // a leaf, or
    std::vector<SystemNode> children;    // a group
    bool chained = false;
    std::vector<SetLabel> sets;
    std::vector<OrderTarget> before, after;
    std::vector<OrderTarget> either_order;
    std::vector<Condition> conditions;
};

// What add_systems takes: one system, or a group made by systems(a, b, c).
class SystemConfigs {
public:
    SystemConfigs() = default;
    explicit SystemConfigs(SystemNode n) : node_(std::move(n)) {}
    explicit SystemConfigs(std::shared_ptr<SystemBase> system) { node_.system = std::move(system); }
    template <detail::Callable F>
    SystemConfigs(F f) {  // NOLINT: any system function converts
        node_.system = make_system(std::move(f));
    }

    SystemConfigs&& chain() && {
        node_.chained = true;
        return std::move(*this);
    }
    SystemConfigs&& in_set(SetLabel s) && {
        node_.sets.push_back(std::move(s));
        return std::move(*this);
    }
    SystemConfigs&& before(OrderTarget t) && {
        node_.before.push_back(std::move(t));
        return std::move(*this);
    }
    SystemConfigs&& after(OrderTarget t) && {
        node_.after.push_back(std::move(t));
        return std::move(*this);
    }
    SystemConfigs&& run_if(Condition c) && {
        node_.conditions.push_back(std::move(c));
        return std::move(*this);
    }
    // Allows these systems and the target to run in either order although their access
    // conflicts (the schedule check then keeps quiet about the pair).
    SystemConfigs&& either_order_with(OrderTarget t) && {
        node_.either_order.push_back(std::move(t));
        return std::move(*this);
    }
    // Names the system in error reports (one system only).
    SystemConfigs&& named(std::string n) && {
        if (node_.system) node_.system->set_name(std::move(n));
        return std::move(*this);
    }
    SystemNode& node() { return node_; }

private:
    SystemNode node_;
};

template <class... F>
SystemConfigs systems(F... fs) {
    SystemNode group;
    (group.children.push_back(SystemConfigs(std::move(fs)).node()), ...);
    return SystemConfigs(std::move(group));
}

// A sync point: applies all queued commands when it runs.
void apply_deferred(World& world);

class SetConfigs {
public:
    SetConfigs(SetLabel s) { sets_.push_back(std::move(s)); }  // NOLINT
    template <class... S>
    static SetConfigs chain_of(S... s) {
        SetConfigs c{SetLabel(s)...};
        c.chained_ = true;
        return c;
    }
    template <class... S, class = std::enable_if_t<(sizeof...(S) > 1)>>
    explicit SetConfigs(S... s) {
        (sets_.push_back(SetLabel(s)), ...);
    }
    SetConfigs&& run_if(Condition c) && {
        conditions_.push_back(std::move(c));
        return std::move(*this);
    }
    SetConfigs&& in_set(SetLabel parent) && {
        parents_.push_back(std::move(parent));
        return std::move(*this);
    }
    SetConfigs&& before(OrderTarget t) && {
        before_.push_back(std::move(t));
        return std::move(*this);
    }
    SetConfigs&& after(OrderTarget t) && {
        after_.push_back(std::move(t));
        return std::move(*this);
    }
    SetConfigs&& chain() && {
        chained_ = true;
        return std::move(*this);
    }
    SetConfigs&& either_order_with(OrderTarget t) && {
        either_order_.push_back(std::move(t));
        return std::move(*this);
    }

private:
    friend class Schedule;
    std::vector<SetLabel> sets_;
    std::vector<Condition> conditions_;
    std::vector<SetLabel> parents_;
    std::vector<OrderTarget> before_, after_, either_order_;
    bool chained_ = false;
};

// Two systems of one schedule whose access conflicts, with no ordering between them and not
// allowed to run in either order: which one runs first is left to chance.
struct Conflict {
    std::string first, second;
    std::vector<std::string> data;  // what both touch, one of them writing
};
std::string describe(const std::string& schedule, const std::vector<Conflict>& conflicts);

// Told once per schedule build that finds conflicts. The program logs a warning (the default);
// the tests' main installs a handler that fails the running test.
using ConflictHandler =
    std::function<void(const std::string& schedule, const std::vector<Conflict>& conflicts)>;
// Installs a handler (none: the warning again) and hands back the one it replaces.
ConflictHandler set_conflict_handler(ConflictHandler handler);

class Schedule {
public:
    explicit Schedule(ScheduleLabel label) : label_(std::move(label)) {}
    void add_systems(SystemConfigs configs);
    void configure_sets(SetConfigs configs);
    // Fails without running anything when the order has a cycle; the first such run also ends
    // the application with code 1.
    Result<> run(World& world);
    const ScheduleLabel& label() const { return label_; }
    std::size_t system_count() const;
    // System names in run order (builds the order if needed); empty after a failed build.
    std::vector<std::string> order(World& world);
    // Builds the order if needed: the ordering cycle it found, if any.
    Result<> build_order(World& world);
    // The unordered conflicting pairs the last build found.
    const std::vector<Conflict>& conflicts(World& world);
    // Takes over the systems and sets of another schedule of the same label.
    void absorb(Schedule&& other);

private:
    struct SetInfo {
        std::vector<Condition> conditions;
        std::vector<SetLabel> parents;
        std::vector<OrderTarget> before, after, either_order;
    };
    struct Entry {
        std::shared_ptr<SystemBase> system;
        std::vector<Condition> conditions;
        std::vector<SetLabel> sets;        // with every enclosing set
        std::vector<std::uint32_t> gates;  // of those with conditions: their places in gates_
        std::vector<OrderTarget> before, after, either_order;
        Access access;  // the system's, its conditions' and its sets' conditions'
        bool apply_after = false;
        std::size_t index = 0;
        std::vector<std::size_t> waits_for;  // positions in the order
        std::int64_t cost_ns = -1;           // a run's average time; unknown before the first
    };
    // What a run reads of an entry, in run order, side by side in memory.
    struct Step {
        SystemBase* system = nullptr;
        Entry* entry = nullptr;
        std::uint32_t gates_at = 0, gates_end = 0;  // its gates, in step_gates_
        std::uint32_t gate_list = 0;                // its list of gates, in gate_lists_
        bool conditions = false;                    // it has conditions of its own
        bool exclusive = false;
        bool apply_after = false;
    };
    struct Inherited {
        std::vector<SetLabel> sets;
        std::vector<Condition> conditions;
        std::vector<OrderTarget> before, after, either_order;
    };
    Result<> build(World& world);
    void flatten(const SystemNode& node, Inherited from,
                 std::vector<std::vector<std::size_t>>& groups);
    std::vector<std::size_t> members(const OrderTarget& t) const;
    bool targets(const std::vector<OrderTarget>& list, const Entry& e) const;
    std::vector<Conflict> find_conflicts(const std::vector<std::set<std::size_t>>& succ,
                                         const std::set<std::string>& either_order_on) const;
    // Whether the entry runs in this run: its sets' conditions (each set's once per run, at its
    // first member) and its own.
    bool should_run(World& world, const Step& step);
    void report_missing(World& world, Entry& e);
    Result<> execute(World& world);
    Result<> run_serial(World& world, bool time_each);
    Result<> run_parallel(World& world);

    ScheduleLabel label_;
    std::vector<SystemNode> nodes_;
    std::map<SetLabel, SetInfo> sets_;
    std::vector<std::vector<SetLabel>> set_chains_;
    bool dirty_ = true;
    std::int64_t run_ns_ = -1;  // a whole run's average time
    std::uint32_t runs_ = 0;
    std::size_t worth_the_pool_ = 0;  // systems whose runs cost enough to hand to the pool
    std::optional<Error> build_error_;
    bool build_error_reported_ = false;
    std::vector<Conflict> conflicts_;
    std::vector<Entry> entries_;
    // The conditions of each set that has any, and what they gave in this run (-1: not yet
    // asked).
    std::vector<const std::vector<Condition>*> gates_;
    std::vector<std::int8_t> gate_ok_;
    // The distinct lists of gates of the steps (each a range of step_gates_), and what each gave
    // in this run (-1: not yet asked): the members of a set ask once, not at every member.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> gate_lists_;
    std::vector<std::int8_t> gate_list_ok_;
    // The command queues of the systems with commands, in the order of deferred_.
    std::vector<CommandQueue*> queues_;
    std::vector<Step> steps_;  // in run order
    std::vector<std::uint32_t> step_gates_;
    std::vector<SystemBase*> deferred_;  // the systems with commands
    std::vector<std::size_t> order_;
    std::vector<std::pair<std::size_t, std::size_t>> chain_edges_;
};

// How a schedule runs its systems: side by side on the compute task pool where their access
// allows, with commands applied and logs written in schedule order (the default), or one after
// another in that order (VORL_SERIAL set). Both do the same to the world.
enum class Execution { Parallel, Serial };

class Schedules {
public:
    Schedules();
    Execution execution() const { return execution_; }
    void set_execution(Execution e) { execution_ = e; }
    Schedule& entry(const ScheduleLabel& label);
    bool contains(const ScheduleLabel& label) const {
        auto it = map_.find(label);
        return it != map_.end() && it->second;
    }
    std::vector<ScheduleLabel> labels() const;
    // A running schedule is taken out and put back after its run; its slot stays, empty, so
    // that a frame's runs allocate nothing.
    std::unique_ptr<Schedule> take(const ScheduleLabel& label);
    void put_back(std::unique_ptr<Schedule> s);
    // Systems whose access conflicts only on this data may run in either order.
    void allow_either_order_on(TypeId data);
    const std::set<std::string>& either_order_data() const { return either_order_data_; }

private:
    std::map<ScheduleLabel, std::unique_ptr<Schedule>> map_;
    std::set<std::string> either_order_data_;  // type names
    Execution execution_;
};

template <class L>
Result<> World::run_schedule(const L& label) {
    if constexpr (std::is_same_v<L, ScheduleLabel>)
        return run_schedule_label(label);
    else
        return run_schedule_label(ScheduleLabel(label));
}

}  // namespace engine
