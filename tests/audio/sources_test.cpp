// The sound table's sources: the effect list, the ambient zones, the surface index and the cue
// file index.
#include <algorithm>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "audio/audio.hpp"

namespace vorl::audio {
namespace {

pugi::xml_document parse(const char* text) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(text));
    return doc;
}

TEST(EffectList, ReadsDistancesAndFlatTypes) {
    const auto doc = parse(R"(<XML>
      <EFFECT NAME="Sound/Effect/FX_Guard" MAXDISTANCE="3000" type="1"/>
      <EFFECT NAME="fx_guard.wav" MAXDISTANCE="100"/>
      <EFFECT NAME="far" MAXDISTANCE="far" type="2"/>
      <EFFECT NAME="empty" MAXDISTANCE="" type="01"/>
      <EFFECT NAME="blank" MAXDISTANCE=" 100" type="5"/>
      <EFFECT NAME="plus" MAXDISTANCE="+250"/>
      <EFFECT NAME="twice" MAXDISTANCE="1000"/>
      <GROUP><EFFECT NAME="twice" MAXDISTANCE="5000" type="3"/></GROUP>
      <EFFECT MAXDISTANCE="100" type="1"/>
    </XML>)");
    std::unordered_map<std::string, Cue> cues;
    read_effect_xml(doc, cues);
    const struct {
        const char* key;
        float distance;
        bool flat;
    } cases[] = {{"fx_guard", 30, true}, {"fx_guard.wav", 1, false}, {"far", 40, false},
                 {"empty", 40, false},   {"blank", 40, true},        {"plus", 2.5f, false},
                 {"twice", 50, true}};
    ASSERT_EQ(cues.size(), std::size(cases));
    for (const auto& c : cases) {
        ASSERT_TRUE(cues.count(c.key)) << c.key;
        EXPECT_FLOAT_EQ(cues[c.key].distance, c.distance) << c.key;
        EXPECT_EQ(cues[c.key].flat, c.flat) << c.key;
    }
}

TEST(AmbientZones, SpheresBoxesAndIncompleteElements) {
    const auto doc = parse(R"(<XML>
      <AMBIENTSOUND filename="Amb_Wind"><CENTER>100 200 300</CENTER><RADIUS>  500 </RADIUS></AMBIENTSOUND>
      <AMBIENTSOUND filename="box"><MIN_POSITION>0 0 0</MIN_POSITION><MAX_POSITION>200 -400 100</MAX_POSITION></AMBIENTSOUND>
      <AMBIENTSOUND filename="two"><CENTER>1 2</CENTER><RADIUS>5</RADIUS>
        <MIN_POSITION>0 0 0</MIN_POSITION><MAX_POSITION>200 200 200</MAX_POSITION></AMBIENTSOUND>
      <AMBIENTSOUND filename="badradius"><CENTER>0 0 0</CENTER><RADIUS>wide</RADIUS>
        <MIN_POSITION>0 0 0</MIN_POSITION><MAX_POSITION>200 200 200</MAX_POSITION></AMBIENTSOUND>
      <AMBIENTSOUND filename="four"><CENTER>100 0 0 999</CENTER><RADIUS>100</RADIUS></AMBIENTSOUND>
      <LIST><AMBIENTSOUND filename="nested"><CENTER>0 0 0</CENTER><RADIUS>100</RADIUS></AMBIENTSOUND></LIST>
      <AMBIENTSOUND><CENTER>0 0 0</CENTER><RADIUS>100</RADIUS></AMBIENTSOUND>
      <AMBIENTSOUND filename="element"><CENTER><X/>0 0 0</CENTER><RADIUS>100</RADIUS></AMBIENTSOUND>
    </XML>)");
    std::vector<AmbientZone> zones;
    for (const auto& e : pex::elements_named(doc, "AMBIENTSOUND"))
        if (auto z = read_ambient(e)) zones.push_back(*z);
    ASSERT_EQ(zones.size(), 5u);
    EXPECT_EQ(zones[0].file, "amb_wind");
    EXPECT_TRUE(zones[0].sphere);
    EXPECT_EQ(zones[0].center, glm::vec3(1, 3, 2));
    EXPECT_EQ(zones[0].half, glm::vec3(5));
    EXPECT_EQ(zones[1].file, "box");
    EXPECT_FALSE(zones[1].sphere);
    EXPECT_EQ(zones[1].center, glm::vec3(1, 0.5f, -2));
    EXPECT_EQ(zones[1].half, glm::vec3(1, 0.5f, 2));
    EXPECT_EQ(zones[2].file, "two");  // a CENTER of two numbers falls back to the box
    EXPECT_FALSE(zones[2].sphere);
    EXPECT_EQ(zones[3].file, "four");
    EXPECT_EQ(zones[3].center, glm::vec3(1, 0, 0));
    EXPECT_EQ(zones[4].file, "nested");
}

TEST(AmbientZones, ThreeNumbersSplitAtAnyWhiteSpace) {
    EXPECT_EQ(parse_vec3(std::string("\t100\n 200\xE2\x80\x83 300 ")), glm::vec3(1, 3, 2));
    EXPECT_FALSE(parse_vec3(std::string("1 2 x")));
    EXPECT_FALSE(parse_vec3(std::string("1 2 inf")));
    EXPECT_FALSE(parse_vec3(std::nullopt));
    // Every Unicode white space splits, in its UTF-8 form; a zero-width space and a per-mille
    // sign are letters of a number and spoil it.
    for (const char* space :
         {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x8A", "\xE2\x80\xA8",
          "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"})
        EXPECT_EQ(parse_vec3("100" + std::string(space) + "200" + space + "300"),
                  glm::vec3(1, 3, 2))
            << space;
    for (const char* other : {"\xE2\x80\x8B", "\xE2\x80\xB0"})
        EXPECT_FALSE(parse_vec3("100" + std::string(other) + "200 300")) << other;
}

TEST(SurfaceIndex, MaterialSuffixes) {
    const struct {
        const char* name;
        std::uint8_t code;
    } cases[] = {{"Wall_MT_Met01", 2}, {"x_mt_metal", 0},    {"x_mt_con", 0},   {"x_mt_clo", 1},
                 {"x_mt_drt", 1},      {"a_mt_x_mt_wod", 3}, {"ends_mt_", 0},   {"x_mt_met_1a", 0},
                 {"x_mt_fsh.", 9},     {"plain", 0},         {"x_mt_gls 2", 8}, {"x_mt_snw", 6}};
    for (const auto& c : cases) EXPECT_EQ(surface_of_material(c.name), c.code) << c.name;
}

map::Map one_polygon_map(const char* material, std::vector<glm::vec3> cm) {
    map::Map m;
    m.materials.push_back({material});
    for (glm::vec3 p : cm) m.vertices.push_back({{}, {}, p, {}});
    m.polygons.push_back({0, 0, std::uint32_t(cm.size()), 0});
    return m;
}

TEST(SurfaceIndex, GridCellsOfAPolygonAndItsLimits) {
    std::vector<SurfacePoly> polys;
    SurfaceGrid grid;
    // 0 to 4 m along x (centimetres, Z up, in the map), on the ground.
    index_surfaces(one_polygon_map("f_mt_met", {{0, 0, 0}, {400, 0, 0}, {400, 100, 0}}), polys,
                   grid);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].points[1], glm::vec3(4, 0, 0));
    for (int x : {-1, 0, 1, 2}) EXPECT_TRUE(grid.count(Cell{x, 0, 0})) << x;
    EXPECT_FALSE(grid.count(Cell{3, 0, 0}));
    EXPECT_EQ(grid.size(), 4u * 2u * 2u);  // y and z: cells -1 and 0

    // From 0.15 m: grown by 0.12 m it starts at 0.03, in cell 0, and never reaches cell -1.
    polys.clear();
    grid.clear();
    index_surfaces(one_polygon_map("f_mt_met", {{15, 0, 0}, {400, 0, 0}, {400, 100, 0}}), polys,
                   grid);
    EXPECT_FALSE(grid.count(Cell{-1, 0, 0}));
    EXPECT_TRUE(grid.count(Cell{0, 0, 0}));

    polys.clear();
    grid.clear();
    index_surfaces(one_polygon_map("f_mt_met", {{0, 0, 0}, {400, 0, 0}}), polys, grid);
    EXPECT_TRUE(polys.empty());

    // A broken polygon spanning the whole float range is left out at once, not walked.
    std::size_t dropped = 0;
    index_surfaces(one_polygon_map("f_mt_met", {{-3e38f, -3e38f, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}}),
                   polys, grid, &dropped);
    EXPECT_EQ(dropped, 1u);
    EXPECT_TRUE(polys.empty());
    EXPECT_TRUE(grid.empty());
}

// The 0.12 m margin on each side of each axis decides a cell at the boundary: a box edge
// 0.1 m from a cell boundary reaches across it, one 0.15 m from it does not.
TEST(SurfaceIndex, TheMarginOnEveryAxis) {
    struct Case {
        int axis;      // 0 x, 1 y (up), 2 z, in metres
        float lo, hi;  // the polygon's extent along that axis
        int first, last;
    } cases[] = {{0, 2.1f, 3.85f, 0, 1}, {0, 1.9f, 3.9f, 0, 2}, {0, 2.15f, 3.0f, 1, 1},
                 {1, 2.1f, 3.85f, 0, 1}, {1, 1.9f, 3.9f, 0, 2}, {1, 2.15f, 3.0f, 1, 1},
                 {2, 2.1f, 3.85f, 0, 1}, {2, 1.9f, 3.9f, 0, 2}, {2, 2.15f, 3.0f, 1, 1}};
    for (const Case& c : cases) {
        // The other two axes at 1 m: cell 0 only, margins included.
        glm::vec3 a(1.0f), b(1.0f);
        a[c.axis] = c.lo;
        b[c.axis] = c.hi;
        // Metres with Y up to the map's centimetres with Z up.
        auto cm = [](glm::vec3 m) { return glm::vec3(m.x, m.z, m.y) * 100.0f; };
        std::vector<SurfacePoly> polys;
        SurfaceGrid grid;
        index_surfaces(one_polygon_map("f_mt_wod", {cm(a), cm(b), cm(a)}), polys, grid);
        std::vector<int> cells;
        for (const auto& [cell, list] : grid) {
            const int at[3] = {cell.x, cell.y, cell.z};
            for (int k = 0; k < 3; ++k)
                if (k != c.axis) EXPECT_EQ(at[k], 0) << c.axis << " " << c.lo;
            cells.push_back(at[c.axis]);
        }
        std::sort(cells.begin(), cells.end());
        std::vector<int> expected;
        for (int k = c.first; k <= c.last; ++k) expected.push_back(k);
        EXPECT_EQ(cells, expected) << "axis " << c.axis << ", " << c.lo << " to " << c.hi;
    }
}

TEST(CueFiles, EffectFolderWinsAndExtensionsFilter) {
    for (bool effect_first : {true, false}) {
        std::vector<std::string> keys = {"sound/ui/fx_guard.ogg", "sound/effect/fx_guard.wav"};
        if (effect_first) std::swap(keys[0], keys[1]);
        keys.insert(keys.end(), {"sound/effect/a.b.wav", "sound/effect/readme",
                                 "sound/effect/x.mp3", "sound/bgm/theme.ogg", "sfx/y.wav",
                                 "sound/effect/deep/blade_swing.wav", "sound/swing.wav"});
        const auto files = index_cue_files(keys);
        EXPECT_EQ(files.at("fx_guard"), "sound/effect/fx_guard.wav");
        EXPECT_EQ(files.at("a.b"), "sound/effect/a.b.wav");
        EXPECT_EQ(files.at("theme"), "sound/bgm/theme.ogg");
        EXPECT_EQ(files.at("swing"), "sound/effect/deep/blade_swing.wav");
        EXPECT_FALSE(files.count("readme") || files.count("x") || files.count("y"));
        EXPECT_EQ(files.size(), 5u);
    }
}

}  // namespace
}  // namespace vorl::audio
