#pragma once
// The navigation graph of the current map: floor nodes where a character can stand, joined by
// directed links that say how to get from one to the next (walk, drop off an edge, jump, or a
// scripted wall kick). It is built from the map collision at match start, or read from the map's
// ".navcache" file; bots and NPCs search their routes over it.
//
// Metres, Y up. Headings are radians about the up axis; heading h looks along
// (-sin h, 0, -cos h).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/ecs.hpp"
#include "engine/result.hpp"

namespace vorl::col {
struct MapCollision;
}
namespace vorl::level {
struct Level;
}

namespace vorl::nav {

enum class LinkKind : std::uint8_t {
    Walk = 0,  // walk straight to the target
    Jump = 1,  // run to `point` and jump; with an aim, steer along it for `hold` seconds
    Drop = 2,  // walk off an edge and fall to the target
    Kick = 3,  // the scripted jump of `plan`; only searches that allow it take these
};

// Where to steer in the air after a jump; all zero when a link has none.
struct Aim {
    glm::vec3 dir{0.0f};  // unit, horizontal
    float hold = 0.0f;    // seconds after take-off
    bool operator==(const Aim&) const = default;
};

// A run, a jump and a second press of jump against a wall (the kick), step by step at 60 Hz.
struct JumpPlan {
    float first_yaw = 0.0f;   // heading up to and including the take-off step
    float second_yaw = 0.0f;  // heading after it
    std::uint32_t takeoff_step = 0;
    std::uint32_t second_press_step = 0;
    bool operator==(const JumpPlan&) const = default;
};

struct Link {
    std::optional<JumpPlan> plan;  // kick links only
    std::uint32_t target = 0;
    float cost = 0.0f;
    glm::vec3 point{0.0f};  // the take-off point; the node itself for walks and drops
    Aim aim;
    LinkKind kind = LinkKind::Walk;
    bool operator==(const Link&) const = default;
};

// A 0.5 m square of the horizontal plane, counted from the grid origin.
struct Cell {
    std::int32_t x = 0;
    std::int32_t z = 0;
    bool operator==(const Cell&) const = default;
};
struct CellHash {
    std::size_t operator()(Cell c) const {
        return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(c.x)) << 32) |
                                          std::uint32_t(c.z));
    }
};

// A directed pair of nodes: a link that bots gave up on.
struct NodePair {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    bool operator==(const NodePair&) const = default;
};
struct NodePairHash {
    std::size_t operator()(NodePair p) const {
        return std::hash<std::uint64_t>()((std::uint64_t(p.from) << 32) | p.to);
    }
};

// One link as the route search reads it: its target, with kick_arc set for a kick link, or
// no_arc for a target off the graph.
struct Arc {
    std::uint32_t target = 0;
    float cost = 0.0f;
    bool operator==(const Arc&) const = default;
};
inline constexpr std::uint32_t kick_arc = 0x8000'0000u;
inline constexpr std::uint32_t no_arc = 0xFFFF'FFFFu;

// The links of every node in one array, in list order: node i's are arcs[first[i]] up to
// arcs[first[i + 1]]. Made from the lists by index_links, never saved; two graphs with the same
// lists have the same index, so it takes no part in comparing graphs.
struct LinkIndex {
    std::vector<std::uint32_t> first;
    std::vector<Arc> arcs;
    bool operator==(const LinkIndex&) const { return true; }
};

// The strongly connected parts of the graph under one set of links: every node of a part reaches
// every other, and a part reaches only parts of lower numbers.
struct Parts {
    std::vector<std::uint32_t> of;     // each node's part
    std::vector<std::uint32_t> first;  // part p's nodes: members[first[p]] to members[first[p + 1]]
    std::vector<std::uint32_t> members;  // the nodes, part by part, each part's in ascending order
    std::vector<std::uint32_t> next_first;  // the parts one link away from part p, likewise
    std::vector<std::uint32_t> next;
};

// The islands a route search can tell from its two ends: a search whose goal lies in no part its
// start reaches cannot succeed, and expands exactly the nodes of the parts it does reach. Made
// with the link index, and again for each link blocked; never saved, and like the index no part
// of comparing graphs.
struct Islands {
    Parts walk;               // the links without kicks
    Parts kick;               // every link
    std::size_t blocked = 0;  // how many blocked links they leave out: another count, out of date
    // How far a link's cost may fall below the straight distance between its ends (at least 0).
    float shortfall = 0.0f;
    // False when the graph's numbers would mislead them (costs not finite, negative or beyond
    // 1e6 m, positions not finite): every search then runs in full.
    bool usable = false;
    bool operator==(const Islands&) const { return true; }
};

// The resource of the match. Nodes and links never change once built or loaded; only the
// blocked links grow.
struct Nav {
    std::vector<glm::vec3> nodes;          // standing points; a node is its index
    std::vector<std::vector<Link>> links;  // outgoing links, one list per node
    LinkIndex index;  // the lists as the route search walks them; see index_links
    Islands islands;  // made with the index
    std::vector<std::uint8_t> has_blocked;  // 1 once one of the node's links was blocked
    // The nodes of each cell in ascending index order; floors above each other share a cell.
    std::unordered_map<Cell, std::vector<std::uint32_t>, CellHash> buckets;
    std::unordered_set<NodePair, NodePairHash> blocked;
    float origin_x = 0.0f;  // the grid origin: the map box's minimum x and z
    float origin_z = 0.0f;

    // Marks the links from `from` to `to` unusable for later searches; `from` must be a node.
    void block(std::uint32_t from, std::uint32_t to);
    bool is_blocked(std::uint32_t from, std::uint32_t to) const;

    bool operator==(const Nav&) const = default;
};

// Makes the graph's link index and its islands from its lists. Whoever builds, reads or changes
// the lists calls it once they are final; a search on a graph whose index does not cover its
// nodes walks the lists themselves, with the same answers.
void index_links(Nav& nav);

// Makes the islands of an indexed graph for its blocked links (none without an index).
void find_islands(Nav& nav);

// The cell of a point: floor((p - origin) * 2) on x and z, saturated to i32 (NaN gives 0).
Cell cell_of(float origin_x, float origin_z, glm::vec3 p);
Cell cell_of(const Nav& nav, glm::vec3 p);

// The node standing at a point: within 0.6 m in height and 0.8 m horizontally, the nearest in
// 3-D of the nine cells around it; ties go to the one met first.
std::optional<std::uint32_t> node_at(const Nav& nav, glm::vec3 p);

// ---- path search ----

// One element of a route: the node reached and the link that reached it. The first step is the
// start node with a zero point and aim and kind Walk.
struct Step {
    std::optional<JumpPlan> plan;
    std::uint32_t node = 0;
    glm::vec3 point{0.0f};
    Aim aim;
    LinkKind kind = LinkKind::Walk;
    bool operator==(const Step&) const = default;
};

struct OpenEntry {
    // f, the cost so far and the distance left, as an integer in the IEEE total order of floats
    // (negative NaNs first), so that the heap compares it at once.
    std::int32_t key = 0;
    std::uint32_t node = 0;
};

struct CameFrom {
    std::uint32_t node = 0;  // the previous node
    std::uint32_t link = 0;  // index in the previous node's link list
};

// One route being planned, advanced a budget of node expansions at a time. Made for one graph
// and used only with it.
struct Search {
    std::vector<float> g;
    std::vector<CameFrom> came_from;
    std::vector<std::uint8_t> closed;
    std::vector<OpenEntry> open;  // a binary min-heap on f
    std::uint32_t best = 0;       // the expanded node nearest to the goal so far
    float best_h = 0.0f;
    std::uint32_t start = 0;
    std::uint32_t goal = 0;
    glm::vec3 goal_pos{0.0f};
    bool allow_kick = false;
    // A search whose goal its start's islands cannot reach is refused when it first expands: it
    // counts the expansions the full search would make without making them, and walks only as
    // far as the route to the nearest node needs once they are all counted.
    bool checked = false;       // the islands were asked
    std::uint64_t refused = 0;  // the full search's expansions when refused, else 0
    std::uint64_t counted = 0;  // of them, charged so far; all once the search goes on in full
    float nearest_h = 0.0f;     // the distance to the goal of the start's islands' nearest node
    std::vector<NodePair> seen_blocked;  // the blocked links when refused, sorted
};

// The node a point snaps to: nodes from 2 m below to `up` above the point in the nine cells
// around it, else in the 25; the smallest 2 * |dy| + horizontal distance wins.
std::optional<std::uint32_t> nearest_node(const Nav& nav, glm::vec3 p, float up);

// A new search from the node under `start` to the node under `goal`; none when either point is
// off the graph.
std::optional<Search> find_path(const Nav& nav, glm::vec3 start, glm::vec3 goal, bool allow_kick);

inline constexpr std::uint64_t unlimited_budget = ~std::uint64_t(0);

// Expands up to `budget` nodes (decreasing it). None while unfinished; then the route to the goal
// or, when the goal cannot be reached, to the expanded node nearest to it. A search the islands
// show cannot reach its goal is charged and ends the same, expanding only what its route needs.
std::optional<std::vector<Step>> astar(const Nav& nav, Search& search, std::uint64_t& budget);

// ---- building and loading ----

// The map box: every vertex of the map's geometry, (x, z, y) * 0.01 of the data set's
// centimetres. Empty (min above max) without vertices.
struct Box {
    glm::vec3 min{3.4028235e38f};
    glm::vec3 max{-3.4028235e38f};
};
Box map_box(const level::Level& level);

// One worker per logical processor (4 when the system reports none).
unsigned worker_count();

// The most grid cells a build samples. A grid beyond it (a map over 4 km across) comes only
// from damaged geometry, whose build would never end: it gives an empty graph.
inline constexpr double max_grid_cells = 64.0 * 1024.0 * 1024.0;

// The cells of the 0.5 m grid over the box that a build would sample: those that can meet a
// face of the collision.
double grid_cells(const col::MapCollision& collision, glm::vec3 box_min, glm::vec3 box_max);

// Builds the graph of the box from the collision: floor samples on a 0.5 m grid, links from
// every node, and kick links into the large areas that the links leave stranded; an empty
// graph for a grid above max_grid_cells. Blocks the
// caller while `workers` threads sample, link and search; the same collision and box give the
// same graph whatever the number of workers.
Nav build_graph(const col::MapCollision& collision, glm::vec3 box_min, glm::vec3 box_max,
                unsigned workers = worker_count());

// The map's graph, read from its ".navcache" file when that is valid for this collision and box,
// else built. Logs one information line; never fails.
Nav load_or_build(const level::Level& level, const col::MapCollision& collision);

// ---- the kick search's wall probe ----

// A wall that a kick from its foot lands on a node from: the horizontal unit normal pointing
// from the wall toward the node, and the kick point 0.35 m in front of the wall, at foot height.
struct WallProbe {
    glm::vec3 normal{0.0f};
    glm::vec3 kick_point{0.0f};
};

// The wall in direction k of 16 around `node` (heading k * 2 pi / 16) that stands 2.03 to 3.35 m
// off, steep (|normal.y| <= 0.2) and faces the node, with a clear flight of the kick from its
// foot to the node. Also the bots' wall probe; safe to call from many threads at once.
std::optional<WallProbe> probe_ring(const col::MapCollision& collision, glm::vec3 node, int k);

// ---- the .navcache file ----

inline constexpr std::uint32_t cache_version = 2;

// CRC-32 of the collision file's bytes continued over the box (min, then max, little-endian f32).
std::uint32_t cache_crc(std::span<const std::uint8_t> collision_file, const Box& box);
// The cache file of a graph, stamped with `crc`. Link blocks are written only where they differ
// from what a reader assumes without them.
std::vector<std::uint8_t> write_cache(const Nav& nav, std::uint32_t crc);
// Reads a cache file made for `crc`. Anything that does not hold (layout, checksum, numbers that
// are not finite, costs below the straight distance, targets off the graph, plans too long) is
// an invalid-data error beginning "navcache: ".
engine::Result<Nav> read_cache(std::span<const std::uint8_t> bytes, std::uint32_t crc);

// ---- the plugin ----

// Loads or builds the graph when a match has been built.
struct NavSystems {};

struct NavPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::nav
