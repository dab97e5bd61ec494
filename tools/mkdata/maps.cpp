// The sample maps: "arena", a 60 x 60 m lightmapped arena, and "yard", a small map without
// lightmaps or team spawns. Centimetres, Z up.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/geometric.hpp>

#include "map_bake.hpp"
#include "mkdata.hpp"

namespace {

using mkdata::maps::Builder;
using mkdata::maps::Bytes;
using mkdata::maps::Image;
using vorl::map::Dummy;
using vorl::map::Material;

// Prop models of the model content (model/props/), named by file name: the game finds them
// through its index of file names. Each stands where its own node transforms put it.
constexpr const char* sky_model = "arena_sky.elu";
// The arena's flag.xml names this same model in capitals, so a rename has to be made in both
// places.
constexpr const char* flag_model = "flag_red.elu";
constexpr const char* pole_model = "flag_pole.elu";
constexpr const char* animated_model = "fan_spin.elu";  // with fan_spin.elu.ani
// Ambient loops of the sound content.
constexpr const char* wind_sound = "amb_wind";
constexpr const char* water_sound = "amb_water";

// ---- procedural textures ----

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    // A fixed integer mix with no random state, so each run paints identical textures. Unsigned
    // arithmetic makes the overflow well defined.
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}
float noise(int x, int y, std::uint32_t seed) {
    // The low 16 bits become a value from 0 to 1, both ends included.
    return float(hash(std::uint32_t(x), std::uint32_t(y), seed) & 0xffff) / 65535.0f;
}
// Smooth value noise with period `cell`, wrapping at `size` so textures tile.
float smooth(int x, int y, int cell, int size, std::uint32_t seed) {
    // `cell` must divide `size` for the wrap to be seamless. With cell 16 and size 128, x = 127
    // lies in cell 7, 15/16 of the way to cell 8, which wraps to cell 0.
    const int n = size / cell;
    const int cx = x / cell, cy = y / cell;
    const float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
    auto at = [&](int i, int j) { return noise((i % n + n) % n, (j % n + n) % n, seed); };
    // Blends the four surrounding lattice values linearly, first along x on both rows and then
    // along y.
    const float a = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * fx;
    const float b = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * fx;
    return a + (b - a) * fy;
}

// Alpha defaults to 1, so the painters that give only three values produce opaque colours.
struct Rgba {
    float r, g, b, a = 1.0f;
};

template <class F>
Image paint(int size, int channels, F&& f) {
    Image im;
    im.width = im.height = size;
    im.channels = channels;
    im.pixels.resize(std::size_t(size) * std::size_t(size) * std::size_t(channels));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Rgba c = f(x, y);
            // Three-channel images simply drop the alpha. Painters may overshoot 1, as several do
            // with their noise, because the value is clamped before it becomes a byte.
            const float v[4] = {c.r, c.g, c.b, c.a};
            for (int ch = 0; ch < channels; ++ch)
                im.pixels[(std::size_t(y) * std::size_t(size) + std::size_t(x)) *
                              std::size_t(channels) +
                          std::size_t(ch)] =
                    std::uint8_t(std::lround(std::clamp(v[ch], 0.0f, 1.0f) * 255.0f));
        }
    }
    return im;
}

Image ground_tiles() {  // grey tiles with dark grout
    return paint(128, 3, [](int x, int y) {
        // Grout is the first two pixels of each 64-pixel tile, so the 128-pixel image holds 2 x 2
        // tiles and repeats without a doubled joint.
        const bool grout = x % 64 < 2 || y % 64 < 2;
        const float n = 0.85f + 0.15f * smooth(x, y, 16, 128, 1) + 0.05f * noise(x, y, 2);
        const float g = grout ? 0.3f : 0.55f * n;
        return Rgba{g, g, g * 1.02f};
    });
}
Image plaza_stone() {  // warm slabs in a running bond
    return paint(128, 3, [](int x, int y) {
        const int row = y / 32;
        // Odd rows shift by half a slab, and the modulo wraps the shift inside the image. Four
        // rows fit, an even number, so the bond also continues from one repeat to the next
        // vertically.
        const int sx = (x + (row % 2) * 32) % 128;
        const bool joint = sx % 64 < 2 || y % 32 < 2;
        const float n = 0.8f + 0.2f * smooth(x, y, 32, 128, 3) + 0.06f * noise(x, y, 4);
        return joint ? Rgba{0.35f, 0.32f, 0.28f} : Rgba{0.75f * n, 0.66f * n, 0.52f * n};
    });
}
Image wall_brick() {
    return paint(128, 3, [](int x, int y) {
        const int row = y / 16;
        const int bx = (x + (row % 2) * 16) % 128;
        const bool mortar = bx % 32 < 2 || y % 16 < 2;
        // The first noise term depends only on the brick's column and row, which gives each brick
        // one shade; the second adds grain per pixel.
        const float n = 0.75f + 0.25f * noise(bx / 32 + row * 7, row, 5) + 0.08f * noise(x, y, 6);
        return mortar ? Rgba{0.7f, 0.68f, 0.62f} : Rgba{0.62f * n, 0.28f * n, 0.2f * n};
    });
}
Image metal_plate() {  // diamond tread
    return paint(128, 3, [](int x, int y) {
        // Adding 128 keeps the difference from going negative, where % would give a negative
        // remainder. As a multiple of 16 it leaves the pattern alone: x = 0, y = 5 gives 123 % 16
        // = 11.
        const int u = (x + y) % 16, v = (x - y + 128) % 16;
        // Bands eight rows high alternate between the two diagonal directions.
        const bool ridge = (u < 3 && (y / 8) % 2 == 0) || (v < 3 && (y / 8) % 2 == 1);
        const float n = 0.9f + 0.1f * smooth(x, y, 32, 128, 7);
        const float g = (ridge ? 0.72f : 0.5f) * n;
        return Rgba{g * 0.92f, g * 0.96f, g * 1.05f};
    });
}
Image bridge_planks() {
    return paint(128, 3, [](int x, int y) {
        const int plank = x / 16;
        const bool gap = x % 16 < 1;
        // The plank number shifts the phase of the grain, so the waves of neighbouring boards do
        // not line up.
        const float grain = 0.8f + 0.2f * std::sin(float(y) * 0.3f + 5.0f * noise(plank, 0, 8));
        const float n = grain * (0.85f + 0.15f * noise(plank, 1, 9));
        return gap ? Rgba{0.15f, 0.1f, 0.05f} : Rgba{0.55f * n, 0.38f * n, 0.2f * n};
    });
}
Image fence_grate() {  // opaque bars, transparent holes
    return paint(64, 4, [](int x, int y) {
        // The last term makes the bottom five rows solid, closing the grate with a lower rail.
        const bool bar = x % 16 < 3 || y % 16 < 3 || y > 58;
        return bar ? Rgba{0.35f, 0.37f, 0.4f, 1.0f} : Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    });
}
Image glass_pane() {
    return paint(64, 4, [](int x, int y) {
        const float streak = 0.1f * std::sin(float(x + y) * 0.2f);
        return Rgba{0.6f + streak, 0.8f + streak, 0.85f, 0.35f};
    });
}
Image glow_strip() {  // bright core, dark edges: added to what is behind
    return paint(64, 3, [](int, int y) {
        // 31.5 is the middle of 64 rows. Rows 31 and 32 reach about 0.95 of full brightness, while
        // row 0 is practically black and so adds nothing when blended additively.
        const float d = std::abs(float(y) - 31.5f) / 32.0f;
        const float g = std::pow(1.0f - d, 3.0f);
        return Rgba{0.2f * g, 0.8f * g, 1.0f * g};
    });
}
Image water() {
    return paint(128, 4, [](int x, int y) {
        const float w = 0.5f + 0.5f * smooth(x, y, 16, 128, 10);
        return Rgba{0.1f + 0.1f * w, 0.3f + 0.15f * w, 0.45f + 0.2f * w, 0.6f};
    });
}
Image pillar_stone() {  // vertical fluting
    return paint(64, 3, [](int x, int y) {
        // The cosine repeats every 16 pixels, so four flutes fit the 64-pixel width and the
        // texture tiles round the pillar.
        const float flute = 0.8f + 0.2f * std::cos(float(x) * 6.2831853f / 16.0f);
        const float n = flute * (0.9f + 0.1f * noise(x, y, 11));
        return Rgba{0.82f * n, 0.8f * n, 0.74f * n};
    });
}
Image crate_wood() {
    return paint(64, 3, [](int x, int y) {
        // A six-pixel border plus a diagonal brace from corner to corner.
        const bool frame = x < 6 || x > 57 || y < 6 || y > 57 || std::abs(x - y) < 4;
        const float n = 0.8f + 0.2f * noise(x / 4, y, 12);
        return frame ? Rgba{0.45f * n, 0.3f * n, 0.15f * n} : Rgba{0.65f * n, 0.48f * n, 0.28f * n};
    });
}
Image walkway_paint() {  // yellow chevrons, cut out elsewhere
    return paint(64, 4, [](int x, int y) {
        // The distance from the middle row bends the stripes into chevrons; 10 of each 32 pixels
        // are painted, and two periods fit the width.
        const bool stripe = (x + std::abs(y - 32)) % 32 < 10;
        return stripe ? Rgba{0.9f, 0.75f, 0.1f, 1.0f} : Rgba{0, 0, 0, 0};
    });
}

// ---- shared helpers ----

Material mat(std::string name, std::string diffuse) {
    // The remaining fields keep their defaults. The diffuse name has to equal the file name under
    // which the map's folder stores the image.
    Material m;
    m.name = std::move(name);
    m.diffuse_map = std::move(diffuse);
    return m;
}

// A direction in the ground plane, from a yaw in degrees (0 is +y).
glm::vec3 heading(float degrees) {
    // Yaw turns from +y towards +x: 0 gives (0, 1, 0), 90 gives (1, 0, 0) and -90 gives (-1, 0,
    // 0).
    const float r = degrees * 0.017453292f;
    return {std::sin(r), std::cos(r), 0.0f};
}
// Faces the arena centre from (x, y).
glm::vec3 to_centre(float x, float y) {
    // The centre itself has no direction to normalize, so +y stands in for it.
    if (x == 0 && y == 0) return heading(0);
    return glm::normalize(glm::vec3(-x, -y, 0.0f));
}

Bytes text_bytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string ambient_xml() {
    std::string out = "  <AMBIENTSOUNDLIST>\n";
    out += std::string("    <AMBIENTSOUND filename=\"") + wind_sound +
           "\">\n      <MIN_POSITION>-3000 -3000 0</MIN_POSITION>\n"
           "      <MAX_POSITION>3000 3000 1200</MAX_POSITION>\n    </AMBIENTSOUND>\n";
    // The centre is the middle of the puddle that build_arena() lays from (-2700, -1100) to
    // (-1700, -100); move both together.
    out += std::string("    <AMBIENTSOUND filename=\"") + water_sound +
           "\">\n      <CENTER>-2200 -600 20</CENTER>\n      <RADIUS>900</RADIUS>\n"
           "    </AMBIENTSOUND>\n";
    out += "  </AMBIENTSOUNDLIST>\n";
    return out;
}

// ---- the arena ----

void build_arena(mkdata::Tree& tree) {
    // Order matters here: materials come first because polygons refer to their indices, then all
    // geometry, then the bake, and the files are written last from the finished map.
    Builder b;
    const auto ground = b.material(mat("ground_tiles_mt_con", "ground_tiles.bmp"));
    const auto plaza = b.material(mat("plaza_stone", "plaza_stone.bmp"));
    const auto brick = b.material(mat("wall_brick", "wall_brick.png"));
    const auto metal = b.material(mat("metal_plate_mt_met", "metal_plate.jpg"));
    Material planks = mat("bridge_planks_mt_wod", "bridge_planks.tga");
    planks.two_sided = true;
    const auto wood = b.material(planks);
    Material grate = mat("fence_grate_mt_met", "fence_grate.png");
    grate.use_alpha_test = true;
    grate.two_sided = true;
    // Left solid, so the grate goes into the collision and the bake's shadow faces as full
    // rectangles; the holes in its texture play no part there. The glass below is treated the same
    // way.
    const auto fence = b.material(grate);
    Material pane = mat("glass_pane_mt_gls", "glass_pane.tga");
    pane.use_opacity = true;
    pane.two_sided = true;
    const auto glass = b.material(pane);
    Material strip = mat("glow_strip", "glow_strip.png");
    strip.additive = true;
    strip.use_opacity = true;  // additive wins
    // Not solid: the strip neither collides nor shadows the wall it hangs in front of.
    const auto glow = b.material(strip, false);
    Material pool = mat("water_mt_wat", "water.png");
    pool.use_opacity = true;
    const auto wet = b.material(pool, false);
    const auto pillar = b.material(mat("pillar_stone", "pillar_stone.bmp"));
    const auto crate = b.material(mat("crate_wood_mt_wod", "crate_wood.jpg"));
    Material paint = mat("walkway_paint_mt_pnt", "walkway_paint.png");
    paint.use_alpha_test = true;
    const auto lines = b.material(paint, false);

    // Ground, with a stone plaza in the middle.
    b.floor(ground, -3000, -3000, 3000, -1000, 0, 500, 200);
    // The four ground pieces leave out the middle square that the plaza fills, because two
    // surfaces at the same height would flicker against each other.
    b.floor(ground, -3000, 1000, 3000, 3000, 0, 500, 200);
    b.floor(ground, -3000, -1000, -1000, 1000, 0, 500, 200);
    b.floor(ground, 1000, -1000, 3000, 1000, 0, 500, 200);
    b.floor(plaza, -1000, -1000, 1000, 1000, 0, 500, 400);

    // Outer walls, 8 m high.
    b.box(brick, brick, {-3100, -3100, 0}, {3100, -3000, 800}, 200);
    b.box(brick, brick, {-3100, 3000, 0}, {3100, 3100, 800}, 200);
    // The side walls stop at y = -3000 and 3000, where the two long walls already cover the
    // corners.
    b.box(brick, brick, {-3100, -3000, 0}, {-3000, 3000, 800}, 200);
    b.box(brick, brick, {3000, -3000, 0}, {3100, 3000, 800}, 200);
    // Glow strips along the foot of the north and south walls.
    b.polygon(glow, {{-2900, 2999, 20}, {2900, 2999, 20}, {2900, 2999, 45}, {-2900, 2999, 45}}, 64);
    // The points run in the opposite x direction from the north strip, so this one faces +y, into
    // the arena. Both strips stand 1 cm clear of the wall to avoid flicker.
    b.polygon(glow, {{2900, -2999, 20}, {-2900, -2999, 20}, {-2900, -2999, 45}, {2900, -2999, 45}},
              64);

    // Two 3 m platforms in the north corners, joined by a bridge over a walkway.
    b.box(brick, metal, {1200, 1200, 0}, {3000, 3000, 300}, 200);
    b.box(brick, metal, {-3000, 1200, 0}, {-1200, 3000, 300}, 200);
    // The deck top at 300 is flush with both platforms. The bottom face is requested because the
    // bridge is seen from below.
    b.box(wood, wood, {-1200, 1900, 270}, {1200, 2250, 300}, 150, true);
    for (const float y : {1900.0f, 2250.0f}) {
        // Both railings are wound alike and face -y; the two-sided material is what makes them
        // visible from the other side.
        b.polygon(fence, {{-1200, y, 300}, {1200, y, 300}, {1200, y, 400}, {-1200, y, 400}}, 100);
    }
    // Lies 1 cm above the ground under the bridge, so the markings do not fight with the tiles for
    // depth.
    b.polygon(lines, {{-1200, 1950, 1}, {1200, 1950, 1}, {1200, 2200, 1}, {-1200, 2200, 1}}, 250);
    // A glass parapet on the east platform.
    b.polygon(glass, {{2000, 1200, 300}, {2900, 1200, 300}, {2900, 1200, 420}, {2000, 1200, 420}},
              120);

    // Ramp up to the east platform: 3 m over 10 m.
    {
        // c and d lie on the platform's front edge at full height, so the ramp joins it without a
        // step. The two triangles close its sides.
        const glm::vec3 a{200, 1300, 0}, c{1200, 1300, 300}, d{1200, 1700, 300}, e{200, 1700, 0};
        b.polygon(metal, {a, c, d, e}, 200);
        b.polygon(brick, {a, {1200, 1300, 0}, c}, 200);
        b.polygon(brick, {e, d, {1200, 1700, 0}}, 200);
    }
    // Stairs up to the west platform: 15 steps of 20 cm.
    for (int i = 0; i < 15; ++i) {
        // x0 is the smaller end, as box() needs. Step 0 spans about -267 to -200 and is 20 high;
        // step 14 ends at -1200 with height 300, level with the west platform.
        const float x1 = -200.0f - float(i) * 1000.0f / 15.0f;
        const float x0 = -200.0f - float(i + 1) * 1000.0f / 15.0f;
        b.box(brick, plaza, {x0, 1300, 0}, {x1, 1700, float(i + 1) * 20.0f}, 200);
    }

    // South-east: a 2 m block with a ramp too steep to walk (39 degrees).
    b.box(brick, metal, {1500, -3000, 0}, {3000, -1500, 200}, 200);
    {
        const glm::vec3 a{1500, -1250, 0}, c{1500, -1500, 200}, d{1900, -1500, 200},
            e{1900, -1250, 0};
        b.polygon(metal, {a, c, d, e}, 200);
        b.polygon(brick, {a, {1500, -1500, 0}, c}, 200);
        b.polygon(brick, {e, d, {1900, -1500, 0}}, 200);
    }

    // A ledge 1.5 m up the west wall, and the 0.6 m and 0.8 m steps in front of it.
    b.box(brick, plaza, {-3000, -1400, 130}, {-2800, 800, 150}, 200, true);
    b.box(brick, plaza, {-2600, -900, 0}, {-2400, -700, 60}, 100);
    b.box(brick, plaza, {-2600, -300, 0}, {-2400, -100, 80}, 100);

    // Pillars round the plaza, crates to hide behind, a puddle in the south-west.
    for (const float x : {-700.0f, 700.0f})
        for (const float y : {-700.0f, 700.0f})
            b.box(pillar, pillar, {x - 50, y - 50, 0}, {x + 50, y + 50, 500}, 100);
    b.box(crate, crate, {1400, -400, 0}, {1520, -280, 120}, 120);
    b.box(crate, crate, {1530, -400, 0}, {1650, -280, 120}, 120);
    // The third crate rests on top of the other two, across the 10 cm gap between them.
    b.box(crate, crate, {1460, -400, 120}, {1580, -280, 240}, 120);
    // Raised 2 cm over the ground tiles to avoid flicker; the material is not solid, so players
    // stand on the ground beneath it.
    b.polygon(wet, {{-2700, -1100, 2}, {-1700, -1100, 2}, {-1700, -100, 2}, {-2700, -100, 2}}, 400);

    mkdata::maps::Lighting light;
    // Must be a unit vector, since the baker uses its dot product with the normal directly as the
    // sun's strength.
    light.sun_towards = glm::normalize(glm::vec3(-0.45f, -0.35f, 0.82f));
    light.sun_colour = {1.25f, 1.15f, 0.95f};
    light.sky_colour = {0.42f, 0.47f, 0.58f};
    // A 500 cm ground tile takes 25 cells, 27 texels with padding. Larger polygons such as the
    // outer walls get coarser texels from make_chart().
    light.texel = 20.0f;
    light.page_size = 256;
    light.lights = {
        {"lamp_under_bridge", {0, 2075, 230}, {1.0f, 0.65f, 0.3f}, 1.6f, 900},
        {"lamp_west_platform", {-2000, 2000, 520}, {0.5f, 0.7f, 1.0f}, 1.2f, 1200},
        {"lamp_plaza", {0, 0, 420}, {1.0f, 0.9f, 0.7f}, 0.9f, 1300},
        {"lamp_ledge", {-2700, -300, 380}, {1.0f, 0.4f, 0.35f}, 1.2f, 900},
    };
    // Has to follow the last polygon, because one added later would have no lightmap page or UVs,
    // and to precede the writing of the map files.
    mkdata::maps::bake_lightmaps(b, light);

    // Starts face the middle; solo starts everywhere, the teams on opposite sides.
    auto& d = b.map.dummies;
    // Each height matches the surface under the start: 300 on the platforms and the bridge, 200 on
    // the south-east block, 150 on the ledge.
    const float solo[][3] = {{-2500, -2500, 0},  {2500, 2500, 300}, {-2500, 2500, 300},
                             {2200, -2200, 200}, {0, -2600, 0},     {0, 2075, 300},
                             {-2900, 0, 150},    {2600, 0, 0}};
    // The bound must match the number of rows above; names count from 01.
    for (int i = 0; i < 8; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "spawn_solo_%02d", i + 1);
        d.push_back(
            {name, {solo[i][0], solo[i][1], solo[i][2]}, to_centre(solo[i][0], solo[i][1])});
    }
    for (int i = 0; i < 4; ++i) {
        char name[32];
        // Gives y = -1800, -600, 600 and 1800. Only the last falls on the corner platforms, which
        // begin at y = 1200, hence its height of 300.
        const float y = -1800.0f + 1200.0f * float(i);
        std::snprintf(name, sizeof name, "spawn_team1_%02d", i + 1);
        d.push_back({name, {-2600, y, i == 3 ? 300.0f : 0.0f}, heading(90)});
        std::snprintf(name, sizeof name, "spawn_team2_%02d", i + 1);
        d.push_back({name, {2600, y, i == 3 ? 300.0f : 0.0f}, heading(-90)});
    }
    d.push_back({"spawn_npc_melee_01", {-1500, -2000, 0}, heading(45)});
    d.push_back({"spawn_npc_melee_02", {1500, -2000, 0}, heading(-45)});
    d.push_back({"spawn_npc_range_01", {-2000, 2500, 300}, heading(180)});
    d.push_back({"spawn_npc_range_02", {2000, 2500, 300}, heading(180)});
    d.push_back({"spawn_npc_boss_01", {0, -400, 0}, heading(0)});
    d.push_back({"spawn_item_solo_hp_01", {0, 2075, 300}, {0, 1, 0}});
    d.push_back({"spawn_item_solo_hp_02", {-2900, 600, 150}, {0, 1, 0}});
    d.push_back({"spawn_item_solo_ap_01", {2200, -2200, 200}, {0, 1, 0}});
    d.push_back({"spawn_item_solo_bullet_01", {0, -1500, 0}, {0, 1, 0}});
    d.push_back({"spawn_item_team_hp_01", {0, 1200, 0}, {0, 1, 0}});
    d.push_back({"spawn_item_team_ap_01", {0, -1200, 0}, {0, 1, 0}});
    d.push_back({"spawn_item_team_bullet_01", {-2000, 2000, 300}, {0, 1, 0}});
    d.push_back({"spawn_item_team_bullet_02", {2000, 2000, 300}, {0, 1, 0}});
    // The direction already has unit length (0.64 + 0.36 = 1). From 1500 cm up the line of sight
    // meets the ground at y = -800, just south of the centre.
    d.push_back({"camera_overview", {0, -2800, 1500}, {0, 0.8f, -0.6f}});
    b.map.objects = {sky_model, pole_model, flag_model, animated_model};

    const std::string folder = "maps/arena/";
    tree.add(folder + "arena.kt", vorl::map::write_kt(b.map));
    // Written from the lightmap pages that the bake stored in the map.
    tree.add(folder + "arena.kt.lm", vorl::map::write_lm(b.map));
    // The light and ambient sound lists are joined and passed along as extra XML for the map file.
    // The lights are the very ones used for the bake.
    tree.add(folder + "arena.kt.xml", text_bytes(vorl::map::write_map_xml(
                                          b.map, mkdata::maps::lights_xml(light) + ambient_xml())));
    tree.add(folder + "arena.kt.col", mkdata::maps::collision_file(b));
    tree.add(
        folder + "flag.xml",
        text_bytes(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FLAGLIST>\n"
                               "  <FLAG NAME=\"FLAG_RED.ELU\" DIRECTION=\"30\" POWER=\"1.2\">\n"
                               "    <WINDTYPE DELAY=\"1800\"/>\n  </FLAG>\n</FLAGLIST>\n")));
    // From here on, each name repeats a diffuse name given to a material above. The images with an
    // alpha channel are stored as PNG or TGA, since JPEG would lose it.
    tree.add(folder + "ground_tiles.bmp", mkdata::maps::encode_bmp(ground_tiles()));
    tree.add(folder + "plaza_stone.bmp", mkdata::maps::encode_bmp(plaza_stone()));
    tree.add(folder + "wall_brick.png", mkdata::maps::encode_png(wall_brick()));
    tree.add(folder + "metal_plate.jpg", mkdata::maps::encode_jpg(metal_plate()));
    tree.add(folder + "bridge_planks.tga", mkdata::maps::encode_tga(bridge_planks()));
    tree.add(folder + "fence_grate.png", mkdata::maps::encode_png(fence_grate()));
    tree.add(folder + "glass_pane.tga", mkdata::maps::encode_tga(glass_pane()));
    tree.add(folder + "glow_strip.png", mkdata::maps::encode_png(glow_strip()));
    tree.add(folder + "water.png", mkdata::maps::encode_png(water()));
    tree.add(folder + "pillar_stone.bmp", mkdata::maps::encode_bmp(pillar_stone()));
    tree.add(folder + "crate_wood.jpg", mkdata::maps::encode_jpg(crate_wood()));
    tree.add(folder + "walkway_paint.png", mkdata::maps::encode_png(walkway_paint()));
}

// ---- the yard: 20 x 20 m, no lightmaps, solo starts only ----

void build_yard(mkdata::Tree& tree) {
    Builder b;
    const auto ground = b.material(mat("yard_ground_mt_drt", "yard_ground.png"));
    const auto wall = b.material(mat("yard_wall", "yard_wall.bmp"));
    // The 20 m floor is cut into 2 x 2 tiles.
    b.floor(ground, -1000, -1000, 1000, 1000, 0, 1000, 250);
    b.box(wall, wall, {-1100, -1100, 0}, {1100, -1000, 300}, 200);
    b.box(wall, wall, {-1100, 1000, 0}, {1100, 1100, 300}, 200);
    b.box(wall, wall, {-1100, -1000, 0}, {-1000, 1000, 300}, 200);
    b.box(wall, wall, {1000, -1000, 0}, {1100, 1000, 300}, 200);
    // The 1 m block in the middle carries the health item placed at z = 100 below; change both
    // heights together.
    b.box(wall, wall, {-150, -150, 0}, {150, 150, 100}, 150);
    b.box(wall, wall, {400, 300, 0}, {600, 500, 200}, 150);

    const float starts[][2] = {{-800, -800}, {800, 800}, {-800, 800}, {800, -800}};
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "spawn_solo_%02d", i + 1);
        // Each start in a corner looks diagonally inwards: (-800, -800) faces about (0.71, 0.71).
        b.map.dummies.push_back(
            {name, {starts[i][0], starts[i][1], 0}, to_centre(starts[i][0], starts[i][1])});
    }
    b.map.dummies.push_back({"spawn_item_solo_hp_01", {0, 0, 100}, {0, 1, 0}});
    b.map.objects = {sky_model};

    const std::string folder = "maps/yard/";
    // No bake has run on this map, so there are no lightmap pages and no .lm file is added.
    tree.add(folder + "yard.kt", vorl::map::write_kt(b.map));
    tree.add(folder + "yard.kt.xml", text_bytes(vorl::map::write_map_xml(b.map)));
    tree.add(folder + "yard.kt.col", mkdata::maps::collision_file(b));
    tree.add(folder + "yard_ground.png", mkdata::maps::encode_png(paint(64, 3, [](int x, int y) {
                 // The size argument 64 must equal the painted size, or the noise would not wrap
                 // at the image's edge.
                 const float n = 0.7f + 0.3f * smooth(x, y, 8, 64, 20);
                 return Rgba{0.45f * n, 0.36f * n, 0.25f * n};
             })));
    // Reuses the arena's brick painter under the file name that the yard's wall material expects.
    tree.add(folder + "yard_wall.bmp", mkdata::maps::encode_bmp(wall_brick()));
}

void add_maps(mkdata::Tree& tree) {
    build_arena(tree);
    build_yard(tree);
}

// A namespace-scope object whose constructor hands over add_maps under a name, so main() needs no
// direct mention of the maps.
const mkdata::Register registration("maps", add_maps);

}  // namespace
