// Feeds arbitrary bytes to the collision reader, then runs every query against whatever it
// accepted: no fault, and every answer within its contract.
// Run: build/<folder>/col_fuzz -max_total_time=300 CORPUS_DIR
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <glm/geometric.hpp>

#include "col/col.hpp"

namespace {

// Query inputs taken from the first bytes, so the fuzzer steers them as well.
glm::vec3 vec_at(const std::uint8_t* data, std::size_t size, std::size_t at) {
    float v[3] = {0.5f, 1.0f, -0.25f};
    if (size >= at + 12) std::memcpy(v, data + at, 12);
    return {v[0], v[1], v[2]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorl;
    auto parsed = col::parse(std::span<const std::uint8_t>(data, size));
    if (!parsed) {
        if (parsed.error().text.rfind("col: ", 0) != 0) __builtin_trap();
        return 0;
    }
    const col::MapCollision& c = *parsed;
    if (c.file_size != size) __builtin_trap();

    const glm::vec3 o =
        c.face_count ? (c.box_min + c.box_max) * 0.5f + glm::vec3(0, 1, 0) : glm::vec3(0.0f);
    const glm::vec3 dirs[] = {vec_at(data, size, 12), {0, -1, 0}, {1, 0.2f, -0.3f}};
    for (const glm::vec3& d : dirs) {
        if (const auto hit = col::raycast(c, o, d, 100.0f)) {
            if (!(hit->distance >= 0.0f && hit->distance <= 100.0f)) __builtin_trap();
            if (glm::dot(hit->normal, d) > 1e-3f * glm::length(d)) __builtin_trap();
        }
        if (const auto hit = col::sweep_sphere(c, o, o + d * 10.0f, 0.25f)) {
            if (!(hit->distance >= 0.0f && hit->distance <= glm::length(d) * 10.0f * 1.0001f))
                __builtin_trap();
        }
        const col::CapsuleMove m = col::move_capsule(c, o, d * 0.2f, 0.35f, 1.75f);
        if (std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) &&
            !(std::isfinite(m.feet.x) && std::isfinite(m.feet.y) && std::isfinite(m.feet.z)))
            __builtin_trap();
    }
    return 0;
}
