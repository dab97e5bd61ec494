/*
 * Collects which resource, message and query types a piece of work reads and writes, and names the
 * types on which two such sets collide. The read and write calls and `add` build the sets up; both
 * public conflict queries then run through `conflicts`, differing only in whether message readers
 * count. An empty result means that no clash was found.
 */
#include "engine/access.hpp"

#include <algorithm>

namespace engine {

namespace {

// A linear search, so the list need not be sorted.
bool holds(const std::vector<TypeId>& list, TypeId t) {
    return std::find(list.begin(), list.end(), t) != list.end();
}

// Keeps the list sorted and free of duplicates: adding 3 to {1, 3, 5} changes nothing, adding 2
// gives {1, 2, 3, 5}.
void insert_sorted(std::vector<TypeId>& list, TypeId t) {
    auto at = std::lower_bound(list.begin(), list.end(), t);
    if (at == list.end() || *at != t) list.insert(at, t);
}

void note(std::vector<std::string>& out, TypeId t) {
    std::string name(type_name(t));
    // A type can clash in several ways, but its name is listed once.
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
}

// Types one list writes that the other reads or writes.
void clashes(const std::vector<TypeId>& writes, const std::vector<TypeId>& reads,
             const std::vector<TypeId>& other_writes, std::vector<std::string>& out) {
    for (TypeId t : writes)
        if (holds(reads, t) || holds(other_writes, t)) note(out, t);
}

}  // namespace

// True when one query requires a type that the other excludes, so nothing can match both.
bool QueryAccess::disjoint_from(const QueryAccess& other) const {
    for (TypeId t : with)
        if (holds(other.without, t)) return true;
    for (TypeId t : other.with)
        if (holds(without, t)) return true;
    return false;
}

void Access::read_resource(TypeId t) {
    insert_sorted(resource_reads_, t);
}

void Access::write_resource(TypeId t) {
    insert_sorted(resource_writes_, t);
}

void Access::read_messages(TypeId t) {
    insert_sorted(message_reads_, t);
}

void Access::write_messages(TypeId t) {
    insert_sorted(message_writes_, t);
}

void Access::add(const Access& other) {
    world_ = world_ || other.world_;
    deferred_ = deferred_ || other.deferred_;
    for (TypeId t : other.resource_reads_) read_resource(t);
    for (TypeId t : other.resource_writes_) write_resource(t);
    for (TypeId t : other.message_reads_) read_messages(t);
    for (TypeId t : other.message_writes_) write_messages(t);
    // Appended without merging, because each query's filters apply only to its own reads and
    // writes.
    queries_.insert(queries_.end(), other.queries_.begin(), other.queries_.end());
}

bool Access::touches_data() const {
    if (world_ || !resource_reads_.empty() || !resource_writes_.empty()) return true;
    if (!message_reads_.empty() || !message_writes_.empty()) return true;
    // A query that only filters does not count as touching data, and neither does the deferred
    // flag.
    for (const QueryAccess& q : queries_)
        if (!q.reads.empty() || !q.writes.empty()) return true;
    return false;
}

std::vector<std::string> Access::conflicts_with(const Access& other) const {
    return conflicts(other, true);
}

std::vector<std::string> Access::order_conflicts_with(const Access& other) const {
    return conflicts(other, false);
}

std::vector<std::string> Access::conflicts(const Access& other, bool readers_of_messages) const {
    std::vector<std::string> out;
    // Whole-world access clashes only with a side that touches data; the single entry then stands
    // for all types.
    if ((world_ && other.touches_data()) || (other.world_ && touches_data())) {
        out.push_back("the whole world");
        return out;
    }
    clashes(resource_writes_, other.resource_reads_, other.resource_writes_, out);
    // `clashes` looks only at the writes of its first list, so the roles are swapped to find what
    // the other side writes and this one reads.
    clashes(other.resource_writes_, resource_reads_, resource_writes_, out);
    // An empty list in place of the message readers leaves only writer against writer.
    static const std::vector<TypeId> none;
    clashes(message_writes_, readers_of_messages ? other.message_reads_ : none,
            other.message_writes_, out);
    clashes(other.message_writes_, readers_of_messages ? message_reads_ : none, message_writes_,
            out);
    for (const QueryAccess& a : queries_) {
        for (const QueryAccess& b : other.queries_) {
            // Queries that cannot match the same thing may write the same type without a clash.
            if (a.disjoint_from(b)) continue;
            clashes(a.writes, b.reads, b.writes, out);
            clashes(b.writes, a.reads, a.writes, out);
        }
    }
    return out;
}

}  // namespace engine
