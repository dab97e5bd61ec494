/*
 * Checks text shaping, line breaking, measuring and glyph packing by their numeric results,
 * without drawing anything to a screen. The fixture's tests build a one-section block from a
 * string and a style, pass it to a TextEngine, and compare the returned lines, glyphs and sizes
 * with values worked out by hand or measured from a simpler text. Later tests follow the same data
 * outwards: glyphs into coloured quads, logical sizes into physical ones for the layout, and
 * entities with text components into a gathered block. The last two use the glyph atlas alone,
 * with made-up pixels. Font order matters throughout: a block refers to a font by id, so what it
 * measures depends on what the engine's font store holds at that moment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/embedded.hpp"
#include "engine/hierarchy.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/text_measure.hpp"
#include "engine/ui/text_plugin.hpp"

namespace {

using namespace engine::ui;

// Sets just the font and size; spacing, line height, colour and features keep the defaults of
// TextStyle, so a test states only what it varies.
TextStyle style(FontId font, float size = 20.0f) {
    TextStyle s;
    s.font = font;
    s.size = size;
    return s;
}

TextBlock block(std::string text, TextStyle s = style(FONT_MEDIUM),
                LineBreak lb = LineBreak::WordBoundary) {
    TextBlock b;
    b.sections.push_back({std::move(text), std::move(s)});
    b.linebreak = lb;
    return b;
}

// GoogleTest constructs a new fixture for each test, so every test starts with its own engine, and
// shaped text, atlas pages and counters do not carry over from another one.
class TextTest : public ::testing::Test {
protected:
    // The engine is declared further down, but members are initialised before the constructor body
    // runs, so its font store already exists here.
    TextTest() { install_ui_fonts(engine.fonts()); }
    // Measures with no width limit passed, so the result is the natural width of the text.
    float width(std::string text, TextStyle s) {
        return engine.measure(block(std::move(text), std::move(s))).x;
    }

    TextEngine engine;
};

TEST_F(TextTest, EveryEmbeddedFaceAndLicenceIsThereAndOpens) {
    for (const auto& f : EMBEDDED_UI_FONTS) {
        SCOPED_TRACE(f.path);
        EXPECT_FALSE(engine::embedded::find(f.path).empty());
        const TextLayoutInfo info = engine.layout(block("Ag", style(f.id)));
        // Fatal on purpose: the next check indexes glyphs[0], which must not happen with an empty
        // list.
        ASSERT_EQ(info.glyphs.size(), 2u);
        EXPECT_EQ(info.glyphs[0].font, f.id);  // drawn in its own face, not a fallback
        EXPECT_GT(info.size.x, 0.0f);
    }
    for (const char* licence : {"ChakraPetch", "BigShouldersDisplay", "JetBrainsMono", "DejaVu"}) {
        EXPECT_FALSE(engine::embedded::find_text(std::string("embedded://vorl/fonts/") + licence +
                                                 "-LICENSE.txt")
                         .empty())
            << licence;
    }
}

// Does without the fixture, because that would install the UI fonts before the built-in default
// could be measured.
TEST(TextDefault, DefaultFontIsReplaceable) {
    TextEngine engine;
    const TextBlock text = block("Default text", style(DEFAULT_FONT));
    const float builtin = engine.measure(text).x;
    install_ui_fonts(engine.fonts());
    const float medium = engine.measure(block("Default text", style(FONT_MEDIUM))).x;
    EXPECT_NE(builtin, medium);
    // The very same block is measured a second time, so a result kept from before the fonts were
    // installed must not be returned here.
    EXPECT_FLOAT_EQ(engine.measure(text).x, medium);
}

TEST_F(TextTest, TabularFiguresMakeDigitsEquallyWide) {
    TextStyle tabular = style(FONT_MONO, 18);
    tabular.features = {{"tnum", 1}};
    EXPECT_FLOAT_EQ(width("111", tabular), width("888", tabular));
    // Rules out both widths being zero, which would satisfy the equality above without proving
    // anything.
    EXPECT_GT(width("111", tabular), 0.0f);
    // The UI faces are proportional: their digits differ without tabular figures.
    EXPECT_LT(width("111", style(FONT_MEDIUM)), width("888", style(FONT_MEDIUM)));
}

TEST_F(TextTest, FeaturesReachTheShaper) {
    // Chakra Petch has fractions: "1/2" becomes narrower with "frac".
    TextStyle frac = style(FONT_MEDIUM);
    frac.features = {{"frac", 1}};
    EXPECT_LT(width("1/2", frac), width("1/2", style(FONT_MEDIUM)));
}

TEST_F(TextTest, LetterSpacingGoesBetweenCharacters) {
    const float plain = width("ABCD", style(FONT_BOLD));
    for (float spacing : {1.2f, 3.3f, -0.5f}) {
        TextStyle s = style(FONT_BOLD);
        s.letter_spacing = spacing;
        // Four characters have three gaps, so a spacing of 1.2 adds 3.6 and -0.5 takes away 1.5.
        // Spacing added after the last character too would give four times the value and fail.
        EXPECT_NEAR(width("ABCD", s), plain + 3 * spacing, 1e-3f) << spacing;
    }
}

TEST_F(TextTest, WrapsAtWordsWithinTheWidth) {
    const TextBlock text = block("alpha beta gamma");
    // The limit is exactly the width of the first two words, so they must just fit while "gamma"
    // must move down.
    const float two_words = engine.measure(block("alpha beta")).x;
    const TextLayoutInfo info = engine.layout(text, two_words);
    ASSERT_EQ(info.lines.size(), 2u);
    // The first line also owns the trailing space glyph, yet stays within the limit, so its width
    // must leave that space out.
    for (const auto& line : info.lines) EXPECT_LE(line.width, two_words + 0.01f);
    // The first line holds the glyphs of "alpha beta " (spaces included, they hang).
    EXPECT_EQ(info.lines[0].glyph_count, 11u);
    // Glyphs point back into the source by byte offset: "alpha beta " takes 5 + 1 + 4 + 1 = 11
    // bytes, so the second line starts at byte 11.
    EXPECT_EQ(info.glyphs[info.lines[1].first_glyph].byte, 11u);
    EXPECT_FLOAT_EQ(info.lines[1].top, info.lines[0].top + info.lines[0].height);

    // Min-content width is the widest word; no wrapping keeps one line.
    EXPECT_FLOAT_EQ(engine.measure(text, 0.0f).x, engine.measure(block("gamma")).x);
    // The limit of 10 is far too narrow for the text, which shows that NoWrap disregards the
    // width.
    EXPECT_EQ(
        engine.layout(block("alpha beta gamma delta", style(FONT_MEDIUM), LineBreak::NoWrap), 10.0f)
            .lines.size(),
        1u);
}

TEST_F(TextTest, LongWordsOverflowOrBreakBetweenCharacters) {
    const float narrow = engine.measure(block("WWW")).x;
    // With the default word breaking, a single word offers no place to break, so it stays on one
    // line and runs past the limit.
    EXPECT_EQ(engine.layout(block("WWWWWWWWW"), narrow).lines.size(), 1u);
    const TextLayoutInfo split =
        engine.layout(block("WWWWWWWWW", style(FONT_MEDIUM), LineBreak::WordOrCharacter), narrow);
    // Three letters fit per line, so nine letters need 9 / 3 = 3 lines.
    EXPECT_EQ(split.lines.size(), 3u);
    for (const auto& line : split.lines) EXPECT_LE(line.width, narrow + 0.01f);
}

TEST_F(TextTest, LaidOutAtItsMeasuredWidthTheTextDoesNotWrap) {
    for (const char* s :
         {"Scoreboard", "PLAY AGAIN", "GRAPHICS & SOUND", "a b c d e f g", "0.1 1.2 3.5"}) {
        for (float size : {9.0f, 13.0f, 31.2f}) {
            TextStyle st = style(FONT_SEMIBOLD, size);
            st.letter_spacing = 0.04f * size;
            const TextBlock text = block(s, st);
            // Feeds the measured width straight back as the limit. Sizes such as 31.2, with a
            // spacing of 0.04 × 31.2 = 1.248, give fractional widths, where the slightest rounding
            // down would push the last word onto a second line.
            EXPECT_EQ(engine.layout(text, engine.measure(text).x).lines.size(), 1u)
                << s << " at " << size;
        }
    }
}

TEST_F(TextTest, LineFeedsBreakLines) {
    TextStyle s = style(FONT_MEDIUM, 20);
    // A fixed height per line turns the total height into a line count: three lines must be 90
    // high.
    s.line_height = LineHeight::px(30);
    const struct {
        const char* text;
        // A feed at the end opens another, empty line, so "one\n" counts 2; "\r\n" is a single
        // break; and an empty string still has one line with its full height.
        std::size_t lines;
    } cases[] = {{"one", 1}, {"one\ntwo", 2}, {"one\n\ntwo", 3}, {"one\r\ntwo", 2}, {"one\n", 2},
                 {"\n", 2},  {"", 1}};
    for (const auto& c : cases) {
        const TextLayoutInfo info = engine.layout(block(c.text, s));
        EXPECT_EQ(info.lines.size(), c.lines) << c.text;
        EXPECT_FLOAT_EQ(info.size.y, 30.0f * c.lines) << c.text;
    }
    // A block without sections differs from one holding an empty string: it has no style to take a
    // line height from, and measures zero in both directions.
    EXPECT_EQ(engine.measure(TextBlock{}), glm::vec2(0.0f));
}

TEST_F(TextTest, LineHeightIsRelativeToTheSizeOrInPixels) {
    const struct {
        LineHeight lh;
        // The expected height of one line: a relative value multiplies the size, as in 0.8 × 58 =
        // 46.4, a pixel value ignores it, and a negative one counts as 0.
        float size, per_line;
    } cases[] = {{LineHeight::relative(1.0f), 28, 28},
                 {LineHeight::relative(0.8f), 58, 46.4f},
                 {LineHeight::px(24), 17, 24},
                 {LineHeight::relative(-1.0f), 20, 0}};
    for (const auto& c : cases) {
        TextStyle s = style(FONT_THIN, c.size);
        s.line_height = c.lh;
        EXPECT_NEAR(engine.measure(block("12\n34", s)).y, 2 * c.per_line, 1e-3f);
    }
}

TEST_F(TextTest, FallbackFaceDrawsWhatTheFaceLacks) {
    // Each character with the face that should draw it: the UI face where it has the glyph.
    const struct {
        const char* text;
        FontId drawn_by;
    } cases[] = {{"·", FONT_BOLD}, {"∞", FALLBACK_FONT}, {"▶", FALLBACK_FONT}, {"−", FONT_BOLD},
                 {"«", FONT_BOLD}, {"‹", FONT_BOLD},     {"›", FONT_BOLD},     {"»", FONT_BOLD}};
    for (const auto& c : cases) {
        const TextLayoutInfo info =
            engine.layout(block(std::string("A") + c.text + "B", style(FONT_BOLD, 44)));
        ASSERT_EQ(info.glyphs.size(), 3u) << c.text;
        EXPECT_EQ(info.glyphs[1].font, c.drawn_by) << c.text;
        EXPECT_GT(info.glyphs[1].size.x, 0.0f) << c.text;
        EXPECT_EQ(info.glyphs[2].font, FONT_BOLD);
        // Offsets count UTF-8 bytes, not characters: after "A" (1 byte) and "∞" (3 bytes), "B"
        // starts at byte 4.
        EXPECT_EQ(info.glyphs[2].byte, 1 + std::string(c.text).size());
    }
}

TEST_F(TextTest, SpansOfDifferentFontsShareOneBaseline) {
    TextBlock text;
    text.sections = {
        {"HP ", style(FONT_BOLD, 14)}, {"100", style(FONT_THIN, 40)}, {" x", style(FONT_MONO, 10)}};
    // Makes each span's line height equal its font size, so the line's height can be compared with
    // the largest of 14, 40 and 10.
    for (auto& s : text.sections) s.style.line_height = LineHeight::relative(1.0f);
    const TextLayoutInfo info = engine.layout(text);
    ASSERT_EQ(info.lines.size(), 1u);
    const TextLine& line = info.lines[0];
    EXPECT_NEAR(line.height, 40.0f, 0.5f);  // the tallest span
    for (const auto& g : info.glyphs) {
        // An empty glyph has no bottom edge to compare with the baseline.
        if (g.size.y == 0.0f) continue;  // spaces
        // Letters without descenders stand on the baseline.
        EXPECT_NEAR(g.position.y + g.size.y, line.baseline, 1.5f) << "section " << g.section;
    }
    // "HP " supplies glyphs 0 to 2, so glyph 3 is the first one of the second span.
    EXPECT_GT(info.glyphs[3].size.y,
              2 * info.glyphs[0].size.y);  // "1" of 40 px against "H" of 14 px
}

TEST_F(TextTest, JustificationPlacesLinesInTheBox) {
    const float w = engine.measure(block("MAIN MENU")).x;
    const struct {
        Justify justify;
        // The expected left edge is the free space, halved for centring. Without a bound there is
        // no box to align in, and at a width of exactly w nothing is left over, so both give 0.
        float max_width, left;
    } cases[] = {{Justify::Left, 200, 0},
                 {Justify::Center, 200, (200 - w) / 2},
                 {Justify::Right, 200, 200 - w},
                 {Justify::Center, UNBOUNDED, 0},
                 {Justify::Right, w, 0}};
    for (const auto& c : cases) {
        TextBlock text = block("MAIN MENU");
        text.justify = c.justify;
        const TextLayoutInfo info = engine.layout(text, c.max_width);
        ASSERT_EQ(info.lines.size(), 1u);
        EXPECT_NEAR(info.lines[0].left, c.left, 1e-3f);
        // Looser than the check on the line, since a letter's visible shape need not begin exactly
        // at the line's edge.
        EXPECT_NEAR(info.glyphs[0].position.x, c.left, 2.0f);
    }
}

TEST_F(TextTest, UnchangedTextIsNotShapedOrRenderedAgain) {
    TextBlock text = block("KILLS 12");
    (void)engine.layout(text);
    // A copy taken after the first layout, so the counters can be compared once the engine has
    // moved on.
    const auto before = engine.stats();
    text.sections[0].style.color = {1.0f, 0.416f, 0.122f,
                                    0.5f};  // colour does not change the glyphs
    (void)engine.layout(text, 300.0f);
    (void)engine.measure(text, 0.0f);
    // Covers three changes at once: a new colour, another width limit, and measuring instead of
    // laying out. Only line breaking may depend on the width.
    EXPECT_EQ(engine.stats().shaped, before.shaped);
    EXPECT_EQ(engine.stats().rendered, before.rendered);

    text.sections[0].text = "KILLS 13";
    (void)engine.layout(text);
    EXPECT_EQ(engine.stats().shaped, before.shaped + 1);
    EXPECT_EQ(engine.stats().rendered, before.rendered + 1);  // only the new "3"
}

TEST_F(TextTest, GlyphsAreRenderedAtThePhysicalSize) {
    const TextBlock text = block("E", style(FONT_BOLD, 20));
    const TextLayoutInfo one = engine.layout(text, UNBOUNDED, 1.0f);
    const TextLayoutInfo two = engine.layout(text, UNBOUNDED, 2.0f);
    EXPECT_EQ(one.size, two.size);  // logical size is the same
    // The atlas region is in physical pixels and doubles with the scale, while the glyph's size
    // below stays logical. The tolerances allow for bitmaps having whole-pixel edges.
    EXPECT_NEAR(two.glyphs[0].region.height, 2 * one.glyphs[0].region.height, 2.0f);
    EXPECT_NEAR(two.glyphs[0].size.y, one.glyphs[0].size.y, 1.0f);
    EXPECT_TRUE(engine.atlas().pages()[two.glyphs[0].region.page].dirty);
}

TEST_F(TextTest, BadInputGivesSomethingDrawableOrNothing) {
    // Bytes that are no font: the text falls back to the fallback face.
    const unsigned char junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    const FontId broken = FontId::fixed(0xaa);
    engine.fonts().insert(broken, Font::from_bytes(junk));
    const TextLayoutInfo info = engine.layout(block("ok", style(broken)));
    ASSERT_EQ(info.glyphs.size(), 2u);
    // An unreadable font and an unknown id end differently: the first is drawn in the fallback
    // face, the second in the default font.
    EXPECT_EQ(info.glyphs[0].font, FALLBACK_FONT);

    // An id nothing was stored under: the default font.
    const FontId missing = FontId::fixed(0xbb);
    EXPECT_FLOAT_EQ(width("ok", style(missing)), width("ok", style(DEFAULT_FONT)));

    // Malformed UTF-8 becomes replacement characters; degenerate sizes lay out nothing.
    const std::string bad = "a\xff\xc3(b\xe2\x82";
    const TextLayoutInfo garbled = engine.layout(block(bad));
    // The string holds a stray 0xff, a lead byte 0xc3 without its continuation, and a three-byte
    // sequence cut off at the end. The lower bound leaves open how many replacements the cut
    // sequence yields.
    EXPECT_GE(garbled.glyphs.size(), 5u);
    // Offsets must refer to the 7 bytes passed in, not to a repaired copy, which would be longer
    // because a replacement character takes 3 bytes in UTF-8.
    for (const auto& g : garbled.glyphs) EXPECT_LT(g.byte, bad.size());
    // NaN compares false with everything, so a plain test for size <= 0 would let it through, and
    // infinity is positive; both need to be caught as well.
    for (float size : {0.0f, -3.0f, NAN, INFINITY}) {
        const TextLayoutInfo none = engine.layout(block("text", style(FONT_MEDIUM, size)));
        EXPECT_TRUE(none.glyphs.empty()) << size;
        EXPECT_EQ(none.size.x, 0.0f) << size;
    }
}

TEST_F(TextTest, QuadsCarryColourAndShadowFirst) {
    TextBlock text;
    text.sections = {{"A", style(FONT_BOLD)}, {"B", style(FONT_BOLD)}};
    text.sections[0].style.color = {1, 0, 0, 1};
    text.sections[1].style.color = {0, 0, 1, 0.5f};
    const TextLayoutInfo info = engine.layout(text);
    const TextShadow shadow{{0.0f, 1.5f}, {0, 0, 0, 0.65f}};
    std::vector<GlyphQuad> quads;
    append_glyph_quads(info, text, {100, 50}, &shadow, quads);
    // Two glyphs give two shadow quads followed by two letter quads. With all the shadows in front
    // of the list, drawing in order never puts one letter's shadow over its neighbour.
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].color, shadow.color);
    EXPECT_EQ(quads[1].color, shadow.color);
    EXPECT_EQ(quads[2].color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(quads[3].color, glm::vec4(0, 0, 1, 0.5f));
    EXPECT_EQ(quads[0].min, quads[2].min + glm::vec2(0.0f, 1.5f));
    EXPECT_EQ(quads[2].min, glm::vec2(100, 50) + info.glyphs[0].position);
    EXPECT_LT(quads[2].uv_min.x, quads[2].uv_max.x);
}

TEST_F(TextTest, MeasuresForTheLayoutInPhysicalPixels) {
    const TextBlock text = block("alpha beta gamma");
    const glm::vec2 logical = engine.measure(text);
    const float word = engine.measure(block("gamma")).x;
    const struct {
        // Holds the known width and height, the available width and height, and the scale. Sizes
        // here are physical, so a logical width is doubled at scale 2.
        MeasureInput in;
        // A known width overrides the available one: 1000 with min-content keeps one line instead
        // of three. A known 2 * word is one word wide in logical units, so the text wraps to three
        // lines even though max-content is offered.
        float width;
        int lines;
    } cases[] = {
        {{std::nullopt, std::nullopt, Available::max_content(), Available::max_content(), 2.0f},
         2 * logical.x,
         1},
        {{std::nullopt, std::nullopt, Available::min_content(), Available::max_content(), 2.0f},
         2 * word,
         3},
        {{std::nullopt, std::nullopt, Available::definite(2 * logical.x), Available::max_content(),
          2.0f},
         2 * logical.x,
         1},
        {{1000.0f, std::nullopt, Available::min_content(), Available::max_content(), 2.0f},
         1000.0f,
         1},
        {{2 * word, std::nullopt, Available::max_content(), Available::max_content(), 2.0f},
         2 * word,
         3},
    };
    for (const auto& c : cases) {
        const Measured m = measure_text(engine, text, c.in);
        EXPECT_FLOAT_EQ(m.width, c.width);
        EXPECT_NEAR(m.height, 2 * logical.y * c.lines, 1e-3f);
        ASSERT_TRUE(m.baseline.has_value());
        // The baseline reported is that of the first line, also when the text wraps to three.
        EXPECT_NEAR(*m.baseline, 2 * engine.layout_lines(text).lines[0].baseline, 1e-3f);
    }
}

TEST(TextPluginTest, GathersSpansAndNoticesChanges) {
    engine::App app;
    app.add_plugins(TextPlugin{});
    insert_ui_fonts(*app.world().resource_mut<engine::Assets<Font>>());
    engine::World& w = app.world();
    auto font = [](FontId id, float size) {
        TextFont f;
        f.font = font_handle(id);
        f.font_size = size;
        return f;
    };
    const engine::Entity root =
        w.spawn(Text{"HP "}, font(FONT_BOLD, 14), TextShadow{{0.0f, 1.5f}, {0, 0, 0, 0.65f}});
    const engine::Entity span =
        w.spawn(TextSpan{"100"}, font(FONT_THIN, 40), TextColor{{1.0f, 0.416f, 0.122f, 1.0f}});
    // Has no TextFont, so its block depends on the default font.
    const engine::Entity plain = w.spawn(Text{"Default text"});
    // Must come before the update, which gathers the text of child spans into the root's block.
    engine::set_parent(w, span, root);
    app.update();

    auto* computed = w.get_mut<ComputedTextBlock>(root);
    ASSERT_NE(computed, nullptr);
    ASSERT_EQ(computed->block.sections.size(), 2u);
    EXPECT_EQ(computed->block.sections[1].text, "100");
    EXPECT_EQ(computed->block.sections[1].style.font, FONT_THIN);
    EXPECT_EQ(computed->block.sections[1].style.color, glm::vec4(1.0f, 0.416f, 0.122f, 1.0f));
    EXPECT_TRUE(computed->changed);

    TextEngine& engine = *w.resource_mut<TextEngine>();
    TextLayoutInfo& info = *w.get_mut<TextLayoutInfo>(root);
    EXPECT_TRUE(relayout_text(engine, *computed, info, 200.0f, 1.0f));
    // "HP " and "100" give 3 + 3 glyphs, so glyph 3 is the first one from the child span.
    EXPECT_EQ(info.glyphs.size(), 6u);
    EXPECT_EQ(info.glyphs[3].font, FONT_THIN);
    // The same width and scale with no update in between: the first call must itself have settled
    // the pending change, or this one would lay out again. A new width, as below, is reason enough
    // to do so.
    EXPECT_FALSE(relayout_text(engine, *computed, info, 200.0f, 1.0f));
    EXPECT_TRUE(relayout_text(engine, *computed, info, 150.0f, 1.0f));

    // Fonts stored before the first frame reach the engine: the default font is Chakra Petch.
    const TextBlock& plain_block = w.get<ComputedTextBlock>(plain)->block;
    TextBlock medium = plain_block;
    medium.sections[0].style.font = FONT_MEDIUM;
    EXPECT_FLOAT_EQ(engine.measure(plain_block).x, engine.measure(medium).x);

    app.update();
    EXPECT_FALSE(w.get<ComputedTextBlock>(root)->changed);  // nothing changed
    // Only the child is edited, yet the root's block has to be marked as changed, because that is
    // where the text is laid out.
    w.get_mut<TextSpan>(span)->text = "99";
    app.update();
    computed = w.get_mut<ComputedTextBlock>(root);
    EXPECT_TRUE(computed->changed);
    EXPECT_EQ(computed->block.sections[1].text, "99");
}

TEST(GlyphAtlasTest, PacksWithoutOverlapAndOpensPagesUntilTheLimit) {
    GlyphAtlas atlas(64, 2);
    std::vector<std::uint8_t> pixels(14 * 14, 200);
    std::vector<AtlasRegion> regions;
    AtlasRegion r;
    // 16 × 16 cells with padding: 16 fit a page, 32 fit both pages.
    while (atlas.insert(14, 14, pixels, 14, r)) regions.push_back(r);
    EXPECT_EQ(regions.size(), 32u);
    EXPECT_EQ(atlas.pages().size(), 2u);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        for (std::size_t j = i + 1; j < regions.size(); ++j) {
            const auto &a = regions[i], &b = regions[j];
            // Two rectangles are apart if they lie on different pages or if one ends before the
            // other begins on either axis. Comparing every pair catches overlaps between regions
            // that were not inserted one after the other.
            const bool apart = a.page != b.page || a.x + a.width <= b.x || b.x + b.width <= a.x ||
                               a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << i << " " << j;
        }
    }
    const AtlasPage& page = atlas.pages()[regions[5].page];
    // Pages store one byte per pixel, row by row, so a pixel is found at y * 64 + x.
    EXPECT_EQ(page.pixels[regions[5].y * 64 + regions[5].x], 200);
    EXPECT_EQ(page.pixels[(regions[5].y - 1) * 64 + regions[5].x], 0);  // the padding stays blank
    EXPECT_FLOAT_EQ(regions[5].uv_min.x, regions[5].x / 64.0f);

    EXPECT_FALSE(atlas.insert(65, 1, std::vector<std::uint8_t>(65), 65, r));  // wider than a page
    EXPECT_FALSE(
        atlas.insert(4, 4, std::vector<std::uint8_t>(3), 4, r));  // fewer pixels than claimed
    // Both pages were full, so the insert that follows can only succeed if clearing also gives
    // back the page allowance.
    atlas.clear();
    EXPECT_TRUE(atlas.pages().empty());
    EXPECT_TRUE(atlas.insert(14, 14, pixels, 14, r));
}

TEST(GlyphAtlasTest, ShortGlyphsReuseShelvesOfSimilarHeight) {
    // With a single page allowed, different y values must mean different shelves, not different
    // pages.
    GlyphAtlas atlas(64, 1);
    AtlasRegion tall, short1, short2;
    ASSERT_TRUE(atlas.insert(10, 30, std::vector<std::uint8_t>(300), 10, tall));
    ASSERT_TRUE(atlas.insert(10, 8, std::vector<std::uint8_t>(80), 10, short1));
    // Height 7 fits the shelf opened for height 8, and two glyphs 10 wide have ample room side by
    // side in 64.
    ASSERT_TRUE(atlas.insert(10, 7, std::vector<std::uint8_t>(70), 10, short2));
    EXPECT_NE(short1.y, tall.y);    // not on the tall shelf
    EXPECT_EQ(short2.y, short1.y);  // but on the short one
}

}  // namespace
