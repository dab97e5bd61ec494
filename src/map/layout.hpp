#pragma once
// The byte layouts of .kt and .lm, written once and walked by both the reader and the writer:
// a record function takes an Io that is either a ByteReader or a ByteWriter, so a field cannot
// be read in one order and written in another. Little-endian throughout.
#include <cstdint>
#include <cstring>
#include <span>

#include "map/map.hpp"

namespace vorl::map::layout {

constexpr char kt_magic[4] = {'V', 'L', 'K', 'T'};
constexpr char lm_magic[4] = {'V', 'L', 'L', 'M'};
constexpr std::uint32_t kt_version = 1;
constexpr std::uint32_t lm_version = 1;

constexpr std::size_t kt_header_size = 16;     // magic, version, polygon count, vertex count
constexpr std::size_t kt_polygon_size = 8;     // material (i32), vertex count (u32)
constexpr std::size_t kt_vertex_size = 32;     // uv 2 f32, position 3 f32, normal 3 f32
constexpr std::size_t lm_header_size = 20;     // magic, version, image, polygon, vertex counts
constexpr std::size_t lm_image_head_size = 4;  // byte count (u32), then the bytes
constexpr std::size_t lm_polygon_size = 4;     // lightmap index (u32)
constexpr std::size_t lm_vertex_size = 8;      // lightmap uv 2 f32

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - at_; }
    std::size_t offset() const { return at_; }

    bool u32(std::uint32_t& v) {
        if (remaining() < 4) return false;
        const std::uint8_t* p = bytes_.data() + at_;
        v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
            std::uint32_t(p[3]) << 24;
        at_ += 4;
        return true;
    }
    bool i32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!u32(u)) return false;
        v = std::int32_t(u);
        return true;
    }
    bool f32(float& v) {
        std::uint32_t u = 0;
        if (!u32(u)) return false;
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool magic(const char (&m)[4]) {
        if (remaining() < 4 || std::memcmp(bytes_.data() + at_, m, 4) != 0) return false;
        at_ += 4;
        return true;
    }
    // Copies n bytes; the caller has checked n against remaining().
    bool bytes(std::size_t n, pex::Bytes& out) {
        if (remaining() < n) return false;
        out.assign(bytes_.begin() + at_, bytes_.begin() + at_ + n);
        at_ += n;
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

class ByteWriter {
public:
    pex::Bytes out;

    bool u32(std::uint32_t& v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
        return true;
    }
    bool i32(std::int32_t& v) {
        std::uint32_t u = std::uint32_t(v);
        return u32(u);
    }
    bool f32(float& v) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    bool magic(const char (&m)[4]) {
        out.insert(out.end(), m, m + 4);
        return true;
    }
    bool bytes(std::size_t, const pex::Bytes& b) {
        out.insert(out.end(), b.begin(), b.end());
        return true;
    }
};

struct KtHeader {
    std::uint32_t version = kt_version;
    std::uint32_t polygon_count = 0;
    std::uint32_t vertex_count = 0;
};
template <class Io>
bool kt_header(Io& io, KtHeader& h) {
    return io.magic(kt_magic) && io.u32(h.version) && io.u32(h.polygon_count) &&
           io.u32(h.vertex_count);
}

// A polygon record is followed by its vertex records.
template <class Io>
bool kt_polygon(Io& io, std::int32_t& material, std::uint32_t& vertex_count) {
    return io.i32(material) && io.u32(vertex_count);
}

template <class Io>
bool kt_vertex(Io& io, Vertex& v) {
    return io.f32(v.uv.x) && io.f32(v.uv.y) && io.f32(v.position.x) && io.f32(v.position.y) &&
           io.f32(v.position.z) && io.f32(v.normal.x) && io.f32(v.normal.y) && io.f32(v.normal.z);
}

struct LmHeader {
    std::uint32_t version = lm_version;
    std::uint32_t image_count = 0;
    std::uint32_t polygon_count = 0;
    std::uint32_t vertex_count = 0;
};
template <class Io>
bool lm_header(Io& io, LmHeader& h) {
    return io.magic(lm_magic) && io.u32(h.version) && io.u32(h.image_count) &&
           io.u32(h.polygon_count) && io.u32(h.vertex_count);
}

// The byte count, then the bytes of one BMP file. B is const for the writer.
template <class Io, class B>
bool lm_image(Io& io, B& image) {
    std::uint32_t size = std::uint32_t(image.size());
    return io.u32(size) && io.bytes(size, image);
}

template <class Io>
bool lm_page(Io& io, std::uint32_t& page) {
    return io.u32(page);
}

template <class Io>
bool lm_uv(Io& io, glm::vec2& uv) {
    return io.f32(uv.x) && io.f32(uv.y);
}

}  // namespace vorl::map::layout
