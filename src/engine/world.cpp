/*
 * Stores entities as rows of archetype tables and keeps the index in metas_ that leads from an id
 * to its table and row. An id is reserved or stocked first, gets its entry in metas_, and is then
 * placed in table 0; adding or removing components moves the row between tables. Rows leave a
 * table by swap-remove, so the columns, the entity list and the metas_ entry of the row moved in
 * must change together. Observers and commands run in the middle of these operations and may
 * change the world, so state is looked up again after them.
 */
#include "engine/world.hpp"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "engine/commands.hpp"
#include "engine/hierarchy.hpp"
#include "engine/schedule.hpp"
#include "engine/system.hpp"

namespace engine {

// Index first, then generation: index 3 in its second life prints as Entity(3v1).
std::ostream& operator<<(std::ostream& s, Entity e) {
    if (e.is_null()) return s << "Entity(null)";
    return s << "Entity(" << e.index << "v" << e.generation << ")";
}

namespace detail {

Column::Column(Column&& o) noexcept
    : added(std::move(o.added)),
      changed(std::move(o.changed)),
      newest_added(o.newest_added),
      newest_changed(o.newest_changed),
      info_(o.info_),
      stride_(o.stride_),
      data_(o.data_),
      size_(o.size_),
      capacity_(o.capacity_) {
    // The source keeps info_ but owns no rows, so its destructor destroys nothing and frees a null
    // pointer.
    o.data_ = nullptr;
    o.size_ = o.capacity_ = 0;
}

Column::~Column() {
    for (std::size_t i = 0; i < size_; ++i) info_->destroy(at(i));
    ::operator delete(data_, std::align_val_t(std::max<std::size_t>(info_->align, 16)));
}

// Grows to at least double and never below 8 rows: a full column of 8 asked for a 9th gets 16.
// Growing moves every value, so pointers from at() don't survive it.
void Column::reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::size_t cap = std::max<std::size_t>(capacity_ * 2, std::max<std::size_t>(n, 8));
    // The destructor and the delete below must work out this same alignment, since aligned memory
    // has to be freed with the alignment it was allocated with.
    std::size_t align = std::max<std::size_t>(info_->align, 16);
    auto* fresh =
        static_cast<unsigned char*>(::operator new(cap * info_->size, std::align_val_t(align)));
    for (std::size_t i = 0; i < size_; ++i) {
        info_->move_construct(fresh + i * info_->size, at(i));
        info_->destroy(at(i));
    }
    ::operator delete(data_, std::align_val_t(align));
    data_ = fresh;
    capacity_ = cap;
}

// The value at src is moved from but not destroyed; that stays with the caller. Both ticks start
// at the given tick, so a new row counts as added and changed.
void Column::push(void* src, Tick tick) {
    reserve(size_ + 1);
    info_->move_construct(at(size_), src);
    ++size_;
    added.push_back(tick);
    changed.push_back(tick);
    note_tick(newest_added, tick);
    note_tick(newest_changed, tick);
}

// The row must exist: on an empty column size_ - 1 would wrap around. Of three rows, removing row
// 0 puts old row 2 at 0, ticks included, and leaves row 1 alone.
void Column::swap_remove(std::size_t row) {
    std::size_t last = size_ - 1;
    info_->destroy(at(row));
    if (row != last) {
        info_->move_construct(at(row), at(last));
        info_->destroy(at(last));
        added[row] = added[last];
        changed[row] = changed[last];
    }
    added.pop_back();
    changed.pop_back();
    --size_;
}

// Both columns must hold the same type. The ticks travel with the value, so a change of table
// alone doesn't look like a change of the component.
void Column::move_row(std::size_t row, Column& dst) {
    dst.reserve(dst.size_ + 1);
    info_->move_construct(dst.at(dst.size_), at(row));
    ++dst.size_;
    dst.added.push_back(added[row]);
    dst.changed.push_back(changed[row]);
    note_tick(dst.newest_added, added[row]);
    note_tick(dst.newest_changed, changed[row]);
    // The value here is now moved from but still constructed, and swap_remove destroys it before
    // filling the gap.
    swap_remove(row);
}

}  // namespace detail

World::World()
    : commands_(std::make_unique<CommandQueue>()), schedules_(std::make_unique<Schedules>()) {
    // place_reserved puts entities into table 0 without a lookup, so it has to exist from the
    // start and stay the empty set.
    archetypes_.emplace_back();  // table 0: no components
    archetype_index_[{}] = 0;
    // The default only logs; set_error_handler replaces it.
    error_handler_ = [](std::string_view system, const Error& e) {
        error("engine", "system ", system, " failed: ", e.text);
    };
}

World::~World() {
    // Resources and tables go first; observers and systems they may hold pointers to, after.
    resources_.clear();
    archetypes_.clear();
}

// Leaves metas_ untouched, as other systems may be reading it. With 10 entries and two new ids
// already reserved, the next new one gets index 12; a freed index is reused first, with the
// generation its entry holds now.
Entity World::reserve_entity() {
    std::lock_guard lock(reserve_mutex_);
    Entity e;
    if (!free_.empty()) {
        e = {free_.back(), metas_[free_.back()].generation};
        free_.pop_back();
    } else {
        e = {static_cast<std::uint32_t>(metas_.size()) + reserved_new_++, 0};
    }
    reserved_.push_back(e);
    ++reserved_count_;
    return e;
}

void World::top_up(std::vector<Entity>& stock, std::size_t want) {
    // New ids below take metas_.size() as their index, which would repeat one already reserved if
    // reservations were still waiting for their entries.
    settle_reserved();
    std::lock_guard lock(reserve_mutex_);
    // Surplus ids were never made alive, so their indexes go back without a new generation.
    for (; stock.size() > want; stock.pop_back()) free_.push_back(stock.back().index);
    while (stock.size() < want) {
        if (!free_.empty()) {
            stock.push_back({free_.back(), metas_[free_.back()].generation});
            free_.pop_back();
        } else {
            stock.push_back({static_cast<std::uint32_t>(metas_.size()), 0});
            metas_.emplace_back();
        }
    }
}

// The id must come from top_up, which made its entry, so metas_ doesn't grow here. The entity
// belongs to no table until place_reserved.
void World::hand_out(Entity e) {
    auto& m = metas_[e.index];
    m.alive = true;
    m.placed = false;
    ++alive_count_;
}

void World::settle_reserved() {
    if (reserved_count_ == 0) return;
    std::lock_guard lock(reserve_mutex_);
    for (Entity e : reserved_) {
        // New indexes were handed out in ascending order, so growing to each in turn leaves no
        // gaps.
        if (e.index >= metas_.size()) metas_.resize(e.index + 1);
        auto& m = metas_[e.index];
        m.generation = e.generation;
        m.alive = true;
        m.placed = false;
        ++alive_count_;
    }
    reserved_.clear();
    // The new ids now lie inside metas_, so counting past its end starts again at zero.
    reserved_new_ = 0;
    reserved_count_ = 0;
}

// Does nothing for a stale id or one already placed, so a second call can't give an entity two
// rows.
void World::place_reserved(Entity e) {
    settle_reserved();
    if (e.index >= metas_.size()) return;
    auto& m = metas_[e.index];
    if (!m.alive || m.generation != e.generation || m.placed) return;
    m.placed = true;
    m.archetype = 0;
    m.row = static_cast<std::uint32_t>(archetypes_[0].entities.size());
    archetypes_[0].entities.push_back(e);
}

Entity World::spawn_empty() {
    Entity e = reserve_entity();
    place_reserved(e);
    return e;
}

// A reserved id counts as alive before it has an entry, hence the search through the waiting list.
bool World::alive(Entity e) const {
    if (meta(e)) return true;
    if (reserved_count_ == 0) return false;
    std::lock_guard lock(reserve_mutex_);
    return std::find(reserved_.begin(), reserved_.end(), e) != reserved_.end();
}

// Three groups that don't overlap: placed entities table by table, live ones awaiting a table, and
// reserved ids with no entry yet. Stocked ids not handed out are left out.
std::vector<Entity> World::entities() const {
    std::vector<Entity> out;
    out.reserve(entity_count());
    for (const auto& a : archetypes_) out.insert(out.end(), a.entities.begin(), a.entities.end());
    for (std::uint32_t i = 0; i < metas_.size(); ++i)
        if (metas_[i].alive && !metas_[i].placed) out.push_back({i, metas_[i].generation});
    std::lock_guard lock(reserve_mutex_);
    out.insert(out.end(), reserved_.begin(), reserved_.end());
    return out;
}

void World::fire_removes(Entity e, const std::vector<TypeId>& types) {
    for (TypeId t : types)
        if (has_observers(EventKind::Remove, t)) run_observers(EventKind::Remove, t, e, nullptr);
}

bool World::despawn(Entity e) {
    // The id may be reserved and still without an entry; settling gives it one, so it can be
    // despawned before it was ever placed.
    if (!meta(e)) settle_reserved();
    if (!meta(e)) return false;
    if (metas_[e.index].placed) {
        // Detach from the parent's child list so no stale id stays behind.
        if (const Parent* p = get<Parent>(e)) {
            // get_mut also marks the parent's Children as changed, so change filters notice the
            // lost child.
            if (Children* c = get_mut<Children>(p->entity)) {
                auto& list = c->list;
                list.erase(std::remove(list.begin(), list.end(), e), list.end());
            }
        }
        const auto& held = archetypes_[metas_[e.index].archetype].types;
        if (std::any_of(held.begin(), held.end(),
                        [&](TypeId t) { return has_observers(EventKind::Remove, t); })) {
            // A copy: the observers may move the entity to another table.
            std::vector<TypeId> types = held;
            fire_removes(e, types);
            if (!meta(e)) return true;  // an observer despawned it
        }
        // Looked up only now: observers may have moved the entity or made metas_ and archetypes_
        // grow, which would leave earlier references dangling.
        auto& m = metas_[e.index];
        auto& arch = archetypes_[m.archetype];
        std::uint32_t row = m.row;
        for (auto& col : arch.columns) col.swap_remove(row);
        Entity moved = arch.entities.back();
        arch.entities[row] = moved;
        arch.entities.pop_back();
        // The former last entity now sits in the freed row, and its entry must say so. If e was
        // last itself, nothing moved.
        if (moved != e) metas_[moved.index].row = row;
    }
    auto& m = metas_[e.index];
    m.alive = false;
    m.placed = false;
    // Makes every copy of the old id stale: after 5v0 is despawned, index 5 comes back as 5v1. It
    // must happen before the index is offered for reuse.
    ++m.generation;
    {
        std::lock_guard lock(reserve_mutex_);
        free_.push_back(e.index);
    }
    --alive_count_;
    return true;
}

void World::despawn_recursive(Entity e) {
    if (!meta(e)) settle_reserved();
    if (!meta(e)) return;
    if (const Children* c = get<Children>(e)) {
        // Copied because each child's despawn erases it from this very list. Children go before
        // their parent, depth first.
        std::vector<Entity> kids = c->list;
        for (Entity k : kids) despawn_recursive(k);
    }
    despawn(e);
}

bool World::has_id(Entity e, TypeId t) const {
    const auto* m = meta(e);
    if (!m || !m->placed) return false;
    return archetypes_[m->archetype].column(t) >= 0;
}

// Null for a stale id, an unplaced entity or an absent component. The pointer leads into column
// memory, so it holds only until the table's rows move or the column grows. With mark_changed the
// tick is set whether or not the caller then writes.
void* World::get_ptr(Entity e, TypeId t, bool mark_changed) {
    const auto* m = meta(e);
    if (!m || !m->placed) return nullptr;
    auto& arch = archetypes_[m->archetype];
    int c = arch.column(t);
    if (c < 0) return nullptr;
    auto& col = arch.columns[c];
    if (mark_changed) col.mark_changed(m->row, tick_);
    return col.at(m->row);
}

const Tick* World::added_tick(Entity e, TypeId t) const {
    const auto* m = meta(e);
    if (!m || !m->placed) return nullptr;
    auto& arch = archetypes_[m->archetype];
    int c = arch.column(t);
    return c < 0 ? nullptr : &arch.columns[c].added[m->row];
}

const Tick* World::changed_tick(Entity e, TypeId t) const {
    const auto* m = meta(e);
    if (!m || !m->placed) return nullptr;
    auto& arch = archetypes_[m->archetype];
    int c = arch.column(t);
    return c < 0 ? nullptr : &arch.columns[c].changed[m->row];
}

std::vector<TypeId> World::component_ids(Entity e) const {
    const auto* m = meta(e);
    if (!m || !m->placed) return {};
    return archetypes_[m->archetype].types;
}

bool World::remove_by_id(Entity e, TypeId t) {
    if (!has_id(e, t)) return false;
    if (has_observers(EventKind::Remove, t)) {
        run_observers(EventKind::Remove, t, e, nullptr);
        // An observer may have removed the component or despawned the entity; either way it is
        // gone, which counts as success.
        if (!has_id(e, t)) return true;
    }
    move_entity(e, archetype_without(metas_[e.index].archetype, t));
    return true;
}

// Sorting gives each set one key, so {7, 2} and {2, 7} share a table. It is also the order that
// Archetype::column and move_entity rely on.
std::uint32_t World::archetype_for(std::vector<TypeId> types) {
    std::sort(types.begin(), types.end());
    auto it = archetype_index_.find(types);
    if (it != archetype_index_.end()) return it->second;
    detail::Archetype a;
    a.types = types;
    for (std::uint32_t i = 0; i < types.size(); ++i) {
        const TypeInfo* info = type_info(types[i]);
        assert(info && info->move_construct && "components must be movable");
        a.columns.emplace_back(info);
    }
    auto id = static_cast<std::uint32_t>(archetypes_.size());
    // May reallocate archetypes_, so references to tables taken before this call are no longer
    // valid.
    archetypes_.push_back(std::move(a));
    archetype_index_[types] = id;
    return id;
}

// The type must not be in the table yet, or it would be listed twice; insert checks that first.
// Each step is remembered as an edge, so later moves skip the sort and the map.
std::uint32_t World::archetype_with(std::uint32_t from, TypeId add) {
    auto& edges = archetypes_[from].add_edge;
    if (auto it = edges.find(add); it != edges.end()) return it->second;
    auto types = archetypes_[from].types;
    types.push_back(add);
    std::uint32_t to = archetype_for(std::move(types));
    // Indexed afresh rather than through edges, since archetype_for may have moved the tables.
    archetypes_[from].add_edge[add] = to;
    return to;
}

// Removing a type the table lacks leads back to the same table, and move_entity then does nothing.
std::uint32_t World::archetype_without(std::uint32_t from, TypeId remove) {
    auto& edges = archetypes_[from].remove_edge;
    if (auto it = edges.find(remove); it != edges.end()) return it->second;
    auto types = archetypes_[from].types;
    types.erase(std::remove(types.begin(), types.end(), remove), types.end());
    std::uint32_t to = archetype_for(std::move(types));
    archetypes_[from].remove_edge[remove] = to;
    return to;
}

// Columns found only in the target get no value here and stay one row short until insert pushes
// one. Going from {2, 5} to {2, 3, 5}, columns 2 and 5 are moved and column 3 is left to the
// caller.
void World::move_entity(Entity e, std::uint32_t to) {
    auto& m = metas_[e.index];
    std::uint32_t from = m.archetype;
    if (from == to) return;
    auto& src = archetypes_[from];
    auto& dst = archetypes_[to];
    std::uint32_t row = m.row;
    // Both type lists are sorted: one walk along the two finds each column's place.
    std::size_t d = 0;
    for (std::size_t c = 0; c < src.columns.size(); ++c) {
        const TypeId t = src.types[c];
        while (d < dst.types.size() && dst.types[d] < t) ++d;
        if (d < dst.types.size() && dst.types[d] == t)
            src.columns[c].move_row(row, dst.columns[d]);
        else
            src.columns[c].swap_remove(row);
    }
    // The same swap as in the columns, so that entities[row] still names the owner of each row.
    Entity moved = src.entities.back();
    src.entities[row] = moved;
    src.entities.pop_back();
    if (moved != e) metas_[moved.index].row = row;
    m.archetype = to;
    m.row = static_cast<std::uint32_t>(dst.entities.size());
    dst.entities.push_back(e);
}

bool World::remove_resource_by_id(TypeId t) {
    return resources_.erase(t);
}

std::vector<TypeId> World::resource_ids() const {
    return resources_.ids();
}

// Observers run in the order they were added. The bit in observed_ lets has_observers answer
// without the map: Remove is kind 2, so it sets bit value 4.
void World::add_observer_entry(EventKind kind, TypeId type, ObserverEntry entry) {
    observers_[{kind, type}].push_back(std::move(entry));
    if (type >= observed_.size()) observed_.resize(type + 1, 0);
    observed_[type] |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
}

bool World::has_observers(EventKind kind, TypeId type) const {
    return type < observed_.size() && (observed_[type] & (1u << static_cast<unsigned>(kind))) != 0;
}

void World::run_observers(EventKind kind, TypeId type, Entity target, void* event) {
    auto it = observers_.find({kind, type});
    if (it == observers_.end()) return;
    // Copy: an observer may add observers.
    std::vector<ObserverEntry> list = it->second;
    // A stack, because an observer's work can trigger further observers; current_trigger shows the
    // innermost, and the outer one returns after the pop.
    trigger_stack_.push_back({target, event});
    for (auto& o : list) {
        // An event with a null target reaches only the observers that watch no particular entity.
        if (!o.watch.is_null() && o.watch != target) continue;
        Result<> r = o.system->run(*this);
        // A failure is reported and the remaining observers still run.
        if (!r) report_error(o.system->name(), r.error());
        // Applied after each observer, so the next one sees what this one queued.
        flush_commands();
    }
    trigger_stack_.pop_back();
}

void World::flush_commands() {
    // Asked at every chain link and set end: most find nothing to do.
    if (reserved_count_ != 0) settle_reserved();
    if (!commands_->empty()) commands_->apply(*this);
}

// The id is the position in one_shots_. Unregistering empties the slot but never removes it, so
// other ids stay valid and none is reused.
SystemId World::register_system_box(std::shared_ptr<SystemBase> system) {
    system->initialize(*this);
    one_shots_.push_back(std::move(system));
    return {static_cast<std::uint32_t>(one_shots_.size() - 1)};
}

Result<> World::run_system(SystemId id) {
    if (id.value >= one_shots_.size() || !one_shots_[id.value])
        return Error(ErrorKind::NotFound, "no registered system with that id");
    auto sys = one_shots_[id.value];  // a copy keeps it alive if it unregisters itself
    if (!sys->validate(*this))
        return Error(ErrorKind::NotFound,
                     str("system ", sys->name(), " cannot run: ", sys->missing(*this)));
    Result<> r = sys->run(*this);
    // Runs even when the system failed, so commands it queued before the error still take effect.
    flush_commands();
    return r;
}

bool World::unregister_system(SystemId id) {
    if (id.value >= one_shots_.size() || !one_shots_[id.value]) return false;
    one_shots_[id.value].reset();
    return true;
}

Result<> World::run_schedule_label(const ScheduleLabel& label) {
    auto s = schedules_->take(label);
    if (!s) return Error(ErrorKind::NotFound, "no schedule " + label.name);
    Result<> r = s->run(*this);
    // Given back whether or not the run succeeded, so a failure doesn't lose the schedule.
    schedules_->put_back(std::move(s));
    return r;
}

void World::report_error(std::string_view system, const Error& e) {
    // Setting an empty handler silences errors altogether.
    if (error_handler_) error_handler_(system, e);
}

}  // namespace engine
