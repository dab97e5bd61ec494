// Scene and change statistics: how many components change per frame, and what the scene holds
// at exit, both with the hierarchy roots that contribute most.
#include <algorithm>
#include <set>
#include <unordered_map>

#include "perf/render/systems.hpp"
#include "perf/systems.hpp"

namespace vorl::perf::render {

using namespace engine;

// Strips trailing digits and underscores so that numbered copies count as one: "Crate_012" gives
// "Crate", while "Wall2b" stays whole because its last character is a letter. A name made only of
// such characters gives an empty string.
std::string base_name(std::string_view name) {
    std::size_t end = name.size();
    while (end > 0 && ((name[end - 1] >= '0' && name[end - 1] <= '9') || name[end - 1] == '_'))
        --end;
    return std::string(name.substr(0, end));
}

// Keeps the first `limit` entries in the order given, so the caller must sort them first.
std::vector<std::string> format_count(
    const std::vector<std::pair<std::string, std::uint64_t>>& counts, std::size_t limit) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < counts.size() && i < limit; ++i)
        out.push_back(counts[i].first + "=" + std::to_string(counts[i].second));
    return out;
}

// Climbs from each entity to the ancestor that has no parent and tallies by that root's base name,
// largest first. Three entities under "Crate_1" and four under "Crate_2" give "Crate=7". Unnamed
// roots are counted together as "-", and an entity without a parent is its own root.
std::string root_breakdown(const std::vector<Entity>& entities, std::size_t limit,
                           Query<const Name&>& names, Query<const Parent&>& parents) {
    std::unordered_map<std::string, std::uint64_t> tally;
    for (Entity e : entities) {
        Entity root = e;
        while (auto parent = parents.get(root)) root = parent->entity;
        auto name = names.get(root);
        ++tally[name ? base_name(name->value) : "-"];
    }
    std::vector<std::pair<std::string, std::uint64_t>> sorted(tally.begin(), tally.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string out;
    for (const std::string& item : format_count(sorted, limit)) {
        if (!out.empty()) out += ' ';
        out += item;
    }
    return out;
}

// Adds up the changed components on every run, and on exit divides by the number of runs. The
// counting has to stay ahead of the exit check, or the averages would cover the last frame alone.
void churn(MessageReader<AppExit> exits, Local<ChurnCounters> counters,
           Query<Entity, Changed<Transform>> transforms,
           Query<Entity, Changed<Visibility>> visibility, Query<Entity, Changed<ui::Node>> nodes,
           Query<Entity, Changed<ui::Text>> texts,
           Query<Entity, Changed<ui::BackgroundColor>> backgrounds, Query<const Name&> names,
           Query<const Parent&> parents) {
    ChurnCounters& c = *counters;
    c.transforms += transforms.count();
    c.visibility += visibility.count();
    c.nodes += nodes.count();
    c.texts += texts.count();
    c.backgrounds += backgrounds.count();
    ++c.frames;
    if (exits.is_empty()) return;
    exits.clear();
    // frames was raised above in this same run, so the divisor is at least 1.
    auto avg = [&](std::uint64_t n) { return fixed(float(n) / float(c.frames), 1); };
    report_line(str("[perf] changed per frame: Transform=", avg(c.transforms),
                    " Visibility=", avg(c.visibility), " ui Node=", avg(c.nodes),
                    " Text=", avg(c.texts), " BackgroundColor=", avg(c.backgrounds)));
    std::vector<Entity> changed;
    // The query holds this run's changes only, so the breakdown by root describes the exit frame
    // and not the whole session.
    for (Entity e : transforms) changed.push_back(e);
    report_line("[perf] Transform changed in the last frame by root: " +
                root_breakdown(changed, 10, names, parents));
}

// Does its counting only in a frame with an exit message, so in other frames it costs no more than
// that check. The level figures are the subset of mesh entities that also carry game::MapEntity.
void scene(MessageReader<AppExit> exits, Query<Entity, const engine::render::Mesh3d&> meshes,
           Query<Entity, const engine::render::Mesh3d&, With<game::MapEntity>> level_meshes,
           Query<const InheritedVisibility&> visibility, Query<const Name&> names,
           Query<const Parent&> parents, Query<Entity, const ui::Node&> ui_nodes,
           Query<const engine::render::MeshMaterial3d<StandardMaterial>&> materials,
           Query<Entity> entities) {
    if (exits.is_empty()) return;
    exits.clear();
    // Visible: shown after its ancestors are taken into account (no camera culls here).
    auto shown = [&](Entity e) {
        auto v = visibility.get(e);
        // An entity without InheritedVisibility counts as shown, since nothing says that it is
        // hidden.
        return !v || v->visible;
    };
    std::vector<Entity> with_mesh;
    // Sets of ids, so a mesh or material shared by many entities is counted once: ten crates with
    // one mesh add 10 to mesh3d and 1 to unique_meshes.
    std::set<std::uint64_t> unique_meshes, used_materials;
    std::size_t visible = 0;
    for (auto [e, mesh] : meshes) {
        with_mesh.push_back(e);
        unique_meshes.insert(mesh.mesh.id().value);
        visible += shown(e);
    }
    std::size_t level = 0, level_visible = 0;
    for (auto [e, mesh] : level_meshes) {
        (void)mesh;
        ++level;
        level_visible += shown(e);
    }
    // Counts materials that some entity refers to, not those that are merely loaded.
    for (const auto& m : materials) used_materials.insert(m.material.id().value);
    report_line(str("[perf] scene: entities=", entities.count(), " mesh3d=", with_mesh.size(),
                    " visible=", visible, " level_meshes=", level, " (visible ", level_visible,
                    ") unique_meshes=", unique_meshes.size(),
                    " std_materials_used=", used_materials.size(), " ui_nodes=", ui_nodes.count()));
    report_line("[perf] mesh entities by root: " + root_breakdown(with_mesh, 14, names, parents));
}

}  // namespace vorl::perf::render
