/*
 * Checks flex, grid and absolute layout by building small LayoutTrees, computing them and
 * comparing the resulting boxes with values worked out by hand. The cases() table feeds one
 * parameterised test, and text is replaced by the words() measure function so that sizes are
 * predictable. The remaining tests cover what happens between computes: cached work, hidden and
 * removed nodes, and changes to a tree already laid out. For those, a tree edited in place is
 * compared with one built afresh from the same Scene. Nodes are named by creation index throughout
 * the tables, so the order in which they are added matters.
 */
#include "engine/ui/layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace engine::ui;

namespace {

// A stand-in for text: `words` words of `word` px each, lines `line` px high, wrapping at the
// available width; the baseline sits at 80 % of the first line.
MeasureFn words(int count, float word, float line) {
    // Captures by value, because the tree calls the function during compute, long after the
    // arguments of words() are gone.
    return [=](const MeasureInput& in) {
        // A width already fixed by the layout wins over the available space. The huge default
        // means unlimited, so a max-content query puts all words on one line.
        float limit = in.known_width ? *in.known_width : 1e9f;
        if (!in.known_width) {
            if (in.width.kind == Available::Kind::Definite) limit = in.width.value;
            // A limit of 0 drops to one word a line below, which makes the min-content width that
            // of a single word.
            if (in.width.kind == Available::Kind::MinContent) limit = 0;
        }
        // The small allowance keeps a word that misses the limit only by float rounding: 119.995
        // px still holds four words of 30. At least one word goes on a line, even when it
        // overflows, which also keeps the next division valid.
        const int per_line = std::max(1, int((limit + 0.01f) / word));
        // Division rounded up: 7 words at 3 a line give (7 + 2) / 3 = 3 lines.
        const int lines = (count + per_line - 1) / per_line;
        Measured m;
        // The width is that of the longest line, not the limit: 7 words of 30 px in 100 px measure
        // 90 px wide.
        m.width = float(std::min(count, per_line)) * word;
        m.height = float(lines) * line;
        m.baseline = line * 0.8f;
        return m;
    };
}

struct Box {
    float x, y, w, h;
};

// One row of the layout table. Nodes left out of expect are not checked, so a case lists just the
// boxes its rule is about.
struct Case {
    std::string name;
    // Builds the tree; node 0 is the root. Returns nothing, fills `ids` in creation order.
    std::function<void(LayoutTree&, std::vector<NodeId>&)> build;
    // Expected border boxes relative to the parent, by creation index.
    std::vector<std::pair<int, Box>> expect;
    // Placed last so that most cases can leave them out. A case that sets scale has to spell out
    // both viewport sizes first, since the initialisers are positional.
    float viewport_w = 800, viewport_h = 600, scale = 1;
};

// GoogleTest finds this by argument lookup and prints the case name on failure; without it a Case
// would be dumped as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The parent is a creation index into ids, not a NodeId, and must have been added before; -1 adds
// a node without a parent. The id is returned as well so that a measure function can be attached
// at once.
NodeId add(LayoutTree& t, std::vector<NodeId>& ids, Node style, int parent = -1) {
    const NodeId id = t.add(std::move(style));
    if (parent >= 0) t.add_child(ids[size_t(parent)], id);
    ids.push_back(id);
    return id;
}

Node sized(float w, float h) {
    Node n;
    n.width = px(w);
    n.height = px(h);
    return n;
}

// Works on its own copy and returns it, so a style can be written inside the add() call without a
// named variable.
Node with(Node n, const std::function<void(Node&)>& f) {
    f(n);
    return n;
}

std::vector<Case> cases() {
    std::vector<Case> c;

    // 310 - 50 - 2 × 10 leaves 240 px, split 1 : 2 into 80 and 160. The growing boxes have no
    // height and stretch to 100, while the fixed one stays at 20.
    c.push_back({"row with gap and grow shares the free space by factor",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, with(sized(310, 100), [](Node& n) { n.column_gap = px(10); }));
                     add(t, ids, sized(50, 20), 0);
                     add(t, ids, with({}, [](Node& n) { n.flex_grow = 1; }), 0);
                     add(t, ids, with({}, [](Node& n) { n.flex_grow = 2; }), 0);
                 },
                 {{1, {0, 0, 50, 20}}, {2, {60, 0, 80, 100}}, {3, {150, 0, 160, 100}}}});

    // Padding leaves 180 × 280. Of the height, 40 + 30 and two gaps of 8 are taken, so the growing
    // box gets 194 and the last one starts at 10 + 40 + 8 + 194 + 8 = 260.
    c.push_back({"column with row gap stretches across and stacks down",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, with(sized(200, 300), [](Node& n) {
                             n.flex_direction = FlexDirection::Column;
                             n.row_gap = px(8);
                             n.padding = UiRect::all(px(10));
                         }));
                     add(t, ids, with({}, [](Node& n) { n.height = px(40); }), 0);
                     add(t, ids, with({}, [](Node& n) { n.flex_grow = 1; }), 0);
                     add(t, ids,
                         with({},
                              [](Node& n) {
                                  n.height = px(30);
                                  n.width = px(50);
                              }),
                         0);
                 },
                 {{1, {10, 10, 180, 40}}, {2, {10, 58, 180, 194}}, {3, {10, 260, 50, 30}}}});

    // An even split would be 150 each. The first box is frozen at its maximum of 50, and the 100
    // px it gives up must be distributed again, giving the second 250.
    c.push_back({"grow respects max width and hands the rest to the others",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, sized(300, 50));
                     add(t, ids,
                         with({},
                              [](Node& n) {
                                  n.flex_grow = 1;
                                  n.max_width = px(50);
                              }),
                         0);
                     add(t, ids, with({}, [](Node& n) { n.flex_grow = 1; }), 0);
                 },
                 {{1, {0, 0, 50, 50}}, {2, {50, 0, 250, 50}}}});

    // The children want 80 + 120 in 100 px. The fixed box may not shrink, so the text would have
    // to drop to 20, but it stops at one word, 30 px, and the row overflows by 10.
    c.push_back({"shrink stops at the min-content width of a text",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, sized(100, 50));
                     add(t, ids, with(sized(80, 10), [](Node& n) { n.flex_shrink = 0; }), 0);
                     const NodeId txt = add(t, ids, {}, 0);
                     t.set_measure(txt, words(4, 30, 10));  // max-content 120, min-content 30
                 },
                 {{1, {0, 0, 80, 10}}, {2, {80, 0, 30, 50}}}});

    // Two boxes and a gap take 170 of 200 px and a third would need 260, so it wraps. The root has
    // no height: 30 + 5 + 30 = 65 comes from its lines.
    c.push_back(
        {"wrap breaks lines and stacks them with the row gap",
         [](LayoutTree& t, auto& ids) {
             add(t, ids, with({}, [](Node& n) {
                     n.width = px(200);
                     n.flex_wrap = FlexWrap::Wrap;
                     n.column_gap = px(10);
                     n.row_gap = px(5);
                     n.align_items = AlignItems::FlexStart;
                 }));
             for (int i = 0; i < 3; ++i) add(t, ids, sized(80, 30), 0);
         },
         {{0, {0, 0, 200, 65}}, {1, {0, 0, 80, 30}}, {2, {90, 0, 80, 30}}, {3, {0, 35, 80, 30}}}});

    // Only the stacking of the lines is reversed. FlexStart then means the bottom edge, so the
    // first line sits at 100 - 20 = 80 and the second directly above it.
    c.push_back({"wrap-reverse puts the first line at the bottom",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, with(sized(100, 100), [](Node& n) {
                             n.flex_wrap = FlexWrap::WrapReverse;
                             n.align_content = AlignContent::FlexStart;
                         }));
                     for (int i = 0; i < 2; ++i) add(t, ids, sized(60, 20), 0);
                 },
                 {{1, {0, 80, 60, 20}}, {2, {0, 60, 60, 20}}}});

    // The left margin lies on the far side of the second box here, so it does not shift it: 90 -
    // 20 = 70.
    c.push_back({"row-reverse lays out from the right",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, with(sized(100, 20), [](Node& n) {
                             n.flex_direction = FlexDirection::RowReverse;
                         }));
                     add(t, ids, sized(10, 10), 0);
                     add(t, ids, with(sized(20, 10), [](Node& n) { n.margin.left = px(5); }), 0);
                 },
                 {{1, {90, 0, 10, 10}}, {2, {70, 0, 20, 10}}}});

    // Insets count from the padding box, percentages included. The top is 2 + 9.6 = 11.6; the
    // right-anchored box is at 2 + 196 - 98 - 30 = 70; a bottom of 100 % puts the box wholly above
    // the parent, at 2 - 12 = -10.
    c.push_back({"absolute insets: negative, percent and bottom 100 %",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, with(sized(200, 100), [](Node& n) {
                             n.border = UiRect::all(px(2));
                             n.padding = UiRect::all(px(8));
                         }));
                     add(t, ids,
                         with(sized(20, 10),
                              [](Node& n) {
                                  n.position_type = PositionType::Absolute;
                                  n.left = px(-5);
                                  n.top = percent(10);
                              }),
                         0);
                     add(t, ids,
                         with(sized(30, 12),
                              [](Node& n) {
                                  n.position_type = PositionType::Absolute;
                                  n.right = percent(50);
                                  n.bottom = percent(100);
                              }),
                         0);
                     add(t, ids,
                         with({},
                              [](Node& n) {
                                  n.position_type = PositionType::Absolute;
                                  n.left = px(0);
                                  n.right = px(0);
                                  n.top = px(0);
                                  n.bottom = px(0);
                              }),
                         0);
                     // An in-flow sibling is not moved by the absolute ones.
                     add(t, ids, sized(10, 10), 0);
                 },
                 // Padding box of the parent is 196 × 96 from (2, 2).
                 {{1, {-3, 11.6f, 20, 10}},
                  {2, {70, -10, 30, 12}},
                  {3, {2, 2, 196, 96}},
                  {4, {10, 10, 10, 10}}}});

    // The content box is 380 × 180, so 50 % is 190 and 25 % is 45. The second child asks for the
    // full 380 but is capped by its maximum at 20 %, which is 76 px.
    c.push_back({"percent sizes resolve against the parent's content box",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids,
                         with(sized(400, 200), [](Node& n) { n.padding = UiRect::all(px(10)); }));
                     add(t, ids,
                         with({},
                              [](Node& n) {
                                  n.width = percent(50);
                                  n.height = percent(25);
                              }),
                         0);
                     add(t, ids,
                         with({},
                              [](Node& n) {
                                  n.width = percent(100);
                                  n.height = percent(100);
                                  n.flex_shrink = 0;
                                  n.max_width = percent(20);
                              }),
                         0);
                 },
                 {{1, {10, 10, 190, 45}}, {2, {200, 10, 76, 180}}}});

    // The scale multiplies px values only: 4 becomes 8 and 10 becomes 20. Viewport units are taken
    // from the 800 × 600 target as it is, so 50 vw stays 400. Results are in target pixels.
    c.push_back({"viewport units and the UI scale",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, with({}, [](Node& n) {
                             n.width = vw(50);
                             n.height = vh(10);
                             n.padding.left = px(4);
                         }));
                     add(t, ids, with({}, [](Node& n) { n.width = px(10); }), 0);
                 },
                 {{0, {0, 0, 400, 60}}, {1, {8, 0, 20, 60}}},
                 800,
                 600,
                 2});

    // Auto margins take the free space before alignment does. Top and bottom share 80 px, giving
    // 40. On the main axis one auto margin takes all 150 px left over, so the second box starts at
    // 50 + 150 = 200 and the third follows it.
    c.push_back({"auto margins push and centre on both axes",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, sized(300, 100));
                     add(t, ids,
                         with(sized(50, 20),
                              [](Node& n) {
                                  n.margin.top = Auto;
                                  n.margin.bottom = Auto;
                              }),
                         0);
                     add(t, ids, with(sized(50, 20), [](Node& n) { n.margin.left = Auto; }), 0);
                     add(t, ids, with(sized(50, 20), [](Node& n) { n.margin.top = Auto; }), 0);
                 },
                 {{1, {0, 40, 50, 20}}, {2, {200, 0, 50, 20}}, {3, {250, 80, 50, 20}}}});

    // The second box starts at 50 - 20 = 30. The margin shifts it without changing the size of
    // either box.
    c.push_back({"negative margin overlaps the previous sibling",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, sized(300, 100));
                     add(t, ids, sized(50, 20), 0);
                     add(t, ids, with(sized(50, 20), [](Node& n) { n.margin.left = px(-20); }), 0);
                 },
                 {{2, {30, 0, 50, 20}}}});

    // The baselines are 8, 24 and 12, so the boxes move down by 16, 0 and 12 to meet at 24. The
    // root's height of 30 is that of the tallest text, which has 6 px below the baseline.
    c.push_back(
        {"baseline alignment lines up first baselines",
         [](LayoutTree& t, auto& ids) {
             add(t, ids, with({}, [](Node& n) { n.align_items = AlignItems::Baseline; }));
             t.set_measure(add(t, ids, {}, 0), words(1, 20, 10));  // baseline 8
             t.set_measure(add(t, ids, {}, 0), words(1, 20, 30));  // baseline 24
             // A box without content aligns its bottom edge.
             add(t, ids, sized(10, 12), 0);
         },
         {{0, {0, 0, 50, 30}}, {1, {0, 16, 20, 10}}, {2, {20, 0, 20, 30}}, {3, {40, 12, 10, 12}}}});

    // Percentages refer to the parent's 200 px. The growing box stops at 50, the fixed one is
    // raised from 10 to 100, and the last 50 px stay empty because no box may take them.
    c.push_back({"min and max in percent clamp growing and fixed children",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, sized(200, 50));
                     add(t, ids,
                         with({},
                              [](Node& n) {
                                  n.flex_grow = 1;
                                  n.max_width = percent(25);
                              }),
                         0);
                     add(t, ids,
                         with({},
                              [](Node& n) {
                                  n.width = px(10);
                                  n.min_width = percent(50);
                              }),
                         0);
                 },
                 {{1, {0, 0, 50, 50}}, {2, {50, 0, 100, 50}}}});

    // Two lines of 20 px leave 60 px free, half of it above them, so the lines start at 30 and 50
    // and are not stretched.
    c.push_back({"align-content centre packs wrapped lines in the middle",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, with(sized(100, 100), [](Node& n) {
                             n.flex_wrap = FlexWrap::Wrap;
                             n.align_content = AlignContent::Center;
                         }));
                     for (int i = 0; i < 2; ++i) add(t, ids, sized(60, 20), 0);
                 },
                 {{1, {0, 30, 60, 20}}, {2, {0, 50, 60, 20}}}});

    // The hidden box reports a zero rectangle instead of its 40 × 20 style size, and its sibling
    // starts at 0.
    c.push_back({"display none takes no space",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, sized(100, 20));
                     add(t, ids, with(sized(40, 20), [](Node& n) { n.display = Display::None; }),
                         0);
                     add(t, ids, sized(40, 20), 0);
                 },
                 {{1, {0, 0, 0, 0}}, {2, {0, 0, 40, 20}}}});

    // After 100 px and two gaps, 300 px remain, so 1 fr is 100 and 2 fr is 200. The fourth child
    // finds the first row full and starts a new one at 30 + 4 = 34. Its span includes the gap it
    // crosses: 100 + 10 + 100 = 210.
    c.push_back({"grid: px, fr and auto columns with gaps and spans",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, with({}, [](Node& n) {
                             n.display = Display::Grid;
                             n.width = px(420);
                             n.grid_template_columns = {track_px(100), track_fr(1), track_fr(2)};
                             n.column_gap = px(10);
                             n.row_gap = px(4);
                         }));
                     add(t, ids, with({}, [](Node& n) { n.height = px(20); }), 0);
                     add(t, ids, with({}, [](Node& n) { n.height = px(30); }), 0);
                     add(t, ids, with({}, [](Node& n) { n.height = px(10); }), 0);
                     add(t, ids,
                         with({},
                              [](Node& n) {
                                  n.height = px(15);
                                  n.grid_column = GridPlacement::spans(2);
                              }),
                         0);
                 },
                 {{0, {0, 0, 420, 49}},
                  {1, {0, 0, 100, 20}},
                  {2, {110, 0, 100, 30}},
                  {3, {220, 0, 200, 10}},
                  {4, {0, 34, 210, 15}}}});

    c.push_back({"grid: explicit lines, negative lines and repeat",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, with(sized(300, 200), [](Node& n) {
                             n.display = Display::Grid;
                             n.grid_template_columns = repeat(3, track_fr(1));
                             n.grid_template_rows = {track_px(50), track_auto()};
                         }));
                     add(t, ids,
                         with({},
                              [](Node& n) {
                                  n.grid_column = GridPlacement::line(-2);
                                  n.grid_row = GridPlacement::line(2);
                              }),
                         0);
                     add(t, ids,
                         with({}, [](Node& n) { n.grid_column = GridPlacement::lines(1, -1); }), 0);
                     // Auto-placed after the definite ones: row 2, first free column.
                     add(t, ids,
                         with({},
                              [](Node& n) {
                                  n.justify_self = JustifySelf::Center;
                                  n.width = px(20);
                              }),
                         0);
                 },
                 {{1, {200, 50, 100, 150}}, {2, {0, 0, 300, 50}}, {3, {40, 50, 20, 150}}}});

    // Content needs 60 + 20, and the remaining 120 px are shared equally, making the columns 120
    // and 80 wide. The children keep their own sizes, so only the x of the second one shows it.
    c.push_back({"grid: auto tracks fit content, then share the leftover",
                 [](LayoutTree& t, auto& ids) {
                     add(t, ids, with({}, [](Node& n) {
                             n.display = Display::Grid;
                             n.width = px(200);
                             n.grid_template_columns = {track_auto(), track_auto()};
                         }));
                     add(t, ids, sized(60, 10), 0);
                     add(t, ids, sized(20, 10), 0);
                 },
                 {{1, {0, 0, 60, 10}}, {2, {120, 0, 20, 10}}}});

    // Two 10 px rows fill the first column after two children. The third needs a column outside
    // the template, which takes its 20 px from grid_auto_columns, so the root becomes 40 px wide.
    c.push_back(
        {"grid: column flow fills each column before the next",
         [](LayoutTree& t, auto& ids) {
             add(t, ids, with({}, [](Node& n) {
                     n.display = Display::Grid;
                     n.grid_auto_flow = GridAutoFlow::Column;
                     n.grid_template_rows = repeat(2, track_px(10));
                     n.grid_auto_columns = {track_px(20)};
                 }));
             for (int i = 0; i < 3; ++i) add(t, ids, {}, 0);
         },
         {{0, {0, 0, 40, 20}}, {1, {0, 0, 20, 10}}, {2, {0, 10, 20, 10}}, {3, {20, 0, 20, 10}}}});

    return c;
}

// Needs no set-up of its own: each parameter is a whole Case and builds its tree inside the test
// body.
class LayoutCases : public ::testing::TestWithParam<Case> {};

TEST_P(LayoutCases, BoxesMatch) {
    const Case& c = GetParam();
    LayoutTree t;
    std::vector<NodeId> ids;
    c.build(t, ids);
    // A new tree has to report that it was laid out. The check is fatal, since the boxes read
    // afterwards would mean nothing without it.
    ASSERT_TRUE(t.compute(ids[0], c.viewport_w, c.viewport_h, c.scale));
    for (const auto& [index, box] : c.expect) {
        // Positions are relative to the parent, so a wrong parent position does not spread into
        // the checks of its children.
        const Layout& l = t.layout(ids[size_t(index)]);
        SCOPED_TRACE("node " + std::to_string(index));
        EXPECT_NEAR(l.x, box.x, 0.01f);
        EXPECT_NEAR(l.y, box.y, 0.01f);
        EXPECT_NEAR(l.width, box.w, 0.01f);
        EXPECT_NEAR(l.height, box.h, 0.01f);
    }
}

// GoogleTest allows only letters, digits and underscores in parameter names, and each name has to
// be unique. Two case names that differ in punctuation alone would become equal here.
INSTANTIATE_TEST_SUITE_P(Layout, LayoutCases, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string n;
    for (char ch : info.param.name) n += std::isalnum(ch) ? ch : '_';
    return n;
});

// Main-axis distribution of three 20 px boxes in 200 px (and in 50 px: too little room).
TEST(Layout, JustifyContentTable) {
    // The x values are the expected left edges of the three children, in the order they were
    // added.
    struct Row {
        JustifyContent justify;
        float width;
        float x[3];
    };
    // In 200 px, 140 are free. SpaceBetween puts 70 in each of two gaps, SpaceAround gives each
    // box 46.667 with half on either side, and SpaceEvenly makes four gaps of 35. In 50 px the
    // free space is -10, so centring starts at -5.
    const Row rows[] = {
        {JustifyContent::Default, 200, {0, 20, 40}},
        {JustifyContent::FlexEnd, 200, {140, 160, 180}},
        {JustifyContent::Center, 200, {70, 90, 110}},
        {JustifyContent::SpaceBetween, 200, {0, 90, 180}},
        {JustifyContent::SpaceAround, 200, {23.333f, 90, 156.667f}},
        {JustifyContent::SpaceEvenly, 200, {35, 90, 145}},
        // No room: boxes that may not shrink overflow; space-* falls back to start / centre.
        {JustifyContent::SpaceBetween, 50, {0, 20, 40}},
        {JustifyContent::SpaceEvenly, 50, {-5, 15, 35}},
    };
    for (const Row& r : rows) {
        LayoutTree t;
        Node root = sized(r.width, 10);
        root.justify_content = r.justify;
        const NodeId p = t.add(root);
        NodeId kids[3];
        for (NodeId& k : kids) {
            Node n = sized(20, 10);
            // With the default style the boxes could shrink to fit the 50 px rows, and there would
            // be no negative free space to test.
            n.flex_shrink = 0;
            k = t.add(n);
            t.add_child(p, k);
        }
        ASSERT_TRUE(t.compute(p, 800, 600));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(t.layout(kids[i]).x, r.x[i], 0.01f)
                << "justify " << int(r.justify) << " width " << r.width << " child " << i;
        }
    }
}

TEST(Layout, WrappingTextTakesTheHeightOfItsLinesInAColumn) {
    LayoutTree t;
    Node col = sized(100, 300);
    col.flex_direction = FlexDirection::Column;
    const NodeId root = t.add(col);
    const NodeId text = t.add();
    t.set_measure(text, words(7, 30, 12));  // 3 words a line in 100 px → 3 lines
    t.add_child(root, text);
    ASSERT_TRUE(t.compute(root, 800, 600));
    // The width is stretched to the column, not cut to the 90 px that three words need; the height
    // must be measured for that final width.
    EXPECT_FLOAT_EQ(t.layout(text).width, 100);
    EXPECT_FLOAT_EQ(t.layout(text).height, 36);
}

// An unchanged tree is not laid out again; a changed leaf recomputes only its own branch.
TEST(Layout, CacheSkipsUnchangedWork) {
    LayoutTree t;
    Node col;
    col.width = percent(100);
    col.flex_direction = FlexDirection::Column;
    const NodeId root = t.add(col);
    std::vector<NodeId> texts;
    // 20 rows of 5 texts make the tree large enough that work on a single branch is clearly less
    // than work on the whole.
    for (int r = 0; r < 20; ++r) {
        Node row;
        row.column_gap = px(4);
        const NodeId rid = t.add(row);
        t.add_child(root, rid);
        for (int i = 0; i < 5; ++i) {
            const NodeId txt = t.add();
            t.set_measure(txt, words(3, 10, 10));
            t.add_child(rid, txt);
            texts.push_back(txt);
        }
    }
    ASSERT_TRUE(t.compute(root, 800, 600));
    const uint64_t full = t.computations();

    // The return value tells whether anything was laid out. The counter is compared too, so that
    // work done for an unchanged result would also be noticed.
    EXPECT_FALSE(t.compute(root, 800, 600));
    EXPECT_EQ(t.computations(), full);

    // Text 42 is the third one in the ninth row. It grows from 30 to 50 px, so its right-hand
    // neighbour moves to 30 + 4 + 30 + 4 + 50 + 4 = 122.
    t.set_measure(texts[42], words(5, 10, 10));
    ASSERT_TRUE(t.compute(root, 800, 600));
    const uint64_t partial = t.computations() - full;
    EXPECT_GT(partial, 0u);
    // Requires less than a fifth of the full work without fixing an exact count, so the algorithm
    // may change its number of steps.
    EXPECT_LT(partial * 5, full);
    EXPECT_FLOAT_EQ(t.layout(texts[42]).width, 50);
    EXPECT_FLOAT_EQ(t.layout(texts[43]).x, 122);

    // The same style again is no change; another viewport is.
    t.set_style(root, col);
    EXPECT_FALSE(t.compute(root, 800, 600));
    // The root is 100 % wide, so its size depends on the viewport, and a cached result for 800 px
    // may not be reused at 400.
    EXPECT_TRUE(t.compute(root, 400, 600));
}

TEST(Layout, ShowingAHiddenBranchLaysItOutAgain) {
    LayoutTree t;
    const NodeId root = t.add(sized(100, 100));
    Node hidden = sized(50, 50);
    hidden.display = Display::None;
    const NodeId branch = t.add(hidden);
    const NodeId leaf = t.add(sized(10, 10));
    t.add_child(root, branch);
    t.add_child(branch, leaf);
    ASSERT_TRUE(t.compute(root, 800, 600));
    EXPECT_FALSE(t.layout(branch).displayed);
    // The leaf's own style is not hidden: the flag has to come down from the branch above it.
    EXPECT_FALSE(t.layout(leaf).displayed);

    hidden.display = Display::Flex;
    t.set_style(branch, hidden);
    ASSERT_TRUE(t.compute(root, 800, 600));
    EXPECT_TRUE(t.layout(leaf).displayed);
    // The leaf did not change itself, so this fails if showing the branch reuses the state the
    // leaf had while hidden.
    EXPECT_FLOAT_EQ(t.layout(leaf).width, 10);
    EXPECT_FLOAT_EQ(t.layout(branch).width, 50);
}

TEST(Layout, RemovedNodesLeaveTheirParent) {
    LayoutTree t;
    const NodeId root = t.add();
    const NodeId a = t.add(sized(30, 10));
    const NodeId b = t.add(sized(40, 10));
    t.add_child(root, a);
    t.add_child(root, b);
    ASSERT_TRUE(t.compute(root, 800, 600));
    // A root without a width takes that of its content, 30 + 40, not that of the viewport.
    EXPECT_FLOAT_EQ(t.layout(root).width, 70);
    t.remove(a);
    EXPECT_FALSE(t.contains(a));
    // Removing a node has to mark its former parent as changed; with the old result still cached,
    // compute would return false and the root would stay 70 px wide.
    ASSERT_TRUE(t.compute(root, 800, 600));
    EXPECT_FLOAT_EQ(t.layout(root).width, 40);
    EXPECT_FLOAT_EQ(t.layout(b).x, 0);
}

}  // namespace

namespace {

// A root column holding a padded, bordered panel and an in-flow text under it. The panel holds
// absolutely placed nodes: a box by percent insets, one by right/bottom insets, an auto-sized
// one around a text, one with an absolute box inside it, and one out of the layout.
struct Scene {
    // Three parallel lists indexed by creation order. They describe a tree without owning one, so
    // the same Scene can be built more than once.
    std::vector<Node> styles;
    std::vector<int> parents;
    std::vector<int> texts;  // the word count of each node's text, 0 for none
};
// The values are positions in the Scene lists and must follow the order of the node() calls in
// layered_scene(). A node inserted in the middle of one has to be inserted at the same place in
// the other.
enum : int { kRoot, kPanel, kBelow, kPercent, kCorner, kAuto, kAutoText, kOuter, kInner, kHidden };

Scene layered_scene() {
    Scene s;
    // A parent has to be given before its children, since build() looks it up among the ids
    // already created.
    auto node = [&](Node n, int parent, int text = 0) {
        s.styles.push_back(std::move(n));
        s.parents.push_back(parent);
        s.texts.push_back(text);
    };
    auto absolute = [](Val left, Val top, Val w, Val h) {
        Node n;
        n.position_type = PositionType::Absolute;
        n.left = left;
        n.top = top;
        n.width = w;
        n.height = h;
        return n;
    };
    Node root;
    root.width = percent(100);
    root.flex_direction = FlexDirection::Column;
    // Keeps the children of the column from being stretched, so the width of the text below the
    // panel depends on its words.
    root.align_items = AlignItems::Start;
    node(root, -1);
    Node panel = sized(300, 200);
    panel.padding = UiRect::all(px(7));
    // Four different widths, so a layout that mixes up the sides gives different boxes.
    panel.border = UiRect{px(1), px(2), px(3), px(4)};
    node(panel, kRoot);
    node({}, kRoot, 4);
    Node drop = absolute(percent(25), percent(50), px(40), px(40));
    // A margin of minus half the 40 px size centres the box on the point given by the percent
    // insets.
    drop.margin = UiRect::all(px(-20));
    node(drop, kPanel);
    Node corner;
    corner.position_type = PositionType::Absolute;
    corner.right = px(5);
    corner.bottom = percent(10);
    corner.width = percent(20);
    corner.height = px(12);
    node(corner, kPanel);
    // No insets and no size: the box takes its size from the text inside it, so a change to that
    // text has to reach the absolute box above it.
    Node fit;
    fit.position_type = PositionType::Absolute;
    fit.padding = UiRect::all(px(2));
    node(fit, kPanel);
    node({}, kAuto, 3);
    node(absolute(px(10), px(10), px(100), px(60)), kPanel);
    // With left and top on auto, right and bottom place the box, so it has to move when the outer
    // box is resized.
    Node inner = absolute(Auto, Auto, px(20), px(20));
    inner.right = px(0);
    inner.bottom = px(0);
    node(inner, kOuter);
    // Fully placed but out of the layout, so that a change can bring it back with nothing but its
    // display value.
    Node hidden = absolute(px(0), px(0), px(10), px(10));
    hidden.display = Display::None;
    node(hidden, kPanel);
    return s;
}

// Ids are appended in scene order, which is what makes the enum values valid indices; the vector
// must be empty on entry.
void build(LayoutTree& t, const Scene& s, std::vector<NodeId>& ids) {
    for (size_t i = 0; i < s.styles.size(); ++i) {
        ids.push_back(t.add(s.styles[i]));
        if (s.parents[i] >= 0) t.add_child(ids[size_t(s.parents[i])], ids.back());
        // Nodes with a word count of 0 get no measure function and are sized by style and children
        // alone.
        if (s.texts[i] > 0) t.set_measure(ids.back(), words(s.texts[i], 10, 10));
    }
}

// A change applied to a laid-out tree lays it out as a tree built with the change does, and an
// absolutely placed node that changed alone leaves the path above it as it was.
TEST(Layout, AChangedTreeIsLaidOutAsAFreshOne) {
    using Change = std::function<void(LayoutTree&, Scene&, const std::vector<NodeId>&)>;
    // Edits the Scene and the tree together. The Scene is later used to build the fresh tree, so a
    // change made to the tree alone would make the two differ for the wrong reason.
    auto restyle = [](int which, std::function<void(Node&)> edit) {
        return Change([=](LayoutTree& t, Scene& s, const std::vector<NodeId>& ids) {
            edit(s.styles[size_t(which)]);
            t.set_style(ids[size_t(which)], s.styles[size_t(which)]);
        });
    };
    auto retext = [](int which, int count) {
        return Change([=](LayoutTree& t, Scene& s, const std::vector<NodeId>& ids) {
            s.texts[size_t(which)] = count;
            t.set_measure(ids[size_t(which)], words(count, 10, 10));
        });
    };
    struct Case {
        const char* name;
        // Changes in one inner list are applied together before a compute. Separate lists put a
        // compute between them, so the later change meets results already stored by the earlier
        // one.
        std::vector<std::vector<Change>> frames;  // a compute after each
        bool root_again;                          // the last compute lays the root out again
    };
    // The root is expected again when a change can affect the flow or what is displayed: the
    // panel's own style, or a box entering or leaving. It is not when an absolute box merely moves
    // or resizes, nor when the change lies below a hidden panel.
    const Case cases[] = {
        {"a drop's margin", {{restyle(kPercent, [](Node& n) { n.margin.top = px(5); })}}, false},
        {"a drop's height", {{restyle(kPercent, [](Node& n) { n.height = px(90); })}}, false},
        {"a corner box's width in percent",
         {{restyle(kCorner, [](Node& n) { n.width = percent(50); })}},
         false},
        {"a longer text in an auto-sized box", {{retext(kAutoText, 9)}}, false},
        {"an inner box placed in a moved outer one",
         {{restyle(kOuter, [](Node& n) { n.width = px(140); }),
           restyle(kInner, [](Node& n) { n.right = px(4); })}},
         false},
        {"a drop moved after its panel was resized",
         {{restyle(kPanel, [](Node& n) { n.width = px(250); })},
          {restyle(kPercent, [](Node& n) { n.left = percent(60); })}},
         false},
        {"a drop moved with its panel resized",
         {{restyle(kPanel, [](Node& n) { n.padding.left = px(30); }),
           restyle(kPercent, [](Node& n) { n.left = percent(60); })}},
         true},
        {"a drop taken into the flow",
         {{restyle(kPercent, [](Node& n) { n.position_type = PositionType::Relative; })}},
         true},
        {"a box taken out of the flow",
         {{restyle(kBelow, [](Node& n) { n.position_type = PositionType::Absolute; })}},
         true},
        {"a drop out of the layout",
         {{restyle(kPercent, [](Node& n) { n.display = Display::None; })}},
         true},
        {"a hidden box back in the layout",
         {{restyle(kHidden, [](Node& n) { n.display = Display::Flex; })}},
         true},
        {"a drop changed while its panel is out of the layout, then the panel back",
         {{restyle(kPanel, [](Node& n) { n.display = Display::None; })},
          {restyle(kPercent, [](Node& n) { n.height = px(90); }), retext(kAutoText, 7)},
          {restyle(kPanel, [](Node& n) { n.display = Display::Flex; })}},
         true},
        {"a drop changed while its panel is out of the layout",
         {{restyle(kPanel, [](Node& n) { n.display = Display::None; })},
          {restyle(kPercent, [](Node& n) { n.height = px(90); })}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = layered_scene();
        LayoutTree changed;
        std::vector<NodeId> ids;
        build(changed, scene, ids);
        // The scale of 1.5 lets the comparison also catch values that are scaled once too often,
        // or not at all, when a part is laid out again.
        ASSERT_TRUE(changed.compute(ids[0], 800, 600, 1.5f));
        for (const auto& frame : c.frames) {
            // Discards the nodes recorded by earlier computes. The list read after the loop must
            // cover the last compute only, or the root from the first full layout would always be
            // found in it.
            changed.take_laid_out();
            for (const Change& change : frame) change(changed, scene, ids);
            // The result is not checked, because a frame may touch only nodes below a hidden
            // panel.
            changed.compute(ids[0], 800, 600, 1.5f);
        }
        const std::vector<NodeId> again = changed.take_laid_out();
        // Only whether the root is present matters, not how often it was recorded.
        EXPECT_EQ(std::count(again.begin(), again.end(), ids[0]) > 0, c.root_again);

        LayoutTree fresh;
        std::vector<NodeId> fresh_ids;
        // Uses the Scene after its edits. Both trees add their nodes in the same order, so index i
        // names the same node in each.
        build(fresh, scene, fresh_ids);
        ASSERT_TRUE(fresh.compute(fresh_ids[0], 800, 600, 1.5f));
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE("node " + std::to_string(i));
            const Layout& a = changed.layout(ids[i]);
            const Layout& b = fresh.layout(fresh_ids[i]);
            EXPECT_EQ(a.displayed, b.displayed);
            // The rectangle of a node that is not displayed is not compared; matching flags are
            // enough there.
            if (!b.displayed) continue;
            // Compared exactly, not within a tolerance: both trees should reach a box by the same
            // arithmetic, and small differences would show that a reused result took another path.
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.width, b.width);
            EXPECT_EQ(a.height, b.height);
            EXPECT_EQ(a.margin.left, b.margin.left);
            EXPECT_EQ(a.margin.top, b.margin.top);
            EXPECT_EQ(a.padding.left, b.padding.left);
            EXPECT_EQ(a.border.bottom, b.border.bottom);
        }
    }
}

}  // namespace

namespace {

// The plugin lays out each root in turn, each on its own target: a box changed under the second
// is placed with the second's viewport, not dropped or placed by the first.
TEST(Layout, AnAbsoluteBoxIsPlacedAgainWithItsOwnRoot) {
    LayoutTree t;
    // Two roots without a common parent live in one tree, so they share its record of changed
    // nodes.
    const NodeId first = t.add(sized(100, 100));
    const NodeId second = t.add(sized(200, 200));
    Node box = sized(10, 10);
    box.position_type = PositionType::Absolute;
    // Viewport units make the root visible in the result: 10 vw is 40 px on the second target, but
    // would be 80 px on the first.
    box.left = vw(10);
    const NodeId placed = t.add(box);
    t.add_child(second, placed);
    ASSERT_TRUE(t.compute(first, 800, 600));
    ASSERT_TRUE(t.compute(second, 400, 300));
    EXPECT_FLOAT_EQ(t.layout(placed).x, 40);

    box.left = vw(20);
    t.set_style(placed, box);
    // Nothing under the first root changed, so this reports no work. It must also leave the
    // pending change in place, or the next compute would have nothing left to do.
    EXPECT_FALSE(t.compute(first, 800, 600));
    EXPECT_TRUE(t.compute(second, 400, 300));
    // 20 % of the second viewport's 400 px; placed with the first viewport it would be at 160.
    EXPECT_FLOAT_EQ(t.layout(placed).x, 80);
}

}  // namespace
