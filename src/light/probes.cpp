// Light probes sampled from the lightmaps, and the fill lights they colour.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/image/image.hpp"
#include "level/scene.hpp"
#include "light/detail/systems.hpp"

namespace vorl::light {

namespace {

// Converting a float outside the target range to an integer is undefined in C++, so the limits are
// tested first. 2147483648 is 2^31, exact as a float, while the largest int32 is not; hence >=
// above, and < below, where -2^31 itself still fits.
std::int32_t saturate_floor(float v) {
    if (std::isnan(v)) return 0;
    const float f = std::floor(v);
    if (f >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (f < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

// Truncation equals floor here, as only positive values get through to the conversion.
std::uint32_t saturate_u32(float v) {
    if (!(v > 0.0f)) return 0;  // negative and NaN
    if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

glm::vec3 to_world(glm::vec3 cm) {
    return glm::vec3(cm.x, cm.z, cm.y) * 0.01f;
}

}  // namespace

// Floor rather than truncation keeps the cells equal in size across zero: x = -0.5 falls in cell
// -1 and x = 0.5 in cell 0, where truncation would put both in cell 0.
CellKey cell_key(glm::vec3 p) {
    return {saturate_floor(p.x / 3.0f), saturate_floor(p.y / 3.0f), saturate_floor(p.z / 3.0f)};
}

glm::vec3 sample_lightmap(const std::vector<std::optional<engine::render::Image>>& pages,
                          std::uint32_t index, glm::vec2 uv) {
    // White is the answer for each unusable page, so a polygon without a readable lightmap counts
    // as fully lit rather than black.
    if (index >= pages.size() || !pages[index]) return glm::vec3(1.0f);
    const engine::render::Image& im = *pages[index];
    // The size test keeps the texel read below inside the buffer; width and height of zero would
    // also make the min with width - 1 wrap.
    if (im.width == 0 || im.height == 0 || im.format != engine::image::Format::Rgba8 ||
        im.pixels.size() < std::size_t(im.width) * im.height * 4)
        return glm::vec3(1.0f);
    // Nearest texel, clamped at the edges: on a page 256 wide u = 1 gives 256 and is held to 255,
    // and a negative or NaN u gives 0.
    const std::uint32_t x = std::min(im.width - 1, saturate_u32(uv.x * float(im.width)));
    const std::uint32_t y = std::min(im.height - 1, saturate_u32(uv.y * float(im.height)));
    const std::uint8_t* t = &im.pixels[(std::size_t(y) * im.width + x) * 4];
    glm::vec3 c(t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f);
    if (im.srgb) c = srgb_to_linear(c);
    // The fourfold gain saturates from 0.25 up; 0.125 becomes 0.5 and then about 0.22 after the
    // power.
    return glm::pow(glm::min(4.0f * c, glm::vec3(1.0f)), glm::vec3(2.2f));
}

// Makes one sample for each valid polygon, files it under the cell of its centroid and indexes the
// cells at the end. A map without lightmaps gets no samples and a grey mean of 0.5, which
// sample_probes then returns everywhere, after its power curve.
Probes make_probes(const map::Map& map) {
    Probes out;
    std::vector<std::optional<engine::render::Image>> pages;
    // The level's own decoding of the same pages reports those that fail; once is enough.
    for (std::size_t i = 0; i < map.lightmaps.size(); ++i) {
        auto page = engine::image::decode(map.lightmaps[i], level::lightmap_name(map, i),
                                          engine::image::FileKind::Bmp, false);
        // A page that fails to decode still takes its place, so that positions in the list keep
        // matching the polygons' lightmap numbers.
        pages.push_back(page ? std::optional(std::move(*page)) : std::nullopt);
    }

    glm::vec3 sum(0.0f);
    std::size_t count = 0;
    if (!map.lightmaps.empty()) {
        const std::size_t vertex_count = map.vertices.size();
        for (const map::Polygon& p : map.polygons) {
            // Compares by subtraction because first_vertex + vertex_count could wrap; the test
            // before it keeps the subtraction from going below zero. At least three vertices are
            // needed for the corner samples.
            if (p.vertex_count < 3 || p.first_vertex > vertex_count ||
                p.vertex_count > vertex_count - p.first_vertex)
                continue;
            glm::vec3 centre(0.0f);
            glm::vec2 uv(0.0f);
            for (std::uint32_t k = 0; k < p.vertex_count; ++k) {
                const map::Vertex& v = map.vertices[p.first_vertex + k];
                centre += v.position;
                uv += v.lightmap_uv;
            }
            const float n = float(p.vertex_count);
            // The cell and all later distances are in world metres, so the centroid is converted
            // before it is used as a key.
            centre = to_world(centre / n);
            uv /= n;
            glm::vec3 colour = sample_lightmap(pages, p.lightmap, uv);
            for (std::uint32_t k = 0; k < 3; ++k)
                colour += sample_lightmap(pages, p.lightmap,
                                          map.vertices[p.first_vertex + k].lightmap_uv);
            colour /= 4.0f;
            out.cells[cell_key(centre)].push_back({centre, colour});
            // Each polygon counts once in the mean, whatever its area.
            sum += colour;
            ++count;
        }
    }
    out.mean = count > 0 ? sum / float(count) : glm::vec3(0.5f);
    index_probes(out);
    return out;
}

// Flattens the hash map into one array of samples with start offsets, so that a look-up reads
// neighbouring cells as continuous runs without hashing.
void index_probes(Probes& probes) {
    ProbeGrid& g = probes.grid;
    // Cleared first, so each early return leaves an empty grid and sample_probes goes back to the
    // hash map.
    g = {};
    if (probes.cells.empty()) return;
    CellKey lo = probes.cells.begin()->first, hi = lo;
    std::size_t total = 0;
    for (const auto& [key, samples] : probes.cells) {
        lo = {std::min(lo.i, key.i), std::min(lo.j, key.j), std::min(lo.k, key.k)};
        hi = {std::max(hi.i, key.i), std::max(hi.j, key.j), std::max(hi.k, key.k)};
        total += samples.size();
    }
    // Widened to 64 bits before subtracting, since saturated keys can lie almost 2^32 apart.
    const std::int64_t nx = std::int64_t{hi.i} - lo.i + 1, ny = std::int64_t{hi.j} - lo.j + 1,
                       nz = std::int64_t{hi.k} - lo.k + 1;
    // Up to four million cells (a map 6 km across at one floor); beyond, the look-up uses the map.
    constexpr std::int64_t max_cells = std::int64_t{1} << 22;
    // The order matters: each side is limited before it enters a product, so nx * ny and then the
    // triple product stay at or below 2^44 and cannot overflow. The total is limited because the
    // offsets are 32 bits wide.
    if (nx > max_cells || ny > max_cells || nz > max_cells || nx * ny > max_cells ||
        nx * ny * nz > max_cells || total >= std::numeric_limits<std::uint32_t>::max())
        return;
    // Points at the lists in the map instead of copying them; cells without samples stay null. The
    // map is not changed while these pointers are in use.
    std::vector<const std::vector<ProbeSample>*> at(std::size_t(nx * ny * nz), nullptr);
    for (const auto& [key, samples] : probes.cells)
        at[std::size_t(((key.i - lo.i) * ny + (key.j - lo.j)) * nz + (key.k - lo.k))] = &samples;
    g.lo = lo;
    g.nx = nx;
    g.ny = ny;
    g.nz = nz;
    g.first.reserve(at.size() + 1);
    g.samples.reserve(total);
    // Each cell stores where its samples start, and an empty cell repeats the next start. Cells
    // with 2, 0 and 3 samples give 0, 2, 2 and, with the closing entry below, 5.
    for (const std::vector<ProbeSample>* samples : at) {
        g.first.push_back(std::uint32_t(g.samples.size()));
        if (samples) g.samples.insert(g.samples.end(), samples->begin(), samples->end());
    }
    // The closing entry lets the last cell find its end the same way as the others.
    g.first.push_back(std::uint32_t(g.samples.size()));
}

// Gathers the weighted samples either from the grid or from the hash map, through the same add,
// then normalises and brightens the result.
glm::vec3 sample_probes(const Probes& probes, glm::vec3 p) {
    const CellKey c = cell_key(p);
    glm::vec3 colour(0.0f);
    float weight = 0.0f;
    const auto add = [&](std::span<const ProbeSample> samples) {
        for (const ProbeSample& s : samples) {
            // 4 m away or more a sample weighs nothing: its zero is not added (the colours are
            // finite). The distance is the length's own square root of the same sum.
            const glm::vec3 v = s.position - p;
            const float d2 = glm::dot(v, v);
            if (d2 >= 16.0f) continue;
            // At 2 m w is 0.5, so the sample counts with 0.25. With 0 as the first argument, max
            // also turns a NaN distance into weight 0.
            const float w = std::max(0.0f, 1.0f - 0.25f * std::sqrt(d2));
            colour += w * w * s.colour;
            weight += w * w;
        }
    };
    const ProbeGrid& g = probes.grid;
    // An empty grid fails on the size, since even zero cells would need one offset; that also
    // guarantees that back() has an element to read.
    const bool gridded = g.first.size() == std::size_t(g.nx * g.ny * g.nz) + 1 && g.nx > 0 &&
                         g.first.back() == g.samples.size();
    if (gridded) {
        // The 27 cells clipped to the grid's box (which holds no key past the saturated ends);
        // the cells of one (x, y) follow each other in `samples`, so each row is one run, read
        // in the order the cells would be one by one.
        const auto clip = [](std::int32_t key, std::int32_t lo, std::int64_t n) {
            // With n = 5, a key at 2 gives 1 to 3, one at -1 gives 0 to 0, and one at -2 gives 0
            // to -1, an empty range.
            const std::int64_t at = std::int64_t{key} - lo;
            return std::pair(std::max<std::int64_t>(at - 1, 0),
                             std::min<std::int64_t>(at + 1, n - 1));
        };
        const auto [x0, x1] = clip(c.i, g.lo.i, g.nx);
        const auto [y0, y1] = clip(c.j, g.lo.j, g.ny);
        const auto [z0, z1] = clip(c.k, g.lo.k, g.nz);
        // The x and y loops skip an empty range by themselves, but z is used directly as an index,
        // and a position far outside the box would read beyond the offsets.
        if (z0 <= z1)
            for (std::int64_t x = x0; x <= x1; ++x)
                for (std::int64_t y = y0; y <= y1; ++y) {
                    const std::size_t row = std::size_t((x * g.ny + y) * g.nz);
                    // The run ends where the cell after z1 starts; for the last cell of the grid
                    // that is the closing entry.
                    const std::uint32_t from = g.first[row + std::size_t(z0)],
                                        to = g.first[row + std::size_t(z1) + 1];
                    add(std::span(g.samples).subspan(from, to - from));
                }
    } else {
        // A cell at the saturated ends has neighbours on one side only.
        for (int a = -1; a <= 1; ++a)
            for (int b = -1; b <= 1; ++b)
                for (int d = -1; d <= 1; ++d) {
                    // Computed in 64 bits, because adding 1 to a saturated int32 key would
                    // overflow.
                    const std::int64_t i = std::int64_t{c.i} + a, j = std::int64_t{c.j} + b,
                                       k = std::int64_t{c.k} + d;
                    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min(),
                                           high = std::numeric_limits<std::int32_t>::max();
                    if (i < low || i > high || j < low || j > high || k < low || k > high) continue;
                    auto it = probes.cells.find(
                        CellKey{std::int32_t(i), std::int32_t(j), std::int32_t(k)});
                    if (it != probes.cells.end()) add(it->second);
                }
    }
    // Too little weight makes the quotient depend on one remote sample, so the map's mean takes
    // over. A lone sample passes 0.05 up to about 3.1 m.
    const glm::vec3 base = weight > 0.05f ? colour / weight : probes.mean;
    // The floor of 0.04 becomes about 0.14 after the power, so characters in black areas keep some
    // light.
    return glm::pow(glm::max(base, glm::vec3(0.04f)), glm::vec3(0.6f));
}

void probes(engine::Res<level::Level> level, engine::Commands commands) {
    commands.insert_resource(make_probes(level->map));
}

void follow_level(engine::OptRes<level::Level> level, engine::OptRes<Probes> built,
                  engine::Commands commands) {
    // Compares the level's change tick with the tick at which the probes were added, so a frame
    // without a level change costs no more than this test. A rebuild decodes all lightmap pages
    // again.
    if (!level || !built || !engine::tick_newer(level.changed_at(), built.added_at())) return;
    commands.insert_resource(make_probes(level->map));
}

// Moves and recolours the lights that have a character, removes those whose character is gone,
// then spawns lights for characters that have none.
void fills(engine::OptRes<profile::Profile> profile, engine::OptRes<Probes> probes,
           engine::Res<engine::Time<>> time,
           engine::Query<const engine::Transform&, engine::With<engine::render::Camera3d>> cameras,
           engine::Query<engine::Entity, const engine::GlobalTransform&, engine::With<game::Motor>>
               characters,
           engine::Query<engine::Entity, engine::Transform&, engine::render::PointLight&, Fill&,
                         engine::Without<engine::render::Camera3d>>
               lights,
           engine::Local<std::vector<engine::Entity>> served, engine::Commands commands) {
    const float s = graphics_of(profile.get()).light_actors;
    auto camera = cameras.single();
    // The camera is required because each light stands on the camera's side of its character.
    if (!probes || !(s > 0.0f) || !camera) {
        for (auto [e, t, l, f] : lights) commands.entity(e).despawn();
        return;
    }
    const glm::vec3 c = camera->translation;
    // Share of the way to the new colour in this frame. The exponential makes the smoothing
    // independent of the frame rate: 0.25 s covers 63 percent, in one step or in many.
    const float k = 1.0f - std::exp(-4.0f * time->delta_secs());

    served->clear();
    for (auto [e, t, light, fill] : lights) {
        auto target = characters.get(fill.get().target);
        if (!target) {
            commands.entity(e).despawn();
            continue;
        }
        served->push_back(fill.get().target);
        const glm::vec3 at = std::get<1>(*target).translation();
        glm::vec3 h(c.x - at.x, 0.0f, c.z - at.z);
        const float len = glm::length(h);
        // A camera straight above or below leaves no horizontal direction; the light then stands
        // directly over the character.
        h = len > 0.0f && std::isfinite(len) ? h / len : glm::vec3(0.0f);
        t->translation = {at.x + 1.2f * h.x, at.y + 1.9f, at.z + 1.2f * h.z};
        // Sampled 1 m above the origin, around the body, rather than at the light itself.
        const glm::vec3 p = sample_probes(*probes, {at.x, at.y + 1.0f, at.z});
        // Blends from the colour kept in Fill, so a character crossing into another cell, or a
        // rebuilt set of probes, changes the light gradually.
        fill->colour = (1.0f - k) * fill.get().colour + k * p;
        light->color = fill.get().colour;
        light->intensity = 150000.0f * s;
    }
    // Sorted for the binary search in the loop below.
    std::sort(served->begin(), served->end());
    for (auto [e, g] : characters) {
        if (std::binary_search(served->begin(), served->end(), e)) continue;
        const glm::vec3 at = g.translation();
        const glm::vec3 p = sample_probes(*probes, at + glm::vec3(0, 1, 0));
        engine::render::PointLight light;
        // Starts at the full probe colour instead of fading in from black. The colour is already
        // linear, so it needs no sRGB conversion.
        light.color = p;
        light.intensity = 150000.0f * s;
        light.range = 4.5f;
        light.radius = 0.0f;
        light.shadows_enabled = false;
        // The map already has its light baked in, so the fill is kept off lightmapped meshes,
        // unlike the flashes.
        light.affects_lightmapped_meshes = false;
        // Placed straight above the character; the next run finds the light in its query and moves
        // it towards the camera.
        commands.spawn(Fill{e, p}, light,
                       engine::Transform::from_translation(at + glm::vec3(0, 1.9f, 0)));
    }
}

}  // namespace vorl::light
