// The NPC table readers: the value rules, every reader's records and defaults, and the exact
// message for each kind of bad row.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "npc/tables.hpp"

namespace vorl::npc {
namespace {

// Feeds small XML fragments to the table readers and checks both the records they produce and the
// text of their errors. The usual path is wrap, which adds the single root element, then a reader,
// then either field checks or outcome, which flattens the result for a comparison. The model tests
// also need archive contents, so files builds an index from strings in memory. Much of the input
// is odd on purpose, because the readers differ in what they trim, default, cut off or refuse, and
// game data may lean on any of these differences.
std::string wrap(const std::string& body) {
    return "<XML>" + body + "</XML>";
}

// The error text of a reader, or "ok".
template <class R>
std::string outcome(const R& r) {
    // Only a test for success and error().text are asked of R, so one helper serves readers that
    // return quite different tables.
    return r ? std::string("ok") : r.error().text;
}

TEST(NpcValues, NumbersUnsignedAndFlags) {
    EXPECT_EQ(parse_number(" 2.5 "), 2.5f);
    EXPECT_EQ(parse_number("+3"), 3.0f);
    EXPECT_EQ(parse_number("-1e2"), -100.0f);
    // inf and nan count as numbers here, so a reader that needs finite values must check for
    // itself, as the max_hp and missile rows further down do.
    EXPECT_TRUE(std::isinf(*parse_number("inf")));
    EXPECT_TRUE(std::isnan(*parse_number("NaN")));
    // The whole text must be a number: a valid start such as 12 is not enough, and only one sign
    // is allowed.
    EXPECT_FALSE(parse_number("12abc"));
    EXPECT_FALSE(parse_number(""));
    EXPECT_FALSE(parse_number("+-1"));
    // This variant refuses the leading space that parse_number accepts. Fields read in the two
    // ways therefore treat " 2" differently.
    EXPECT_FALSE(parse_untrimmed(" 2"));

    // Fractions are cut off, not rounded. The cases below are ones where a plain cast would be
    // undefined: negatives and NaN give 0, and too large a value gives the maximum.
    EXPECT_EQ(to_unsigned(3.9f), 3u);
    EXPECT_EQ(to_unsigned(-2.0f), 0u);
    EXPECT_EQ(to_unsigned(NAN), 0u);
    EXPECT_EQ(to_unsigned(1e12f), 4294967295u);
    // The largest float below 2^32, which is 2^32 - 256. It must come through exactly, so the
    // clamp may not start too early.
    EXPECT_EQ(to_unsigned(4294967040.0f), 4294967040u);
}

TEST(NpcTable, ARecordWithOnlyIdAndMeshTakesTheDefaults) {
    // A leading plus is accepted in an id, though spaces, fractions and a minus are refused in
    // BadRows.
    auto t = read_npc_xml(wrap(R"(<NPC id="+12" meshname="m"/>)"));
    ASSERT_TRUE(t) << t.error().text;
    ASSERT_EQ(t->npcs.size(), 1u);
    const NpcDef& d = t->npcs[0];
    EXPECT_EQ(d.id, 12u);
    EXPECT_EQ(d.scale, 0.01f);
    // This and the next three defaults apply when the child element is missing altogether; an
    // element that is present without the attribute gives 0, as FieldsAndChildren shows.
    EXPECT_EQ(d.radius, 30.0f);
    EXPECT_EQ(d.height, 150.0f);
    EXPECT_EQ(d.range, 100.0f);
    EXPECT_EQ(d.speed, 300.0f);
    EXPECT_FALSE(d.rotate);
    EXPECT_FALSE(d.never_pushed || d.never_blasted);
    EXPECT_TRUE(d.skills.empty());
}

TEST(NpcTable, FieldsAndChildren) {
    auto t = read_npc_xml(wrap(R"(
      <NPC id="7" name="STR:STR:NPC_NAME_7" meshname="m" scale="2 3 4" int="3.9" agility="-2" dc="1e12">
        <COLLISION/>
        <ATTACK range="120" weaponitem_id="7.9"/><ATTACK range="5"/>
        <SPEED default="250" rotate=" 90"/>
        <FLAG never_pushed="TRUE" never_blasted="yes"/>
        <DROP table="first"/><DROP table="second"/>
        <SKILL id="5"/><SKILL/><SKILL id="5.7"/>
        <WRAP><NPC id="99" meshname="deep"/></WRAP>
      </NPC>
      <NPC id="8" meshname="m" scale="x"><SPEED rotate="90"/></NPC>
      <NPC id="9" meshname="m" scale="-1"/>)"));
    ASSERT_TRUE(t) << t.error().text;
    // Id 99 sits inside a WRAP within an NPC and is not picked up, in contrast to ACTOR and SKILL
    // elements, which are found deeper down.
    ASSERT_EQ(t->npcs.size(), 3u);
    const NpcDef& d = t->npcs[0];
    // The STR: prefix is removed repeatedly, not just once, leaving the bare key.
    EXPECT_EQ(d.name, "NPC_NAME_7");
    // Of "2 3 4" only the first number is used, as scale is a single value.
    EXPECT_EQ(d.scale, 2.0f);
    // Whole-number fields go through the same rules as to_unsigned: 3.9 becomes 3, -2 becomes 0
    // and 1e12 stops at the maximum.
    EXPECT_EQ(d.intelligence, 3u);
    EXPECT_EQ(d.agility, 0u);
    EXPECT_EQ(d.dc, 4294967295u);
    // The empty COLLISION element replaces the defaults 30 and 150 with 0.
    EXPECT_EQ(d.radius, 0.0f);
    EXPECT_EQ(d.height, 0.0f);
    // The first ATTACK wins; the second, with range 5, is ignored. DROP behaves the same way, but
    // SHAKING in AiValueSteps does the opposite.
    EXPECT_EQ(d.range, 120.0f);
    EXPECT_EQ(d.weaponitem_id, 7u);
    EXPECT_EQ(d.speed, 250.0f);
    // The leading space in " 90" leaves rotate unset, whereas "90" on NPC 8 sets it.
    EXPECT_FALSE(d.rotate);
    // Case does not matter in a flag, but the word must be true; "yes" counts as false.
    EXPECT_TRUE(d.never_pushed);
    EXPECT_FALSE(d.never_blasted);
    EXPECT_EQ(d.drop_table, "first");
    // Skills keep their order and their duplicates: a missing id reads as 0, and 5.7 is cut to a
    // second 5.
    EXPECT_EQ(d.skills, (std::vector<std::uint32_t>{5, 0, 5}));
    // An unreadable scale falls back to the default, and so does the negative one on NPC 9; only a
    // scale above 100 is an error.
    EXPECT_EQ(t->npcs[1].scale, 0.01f);
    EXPECT_EQ(t->npcs[1].speed, 0.0f);  // a SPEED child without default
    EXPECT_EQ(t->npcs[1].rotate, 90.0f);
    EXPECT_EQ(t->npcs[2].scale, 0.01f);
}

TEST(NpcTable, AiValueSteps) {
    auto t = read_npc_xml(wrap(R"(<AI_VALUE>
        <AGILITY><TIME step="1">1.5</TIME><TIME step="2.7"> 0.8 </TIME><TIME step="1">1.2</TIME></AGILITY>
        <INTELLIGENCE><TIME step="5">3</TIME></INTELLIGENCE>
        <SHAKING pathfinding_update="0.6" attack_update="0.3"/><SHAKING attack_update="0.2"/>
      </AI_VALUE>)"));
    ASSERT_TRUE(t) << t.error().text;
    // Steps count from 1, so step n fills index n - 1. Step 1 appears twice and the later 1.2
    // replaces 1.5.
    EXPECT_EQ(t->ai.agility[0], 1.2f);
    // Step 2.7 is cut to 2, and the spaces around 0.8 are trimmed.
    EXPECT_EQ(t->ai.agility[1], 0.8f);
    EXPECT_EQ(t->ai.intelligence[4], 3.0f);
    // A later SHAKING replaces the earlier one as a whole: it lacks pathfinding_update, so that
    // becomes 0 and the earlier 0.6 is lost.
    EXPECT_EQ(t->ai.pathfinding_update, 0.0f);
    EXPECT_EQ(t->ai.attack_update, 0.2f);
}

TEST(NpcTable, BadRows) {
    // Every fault of an id, from missing to 4294967296 (one past the 32-bit maximum), shares one
    // message. The max_hp messages quote the attribute as written, including the space in " inf".
    // Steps run from 1 to 5: 6 is refused as it stands, "x" is reported as step 0, and a good step
    // with missing or unreadable text gets the same message.
    const struct {
        const char* body;
        const char* error;
    } rows[] = {
        {R"(<NPC meshname="m"/>)", "npc.xml: <NPC> without id"},
        {R"(<NPC id="" meshname="m"/>)", "npc.xml: <NPC> without id"},
        {R"(<NPC id="+" meshname="m"/>)", "npc.xml: <NPC> without id"},
        {R"(<NPC id="-1" meshname="m"/>)", "npc.xml: <NPC> without id"},
        {R"(<NPC id="1.5" meshname="m"/>)", "npc.xml: <NPC> without id"},
        {R"(<NPC id=" 1" meshname="m"/>)", "npc.xml: <NPC> without id"},
        {R"(<NPC id="4294967296" meshname="m"/>)", "npc.xml: <NPC> without id"},
        {R"(<NPC id="4"/>)", "npc.xml: NPC 4 has no meshname"},
        {R"(<NPC id="4" meshname=""/>)", "npc.xml: NPC 4 has no meshname"},
        // A health that can never reach 0 from above, or is there already; a giant.
        {R"(<NPC id="5" meshname="m" max_hp="nan"/>)",
         "npc.xml: NPC 5 has max_hp nan, not a positive number"},
        {R"(<NPC id="5" meshname="m" max_hp=" inf"/>)",
         "npc.xml: NPC 5 has max_hp  inf, not a positive number"},
        {R"(<NPC id="5" meshname="m" max_hp="0"/>)",
         "npc.xml: NPC 5 has max_hp 0, not a positive number"},
        {R"(<NPC id="5" meshname="m" max_hp="-20"/>)",
         "npc.xml: NPC 5 has max_hp -20, not a positive number"},
        {R"(<NPC id="5" meshname="m" max_hp="lots"/>)",
         "npc.xml: NPC 5 has max_hp lots, not a positive number"},
        {R"(<NPC id="5" meshname="m" scale="1e30" max_hp="10"/>)",
         "npc.xml: NPC 5 has scale 1e30, more than 100"},
        {R"(<NPC id="5" meshname="m" scale="inf 2"/>)",
         "npc.xml: NPC 5 has scale inf, more than 100"},
        {R"(<AI_VALUE><AGILITY><TIME step="6">1</TIME></AGILITY></AI_VALUE>)",
         "npc.xml: bad AI_VALUE step 6"},
        {R"(<AI_VALUE><AGILITY><TIME step="x">1</TIME></AGILITY></AI_VALUE>)",
         "npc.xml: bad AI_VALUE step 0"},
        {R"(<AI_VALUE><INTELLIGENCE><TIME step="2">fast</TIME></INTELLIGENCE></AI_VALUE>)",
         "npc.xml: bad AI_VALUE step 2"},
        {R"(<AI_VALUE><INTELLIGENCE><TIME step="2"/></INTELLIGENCE></AI_VALUE>)",
         "npc.xml: bad AI_VALUE step 2"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(outcome(read_npc_xml(wrap(row.body))), row.error) << row.body;
    // Only the prefix is fixed for malformed XML, so the parser's own wording may change.
    EXPECT_EQ(outcome(read_npc_xml("<XML>")).rfind("npc.xml: ", 0), 0u);

    // The edges that still read.
    auto edge = read_npc_xml(wrap(R"(<NPC id="6" meshname="m" scale="100" max_hp="0.5"/>)"));
    ASSERT_TRUE(edge) << edge.error().text;
    // The limit of 100 is itself allowed, and max_hp may be any finite fraction above 0.
    EXPECT_EQ(edge->npcs[0].scale, 100.0f);
    EXPECT_EQ(edge->npcs[0].max_hp, 0.5f);
}

TEST(ActorTable, RecordsAndBadRows) {
    auto t = read_npc2_xml(wrap(R"(
      <ACTOR name="a" model=""/>
      <G><ACTOR name="b" model="m" ai.fsm="f" boss="True" neverblasted=" true" max_hp="150"
          collision.radius=" 40 " collision.height="40cm" sound.die="d" type="radar"/></G>)"));
    ASSERT_TRUE(t) << t.error().text;
    // The second ACTOR lies inside another element, so the search goes below the root.
    ASSERT_EQ(t->size(), 2u);
    // An empty model is accepted as long as the attribute is there, while an empty name is refused
    // below.
    EXPECT_EQ((*t)[0].model, "");
    // A missing max_hp reads as 0 without complaint, though max_hp="0" written out is an error. A
    // 0 here therefore means that none was given.
    EXPECT_EQ((*t)[0].max_hp, 0.0f);
    EXPECT_EQ((*t)[1].max_hp, 150.0f);
    EXPECT_TRUE((*t)[1].boss);
    // Flags are not trimmed, so " true" is false, while the radius " 40 " on the same element is
    // read as 40.
    EXPECT_FALSE((*t)[1].never_blasted);
    EXPECT_EQ((*t)[1].radius, 40.0f);
    // A number with a unit is not read in part: "40cm" gives 0, not 40.
    EXPECT_EQ((*t)[1].height, 0.0f);
    EXPECT_EQ((*t)[1].kind, "radar");
    // Only the word true sets a flag; 1 does not.
    EXPECT_FALSE(read_npc2_xml(wrap(R"(<ACTOR name="b" boss="1" model="m"/>)"))->front().boss);

    for (const char* body :
         {R"(<ACTOR name="a"/>)", R"(<ACTOR name="" model="m"/>)", R"(<ACTOR model="m"/>)"})
        EXPECT_EQ(outcome(read_npc2_xml(wrap(body))), "npc2.xml: <ACTOR> without name/model")
            << body;
    // The message must repeat the value in its original spelling, such as NaN with its capitals,
    // not the parsed number printed again.
    for (const std::string hp : {"NaN", "-inf", "0", "-1"})
        EXPECT_EQ(outcome(read_npc2_xml(
                      wrap("<ACTOR name=\"knight\" model=\"m\" max_hp=\"" + hp + "\"/>"))),
                  "npc2.xml: ACTOR knight has max_hp " + hp + ", not a positive number");
}

// Builds an index whose only entries are the given paths, each served from bytes in memory, so the
// model tests need no archives on disk. Each text is copied into shared storage that the index
// keeps after list is gone.
pex::Index files(std::vector<std::pair<std::string, std::string>> list) {
    std::vector<std::pair<std::string, pex::OverlayEntry>> entries;
    for (auto& [path, text] : list)
        entries.push_back(
            {path,
             {pex::OverlayKind::Contents, std::make_shared<pex::Bytes>(text.begin(), text.end())}});
    return pex::with_overlay(pex::Index{}, std::move(entries));
}

TEST(ModelDescription, NameMapsNormaliseTheirFilesAndTheLaterEntryWins) {
    // One map is passed to both calls, since entries from the second table must add to and
    // override those of the first.
    std::unordered_map<std::string, std::string> models;
    ASSERT_TRUE(read_model_map(wrap(R"(<AddXml name="Orc" filename="Model\NPC\Orc.XML"/>
        <AddXml name="x"/><AddXml name="y" filename="a.xml"/>)"),
                               "model/npc.xml", models));
    ASSERT_TRUE(
        read_model_map(wrap(R"(<AddXml name="y" filename="b.xml"/>)"), "model/npc2.xml", models));
    // Backslashes become slashes and the path is lowered to match index keys, but the model name
    // keeps its case: Orc is found and orc is not.
    EXPECT_EQ(models.at("Orc"), "model/npc/orc.xml");
    EXPECT_EQ(models.count("orc"), 0u);
    // An entry without a filename is skipped, not reported.
    EXPECT_EQ(models.count("x"), 0u);
    EXPECT_EQ(models.at("y"), "b.xml");
    // The error starts with the path handed in by the caller, which tells the two tables apart.
    EXPECT_EQ(
        read_model_map("<XML", "model/npc2.xml", models).error().text.rfind("model/npc2.xml: ", 0),
        0u);
}

TEST(ModelDescription, BaseFolderAndAnimations) {
    const pex::Index index = files({
        {"model/npc/orc/orc.xml", wrap(R"(<AddBaseModel filename="ORC.elu"/>
            <AddAnimation name="idle" filename="Ani\Idle.ani" motion_loop_type="loop"/>
            <AddAnimation name="gone" filename="ani/missing.ani"/>
            <AddAnimation name="nofile"/>
            <AddAnimation name="run" filename="ani/run.ani"/>)")},
        {"model/npc/orc/orc.elu", "x"},
        {"model/npc/orc/ani/idle.ani", "x"},
        {"model/npc/orc/ani/run.ani", "x"},
        {"flat.xml", wrap(R"(<AddBaseModel filename="Flat.ELU"/>)")},
        {"flat.elu", "x"},
        {"nobase.xml", wrap(R"(<AddBaseModel/><AddBaseModel filename="flat.elu"/>)")},
        {"lost.xml", wrap(R"(<AddBaseModel filename="lost.elu"/>)")},
        {"up.xml", wrap(R"(<AddBaseModel filename="../flat.elu"/>)")},
        // Keys that leave the data set are refused even when the index would serve them.
        {"../flat.elu", "x"},
        {"/abs.xml", wrap(R"(<AddBaseModel filename="flat.elu"/>)")},
    });
    // The gone entry leads to a path that the index lacks, and up and abs lead to descriptions
    // that exist but use or have a refused path.
    const std::unordered_map<std::string, std::string> models = {{"orc", "model/npc/orc/orc.xml"},
                                                                 {"flat", "flat.xml"},
                                                                 {"nobase", "nobase.xml"},
                                                                 {"lost", "lost.xml"},
                                                                 {"gone", "gone.xml"},
                                                                 {"up", "up.xml"},
                                                                 {"abs", "/abs.xml"}};
    auto orc = load_model_desc(models, index, "orc");
    ASSERT_TRUE(orc) << orc.error().text;
    // The folder keeps its trailing slash so that names can be appended directly; for a
    // description at the top level it is empty.
    EXPECT_EQ(orc->folder, "model/npc/orc/");
    EXPECT_EQ(orc->base, "model/npc/orc/orc.elu");
    // Two of the four animations are dropped without an error: one names a file that is not in the
    // index, the other names none. The rest keep their order, so run moves up to index 1.
    ASSERT_EQ(orc->anims.size(), 2u);
    EXPECT_EQ(orc->anims[0].path, "model/npc/orc/ani/idle.ani");
    EXPECT_EQ(orc->anims[0].loop_type, "loop");
    EXPECT_EQ(orc->anims[1].name, "run");
    auto flat = load_model_desc(models, index, "flat");
    ASSERT_TRUE(flat) << flat.error().text;
    EXPECT_EQ(flat->folder, "");
    EXPECT_EQ(flat->base, "flat.elu");

    // Model names are matched by exact case, and the map here holds only orc.
    EXPECT_EQ(outcome(load_model_desc(models, index, "Orc")),
              "model Orc not in model/npc.xml or npc2.xml");
    // The first AddBaseModel decides: it has no filename, and the valid second one is not tried.
    EXPECT_EQ(outcome(load_model_desc(models, index, "nobase")), "nobase.xml: no AddBaseModel");
    EXPECT_EQ(outcome(load_model_desc(models, index, "lost")),
              "lost.xml: lost.elu not in archives");
    // The index does hold ../flat.elu, so this fails because of the path itself and not because of
    // a missing entry.
    EXPECT_EQ(outcome(load_model_desc(models, index, "up")), "up.xml: ../flat.elu not in archives");
    EXPECT_EQ(outcome(load_model_desc(models, index, "abs")), "/abs.xml: not in archives");
    // When the description is not in the index, the message is its bare path.
    EXPECT_EQ(outcome(load_model_desc(models, index, "gone")), "gone.xml");
}

TEST(StringTable, TableTextsAndBuiltInNames) {
    auto s = read_strings(wrap(R"(<STR id="NPC_NAME_37">Sentri&#xF6;n</STR>
        <STR id="NPC_NAME_31">Bones</STR><STR id="NPC_NAME_32"></STR><STR>loose</STR>
        <G><STR id="A">one</STR></G><STR id="A">two</STR>)"));
    ASSERT_TRUE(s) << s.error().text;
    // Number 37 comes out as the built-in name although the table supplies a text, whereas the
    // table's text for 31 is kept.
    EXPECT_EQ(s->at("NPC_NAME_37"), "Sentrion (Boss)");
    EXPECT_EQ(s->at("NPC_NAME_31"), "Bones");
    EXPECT_EQ(s->at("NPC_NAME_32"), "Skeleton Mage");  // an element without text adds nothing
    // This key does not occur in the input, so its value comes from the built-in names.
    EXPECT_EQ(s->at("NPC_NAME_48"), "Boarling Baby");
    // STR elements are found at any of the depths used here, and the later of two equal ids wins.
    EXPECT_EQ(s->at("A"), "two");
}

TEST(SkillTable, LenientValues) {
    auto t = load_zskill(wrap(R"(
      <SKILL id="12.7" mod.speed=" 50 " mod.criticalrate="25" hitcheck="TRUE" guidable="yes"
             castingeffectAddPos="1 2" velocity="1000" colradius="10">
        <REPEAT delay="0.5" angle="0 0 30"/><REPEAT angle="45"/>
      </SKILL>
      <SKILL id="-3" mod.speed="50" traileffectscale="x" castingeffectAddPos="1 2 3 4"/>
      <DEEP><DEEPER><SKILL id="9"/></DEEPER></DEEP>)"));
    ASSERT_TRUE(t) << t.error().text;
    const SkillDef& a = t->at(12);
    // The spaces make " 50 " unreadable for this field, so the default of 100 stays; skill -3
    // writes 50 without spaces and gets 50.
    EXPECT_EQ(a.mod.speed, 100.0f);
    // A percentage in the table is stored as a fraction: 25 becomes 0.25.
    EXPECT_FLOAT_EQ(a.mod.criticalrate, 0.25f);
    EXPECT_TRUE(a.hitcheck);
    EXPECT_FALSE(a.guidable);
    // Missing components are filled with 0, and in the other skill the fourth of four numbers is
    // ignored.
    EXPECT_EQ(a.castingeffectAddPos, glm::vec3(1, 2, 0));
    EXPECT_EQ(a.traileffectscale, 1.0f);
    ASSERT_EQ(a.repeats.size(), 2u);
    EXPECT_EQ(a.repeats[0].delay, 0.5f);
    // The third number is the one used, so "0 0 30" gives 30 and the single "45" of the next
    // repeat gives 0.
    EXPECT_EQ(a.repeats[0].angle, 30.0f);
    EXPECT_EQ(a.repeats[1].angle, 0.0f);
    // The id -3 is clamped to 0, the same key that a skill without an id gets.
    const SkillDef& b = t->at(0);
    EXPECT_EQ(b.mod.speed, 50.0f);
    EXPECT_EQ(b.traileffectscale, 1.0f);
    EXPECT_EQ(b.castingeffectAddPos, glm::vec3(1, 2, 3));
    EXPECT_EQ(t->at(9).delay, 0.0f);

    // Both skills lack an id and land on key 0, so they collide even though one has a name.
    EXPECT_EQ(outcome(load_zskill(wrap(R"(<SKILL/><SKILL name="x"/>)"))),
              "zskill.xml: duplicate skill 0");
}

TEST(SkillTable, MissilesThatCannotFlyAreRefusedWithTheirRow) {
    const std::string skill_error =
        "zskill.xml: skill 4: missile velocity and colradius must be finite and above 0";
    const std::string shot_error =
        "zactoraction.xml: fire: <RANGESHOT> speed and collradius must be finite and above 0";
    const std::vector<std::pair<std::string, std::string>> skills = {
        {R"(velocity="0" colradius="10")", skill_error},
        {R"(velocity="1000" colradius="0")", skill_error},
        {R"(velocity="nan" colradius="10")", skill_error},
        {R"(velocity="inf" colradius="10")", skill_error},
        {R"(velocity="-5" colradius="10")", skill_error},
        {R"(velocity="1000" colradius="10")", "ok"},
    };
    for (const auto& [attrs, want] : skills)
        EXPECT_EQ(outcome(load_zskill(wrap("<SKILL id=\"4\" hitcheck=\"true\" " + attrs + "/>"))),
                  want)
            << attrs;
    // A skill that is cast, not shot, needs neither.
    EXPECT_EQ(outcome(load_zskill(wrap(R"(<SKILL id="5" velocity="0"/>)"))), "ok");
    const std::vector<std::pair<std::string, std::string>> shots = {
        {R"(speed="0" collradius="5")", shot_error},
        {R"(speed="100" collradius="nan")", shot_error},
        {R"(collradius="5")", shot_error},
        {R"(speed="100" collradius="5")", "ok"},
    };
    // The third row has no speed at all and fails just like speed 0, so an absent value does not
    // slip through.
    for (const auto& [attrs, want] : shots)
        EXPECT_EQ(outcome(load_zactoraction(
                      wrap("<ACTION name=\"fire\"><RANGESHOT " + attrs + "/></ACTION>"))),
                  want)
            << attrs;
}

TEST(SkillTable, RepeatsAreCapped) {
    std::string body = "<SKILL id=\"1\">";
    // The count is meant to exceed kMaxRepeats; the surplus is dropped and the load still
    // succeeds.
    for (int i = 0; i < 1000; ++i) body += "<REPEAT delay=\"0.01\"/>";
    auto t = load_zskill(wrap(body + "</SKILL>"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->at(1).repeats.size(), kMaxRepeats);
}

TEST(ActionTable, EventsSortedByTimeWithTheirFields) {
    auto t = load_zactoraction(wrap(R"(
      <ACTION name="a" animation="swing" movinganimation="true">
        <SOUND delay="500" sound="late"/>
        <EFFECT delay="100" mesh="e1" scale=" 2"/>
        <MELEESHOT delay="100" damage="5" pierce="50"/>
        <GRENADESHOT grenadetype="3.0"/>
        <RANGESHOT pierce="much" speed="100" collradius="5"/>
        <SUMMON route="2.5" name="imp"/>
        <SUMMON route="-1"/>
        <GRENADESHOT grenadetype="2"/>
      </ACTION>
      <ACTION name="empty"/>)"));
    ASSERT_TRUE(t) << t.error().text;
    const ActionDef& a = *t->at("a");
    EXPECT_EQ(a.animation, "swing");
    EXPECT_TRUE(a.movinganimation);
    ASSERT_EQ(a.events.size(), 8u);
    // Five events have no delay and come first at time 0. The two at 100 ms follow, then the sound
    // at 500 ms, although it is written first. Equal times keep document order, which makes the
    // indices below predictable.
    EXPECT_FLOAT_EQ(a.events[0].time, 0.0f);  // no delay: at once, in document order
    // The value is compared as a number: 3.0 sets the flag, while the 2 on the later grenade does
    // not.
    EXPECT_TRUE(std::get<GrenadeShot>(a.events[0].kind).grenadetype);
    // An unreadable pierce leaves the optional empty instead of storing 0.
    EXPECT_FALSE(std::get<RangeShot>(a.events[1].kind).pierce);
    // The route is cut to a whole number, 2.5 to 2, and the -1 of the next summon becomes 0.
    EXPECT_EQ(std::get<SummonEvent>(a.events[2].kind).route, 2u);
    EXPECT_EQ(std::get<SummonEvent>(a.events[3].kind).route, 0u);
    EXPECT_FALSE(std::get<GrenadeShot>(a.events[4].kind).grenadetype);
    // Delays are written in milliseconds and stored in seconds, so 100 becomes 0.1.
    EXPECT_FLOAT_EQ(a.events[5].time, 0.1f);
    // The leading space in " 2" is not trimmed, so scale keeps its default of 1.
    EXPECT_EQ(std::get<EffectEvent>(a.events[5].kind).scale, 1.0f);
    EXPECT_FLOAT_EQ(*std::get<MeleeShot>(a.events[6].kind).pierce, 0.5f);
    EXPECT_FLOAT_EQ(a.events[7].time, 0.5f);
    EXPECT_TRUE(t->at("empty")->events.empty());

    // Element names are matched by case, and an unknown event fails the whole load rather than
    // being skipped.
    EXPECT_EQ(outcome(load_zactoraction(wrap(R"(<ACTION name="x"><Sound/></ACTION>)"))),
              "zactoraction.xml: x: unknown <Sound>");
    // A missing name is taken as the empty string, so the second unnamed action is a duplicate and
    // the message ends in a blank.
    EXPECT_EQ(outcome(load_zactoraction(wrap(R"(<ACTION/><ACTION/>)"))),
              "zactoraction.xml: duplicate action ");
}

TEST(ActionTable, SummonsPerActionAreCapped) {
    std::string body = "<ACTION name=\"flood\">";
    // Summons and sounds alternate, which shows that reaching the summon cap does not end the
    // reading of the action.
    for (int i = 0; i < 500; ++i) body += "<SUMMON name=\"imp\"/><SOUND/>";
    auto t = load_zactoraction(wrap(body + "</ACTION>"));
    ASSERT_TRUE(t);
    std::size_t summons = 0;
    // The bool adds 0 or 1, so this counts the summon events.
    for (const ActionEvent& e : t->at("flood")->events)
        summons += std::holds_alternative<SummonEvent>(e.kind);
    EXPECT_EQ(summons, kMaxSummons);
    // All 500 sounds are still there; only the summons beyond the cap are left out.
    EXPECT_EQ(t->at("flood")->events.size(), kMaxSummons + 500);
}

}  // namespace
}  // namespace vorl::npc
