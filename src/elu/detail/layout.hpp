/*
 * Walks model and clip records through one set of templates, so that reading and writing cannot
 * differ in field order. `model_io` and `clip_io` are the ways in: they handle the header and its
 * counts, then go down through the material, node and track functions, which hand each number or
 * string to the Reader or Writer. The counts of a record come before its arrays, because the
 * arrays carry no length of their own. A Reader failure is sticky: the walk runs on without
 * consuming more bytes, and the caller looks at `ok()` once at the end. Only the layout is checked
 * here, not whether indices, parents or key frames make sense.
 */
#pragma once
// The byte layouts of .elu and .ani, written once: each `*_io` function walks a record field by
// field with either a Reader (bytes -> record, bounds-checked) or a Writer (record -> bytes).
// Little-endian throughout; strings are a u32 byte length and the bytes, without a terminator.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "elu/elu.hpp"
#include "engine/log.hpp"

namespace vorl::elu::detail {

constexpr char kEluMagic[4] = {'V', 'E', 'L', 'U'};
constexpr char kAniMagic[4] = {'V', 'A', 'N', 'I'};

// Smallest encoded sizes, used to refuse a count before anything is allocated for it.
constexpr std::size_t kMinMaterialBytes = 3 * 4 + 2 + 9 * 4;
// An empty name (its length alone), the parent, sixteen matrix floats and four counts: 88 bytes.
constexpr std::size_t kMinNodeBytes = 4 + 4 + 64 + 4 * 4;
constexpr std::size_t kVertexBytes = 12 + 12 + 8;  // position, normal, uv
constexpr std::size_t kSkinBytes = 4 * 2 + 4 * 4;
constexpr std::size_t kSubMeshBytes = 3 * 4;
// The length of an empty node name and the four key counts: 20 bytes.
constexpr std::size_t kMinTrackBytes = 4 + 4 * 4;

// Views the bytes without owning them, so the buffer must outlive the reader.
class Reader {
public:
    static constexpr bool kReading = true;

    Reader(std::span<const std::uint8_t> bytes, const char* format)
        : bytes_(bytes), format_(format) {}

    // The error text doubles as the failure flag; `fail` puts the format and a colon in front, so
    // its text is not empty.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    std::size_t offset() const { return at_; }
    std::size_t left() const { return bytes_.size() - at_; }

    // The first failure wins; everything read after it is ignored.
    template <class... A>
    void fail(const A&... parts) {
        if (ok()) error_ = engine::str(format_, ": ", parts...);
    }

    // Names what is read next, for the truncation message: "node 3 positions".
    void at(const char* section, std::int64_t item = -1, const char* part = nullptr) {
        // The pointers are kept, not copied, so they must outlive their use in a message; the
        // callers here pass string literals. Setting all three also clears an item or part left
        // from the previous section.
        section_ = section;
        item_ = item;
        part_ = part;
    }

    void magic(const char (&m)[4]) {
        const std::uint8_t* p = take(4);
        // A null here means truncation or an earlier failure, which is already recorded, so a
        // short file is not reported as bad magic.
        if (p && std::memcmp(p, m, 4) != 0) fail("bad magic (not a ", format_, " file)");
    }
    void u8(std::uint8_t& v) {
        // On failure the caller's value stays as it was.
        if (const std::uint8_t* p = take(1)) v = p[0];
    }
    void u16(std::uint16_t& v) {
        // Low byte first: the bytes 0x34 0x12 give 0x1234.
        if (const std::uint8_t* p = take(2)) v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }
    void u32(std::uint32_t& v) {
        if (const std::uint8_t* p = take(4)) v = load32(p);
    }
    void i32(std::int32_t& v) {
        // Unlike `u32`, a failed read stores 0 here, because the local is copied out either way.
        std::uint32_t u = 0;
        u32(u);
        v = static_cast<std::int32_t>(u);
    }
    void f32(float& v) {
        std::uint32_t u = 0;
        u32(u);
        v = std::bit_cast<float>(u);
    }
    void str(std::string& s) {
        std::uint32_t n = 0;
        // The length is checked as a count of one-byte records; a refused one comes back as 0 and
        // the take below then returns null. A valid length of 0 still assigns, which clears the
        // string.
        count(n, 1, "bytes of text");
        if (const std::uint8_t* p = take(n)) s.assign(reinterpret_cast<const char*>(p), n);
    }
    // A count of records that each take at least `each` bytes: refused when the rest of the
    // data cannot hold them, so no allocation is ever sized by an unchecked number.
    void count(std::uint32_t& n, std::size_t each, const char* what) {
        u32(n);
        // `left()` is taken after the count itself was read. The product is 64-bit: 0x10000000
        // records of 16 bytes would wrap to 0 in 32 bits and pass.
        if (ok() && static_cast<std::uint64_t>(n) * each > left()) {
            fail(where(), ": ", n, " ", what, " do not fit in the ", left(), " bytes left");
        }
        // A refused or unread count becomes 0, so the code after it cannot size anything by it.
        if (!ok()) n = 0;
    }
    template <class T, class F>
    void items(std::vector<T>& v, std::uint32_t n, F&& each) {
        if (!ok()) return;
        v.resize(n);
        for (T& item : v) {
            each(item);
            // Stops at the first bad item; the rest keep their default values, and the record is
            // only fit to be dropped.
            if (!ok()) return;
        }
    }
    // Comes after the last field: leftover bytes mean that the counts and the data disagree.
    void end() {
        if (ok() && left() != 0) fail(left(), " bytes after the end of the data");
    }
    // Leaves out a negative item and a null part, so it gives "header" alone or "track 2 scale
    // keys".
    std::string where() const {
        std::string w = section_;
        if (item_ >= 0) w += " " + std::to_string(item_);
        if (part_) w += std::string(" ") + part_;
        return w;
    }

private:
    // The one place where bytes are consumed. It returns null after any failure, and the position
    // moves only on success, so `at_` never passes the end and `left()` cannot wrap below zero.
    const std::uint8_t* take(std::size_t n) {
        if (!ok()) return nullptr;
        // Compared with what is left rather than as `at_ + n`, a sum that could overflow.
        if (n > left()) {
            fail("truncated in ", where(), " (", n, " bytes needed at byte ", at_, " of ",
                 bytes_.size(), ")");
            return nullptr;
        }
        const std::uint8_t* p = bytes_.data() + at_;
        at_ += n;
        return p;
    }
    static std::uint32_t load32(const std::uint8_t* p) {
        // Widened to unsigned before shifting, so a top byte of 128 or more does not land in the
        // sign bit of an int.
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }

    std::span<const std::uint8_t> bytes_;
    const char* format_;
    std::size_t at_ = 0;
    std::string error_;
    const char* section_ = "header";
    std::int64_t item_ = -1;
    const char* part_ = nullptr;
};

// Offers the calls the shared functions make, with `at` and `end` doing nothing. It has no `fail`
// or `where`, so shared code may use those only under `if constexpr (IO::kReading)`.
class Writer {
public:
    static constexpr bool kReading = false;

    Bytes bytes;

    bool ok() const { return true; }
    void at(const char*, std::int64_t = -1, const char* = nullptr) {}
    void magic(const char (&m)[4]) { bytes.insert(bytes.end(), m, m + 4); }
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) {
        // Low byte first, mirroring the Reader: 0x1234 goes out as 0x34 0x12.
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void str(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void count(std::uint32_t n, std::size_t, const char*) { u32(n); }
    // Writes exactly n items: missing ones as default values, extra ones not at all, so the
    // bytes always follow the layout even for a record whose arrays disagree in length.
    template <class T, class F>
    void items(const std::vector<T>& v, std::uint32_t n, F&& each) {
        for (std::uint32_t i = 0; i < n; ++i) {
            // A copy, because the callbacks take a mutable reference and the vector is const.
            T item = i < v.size() ? v[i] : T{};
            each(item);
        }
    }
    void end() {}
};

template <class IO>
void vec2_io(IO& io, glm::vec2& v) {
    io.f32(v.x);
    io.f32(v.y);
}
template <class IO>
void vec3_io(IO& io, glm::vec3& v) {
    io.f32(v.x);
    io.f32(v.y);
    io.f32(v.z);
}
template <class IO>
void vec4_io(IO& io, glm::vec4& v) {
    io.f32(v.x);
    io.f32(v.y);
    io.f32(v.z);
    io.f32(v.w);
}
template <class IO>
void mat4_io(IO& io, glm::mat4& m) {  // column by column
    for (int c = 0; c < 4; ++c) vec4_io(io, m[c]);
}

template <class IO>
void material_io(IO& io, Material& m) {
    io.str(m.name);
    io.str(m.texture);
    io.str(m.alpha_texture);
    io.u8(m.alpha_ref);
    // When writing, this packs the two switches, both set giving 3. When reading, it is only a
    // starting value that the next line replaces.
    std::uint8_t flags = (m.two_sided ? 1 : 0) | (m.additive ? 2 : 0);
    io.u8(flags);
    if constexpr (IO::kReading) {
        // Bits above the lowest two are refused: 5 & ~3 leaves 4. The unpacking below would
        // otherwise drop them silently.
        if (io.ok() && (flags & ~3) != 0) io.fail(io.where(), ": unknown flags ", int(flags));
    }
    // Runs in both directions; when writing, it puts back the values just packed.
    m.two_sided = (flags & 1) != 0;
    m.additive = (flags & 2) != 0;
    vec4_io(io, m.diffuse);
    vec3_io(io, m.emissive);
    io.f32(m.specular);
    io.f32(m.shininess);
}

template <class IO>
void node_io(IO& io, Node& n, std::int64_t index) {
    io.at("node", index);
    io.str(n.name);
    io.i32(n.parent);
    mat4_io(io, n.transform);

    // When reading into a fresh node these start at 0 and `count` fills them in; when writing,
    // they are the real sizes.
    auto vertices = static_cast<std::uint32_t>(n.positions.size());
    auto indices = static_cast<std::uint32_t>(n.indices.size());
    auto submeshes = static_cast<std::uint32_t>(n.submeshes.size());
    auto bones = static_cast<std::uint32_t>(n.bones.size());
    // Each vertex is charged for its position, normal and uv together, so 100 vertices need 3200
    // bytes left. Each count is tested alone against the rest of the data; if the arrays together
    // are too long, the reads below report the truncation.
    io.count(vertices, kVertexBytes, "vertices");
    io.count(indices, 4, "indices");
    io.count(submeshes, kSubMeshBytes, "sub-meshes");
    io.count(bones, 4, "bone names");

    io.at("node", index, "positions");
    io.items(n.positions, vertices, [&](glm::vec3& p) { vec3_io(io, p); });
    io.at("node", index, "normals");
    // Normals and uvs have no count in the file and take that of the positions, which keeps the
    // three arrays equally long after reading.
    io.items(n.normals, vertices, [&](glm::vec3& v) { vec3_io(io, v); });
    io.at("node", index, "uvs");
    io.items(n.uvs, vertices, [&](glm::vec2& v) { vec2_io(io, v); });
    io.at("node", index, "indices");
    io.items(n.indices, indices, [&](std::uint32_t& i) { io.u32(i); });
    io.at("node", index, "sub-meshes");
    io.items(n.submeshes, submeshes, [&](SubMesh& s) {
        io.u32(s.material);
        io.u32(s.first_index);
        io.u32(s.index_count);
    });
    io.at("node", index, "bone names");
    io.items(n.bones, bones, [&](std::string& b) { io.str(b); });
    io.at("node", index, "skin");
    // Skin data exists only when the node lists bones. When writing, skin entries of a node
    // without bones are left out, since a reader would not look for them.
    io.items(n.skin, bones > 0 ? vertices : 0, [&](Skin& s) {
        for (std::uint16_t& j : s.joints) io.u16(j);
        vec4_io(io, s.weights);
    });
}

// Header: magic, version, material count, node count; then the materials, then the nodes.
template <class IO>
void model_io(IO& io, Model& m) {
    io.at("header");
    io.magic(kEluMagic);
    io.u32(m.version);
    if constexpr (IO::kReading) {
        // Only newer versions are refused; version 0 passes because it shares the layout.
        if (io.ok() && m.version > kVersion) io.fail("unsupported version ", m.version);
    }
    auto materials = static_cast<std::uint32_t>(m.materials.size());
    auto nodes = static_cast<std::uint32_t>(m.nodes.size());
    io.count(materials, kMinMaterialBytes, "materials");
    io.count(nodes, kMinNodeBytes, "nodes");
    // Numbers the records for error messages, relying on `items` visiting them in order.
    std::int64_t i = 0;
    io.items(m.materials, materials, [&](Material& mat) {
        io.at("material", i++);
        material_io(io, mat);
    });
    // Starts again at 0, so that nodes are not numbered on from the materials.
    i = 0;
    io.items(m.nodes, nodes, [&](Node& n) { node_io(io, n, i++); });
    io.at("end");
    io.end();
}

template <class IO>
void track_io(IO& io, Track& t, std::int64_t index) {
    io.at("track", index);
    io.str(t.node);
    auto positions = static_cast<std::uint32_t>(t.position.size());
    auto rotations = static_cast<std::uint32_t>(t.rotation.size());
    auto scales = static_cast<std::uint32_t>(t.scale.size());
    auto opacities = static_cast<std::uint32_t>(t.opacity.size());
    // Key sizes are a u32 frame plus the value: 4 + 12 for a vector, 4 + 16 for a quaternion, 4 +
    // 4 for a float. The four channels have separate counts and may differ in length.
    io.count(positions, 16, "position keys");
    io.count(rotations, 20, "rotation keys");
    io.count(scales, 16, "scale keys");
    io.count(opacities, 8, "opacity keys");
    io.at("track", index, "position keys");
    io.items(t.position, positions, [&](Vec3Key& k) {
        io.u32(k.frame);
        vec3_io(io, k.value);
    });
    io.at("track", index, "rotation keys");
    io.items(t.rotation, rotations, [&](QuatKey& k) {  // stored x, y, z, w
        io.u32(k.frame);
        // Written member by member, so the file order does not depend on how glm orders a
        // quaternion in memory.
        io.f32(k.value.x);
        io.f32(k.value.y);
        io.f32(k.value.z);
        io.f32(k.value.w);
    });
    io.at("track", index, "scale keys");
    io.items(t.scale, scales, [&](Vec3Key& k) {
        io.u32(k.frame);
        vec3_io(io, k.value);
    });
    io.at("track", index, "opacity keys");
    io.items(t.opacity, opacities, [&](FloatKey& k) {
        io.u32(k.frame);
        io.f32(k.value);
    });
}

// Header: magic (bytes 0-3), version (4-7), frame count (8-11), track count (12-15).
template <class IO>
void clip_io(IO& io, Clip& c) {
    io.at("header");
    io.magic(kAniMagic);
    io.u32(c.version);
    if constexpr (IO::kReading) {
        if (io.ok() && c.version > kAniVersion) io.fail("unsupported version ", c.version);
    }
    // Taken as it is; the key frames are compared with it once the whole clip is read.
    io.u32(c.frames);
    auto tracks = static_cast<std::uint32_t>(c.tracks.size());
    io.count(tracks, kMinTrackBytes, "tracks");
    std::int64_t i = 0;
    io.items(c.tracks, tracks, [&](Track& t) { track_io(io, t, i++); });
    io.at("end");
    io.end();
}

}  // namespace vorl::elu::detail
