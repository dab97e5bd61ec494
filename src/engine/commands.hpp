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

namespace detail {

// Commands laid one after another in one block of memory: each record is a header (what the
// command's type does, the record's length) followed by the command itself, so that queueing a
// command allocates nothing once the block has grown to a frame's worth.
class CommandBuffer {
public:
    static constexpr std::size_t kAlign = 16;
    struct Ops {
        void (*run)(void* command, World& world);
        void (*move)(void* from, void* to);  // move-constructs at `to`
        void (*destroy)(void* command);
    };
    template <class Fn>
    static constexpr Ops ops_of{
        [](void* c, World& w) { (*static_cast<Fn*>(c))(w); },
        [](void* from, void* to) { ::new (to) Fn(std::move(*static_cast<Fn*>(from))); },
        [](void* c) { static_cast<Fn*>(c)->~Fn(); },
    };

    CommandBuffer() = default;
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;
    ~CommandBuffer() {
        clear();
        release();
    }

    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }

    template <class Fn>
    void push(Fn&& f) {
        using F = std::decay_t<Fn>;
        static_assert(alignof(F) <= kAlign);
        void* at = add(&ops_of<F>, sizeof(F));
        ::new (at) F(std::forward<Fn>(f));
    }
    // Runs every command in order, then destroys them all; the room stays for the next frame.
    void run_all(World& world) {
        for (std::size_t at = 0; at < size_;) {
            Header* h = header(at);
            h->ops->run(h + 1, world);
            at += h->size;
        }
        clear();
    }
    // Moves the other buffer's commands to the end of this one.
    void take_all(CommandBuffer& other) {
        if (other.empty()) return;
        reserve(size_ + other.size_);
        relocate(other, data_ + size_);
        size_ += other.size_;
        other.size_ = 0;
    }
    void clear() {
        for (std::size_t at = 0; at < size_;) {
            Header* h = header(at);
            h->ops->destroy(h + 1);
            at += h->size;
        }
        size_ = 0;
    }
    void swap(CommandBuffer& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
    }

private:
    struct alignas(kAlign) Header {
        const Ops* ops;
        std::size_t size;  // of the whole record, in bytes
    };
    Header* header(std::size_t at) const { return reinterpret_cast<Header*>(data_ + at); }
    void* add(const Ops* ops, std::size_t bytes) {
        const std::size_t need = sizeof(Header) + (bytes + kAlign - 1) / kAlign * kAlign;
        reserve(size_ + need);
        Header* h = ::new (data_ + size_) Header{ops, need};
        size_ += need;
        return h + 1;
    }
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        const std::size_t cap = std::max<std::size_t>({n, 2 * capacity_, 1024});
        auto* fresh = static_cast<unsigned char*>(::operator new(cap, std::align_val_t(kAlign)));
        relocate(*this, fresh);
        release();
        data_ = fresh;
        capacity_ = cap;
    }
    // Moves the records of `from` to `to` and destroys them in `from` (its size is left alone).
    static void relocate(CommandBuffer& from, unsigned char* to) {
        for (std::size_t at = 0; at < from.size_;) {
            Header* h = from.header(at);
            Header* d = ::new (to + at) Header{h->ops, h->size};
            h->ops->move(h + 1, d + 1);
            h->ops->destroy(h + 1);
            at += h->size;
        }
    }
    void release() {
        if (data_) ::operator delete(data_, std::align_val_t(kAlign));
        data_ = nullptr;
        capacity_ = 0;
    }

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;  // bytes in use
    std::size_t capacity_ = 0;
};

}  // namespace detail

class CommandQueue {
public:
    using Command = std::function<void(World&)>;
    // Any callable taking World&, kept in the queue's own memory.
    template <class F>
    void push(F&& f) {
        if constexpr (alignof(std::decay_t<F>) > detail::CommandBuffer::kAlign)
            commands_.push(Command(std::forward<F>(f)));
        else
            commands_.push(std::forward<F>(f));
    }
    bool empty() const { return commands_.empty(); }
    // Moves another queue's commands to the end of this one.
    void append(CommandQueue& other) {
        if (commands_.empty())
            commands_.swap(other.commands_);  // the other keeps this one's empty room
        else
            commands_.take_all(other.commands_);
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
    // Applies in order; commands queued while applying run after the current batch. The rooms
    // of both batches are kept, so that a frame's commands allocate nothing once they fit.
    void apply(World& world) {
        while (!commands_.empty()) {
            detail::CommandBuffer batch;
            batch.swap(commands_);
            commands_.swap(spare_);
            batch.run_all(world);
            if (spare_.capacity() < batch.capacity()) spare_.swap(batch);
        }
    }

private:
    detail::CommandBuffer commands_;
    detail::CommandBuffer spare_;  // the room of the batch last applied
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
    template <class F>
    void push(F&& f) {
        queue_->push(std::forward<F>(f));
    }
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
    template <class F>
    void queue(F&& f) {
        push(std::forward<F>(f));
    }
    // Read access to the world, for what a command needs to look up before it is queued.
    const World& world() const { return *world_; }

private:
    template <class F>
    void push(F&& f) {
        queue_->push(std::forward<F>(f));
    }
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
