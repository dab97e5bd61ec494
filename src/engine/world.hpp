#pragma once
// The world: entities with generational ids, components stored by archetype (one table per set of
// component types, one column per type), resources, change ticks and observers.
#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/log.hpp"
#include "engine/mut.hpp"
#include "engine/result.hpp"
#include "engine/type.hpp"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Entities

struct Entity {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;

    static constexpr Entity null() { return {}; }
    constexpr bool is_null() const { return index == UINT32_MAX; }
    constexpr std::uint64_t bits() const { return (std::uint64_t(generation) << 32) | index; }
    friend constexpr bool operator==(Entity a, Entity b) = default;
    friend constexpr bool operator<(Entity a, Entity b) { return a.bits() < b.bits(); }
};

struct EntityHash {
    std::size_t operator()(Entity e) const { return std::hash<std::uint64_t>{}(e.bits()); }
};

std::ostream& operator<<(std::ostream& s, Entity e);

// ---------------------------------------------------------------------------------------------
// Storage

namespace detail {

// One type-erased column of an archetype table.
class Column {
public:
    explicit Column(const TypeInfo* info) : info_(info), stride_(info->size) {}
    Column(Column&& o) noexcept;
    Column& operator=(Column&&) = delete;
    Column(const Column&) = delete;
    ~Column();

    void* at(std::size_t row) const { return data_ + row * stride_; }
    std::size_t size() const { return size_; }
    // Moves *src into a new last row.
    void push(void* src, Tick tick);
    // Destroys the row and moves the last row into its place.
    void swap_remove(std::size_t row);
    // Moves the row into dst's new last row (keeping its ticks), then swap-removes it here.
    void move_row(std::size_t row, Column& dst);

    std::vector<Tick> added;
    std::vector<Tick> changed;
    // The newest of each tick list as far as it is known: no row's tick is newer (rows taken
    // out may have left it newer than any row's), so that a change filter can pass over a
    // column with nothing new.
    Tick newest_added = 0;
    Tick newest_changed = 0;
    void mark_changed(std::size_t row, Tick tick) {
        changed[row] = tick;
        note_tick(newest_changed, tick);
    }
    const TypeInfo* info() const { return info_; }

private:
    void reserve(std::size_t n);
    const TypeInfo* info_;
    std::size_t stride_;  // the type's size, kept here so that a row's address is one step
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

struct Archetype {
    std::vector<TypeId> types;  // sorted; column i holds types[i]
    std::vector<Column> columns;
    std::vector<Entity> entities;
    std::unordered_map<TypeId, std::uint32_t> add_edge, remove_edge;

    // A search of the sorted types, which lie in a line or two of memory.
    int column(TypeId t) const {
        std::size_t lo = 0, n = types.size();
        while (n > 1) {
            const std::size_t half = n / 2;
            if (types[lo + half] <= t) lo += half;
            n -= half;
        }
        return n == 1 && types[lo] == t ? static_cast<int>(lo) : -1;
    }
};

struct EntityMeta {
    std::uint32_t generation = 0;
    std::uint32_t archetype = 0;
    std::uint32_t row = 0;
    bool alive = false;
    bool placed = false;  // reserved by commands, not yet in a table
};

struct ResourceBox {
    virtual ~ResourceBox() = default;
    void* get() const { return value_at; }
    Tick added = 0;
    Tick changed = 0;

protected:
    void* value_at = nullptr;
};
template <class T>
struct ResourceOf final : ResourceBox {
    explicit ResourceOf(T v) : value(std::move(v)) { value_at = &value; }
    T value;
};

// The resources by type id. Ids are handed out one after another from 0, so each id has its own
// slot: a lookup is an index, which every system's parameters do on every run.
class Resources {
public:
    ResourceBox* find(TypeId t) const { return t < slots_.size() ? slots_[t].get() : nullptr; }
    bool contains(TypeId t) const { return find(t) != nullptr; }
    std::unique_ptr<ResourceBox>& slot(TypeId t) {
        if (t >= slots_.size()) slots_.resize(t + 1);
        return slots_[t];
    }
    bool erase(TypeId t) {
        if (!contains(t)) return false;
        slots_[t].reset();
        return true;
    }
    // The highest id goes first.
    void clear() {
        while (!slots_.empty()) slots_.pop_back();
    }
    std::vector<TypeId> ids() const {
        std::vector<TypeId> out;
        for (TypeId t = 0; t < slots_.size(); ++t)
            if (slots_[t]) out.push_back(t);
        return out;
    }

private:
    std::vector<std::unique_ptr<ResourceBox>> slots_;
};

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Observers: events on component add / insert / remove, and custom events aimed at an entity.

template <class C>
struct OnAdd {};
template <class C>
struct OnInsert {};
template <class C>
struct OnRemove {};

enum class EventKind : std::uint8_t { Add, Insert, Remove, Custom };

class SystemBase;  // system.hpp
class CommandQueue;

struct ObserverEntry {
    std::shared_ptr<SystemBase> system;
    Entity watch;  // null: every target
};

// What a running observer is told.
struct TriggerContext {
    Entity target;
    void* event = nullptr;
};

using ErrorHandler = std::function<void(std::string_view system, const Error&)>;

struct SystemId {
    std::uint32_t value = UINT32_MAX;
    friend bool operator==(SystemId, SystemId) = default;
};

class Schedules;
struct Label;
using ScheduleLabel = Label;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- Entities ---
    Entity spawn_empty();
    template <class... C>
    Entity spawn(C&&... components) {
        Entity e = spawn_empty();
        if constexpr (sizeof...(C) > 0) insert(e, std::forward<C>(components)...);
        return e;
    }
    // An id handed out at once, placed in storage when its spawn command is applied. Systems
    // running at the same time may all reserve: the id takes its entry in the entity table when
    // commands are next applied, so nothing they read changes under them.
    Entity reserve_entity();
    void place_reserved(Entity e);
    // A system's own stock of ids, filled or trimmed to `want` while no system runs. The system
    // hands them out itself (hand_out) without a lock, so systems running at the same time
    // spawn without waiting for each other.
    void top_up(std::vector<Entity>& stock, std::size_t want);
    // A stocked id made alive, its spawn to follow; only its owner knows it until then.
    void hand_out(Entity e);
    bool alive(Entity e) const;
    // Removes the entity and its components (not its children). False for a stale id.
    bool despawn(Entity e);
    // Removes the entity and all its descendants.
    void despawn_recursive(Entity e);
    std::size_t entity_count() const { return alive_count_ + reserved_count_; }
    // Every live entity, in storage order.
    std::vector<Entity> entities() const;

    // Insert or replace; several components are one move to the final table.
    template <class... C>
    void insert(Entity e, C&&... components);
    template <class C>
    bool remove(Entity e);
    bool remove_by_id(Entity e, TypeId t);
    template <class C>
    bool has(Entity e) const {
        return has_id(e, type_id<C>());
    }
    bool has_id(Entity e, TypeId t) const;
    // Read access, no change mark.
    template <class C>
    const C* get(Entity e) const {
        return static_cast<const C*>(get_ptr(e, type_id<C>(), false));
    }
    // Write access: marks the component changed.
    template <class C>
    C* get_mut(Entity e) {
        return static_cast<C*>(get_ptr(e, type_id<C>(), true));
    }
    std::vector<TypeId> component_ids(Entity e) const;

    // --- Resources ---
    template <class R>
    R& insert_resource(R value) {
        TypeId t = type_id<R>();
        auto& slot = resources_.slot(t);
        bool fresh = !slot;
        slot = std::make_unique<detail::ResourceOf<R>>(std::move(value));
        slot->changed = tick_;
        slot->added = tick_;
        (void)fresh;
        return *static_cast<R*>(slot->get());
    }
    template <class R>
    R& init_resource() {
        if (R* r = resource_mut<R>()) return *r;
        return insert_resource(R{});
    }
    template <class R>
    const R* resource() const {
        const detail::ResourceBox* box = resources_.find(type_id<R>());
        return box ? static_cast<const R*>(box->get()) : nullptr;
    }
    template <class R>
    R* resource_mut() {
        detail::ResourceBox* box = resources_.find(type_id<R>());
        if (!box) return nullptr;
        box->changed = tick_;
        return static_cast<R*>(box->get());
    }
    template <class R>
    bool contains_resource() const {
        return resources_.contains(type_id<R>());
    }
    template <class R>
    bool remove_resource() {
        return remove_resource_by_id(type_id<R>());
    }
    // Takes the resource out of the world.
    template <class R>
    std::unique_ptr<R> take_resource() {
        detail::ResourceBox* box = resources_.find(type_id<R>());
        if (!box) return nullptr;
        auto out = std::make_unique<R>(std::move(*static_cast<R*>(box->get())));
        resources_.erase(type_id<R>());
        return out;
    }
    bool contains_resource_id(TypeId t) const { return resources_.contains(t); }
    bool remove_resource_by_id(TypeId t);
    // Ids of every resource present, in storage order (ascending type id).
    std::vector<TypeId> resource_ids() const;
    detail::ResourceBox* resource_box(TypeId t) { return resources_.find(t); }

    // --- Ticks ---
    Tick change_tick() const { return tick_; }
    Tick increment_change_tick() { return ++tick_; }

    // --- Observers ---
    void add_observer_entry(EventKind kind, TypeId type, ObserverEntry entry);
    bool has_observers(EventKind kind, TypeId type) const;
    // Runs the observers of a custom event: those watching the target, then the global ones.
    template <class E>
    void trigger(E event, Entity target = Entity::null()) {
        run_observers(EventKind::Custom, type_id<E>(), target, &event);
    }
    void run_observers(EventKind kind, TypeId type, Entity target, void* event);
    const TriggerContext* current_trigger() const {
        return trigger_stack_.empty() ? nullptr : &trigger_stack_.back();
    }

    // --- Commands ---
    CommandQueue& command_queue() { return *commands_; }
    // Applies every queued command, including those the applied ones queue.
    void flush_commands();

    // --- One-shot systems ---
    SystemId register_system_box(std::shared_ptr<SystemBase> system);
    Result<> run_system(SystemId id);
    bool unregister_system(SystemId id);

    // --- Schedules ---
    Schedules& schedules() { return *schedules_; }
    template <class L>
    Result<> run_schedule(const L& label);
    Result<> run_schedule_label(const ScheduleLabel& label);

    // --- Errors ---
    void set_error_handler(ErrorHandler handler) { error_handler_ = std::move(handler); }
    void report_error(std::string_view system, const Error& error);

    // --- Storage access for queries ---
    // The matching tables of a query kind built on the spot (tests, exclusive systems), kept so
    // that building it again looks only at the tables added since. Tables are never removed.
    template <class S>
    S& spot_state() {
        std::lock_guard lock(spot_mutex_);
        std::shared_ptr<void>& slot = spot_states_[std::type_index(typeid(S))];
        if (!slot) slot = std::make_shared<S>();
        S& state = *static_cast<S*>(slot.get());
        state.update(*this);
        return state;
    }
    const std::vector<detail::Archetype>& archetypes() const { return archetypes_; }
    std::vector<detail::Archetype>& archetypes_mut() { return archetypes_; }
    const detail::EntityMeta* meta(Entity e) const {
        if (e.index >= metas_.size()) return nullptr;
        const auto& m = metas_[e.index];
        // The generation first: a stocked id's entry is made alive while others may look up
        // older ids of the same index.
        return (m.generation == e.generation && m.alive) ? &m : nullptr;
    }
    void* get_ptr(Entity e, TypeId t, bool mark_changed);
    const void* get_ptr(Entity e, TypeId t, bool mark_changed) const {
        return const_cast<World*>(this)->get_ptr(e, t, mark_changed);
    }
    // Ticks of one component of one entity; null when absent.
    const Tick* added_tick(Entity e, TypeId t) const;
    const Tick* changed_tick(Entity e, TypeId t) const;

private:
    template <class C>
    static void ensure_info() {
        (void)type_id<C>();
    }
    std::uint32_t archetype_with(std::uint32_t from, TypeId add);
    std::uint32_t archetype_without(std::uint32_t from, TypeId remove);
    std::uint32_t archetype_for(std::vector<TypeId> types);
    // Moves an entity's row to another table; columns missing in the target are destroyed.
    void move_entity(Entity e, std::uint32_t to);
    void fire_removes(Entity e, const std::vector<TypeId>& types);
    // Gives the ids reserved since the last call their entries in the table.
    void settle_reserved();

    std::vector<detail::EntityMeta> metas_;
    std::vector<std::uint32_t> free_;
    std::atomic<std::size_t> alive_count_{0};
    mutable std::mutex reserve_mutex_;
    std::vector<Entity> reserved_;    // not in the table yet, in the order handed out
    std::uint32_t reserved_new_ = 0;  // of them, how many lie past the table's end
    std::atomic<std::size_t> reserved_count_{0};
    std::vector<detail::Archetype> archetypes_;
    std::map<std::vector<TypeId>, std::uint32_t> archetype_index_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> spot_states_;
    std::mutex spot_mutex_;
    detail::Resources resources_;
    Tick tick_ = 1;

    std::map<std::pair<EventKind, TypeId>, std::vector<ObserverEntry>> observers_;
    // By type id, a bit per event kind that has observers: the check every insert makes.
    std::vector<std::uint8_t> observed_;
    std::vector<TriggerContext> trigger_stack_;

    std::unique_ptr<CommandQueue> commands_;
    std::vector<std::shared_ptr<SystemBase>> one_shots_;
    std::unique_ptr<Schedules> schedules_;
    ErrorHandler error_handler_;
};

// ---------------------------------------------------------------------------------------------

template <class... C>
void World::insert(Entity e, C&&... components) {
    static_assert(sizeof...(C) > 0);
    if (!meta(e)) settle_reserved();
    if (!meta(e)) {
        warn("engine", "insert on a despawned entity ", e);
        return;
    }
    constexpr std::size_t n = sizeof...(C);
    const TypeId ids[n] = {type_id<std::remove_cvref_t<C>>()...};
    auto& m = metas_[e.index];
    if (!m.placed) place_reserved(e);

    bool had[n];
    std::uint32_t target = m.archetype;
    for (std::size_t i = 0; i < n; ++i) {
        had[i] = archetypes_[target].column(ids[i]) >= 0;
        // A type listed twice in one call counts as present the second time.
        for (std::size_t j = 0; j < i; ++j)
            if (ids[j] == ids[i]) had[i] = true;
        if (!had[i]) target = archetype_with(target, ids[i]);
    }
    if (target != m.archetype) move_entity(e, target);

    // Fill the columns: replace what existed, push what is new (the moved row is the last one).
    auto& arch = archetypes_[m.archetype];
    std::size_t i = 0;
    auto put = [&](auto&& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        auto& col = arch.columns[static_cast<std::size_t>(arch.column(ids[i]))];
        if (had[i]) {
            *static_cast<T*>(col.at(m.row)) = std::forward<decltype(value)>(value);
            col.mark_changed(m.row, tick_);
        } else {
            T tmp(std::forward<decltype(value)>(value));
            col.push(&tmp, tick_);
        }
        ++i;
    };
    (put(std::forward<C>(components)), ...);

    for (std::size_t k = 0; k < n; ++k) {
        if (!had[k] && has_observers(EventKind::Add, ids[k]))
            run_observers(EventKind::Add, ids[k], e, nullptr);
        if (has_observers(EventKind::Insert, ids[k]))
            run_observers(EventKind::Insert, ids[k], e, nullptr);
    }
}

template <class C>
bool World::remove(Entity e) {
    return remove_by_id(e, type_id<C>());
}

}  // namespace engine
