// NPC animation sound events read from the event file.
#include <gtest/gtest.h>

#include "anim/anim.hpp"
#include "mkdata.hpp"

namespace vorl::anim {
namespace {

// The XML covers the lookup's distinct outcomes in one file: an animation with two events written
// in falling time order, one with none, and an NPC inside a wrapper element.
TEST(NpcEvents, ReadsSoundEventsByIdAndAnimation) {
    const char* text = R"(<?xml version="1.0"?>
<AnimationEvents>
  <NPC id="21">
    <Animation name="melee_attack">
      <AddAnimEvent type="sound" filename="lizard_swing2" beginframe="9600"/>
      <AddAnimEvent type="sound" filename="lizard_swing1" beginframe="2400"/>
    </Animation>
    <Animation name="die"/>
  </NPC>
  <Group>
    <NPC id="31"><Animation name="die">
      <AddAnimEvent type="sound" filename="bones" beginframe="0"/>
    </Animation></NPC>
  </Group>
</AnimationEvents>)";
    auto events = load_npc_events(text);
    // Stops the test on a failed load, since every check below dereferences the result.
    ASSERT_TRUE(events) << events.error().text;

    // Stored by rising time, whatever the file's order.
    const auto& attack = find_npc_events(*events, 21, "melee_attack");
    // Fatal on a wrong count, because the lines below index both entries.
    ASSERT_EQ(attack.size(), 2u);
    EXPECT_EQ(attack[0].file, "lizard_swing1");
    // beginframe counts 4800 to the second: 2400 / 4800 = 0.5 s here, and 9600 / 4800 = 2 s for
    // the other event.
    EXPECT_FLOAT_EQ(attack[0].seconds, 0.5f);
    EXPECT_EQ(attack[1].file, "lizard_swing2");
    EXPECT_FLOAT_EQ(attack[1].seconds, 2.0f);

    EXPECT_EQ(find_npc_events(*events, 31, "die").size(), 1u);  // nested deeper
    // An animation listed without events and an unknown NPC id both give an empty list, so a
    // caller needs no separate check for either.
    EXPECT_TRUE(find_npc_events(*events, 21, "die").empty());
    EXPECT_TRUE(find_npc_events(*events, 21, "Melee_attack").empty());  // exact names
    EXPECT_TRUE(find_npc_events(*events, 99, "die").empty());
}

// One bad element fails the whole load. Ids must fit 32 unsigned bits: 4294967296 is 2^32, one too
// many. The event type is case-sensitive, so "Sound" is refused like "effect".
TEST(NpcEvents, Errors) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(<E><NPC><Animation name="a"/></NPC></E>)", "NPC without a numeric id"},
        {R"(<E><NPC id="x1"/></E>)", "NPC without a numeric id"},
        {R"(<E><NPC id="-1"/></E>)", "NPC without a numeric id"},
        {R"(<E><NPC id="4294967296"/></E>)", "NPC without a numeric id"},
        {R"(<E><NPC id="5"><Animation/></NPC></E>)", "Animation without name"},
        {R"(<E><NPC id="5"><Animation name="idle"><AddAnimEvent type="effect"/></Animation></NPC></E>)",
         "NPC 5 idle: unsupported event effect"},
        {R"(<E><NPC id="5"><Animation name="idle"><AddAnimEvent type="Sound" filename="a" beginframe="1"/></Animation></NPC></E>)",
         "NPC 5 idle: unsupported event Sound"},
        {R"(<E><NPC id="5"><Animation name="idle"><AddAnimEvent type="sound" beginframe="1"/></Animation></NPC></E>)",
         "NPC 5 idle: sound event without filename"},
        {R"(<E><NPC id="5"><Animation name="idle"><AddAnimEvent type="sound" filename="a" beginframe="1.5"/></Animation></NPC></E>)",
         "NPC 5 idle: bad beginframe \"1.5\""},
        {"<E>", "document: Start-end tags mismatch at byte 2"},
        {"", "document: XML documents must contain a root element"},
    };
    for (const auto& [text, error] : cases) {
        auto r = load_npc_events(text);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().kind, engine::ErrorKind::InvalidData);
        // The whole message is compared, including the XML parser's own wording after "document:
        // ", so rewording either breaks a case.
        EXPECT_EQ(r.error().text, error) << text;
    }
}

TEST(NpcEvents, TheSampleFileReads) {
    mkdata::Tree tree;
    mkdata::run_contents(tree);
    // at() throws when the generated tree lacks this path, which fails the test.
    const auto& bytes = tree.files.at("system/animationevent.xml").bytes;
    auto events = load_npc_events(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(events) << events.error().text;
    EXPECT_EQ(find_npc_events(*events, 21, "melee_attack").size(), 2u);
    // Index 1 is the second walk event by time, so the sample must keep at least two.
    EXPECT_FLOAT_EQ(find_npc_events(*events, 21, "walk")[1].seconds, 0.5f);
}

}  // namespace
}  // namespace vorl::anim
