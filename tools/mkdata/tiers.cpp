// The sample map "tiers": a 24 x 24 m walled court built for the navigation graph's cases. Open
// floor, steps of 0.6 and 0.8 m, a terrace to drop from, a walkway over the floor on a ramp, two
// canopies whose ceilings stand 1.7 and 1.8 m above the floor, and a 5 m tower 2.5 m from the
// north wall that only a kick off the wall reaches. Centimetres, Z up. Its textures are the
// arena's, found by file name.
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

#include <glm/geometric.hpp>

#include "map_bake.hpp"
#include "mkdata.hpp"

namespace {

using mkdata::maps::Builder;

void build_tiers(mkdata::Tree& tree) {
    Builder b;
    const auto ground =
        b.material({.name = "tiers_ground_mt_con", .diffuse_map = "ground_tiles.bmp"});
    const auto brick = b.material({.name = "tiers_wall", .diffuse_map = "wall_brick.png"});
    const auto stone = b.material({.name = "tiers_stone", .diffuse_map = "plaza_stone.bmp"});
    const auto metal = b.material({.name = "tiers_metal_mt_met", .diffuse_map = "metal_plate.jpg"});
    const auto wood = b.material({.name = "tiers_crate_mt_wod", .diffuse_map = "crate_wood.jpg"});

    b.floor(ground, -1200, -1200, 1200, 1200, 0, 400, 200);
    // Outer walls, 8 m high.
    b.box(brick, brick, {-1300, -1300, 0}, {1300, -1200, 800}, 200);
    b.box(brick, brick, {-1300, 1200, 0}, {1300, 1300, 800}, 200);
    b.box(brick, brick, {-1300, -1200, 0}, {-1200, 1200, 800}, 200);
    b.box(brick, brick, {1200, -1200, 0}, {1300, 1200, 800}, 200);

    // The tower: 5 m is more than a run up its sides climbs, and the north wall stands 2.5 m
    // behind it to kick off.
    b.box(brick, metal, {-300, 650, 0}, {300, 950, 500}, 200);

    // Steps of 0.6 and 0.8 m: too high to walk up, low enough to jump.
    b.box(stone, stone, {400, -800, 0}, {600, -600, 60}, 100);
    b.box(stone, stone, {800, -800, 0}, {1000, -600, 80}, 100);

    // A 1.5 m terrace along the west wall, to drop from.
    b.box(stone, stone, {-1200, -400, 0}, {-900, 400, 150}, 200);

    // A walkway 2.2 m over the floor, reached by a ramp from the east; far enough from the outer
    // walls that no climb from it reaches their tops.
    b.box(wood, wood, {-700, -400, 200}, {100, -200, 220}, 150, true);
    {
        const glm::vec3 lo{700, -400, 0}, hi{100, -400, 220}, hi2{100, -200, 220},
            lo2{700, -200, 0};
        b.polygon(metal, {lo2, hi2, hi, lo}, 200);
        b.polygon(brick, {lo, hi, {100, -400, 0}}, 200);
        b.polygon(brick, {lo2, {100, -200, 0}, hi2}, 200);
    }

    // Two canopies on posts, their ceilings 1.7 m and 1.8 m above the floor: a character fits
    // only under the higher one.
    for (const auto& [y0, y1, under] :
         {std::tuple{100.0f, 500.0f, 170.0f}, std::tuple{600.0f, 1000.0f, 180.0f}}) {
        b.box(wood, wood, {700, y0, under}, {1000, y1, under + 20}, 150, true);
        for (const float x : {700.0f, 980.0f})
            for (const float y : {y0, y1 - 20})
                b.box(wood, wood, {x, y, 0}, {x + 20, y + 20, under}, 100);
    }

    mkdata::maps::Lighting light;
    light.sun_towards = glm::normalize(glm::vec3(0.4f, -0.5f, 0.77f));
    light.sun_colour = {1.2f, 1.1f, 0.95f};
    light.sky_colour = {0.42f, 0.47f, 0.58f};
    light.texel = 20.0f;
    light.page_size = 256;
    light.lights = {{"lamp_tower", {0, 1075, 600}, {1.0f, 0.7f, 0.4f}, 1.3f, 900},
                    {"lamp_walkway", {-300, -300, 450}, {0.5f, 0.7f, 1.0f}, 1.1f, 800}};
    mkdata::maps::bake_lightmaps(b, light);

    const float starts[][2] = {{-500, 100}, {500, 300}, {-600, 600}, {200, -800}};
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "spawn_solo_%02d", i + 1);
        const glm::vec3 at{starts[i][0], starts[i][1], 0.0f};
        b.map.dummies.push_back({name, at, glm::normalize(glm::vec3(-at.x, -at.y, 0.0f))});
    }
    b.map.objects = {"arena_sky.elu"};

    const std::string folder = "maps/tiers/";
    tree.add(folder + "tiers.kt", vorl::map::write_kt(b.map));
    tree.add(folder + "tiers.kt.lm", vorl::map::write_lm(b.map));
    const std::string xml = vorl::map::write_map_xml(b.map, mkdata::maps::lights_xml(light));
    tree.add(folder + "tiers.kt.xml", mkdata::Bytes(xml.begin(), xml.end()));
    tree.add(folder + "tiers.kt.col", mkdata::maps::collision_file(b));
}

// After "maps".
const mkdata::Register registration("maps_tiers", build_tiers);

}  // namespace
