// The cloth flags: flag.xml, the name match, the preparation of a node and its wave.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render.hpp"
#include "props/detail/systems.hpp"

using namespace vorl;

TEST(FlagTable, ReadsCompleteEntriesAtAnyDepth) {
    const char* xml = R"(<?xml version="1.0"?>
<FLAGLIST>
  <FLAG NAME="Flag_Red.elu" DIRECTION="30" POWER="1.2"><WINDTYPE DELAY="1800"/></FLAG>
  <GROUP><FLAG NAME="deep.elu" DIRECTION="-10.5" POWER="+2"><X><WINDTYPE DELAY="3000"/></X>
    <WINDTYPE DELAY="1"/></FLAG></GROUP>
  <FLAG NAME="nodelay.elu" DIRECTION="1" POWER="1"/>
  <FLAG NAME="nopower.elu" DIRECTION="1"><WINDTYPE DELAY="1"/></FLAG>
  <FLAG NAME="blank.elu" DIRECTION=" 1" POWER="1"><WINDTYPE DELAY="1"/></FLAG>
  <FLAG NAME="word.elu" DIRECTION="1" POWER="strong"><WINDTYPE DELAY="1"/></FLAG>
  <FLAG NAME="FLAG_RED.ELU" DIRECTION="45" POWER="1"><WINDTYPE DELAY="200"/></FLAG>
  <flag NAME="lower.elu" DIRECTION="1" POWER="1"><WINDTYPE DELAY="1"/></flag>
</FLAGLIST>)";
    auto table = props::parse_flag_table(xml, "maps/a/flag.xml");
    ASSERT_TRUE(table.ok()) << table.error().text;
    ASSERT_EQ(table->size(), 2u);
    const props::FlagEntry& red = table->at("flag_red.elu");  // the later entry replaced it
    EXPECT_EQ(red.direction, 45.0f);
    EXPECT_EQ(red.delay, 200.0f);
    const props::FlagEntry& deep = table->at("deep.elu");
    EXPECT_EQ(deep.direction, -10.5f);
    EXPECT_EQ(deep.power, 2.0f);
    EXPECT_EQ(deep.delay, 3000.0f);  // the first WINDTYPE in document order

    auto bad = props::parse_flag_table("<FLAGLIST><FLAG></FLAGLIST>", "maps/a/flag.xml");
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().text.starts_with("maps/a/flag.xml: ")) << bad.error().text;
}

TEST(FlagTable, NamesMatchAsSuffixesAndAnEmptyNameMatchesNothing) {
    props::FlagTable table;
    table["flag_red.elu"] = {};
    EXPECT_NE(props::find_flag(table, "flag_red.elu"), nullptr);
    EXPECT_NE(props::find_flag(table, "big_flag_red.elu"), nullptr);
    EXPECT_EQ(props::find_flag(table, "flag_red.elu.bak"), nullptr);
    props::FlagTable empty_name;
    empty_name[""] = {};
    EXPECT_EQ(props::find_flag(empty_name, "tree.elu"), nullptr);
}

namespace {

// A model of one node: a vertical sheet `height` high and `width` wide in x (or in z).
std::shared_ptr<const elu::Model> sheet(float height, float width, bool along_z,
                                        glm::mat4 t = glm::mat4(1.0f)) {
    auto m = std::make_shared<elu::Model>();
    elu::Node n;
    n.name = "cloth";
    n.transform = t;
    for (int row = 0; row <= 2; ++row)
        for (int col = 0; col <= 2; ++col) {
            const float a = width * float(col) / 2.0f, y = height * float(row) / 2.0f;
            n.positions.push_back(along_z ? glm::vec3(0, y, a) : glm::vec3(a, y, 0));
        }
    m->nodes.push_back(std::move(n));
    return m;
}

}  // namespace

TEST(Cloth, PreparationRules) {
    const props::FlagEntry flag{0.0f, 1.0f, 200.0f};
    EXPECT_FALSE(props::prepare_cloth(sheet(0.8f, 10, false), 0, flag).has_value());
    auto c = props::prepare_cloth(sheet(1.0f, 10, false), 0, flag);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->normal, glm::vec3(0, 0, 1));  // wider along x: waves along z
    EXPECT_FLOAT_EQ(c->period, 0.5f);          // 200 ms is below the minimum
    EXPECT_FLOAT_EQ(c->amplitude, 0.015f);
    EXPECT_FLOAT_EQ(c->weights.front(), 1.0f);  // the bottom row
    EXPECT_FLOAT_EQ(c->weights.back(), 0.0f);   // the top row
    EXPECT_EQ(props::prepare_cloth(sheet(50, 10, true), 0, flag)->normal, glm::vec3(1, 0, 0));
    EXPECT_EQ(props::prepare_cloth(sheet(50, 0, false), 0, flag)->normal, glm::vec3(1, 0, 0));

    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(-1000, 0, 300));
    auto p = props::prepare_cloth(sheet(50, 10, false, moved), 0, {0.0f, 1.0f, 3000.0f});
    EXPECT_FLOAT_EQ(p->period, 3.0f);
    EXPECT_NEAR(p->phase, std::fmod(-13.0f + 2.1f, 6.2831853f) + 6.2831853f, 1e-4f);
}

// Each vertex's place along the wind, (z sin D - x cos D) / 100, delays its wave: the wind
// blowing along +x (D = 0) reaches x = 0 first, along +z (D = 90) z = 0 first.
TEST(Cloth, OffsetsFollowTheWindDirection) {
    const struct {
        float direction;
        bool along_z;
        float offsets[3];  // the bottom row, from the node's first corner on
    } cases[] = {
        {0.0f, false, {0.0f, -0.25f, -0.5f}},
        {180.0f, false, {0.0f, 0.25f, 0.5f}},
        {90.0f, true, {0.0f, 0.25f, 0.5f}},
        {90.0f, false, {0.0f, 0.0f, 0.0f}},
        {-90.0f, true, {0.0f, -0.25f, -0.5f}},
        {60.0f, false, {0.0f, -0.125f, -0.25f}},  // cos 60 = 1/2
    };
    for (const auto& c : cases) {
        auto cloth =
            props::prepare_cloth(sheet(10, 50, c.along_z), 0, {c.direction, 1.0f, 1000.0f});
        ASSERT_TRUE(cloth.has_value());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(cloth->offsets[std::size_t(i)], c.offsets[i], 1e-5f)
                << "direction " << c.direction << " vertex " << i;
    }
}

TEST(Cloth, TopStaysAndDepthSwings) {
    const glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(0, 100, 0));
    auto c = *props::prepare_cloth(sheet(100, 10, false, t), 0, {0.0f, 1.0f, 1000.0f});
    const auto& rest = c.model->nodes[0].positions;
    double biggest_mid = 0, biggest_bottom = 0;
    for (double time = 0; time < 1.0; time += 0.05) {
        const auto moved = props::wave(c, time);
        for (std::size_t i = 0; i < moved.size(); ++i) {
            const glm::vec3 d = moved[i] - rest[i];
            EXPECT_EQ(d.x, 0.0f);
            EXPECT_EQ(d.y, 0.0f);
            if (i >= 6) {
                EXPECT_EQ(d.z, 0.0f);  // the top row
            }
            if (i < 3) biggest_bottom = std::max(biggest_bottom, double(std::abs(d.z)));
            if (i >= 3 && i < 6) biggest_mid = std::max(biggest_mid, double(std::abs(d.z)));
        }
    }
    EXPECT_GT(biggest_bottom, 0.5);
    EXPECT_GT(biggest_mid, 0.2);
    EXPECT_LT(biggest_mid, biggest_bottom);
    EXPECT_EQ(props::wave(c, 0.3), props::wave(c, 0.3));  // a fixed time holds the pose
}

namespace {

pex::OverlayEntry contents(pex::Bytes b) {
    return {pex::OverlayKind::Contents, std::make_shared<const pex::Bytes>(std::move(b))};
}
pex::Bytes text(std::string_view s) {
    return pex::Bytes(s.begin(), s.end());
}

// Runs spawn_props once over a level of these objects and files; returns the summary line.
std::string spawn(std::vector<std::string> objects,
                  std::vector<std::pair<std::string, pex::OverlayEntry>> files) {
    engine::App app;
    app.init_asset<engine::render::Mesh>();
    app.init_asset<engine::render::Image>();
    app.init_asset<engine::render::StandardMaterial>();
    app.init_asset<engine::render::SkinnedMeshInverseBindposes>();
    level::Level lv;
    lv.map.folder = "maps/t/";
    lv.map.objects = std::move(objects);
    lv.data = pex::with_overlay(pex::Index{}, std::move(files));
    app.insert_resource(std::move(lv));
    app.add_systems(engine::Update, &props::spawn_props);
    testing::internal::CaptureStdout();
    app.update();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(SpawnProps, MissingAndBrokenFilesAreSkippedAndCounted) {
    elu::Model sky;
    sky.nodes.push_back(*sheet(200, 100, false)->nodes.begin());
    const pex::Bytes model = elu::write(sky);
    // A missing object, an unreadable model, a sky with a broken clip, a flag file that does not
    // parse: every prop still counts in the total, and nothing stops the spawning.
    EXPECT_EQ(spawn({"missing.elu", "broken.elu", "dome_sky.elu"},
                    {{"maps/t/broken.elu", contents(text("not a model"))},
                     {"maps/t/dome_sky.elu", contents(model)},
                     {"maps/t/dome_sky.elu.ani", contents(text("not a clip"))},
                     {"maps/t/flag.xml", contents(text("<FLAG"))}}),
              "3 props: 1 sky, 0 cloth, 0 animated\n");
    // Found by file name anywhere, with its flag (named in capitals) and its clip.
    elu::Clip clip;
    clip.frames = 30;
    EXPECT_EQ(spawn({"big_banner.elu"},
                    {{"model/props/big_banner.elu", contents(model)},
                     {"model/props/big_banner.elu.ani", contents(elu::write_ani(clip))},
                     {"maps/t/flag.xml",
                      contents(text("<L><FLAG NAME=\"BANNER.ELU\" DIRECTION=\"0\" POWER=\"1\">"
                                    "<WINDTYPE DELAY=\"900\"/></FLAG></L>"))}}),
              "1 props: 0 sky, 1 cloth, 1 animated\n");
}
