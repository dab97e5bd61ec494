/*
 * Turns styled text sections into lines and placed glyphs. Each call goes through lay_out():
 * shape_block() cuts the sections into runs of one face and flattens the shaped glyphs into a
 * single item array, break_block() cuts that array into index ranges, and lay_out() stacks the
 * ranges as lines and, on request, renders and places their glyphs. Two caches in Impl carry work
 * from one call to the next, shaped runs keyed by logical size and bitmaps keyed by physical size.
 * end_frame() advances the frame counter that ages the first and empties the second together with
 * the atlas, so regions from earlier layouts are stale once it returns true.
 */
#include "engine/ui/text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "engine/log.hpp"

namespace engine::ui {

namespace {

// Font sizes beyond this many physical pixels are laid out but not rendered: a glyph would not
// fit a page of the atlas anyway.
constexpr float MAX_RENDER_SIZE = 512.0f;
// Keeps size * 64 within an int: 16384 * 64 is 1048576.
constexpr float MAX_FONT_SIZE = 16384.0f;
// Lines are compared with the box width with this slack, so that a text laid out in the width it
// measured does not wrap because of rounding.
constexpr float WIDTH_SLACK = 0.01f;
// Counts cached runs. It is tested in end_frame() and not on insertion, so a busy frame may go
// past it.
constexpr std::size_t SHAPE_CACHE_LIMIT = 4096;

// Decodes one UTF-8 sequence at s[i]; malformed input yields U+FFFD and consumes one byte.
char32_t decode_utf8(std::string_view s, std::size_t& i) {
    // The caller guarantees i < s.size(). Each path below moves i forward by at least one byte, so
    // decoding loops end.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The 3-byte case also catches 0xf5 to 0xff, which the next line turns back to 0. Continuation
    // bytes and the lead bytes 0xc0 and 0xc1 give 0 here.
    int len = b0 >= 0xf0 && b0 < 0xf5 ? 4 : b0 >= 0xe0 ? 3 : b0 >= 0xc2 && b0 < 0xe0 ? 2 : 0;
    if (b0 >= 0xf5) len = 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xfffd;
    }
    // The mask keeps the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three, 0x07
    // for four. For E2 82 AC the value goes 0x02, 0x82, 0x20ac.
    char32_t cp = b0 & (0x7f >> len);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xc0) != 0x80) {
            // Skips just the lead byte, because the byte that broke the sequence may itself start
            // a valid character, such as a line feed.
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (b & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff)) {
        ++i;
        return 0xfffd;
    }
    i += len;
    return cp;
}

// The no-break space U+00A0 is not listed, so it counts as part of a word and no line breaks at
// it.
bool is_break_space(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x3000;
}

// Characters that stay in the face of the character before them.
bool joins_previous(char32_t cp) {
    // The zero-width joiner has to be named here, since its Unicode category is format and not
    // mark.
    if (cp == 0x200d || (cp >= 0xfe00 && cp <= 0xfe0f)) return true;
    auto cat = hb_unicode_general_category(hb_unicode_funcs_get_default(), cp);
    return cat == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           cat == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
           cat == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK;
}

// Zero, negative, infinite and NaN sizes become 0, which shape_block() takes as "emit no glyphs".
// Line heights pass through here as well.
float clean_size(float size) {
    return std::isfinite(size) && size > 0.0f ? std::min(size, MAX_FONT_SIZE) : 0.0f;
}

}  // namespace

// An opened font: FreeType for rendering and coverage, HarfBuzz (on FreeType's tables, so WOFF
// works) for shaping and metrics.
struct Face {
    FontId id;
    std::uint64_t revision = 0;
    // Differs for each opened face and is part of both cache keys, so a font reopened with new
    // bytes cannot hit entries made from the old ones.
    std::uint32_t serial = 0;
    // FreeType reads from this memory without copying it, so the buffer has to live as long as ft.
    // Members are destroyed after the destructor body, which gives that order.
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    // The 26.6 size last set on ft, which lets render() skip setting it again; 0 means none yet.
    FT_F26Dot6 ft_size = 0;
    std::unordered_map<char32_t, bool> coverage;

    ~Face() {
        if (hb) hb_font_destroy(hb);
        if (ft) FT_Done_Face(ft);
    }
    // Glyph index 0 is FreeType's answer for a character the font lacks. The result is remembered
    // for the life of the face, whose bytes do not change.
    bool has(char32_t cp) {
        auto [it, fresh] = coverage.try_emplace(cp, false);
        if (fresh) it->second = FT_Get_Char_Index(ft, cp) != 0;
        return it->second;
    }
};

struct ShapedGlyph {
    std::uint32_t glyph = 0;
    std::uint32_t cluster = 0;  // byte offset in the run
    float advance = 0.0f;       // logical px
    float x_offset = 0.0f;
    float y_offset = 0.0f;  // up
};

struct ShapedRun {
    std::vector<ShapedGlyph> glyphs;
    // Frame number of the last lookup, hit or miss; end_frame() drops runs by it.
    std::uint64_t used = 0;
};

struct GlyphKey {
    std::uint32_t serial;
    std::uint32_t glyph;
    std::int32_t size;  // physical 26.6
    bool mono;
    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};
struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const {
        // The shifted fields can overlap for large glyph numbers. That costs a collision at most,
        // as equality compares the full fields.
        std::uint64_t h = (std::uint64_t(k.serial) << 40) ^ (std::uint64_t(k.glyph) << 20) ^
                          std::uint64_t(k.size) ^ (std::uint64_t(k.mono) << 63);
        return std::hash<std::uint64_t>{}(h * 0x9e3779b97f4a7c15ull);
    }
};
// The default value stands for a blank glyph. A width above zero implies that region was filled by
// the atlas.
struct RenderedGlyph {
    AtlasRegion region;
    int left = 0, top = 0;  // bitmap offset from the pen, physical px, top is up
    int width = 0, height = 0;
};

struct TextEngine::Impl {
    FT_Library library = nullptr;
    FontStore store;
    GlyphAtlas atlas;
    struct Slot {
        std::unique_ptr<Face> face;  // null when the id is missing or did not open
        // A start value meant to differ from the store's revision, so that the first lookup tries
        // to open the font.
        std::uint64_t revision = UINT64_MAX;
    };
    std::unordered_map<FontId, Slot, FontIdHash> faces;
    std::unordered_set<FontId, FontIdHash> reported;  // missing ids already logged
    std::uint32_t next_serial = 1;
    std::unordered_map<std::string, ShapedRun> shaped;
    std::unordered_map<GlyphKey, RenderedGlyph, GlyphKeyHash> rendered;
    hb_buffer_t* buffer = nullptr;
    std::string key;  // scratch
    std::uint64_t frame = 1;
    bool atlas_full = false;

    Impl() {
        if (FT_Init_FreeType(&library) != 0) {
            error("text", "FreeType did not start; texts will be blank");
            library = nullptr;
        }
        buffer = hb_buffer_create();
    }
    ~Impl() {
        // Faces go before the library, because FT_Done_FreeType also destroys the faces still open
        // and ~Face would then release them a second time.
        faces.clear();
        hb_buffer_destroy(buffer);
        if (library) FT_Done_FreeType(library);
    }

    // Returns null for missing or empty bytes, unreadable data and fonts without scalable
    // outlines. On the early exits ~Face releases whatever was already opened.
    std::unique_ptr<Face> open(FontId id, const Font& font, std::uint64_t revision) {
        if (!library || !font.bytes || font.bytes->empty()) return nullptr;
        auto face = std::make_unique<Face>();
        face->id = id;
        face->revision = revision;
        face->serial = next_serial++;
        face->bytes = font.bytes;
        if (FT_New_Memory_Face(library, face->bytes->data(),
                               static_cast<FT_Long>(face->bytes->size()), 0, &face->ft) != 0) {
            face->ft = nullptr;
            return nullptr;
        }
        if (!FT_IS_SCALABLE(face->ft)) return nullptr;
        // HarfBuzz takes its own reference on the FT_Face, so the two can be released
        // independently in ~Face.
        hb_face_t* hb_face = hb_ft_face_create_referenced(face->ft);
        face->hb = hb_font_create(hb_face);
        // The hb_font holds a reference to the hb_face, so the local one is dropped here.
        hb_face_destroy(hb_face);
        return face;
    }

    // The opened face of `id`, reopened when the store holds newer bytes. A missing id is served
    // by the default font, a font that does not open by the fallback face.
    Face* face(FontId id, int depth = 0) {
        // A returned pointer stays valid until a later lookup of the same id sees another revision
        // and resets the slot. Do not keep it across changes to the store.
        const std::uint64_t revision = store.revision(id);
        auto& slot = faces[id];
        if (slot.revision != revision) {
            // Stored before the attempt to open, so a broken font is tried and logged once per
            // revision and not at each lookup.
            slot.revision = revision;
            slot.face.reset();
            if (const Font* font = store.find(id)) {
                slot.face = open(id, *font, revision);
                if (!slot.face)
                    error("text", "font ", to_text(id),
                          " is not a font FreeType can read; using the fallback face");
            }
        }
        if (slot.face) return slot.face.get();
        // Bounds the chain of substitutes. The longest one is a missing id, then the default font
        // at depth 1, then the fallback at depth 2; if that has no face either, the result is null
        // and callers must cope.
        if (depth > 1) return nullptr;
        if (revision == 0 && !(id == DEFAULT_FONT)) {
            if (reported.insert(id).second)
                warn("text", "font ", to_text(id), " is not loaded; using the default font");
            return face(DEFAULT_FONT, depth + 1);
        }
        return id == FALLBACK_FONT ? nullptr : face(FALLBACK_FONT, depth + 1);
    }

    static std::string to_text(FontId id) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(id.value));
        return buf;
    }

    const ShapedRun& shape(Face& face, float size, const std::vector<FontFeature>& features,
                           std::string_view text, Stats& stats) {
        // The key is the raw bytes of serial, size and features, a zero byte, then the text. One
        // feature and the text "abc" make 4 + 4 + 8 + 1 + 3 = 20 bytes. Letter spacing is absent
        // because shape_block() adds it after the lookup.
        key.clear();
        key.append(reinterpret_cast<const char*>(&face.serial), sizeof face.serial);
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        for (const auto& f : features) {
            key.append(f.tag, 4);
            key.append(reinterpret_cast<const char*>(&f.value), sizeof f.value);
        }
        key.push_back('\0');
        key.append(text);
        // References into an unordered_map survive later insertions, so the returned run stays
        // valid until end_frame() erases it.
        auto [it, fresh] = shaped.try_emplace(key);
        it->second.used = frame;
        if (!fresh) return it->second;

        ++stats.shaped;
        // Shaped at the logical size in 1/64 px; the outline metrics are unhinted, so they scale.
        const int scale = static_cast<int>(std::lround(size * 64.0f));
        hb_font_set_scale(face.hb, scale, scale);
        hb_buffer_clear_contents(buffer);
        // Adding UTF-8 makes HarfBuzz number clusters by byte offset, which shape_block() relies
        // on to find the source character.
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                           static_cast<int>(text.size()));
        // Fills in script and language as well as direction. It must come before the direction is
        // set, so that the guessed direction is overridden.
        hb_buffer_guess_segment_properties(buffer);
        // Lines are broken in logical order; right-to-left scripts are out of scope.
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        std::vector<hb_feature_t> hb_features;
        hb_features.reserve(features.size());
        for (const auto& f : features) {
            hb_features.push_back({HB_TAG(f.tag[0], f.tag[1], f.tag[2], f.tag[3]), f.value,
                                   HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
        }
        hb_shape(face.hb, buffer, hb_features.data(), static_cast<unsigned>(hb_features.size()));

        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        auto& glyphs = it->second.glyphs;
        glyphs.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            // After shaping, the codepoint field holds a glyph index of the font and no longer a
            // character.
            glyphs[i] = {info[i].codepoint, info[i].cluster, pos[i].x_advance / 64.0f,
                         pos[i].x_offset / 64.0f, pos[i].y_offset / 64.0f};
        }
        return it->second;
    }

    // Ascent and descent (both positive) in logical px.
    std::pair<float, float> extents(Face* face, float size) {
        // Without a face the line still gets a height: size 20 gives 16 above and 4 below the
        // baseline.
        if (!face) return {size * 0.8f, size * 0.2f};
        const int scale = static_cast<int>(std::lround(size * 64.0f));
        hb_font_set_scale(face->hb, scale, scale);
        hb_font_extents_t e{};
        hb_font_get_h_extents(face->hb, &e);
        // HarfBuzz reports the descender as a negative number below the baseline, hence the sign
        // change.
        return {e.ascender / 64.0f, -e.descender / 64.0f};
    }

    const RenderedGlyph& render(Face& face, std::uint32_t glyph, float physical_size, bool mono,
                                Stats& stats) {
        const GlyphKey k{face.serial, glyph,
                         static_cast<std::int32_t>(std::lround(physical_size * 64.0f)), mono};
        // The entry exists before rendering starts, so the early returns below leave a blank glyph
        // in the cache and the failure is not retried until the cache is cleared.
        auto [it, fresh] = rendered.try_emplace(k);
        if (!fresh) return it->second;
        RenderedGlyph& out = it->second;
        if (physical_size > MAX_RENDER_SIZE || k.size <= 0) return out;

        if (face.ft_size != k.size) {
            // At 72 dpi a point equals a pixel, so the 26.6 value is a pixel size. The width of 0
            // means "same as the height".
            if (FT_Set_Char_Size(face.ft, 0, k.size, 72, 72) != 0) return out;
            face.ft_size = k.size;
        }
        const FT_Int32 flags = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT;
        if (FT_Load_Glyph(face.ft, glyph, flags) != 0) return out;
        if (FT_Render_Glyph(face.ft->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) !=
            0)
            return out;
        const FT_Bitmap& bm = face.ft->glyph->bitmap;
        const int w = static_cast<int>(bm.width);
        const int h = static_cast<int>(bm.rows);
        out.left = face.ft->glyph->bitmap_left;
        out.top = face.ft->glyph->bitmap_top;
        // Glyphs without ink, such as spaces, end here and take no room in the atlas.
        if (w == 0 || h == 0) return out;

        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            // Rows are stepped by pitch and not by w, since they may be padded and monochrome rows
            // pack eight pixels into a byte.
            const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < w; ++x) {
                // Monochrome bits run from the highest down: x = 10 reads byte 1, shifted right by
                // 5. They widen to 0 or 255 so both modes share one coverage format.
                pixels[static_cast<std::size_t>(y) * w + x] =
                    bm.pixel_mode == FT_PIXEL_MODE_MONO
                        ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                        : row[x];
            }
        }
        if (!atlas.insert(w, h, pixels, w, out.region)) {
            ++stats.atlas_misses;
            atlas_full = true;
            // Not kept: rendered again once end_frame() has made room.
            rendered.erase(it);
            // The erase has ended the life of the entry behind out, so a shared blank is returned
            // in its place.
            static const RenderedGlyph blank;
            return blank;
        }
        out.width = w;
        out.height = h;
        ++stats.rendered;
        return out;
    }
};

namespace {

// One glyph of the text in logical order, ready for line breaking.
struct Item {
    Face* face = nullptr;
    std::uint32_t glyph = 0;
    std::uint32_t section = 0;
    std::uint32_t byte = 0;
    // Line breaking may not separate items with equal numbers.
    std::uint32_t cluster = 0;  // unique per cluster over the whole text
    float advance = 0.0f;       // including the letter spacing after the cluster
    float spacing = 0.0f;       // the letter spacing included in advance
    float x_offset = 0.0f, y_offset = 0.0f;
    bool space = false;
};

struct Paragraph {
    std::uint32_t begin = 0, end = 0;  // items
    std::uint32_t section = 0;         // gives the height of the paragraph when it is empty
};

struct SectionMetrics {
    float above = 0.0f, below = 0.0f;  // from the baseline, half-leading included
};

// Items of all sections lie in one array in text order; metrics has one entry per section, at the
// same index.
struct Shaped {
    std::vector<Item> items;
    std::vector<Paragraph> paragraphs;
    std::vector<SectionMetrics> metrics;
};

struct LineSpan {
    std::uint32_t begin, end;  // items
    std::uint32_t section;
};

}  // namespace

TextEngine::TextEngine() : impl_(std::make_unique<Impl>()) {
    install_builtin_fonts(impl_->store);
}
// The destructor and the moves are defined here because unique_ptr needs the complete Impl, which
// the header only declares.
TextEngine::~TextEngine() = default;
TextEngine::TextEngine(TextEngine&&) noexcept = default;
TextEngine& TextEngine::operator=(TextEngine&&) noexcept = default;

FontStore& TextEngine::fonts() {
    return impl_->store;
}
GlyphAtlas& TextEngine::atlas() {
    return impl_->atlas;
}

bool TextEngine::end_frame() {
    auto& m = *impl_;
    // Runs the ending frame did not use are dropped, and just when the cache is over its limit.
    // This has to happen before the frame number advances, or no run would match it.
    if (m.shaped.size() > SHAPE_CACHE_LIMIT) {
        std::erase_if(m.shaped, [&](const auto& kv) { return kv.second.used != m.frame; });
    }
    ++m.frame;
    if (!m.atlas_full) return false;
    m.atlas_full = false;
    // The atlas and the glyph cache are cleared together, since cached regions point into the
    // atlas pages.
    m.atlas.clear();
    m.rendered.clear();
    return true;
}

namespace {

Shaped shape_block(TextEngine::Impl& m, const TextBlock& text, TextEngine::Stats& stats) {
    Shaped out;
    out.metrics.resize(text.sections.size());
    Face* fallback = m.face(FALLBACK_FONT);
    std::uint32_t cluster_id = 0;
    // Carried across sections, so neighbouring sections continue on the same line unless a line
    // break lies between them.
    Paragraph para;

    for (std::uint32_t s = 0; s < text.sections.size(); ++s) {
        const TextSection& section = text.sections[s];
        const TextStyle& style = section.style;
        const float size = clean_size(style.size);
        Face* primary = m.face(style.font);
        auto [ascent, descent] = m.extents(primary, size);
        const float line_height = std::max(0.0f, clean_size(style.line_height.resolve(size)));
        // Spreads the line height evenly around the glyphs. Size 20 with factor 1.2 gives 24; with
        // ascent 16 and descent 4 the half is 2, so 18 above and 6 below. It is negative when the
        // line height is smaller than the font's extent.
        const float half_leading = (line_height - (ascent + descent)) * 0.5f;
        out.metrics[s] = {ascent + half_leading, descent + half_leading};
        const float spacing = std::isfinite(style.letter_spacing) ? style.letter_spacing : 0.0f;

        const std::string_view str = section.text;

        // Splits the text at line feeds and into runs of one face each, and shapes every run.
        std::size_t i = 0;
        while (i < str.size()) {
            std::size_t run_start = i;
            Face* run_face = nullptr;
            std::size_t run_end = i;
            bool newline = false;
            std::size_t after_newline = i;
            while (run_end < str.size()) {
                std::size_t next = run_end;
                const char32_t cp = decode_utf8(str, next);
                // A lone "\r", a lone "\n" and the pair "\r\n" each end one paragraph. The break
                // character itself is not shaped.
                if (cp == '\n' || cp == '\r') {
                    newline = true;
                    after_newline = next;
                    if (cp == '\r' && next < str.size() && str[next] == '\n')
                        after_newline = next + 1;
                    break;
                }
                // The fallback is taken when it has the character and the primary lacks it.
                // Control characters and spaces stay in the primary so they do not split runs; a
                // character both lack also stays there.
                Face* f = primary;
                if (primary && fallback && cp >= 0x20 && !is_break_space(cp) && !primary->has(cp) &&
                    fallback->has(cp))
                    f = fallback;
                // A mark shaped in another face than its base could not be positioned on it. At
                // the start of a run there is no base, so the mark picks its own face.
                if (run_end > run_start && joins_previous(cp)) f = run_face;
                // Stops before consuming the character, so the next run begins with it.
                if (run_end > run_start && f != run_face) break;
                run_face = f;
                run_end = next;
            }

            // With size 0 or no face the text yields no items, yet its line breaks still make
            // paragraphs.
            if (run_end > run_start && run_face && size > 0.0f) {
                const std::string_view run = str.substr(run_start, run_end - run_start);
                const ShapedRun& shaped = m.shape(*run_face, size, style.features, run, stats);
                for (std::size_t g = 0; g < shaped.glyphs.size(); ++g) {
                    const ShapedGlyph& sg = shaped.glyphs[g];
                    Item it;
                    it.face = run_face;
                    it.glyph = sg.glyph;
                    it.section = s;
                    it.byte = static_cast<std::uint32_t>(run_start + sg.cluster);
                    // Glyphs of one cluster, such as a base and its mark, follow each other with
                    // equal offsets. The g == 0 test starts a new number for each run, as offsets
                    // restart there and could match those of the run before.
                    if (g == 0 || sg.cluster != shaped.glyphs[g - 1].cluster) ++cluster_id;
                    it.cluster = cluster_id;
                    it.advance = sg.advance;
                    it.x_offset = sg.x_offset;
                    it.y_offset = sg.y_offset;
                    std::size_t at = run_start + sg.cluster;
                    it.space = at < str.size() && is_break_space(decode_utf8(str, at));
                    const bool last_of_cluster =
                        g + 1 == shaped.glyphs.size() || shaped.glyphs[g + 1].cluster != sg.cluster;
                    // Spacing goes on the last glyph of a cluster, so a ligature or a base with
                    // marks receives it once.
                    if (last_of_cluster) {
                        it.advance += spacing;
                        it.spacing = spacing;
                    }
                    out.items.push_back(it);
                }
            }
            if (newline) {
                para.end = static_cast<std::uint32_t>(out.items.size());
                out.paragraphs.push_back(para);
                // The new paragraph starts empty and takes its height from the section holding the
                // break. The text "a\n" thus gives two paragraphs, [0, 1) and the empty [1, 1).
                para = {para.end, para.end, s};
                i = after_newline;
            } else {
                i = run_end;
                if (run_end == run_start) break;  // no face at all: nothing more can be shaped
            }
        }
    }
    // Closes the last paragraph. A single section with empty text still yields one empty line,
    // while a block without sections yields none.
    if (!text.sections.empty()) {
        para.end = static_cast<std::uint32_t>(out.items.size());
        out.paragraphs.push_back(para);
    }
    return out;
}

// Width of items [b, e) as a line: without trailing spaces and the spacing after the last glyph.
float line_width(const std::vector<Item>& items, std::uint32_t b, std::uint32_t e) {
    while (e > b && items[e - 1].space) --e;
    float w = 0.0f;
    for (std::uint32_t i = b; i < e; ++i) w += items[i].advance;
    // The end has already been moved past trailing spaces. Three glyphs of 10 px with spacing 2
    // advance 12 each, and the width is 36 - 2 = 34.
    if (e > b) w -= items[e - 1].spacing;
    return w;
}

// Greedy line breaking of one paragraph into [begin, end) item ranges.
void break_lines(const Shaped& shaped, const Paragraph& p, float max_width, LineBreak mode,
                 std::vector<LineSpan>& out) {
    const auto& items = shaped.items;
    if (mode == LineBreak::NoWrap || !std::isfinite(max_width) || p.begin == p.end) {
        out.push_back({p.begin, p.end, p.section});
        return;
    }
    const float limit = max_width + WIDTH_SLACK;
    std::uint32_t line_start = p.begin;
    float pen = 0.0f;  // width of the line so far, trailing spaces included
    std::uint32_t i = p.begin;
    while (i < p.end) {
        // The next word: non-space items, then the spaces after them.
        std::uint32_t word_end = i;
        while (word_end < p.end && !items[word_end].space) ++word_end;
        std::uint32_t spaces_end = word_end;
        while (spaces_end < p.end && items[spaces_end].space) ++spaces_end;
        const float word = line_width(items, i, word_end);

        // With max_width 100, a pen at 65 after "word " and a next word of 40 give 105, so the
        // line ends before that word; a word of 35 gives 100 and stays. Spaces hang at the end of
        // the old line and do not cause a break.
        if (i > line_start && pen + word > limit) {
            out.push_back({line_start, i, p.section});
            line_start = i;
            pen = 0.0f;
        }
        // A word too wide for a line has been moved to a fresh one by the step above. In
        // WordBoundary mode it stays whole and overflows.
        if (i == line_start && word > limit && mode == LineBreak::WordOrCharacter) {
            // Breaks inside the word between clusters, at least one cluster per line.
            std::uint32_t j = i;
            while (j < word_end) {
                std::uint32_t c = j;
                while (c < word_end && items[c].cluster == items[j].cluster) ++c;
                // With limit 25 and five clusters of 10 px, lines [0, 2) and [2, 4) are emitted
                // and the fifth cluster stays open as the start of the next line. The test j >
                // line_start lets a single cluster wider than the box through.
                if (j > line_start && line_width(items, line_start, c) > limit) {
                    out.push_back({line_start, j, p.section});
                    line_start = j;
                }
                j = c;
            }
            // The pen is rebuilt from the new line start, so following words can join the rest of
            // the split word.
            pen = 0.0f;
            for (std::uint32_t k = line_start; k < spaces_end; ++k) pen += items[k].advance;
        } else {
            for (std::uint32_t k = i; k < spaces_end; ++k) pen += items[k].advance;
        }
        i = spaces_end;
    }
    // The last line is still open when the loop ends, so it is added here.
    out.push_back({line_start, p.end, p.section});
}

std::vector<LineSpan> break_block(const Shaped& shaped, float max_width, LineBreak mode) {
    std::vector<LineSpan> lines;
    for (const auto& p : shaped.paragraphs) break_lines(shaped, p, max_width, mode, lines);
    return lines;
}

// Height above and below the baseline of a line: the tallest of its sections.
SectionMetrics line_metrics(const Shaped& shaped, const LineSpan& line) {
    if (line.begin == line.end) return shaped.metrics[line.section];
    // Starts at minus infinity and not 0, because a small line height can make either value
    // negative.
    SectionMetrics m{-UNBOUNDED, -UNBOUNDED};
    std::uint32_t last = UINT32_MAX;
    for (std::uint32_t i = line.begin; i < line.end; ++i) {
        const std::uint32_t s = shaped.items[i].section;
        // Items of a section are adjacent, so comparing with the previous index avoids repeated
        // work.
        if (s == last) continue;
        last = s;
        m.above = std::max(m.above, shaped.metrics[s].above);
        m.below = std::max(m.below, shaped.metrics[s].below);
    }
    return m;
}

}  // namespace

glm::vec2 TextEngine::measure(const TextBlock& text, float max_width) {
    return lay_out(text, max_width, 1.0f, false).size;
}

TextLayoutInfo TextEngine::layout_lines(const TextBlock& text, float max_width) {
    return lay_out(text, max_width, 1.0f, false);
}

TextLayoutInfo TextEngine::layout(const TextBlock& text, float max_width, float scale) {
    return lay_out(text, max_width, scale, true);
}

TextLayoutInfo TextEngine::lay_out(const TextBlock& text, float max_width, float scale,
                                   bool glyphs) {
    auto& m = *impl_;
    if (!std::isfinite(scale) || scale <= 0.0f) scale = 1.0f;
    const Shaped shaped = shape_block(m, text, stats_);
    const std::vector<LineSpan> spans = break_block(shaped, max_width, text.linebreak);

    TextLayoutInfo info;
    info.lines.reserve(spans.size());
    float y = 0.0f;
    for (const auto& span : spans) {
        const SectionMetrics metrics = line_metrics(shaped, span);
        TextLine line;
        line.top = y;
        line.height = std::max(0.0f, metrics.above + metrics.below);
        line.baseline = y + metrics.above;
        line.width = line_width(shaped.items, span.begin, span.end);
        // Items and glyphs share indices: the loop below adds one glyph per item in order, blank
        // ones included.
        line.first_glyph = span.begin;
        line.glyph_count = span.end - span.begin;
        y += line.height;
        info.size.x = std::max(info.size.x, line.width);
        info.lines.push_back(line);
    }
    info.size.y = y;

    // Needs the widest line, so justification waits until the loop above is done. In a box of 200
    // a line of 120 starts at 40 when centred and at 80 when right-aligned; a line wider than the
    // box gets a negative left.
    const float box = std::isfinite(max_width) ? max_width : info.size.x;
    for (auto& line : info.lines) {
        if (text.justify == Justify::Center) line.left = (box - line.width) * 0.5f;
        if (text.justify == Justify::Right) line.left = box - line.width;
    }
    if (!glyphs) return info;

    info.glyphs.reserve(shaped.items.size());
    for (auto& line : info.lines) {
        float pen = line.left;
        for (std::uint32_t i = line.first_glyph; i < line.first_glyph + line.glyph_count; ++i) {
            const Item& item = shaped.items[i];
            PositionedGlyph g;
            g.section = item.section;
            // The face is not null here, since shape_block() adds items only for runs that have
            // one.
            g.font = item.face->id;
            g.byte = item.byte;
            const TextStyle& style = text.sections[item.section].style;
            const RenderedGlyph& r =
                m.render(*item.face, item.glyph, clean_size(style.size) * scale,
                         style.smoothing == FontSmoothing::None, stats_);
            // Snapped to physical pixels so glyphs are sampled texel for texel.
            const float px = std::round((pen + item.x_offset) * scale) + static_cast<float>(r.left);
            const float py =
                std::round((line.baseline - item.y_offset) * scale) - static_cast<float>(r.top);
            g.position = {px / scale, py / scale};
            g.size = {r.width / scale, r.height / scale};
            g.region = r.region;
            info.glyphs.push_back(g);
            pen += item.advance;
        }
    }
    return info;
}

// Takes the result of layout(); a result of layout_lines() has no glyphs and adds nothing.
void append_glyph_quads(const TextLayoutInfo& info, const TextBlock& text, glm::vec2 origin,
                        const TextShadow* shadow, std::vector<GlyphQuad>& out) {
    auto emit = [&](glm::vec2 offset, const glm::vec4* color) {
        for (const auto& g : info.glyphs) {
            // Skips blank glyphs, and glyphs whose section no longer exists if the text was
            // shortened after the layout.
            if (g.size.x <= 0.0f || g.size.y <= 0.0f || g.section >= text.sections.size()) continue;
            // The colour is read from the text and not from the layout, so a change of colour
            // needs no new layout.
            glm::vec4 c = color ? *color : text.sections[g.section].style.color;
            if (c.a <= 0.0f) continue;
            const glm::vec2 min = origin + offset + g.position;
            out.push_back({min, min + g.size, g.region.uv_min, g.region.uv_max, g.region.page, c});
        }
    };
    if (shadow) emit(shadow->offset, &shadow->color);
    emit({0.0f, 0.0f}, nullptr);
}

}  // namespace engine::ui
