// The .col file: "VCOL", a u32 version, a u32 face count, then per face three corners of three
// f32 (centimetres, Z up). Little-endian; the file ends right after the last face.
#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <glm/common.hpp>

#include "col/col.hpp"
#include "engine/log.hpp"

namespace vorl::col {

namespace {

constexpr char magic[4] = {'V', 'C', 'O', 'L'};
constexpr std::uint32_t version = 1;
// Four bytes each for magic, version and face count make 12; a face is 3 corners of 3 floats of 4
// bytes, 36. write() and parse() both rely on these sizes, so a change of layout must change them
// too.
constexpr std::size_t header_size = 12;
constexpr std::size_t face_size = 36;

static_assert(std::endian::native == std::endian::little, "the .col reader assumes little-endian");

// The copy avoids an unaligned read, as `p` may point anywhere in the byte buffer. It does no
// bounds check: parse() compares the sizes first.
std::uint32_t u32_at(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

float f32_at(const std::uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Lowest byte first, whatever the machine's own order: 36 is written as 36, 0, 0, 0.
void put_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_f32(Bytes& out, float v) {
    put_u32(out, std::bit_cast<std::uint32_t>(v));
}

// load() cuts the first five characters off this text to insert the file name, so the prefix must
// keep its length.
engine::Error bad(const std::string& text) {
    return engine::invalid_data("col: " + text);
}

}  // namespace

// Swapping Y and Z turns file point (100, 200, 300) into (1, 3, 2). The swap undoes itself, so
// to_file() repeats it; being a mirror, it also reverses the winding of a face.
glm::vec3 to_world(glm::vec3 p) {
    return glm::vec3(p.x, p.z, p.y) * 0.01f;
}
glm::vec3 to_file(glm::vec3 p) {
    return glm::vec3(p.x, p.z, p.y) * 100.0f;
}

Bytes write(std::span<const Face> faces) {
    Bytes out;
    out.reserve(header_size + faces.size() * face_size);
    for (const char c : magic) out.push_back(static_cast<std::uint8_t>(c));
    put_u32(out, version);
    put_u32(out, static_cast<std::uint32_t>(faces.size()));
    for (const Face& f : faces) {
        for (const glm::vec3& v : {f.a, f.b, f.c}) {
            put_f32(out, v.x);
            put_f32(out, v.y);
            put_f32(out, v.z);
        }
    }
    return out;
}

engine::Result<MapCollision> parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < header_size)
        return bad("truncated header: " + std::to_string(bytes.size()) + " bytes");
    if (std::memcmp(bytes.data(), magic, 4) != 0) return bad("not a collision file (bad magic)");
    const std::uint32_t file_version = u32_at(bytes.data() + 4);
    if (file_version != version) return bad("unsupported version " + std::to_string(file_version));

    // In 64 bits the largest u32 count times 36 cannot overflow. Both size checks come before the
    // vector is allocated, so a false count cannot ask for more memory than the file's length
    // justifies.
    const std::uint64_t count = u32_at(bytes.data() + 8);
    const std::uint64_t remaining = bytes.size() - header_size;
    if (count * face_size > remaining)
        return bad(engine::str(count, " faces need ", count * face_size, " bytes, only ", remaining,
                               " remain"));
    if (count * face_size < remaining)
        return bad(engine::str(remaining - count * face_size, " bytes after the last face"));

    std::vector<Face> faces(count);
    // Inverted limits: the first corner replaces both, and with no faces they stay as they are,
    // giving the empty box with min above max.
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(-std::numeric_limits<float>::max());
    const std::uint8_t* p = bytes.data() + header_size;
    for (std::uint64_t i = 0; i < count; ++i) {
        glm::vec3* corners[3] = {&faces[i].a, &faces[i].b, &faces[i].c};
        for (glm::vec3* corner : corners) {
            const glm::vec3 v(f32_at(p), f32_at(p + 4), f32_at(p + 8));
            p += 12;
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                return bad(engine::str("face ", i, " has a non-finite coordinate"));
            *corner = to_world(v);
            // Taken from every corner read, so faces that build() leaves out for having no area
            // still widen the box.
            lo = glm::min(lo, *corner);
            hi = glm::max(hi, *corner);
        }
    }

    MapCollision collision = build(faces);
    // The inner call returns zlib's starting value; the sum then covers the whole file, header
    // included.
    collision.file_crc32 =
        static_cast<std::uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), bytes.data(), bytes.size()));
    collision.file_size = bytes.size();
    collision.box_min = lo;
    collision.box_max = hi;
    return collision;
}

}  // namespace vorl::col
