#pragma once
// Font assets: the bytes of a font file (TrueType, OpenType or WOFF), stored under asset ids.
// The bytes are handed over unparsed; the text engine opens them when it first lays out text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::ui {

// A font's asset id; the same number as the engine's AssetId<Font>::value, so an asset handle
// names the same font here: 0 is the default font, fixed ids have the top bit set.
struct FontId {
    std::uint64_t value = 0;

    static constexpr FontId fixed(std::uint64_t n) { return {n | (1ull << 63)}; }
    friend constexpr bool operator==(const FontId&, const FontId&) = default;
};

struct FontIdHash {
    std::size_t operator()(const FontId& id) const { return std::hash<std::uint64_t>{}(id.value); }
};

// Text that names no font uses the font stored under this id. At start the engine's own face sits
// there; storing another font under it replaces the default for every such text.
inline constexpr FontId DEFAULT_FONT{};
// The face used for characters the chosen face lacks (arrows, mathematical symbols, shapes).
inline constexpr FontId FALLBACK_FONT = FontId::fixed(0x466f6e74'0000);

// The five embedded UI faces. Chakra Petch Medium is meant to be stored under DEFAULT_FONT too.
inline constexpr FontId FONT_MEDIUM = FontId::fixed(0x466f6e74'0001);
inline constexpr FontId FONT_SEMIBOLD = FontId::fixed(0x466f6e74'0002);
inline constexpr FontId FONT_BOLD = FontId::fixed(0x466f6e74'0003);
inline constexpr FontId FONT_THIN = FontId::fixed(0x466f6e74'0004);
inline constexpr FontId FONT_MONO = FontId::fixed(0x466f6e74'0005);

// A font asset: shared, immutable file bytes.
struct Font {
    std::shared_ptr<const std::vector<unsigned char>> bytes;

    static Font from_bytes(std::span<const unsigned char> data) {
        return {std::make_shared<const std::vector<unsigned char>>(data.begin(), data.end())};
    }
};

// Fonts by id. Every store of an id bumps the store's revision, so caches of opened faces know
// to reopen that id.
class FontStore {
public:
    // Stores `font` under `id`, replacing what was there.
    void insert(FontId id, Font font);
    const Font* find(FontId id) const;
    void remove(FontId id);
    // Counts changes; a face opened at revision r of an id is current while revision(id) == r.
    std::uint64_t revision(FontId id) const;

private:
    struct Entry {
        Font font;
        std::uint64_t revision = 0;
    };
    std::unordered_map<FontId, Entry, FontIdHash> fonts_;
    std::uint64_t next_revision_ = 1;
};

// Embedded font files, registered with engine::embedded by the build.
struct EmbeddedFont {
    FontId id;
    const char* path;  // "embedded://vorl/fonts/..."
};
// The five UI faces in the order Medium, SemiBold, Bold, Thin, Mono.
extern const EmbeddedFont EMBEDDED_UI_FONTS[5];
inline constexpr const char* EMBEDDED_FALLBACK_FONT_PATH = "embedded://vorl/fonts/DejaVuSans.ttf";

// Registers the embedded font files and their licence texts with engine::embedded (idempotent).
void register_embedded_fonts();
// Stores the engine's own face under DEFAULT_FONT and FALLBACK_FONT.
void install_builtin_fonts(FontStore& store);
// Stores the five UI faces under their ids, and Chakra Petch Medium also under DEFAULT_FONT.
void install_ui_fonts(FontStore& store);

}  // namespace engine::ui
