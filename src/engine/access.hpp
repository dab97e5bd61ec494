#pragma once
// What a system reads and writes, as its parameters report it: components per query (by the
// constness of their terms, with the tables the query requires and excludes), resources (Res and
// ResMut), messages (readers and writers), the whole world (World&), and commands, which are
// deferred and touch nothing while the system runs.
#include <string>
#include <vector>

#include "engine/type.hpp"

namespace engine {

// One query's component access.
struct QueryAccess {
    std::vector<TypeId> reads;
    std::vector<TypeId> writes;
    std::vector<TypeId> with;     // tables without these are never matched
    std::vector<TypeId> without;  // tables with these are never matched

    // No entity can match both queries: one requires what the other excludes.
    bool disjoint_from(const QueryAccess& other) const;
};

class Access {
public:
    void read_resource(TypeId t);
    void write_resource(TypeId t);
    // A message type's buffer, by the type id of Messages<T>.
    void read_messages(TypeId t);
    void write_messages(TypeId t);
    void add_query(QueryAccess q) { queries_.push_back(std::move(q)); }
    void set_world() { world_ = true; }
    void set_deferred() { deferred_ = true; }
    // Takes in everything another access holds (a run condition's, a custom parameter's parts).
    void add(const Access& other);

    bool world() const { return world_; }
    bool deferred() const { return deferred_; }
    // Whether the system touches any data while it runs (commands do not).
    bool touches_data() const;
    const std::vector<TypeId>& resource_reads() const { return resource_reads_; }
    const std::vector<TypeId>& resource_writes() const { return resource_writes_; }
    const std::vector<QueryAccess>& queries() const { return queries_; }

    // What both touch with at least one of them writing, by name; empty when the two may run at
    // the same time.
    std::vector<std::string> conflicts_with(const Access& other) const;
    // The conflicts whose order changes what the systems do. A message reader sees each message
    // once whether it runs before or after the writer (in this frame or the next), so only two
    // writers of one message type count, as the order of their messages does.
    std::vector<std::string> order_conflicts_with(const Access& other) const;
    // Whether the two may not run at the same time.
    bool overlaps(const Access& other) const { return !conflicts_with(other).empty(); }

private:
    std::vector<std::string> conflicts(const Access& other, bool readers_of_messages) const;

    bool world_ = false;
    bool deferred_ = false;
    std::vector<TypeId> resource_reads_, resource_writes_;  // sorted, no repeats
    std::vector<TypeId> message_reads_, message_writes_;
    std::vector<QueryAccess> queries_;
};

}  // namespace engine
