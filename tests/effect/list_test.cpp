// The effect list: entries in document order, their paths and flags, the first failure with its
// text, and the look-up by name.
#include <gtest/gtest.h>

#include "effect/effect.hpp"

namespace vorl::effect {
namespace {

// Builds the list's input in memory: the body gets its one root element and is laid over an empty
// index as sfx/effect_list.xml. Each name in files becomes a one-byte file, which is enough
// because the tests here need those files to exist, not to hold a real model or clip.
engine::Result<std::vector<EffectEntry>> read(const std::string& body,
                                              std::vector<std::string> files = {}) {
    std::vector<std::pair<std::string, pex::OverlayEntry>> entries;
    const auto bytes = [](const std::string& s) {
        return std::make_shared<pex::Bytes>(s.begin(), s.end());
    };
    entries.push_back(
        {"sfx/effect_list.xml", {pex::OverlayKind::Contents, bytes("<XML>" + body + "</XML>")}});
    for (const std::string& f : files)
        entries.push_back({f, {pex::OverlayKind::Contents, bytes("x")}});
    return read_effect_list(pex::with_overlay(pex::Index{}, std::move(entries)));
}

TEST(EffectList, EntriesAtAnyDepthWithTheirPathsAndLoopFlag) {
    const auto list = read(R"(
      <AddEffectElu name="flame"><AddBaseModel filename="Ef\Flame.ELU"/>
        <AddAnimation filename="f.ani" motion_loop_type="loop"/>
        <AddParticle name="p" dummy_name="d"/></AddEffectElu>
      <Group><AddEffectElu name="FLAME"><AddBaseModel filename="b.elu"/>
        <AddAnimation filename="f.ani" motion_loop_type="Loop"/></AddEffectElu></Group>
      <AddEffectElu name="still"><AddBaseModel filename="b.elu"/></AddEffectElu>)",
                           {"sfx/ef/flame.elu", "sfx/f.ani", "sfx/b.elu"});
    // Has to stop the test on failure, since the lines below dereference the result.
    ASSERT_TRUE(list) << list.error().text;
    ASSERT_EQ(list->size(), 3u);
    const EffectEntry& a = (*list)[0];
    // The path is put together from the list's own folder and the written name: Ef\Flame.ELU gets
    // sfx/ in front, its backslash turned and its letters lowered.
    EXPECT_EQ(a.model, "sfx/ef/flame.elu");
    EXPECT_EQ(a.anim, "sfx/f.ani");
    EXPECT_TRUE(a.looped);
    EXPECT_EQ(a.particle, (std::pair<std::string, std::string>{"p", "d"}));
    EXPECT_FALSE((*list)[1].looped);  // "Loop" is not "loop"
    EXPECT_FALSE((*list)[2].anim);
    EXPECT_FALSE((*list)[2].looped);
    // "flame" and "FLAME" both match when case is ignored, so the earlier entry wins. The result
    // points into the list itself and is valid only as long as the list is.
    EXPECT_EQ(find_effect(*list, "Flame"), &a);
    // A prefix is no match; the whole name has to agree.
    EXPECT_EQ(find_effect(*list, "flam"), nullptr);
    EXPECT_EQ(find_effect({}, "flame"), nullptr);
    // A root without effects is a success with no entries, not an error.
    EXPECT_TRUE(read("")->empty());
}

TEST(EffectList, TheFirstBadEntryFailsTheWholeList) {
    // Each pair is a body and the exact message it must give. Messages quote file names as
    // written, with their case and backslashes, not in the looked-up form.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<AddEffectElu><AddBaseModel filename="b.elu"/></AddEffectElu>)",
         "effect_list.xml: <AddEffectElu> without name"},
        {R"(<AddEffectElu name="e"/>)", "effect_list.xml: e: no AddBaseModel"},
        {R"(<AddEffectElu name="e"><AddBaseModel filename="Ef\Flame.ELU"/></AddEffectElu>)",
         "effect_list.xml: Ef\\Flame.ELU missing"},
        {R"(<AddEffectElu name="e"><AddBaseModel filename="b.elu"/><AddParticle name="p"/></AddEffectElu>)",
         "effect_list.xml: <AddParticle> without dummy_name"},
        {R"(<AddEffectElu name="e"><AddBaseModel filename="..\..\b.elu"/></AddEffectElu>)",
         "effect_list.xml: ..\\..\\b.elu leaves the game folder"},
        {R"(<AddEffectElu name="e"><AddBaseModel filename="/b.elu"/></AddEffectElu>)",
         "effect_list.xml: /b.elu leaves the game folder"},
    };
    for (const auto& [body, text] : cases) {
        // "b.elu" lies both in sfx/ and at the top, where a climbing name would reach it.
        const auto list = read(body, {"sfx/b.elu", "b.elu"});
        // Asserted first because only a failed result has an error to read.
        ASSERT_FALSE(list) << body;
        EXPECT_EQ(list.error().text, text);
        EXPECT_EQ(list.error().kind, engine::ErrorKind::InvalidData);
    }
}

}  // namespace
}  // namespace vorl::effect
