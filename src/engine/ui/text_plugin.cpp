/*
 * Carries text from components into the TextEngine and decides when it must be laid out again.
 * sync_fonts first brings the engine's fonts up to date, then gather_text_blocks compares the
 * sections of each text with its ComputedTextBlock and rebuilds the block if they differ.
 * relayout_text does the layout for a given width and scale, and finish_text_frame closes the
 * engine's frame after rendering. They meet in the `changed` flag: the three systems set it, and
 * relayout_text clears it once the new layout is stored.
 */
#include "engine/ui/text_plugin.hpp"

#include <cmath>

#include "engine/commands.hpp"
#include "engine/embedded.hpp"
#include "engine/hierarchy.hpp"
#include "engine/render/render.hpp"

namespace engine::ui {

namespace {

// A missing face is logged and skipped, which leaves the store without that id but lets start-up
// go on.
void insert_embedded(Assets<Font>& fonts, FontId id, const char* path) {
    auto bytes = embedded::find(path);
    if (bytes.empty()) {
        error("text", "embedded font ", path, " is missing");
        return;
    }
    fonts.insert(AssetId<Font>{id.value}, Font::from_bytes(bytes));
}

// One section as the components give it, before it is copied into a TextStyle.
struct SectionView {
    const std::string& text;
    // Null in these pointers means that the entity lacks the component; the defaults are filled in
    // by same_section and make_section.
    const TextFont* font;
    const TextColor* color;
    const LetterSpacing* spacing;
};

// The default is static because the caller gets a reference that must outlive this call.
const TextFont& font_or_default(const TextFont* f) {
    static const TextFont defaults;
    return f ? *f : defaults;
}

// Must compare each field that make_section writes, with the same defaults. A field left out here
// would let its changes go unnoticed; a differing default would rebuild the block every frame.
bool same_section(const TextSection& s, const SectionView& v) {
    const TextFont& f = font_or_default(v.font);
    const TextStyle& st = s.style;
    return s.text == v.text && st.font == font_id(f.font) && st.size == f.font_size &&
           st.features == f.features && st.line_height == f.line_height &&
           st.smoothing == f.smoothing && st.letter_spacing == (v.spacing ? v.spacing->px : 0.0f) &&
           st.color == (v.color ? v.color->color : glm::vec4(1.0f));
}

TextSection make_section(const SectionView& v) {
    const TextFont& f = font_or_default(v.font);
    TextSection s;
    s.text = v.text;
    s.style.font = font_id(f.font);
    s.style.size = f.font_size;
    s.style.features = f.features;
    s.style.line_height = f.line_height;
    s.style.smoothing = f.smoothing;
    s.style.letter_spacing = v.spacing ? v.spacing->px : 0.0f;
    s.style.color = v.color ? v.color->color : glm::vec4(1.0f);
    return s;
}

using SpanQuery = Query<const TextSpan&, const TextFont*, const TextColor*, const LetterSpacing*,
                        const Children*>;

// Calls f(SectionView) for the spans under `children`, depth first. Nesting is bounded so that a
// malformed hierarchy cannot recurse without end.
template <class F>
void visit_spans(SpanQuery& spans, const Children* children, F& f, int depth = 0) {
    // Direct children have depth 0, so 33 levels are read and spans below them are left out.
    if (!children || depth > 32) return;
    for (Entity child : children->list) {
        auto item = spans.get(child);
        // A child without TextSpan is passed over together with everything beneath it.
        if (!item) continue;
        auto [span, font, color, spacing, grandchildren] = *item;
        f(SectionView{span.text, font, color, spacing});
        visit_spans(spans, grandchildren, f, depth + 1);
    }
}

}  // namespace

void insert_builtin_fonts(Assets<Font>& fonts) {
    register_embedded_fonts();
    insert_embedded(fonts, DEFAULT_FONT, EMBEDDED_FALLBACK_FONT_PATH);
    insert_embedded(fonts, FALLBACK_FONT, EMBEDDED_FALLBACK_FONT_PATH);
}

void insert_ui_fonts(Assets<Font>& fonts) {
    register_embedded_fonts();
    for (const auto& f : EMBEDDED_UI_FONTS) insert_embedded(fonts, f.id, f.path);
    // The first UI face also becomes the default. FALLBACK_FONT is not stored here;
    // insert_builtin_fonts does that.
    insert_embedded(fonts, DEFAULT_FONT, EMBEDDED_UI_FONTS[0].path);
}

bool relayout_text(TextEngine& engine, ComputedTextBlock& computed, TextLayoutInfo& info,
                   float width, float scale) {
    const std::uint64_t generation = engine.atlas().generation();
    if (!computed.changed && computed.laid_out_width == width && computed.laid_out_scale == scale &&
        computed.atlas_generation == generation)
        return false;
    info = engine.layout(computed.block, std::isfinite(width) ? width : UNBOUNDED, scale);
    computed.changed = false;
    // Keeps the width as it was passed, not UNBOUNDED, so a repeated call with an infinite width
    // matches the test above and returns early.
    computed.laid_out_width = width;
    computed.laid_out_scale = scale;
    // Read again after the layout: if laying out cleared the atlas, the number taken at the top
    // would be out of date and force another layout next time.
    computed.atlas_generation = engine.atlas().generation();
    return true;
}

void sync_fonts(MessageReader<AssetEvent<Font>> events, Res<Assets<Font>> fonts,
                ResMut<TextEngine> engine, Local<bool> started, Query<ComputedTextBlock&> texts) {
    FontStore& store = engine->fonts();
    bool changed = false;
    // Fonts whose bytes are already held are skipped. Otherwise the late events of fonts taken in
    // the first run would have all texts laid out again for nothing.
    auto put = [&](FontId id, const Font& font) {
        const Font* have = store.find(id);
        if (have && have->bytes == font.bytes) return;
        store.insert(id, font);
        changed = true;
    };
    // The first run takes the whole store: fonts stored while plugins were built have their
    // events only after the first frame.
    if (!*started) {
        *started = true;
        fonts->for_each([&](AssetId<Font> id, const Font& font) { put(FontId{id.value}, font); });
    }
    for (const AssetEvent<Font>& e : events.read()) {
        const FontId id{e.id.value};
        if (e.kind == AssetEventKind::Added || e.kind == AssetEventKind::Modified) {
            // An event carries only the id, so the font is read as it is now; one that has left
            // the asset store since is skipped.
            if (const Font* font = fonts->get(e.id)) put(id, *font);
        } else if (e.kind == AssetEventKind::Removed && store.find(id)) {
            store.remove(id);
            changed = true;
        }
    }
    if (!changed) return;
    for (Mut<ComputedTextBlock> computed : texts) computed->changed = true;
}

void gather_text_blocks(
    Query<Entity, const Text&, const TextFont*, const TextColor*, const LetterSpacing*,
          const TextLayout*, const Children*, ComputedTextBlock&>
        texts,
    SpanQuery spans) {
    for (auto [entity, text, font, color, spacing, layout, children, computed] : texts) {
        (void)entity;
        const TextLayout settings = layout ? *layout : TextLayout{};
        const TextBlock& seen = computed.get().block;

        // Compared in place first: an unchanged text costs no allocation.
        std::size_t count = 0;
        bool same = seen.justify == settings.justify && seen.linebreak == settings.linebreak;
        auto compare = [&](const SectionView& v) {
            // After the first difference no more sections are compared, but the count goes on.
            if (same) same = count < seen.sections.size() && same_section(seen.sections[count], v);
            ++count;
        };
        compare(SectionView{text.text, font, color, spacing});
        visit_spans(spans, children, compare);
        // The count catches removed spans: if the block holds 3 sections and the text now gives 2,
        // both compare equal and only 2 != 3 reveals the change.
        if (same && count == seen.sections.size()) continue;

        TextBlock& block = computed->block;
        block.sections.clear();
        block.justify = settings.justify;
        block.linebreak = settings.linebreak;
        auto append = [&](const SectionView& v) { block.sections.push_back(make_section(v)); };
        // The text's own section comes first and the spans follow, the same order as in the
        // comparison, which matches sections by index.
        append(SectionView{text.text, font, color, spacing});
        visit_spans(spans, children, append);
        computed->changed = true;
    }
}

void finish_text_frame(ResMut<TextEngine> engine, Query<ComputedTextBlock&> texts) {
    if (!engine->end_frame()) return;
    // The atlas started over: every text must render its glyphs again.
    for (Mut<ComputedTextBlock> computed : texts) computed->changed = true;
}

void TextPlugin::build(App& app) {
    app.init_asset<Font>();
    insert_builtin_fonts(*app.world().resource_mut<Assets<Font>>());
    app.insert_resource(TextEngine{});
    // gather_text_blocks only matches entities that have a ComputedTextBlock, so without this
    // observer a new Text would not be gathered.
    app.add_observer<OnAdd<Text>>([](Trigger<OnAdd<Text>> t, Commands commands) {
        commands.entity(t.target()).insert(ComputedTextBlock{}, TextLayoutInfo{});
    });
    app.add_systems(PostUpdate, SystemConfigs(sync_fonts).in_set(TextSystems::Gather));
    app.add_systems(
        PostUpdate,
        SystemConfigs(gather_text_blocks).in_set(TextSystems::Gather).after(sync_fonts));
    app.add_systems(Last, SystemConfigs(finish_text_frame).in_set(TextSystems::Finish));
    // The text atlas ends its frame after the frame is drawn from it.
    app.configure_sets(Last, SetConfigs(TextSystems::Finish).after(render::RenderSystems{}));
}

}  // namespace engine::ui
