// Content module: the blitzkrieg map "blitzkrieg", a field of 80 x 40 m between two bases. Blue
// holds the west (negative x), red the east; each base has its radar at the back, a guardian in
// front of it, three barricades across the field and two soldier posts. The routes run from one
// radar to the other, blue's north of the middle and red's south of it; two honour crates stand
// on the middle line. Low walls give cover on the way. Centimetres, Z up; the textures are the
// arena's, found by file name.
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/trigonometric.hpp>

#include "map_bake.hpp"
#include "mkdata.hpp"

namespace {

using mkdata::maps::Builder;

glm::vec3 facing(float degrees) {  // 0 is +y, 90 is +x
    const float r = glm::radians(degrees);
    return {std::sin(r), std::cos(r), 0.0f};
}

std::string numbered(const char* stem, int n) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%02d", stem, n);
    return name;
}

void build_blitz_map(mkdata::Tree& tree) {
    Builder b;
    const auto ground =
        b.material({.name = "blitz_ground_mt_con", .diffuse_map = "ground_tiles.bmp"});
    const auto stone = b.material({.name = "blitz_plaza", .diffuse_map = "plaza_stone.bmp"});
    const auto brick = b.material({.name = "blitz_wall", .diffuse_map = "wall_brick.png"});
    const auto crate = b.material({.name = "blitz_crate_mt_wod", .diffuse_map = "crate_wood.jpg"});

    // The field, the two base yards a little higher, the walls all round.
    b.floor(ground, -3000, -2000, 3000, 2000, 0, 500, 300);
    b.box(brick, stone, {-4000, -2000, 0}, {-3000, 2000, 20}, 300);
    b.box(brick, stone, {3000, -2000, 0}, {4000, 2000, 20}, 300);
    b.box(brick, brick, {-4100, -2100, 0}, {4100, -2000, 500}, 200);
    b.box(brick, brick, {-4100, 2000, 0}, {4100, 2100, 500}, 200);
    b.box(brick, brick, {-4100, -2000, 0}, {-4000, 2000, 500}, 200);
    b.box(brick, brick, {4000, -2000, 0}, {4100, 2000, 500}, 200);
    // Cover on the field: low walls and crates, mirrored for both sides.
    for (const float s : {-1.0f, 1.0f}) {
        b.box(brick, stone, {s * 1500 - 60, -300, 0}, {s * 1500 + 60, 300, 120}, 150);
        b.box(crate, crate, {s * 600 - 60, 900, 0}, {s * 600 + 60, 1020, 120}, 120);
        b.box(crate, crate, {s * 600 - 60, -1020, 0}, {s * 600 + 60, -900, 120}, 120);
    }

    auto& d = b.map.dummies;
    // The combatants' starts: team 1 is red (east), team 2 blue (west); solo starts on both.
    for (int i = 0; i < 4; ++i) {
        const float y = -900.0f + 600.0f * float(i);
        d.push_back({numbered("spawn_team1", i + 1), {3400, y, 20}, facing(-90)});
        d.push_back({numbered("spawn_team2", i + 1), {-3400, y, 20}, facing(90)});
        d.push_back({numbered("spawn_solo", i + 1),
                     {i < 2 ? -3400.0f : 3400.0f, y, 20},
                     facing(i < 2 ? 90 : -90)});
    }
    // The buildings and soldiers of both sides, named by actor prefix and side.
    for (const auto& [side, s] : {std::pair{"blue", -1.0f}, std::pair{"red", 1.0f}}) {
        const float face = s < 0 ? 90.0f : -90.0f;
        const std::string p = std::string("spawn_blitz_");
        d.push_back({numbered((p + "radar_" + side).c_str(), 1), {s * 3700, 0, 20}, facing(face)});
        d.push_back(
            {numbered((p + "guardian_" + side).c_str(), 1), {s * 3100, 0, 20}, facing(face)});
        for (int i = 0; i < 3; ++i)
            d.push_back({numbered((p + "barricade_" + side).c_str(), i + 1),
                         {s * 2400, -1200.0f + 1200.0f * float(i), 0},
                         facing(face)});
        d.push_back(
            {numbered((p + "soldier_" + side).c_str(), 1), {s * 2000, 700, 0}, facing(face)});
        d.push_back(
            {numbered((p + "soldier_" + side).c_str(), 2), {s * 2000, -700, 0}, facing(face)});
    }
    // The routes: blue's runs east north of the middle, red's west south of it.
    const float route_x[] = {-3300, -1200, 1200, 3300};
    for (int i = 0; i < 4; ++i) {
        d.push_back({numbered("route_blitz_blue", i + 1),
                     {route_x[i], i == 0 || i == 3 ? 0.0f : 600.0f, 0},
                     facing(90)});
        d.push_back({numbered("route_blitz_red", i + 1),
                     {-route_x[i], i == 0 || i == 3 ? 0.0f : -600.0f, 0},
                     facing(-90)});
    }
    // The honour crates, numbered from 0.
    d.push_back({"spawn_blitz_honoritem_0", {0, 1400, 0}, facing(0)});
    d.push_back({"spawn_blitz_honoritem_1", {0, -1400, 0}, facing(180)});
    d.push_back({"camera_overview", {0, -3000, 2500}, {0, 0.7f, -0.7f}});
    b.map.objects = {"arena_sky.elu"};

    const std::string base = "maps/blitzkrieg/blitzkrieg";
    tree.add(base + ".kt", vorl::map::write_kt(b.map));
    const std::string xml = vorl::map::write_map_xml(b.map);
    tree.add(base + ".kt.xml", mkdata::Bytes(xml.begin(), xml.end()));
    tree.add(base + ".kt.col", mkdata::maps::collision_file(b));
}

const mkdata::Register registration("blitz_map", build_blitz_map);

}  // namespace
