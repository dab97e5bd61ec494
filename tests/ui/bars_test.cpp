// Segmented bars: the cells follow the lit count, and only cells whose colour changes are written.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "ui/detail/systems.hpp"

using namespace vorl::ui;
using namespace ui_test;

namespace {

// The world comes first among the members because paint keeps a pointer to it and is registered in
// it while the struct is being built.
struct Bar {
    engine::World world;
    Sys paint = add_system(world, &paint_segs);
    engine::Entity bar;

    // The commands are only queued: the id is known at once, but the bar and its cells are in the
    // world only after the flush, which therefore has to come before the first paint.
    explicit Bar(std::uint64_t lit, std::uint32_t cells = 10) {
        engine::Commands cmd(world);
        engine::ui::Node node;
        node.width = engine::ui::percent(100);
        bar = spawn(cmd, segs(cells, lit, node)).id();
        world.flush_commands();
        paint.run();  // the first run after the spawn paints what is already there
    }
    const std::vector<engine::Entity>& cells() const {
        return world.get<engine::Children>(bar)->list;
    }
    // One character for each cell in child order: # is lit, . is off, ? is some other colour and -
    // is a cell without a background. Three lit of ten reads "###.......".
    std::string lit_pattern() const {
        std::string s;
        for (engine::Entity c : cells()) {
            const auto* bg = world.get<BackgroundColor>(c);
            s += !bg ? '-' : bg->color == ACCENT ? '#' : bg->color == SEG_OFF ? '.' : '?';
        }
        return s;
    }
    // The write goes through edit so that its tick is newer than the last run of paint, which can
    // then tell that the bar changed.
    void set(std::uint64_t lit) {
        edit<Segs>(world, bar).lit = lit;
        paint.run();
    }
};

}  // namespace

TEST(Segs, BuilderLightsTheFirstCells) {
    const Bar b(3);
    EXPECT_EQ(b.lit_pattern(), "###.......");
    const auto* node = b.world.get<engine::ui::Node>(b.cells()[0]);
    EXPECT_EQ(node->height, engine::ui::percent(100));
    EXPECT_EQ(node->flex_grow, 1.0f);
}

// One bar goes through the whole list, so each case also tests the step from the case before: all
// cells go out, all light up, and at the end nine go out again. The largest 64-bit count would
// show a narrowing, since as a signed int it is -1 and would light nothing.
TEST(Segs, LitCountFromNoneToBeyondTheCellCount) {
    struct Case {
        std::uint64_t lit;
        const char* pattern;
    };
    Bar b(3);
    for (Case c : {Case{0, ".........."}, Case{10, "##########"}, Case{99, "##########"},
                   Case{~0ull, "##########"}, Case{1, "#........."}}) {
        b.set(c.lit);
        EXPECT_EQ(b.lit_pattern(), c.pattern) << "lit " << c.lit;
    }
}

// Going from 3 to 5 lit changes the colour of cells 3 and 4 alone. The change ticks tell a write
// from no write even where the colour comes out the same, which the pattern can't show.
TEST(Segs, OnlyChangedCellsAreWritten) {
    Bar b(3);
    std::vector<engine::Tick> before;
    for (engine::Entity c : b.cells()) before.push_back(changed_at<BackgroundColor>(b.world, c));

    b.set(5);
    EXPECT_EQ(b.lit_pattern(), "#####.....");
    for (std::size_t i = 0; i < b.cells().size(); ++i) {
        const bool written = changed_at<BackgroundColor>(b.world, b.cells()[i]) != before[i];
        EXPECT_EQ(written, i == 3 || i == 4) << "cell " << i;
    }

    // The same value again: the bar is visited, no cell is written.
    std::vector<engine::Tick> after;
    for (engine::Entity c : b.cells()) after.push_back(changed_at<BackgroundColor>(b.world, c));
    b.set(5);
    for (std::size_t i = 0; i < b.cells().size(); ++i)
        EXPECT_EQ(changed_at<BackgroundColor>(b.world, b.cells()[i]), after[i]) << "cell " << i;
}

// With two lit, the child without a background uses up index 1, so the last child has index 2 and
// stays off. If such children were skipped in the count, the last would move to index 1 and light
// up.
TEST(Segs, AChildWithoutBackgroundStillTakesItsIndex) {
    engine::World world;
    Sys paint = add_system(world, &paint_segs);
    const engine::Entity bar = world.spawn(Segs{2}, engine::ui::Node{});
    const engine::Entity first = world.spawn(BackgroundColor{SEG_OFF});
    const engine::Entity marker = world.spawn(engine::ui::Node{});
    const engine::Entity last = world.spawn(BackgroundColor{SEG_OFF});
    // The order of attaching decides the indices, so the marker has to go in between the other
    // two.
    for (engine::Entity c : {first, marker, last}) engine::set_parent(world, c, bar);
    paint.run();
    EXPECT_EQ(world.get<BackgroundColor>(first)->color, ACCENT);
    EXPECT_EQ(world.get<BackgroundColor>(marker), nullptr);
    EXPECT_EQ(world.get<BackgroundColor>(last)->color, SEG_OFF);
}
