/*
 * Turns the systems and sets added to a schedule into a run order. build flattens the tree of
 * nodes into entries, gives each the conditions and access of its sets, makes edges of the before,
 * after and chain rules, and sorts the graph. From that it derives the steps with their gates,
 * what each system waits for in a parallel run, and the pairs whose order is left open. Changes
 * only set dirty_; build_order rebuilds when it is set and remembers a failure until the next
 * change. Schedules holds the schedules by label and lets one be taken out and later merged with
 * what was added meanwhile.
 */
#include "engine/schedule.hpp"

#include <algorithm>
#include <cstdlib>
#include <queue>
#include <set>

#include "engine/exit.hpp"

namespace engine {

namespace {

void warn_conflicts(const std::string& schedule, const std::vector<Conflict>& conflicts) {
    warn("engine", describe(schedule, conflicts));
}

// A static inside a function is made on first use, so the handler can be set even while other
// globals are being initialised.
ConflictHandler& conflict_handler() {
    static ConflictHandler handler = &warn_conflicts;
    return handler;
}

}  // namespace

std::string describe(const std::string& schedule, const std::vector<Conflict>& conflicts) {
    std::string out = str("schedule ", schedule, ": ", conflicts.size(),
                          " pairs of systems with conflicting access and no order between them");
    for (const Conflict& c : conflicts) {
        out += str("\n  ", c.first, " and ", c.second, " on ");
        for (std::size_t i = 0; i < c.data.size(); ++i) out += (i ? ", " : "") + c.data[i];
    }
    return out;
}

// Returns the previous handler so that a caller can restore it. An empty one brings back the
// default, so build can call the handler without checking it.
ConflictHandler set_conflict_handler(ConflictHandler handler) {
    ConflictHandler old = std::move(conflict_handler());
    conflict_handler() = handler ? std::move(handler) : ConflictHandler(&warn_conflicts);
    return old;
}

void apply_deferred(World& world) {
    world.flush_commands();
}

// The place in nodes_ matters: it decides which of two otherwise unordered systems runs first.
void Schedule::add_systems(SystemConfigs configs) {
    nodes_.push_back(std::move(configs.node()));
    dirty_ = true;
}

// Configuring a set again adds to what it has and replaces nothing. Every rule in the call goes to
// each of the named sets, while a chain is kept apart, as it relates the sets to each other.
void Schedule::configure_sets(SetConfigs c) {
    for (auto& s : c.sets_) {
        auto& info = sets_[s];
        info.conditions.insert(info.conditions.end(), c.conditions_.begin(), c.conditions_.end());
        info.parents.insert(info.parents.end(), c.parents_.begin(), c.parents_.end());
        info.before.insert(info.before.end(), c.before_.begin(), c.before_.end());
        info.after.insert(info.after.end(), c.after_.begin(), c.after_.end());
        info.either_order.insert(info.either_order.end(), c.either_order_.begin(),
                                 c.either_order_.end());
    }
    if (c.chained_ && c.sets_.size() > 1) set_chains_.push_back(c.sets_);
    dirty_ = true;
}

// Counts over the added nodes and not entries_, so the number is right before the first build too.
std::size_t Schedule::system_count() const {
    std::size_t n = 0;
    std::function<void(const SystemNode&)> count = [&](const SystemNode& node) {
        if (node.system) ++n;
        for (auto& c : node.children) count(c);
    };
    for (auto& node : nodes_) count(node);
    return n;
}

// Takes the inherited rules by value, so each child starts from its parents' rules and siblings do
// not see each other's. Adds one group to groups, holding the index of every system under this
// node.
void Schedule::flatten(const SystemNode& node, Inherited from,
                       std::vector<std::vector<std::size_t>>& groups) {
    auto append = [](auto& to, const auto& more) { to.insert(to.end(), more.begin(), more.end()); };
    append(from.sets, node.sets);
    append(from.conditions, node.conditions);
    append(from.before, node.before);
    append(from.after, node.after);
    append(from.either_order, node.either_order);
    if (node.system) {
        Entry e;
        e.system = node.system;
        e.sets = from.sets;
        e.conditions = from.conditions;
        e.before = from.before;
        e.after = from.after;
        e.either_order = from.either_order;
        // Taken before the push, so it equals the entry's position in entries_; edges, members and
        // order_ all use this number.
        e.index = entries_.size();
        entries_.push_back(std::move(e));
        groups.push_back({entries_.size() - 1});
        return;
    }
    std::vector<std::vector<std::size_t>> child_groups;
    for (auto& child : node.children) {
        std::vector<std::vector<std::size_t>> g;
        flatten(child, from, g);
        std::vector<std::size_t> all;
        for (auto& x : g) all.insert(all.end(), x.begin(), x.end());
        child_groups.push_back(std::move(all));
    }
    if (node.chained) {
        // An empty group would break the chain in two, since edges join only neighbouring groups.
        std::erase_if(child_groups, [](const auto& g) { return g.empty(); });
        // Neighbouring groups are joined member by member, and longer distances follow from that.
        // For a chain of 0, then 1 and 2 together, then 3, the edges are 0-1, 0-2, 1-3 and 2-3,
        // and 0, 1 and 2 get their commands applied before the next link.
        for (std::size_t i = 0; i + 1 < child_groups.size(); ++i) {
            for (std::size_t a : child_groups[i]) {
                entries_[a].apply_after = true;
                for (std::size_t b : child_groups[i + 1]) chain_edges_.push_back({a, b});
            }
        }
    }
    std::vector<std::size_t> all;
    for (auto& g : child_groups) all.insert(all.end(), g.begin(), g.end());
    // The whole node becomes one group, so a chain further up treats it as a single link.
    groups.push_back(std::move(all));
}

// Set targets are looked up in e.sets, which build widens with the enclosing sets before it
// resolves any order. Naming an outer set therefore reaches the systems of the sets inside it.
bool Schedule::targets(const std::vector<OrderTarget>& list, const Entry& e) const {
    for (const OrderTarget& t : list) {
        if (t.is_set) {
            if (std::find(e.sets.begin(), e.sets.end(), t.set) != e.sets.end()) return true;
        } else if (e.system->label() == t.function) {
            return true;
        }
    }
    return false;
}

// A target that matches no system gives an empty list, so ordering against something absent adds
// no edges. A function added twice gives both entries.
std::vector<std::size_t> Schedule::members(const OrderTarget& t) const {
    std::vector<std::size_t> out;
    for (auto& e : entries_)
        if (targets({t}, e)) out.push_back(e.index);
    return out;
}

namespace {

// A path around one cycle among the systems Kahn's algorithm could not place, as names.
std::string cycle_text(const std::vector<std::set<std::size_t>>& succ,
                       const std::vector<std::size_t>& indegree,
                       const std::function<std::string(std::size_t)>& name) {
    // Every unplaced system has an unplaced predecessor; walking predecessors must come round.
    const std::size_t n = succ.size();
    // indegree is what the sort left behind: above 0 means unplaced. Edges from placed systems are
    // left out, as they cannot be part of a cycle.
    std::vector<std::vector<std::size_t>> pred(n);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b : succ[a])
            if (indegree[a] > 0 && indegree[b] > 0) pred[b].push_back(a);
    std::size_t at = 0;
    while (at < n && indegree[at] == 0) ++at;
    // seen_at holds each system's position in path, with SIZE_MAX for not visited yet.
    std::vector<std::size_t> seen_at(n, SIZE_MAX), path;
    while (seen_at[at] == SIZE_MAX) {
        seen_at[at] = path.size();
        path.push_back(at);
        // Taking the smallest predecessor gives the same text for the same graph.
        at = *std::min_element(pred[at].begin(), pred[at].end());
    }
    // The walk may enter the cycle from outside, and that lead-in is cut off. If it goes 1, 3, 7,
    // 4 and then 3 again, the loop is 3, 7, 4, which is turned round and printed as 4 -> 7 -> 3 ->
    // 4.
    std::vector<std::size_t> loop(path.begin() + static_cast<std::ptrdiff_t>(seen_at[at]),
                                  path.end());
    std::reverse(loop.begin(), loop.end());  // predecessors were walked: turn into run order
    std::string out;
    for (std::size_t i : loop) out += name(i) + " -> ";
    return out + name(loop.front());
}

}  // namespace

std::vector<Conflict> Schedule::find_conflicts(const std::vector<std::set<std::size_t>>& succ,
                                               const std::set<std::string>& either_order_on) const {
    // Which systems each one reaches over ordering edges, walked against the run order.
    const std::size_t n = entries_.size();
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    // Going backwards, a successor's row is complete when it is merged into this one. With a
    // before b before c, b first learns of c, and a then takes over both.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        for (std::size_t b : succ[*it]) {
            reach[*it][b] = true;
            for (std::size_t c = 0; c < n; ++c)
                if (reach[b][c]) reach[*it][c] = true;
        }
    }
    std::vector<Conflict> out;
    for (std::size_t x = 0; x < n; ++x) {
        for (std::size_t y = x + 1; y < n; ++y) {
            const std::size_t a = order_[x], b = order_[y];
            if (reach[a][b]) continue;  // a runs first: only a path from a to b orders them
            const Entry& ea = entries_[a];
            const Entry& eb = entries_[b];
            // It is enough that one of the two systems names the other, directly or by a set.
            if (targets(ea.either_order, eb) || targets(eb.either_order, ea)) continue;
            // Data with a general exemption is removed one by one: a pair that clashes on two
            // types, one of them exempt, is still reported for the other.
            std::vector<std::string> data = ea.access.order_conflicts_with(eb.access);
            std::erase_if(data,
                          [&](const std::string& d) { return either_order_on.count(d) != 0; });
            if (data.empty()) continue;
            out.push_back({ea.system->name(), eb.system->name(), std::move(data)});
        }
    }
    return out;
}

// Everything derived is cleared first, so a rebuild starts from nodes_, sets_ and set_chains_
// alone. Steps and gates keep plain pointers into entries_ and sets_, so neither may be altered
// between a build and the runs that use it.
Result<> Schedule::build(World& world) {
    entries_.clear();
    gates_.clear();
    steps_.clear();
    step_gates_.clear();
    gate_lists_.clear();
    queues_.clear();
    deferred_.clear();
    chain_edges_.clear();
    order_.clear();
    conflicts_.clear();
    std::vector<std::vector<std::size_t>> groups;
    for (auto& node : nodes_) flatten(node, {}, groups);

    // Every set an entry is in, enclosing sets included; what the set gives its members.
    for (auto& e : entries_) {
        std::vector<SetLabel> all;
        std::vector<SetLabel> todo = e.sets;
        // Follows the parents outwards: a system in A, with A in B and B in C, ends up in all
        // three. Skipping sets already collected also ends the walk if sets enclose each other in
        // a circle.
        while (!todo.empty()) {
            SetLabel s = todo.back();
            todo.pop_back();
            if (std::find(all.begin(), all.end(), s) != all.end()) continue;
            all.push_back(s);
            if (auto it = sets_.find(s); it != sets_.end())
                todo.insert(todo.end(), it->second.parents.begin(), it->second.parents.end());
        }
        e.sets = std::move(all);
        for (auto& s : e.sets) {
            auto it = sets_.find(s);
            if (it == sets_.end() || it->second.conditions.empty()) continue;
            // The address of a set's condition list serves as its identity, so all members of the
            // set share one gate.
            const auto* conditions = &it->second.conditions;
            auto at = std::find(gates_.begin(), gates_.end(), conditions);
            // For a new list the search ends at gates_.size(), which is just the index the push
            // below gives it.
            e.gates.push_back(static_cast<std::uint32_t>(at - gates_.begin()));
            if (at == gates_.end()) gates_.push_back(conditions);
        }
        e.access = e.system->access();
        // What the conditions read counts as the system's own access, here and for the set
        // conditions below, so a system writing that data shows up as a conflict.
        for (auto& c : e.conditions) c.add_access(e.access);
        for (auto& s : e.sets) {
            auto it = sets_.find(s);
            if (it == sets_.end()) continue;
            for (auto& c : it->second.conditions) c.add_access(e.access);
            e.either_order.insert(e.either_order.end(), it->second.either_order.begin(),
                                  it->second.either_order.end());
        }
    }
    for (auto& e : entries_) e.system->initialize(world);

    std::size_t n = entries_.size();
    // Sets of successors, so a pair ordered by several rules counts once in indegree.
    std::vector<std::set<std::size_t>> succ(n);
    auto edge = [&](std::size_t a, std::size_t b) {
        // A system may belong to the very set it is ordered against; an edge to itself would be a
        // cycle.
        if (a != b) succ[a].insert(b);
    };
    for (auto [a, b] : chain_edges_) edge(a, b);
    for (auto& e : entries_) {
        for (auto& t : e.before)
            for (std::size_t m : members(t)) edge(e.index, m);
        for (auto& t : e.after)
            for (std::size_t m : members(t)) edge(m, e.index);
    }
    for (auto& [label, info] : sets_) {
        OrderTarget self(label);
        // A set's order applies to each pair of members: three systems before a set of two others
        // give six edges.
        auto mine = members(self);
        for (auto& t : info.before)
            for (std::size_t m : members(t))
                for (std::size_t a : mine) edge(a, m);
        for (auto& t : info.after)
            for (std::size_t m : members(t))
                for (std::size_t a : mine) edge(m, a);
    }
    // A chain's empty sets are stepped over: their neighbours still run one after the other.
    for (auto& chain : set_chains_) {
        std::vector<std::size_t> from;
        for (const SetLabel& s : chain) {
            std::vector<std::size_t> to = members(OrderTarget(s));
            if (to.empty()) continue;
            for (std::size_t a : from)
                for (std::size_t b : to) edge(a, b);
            from = std::move(to);
        }
    }

    // Kahn's algorithm; among ready systems the one added first goes first.
    std::vector<std::size_t> indegree(n, 0);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b : succ[a]) ++indegree[b];
    // With std::greater the smallest index comes out first. Given systems 0, 1 and 2, where 2 must
    // precede 0, the order is 1, 2, 0.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < n; ++i)
        if (indegree[i] == 0) ready.push(i);
    while (!ready.empty()) {
        std::size_t i = ready.top();
        ready.pop();
        order_.push_back(i);
        for (std::size_t b : succ[i])
            if (--indegree[b] == 0) ready.push(b);
    }
    // Cleared on failure too, so a schedule with a cycle is not built again on every run;
    // build_order keeps the error instead.
    dirty_ = false;
    // Systems on a cycle, or behind one, never reach indegree 0 and are missing here. The partial
    // order is dropped so that nobody sees it as a result.
    if (order_.size() != n) {
        order_.clear();
        return Error(ErrorKind::InvalidInput,
                     str("schedule ", label_.name,
                         " has an ordering cycle: ", cycle_text(succ, indegree, [&](std::size_t i) {
                             return entries_[i].system->name();
                         })));
    }

    // Commands are applied when the run leaves a set: after the set's last member.
    std::map<SetLabel, std::size_t> last_of;
    // Later positions overwrite earlier ones, which leaves each set with its last member's.
    for (std::size_t pos = 0; pos < order_.size(); ++pos)
        for (auto& s : entries_[order_[pos]].sets) last_of[s] = pos;
    for (auto& [s, pos] : last_of) entries_[order_[pos]].apply_after = true;
    for (std::size_t i : order_) {
        Entry& e = entries_[i];
        Step step{e.system.get(), &e};
        // A step's gates are the half-open range from gates_at to gates_end in step_gates_.
        step.gates_at = static_cast<std::uint32_t>(step_gates_.size());
        step_gates_.insert(step_gates_.end(), e.gates.begin(), e.gates.end());
        step.gates_end = static_cast<std::uint32_t>(step_gates_.size());
        const auto same_gates = [&](const std::pair<std::uint32_t, std::uint32_t>& list) {
            return std::equal(step_gates_.begin() + list.first, step_gates_.begin() + list.second,
                              step_gates_.begin() + step.gates_at,
                              step_gates_.begin() + step.gates_end);
        };
        // Steps with the same gates in the same sequence share a list number: gates {0, 1}, {2}
        // and {0, 1} give lists 0, 1 and 0. Steps without gates share one as well.
        auto list = std::find_if(gate_lists_.begin(), gate_lists_.end(), same_gates);
        step.gate_list = static_cast<std::uint32_t>(list - gate_lists_.begin());
        if (list == gate_lists_.end()) gate_lists_.push_back({step.gates_at, step.gates_end});
        step.conditions = !e.conditions.empty();
        step.exclusive = e.system->exclusive();
        step.apply_after = e.apply_after;
        steps_.push_back(step);
    }
    for (Entry& e : entries_)
        if (e.access.deferred()) deferred_.push_back(e.system.get());
    for (SystemBase* system : deferred_)
        system->each_queue([&](CommandQueue& q) { queues_.push_back(&q); });

    // What each system waits for when systems run side by side: its direct predecessors, and
    // every earlier system it shares data with, so that the run does what the run one after
    // another does. Systems with commands spawn from stocks of their own and need not wait.
    for (std::size_t y = 0; y < n; ++y) {
        Entry& later = entries_[order_[y]];
        later.waits_for.clear();
        for (std::size_t x = 0; x < y; ++x) {
            const Entry& earlier = entries_[order_[x]];
            const bool edge = succ[order_[x]].count(order_[y]) != 0;
            if (edge || earlier.access.overlaps(later.access)) later.waits_for.push_back(x);
        }
    }

    conflicts_ = find_conflicts(succ, world.schedules().either_order_data());
    // Conflicts do not fail the build; the handler hears of them once per build.
    if (!conflicts_.empty()) conflict_handler()(label_.name, conflicts_);
    return {};
}

// The other schedule's systems go behind this one's, so this one's keep precedence among ready
// systems.
void Schedule::absorb(Schedule&& other) {
    for (auto& n : other.nodes_) nodes_.push_back(std::move(n));
    for (auto& [label, info] : other.sets_) {
        auto& mine = sets_[label];
        mine.conditions.insert(mine.conditions.end(), info.conditions.begin(),
                               info.conditions.end());
        mine.parents.insert(mine.parents.end(), info.parents.begin(), info.parents.end());
        mine.before.insert(mine.before.end(), info.before.begin(), info.before.end());
        mine.after.insert(mine.after.end(), info.after.begin(), info.after.end());
        mine.either_order.insert(mine.either_order.end(), info.either_order.begin(),
                                 info.either_order.end());
    }
    for (auto& c : other.set_chains_) set_chains_.push_back(std::move(c));
    dirty_ = true;
}

Result<> Schedule::build_order(World& world) {
    if (dirty_) {
        build_error_.reset();
        build_error_reported_ = false;
        if (Result<> r = build(world); !r) build_error_ = r.error();
    }
    if (build_error_) return *build_error_;
    return {};
}

// Empty after a failed build, since build clears the order when it finds a cycle.
std::vector<std::string> Schedule::order(World& world) {
    (void)build_order(world);
    std::vector<std::string> out;
    for (std::size_t i : order_) out.push_back(entries_[i].system->name());
    return out;
}

const std::vector<Conflict>& Schedule::conflicts(World& world) {
    (void)build_order(world);
    return conflicts_;
}

// A failed build is reported through fatal once; later runs only return the same error until a
// change leads to a new build.
Result<> Schedule::run(World& world) {
    if (Result<> r = build_order(world); !r) {
        if (!build_error_reported_) {
            build_error_reported_ = true;
            fatal(world, 1, "engine", r.error().text);
        }
        return r;
    }
    return execute(world);
}

// Only the variable's presence counts, so VORL_SERIAL=0 selects the serial run too.
Schedules::Schedules()
    : execution_(std::getenv("VORL_SERIAL") ? Execution::Serial : Execution::Parallel) {}

// Also fills a slot that take has emptied, so systems can be added under the label while its
// schedule is out.
Schedule& Schedules::entry(const ScheduleLabel& label) {
    auto& slot = map_[label];
    if (!slot) slot = std::make_unique<Schedule>(label);
    return *slot;
}

std::vector<ScheduleLabel> Schedules::labels() const {
    std::vector<ScheduleLabel> out;
    for (const auto& [label, schedule] : map_)
        if (schedule) out.push_back(label);
    return out;
}

// Kept by name because find_conflicts compares names. build reads the list, so an addition shows
// only at a schedule's next build.
void Schedules::allow_either_order_on(TypeId data) {
    either_order_data_.insert(std::string(type_name(data)));
}

// The label stays in the map with an empty slot, which labels() skips; taking it again gives null.
std::unique_ptr<Schedule> Schedules::take(const ScheduleLabel& label) {
    auto it = map_.find(label);
    if (it == map_.end()) return nullptr;
    return std::move(it->second);
}

// The returning schedule absorbs the newcomers and not the reverse, so its own systems stay ahead
// of them in ties. Only if there were any does it have to be rebuilt.
void Schedules::put_back(std::unique_ptr<Schedule> s) {
    auto& slot = map_[s->label()];
    if (slot) s->absorb(std::move(*slot));  // systems were added to it while it ran
    slot = std::move(s);
}

}  // namespace engine
