// The MATCH page: its tiles, mode buttons, rule bars and stepper rows as built, and the systems
// that fill the bars, show the chosen map's picture and tint the tile pictures.
#include <gtest/gtest.h>

#include "engine/image/image.hpp"
#include "fixture.hpp"
#include "menu/matchpage.hpp"
#include "menu/menu.hpp"
#include "support/systems.hpp"
#include "ui/builders.hpp"

namespace menu_test {
namespace {

using namespace vorl;
using engine::Entity;
using engine::ui::Color;
using engine::ui::Interaction;
using test_support::add_system;
using Handle = engine::Handle<engine::image::Image>;
using Previews = std::vector<std::optional<Handle>>;
namespace mp = menu::matchpage;

// A built MATCH page over maps with or without previews.
struct Page : BuiltPage {
    // Owns the pictures that the preview handles refer to, so it lives as long as the page.
    engine::Assets<engine::image::Image> images;
    // A list art shorter than maps leaves the remaining maps without a picture. Previews get one
    // slot per map, empty or not, because the page looks them up by the map's index. The build
    // comes last, as it reads the catalogue, the previews and the chosen map set before it.
    explicit Page(std::vector<std::string> maps, std::vector<bool> art = {}) {
        catalog.maps = std::move(maps);
        for (std::size_t i = 0; i < catalog.maps.size(); ++i)
            previews.push_back(i < art.size() && art[i]
                                   ? std::optional(images.add(engine::image::solid(4, 4, 9, 9, 9)))
                                   : std::nullopt);
        if (!catalog.maps.empty()) state.setup.map = catalog.maps.front();
        build(0);
    }
};

// A hundred maps are enough to see the numbers grow: they start at 1 and are padded to two digits,
// giving "01", "10" and "100". Underscores in a map's name are shown as spaces, as in "old
// factory".
TEST(MatchPageBuild, TilesNumberedInMapOrderWithPicturesOrTheDither) {
    std::vector<std::string> maps;
    for (int i = 0; i < 100; ++i) maps.push_back("m" + std::to_string(i));
    maps[0] = "old_factory";
    Page p(maps, {true, false});
    const auto tiles = p.buttons<menu::Act::Map>();
    ASSERT_EQ(tiles.size(), 100u);
    for (std::size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(tiles[i].second.index, i);

    auto tile = [&](std::size_t i) { return texts_under(p.w, tiles[i].first); };
    EXPECT_EQ(tile(0), (std::vector<std::string>{"01", "old factory"}));
    EXPECT_EQ(tile(9).front(), "10");
    EXPECT_EQ(tile(99).front(), "100");

    // A tile's first child is its picture and the second its number, so the indices 0 and 1 below
    // depend on that order.
    const auto& first = p.w.get<engine::Children>(tiles[0].first)->list;
    const auto& second = p.w.get<engine::Children>(tiles[1].first)->list;
    EXPECT_TRUE(p.w.has<mp::MapArt>(first[0]));
    EXPECT_EQ(p.w.get<engine::ui::ImageNode>(first[0])->image, p.previews[0]->id().value);
    // Without a preview the tile shows the dither pattern and has no MapArt mark, which keeps it
    // out of the tinting done by art_look. Its number is also drawn in the fainter colour.
    EXPECT_FALSE(p.w.has<mp::MapArt>(second[0]));
    EXPECT_EQ(p.w.get<engine::ui::ImageNode>(second[0])->image, ui::DITHER);
    const glm::vec4 label{0.839f, 0.843f, 0.855f, 1.0f}, faint{0.298f, 0.314f, 0.345f, 1.0f};
    EXPECT_EQ(p.w.get<engine::ui::TextColor>(first[1])->color, label);
    EXPECT_EQ(p.w.get<engine::ui::TextColor>(second[1])->color, faint);
    EXPECT_EQ(having<mp::MapArt>(p.w).size(), 1u);
}

// An empty catalogue is valid input: the page is still built, with a count of 0 and the random
// button, and no map is chosen.
TEST(MatchPageBuild, NoMapsLeaveTheRandomButtonAndAnEmptyGrid) {
    Page p({});
    EXPECT_TRUE(p.buttons<menu::Act::Map>().empty());
    ASSERT_EQ(p.buttons<menu::Act::RandomMap>().size(), 1u);
    const auto all = texts_under(p.w, p.root);
    EXPECT_NE(std::find(all.begin(), all.end(), "0 ARENAS"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "RANDOM"), all.end());
}

// The steppers' buttons: the rule bars' 44 x 41 with labels in Chakra Petch Bold 20 spaced 1.2,
// the set-up rows' 30 x 30 with labels at 15 spaced 0.9, all flat cards of style 2 and size class
// 8; and the RANDOM card of 98 x 34 with its label at 13 spaced 0.78.
TEST(MatchPageBuild, StepperAndRandomButtonsAsBuilt) {
    Page p({"yard"});
    auto label = [&](Entity button) { return p.w.get<engine::Children>(button)->list.at(0); };
    int wide = 0, small = 0;
    for (const auto& [e, step] : p.buttons<menu::Act::Step>()) {
        const auto& node = *p.w.get<engine::ui::Node>(e);
        // The two kinds of stepper are told apart by their width alone, and the height, font and
        // spacing expected below follow from it.
        const bool rule = node.width == engine::ui::px(44);
        wide += rule;
        small += node.width == engine::ui::px(30);
        EXPECT_EQ(node.height, engine::ui::px(rule ? 41 : 30));
        // Compared with a 30 x 30 card for both kinds, including the 44 x 41 one, so the picture
        // goes with the style and size class and not with the button's size.
        EXPECT_EQ(p.w.get<engine::ui::ImageNode>(e)->image,
                  ui::card_node(30, 30, 2, 8).image.image);
        EXPECT_EQ(p.w.get<engine::ui::Text>(label(e))->text, step.delta < 0 ? "<" : ">");
        EXPECT_EQ(p.w.get<engine::ui::TextFont>(label(e))->font_size, rule ? 20 : 15);
        EXPECT_FLOAT_EQ(p.w.get<engine::ui::LetterSpacing>(label(e))->px, rule ? 1.2f : 0.9f);
    }
    // Each button adds to one count at most, so equal totals mean that no stepper has a third
    // width. The two checks after it make sure that both kinds were seen.
    EXPECT_EQ(wide + small, static_cast<int>(p.buttons<menu::Act::Step>().size()));
    EXPECT_GT(wide, 0);
    EXPECT_GT(small, 0);
    const Entity random = p.buttons<menu::Act::RandomMap>().at(0).first;
    EXPECT_EQ(p.w.get<engine::ui::Node>(random)->width, engine::ui::px(98));
    EXPECT_EQ(p.w.get<engine::ui::Node>(random)->height, engine::ui::px(34));
    EXPECT_EQ(p.w.get<engine::ui::TextFont>(label(random))->font_size, 13);
    EXPECT_FLOAT_EQ(p.w.get<engine::ui::LetterSpacing>(label(random))->px, 0.78f);
}

TEST(MatchPageBuild, ModeButtonsRuleBarsAndQuestSteppers) {
    Page p({"yard"}, {true});
    const auto modes = p.buttons<menu::Act::Mode>();
    ASSERT_EQ(modes.size(), 18u);
    for (std::uint8_t m = 0; m < 18; ++m) {
        EXPECT_EQ(modes[m].second.mode, m);
        EXPECT_EQ(texts_under(p.w, modes[m].first), std::vector<std::string>{menu::kModeTitles[m]});
    }

    // Every step button comes as a "<" and ">" pair on the same knob.
    using K = menu::Knob;
    // Spawn order is compared as well as content, so moving a row or swapping "<" and ">" shows up
    // here. The scenario and the two sacrifices come first, then the rules.
    std::vector<std::pair<K::Tag, std::int32_t>> steps;
    for (const auto& [e, step] : p.buttons<menu::Act::Step>()) {
        steps.push_back({step.knob.tag, step.delta});
        EXPECT_EQ(texts_under(p.w, e), std::vector<std::string>{step.delta < 0 ? "<" : ">"});
    }
    const std::vector<std::pair<K::Tag, std::int32_t>> want = {
        {K::Scenario, -1},   {K::Scenario, 1},   {K::Sacrifice0, -1}, {K::Sacrifice0, 1},
        {K::Sacrifice1, -1}, {K::Sacrifice1, 1}, {K::TimeLimit, -1},  {K::TimeLimit, 1},
        {K::KillLimit, -1},  {K::KillLimit, 1},  {K::Bots, -1},       {K::Bots, 1},
        {K::BotSkill, -1},   {K::BotSkill, 1}};
    EXPECT_EQ(steps, want);

    // Four of the knobs have a bar, and the number of children is its number of cells. The limits
    // have 6 cells whatever the length of the mode's list, while bots and skill have 15 and 10.
    std::vector<std::pair<K::Tag, std::size_t>> bars;
    for (const Entity e : having<mp::SegOf>(p.w))
        bars.push_back(
            {p.w.get<mp::SegOf>(e)->knob.tag, p.w.get<engine::Children>(e)->list.size()});
    EXPECT_EQ(bars, (std::vector<std::pair<K::Tag, std::size_t>>{
                        {K::TimeLimit, 6}, {K::KillLimit, 6}, {K::Bots, 15}, {K::BotSkill, 10}}));

    // The skill name only beside the bot skill; the limit labels follow the mode.
    std::vector<K::Tag> values;
    for (const Entity e : having<menu::Value>(p.w))
        values.push_back(p.w.get<menu::Value>(e)->knob.tag);
    EXPECT_EQ(std::count(values.begin(), values.end(), K::SkillName), 1);
    EXPECT_EQ(std::count(values.begin(), values.end(), K::TimeLabel), 1);
    EXPECT_EQ(std::count(values.begin(), values.end(), K::KillLabel), 1);

    // The quest panel and the map panel are the two variants.
    std::vector<bool> variants;
    for (const Entity e : having<menu::ModeShow>(p.w))
        variants.push_back(p.w.get<menu::ModeShow>(e)->quest);
    EXPECT_EQ(variants, (std::vector<bool>{true, false}));

    const auto heroes = having<mp::HeroArt>(p.w);
    ASSERT_EQ(heroes.size(), 1u);
    // The picture is already in place and visible from the build itself, before the hero system
    // has run.
    EXPECT_EQ(p.w.get<engine::ui::ImageNode>(heroes[0])->image, p.previews[0]->id().value);
    EXPECT_EQ(*p.w.get<engine::Visibility>(heroes[0]), engine::Visibility::Inherited);
}

// A limit's place in its mode's list is spread over 6 cells. Counting from 0, step 3 of 7 and step
// 2 of 5 are both the middle and light 4. The first step of a longer list lights 1, and a list of
// one lights all 6. No limit lights none. 1830 s is cut to 30 whole minutes and so matches 1800.
TEST(MatchPageBars, LitCellsOfTheRules) {
    using K = menu::Knob;
    struct Case {
        std::uint8_t mode;
        K::Tag knob;
        std::optional<std::uint32_t> limit;
        std::uint64_t lit;
    };
    const Case cases[] = {
        {0, K::TimeLimit, 1800, 4},  // k 3 of 7
        {0, K::TimeLimit, std::nullopt, 0},
        {0, K::TimeLimit, 1830, 4},   // whole minutes
        {6, K::TimeLimit, 180, 4},    // k 2 of 5
        {11, K::TimeLimit, 1200, 6},  // a list of one
        {0, K::KillLimit, 100, 6},
        {0, K::KillLimit, 42, 1},  // not in the list: the first step
        {0, K::KillLimit, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        menu::MatchSetup s;
        // The mode is needed even for a plain limit, since it decides which list the limit is
        // looked up in.
        s.mode = c.mode;
        (c.knob == K::TimeLimit ? s.time_limit : s.kill_limit) = c.limit;
        EXPECT_EQ(mp::lit_cells(s, K{c.knob}), c.lit)
            << int(c.mode) << " " << int(c.knob) << " " << c.limit.value_or(0);
    }
    menu::MatchSetup s;
    s.bots = 6;
    EXPECT_EQ(mp::lit_cells(s, K{K::Bots}), 6u);
    // Skill is shown in tenths, rounded: 0.25 gives 2.5 and lights 3 cells. A negative skill must
    // stop at 0, because the count is unsigned and could not hold a value below it.
    for (const auto& [skill, lit] : std::vector<std::pair<float, std::uint64_t>>{
             {0.5f, 5}, {1.0f, 10}, {0.0f, 0}, {0.25f, 3}, {-0.3f, 0}}) {
        s.bot_skill = skill;
        EXPECT_EQ(mp::lit_cells(s, K{K::BotSkill}), lit) << skill;
    }
}

TEST(MatchPageBars, FollowTheStateWhenItChanges) {
    engine::World w;
    menu::State state;
    state.setup.bots = 2;
    w.insert_resource(state);
    // Starts with no cell lit, so the 2 seen after the first run must have come from the state.
    const Entity bar = w.spawn(mp::SegOf{menu::Knob{menu::Knob::Bots}}, ui::Segs{0});
    auto sys = add_system(w, &mp::bars);
    sys.run();
    EXPECT_EQ(w.get<ui::Segs>(bar)->lit, 2u);
    w.get_mut<ui::Segs>(bar)->lit = 9;  // not the bars' doing; left while the state stays
    sys.run();
    EXPECT_EQ(w.get<ui::Segs>(bar)->lit, 9u);
    // Gives the next write a later tick than the last run of the bars, which is how they tell that
    // the state has changed.
    w.increment_change_tick();
    w.resource_mut<menu::State>()->setup.bots = 7;
    sys.run();
    EXPECT_EQ(w.get<ui::Segs>(bar)->lit, 7u);
}

TEST(MatchPageHero, ShowsTheChosenMapsPictureAndHidesWithoutOne) {
    engine::World w;
    engine::Assets<engine::image::Image> images;
    const Handle picture = images.add(engine::image::solid(2, 2, 1, 2, 3));
    menu::Catalog catalog;
    catalog.maps = {"arena", "yard"};
    w.insert_resource(std::move(catalog));
    // Previews run parallel to the catalogue's maps: slot 0, for "arena", is empty and slot 1, for
    // "yard", holds the picture.
    w.insert_resource(mp::Previews{{std::nullopt, picture}});
    menu::State state;
    state.setup.map = "yard";
    w.insert_resource(state);
    // Starts hidden and without the picture, so the first run has to set both.
    const Entity hero = w.spawn(mp::HeroArt{}, engine::ui::ImageNode{}, engine::Visibility::Hidden);
    auto sys = add_system(w, &mp::hero);
    // Changes map and mode together under a new tick and runs the system at once, so each call
    // below is one complete change of the state.
    auto set = [&](std::optional<std::string> map, std::uint8_t mode) {
        w.increment_change_tick();
        auto s = w.resource_mut<menu::State>();
        s->setup.map = std::move(map);
        s->setup.mode = mode;
        sys.run();
    };
    auto image = [&] { return w.get<engine::ui::ImageNode>(hero)->image; };
    auto visibility = [&] { return *w.get<engine::Visibility>(hero); };

    sys.run();
    EXPECT_EQ(image(), picture.id().value);
    EXPECT_EQ(visibility(), engine::Visibility::Inherited);
    set("yard", 8);  // quest
    EXPECT_EQ(visibility(), engine::Visibility::Hidden);
    // Hiding does not clear the image, so the picture of the last map remains in the node while a
    // quest mode is on.
    EXPECT_EQ(image(), picture.id().value);
    set("arena", 0);  // no preview
    EXPECT_EQ(visibility(), engine::Visibility::Hidden);
    set("elsewhere", 0);
    // A name that is not in the catalogue has no index to look up. It is treated like a map
    // without a preview, and so is having no map at all.
    EXPECT_EQ(visibility(), engine::Visibility::Hidden);
    set(std::nullopt, 0);
    EXPECT_EQ(visibility(), engine::Visibility::Hidden);
    set("yard", 0);
    EXPECT_EQ(visibility(), engine::Visibility::Inherited);
}

// The tint depends on the button's state but is written to its picture child. The chosen tile
// shows its picture at full brightness even under the pointer, hover and press dim it to 0.8, and
// a tile at rest to 0.65.
TEST(MatchPageArt, ChosenTileUntintedEvenWhenHoveredOthersByTheirState) {
    engine::World w;
    using A = menu::Act;
    struct Case {
        bool chosen;
        Interaction interaction;
        Color tint;
    };
    const Case cases[] = {
        {true, Interaction::Hovered, Color::linear(1, 1, 1, 1)},
        {true, Interaction::None, Color::linear(1, 1, 1, 1)},
        {false, Interaction::Hovered, Color::srgb(0.8f, 0.8f, 0.8f)},
        {false, Interaction::Pressed, Color::srgb(0.8f, 0.8f, 0.8f)},
        {false, Interaction::None, Color::srgb(0.65f, 0.65f, 0.65f)},
    };
    std::vector<Entity> art, other;
    for (const Case& c : cases) {
        art.push_back(w.spawn(mp::MapArt{}, engine::ui::ImageNode{}));
        // A second picture under the same button without the MapArt mark. It must stay white,
        // which shows that the mark picks the child and not its place or its type.
        other.push_back(w.spawn(engine::ui::ImageNode{}));
        const Entity b =
            w.spawn(A{A::Map{0}}, c.interaction, engine::Children{{art.back(), other.back()}});
        if (c.chosen) w.insert(b, ui::Chosen{});
    }
    // A button of another kind keeps its picture's colour.
    const Entity mode_art = w.spawn(mp::MapArt{}, engine::ui::ImageNode{});
    w.spawn(A{A::Mode{0}}, Interaction::None, engine::Children{{mode_art}});
    add_system(w, &mp::art_look).run();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(w.get<engine::ui::ImageNode>(art[i])->color, cases[i].tint) << i;
        EXPECT_EQ(w.get<engine::ui::ImageNode>(other[i])->color, engine::ui::kWhite) << i;
    }
    EXPECT_EQ(w.get<engine::ui::ImageNode>(mode_art)->color, engine::ui::kWhite);
}

}  // namespace
}  // namespace menu_test
