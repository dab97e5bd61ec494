#pragma once
// Text: shaping (HarfBuzz), rendering into the glyph atlas (FreeType), line breaking and
// measurement. Plain data in, plain data out; the UI systems decide when to lay text out again.
//
// Units: logical pixels, y down, origin at the top-left of the text's box. `scale` converts
// logical to physical pixels; glyphs are rendered at the physical size and snapped to physical
// pixels, while advances are unhinted so a text measures the same at every scale.
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/font.hpp"
#include "engine/ui/text_atlas.hpp"

namespace engine::ui {

// An OpenType feature setting, e.g. {"tnum", 1} for tabular figures.
struct FontFeature {
    char tag[4] = {' ', ' ', ' ', ' '};
    std::uint32_t value = 1;

    constexpr FontFeature() = default;
    constexpr FontFeature(std::string_view t, std::uint32_t v = 1) : value(v) {
        for (std::size_t i = 0; i < 4; ++i) tag[i] = i < t.size() ? t[i] : ' ';
    }
    friend constexpr bool operator==(const FontFeature&, const FontFeature&) = default;
};

// Height of one line: a multiple of the font size, or pixels.
struct LineHeight {
    enum class Kind : std::uint8_t { RelativeToFont, Px };
    Kind kind = Kind::RelativeToFont;
    float value = 1.2f;

    static constexpr LineHeight relative(float factor) { return {Kind::RelativeToFont, factor}; }
    static constexpr LineHeight px(float pixels) { return {Kind::Px, pixels}; }
    float resolve(float font_size) const { return kind == Kind::Px ? value : value * font_size; }
    friend constexpr bool operator==(const LineHeight&, const LineHeight&) = default;
};

enum class Justify : std::uint8_t { Left, Center, Right };

// Where lines may break besides "\n": at spaces between words (a word wider than the box
// overflows), at spaces and, for a word wider than the box, between characters; or nowhere.
enum class LineBreak : std::uint8_t { WordBoundary, WordOrCharacter, NoWrap };

enum class FontSmoothing : std::uint8_t { AntiAliased, None };

// How one run of text looks.
struct TextStyle {
    FontId font = DEFAULT_FONT;
    float size = 20.0f;  // logical px
    std::vector<FontFeature> features;
    LineHeight line_height;
    float letter_spacing = 0.0f;  // px between characters
    FontSmoothing smoothing = FontSmoothing::AntiAliased;
    glm::vec4 color{1.0f};  // sRGB, straight alpha; carried through to the glyphs
};

// A run of text in one style; a text is one or more of them, laid out on shared lines.
struct TextSection {
    std::string text;
    TextStyle style;
};

struct TextBlock {
    std::vector<TextSection> sections;
    Justify justify = Justify::Left;
    LineBreak linebreak = LineBreak::WordBoundary;
};

// A glyph placed in the text's box.
struct PositionedGlyph {
    glm::vec2 position{0.0f};  // top-left of the glyph's bitmap
    glm::vec2 size{0.0f};      // bitmap size; zero for blank glyphs such as spaces
    AtlasRegion region;
    FontId font;  // the font drawn: the section's, or FALLBACK_FONT for a character it lacks
    std::uint32_t section = 0;
    std::uint32_t byte = 0;  // offset of the glyph's first character in its section's text
};

struct TextLine {
    float top = 0.0f;
    float height = 0.0f;
    float baseline = 0.0f;  // y of the baseline, from the box's top
    float left = 0.0f;      // x of the first glyph after justification
    float width = 0.0f;     // without trailing spaces
    std::uint32_t first_glyph = 0;
    std::uint32_t glyph_count = 0;
};

struct TextLayoutInfo {
    glm::vec2 size{0.0f};  // widest line × sum of line heights
    std::vector<TextLine> lines;
    std::vector<PositionedGlyph> glyphs;
    // Baseline of the first line (for baseline alignment); 0 without lines.
    float first_baseline() const { return lines.empty() ? 0.0f : lines.front().baseline; }
};

inline constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();

// Owns the opened faces, the caches and the glyph atlas. Not thread-safe: one per world.
class TextEngine {
public:
    TextEngine();
    ~TextEngine();
    TextEngine(TextEngine&&) noexcept;
    TextEngine& operator=(TextEngine&&) noexcept;

    // The fonts texts name. Starts with the engine's own face under DEFAULT_FONT and FALLBACK_FONT.
    FontStore& fonts();
    GlyphAtlas& atlas();

    // The size of `text` laid out with lines at most `max_width` wide (UNBOUNDED: only "\n"
    // breaks). max_width 0 gives the min-content width: the widest unbreakable word.
    glm::vec2 measure(const TextBlock& text, float max_width = UNBOUNDED);
    // The lines of layout() without glyphs: cheap, touches no atlas.
    TextLayoutInfo layout_lines(const TextBlock& text, float max_width = UNBOUNDED);

    // Lines and glyphs, rendering missing glyphs into the atlas. Lines are justified within
    // `max_width` when it is finite, else within the widest line.
    TextLayoutInfo layout(const TextBlock& text, float max_width = UNBOUNDED, float scale = 1.0f);

    // Forgets shaped runs not used since the previous call, and starts over with an empty atlas
    // when it has run out of pages (the caller must then lay out every text again).
    // Call once a frame; returns true when the atlas was cleared.
    bool end_frame();

    struct Stats {
        std::uint64_t shaped = 0;        // runs shaped by HarfBuzz
        std::uint64_t rendered = 0;      // glyphs rendered into the atlas
        std::uint64_t atlas_misses = 0;  // glyphs that did not fit into the atlas
    };
    const Stats& stats() const { return stats_; }

    struct Impl;

private:
    TextLayoutInfo lay_out(const TextBlock& text, float max_width, float scale, bool glyphs);

    std::unique_ptr<Impl> impl_;
    Stats stats_;
};

// A textured quad of one glyph, for the UI draw list.
struct GlyphQuad {
    glm::vec2 min{0.0f}, max{0.0f};  // logical px
    glm::vec2 uv_min{0.0f}, uv_max{0.0f};
    std::uint32_t page = 0;
    glm::vec4 color{1.0f};
};

struct TextShadow {
    glm::vec2 offset{4.0f, 4.0f};
    glm::vec4 color{0.0f, 0.0f, 0.0f, 0.75f};
};

// Appends the quads of a laid-out text whose box's top-left is at `origin`: first the shadow of
// every glyph (when given), then the glyphs in their section's colour.
void append_glyph_quads(const TextLayoutInfo& info, const TextBlock& text, glm::vec2 origin,
                        const TextShadow* shadow, std::vector<GlyphQuad>& out);

}  // namespace engine::ui
