#pragma once
// The map's collision: a bounding-volume tree over the map's faces, and the read-only queries
// that characters, cameras, projectiles, effects and the navigation build run against it.
// Every query only reads the tree, so any number of threads may query one collision at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/result.hpp"

namespace vorl::pex {
struct Index;
}

namespace vorl::col {

using Bytes = std::vector<std::uint8_t>;

// One triangle. In a .col file: centimetres, Z up. In the tree: metres, Y up.
struct Face {
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    glm::vec3 c{0.0f};
};

struct Tree;  // defined in col/tree.hpp

// The resource of the loaded map. Immutable; a copy shares the tree.
struct MapCollision {
    std::shared_ptr<const Tree> tree;  // null: an empty map that nothing hits
    std::size_t face_count = 0;        // faces in the tree (degenerate faces are left out)
    // CRC-32 of the raw .col bytes (zlib's crc32(), so it can be continued over more bytes) and
    // their size; 0 for a collision built from faces in memory.
    std::uint32_t file_crc32 = 0;
    std::uint64_t file_size = 0;
    // Box of every vertex of the file, metres, Y up. Empty (min > max) without faces.
    glm::vec3 box_min{3.4028235e38f};
    glm::vec3 box_max{-3.4028235e38f};
};

// File units (centimetres, Z up) to tree units (metres, Y up), and back.
glm::vec3 to_world(glm::vec3 file_point);
glm::vec3 to_file(glm::vec3 world_point);

// The bytes of a .col file holding these faces (file units), in the order given.
Bytes write(std::span<const Face> file_faces);
// Reads a .col file and builds its tree. Bad data gives kind InvalidData with a text beginning
// "col: ".
engine::Result<MapCollision> parse(std::span<const std::uint8_t> bytes);
// Reads `map_path + ".col"` through the archive index and parses it. Read errors pass unchanged;
// bad data names the file.
engine::Result<MapCollision> load(const pex::Index& index, std::string_view map_path);
// Builds the tree over faces already in tree units (metres, Y up). Faces with no area are left
// out. Used by parse() and by tests and tools that make geometry in memory.
MapCollision build(std::span<const Face> world_faces);

struct RayHit {
    float distance = 0.0f;   // along the unit direction, 0 to the maximum
    glm::vec3 point{0.0f};   // origin + unit direction * distance
    glm::vec3 normal{0.0f};  // unit face normal turned to face the origin
};

// The nearest face within max_distance along the direction, hit from either side. The direction
// may have any length; a zero or non-finite one, a non-finite origin or a negative or NaN maximum
// gives no hit.
std::optional<RayHit> raycast(const MapCollision& collision, glm::vec3 origin, glm::vec3 direction,
                              float max_distance);

struct SweepHit {
    float distance = 0.0f;   // metres travelled along the displacement's direction before contact
    glm::vec3 point{0.0f};   // the touched point of the face
    glm::vec3 normal{0.0f};  // unit contact normal, pointing from the face towards the sphere
};

// Moves one sphere per offset, centred at start + (0, offset, 0), along the displacement and
// returns the earliest contact before its end. A sphere that already overlaps a face touches it
// at distance 0 only while moving towards it. A zero or non-finite displacement, a negative or
// NaN radius or no offsets give no hit; radius 0 sweeps points.
std::optional<SweepHit> sweep_spheres(const MapCollision& collision, glm::vec3 start,
                                      glm::vec3 displacement, float radius,
                                      std::span<const float> up_offsets);
// One sphere from start to end.
std::optional<SweepHit> sweep_sphere(const MapCollision& collision, glm::vec3 start, glm::vec3 end,
                                     float radius);

struct CapsuleMove {
    glm::vec3 feet{0.0f};         // the new centre of the capsule's bottom
    bool grounded = false;        // the ground probe (only when not rising) met walkable ground
    bool hit_wall = false;        // the move touched a steep face (|normal.y| < 0.7)
    glm::vec3 wall_normal{0.0f};  // that contact's unit normal, facing the capsule
    bool hit_ceiling = false;     // rising, the move touched a face above
};

// Moves an upright capsule (feet = centre of its bottom) by the displacement, sliding along the
// faces it meets and stepping onto ledges up to `step_height` high; when the move is not rising
// it probes `ground_probe` down for ground: grounded means the probe touches a face whose
// normal's up component is at least `walkable`. A capsule lower than 2 * radius is a sphere.
// Non-finite input leaves the feet where they are.
inline constexpr float walkable = 0.7f;
inline constexpr float ground_probe = 0.05f;
inline constexpr float step_height = 0.4f;
CapsuleMove move_capsule(const MapCollision& collision, glm::vec3 feet, glm::vec3 displacement,
                         float radius, float height);

}  // namespace vorl::col
