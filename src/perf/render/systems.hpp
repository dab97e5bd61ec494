#pragma once
// The render probes' own room (tests include this header).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/diagnostics.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "game/game.hpp"
#include "level/map_material.hpp"
#include "perf/render/render.hpp"

namespace vorl::perf::render {

using engine::render::StandardMaterial;

// The boundary k (0 to 12) of a rendered frame: before phase k, after phase k - 1.
void stamp(const Stamps& stamps, std::size_t k);

struct Counters {
    std::uint64_t material_changes = 0, mesh_changes = 0, frames = 0, map_material_changes = 0;
};
using MaterialChanges = std::unordered_map<std::uint64_t, std::uint64_t>;

void summary(
    engine::MessageReader<engine::AppExit> exits,
    engine::MessageReader<engine::AssetEvent<StandardMaterial>> materials,
    engine::MessageReader<engine::AssetEvent<engine::render::Mesh>> meshes,
    engine::MessageReader<engine::AssetEvent<level::MapMaterial>> map_materials,
    engine::Local<Counters> counters, engine::Local<MaterialChanges> changed,
    engine::Query<engine::Entity, const engine::render::MeshMaterial3d<StandardMaterial>&> users,
    engine::Query<const engine::Name&> names, engine::OptRes<engine::DiagnosticsStore> diagnostics,
    engine::Query<const engine::Parent&> parents, engine::Res<Stamps> stamps);

// The report's blocks, each a list of lines.
std::string asset_line(const Counters& c);
std::vector<std::string> gpu_lines(const engine::DiagnosticsStore& store);
std::string schedule_line(const StampRecord& record);  // empty with 90 frames or fewer

// A chain of at most 6 names, entity first: "flag < pole < arena".
std::string name_chain(engine::Entity e, engine::Query<const engine::Name&>& names,
                       engine::Query<const engine::Parent&>& parents);

struct ChurnCounters {
    std::uint64_t transforms = 0, visibility = 0, nodes = 0, texts = 0, backgrounds = 0, frames = 0;
};
void churn(engine::MessageReader<engine::AppExit> exits, engine::Local<ChurnCounters> counters,
           engine::Query<engine::Entity, engine::Changed<engine::Transform>> transforms,
           engine::Query<engine::Entity, engine::Changed<engine::Visibility>> visibility,
           engine::Query<engine::Entity, engine::Changed<engine::ui::Node>> nodes,
           engine::Query<engine::Entity, engine::Changed<engine::ui::Text>> texts,
           engine::Query<engine::Entity, engine::Changed<engine::ui::BackgroundColor>> backgrounds,
           engine::Query<const engine::Name&> names, engine::Query<const engine::Parent&> parents);

void scene(
    engine::MessageReader<engine::AppExit> exits,
    engine::Query<engine::Entity, const engine::render::Mesh3d&> meshes,
    engine::Query<engine::Entity, const engine::render::Mesh3d&, engine::With<game::MapEntity>>
        level_meshes,
    engine::Query<const engine::InheritedVisibility&> visibility,
    engine::Query<const engine::Name&> names, engine::Query<const engine::Parent&> parents,
    engine::Query<engine::Entity, const engine::ui::Node&> ui_nodes,
    engine::Query<const engine::render::MeshMaterial3d<StandardMaterial>&> materials,
    engine::Query<engine::Entity> entities);

// A name without its trailing run of digits and "_": "Barrel_01" gives "Barrel".
std::string base_name(std::string_view name);
// The first `limit` pairs as texts "name=count".
std::vector<std::string> format_count(
    const std::vector<std::pair<std::string, std::uint64_t>>& counts, std::size_t limit);
// The roots of the entities (base names, "-" without a name), largest count first.
std::string root_breakdown(const std::vector<engine::Entity>& entities, std::size_t limit,
                           engine::Query<const engine::Name&>& names,
                           engine::Query<const engine::Parent&>& parents);

}  // namespace vorl::perf::render
