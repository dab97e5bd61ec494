// The .navcache file: a header, then every node followed by its links. Little-endian 32-bit
// words throughout. Layout: docs/formats/navcache.md.
#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include <glm/geometric.hpp>

#include "nav/nav.hpp"

namespace vorl::nav {

namespace {

// Turns a navigation graph into one flat byte buffer and back, refusing a buffer that breaks the
// layout or was made for other input. `write_cache` and `read_cache` walk the same fields in the
// same order, so a change to one needs the same change in the other. The `crc` that one stores and
// the other compares ties the bytes to a collision file and a box. Writing shifts words out byte
// by byte, but `u32_at` copies raw bytes, so reading is right only on a little-endian host, which
// this assertion enforces.
static_assert(std::endian::native == std::endian::little, "the .navcache layout is little-endian");

constexpr char magic[4] = {'V', 'L', 'N', 'V'};
// Six words: magic, version, checksum, origin x, origin z and node count.
constexpr std::size_t header_size = 24;
// Three position floats, the cell's x and z, and the link count.
constexpr std::size_t node_size = 24;
// Only the fixed part of a link: target offset, flags and cost. The blocks named by the flags come
// on top.
constexpr std::size_t link_size = 12;
// Flags: the kind in the low two bits, then the optional blocks that follow the link.
constexpr std::uint32_t has_point = 4;  // 3 f32
constexpr std::uint32_t has_aim = 8;    // 4 f32
constexpr std::uint32_t has_plan = 16;  // 2 f32, 2 u32
// All known bits together: 3 + 4 + 8 + 16. A new flag must raise this, or the reader refuses every
// link that carries it.
constexpr std::uint32_t max_flags = 31;
// A scripted jump is a few seconds at 60 steps a second; longer plans are damage, and replaying
// one would hold the game.
constexpr std::uint32_t max_plan_step = 600;

using Bytes = std::vector<std::uint8_t>;

// Low byte first whatever the host: 0x01020304 goes out as 04 03 02 01.
void put_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void put_f32(Bytes& out, float v) {
    put_u32(out, std::bit_cast<std::uint32_t>(v));
}
void put_vec3(Bytes& out, glm::vec3 v) {
    put_f32(out, v.x);
    put_f32(out, v.y);
    put_f32(out, v.z);
}

// The copy makes `p` free of any alignment need. There is no bounds check here: the caller must
// know that four bytes are left.
std::uint32_t u32_at(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float f32_at(const std::uint8_t* p) {
    return std::bit_cast<float>(u32_at(p));
}
glm::vec3 vec3_at(const std::uint8_t* p) {
    return {f32_at(p), f32_at(p + 4), f32_at(p + 8)};
}

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

engine::Error damaged(const std::string& why) {
    return engine::invalid_data("navcache: " + why);
}

std::string link_name(std::uint32_t node, std::uint32_t link) {
    return "node " + std::to_string(node) + " link " + std::to_string(link);
}

}  // namespace

// Runs one CRC-32 over the file's bytes and then the box, so either one changing makes the stored
// checksum go stale.
std::uint32_t cache_crc(std::span<const std::uint8_t> collision_file, const Box& box) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: a file over 4 GiB goes in parts.
    std::span<const std::uint8_t> rest = collision_file;
    while (!rest.empty()) {
        // Parts of 1 GiB fit a 32-bit length, and feeding each result into the next call gives the
        // same checksum as one pass.
        const std::size_t part = std::min<std::size_t>(rest.size(), 1u << 30);
        crc = crc32(crc, rest.data(), uInt(part));
        rest = rest.subspan(part);
    }
    // The box goes in as 24 bytes of raw float bits, so -0 and +0 count as different corners.
    Bytes tail;
    put_vec3(tail, box.min);
    put_vec3(tail, box.max);
    return std::uint32_t(crc32(crc, tail.data(), uInt(tail.size())));
}

// The bucket's cell is stored because `build_graph` files a node under the column and row its
// sample ray ran down, which need not be the cell its resting position gives. `cell_of` serves
// only nodes that no bucket holds.
std::vector<std::uint8_t> write_cache(const Nav& nav, std::uint32_t crc) {
    // Each node is written with the cell of the bucket that holds it.
    std::vector<Cell> cells(nav.nodes.size());
    std::vector<std::uint8_t> bucketed(nav.nodes.size(), 0);
    for (const auto& [cell, nodes] : nav.buckets) {
        for (const std::uint32_t i : nodes) {
            if (i >= cells.size()) continue;
            cells[i] = cell;
            bucketed[i] = 1;
        }
    }

    Bytes out;
    for (const char c : magic) out.push_back(std::uint8_t(c));
    put_u32(out, cache_version);
    put_u32(out, crc);
    put_f32(out, nav.origin_x);
    put_f32(out, nav.origin_z);
    put_u32(out, std::uint32_t(nav.nodes.size()));
    for (std::uint32_t i = 0; i < nav.nodes.size(); ++i) {
        const glm::vec3 p = nav.nodes[i];
        const Cell cell = bucketed[i] ? cells[i] : cell_of(nav, p);
        // A node beyond the end of `nav.links` is written with no links. The conditional yields a
        // temporary vector, which the reference keeps alive for the loop body.
        const std::vector<Link>& links = i < nav.links.size() ? nav.links[i] : std::vector<Link>{};
        put_vec3(out, p);
        put_u32(out, std::uint32_t(cell.x));
        put_u32(out, std::uint32_t(cell.z));
        put_u32(out, std::uint32_t(links.size()));
        for (const Link& l : links) {
            std::uint32_t flags = std::uint32_t(l.kind) & 3u;
            // A point equal to the node's own position is left out, and the reader fills it back
            // in from the node.
            if (l.point != p) flags |= has_point;
            if (l.aim != Aim{}) flags |= has_aim;
            if (l.plan) flags |= has_plan;
            put_u32(out, l.target - i);  // wraps: a target below the node is a negative offset
            put_u32(out, flags);
            put_f32(out, l.cost);
            if (flags & has_point) put_vec3(out, l.point);
            if (flags & has_aim) {
                put_vec3(out, l.aim.dir);
                put_f32(out, l.aim.hold);
            }
            if (flags & has_plan) {
                put_f32(out, l.plan->first_yaw);
                put_f32(out, l.plan->second_yaw);
                put_u32(out, l.plan->takeoff_step);
                put_u32(out, l.plan->second_press_step);
            }
        }
    }
    return out;
}

engine::Result<Nav> read_cache(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    const std::size_t size = bytes.size();
    if (size % 4 != 0)
        return damaged(std::to_string(size) + " bytes is not a whole number of 32-bit words");
    // With the size a multiple of four, passing this means at least 12 bytes, enough for the
    // magic, version and checksum read before the full header check.
    if (size <= 8) return damaged("too short (" + std::to_string(size) + " bytes)");
    const std::uint8_t* data = bytes.data();
    if (std::memcmp(data, magic, 4) != 0) return damaged("not a navigation cache (bad magic)");
    if (const std::uint32_t v = u32_at(data + 4); v != cache_version)
        return damaged("version " + std::to_string(v) + ", expected " +
                       std::to_string(cache_version));
    if (const std::uint32_t stored = u32_at(data + 8); stored != crc)
        return damaged("made for another collision or map box (checksum " + std::to_string(stored) +
                       ", expected " + std::to_string(crc) + ")");
    if (size < header_size) return damaged("truncated header");

    Nav nav;
    nav.origin_x = f32_at(data + 12);
    nav.origin_z = f32_at(data + 16);
    if (!std::isfinite(nav.origin_x) || !std::isfinite(nav.origin_z))
        return damaged("grid origin is not finite");
    const std::uint32_t n = u32_at(data + 20);
    // Dividing avoids an overflowing product and bounds the reserves below: a 72-byte file can
    // claim at most (72 - 24) / 24 = 2 nodes.
    if ((size - header_size) / node_size < n)
        return damaged(std::to_string(n) + " nodes cannot fit in " + std::to_string(size) +
                       " bytes");

    nav.nodes.reserve(n);
    nav.links.reserve(n);
    std::vector<Cell> cells;
    cells.reserve(n);
    std::size_t at = header_size;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Still needed after the count check above, since links of earlier nodes use up bytes too.
        // `at` never passes `size`, so the subtraction cannot wrap.
        if (size - at < node_size) return damaged("node " + std::to_string(i) + ": truncated");
        const glm::vec3 p = vec3_at(data + at);
        if (!finite(p)) return damaged("node " + std::to_string(i) + ": position is not finite");
        cells.push_back(
            {std::int32_t(u32_at(data + at + 12)), std::int32_t(u32_at(data + at + 16))});
        const std::uint32_t count = u32_at(data + at + 20);
        at += node_size;
        // Bounds `links.reserve` by the bytes left. It counts bare links only, so each link is
        // checked again as its blocks are read.
        if ((size - at) / link_size < count)
            return damaged("node " + std::to_string(i) + ": " + std::to_string(count) +
                           " links cannot fit in the " + std::to_string(size - at) + " bytes left");
        nav.nodes.push_back(p);
        std::vector<Link>& links = nav.links.emplace_back();
        links.reserve(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            if (size - at < link_size) return damaged(link_name(i, k) + ": truncated");
            // Undoes the writer's wrapped offset: node 5 linking to node 2 stores 0xFFFFFFFD, and
            // adding 5 wraps back to 2.
            const std::uint32_t target = i + u32_at(data + at);
            const std::uint32_t flags = u32_at(data + at + 4);
            Link l;
            l.cost = f32_at(data + at + 8);
            at += link_size;
            if (flags > max_flags)
                return damaged(link_name(i, k) + ": flags " + std::to_string(flags) + " above " +
                               std::to_string(max_flags));
            // Flags of 20, a point and a plan, ask for 12 + 16 = 28 bytes. The blocks must be read
            // in the order point, aim, plan.
            const std::size_t blocks = ((flags & has_point) ? 12 : 0) +
                                       ((flags & has_aim) ? 16 : 0) + ((flags & has_plan) ? 16 : 0);
            if (size - at < blocks) return damaged(link_name(i, k) + ": truncated");
            // The target is unsigned, so an offset reaching below node 0 wraps to a huge value and
            // is caught here too.
            if (target >= n)
                return damaged(link_name(i, k) + ": target " + std::to_string(target) +
                               " outside the " + std::to_string(n) + " nodes");
            l.target = target;
            l.kind = LinkKind(flags & 3u);
            l.point = p;
            if (flags & has_point) {
                l.point = vec3_at(data + at);
                at += 12;
            }
            if (flags & has_aim) {
                l.aim.dir = vec3_at(data + at);
                l.aim.hold = f32_at(data + at + 12);
                at += 16;
            }
            if (flags & has_plan) {
                l.plan = JumpPlan{f32_at(data + at), f32_at(data + at + 4), u32_at(data + at + 8),
                                  u32_at(data + at + 12)};
                at += 16;
            }
            if (!std::isfinite(l.cost) || !finite(l.point) || !finite(l.aim.dir) ||
                !std::isfinite(l.aim.hold) ||
                (l.plan &&
                 (!std::isfinite(l.plan->first_yaw) || !std::isfinite(l.plan->second_yaw))))
                return damaged(link_name(i, k) + ": a number is not finite");
            if (l.plan &&
                (l.plan->takeoff_step > max_plan_step || l.plan->second_press_step > max_plan_step))
                return damaged(link_name(i, k) + ": a jump plan of more than " +
                               std::to_string(max_plan_step) + " steps");
            links.push_back(l);
        }
    }
    // Leftover bytes mean the counts do not describe the whole file, so it is refused.
    if (at != size) return damaged(std::to_string(size - at) + " bytes after the last node");

    // Costs may not undercut the straight distance: the route search counts on it.
    for (std::uint32_t i = 0; i < n; ++i) {
        // A separate pass, because a link may point to a later node whose position was not yet
        // read in the first one.
        for (std::uint32_t k = 0; k < nav.links[i].size(); ++k) {
            const Link& l = nav.links[i][k];
            const float d = glm::distance(nav.nodes[i], nav.nodes[l.target]);
            // The slack absorbs float rounding: over 10 m a cost down to about 9.9999 passes. The
            // negated test also refuses a NaN comparison.
            if (!(l.cost >= d * (1.0f - 1e-5f) - 1e-6f))
                return damaged(link_name(i, k) + ": cost " + std::to_string(l.cost) +
                               " below the straight distance " + std::to_string(d));
        }
    }

    // Blocked marks are not part of the file, so each node starts with none, as after a build.
    nav.has_blocked.assign(n, 0);
    // Ascending order keeps each bucket's nodes in index order, the order in which
    // `for_nodes_near` visits them.
    for (std::uint32_t i = 0; i < n; ++i) nav.buckets[cells[i]].push_back(i);
    // Comes last, once every link is in place, as in `build_graph`.
    index_links(nav);
    return nav;
}

}  // namespace vorl::nav
