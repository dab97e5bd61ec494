#pragma once
// Assets: typed stores of shared data (meshes, images, materials, clips). Strong handles count
// references; an asset is freed when its last strong handle goes. Weak handles and ids only name.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/message.hpp"
#include "engine/world.hpp"

namespace engine {

// An asset id: a number from the store, or a fixed number chosen in code (embedded assets).
template <class T>
struct AssetId {
    std::uint64_t value = 0;  // 0: the default asset of the type

    static constexpr std::uint64_t fixed_bit = 1ull << 63;
    static constexpr AssetId fixed(std::uint64_t n) { return {n | fixed_bit}; }
    bool is_default() const { return value == 0; }
    friend bool operator==(AssetId a, AssetId b) = default;
};

template <class T>
struct AssetIdHash {
    std::size_t operator()(AssetId<T> id) const { return std::hash<std::uint64_t>{}(id.value); }
};

namespace detail {
// Where dropped strong handles report; shared by the store and its handles.
struct DropQueue {
    std::mutex mutex;
    std::vector<std::uint64_t> dropped;
};
struct StrongRef {
    StrongRef(std::uint64_t i, std::shared_ptr<DropQueue> q) : id(i), queue(std::move(q)) {}
    StrongRef(const StrongRef&) = delete;
    StrongRef& operator=(const StrongRef&) = delete;
    std::uint64_t id;
    std::shared_ptr<DropQueue> queue;
    ~StrongRef() {
        std::lock_guard lock(queue->mutex);
        queue->dropped.push_back(id);
    }
};
}  // namespace detail

template <class T>
class Handle {
public:
    Handle() = default;
    static Handle weak(AssetId<T> id) {
        Handle h;
        h.id_ = id;
        return h;
    }
    AssetId<T> id() const { return id_; }
    bool is_strong() const { return strong_ != nullptr; }
    Handle clone_weak() const { return weak(id_); }
    friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }

private:
    template <class>
    friend class Assets;
    AssetId<T> id_;
    std::shared_ptr<detail::StrongRef> strong_;
};

enum class AssetEventKind : std::uint8_t { Added, Modified, Removed, Unused };

template <class T>
struct AssetEvent {
    AssetEventKind kind;
    AssetId<T> id;
};

template <class T>
class Assets {
public:
    Assets() : queue_(std::make_shared<detail::DropQueue>()) {}

    Handle<T> add(T asset) {
        AssetId<T> id{next_++};
        put(id.value, std::make_shared<T>(std::move(asset)));
        events_.push_back({AssetEventKind::Added, id});
        return strong(id);
    }
    // Puts an asset under a chosen id (a fixed id, or replacing one behind the same handle).
    void insert(AssetId<T> id, T asset) {
        Slot* s = find(id.value);
        const bool existed = s != nullptr;
        if (s)
            s->value = std::make_shared<T>(std::move(asset));
        else
            put(id.value, std::make_shared<T>(std::move(asset)));
        events_.push_back({existed ? AssetEventKind::Modified : AssetEventKind::Added, id});
    }
    // A strong handle to an id already in the store (a fixed id, for instance).
    Handle<T> strong(AssetId<T> id) {
        Handle<T> h;
        h.id_ = id;
        Slot* s = find(id.value);
        if (!s) return h;
        ++s->strong;
        h.strong_ = std::make_shared<detail::StrongRef>(id.value, queue_);
        return h;
    }
    const T* get(AssetId<T> id) const {
        const Slot* s = find(id.value);
        return s ? s->value.get() : nullptr;
    }
    const T* get(const Handle<T>& h) const { return get(h.id()); }
    // Shared ownership of the data itself, for worker threads.
    std::shared_ptr<const T> share(AssetId<T> id) const {
        const Slot* s = find(id.value);
        return s ? s->value : nullptr;
    }
    // Write access; reported as Modified.
    T* get_mut(AssetId<T> id) {
        Slot* s = find(id.value);
        if (!s) return nullptr;
        events_.push_back({AssetEventKind::Modified, id});
        if (s->value.use_count() > 1) s->value = std::make_shared<T>(*s->value);
        return s->value.get();
    }
    T* get_mut(const Handle<T>& h) { return get_mut(h.id()); }
    bool contains(AssetId<T> id) const { return find(id.value) != nullptr; }
    bool remove(AssetId<T> id) {
        if (!erase(id.value)) return false;
        events_.push_back({AssetEventKind::Removed, id});
        return true;
    }
    std::size_t size() const { return slots_.size(); }
    // Every asset, in no particular order.
    template <class Fn>
    void for_each(Fn&& f) const {
        for (const Slot& s : slots_) f(AssetId<T>{s.id}, *s.value);
    }

    // Frees assets whose last strong handle went (fixed ids stay), and hands out the events.
    void track(std::vector<AssetEvent<T>>& out) {
        std::vector<std::uint64_t> dropped;
        {
            std::lock_guard lock(queue_->mutex);
            dropped.swap(queue_->dropped);
        }
        for (std::uint64_t id : dropped) {
            Slot* s = find(id);
            if (!s) continue;
            if (s->strong > 0 && --s->strong == 0) {
                events_.push_back({AssetEventKind::Unused, AssetId<T>{id}});
                if (!(id & AssetId<T>::fixed_bit)) {
                    erase(id);
                    events_.push_back({AssetEventKind::Removed, AssetId<T>{id}});
                }
            }
        }
        out.insert(out.end(), events_.begin(), events_.end());
        events_.clear();
    }

private:
    struct Slot {
        std::uint64_t id = 0;
        std::shared_ptr<T> value;
        std::uint32_t strong = 0;
    };
    const Slot* find(std::uint64_t id) const {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : &slots_[it->second];
    }
    Slot* find(std::uint64_t id) {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : &slots_[it->second];
    }
    void put(std::uint64_t id, std::shared_ptr<T> value) {
        index_[id] = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(Slot{id, std::move(value), 0});
    }
    // The last slot takes the place of the erased one.
    bool erase(std::uint64_t id) {
        auto it = index_.find(id);
        if (it == index_.end()) return false;
        const std::uint32_t at = it->second;
        index_.erase(it);
        if (at + 1 != slots_.size()) {
            slots_[at] = std::move(slots_.back());
            index_[slots_[at].id] = at;
        }
        slots_.pop_back();
        return true;
    }
    // The assets side by side, so that a walk over all of them reads one array; their
    // places by id.
    std::vector<Slot> slots_;
    std::unordered_map<std::uint64_t, std::uint32_t> index_;
    std::uint64_t next_ = 1;
    std::vector<AssetEvent<T>> events_;
    std::shared_ptr<detail::DropQueue> queue_;
};

// The set in Last that frees unused assets and writes the AssetEvent<T> messages, one system per
// asset type.
struct AssetSystems {};

}  // namespace engine
