// Loading the character data: the character lists, the clips on their workers, the part tables,
// spawn points and kill height.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/actor.hpp"
#include "elu/elu.hpp"
#include "fixture.hpp"

namespace vorl::actor {
namespace {

using actor_test::Files;
using actor_test::mount;

// Makes the bytes of a clip that has a length and nothing else, using the library's own writer.
// Playback is at 30 frames a second in the tests below, so 60 frames last 2 seconds and 15 last
// half a second.
std::string ani(std::uint32_t frames) {
    elu::Clip c;
    c.frames = frames;
    const auto bytes = elu::write_ani(c);
    return std::string(bytes.begin(), bytes.end());
}

// The character index and one list in "chars/", with its files present.
Files one_character(const std::string& list, const std::string& index_extra = {}) {
    // The index names "hero" twice. The first entry lies inside a Group and is written with a
    // backslash and capitals; the second points to a file that is not there, so a reader that
    // picked it would fail. Extra index text goes before both.
    return {{"model/character.xml",
             "<XML>" + index_extra +
                 R"(<Group><AddXml name="hero" filename="Chars\Hero.xml"/></Group>
                    <AddXml name="hero" filename="other/hero.xml"/></XML>)"},
            {"chars/hero.xml", list},
            {"chars/hero.elu", "m"},
            {"chars/hero-head02.elu", "m"},
            {"chars/ani/idle.ani", ani(60)},
            {"chars/ani/run.ani", ani(15)}};
}

// One list that loads, written to show which elements are found, how paths are resolved and what
// the defaults are.
TEST(CharacterList, ReadsTheListOfTheFirstMatchingEntry) {
    // The file first.elu does not exist, which does not matter because a later base model replaces
    // it before the check. That later one is nested, so depth does not matter either. Elements
    // with an unknown name are passed over together with their paths.
    const std::string list = R"(<XML>
      <AddBaseModel filename="first.elu"/>
      <Wrapper><AddBaseModel filename="Hero.elu"/></Wrapper>
      <AddParts filename="hero-head02.elu"/>
      <AddAnimation name="idle" filename="ani\idle.ani" motion_type="+1" motion_loop_type="loop"
                    sound="breath" gm="1"/>
      <AddAnimation name="run" filename="ani/run.ani" motion_type="1" motion_loop_type="x"
                    gm="01"/>
      <Ignored filename="nowhere.elu"/>
    </XML>)";
    // An entry without filename is skipped even when its name matches.
    auto def = read_character_xml(mount(one_character(list, R"(<AddXml name="hero"/>)")), "hero");
    ASSERT_TRUE(def) << def.error().text;
    EXPECT_EQ(def->name, "hero");
    // The folder of the list, with its closing slash. The file names inside the list are relative
    // to it.
    EXPECT_EQ(def->dir, "chars/");
    EXPECT_EQ(def->base, "chars/hero.elu");  // the later base model
    EXPECT_EQ(def->parts, std::vector<std::string>{"chars/hero-head02.elu"});
    ASSERT_EQ(def->animations.size(), 2u);
    EXPECT_EQ(def->animations[0].filename, "chars/ani/idle.ani");
    // Written as "+1", so a leading plus is accepted.
    EXPECT_EQ(def->animations[0].motion_type, 1u);
    EXPECT_EQ(def->animations[0].sound, "breath");
    EXPECT_TRUE(def->animations[0].gm);
    // The list says "01": the flag compares the text with "1" and does not read a number.
    EXPECT_FALSE(def->animations[1].gm);
    EXPECT_EQ(def->animations[1].sound, "");
    // The loop word is kept as written, even one that means nothing; it is not checked at this
    // stage.
    EXPECT_EQ(def->animations[1].motion_loop_type, "x");
}

// Several of these lists have more than one fault, and the expected text tells which one is
// reported. Faults in an element come before the missing base model, so the cases for parts and
// animations need no base model of their own.
TEST(CharacterList, FailsWithTheFirstProblem) {
    // A valid animation whose file exists, so that a case using it fails for its other contents.
    const std::string anim =
        R"(<AddAnimation name="idle" filename="ani/idle.ani" motion_type="1" motion_loop_type="loop"/>)";
    struct Case {
        const char* what;
        std::string list;
        std::string error;
    } cases[] = {
        {"missing part before missing base",
         "<XML><AddParts filename=\"gone.elu\"/>" + anim + "</XML>",
         "chars/hero.xml: chars/gone.elu not in archives"},
        {"no base model", "<XML>" + anim + "</XML>", "chars/hero.xml: no AddBaseModel"},
        {"base model missing", R"(<XML><AddBaseModel filename="x.elu"/></XML>)",
         "chars/hero.xml: chars/x.elu not in archives"},
        {"clip file missing",
         R"(<XML><AddBaseModel filename="hero.elu"/><AddAnimation name="a" filename="a.ani" motion_type="1" motion_loop_type="loop"/></XML>)",
         "chars/hero.xml: chars/a.ani not in archives"},
        {"part without file", "<XML><AddParts/></XML>",
         "chars/hero.xml: <AddParts> without filename"},
        {"animation without name",
         R"(<XML><AddAnimation filename="ani/idle.ani" motion_type="1" motion_loop_type="loop"/></XML>)",
         "chars/hero.xml: <AddAnimation> without name"},
        {"animation without loop word",
         R"(<XML><AddAnimation name="a" filename="ani/idle.ani" motion_type="1"/></XML>)",
         "chars/hero.xml: <AddAnimation> without motion_loop_type"},
        {"minus motion type",
         R"(<XML><AddAnimation name="a" filename="ani/idle.ani" motion_type="-1" motion_loop_type="loop"/></XML>)",
         "chars/hero.xml: bad motion_type"},
        {"empty motion type",
         R"(<XML><AddAnimation name="a" filename="ani/idle.ani" motion_type="" motion_loop_type="loop"/></XML>)",
         "chars/hero.xml: bad motion_type"},
        {"motion type past 32 bits",
         R"(<XML><AddAnimation name="a" filename="ani/idle.ani" motion_type="4294967296" motion_loop_type="loop"/></XML>)",
         "chars/hero.xml: bad motion_type"},
        {"path up and out", R"(<XML><AddBaseModel filename="..\..\secret.elu"/></XML>)",
         "chars/hero.xml: ..\\..\\secret.elu is not a data-set path"},
        {"absolute path", R"(<XML><AddParts filename="/etc/passwd"/></XML>)",
         "chars/hero.xml: /etc/passwd is not a data-set path"},
    };
    for (const Case& c : cases) {
        auto r = read_character_xml(mount(one_character(c.list)), "hero");
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().text, c.error) << c.what;
    }

    // Names are matched with their case: the index holds "hero", and "Hero" is not found.
    auto absent = read_character_xml(mount(one_character("<XML/>")), "Hero");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().text, "character Hero not in model/character.xml");
    EXPECT_EQ(absent.error().kind, engine::ErrorKind::InvalidData);
    // Here the path of the list itself is refused, so the message names the index and not a
    // character's list.
    auto refused = read_character_xml(
        mount({{"model/character.xml", R"(<XML><AddXml name="a" filename="c:\a.xml"/></XML>)"}}),
        "a");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "model/character.xml: c:\\a.xml is not a data-set path");
}

// Loads a list with repeated files, repeated names and unusable files, then looks clips up by
// body, motion type and name.
TEST(Clips, LoadEachFileOnceAndFindByMotionType) {
    const Files files = {{"a/idle.ani", ani(60)},
                         {"a/load.ani", ani(12)},
                         {"a/run.ani", ani(15)},
                         {"a/bad.ani", "not a clip"}};
    // The fields are name, file, sound, loop word, motion type and gm. The two "die" entries, one
    // unreadable and one absent, must not fail the load.
    std::vector<AnimEntry> list = {
        {"idle", "a/idle.ani", "", "loop", 1, false},
        {"idle", "a/idle.ani", "", "loop", 2, false},  // the same file under another type
        {"load", "a/load.ani", "clank", "onceLowerbody", 2, false},
        {"run", "a/idle.ani", "", "loop", 1, false},
        {"run", "a/run.ani", "step", "lonceidle", 1, false},  // the later entry wins
        {"die", "a/bad.ani", "", "once", 1, false},           // unreadable: no clip
        {"die", "a/gone.ani", "", "once", 2, false},
    };
    auto clips = load_character_anims(mount(files), list);
    ASSERT_TRUE(clips) << clips.error().text;

    ActorData data;
    // Only body 0 gets clips; body 1 stays empty for the lookups at the end.
    data.clips[0] = *clips;
    const Clip* idle1 = data.find_clip(0, 1, "idle");
    const Clip* idle2 = data.find_clip(0, 2, "idle");
    ASSERT_TRUE(idle1 && idle2);
    // Both motion types refer to the same loaded animation, so repeating a file in the list costs
    // no second parse.
    EXPECT_EQ(idle1->anim, idle2->anim);  // one parse, shared
    EXPECT_FLOAT_EQ(idle1->seconds, 2.0f);
    EXPECT_EQ(idle1->looping, LoopMode::Loop);
    const Clip* run = data.find_clip(0, 1, "run");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->sound, "step");
    EXPECT_FLOAT_EQ(run->seconds, 0.5f);
    EXPECT_EQ(run->looping, LoopMode::OnceIdle);
    EXPECT_FALSE(data.find_clip(0, 1, "die"));
    EXPECT_FALSE(data.find_clip(0, 2, "die"));

    // "reload" falls back to "load" of the same motion type, and no other name does.
    const Clip* reload = data.find_clip(0, 2, "reload");
    ASSERT_TRUE(reload);
    EXPECT_EQ(reload->sound, "clank");
    EXPECT_EQ(reload->looping, LoopMode::OnceLowerBody);
    // Motion type 1 has no "load", and the fallback does not borrow the one of type 2.
    EXPECT_FALSE(data.find_clip(0, 1, "reload"));
    EXPECT_FALSE(data.find_clip(0, 2, "Idle"));
    EXPECT_FALSE(data.find_clip(0, 3, "idle"));
    EXPECT_FALSE(data.find_clip(1, 1, "idle"));
    // A body index beyond the two bodies gives no clip instead of reading past the array.
    EXPECT_FALSE(data.find_clip(2, 1, "idle"));
}

TEST(Clips, WorkersTakeContiguousChunks) {
    struct Case {
        // Each worker takes the same rounded-up share, which can leave processors idle: 10 files
        // on 8 processors make shares of 2, so 5 workers are enough. A processor count of 0, which
        // the standard library may report when it does not know, still yields workers, while no
        // files yield none.
        std::size_t files;
        unsigned processors;
        std::size_t workers, per_worker;
    } cases[] = {
        {100, 1, 1, 100}, {10, 8, 5, 2}, {3, 8, 3, 1}, {9, 0, 3, 3}, {0, 8, 0, 0}, {16, 4, 4, 4},
    };
    for (const Case& c : cases) {
        const ClipChunks k = clip_chunks(c.files, c.processors);
        EXPECT_EQ(k.workers, c.workers) << c.files << " on " << c.processors;
        EXPECT_EQ(k.per_worker, c.per_worker) << c.files << " on " << c.processors;
    }
}

TEST(Parts, EquipmentItemsDressTheSlotsOfTheirPartFiles) {
    CharacterDef def;
    // The positions matter, since the table stores indices into this list. The key of a part is
    // what follows the "-" without ".elu", and head02 appears at 1 and again at 3.
    def.parts = {"m/hero-head01.elu", "m/hero-head02.elu", "m/hero-chest02.elu",
                 "m/hero-head02.elu", "m/hero-legs01.ELU", "m/nodash.elu"};
    ItemCatalogue cat;
    // Adds an equipment item by default. The name is left out to test the fallback text, and the
    // type is given only for the row that must be ignored.
    auto add = [&](std::uint32_t id, const char* mesh, char32_t sex,
                   std::optional<std::string> name = std::nullopt, const char* type = "equip") {
        ItemDef item;
        item.id = id;
        item.mesh_name = mesh;
        item.res_sex = sex;
        item.type = type;
        item.display_name = std::move(name);
        cat.items[id] = item;
    };
    add(1, "eq_head_head02", U'a', "Helmet");  // the later of two equal keys: index 3
    add(2, "EQ_HEAD_HEAD01", U'm');            // lower-cased, no display name
    add(3, "eq_head_head02", U'a', "Twice");   // the same part again: skipped
    add(4, "eq_chest_chest02", U'f', "Vest");  // woman only
    add(5, "eq_legs_legs01", U'a');            // its part file does not end in ".elu"
    add(6, "eq_wd_head02", U'a');              // no part slot
    add(7, "eq_head_nodash", U'a');            // no "-" in the path: no key
    add(8, "eq_head_head01", U'a', "Weapon", "melee");
    add(9, "eq_head_head01", U'x');

    const PartTable man = load_actor_parts(def, cat, 0);
    ASSERT_EQ(man[0].size(), 2u);
    EXPECT_EQ(man[0][0].text, "Helmet");
    EXPECT_EQ(man[0][0].part, 3u);
    // Without a display name the text falls back to the item's mesh name in lower case.
    EXPECT_EQ(man[0][1].text, "eq_head_head01");
    EXPECT_EQ(man[0][1].part, 0u);
    // The only chest item is for women, so the man's slot stays empty.
    EXPECT_TRUE(man[2].empty());
    EXPECT_TRUE(man[4].empty());

    const PartTable woman = load_actor_parts(def, cat, 1);
    // The second head item is marked 'm', which leaves the woman with the helmet alone.
    ASSERT_EQ(woman[0].size(), 1u);
    EXPECT_EQ(woman[0][0].part, 3u);
    ASSERT_EQ(woman[2].size(), 1u);
    EXPECT_EQ(woman[2][0].text, "Vest");
    EXPECT_EQ(woman[2][0].part, 2u);
}

// A level with nothing but its dummies and its data index, which is what the actor loader is given
// to work with here.
level::Level level_with(std::vector<map::Dummy> dummies, pex::Index index) {
    level::Level l;
    l.map.dummies = std::move(dummies);
    l.data = std::move(index);
    return l;
}

TEST(ActorDataLoad, TheSampleLoadsWithSpawnPointsAndKillHeight) {
    // Map positions are in centimetres with z up, and the loaded ones in metres with y up: {100,
    // 200, 500} becomes (1, 5, 2). The dummy spawn_npc_x lies far below the others to show that it
    // counts neither as a spawn point nor for the kill height.
    auto data = load_actor_data(level_with({{"spawn_a", {100, 200, 500}, {0, -1, 0}},
                                            {"spawn_npc_x", {0, 0, -9000}, {0, 1, 0}},
                                            {"spawn_b", {0, 0, 200}, {0, 0, 0}}},
                                           actor_test::sample()));
    ASSERT_TRUE(data) << data.error().text;
    EXPECT_EQ(data->characters[0].name, "heroman1");
    EXPECT_EQ(data->characters[1].name, "herowoman1");
    EXPECT_EQ(data->characters[1].dir, "model/woman/");
    EXPECT_EQ(data->characters[0].parts.size(), 15u);
    // Every weapon set has its idle, and the sword its combo.
    for (std::uint8_t body : {0, 1})
        for (std::uint32_t motion : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15}) {
            EXPECT_TRUE(data->find_clip(body, motion, "idle")) << int(body) << " " << motion;
            EXPECT_TRUE(data->find_clip(body, motion, "tumbleF")) << motion;
            // This can be met by a clip named "load" of the same motion type, because the lookup
            // falls back to it.
            EXPECT_TRUE(data->find_clip(body, motion, "reload")) << motion;
        }
    EXPECT_TRUE(data->find_clip(0, 1, "guard_idle"));
    EXPECT_FALSE(data->find_clip(0, 2, "guard_idle"));
    EXPECT_EQ(data->find_clip(0, 1, "idle")->looping, LoopMode::Loop);
    EXPECT_EQ(data->catalogue.item(2050000)->display_name, "Pistol");
    // The sample's equipment reaches the look tables of both bodies.
    EXPECT_FALSE(data->parts[0][0].empty());
    EXPECT_FALSE(data->parts[1][4].empty());

    ASSERT_EQ(data->spawn_points.size(), 2u);
    EXPECT_EQ(data->spawn_points[0].position, glm::vec3(1, 5, 2));
    EXPECT_EQ(data->spawn_points[1].direction, glm::vec3(0, 0, -1));
    // 40 m below the lower spawn point: 2 - 40 = -38. Had the dummy at -90 m counted, the result
    // would be -130.
    EXPECT_FLOAT_EQ(data->kill_height, -38.0f);  // the lower spawn point stands at 2 m
}

TEST(ActorDataLoad, ALevelWithoutSpawnPointsLetsNobodyFallOut) {
    auto data = load_actor_data(level_with({}, actor_test::sample()));
    ASSERT_TRUE(data) << data.error().text;
    EXPECT_TRUE(data->spawn_points.empty());
    // No floor: feet anywhere, however low, are above it.
    EXPECT_LT(data->kill_height, std::numeric_limits<float>::lowest());
}

TEST(ActorDataLoad, AMissingCharacterFailsTheLoad) {
    // The replaced index lists only the man, so the load has to stop at the second character and
    // return no partial data.
    auto data = load_actor_data(level_with(
        {}, mount({{"model/character.xml",
                    R"(<XML><AddXml name="heroman1" filename="model/man/heroman1.xml"/></XML>)"}},
                  actor_test::sample())));
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().text, "character herowoman1 not in model/character.xml");
}

}  // namespace
}  // namespace vorl::actor
