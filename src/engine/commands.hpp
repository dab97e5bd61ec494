#pragma once
// Deferred world changes. Each system queues them in a queue of its own; the schedule applies the
// queues in schedule order at the end of a chain member, a set, a sync point and the schedule
// itself. A spawn hands out the entity id at once.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/hierarchy.hpp"
#include "engine/query.hpp"
#include "engine/world.hpp"

namespace engine {

class CommandQueue {
public:
    using Command = std::function<void(World&)>;
    void push(Command c) { queue_.push_back(std::move(c)); }
    bool empty() const { return queue_.empty(); }
    // Moves another queue's commands to the end of this one.
    void append(CommandQueue& other) {
        if (queue_.empty()) {
            queue_.swap(other.queue_);
            return;
        }
        for (auto& c : other.queue_) queue_.push_back(std::move(c));
        other.queue_.clear();
    }
    // A new entity id: from the owning system's stock when it has one, else from the world's
    // shared reservation (after `before_shared` runs, when set).
    Entity reserve(World& world) {
        ++ids_used_;
        if (!ids_.empty()) {
            const Entity e = ids_.back();
            ids_.pop_back();
            world.hand_out(e);
            return e;
        }
        if (before_shared_) before_shared_();
        return world.reserve_entity();
    }
    // Refills the stock, while no system runs, to twice what the last run used, and lets it
    // shrink slowly when the system spawns less.
    void top_up_ids(World& world) {
        ids_want_ = std::max(2 * ids_used_, ids_want_ / 2);
        ids_used_ = 0;
        if (ids_.size() != ids_want_) world.top_up(ids_, ids_want_);
    }
    // What runs before an id is taken from the shared reservation: side by side, a wait for
    // the systems before this one, so that shared ids go out in schedule order.
    void set_before_shared(std::function<void()> f) { before_shared_ = std::move(f); }
    // Applies in order; commands queued while applying run after the current batch.
    void apply(World& world) {
        while (!queue_.empty()) {
            std::vector<Command> batch;
            batch.swap(queue_);
            for (auto& c : batch) c(world);
        }
    }

private:
    std::vector<Command> queue_;
    std::vector<Entity> ids_;
    std::size_t ids_used_ = 0, ids_want_ = 0;
    std::function<void()> before_shared_;
};

class Commands;

class EntityCommands {
public:
    EntityCommands(World& w, CommandQueue& q, Entity e) : world_(&w), queue_(&q), entity_(e) {}
    Entity id() const { return entity_; }

    template <class... C>
    EntityCommands& insert(C... components) {
        Entity e = entity_;
        push([e, ... c = std::move(components)](World& w) mutable {
            if (!w.alive(e)) {
                warn("engine", "insert command on a despawned entity ", e);
                return;
            }
            w.insert(e, std::move(c)...);
        });
        return *this;
    }
    template <class C>
    EntityCommands& remove() {
        Entity e = entity_;
        push([e](World& w) {
            if (!w.alive(e)) {
                warn("engine", "remove command on a despawned entity ", e);
                return;
            }
            w.remove<C>(e);
        });
        return *this;
    }
    // Despawns the entity with all its descendants.
    void despawn() {
        Entity e = entity_;
        push([e](World& w) {
            if (!w.alive(e)) {
                warn("engine", "despawn command on a despawned entity ", e);
                return;
            }
            w.despawn_recursive(e);
        });
    }
    // Despawns the entity alone; its children lose their parent.
    void despawn_single() {
        Entity e = entity_;
        push([e](World& w) {
            if (w.alive(e)) {
                if (const Children* c = w.get<Children>(e))
                    for (Entity k : std::vector<Entity>(c->list)) w.remove<Parent>(k);
                w.despawn(e);
            }
        });
    }
    // Despawns every descendant, keeping the entity.
    EntityCommands& despawn_descendants() {
        Entity e = entity_;
        push([e](World& w) { despawn_children(w, e); });
        return *this;
    }
    EntityCommands& add_child(Entity child) {
        Entity e = entity_;
        push([e, child](World& w) { engine::set_parent(w, child, e); });
        return *this;
    }
    EntityCommands& set_parent(Entity parent) {
        Entity e = entity_;
        push([e, parent](World& w) { engine::set_parent(w, e, parent); });
        return *this;
    }
    EntityCommands& remove_parent() {
        Entity e = entity_;
        push([e](World& w) { engine::remove_parent(w, e); });
        return *this;
    }
    // Spawns a child with the given components and returns its commands.
    template <class... C>
    EntityCommands spawn_child(C... components);
    // f(ChildBuilder&): spawns children in order.
    template <class Fn>
    EntityCommands& with_children(Fn&& f);

private:
    void push(CommandQueue::Command c) { queue_->push(std::move(c)); }
    World* world_;
    CommandQueue* queue_;
    Entity entity_;
};

class Commands {
public:
    // Into the world's own queue (exclusive systems, set-up code, tests).
    explicit Commands(World& w) : world_(&w), queue_(&w.command_queue()) {}
    // Into a system's queue.
    Commands(World& w, CommandQueue& q) : world_(&w), queue_(&q) {}

    // The id is valid at once; the entity joins queries when the commands are applied.
    template <class... C>
    EntityCommands spawn(C... components) {
        Entity e = queue_->reserve(*world_);
        queue_->push([e, ... c = std::move(components)](World& w) mutable {
            w.place_reserved(e);
            if constexpr (sizeof...(C) > 0) w.insert(e, std::move(c)...);
        });
        return EntityCommands(*world_, *queue_, e);
    }
    EntityCommands entity(Entity e) { return EntityCommands(*world_, *queue_, e); }
    // Commands of an entity that may be gone already: nothing is queued for a dead id.
    Maybe<EntityCommands> get_entity(Entity e) {
        if (!world_->alive(e)) return {};
        return Maybe<EntityCommands>(EntityCommands(*world_, *queue_, e));
    }

    template <class R>
    void insert_resource(R value) {
        push([v = std::move(value)](World& w) mutable { w.insert_resource(std::move(v)); });
    }
    template <class R>
    void init_resource() {
        push([](World& w) { w.init_resource<R>(); });
    }
    template <class R>
    void remove_resource() {
        push([](World& w) { w.remove_resource<R>(); });
    }
    void run_system(SystemId id) {
        push([id](World& w) {
            Result<> r = w.run_system(id);
            if (!r) w.report_error("one-shot system", r.error());
        });
    }
    template <class E>
    void trigger(E event, Entity target = Entity::null()) {
        push([ev = std::move(event), target](World& w) mutable {
            w.trigger(std::move(ev), target);
        });
    }
    // Any change to the world, applied in order with the others.
    void queue(CommandQueue::Command c) { push(std::move(c)); }
    // Read access to the world, for what a command needs to look up before it is queued.
    const World& world() const { return *world_; }

private:
    void push(CommandQueue::Command c) { queue_->push(std::move(c)); }
    World* world_;
    CommandQueue* queue_;
};

class ChildBuilder {
public:
    ChildBuilder(World& w, CommandQueue& q, Entity parent)
        : world_(&w), queue_(&q), parent_(parent) {}
    template <class... C>
    EntityCommands spawn(C... components) {
        Commands cmd(*world_, *queue_);
        EntityCommands child = cmd.spawn(std::move(components)...);
        Entity p = parent_, c = child.id();
        queue_->push([p, c](World& w) { engine::set_parent(w, c, p); });
        return child;
    }
    Entity parent() const { return parent_; }

private:
    World* world_;
    CommandQueue* queue_;
    Entity parent_;
};

template <class... C>
EntityCommands EntityCommands::spawn_child(C... components) {
    ChildBuilder b(*world_, *queue_, entity_);
    return b.spawn(std::move(components)...);
}

template <class Fn>
EntityCommands& EntityCommands::with_children(Fn&& f) {
    ChildBuilder b(*world_, *queue_, entity_);
    f(b);
    return *this;
}

}  // namespace engine
