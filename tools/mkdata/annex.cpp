// The sample map "annex": a 12 x 12 m walled room with a few crates and a raised corner, no
// lightmaps. It ships with its navigation cache, so a match there reads the graph instead of
// building it. Centimetres, Z up; its textures are the arena's, found by file name.
#include <cstdio>
#include <string>

#include <glm/geometric.hpp>

#include "map_bake.hpp"
#include "mkdata.hpp"

namespace {

using mkdata::maps::Builder;

void build_annex(mkdata::Tree& tree) {
    Builder b;
    const auto ground =
        b.material({.name = "annex_ground_mt_con", .diffuse_map = "plaza_stone.bmp"});
    const auto brick = b.material({.name = "annex_wall", .diffuse_map = "wall_brick.png"});
    const auto crate = b.material({.name = "annex_crate_mt_wod", .diffuse_map = "crate_wood.jpg"});
    const auto metal = b.material({.name = "annex_deck_mt_met", .diffuse_map = "metal_plate.jpg"});

    b.floor(ground, -600, -600, 600, 600, 0, 600, 300);
    b.box(brick, brick, {-700, -700, 0}, {700, -600, 400}, 200);
    b.box(brick, brick, {-700, 600, 0}, {700, 700, 400}, 200);
    b.box(brick, brick, {-700, -600, 0}, {-600, 600, 400}, 200);
    b.box(brick, brick, {600, -600, 0}, {700, 600, 400}, 200);
    // A corner deck 1 m up, and crates of 0.5 and 1 m.
    b.box(brick, metal, {300, 300, 0}, {600, 600, 100}, 200);
    b.box(crate, crate, {-300, -100, 0}, {-200, 0, 50}, 100);
    b.box(crate, crate, {-100, -350, 0}, {0, -250, 100}, 100);
    b.box(crate, crate, {100, -100, 0}, {200, 0, 100}, 100);

    const float starts[][2] = {{-400, -400}, {400, -400}, {-400, 400}};
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "spawn_solo_%02d", i + 1);
        const glm::vec3 at{starts[i][0], starts[i][1], 0.0f};
        b.map.dummies.push_back({name, at, glm::normalize(glm::vec3(-at.x, -at.y, 0.0f))});
    }
    b.map.objects = {"arena_sky.elu"};

    const std::string folder = "maps/annex/";
    tree.add(folder + "annex.kt", vorl::map::write_kt(b.map));
    const std::string xml = vorl::map::write_map_xml(b.map);
    tree.add(folder + "annex.kt.xml", mkdata::Bytes(xml.begin(), xml.end()));
    tree.add(folder + "annex.kt.col", mkdata::maps::collision_file(b));
}

// After "maps", before "navcache", which reads its files.
const mkdata::Register registration("maps_annex", build_annex);

}  // namespace
