#pragma once
// Text in the world: the components of text nodes, and TextPlugin, which keeps the fonts of
// Assets<Font> in the TextEngine resource and gathers each text node's sections into a
// ComputedTextBlock that the UI layout measures and lays out.
//
// A text node has Text (its first section) and optionally TextFont, TextColor, LetterSpacing,
// TextLayout and TextShadow. Its descendants with TextSpan add sections, depth first, each with
// its own TextFont, TextColor and LetterSpacing (defaults when absent, not inherited).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "engine/query.hpp"
#include "engine/system.hpp"
#include "engine/ui/text.hpp"

namespace engine::ui {

struct Text {
    std::string text;
};

struct TextSpan {
    std::string text;
};

enum class FontStyle : std::uint8_t { Normal, Italic, Oblique };

struct TextFont {
    Handle<Font> font;  // names no font: the default font
    float font_size = 20.0f;
    // Each embedded face has one weight, width and style; these describe the face, they do not
    // select or synthesise one.
    float weight = 400.0f;
    float width = 1.0f;
    FontStyle style = FontStyle::Normal;
    std::vector<FontFeature> features;
    LineHeight line_height;
    FontSmoothing smoothing = FontSmoothing::AntiAliased;
};

struct TextColor {
    glm::vec4 color{1.0f};  // sRGB, straight alpha
};

// Pixels added between characters.
struct LetterSpacing {
    float px = 0.0f;
};

struct TextLayout {
    Justify justify = Justify::Left;
    LineBreak linebreak = LineBreak::WordBoundary;
};

// TextShadow (engine/ui/text.hpp) is a component as it stands.

// Computed on the text node: its sections. `changed` is set whenever the block differs from the
// one before, and stays set until the text has been laid out again (relayout_text).
struct ComputedTextBlock {
    TextBlock block;
    bool changed = true;
    // What the current TextLayoutInfo was laid out for.
    float laid_out_width = -1.0f;
    float laid_out_scale = 0.0f;
    std::uint64_t atlas_generation = 0;
};

enum class TextSystems : std::uint8_t {
    Gather,  // PostUpdate: fonts synced, blocks gathered; the UI layout runs after this set
    Finish,  // Last: caches trimmed
};

// The asset handle of a fixed font id, and back.
inline Handle<Font> font_handle(FontId id) {
    return Handle<Font>::weak(AssetId<Font>{id.value});
}
inline FontId font_id(const Handle<Font>& h) {
    return FontId{h.id().value};
}

// Stores the embedded faces in the asset store under their fixed ids: the engine's own face under
// DEFAULT_FONT and FALLBACK_FONT, or the five UI faces (Chakra Petch Medium also as DEFAULT_FONT).
void insert_builtin_fonts(Assets<Font>& fonts);
void insert_ui_fonts(Assets<Font>& fonts);

// Lays the text out again when its block changed, the width or scale differs from the last
// layout, or the atlas was cleared; `width` is the node's content width in logical pixels.
// Returns whether `info` was rewritten.
bool relayout_text(TextEngine& engine, ComputedTextBlock& computed, TextLayoutInfo& info,
                   float width, float scale);

// Systems.
// Copies added and changed fonts into the engine's store; texts are laid out again after a change.
void sync_fonts(MessageReader<AssetEvent<Font>> events, Res<Assets<Font>> fonts,
                ResMut<TextEngine> engine, Local<bool> started, Query<ComputedTextBlock&> texts);
// Rebuilds the ComputedTextBlock of text nodes whose text, spans or style changed.
void gather_text_blocks(
    Query<Entity, const Text&, const TextFont*, const TextColor*, const LetterSpacing*,
          const TextLayout*, const Children*, ComputedTextBlock&>
        texts,
    Query<const TextSpan&, const TextFont*, const TextColor*, const LetterSpacing*, const Children*>
        spans);
// Trims the engine's caches once a frame.
void finish_text_frame(ResMut<TextEngine> engine, Query<ComputedTextBlock&> texts);

// Assets<Font> with the engine's own face, the TextEngine resource, and the systems above. Text
// nodes get ComputedTextBlock and TextLayoutInfo when Text is added.
struct TextPlugin : Plugin {
    void build(App& app) override;
};

}  // namespace engine::ui
