// The render probes: a stamp at each boundary of the renderer's phases, and the report of asset
// changes, GPU pass times, modified materials and phase times at exit.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "perf/render/systems.hpp"
#include "perf/systems.hpp"

namespace vorl::perf::render {

using namespace engine;
using engine::render::RenderSet;

// Takes the time since the previous boundary as the duration of phase k - 1, so the stamps must
// run in order from 0 to 12. The clock is read before the lock is taken, which keeps a wait for
// the lock out of the phase that just ended.
void stamp(const Stamps& stamps, std::size_t k) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(stamps.shared->lock);
    StampRecord& r = stamps.shared->record;
    // Boundary 0 only starts the frame: old durations are cleared, and the time since the previous
    // frame's last boundary is counted to no phase.
    if (k == 0) {
        r.current.fill(0.0f);
        r.last = now;
        return;
    }
    if (r.last) r.current[k - 1] = ms_between(*r.last, now);
    r.last = now;
    // The last boundary completes the frame. Slot 12 holds the sum of the twelve durations, so a
    // row of frames can be read by column, total included.
    if (k == 12) {
        std::array<float, 13> frame{};
        for (std::size_t i = 0; i < 12; ++i) {
            frame[i] = r.current[i];
            frame[12] += r.current[i];
        }
        r.frames.push_back(frame);
    }
}

std::string asset_line(const Counters& c) {
    // At least 1, so that counters without a frame do not divide by zero.
    const float frames = float(std::max<std::uint64_t>(c.frames, 1));
    return str("[perf] asset Modified events per frame: StandardMaterial=",
               fixed(float(c.material_changes) / frames, 2),
               " Mesh=", fixed(float(c.mesh_changes) / frames, 2),
               " MapMaterial=", fixed(float(c.map_material_changes) / frames, 2));
}

// Averages each series whose path ends in "elapsed_gpu" and lists the eight slowest. The sum in
// the heading also takes in top-level passes that fall outside those eight.
std::vector<std::string> gpu_lines(const DiagnosticsStore& store) {
    std::vector<std::pair<double, const DiagnosticsStore::Series*>> passes;
    double top = 0.0;
    for (const auto& s : store.series) {
        if (!s.path.ends_with("elapsed_gpu") || s.history.empty()) continue;
        // Two slashes mark a top-level pass: "a/b/elapsed_gpu" is added to the sum, while
        // "a/b/c/elapsed_gpu" is listed but not added.
        passes.emplace_back(s.mean(), &s);
        if (std::count(s.path.begin(), s.path.end(), '/') == 2) top += s.mean();
    }
    if (passes.empty()) return {};
    std::stable_sort(passes.begin(), passes.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out{
        str("[perf] gpu passes (avg ms, top-level sum ", fixed(top, 3), "):")};
    for (std::size_t i = 0; i < passes.size() && i < 8; ++i)
        out.push_back(str("[perf]   ", fixed(passes[i].first, 3), " ", passes[i].second->path));
    return out;
}

std::string schedule_line(const StampRecord& record) {
    // The first 90 frames are left out of the percentiles. A record of 90 frames or fewer gives an
    // empty line, which the caller does not print; with 100 frames, the last 10 are used.
    constexpr std::size_t kLoad = 90;
    if (record.frames.size() <= kLoad) return {};
    auto column = [&](std::size_t c) {
        std::vector<float> v;
        for (std::size_t i = kLoad; i < record.frames.size(); ++i) v.push_back(record.frames[i][c]);
        return v;
    };
    // Each column gets its own percentiles, so the phases' values need not add up to the total's:
    // their slowest frames can be different ones.
    std::string line = "[perf] render schedule p50/p99 ms: total=" + p50_p99(column(12));
    for (std::size_t p = 0; p < kPhases.size(); ++p)
        line += str(" ", kPhases[p], "=", p50_p99(column(p)));
    return line;
}

// Joins names from the entity up towards its root, as in "Lid < Crate < Level", with "-" for an
// unnamed one. It stops at an entity without a parent, at a null parent or after six names, which
// also bounds the walk.
std::string name_chain(Entity e, Query<const Name&>& names, Query<const Parent&>& parents) {
    std::string chain;
    std::size_t count = 0;
    for (Entity at = e; !at.is_null() && count < 6; ++count) {
        if (count) chain += " < ";
        auto name = names.get(at);
        chain += name ? name->value : "-";
        auto parent = parents.get(at);
        if (!parent) break;
        at = parent->entity;
    }
    return chain;
}

// Runs every frame to gather modified events in its Local counters, and reports only in a frame
// with an exit message. The events are read before that check, so the exit frame's own changes are
// in the totals.
void summary(MessageReader<AppExit> exits, MessageReader<AssetEvent<StandardMaterial>> materials,
             MessageReader<AssetEvent<engine::render::Mesh>> meshes,
             MessageReader<AssetEvent<level::MapMaterial>> map_materials, Local<Counters> counters,
             Local<MaterialChanges> changed,
             Query<Entity, const engine::render::MeshMaterial3d<StandardMaterial>&> users,
             Query<const Name&> names, OptRes<DiagnosticsStore> diagnostics,
             Query<const Parent&> parents, Res<Stamps> stamps) {
    for (const AssetEvent<StandardMaterial>& e : materials.read()) {
        if (e.kind != AssetEventKind::Modified) continue;
        ++(*changed)[e.id.value];
        ++counters->material_changes;
    }
    for (const auto& e : map_materials.read())
        counters->map_material_changes += e.get().kind == AssetEventKind::Modified;
    for (const auto& e : meshes.read())
        counters->mesh_changes += e.get().kind == AssetEventKind::Modified;
    ++counters->frames;
    if (exits.is_empty()) return;
    // Consuming the message keeps a later run from reporting again for the same exit.
    exits.clear();

    report_line(asset_line(*counters));
    if (diagnostics)
        for (const std::string& line : gpu_lines(*diagnostics)) report_line(line);

    // Modified materials by the chain of names of an entity that uses them.
    std::unordered_map<std::uint64_t, Entity> user_of;
    // One entity stands for each material: where several use it, the last one visited supplies the
    // chain.
    for (auto [e, link] : users) user_of[link.material.id().value] = e;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> chains;  // total, materials
    std::vector<std::string> order;
    // Materials with the same chain are merged, so copies of one kind of object share a line. Two
    // materials modified 3 and 5 times are reported as 2 materials modified 8x total. Those that
    // no entity uses any more share an empty chain.
    for (const auto& [id, count] : *changed) {
        auto user = user_of.find(id);
        const std::string chain =
            user == user_of.end() ? std::string() : name_chain(user->second, names, parents);
        auto [it, added] = chains.try_emplace(chain, 0, 0);
        // Each chain enters order once, when first met; the map itself is sorted by name and
        // cannot be ranked by total.
        if (added) order.push_back(chain);
        it->second.first += count;
        it->second.second += 1;
    }
    std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
        return chains[a].first > chains[b].first;
    });
    for (std::size_t i = 0; i < order.size() && i < 12; ++i) {
        const auto& [total, count] = chains[order[i]];
        report_line(str("[perf]   ", count, " materials modified ", total, "x total: ", order[i]));
    }

    // The stamps write the record under this same lock, so it is held while the percentiles are
    // worked out.
    std::lock_guard lock(stamps->shared->lock);
    if (std::string line = schedule_line(stamps->shared->record); !line.empty()) report_line(line);
}

void build(App& app) {
    World& world = app.world();
    const auto* state = world.resource<engine::render::RenderState>();
    // Without a renderer or its schedule there are no phases to time, and neither the stamps nor
    // the reports are installed.
    if (!state || !state->renderer || !world.schedules().contains(engine::render::RenderSchedule{}))
        return;
    // Copies of Stamps share one record through their pointer, so stamp can write to it even from
    // a const resource.
    const Stamps stamps;
    // The renderer's phases run in the main world's frame here, so one resource serves both.
    world.insert_resource(stamps);
    Schedule& frame = world.schedules().entry(engine::render::RenderSchedule{});
    // Stamp k after phase k - 1 and before phase k: stamps and phases alternate.
    for (std::size_t k = 0; k <= 12; ++k) {
        // k is captured by value, as the system runs long after this loop has ended.
        SystemConfigs c([k](Res<Stamps> s) { stamp(*s, k); });
        // The two ends have a neighbour on one side only. Boundary 5, for example, runs after
        // phase 4 and before phase 5, which makes the time between stamps 4 and 5 that of phase 4.
        if (k == 0)
            frame.add_systems(std::move(c).before(RenderSet(k)));
        else if (k == 12)
            frame.add_systems(std::move(c).after(RenderSet(k - 1)));
        else
            frame.add_systems(std::move(c).after(RenderSet(k - 1)).before(RenderSet(k)));
    }
    // GPU timing is switched on only on request. The store is created here as well; summary takes
    // it as optional and leaves out the GPU lines when there is none.
    if (std::getenv("VORL_GPUTIME")) {
        auto* rs = world.resource_mut<engine::render::RenderState>();
        rs->gpu_timing = true;
        rs->renderer->set_gpu_timing(true);
        world.init_resource<DiagnosticsStore>();
    }
    app.add_systems(Last, systems(SystemConfigs(&summary).after(Summary{}), &scene, &churn)
                              .after(engine::render::RenderSystems{}));
}

}  // namespace vorl::perf::render
