#include "engine/schedule.hpp"

#include <algorithm>
#include <queue>
#include <set>

namespace engine {

void apply_deferred(World& world) {
    world.flush_commands();
}

void Schedule::add_systems(SystemConfigs configs) {
    nodes_.push_back(std::move(configs.node()));
    dirty_ = true;
}

void Schedule::configure_sets(SetConfigs c) {
    for (auto& s : c.sets_) {
        auto& info = sets_[s];
        info.conditions.insert(info.conditions.end(), c.conditions_.begin(), c.conditions_.end());
        info.parents.insert(info.parents.end(), c.parents_.begin(), c.parents_.end());
        info.before.insert(info.before.end(), c.before_.begin(), c.before_.end());
        info.after.insert(info.after.end(), c.after_.begin(), c.after_.end());
    }
    if (c.chained_ && c.sets_.size() > 1) set_chains_.push_back(c.sets_);
    dirty_ = true;
}

std::size_t Schedule::system_count() const {
    std::size_t n = 0;
    std::function<void(const SystemNode&)> count = [&](const SystemNode& node) {
        if (node.system) ++n;
        for (auto& c : node.children) count(c);
    };
    for (auto& node : nodes_) count(node);
    return n;
}

void Schedule::flatten(const SystemNode& node, std::vector<SetLabel> sets,
                       std::vector<Condition> conds, std::vector<OrderTarget> before,
                       std::vector<OrderTarget> after,
                       std::vector<std::vector<std::size_t>>& groups) {
    sets.insert(sets.end(), node.sets.begin(), node.sets.end());
    conds.insert(conds.end(), node.conditions.begin(), node.conditions.end());
    before.insert(before.end(), node.before.begin(), node.before.end());
    after.insert(after.end(), node.after.begin(), node.after.end());
    if (node.system) {
        Entry e;
        e.system = node.system;
        e.sets = sets;
        e.conditions = conds;
        e.before = before;
        e.after = after;
        e.index = entries_.size();
        entries_.push_back(std::move(e));
        groups.push_back({entries_.size() - 1});
        return;
    }
    std::vector<std::vector<std::size_t>> child_groups;
    for (auto& child : node.children) {
        std::vector<std::vector<std::size_t>> g;
        flatten(child, sets, conds, before, after, g);
        std::vector<std::size_t> all;
        for (auto& x : g) all.insert(all.end(), x.begin(), x.end());
        child_groups.push_back(std::move(all));
    }
    if (node.chained) {
        for (std::size_t i = 0; i + 1 < child_groups.size(); ++i) {
            for (std::size_t a : child_groups[i]) {
                entries_[a].apply_after = true;
                for (std::size_t b : child_groups[i + 1]) chain_edges_.push_back({a, b});
            }
        }
    }
    std::vector<std::size_t> all;
    for (auto& g : child_groups) all.insert(all.end(), g.begin(), g.end());
    groups.push_back(std::move(all));
}

void Schedule::build(World& world) {
    entries_.clear();
    chain_edges_.clear();
    std::vector<std::vector<std::size_t>> groups;
    for (auto& node : nodes_) flatten(node, {}, {}, {}, {}, groups);

    // Every set an entry is in, enclosing sets included.
    for (auto& e : entries_) {
        std::vector<SetLabel> all;
        std::vector<SetLabel> todo = e.sets;
        while (!todo.empty()) {
            SetLabel s = todo.back();
            todo.pop_back();
            if (std::find(all.begin(), all.end(), s) != all.end()) continue;
            all.push_back(s);
            if (auto it = sets_.find(s); it != sets_.end())
                todo.insert(todo.end(), it->second.parents.begin(), it->second.parents.end());
        }
        e.sets = std::move(all);
    }
    for (auto& e : entries_) e.system->initialize(world);

    auto members = [&](const OrderTarget& t) {
        std::vector<std::size_t> out;
        for (auto& e : entries_) {
            if (t.is_set) {
                if (std::find(e.sets.begin(), e.sets.end(), t.set) != e.sets.end())
                    out.push_back(e.index);
            } else if (e.system->label() == t.function) {
                out.push_back(e.index);
            }
        }
        return out;
    };

    std::size_t n = entries_.size();
    std::vector<std::set<std::size_t>> succ(n);
    auto edge = [&](std::size_t a, std::size_t b) {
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
        auto mine = members(self);
        for (auto& t : info.before)
            for (std::size_t m : members(t))
                for (std::size_t a : mine) edge(a, m);
        for (auto& t : info.after)
            for (std::size_t m : members(t))
                for (std::size_t a : mine) edge(m, a);
    }
    for (auto& chain : set_chains_) {
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            auto from = members(OrderTarget(chain[i]));
            auto to = members(OrderTarget(chain[i + 1]));
            for (std::size_t a : from)
                for (std::size_t b : to) edge(a, b);
        }
    }

    // Kahn's algorithm; among ready systems the one added first goes first.
    std::vector<std::size_t> indegree(n, 0);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b : succ[a]) ++indegree[b];
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < n; ++i)
        if (indegree[i] == 0) ready.push(i);
    order_.clear();
    while (!ready.empty()) {
        std::size_t i = ready.top();
        ready.pop();
        order_.push_back(i);
        for (std::size_t b : succ[i])
            if (--indegree[b] == 0) ready.push(b);
    }
    if (order_.size() != n) {
        error("engine", "schedule ", label_.name,
              " has an ordering cycle; using the order of adding");
        order_.clear();
        for (std::size_t i = 0; i < n; ++i) order_.push_back(i);
    }

    // Commands are applied when the run leaves a set: after the set's last member.
    std::map<SetLabel, std::size_t> last_of;
    for (std::size_t pos = 0; pos < order_.size(); ++pos)
        for (auto& s : entries_[order_[pos]].sets) last_of[s] = pos;
    for (auto& [s, pos] : last_of) entries_[order_[pos]].apply_after = true;

    dirty_ = false;
}

void Schedule::absorb(Schedule&& other) {
    for (auto& n : other.nodes_) nodes_.push_back(std::move(n));
    for (auto& [label, info] : other.sets_) {
        auto& mine = sets_[label];
        mine.conditions.insert(mine.conditions.end(), info.conditions.begin(),
                               info.conditions.end());
        mine.parents.insert(mine.parents.end(), info.parents.begin(), info.parents.end());
        mine.before.insert(mine.before.end(), info.before.begin(), info.before.end());
        mine.after.insert(mine.after.end(), info.after.begin(), info.after.end());
    }
    for (auto& c : other.set_chains_) set_chains_.push_back(std::move(c));
    dirty_ = true;
}

std::vector<std::string> Schedule::order(World& world) {
    if (dirty_) build(world);
    std::vector<std::string> out;
    for (std::size_t i : order_) out.push_back(entries_[i].system->name());
    return out;
}

Result<> Schedule::run(World& world) {
    if (dirty_) build(world);
    std::map<SetLabel, bool> set_ok;  // set conditions: once per run, at the set's first member
    for (std::size_t i : order_) {
        Entry& e = entries_[i];
        bool go = true;
        for (auto& s : e.sets) {
            auto it = set_ok.find(s);
            if (it == set_ok.end()) {
                bool ok = true;
                if (auto info = sets_.find(s); info != sets_.end())
                    for (auto& c : info->second.conditions) ok = ok && c.eval(world);
                it = set_ok.emplace(s, ok).first;
            }
            go = go && it->second;
        }
        for (auto& c : e.conditions) {
            if (!go) break;
            go = c.eval(world);
        }
        if (go) {
            if (e.system->exclusive()) world.flush_commands();
            if (!e.system->validate(world)) {
                if (!e.system->reported_missing) {
                    warn("engine", "system ", e.system->name(), " skipped: missing ",
                         e.system->missing(world));
                    e.system->reported_missing = true;
                }
            } else {
                Result<> r = e.system->run(world);
                if (!r) world.report_error(e.system->name(), r.error());
            }
        }
        if (e.apply_after) world.flush_commands();
    }
    world.flush_commands();
    return {};
}

Schedule& Schedules::entry(const ScheduleLabel& label) {
    auto& slot = map_[label];
    if (!slot) slot = std::make_unique<Schedule>(label);
    return *slot;
}

std::unique_ptr<Schedule> Schedules::take(const ScheduleLabel& label) {
    auto it = map_.find(label);
    if (it == map_.end() || !it->second) return nullptr;
    auto s = std::move(it->second);
    map_.erase(it);
    return s;
}

void Schedules::put_back(std::unique_ptr<Schedule> s) {
    auto& slot = map_[s->label()];
    if (slot) s->absorb(std::move(*slot));  // systems were added to it while it ran
    slot = std::move(s);
}

}  // namespace engine
