// The CLAN page as built and as the refresh fills it: the texts and their colours, the blocks,
// the name box, the bars, the member rows and the ranking, and that an unchanged state is not
// drawn again.
#include <gtest/gtest.h>

#include "clan/page/page.hpp"
#include "support/systems.hpp"

namespace vorl::clan {
namespace {

using engine::ui::Display;
using test_support::add_system;

// The expected colours are written out again here and compared exactly, so a change to the page's
// palette has to be made in both places.
constexpr glm::vec4 kInk{0.914f, 0.906f, 0.886f, 1.0f};
constexpr glm::vec4 kMuted{0.545f, 0.561f, 0.592f, 1.0f};
constexpr glm::vec4 kDark{0.078f, 0.031f, 0.012f, 1.0f};
constexpr engine::ui::Color kAccent = engine::ui::Color::srgb(1.0f, 0.416f, 0.122f);

// Position, id and offset differ for each emblem, so a test can tell which one the page used.
// Bears has the same 1000 points that found() gives by default, which sets up the tie in the
// ranking.
ClanArt art() {
    ClanArt a;
    a.emblems = {{"Wolf (Red)", 7, 4}, {"Bear", 8, 5}, {"Fox", 9, 6}};
    a.backgrounds = {{"Ember", 1, 0}, {"Frost", 2, 1}};
    a.rivals = {Rival{"Hawks", {}, 7, 1, 1200}, Rival{"Bears", {}, 8, 2, 1000},
                Rival{"Foxes", {}, 9, 1, 900}};
    return a;
}

// Both pages are built into one world, so a single refresh fills the create page and the ranking,
// and the helpers can find any marker.
struct Page {
    engine::World w;
    test_support::Sys refresh;
    engine::Entity root;

    explicit Page(ClanArt a = art()) {
        profile::Profile p = profile::default_profile();
        p.name = "Mia";
        w.insert_resource(std::move(p));
        w.insert_resource(Ui{});
        // The builder needs the art after it has been moved into the world, hence the copy before
        // the move.
        const ClanArt built = a;
        w.insert_resource(std::move(a));
        engine::Commands commands(w);
        root = commands.spawn(engine::ui::Node{})
                   .with_children([&](engine::ChildBuilder& page) {
                       page.spawn(engine::ui::Node{}).with_children([&](engine::ChildBuilder& p) {
                           create_page(p, built);
                       });
                       page.spawn(engine::ui::Node{}).with_children([&](engine::ChildBuilder& p) {
                           ranking_page(p);
                       });
                   })
                   .id();
        // Commands only queue the spawning. Without this flush the first refresh would find no
        // nodes to fill.
        w.flush_commands();
        refresh = add_system(w, &clan::refresh);
    }
    Ui& ui() { return *w.resource_mut<Ui>(); }
    profile::Profile& profile() { return *w.resource_mut<profile::Profile>(); }
    // Writes the record directly, past the founding rules, so the price and level play no part.
    // The three mates make one officer and two members.
    void found(std::uint32_t points = 1000) {
        profile().clan = ClanRecord{"Ravens", {"Aegis", "Basalt", "Corvus"}, 8, 2, points, 3, 1};
    }
    // The tick moves first, so that this run's changes can be told from the last one's. The flush
    // at the end carries out what the refresh queued, and rows it spawned can be read only after
    // that.
    void run() {
        w.increment_change_tick();
        refresh.run();
        w.flush_commands();
    }

    // Finds the single entity with a marker. None or several fail the test here, at the cause,
    // instead of later in a puzzling comparison.
    template <class Marker>
    engine::Entity only() {
        std::vector<engine::Entity> out;
        add_system(w, [&](engine::Query<engine::Entity, engine::With<Marker>> q) {
            for (engine::Entity e : q) out.push_back(e);
        }).run();
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? engine::Entity{} : out[0];
    }
    std::pair<std::string, glm::vec4> text(Txt::Kind kind) {
        std::pair<std::string, glm::vec4> out;
        add_system(
            w,
            [&](engine::Query<const Txt&, const engine::ui::Text&, const engine::ui::TextColor&>
                    q) {
                for (auto [t, text, colour] : q)
                    if (t.kind == kind) out = {text.text, colour.color};
            })
            .run();
        return out;
    }
    // Several nodes may carry the same kind, so they must all agree before the first one's display
    // stands for them.
    Display shown(Show::Kind kind) {
        std::vector<Display> seen;
        add_system(w, [&](engine::Query<const Show&, const engine::ui::Node&> q) {
            for (auto [s, node] : q)
                if (s.kind == kind) seen.push_back(node.display);
        }).run();
        for (Display d : seen) EXPECT_EQ(d, seen.front());
        return seen.empty() ? Display::None : seen.front();
    }
    std::uint64_t bar(Pos::Kind kind) {
        // The start value is no possible result in these tests, so a missing bar is not mistaken
        // for one with 0 lit.
        std::uint64_t lit = 99;
        add_system(w, [&](engine::Query<const Pos&, const ui::Segs&> q) {
            for (auto [p, segs] : q)
                if (p.kind == kind) lit = segs.lit;
        }).run();
        return lit;
    }
    // Hands out a reference into the world, or to a shared empty list if the entity has no
    // children. A later run may change what it refers to, so a caller that compares across runs
    // has to copy it.
    const std::vector<engine::Entity>& children(engine::Entity e) {
        static const std::vector<engine::Entity> none;
        const auto* c = w.get<engine::Children>(e);
        return c ? c->list : none;
    }
    // The texts of the rows under a container, row by row, depth first.
    std::vector<std::vector<std::string>> rows_of(engine::Entity container) {
        std::vector<std::vector<std::string>> out;
        for (engine::Entity row : children(container)) {
            out.emplace_back();
            // Cells without text, such as pictures, are passed over, so an index into the result
            // counts text cells and not children.
            for (engine::Entity cell : children(row))
                if (const auto* t = w.get<engine::ui::Text>(cell)) out.back().push_back(t->text);
        }
        return out;
    }
};

TEST(ClanPageRefresh, RankingPlacesTheClanAmongItsRivals) {
    Page s;
    s.found(1000);
    s.run();
    EXPECT_EQ(s.text(Txt::Ranking).first, "2 / 4");
    EXPECT_EQ(s.text(Txt::Points).first, "1000");
    EXPECT_EQ(s.text(Txt::Wins).first, "3");
    EXPECT_EQ(s.text(Txt::Losses).first, "1");
    const engine::Entity table = s.only<Table>();
    // Ravens and Bears both have 1000 points, and the player's clan is placed first in a tie. The
    // total of 4 is the three rivals and the clan itself.
    EXPECT_EQ(s.rows_of(table), (std::vector<std::vector<std::string>>{{"01", "Hawks", "1200"},
                                                                       {"02", "Ravens", "1000"},
                                                                       {"03", "Bears", "1000"},
                                                                       {"04", "Foxes", "900"}}));
    // Row 1 is the player's own. It gets the accent colour behind it and dark text on top; the row
    // above is checked so that colouring every row would fail.
    const engine::Entity own = s.children(table)[1];
    EXPECT_EQ(s.w.get<engine::ui::ImageNode>(own)->color, kAccent);
    EXPECT_EQ(s.w.get<engine::ui::TextColor>(s.children(own)[2])->color, kDark);
    EXPECT_NE(s.w.get<engine::ui::ImageNode>(s.children(table)[0])->color, kAccent);

    s.profile().clan->points = 1300;  // above every rival
    s.run();
    EXPECT_EQ(s.text(Txt::Ranking).first, "1 / 4");
    EXPECT_EQ(s.rows_of(table)[0][1], "Ravens");

    s.profile().clan.reset();  // without a clan: the rivals alone, zeros on the cards
    s.run();
    EXPECT_EQ(s.text(Txt::Ranking).first, "0 / 0");
    EXPECT_EQ(s.text(Txt::Points).first, "0");
    EXPECT_EQ(s.rows_of(table),
              (std::vector<std::vector<std::string>>{
                  {"01", "Hawks", "1200"}, {"02", "Bears", "1000"}, {"03", "Foxes", "900"}}));
}

TEST(ClanPageRefresh, NameBoxShowsCursorOrPlaceholder) {
    Page s;
    s.run();
    EXPECT_EQ(s.text(Txt::Name), (std::pair<std::string, glm::vec4>{"(type a name)", kMuted}));
    const engine::Entity box = s.only<NameBox>();
    // Copied by value, so that it still holds the colour at rest after the refresh has recoloured
    // the box. The end of the test needs it to show that the highlight goes away.
    const auto plain = s.w.get<engine::ui::ImageNode>(box)->color;
    s.ui().typing = true;
    s.ui().name = "Ab";
    s.run();
    EXPECT_EQ(s.text(Txt::Name), (std::pair<std::string, glm::vec4>{"Ab_", kInk}));
    EXPECT_EQ(s.w.get<engine::ui::ImageNode>(box)->color,
              engine::ui::Color::srgb(0.165f, 0.176f, 0.2f));
    s.ui().typing = false;
    s.run();
    EXPECT_EQ(s.text(Txt::Name), (std::pair<std::string, glm::vec4>{"Ab", kInk}));
    EXPECT_EQ(s.w.get<engine::ui::ImageNode>(box)->color, plain);
    s.ui().status = "The clan name is incorrect.";
    s.run();
    EXPECT_EQ(s.text(Txt::Status).first, "The clan name is incorrect.");
}

TEST(ClanPageRefresh, BlocksMembersAndPicturesFollowTheClan) {
    Page s;
    // Without a clan these positions choose the pictures. Position 2 is Fox and lights 3 segments,
    // because the bar counts from 1; its cell is its offset, 6.
    s.ui().emblem = 2;
    s.ui().background = 1;
    s.run();
    EXPECT_EQ(s.shown(Show::WithoutClan), Display::Flex);
    EXPECT_EQ(s.shown(Show::WithClan), Display::None);
    EXPECT_EQ(s.text(Txt::EmblemName).first, "Fox");
    EXPECT_EQ(s.text(Txt::BackgroundName).first, "Frost");
    EXPECT_EQ(s.bar(Pos::Emblem), 3u);
    EXPECT_EQ(s.bar(Pos::Background), 2u);
    const engine::Entity preview = s.only<Preview>();
    // The preview node itself draws the background and its first child the emblem, so the emblem
    // lies on top.
    EXPECT_EQ(s.w.get<engine::ui::ImageNode>(preview)->rect, cell_rect(1));
    EXPECT_EQ(s.w.get<engine::ui::ImageNode>(s.children(preview)[0])->rect, cell_rect(6));
    const engine::Entity grid = s.only<Members>();
    EXPECT_EQ(s.rows_of(grid), (std::vector<std::vector<std::string>>{{"LEADER", "Mia"}}));

    // From here on the clan's ids decide and the form's positions are ignored: id 8 is Bear, at
    // position 1, so 2 segments are lit.
    s.found();  // emblem 8 (Bear), background 2 (Frost)
    s.run();
    EXPECT_EQ(s.shown(Show::WithoutClan), Display::None);
    EXPECT_EQ(s.shown(Show::WithClan), Display::Flex);
    EXPECT_EQ(s.text(Txt::EmblemName).first, "Bear");
    EXPECT_EQ(s.bar(Pos::Emblem), 2u);
    // The player always leads, the first mate is the officer and the rest are members. The roles
    // come from the order of the list alone.
    EXPECT_EQ(
        s.rows_of(grid),
        (std::vector<std::vector<std::string>>{
            {"LEADER", "Mia"}, {"OFFICER", "Aegis"}, {"MEMBER", "Basalt"}, {"MEMBER", "Corvus"}}));
    const auto role_colour = [&](std::size_t row) {
        return s.w.get<engine::ui::TextColor>(s.children(s.children(grid)[row])[0])->color;
    };
    EXPECT_EQ(role_colour(0), (glm::vec4{1.0f, 0.416f, 0.122f, 1.0f}));
    EXPECT_EQ(role_colour(1), kMuted);

    // An unchanged state draws nothing again: the rows are the same entities.
    const std::vector<engine::Entity> before = s.children(grid);
    s.ui().status = "";
    s.run();
    EXPECT_EQ(s.children(grid), before);

    // The name goes blank and no segment is lit, while the picture falls back to cell 0. The step
    // buttons differ here: they count such an id as the first entry.
    s.profile().clan->emblem = 99;  // an id no entry carries
    s.run();
    EXPECT_EQ(s.text(Txt::EmblemName).first, "");
    EXPECT_EQ(s.bar(Pos::Emblem), 0u);
    EXPECT_EQ(s.w.get<engine::ui::ImageNode>(s.children(preview)[0])->rect, cell_rect(0));

    s.profile().clan.reset();  // left: the create form is back in the same run
    s.run();
    EXPECT_EQ(s.shown(Show::WithoutClan), Display::Flex);
    EXPECT_EQ(s.shown(Show::WithClan), Display::None);
}

TEST(ClanPageRefresh, ADataSetWithoutClanArtSaysSo) {
    // With no art there are no rivals either, and this profile has no clan, so the ranking has no
    // rows. The name texts carry the message instead of staying blank.
    Page s(ClanArt{});
    s.run();
    EXPECT_EQ(s.text(Txt::EmblemName).first, "No emblems in the data set");
    EXPECT_EQ(s.text(Txt::BackgroundName).first, "No backgrounds in the data set");
    EXPECT_EQ(s.bar(Pos::Emblem), 0u);
    EXPECT_TRUE(s.rows_of(s.only<Table>()).empty());
}

}  // namespace
}  // namespace vorl::clan
