#pragma once
// Messages: typed, double-buffered. A message written in frame N is readable in frame N and N+1;
// each reader has its own cursor and sees each message once. The buffers swap in First.
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
class Messages {
public:
    void write(T message) { newer_.push_back({next_id_++, std::move(message)}); }
    // Drops the older buffer; the newer one becomes the older.
    void update() {
        older_.swap(newer_);
        newer_.clear();
    }
    void clear() {
        older_.clear();
        newer_.clear();
    }
    std::uint64_t next_id() const { return next_id_; }
    std::size_t size() const { return older_.size() + newer_.size(); }

    // Messages with id >= cursor, oldest first; advances the cursor past them.
    template <class Fn>
    void read_from(std::uint64_t& cursor, Fn&& f) const {
        for (const auto* buf : {&older_, &newer_})
            for (const auto& item : *buf)
                if (item.id >= cursor) f(item.value);
        cursor = next_id_;
    }
    std::vector<const T*> collect(std::uint64_t& cursor) const {
        std::vector<const T*> out;
        read_from(cursor, [&](const T& m) { out.push_back(&m); });
        return out;
    }

private:
    struct Item {
        std::uint64_t id;
        T value;
    };
    std::vector<Item> older_, newer_;
    std::uint64_t next_id_ = 0;
};

// Sent to end the application; the first non-zero code becomes the process exit code.
struct AppExit {
    int code = 0;
    static AppExit success() { return {0}; }
    static AppExit error(int code = 1) { return {code}; }
};

}  // namespace engine
