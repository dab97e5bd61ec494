// Content module: the clan pictures. The clan icon table (system/claniconinfo.xml) lists seven
// visible emblems of five clan names (two names with two colours each) and four backgrounds,
// beside a hidden row; the two sheets (interface/loadable/clanicon_00.png and clanbg_00.png) hold
// 100 x 100 cells, ten a row: emblems as light shapes on a clear ground, backgrounds as dark
// gradients.
#include <cmath>
#include <string>

#include "clan_art.hpp"
#include "map_bake.hpp"
#include "mkdata.hpp"

namespace mkdata::clan {

// The ids must match the keys of kEntries, which the icon table refers to as "STR:" plus the key.
// A const at namespace scope is local to its file by default; the extern declaration in
// clan_art.hpp is what lets characters.cpp link to it.
const char* const kStringRows = R"(
  <STR id="CLAN_ICON_WOLF_RED">Wolf (Red)</STR>
  <STR id="CLAN_ICON_WOLF_BLUE">Wolf (Blue)</STR>
  <STR id="CLAN_ICON_RAVEN">Raven</STR>
  <STR id="CLAN_ICON_BEAR">Bear</STR>
  <STR id="CLAN_ICON_VIPER_GREEN">Viper (Green)</STR>
  <STR id="CLAN_ICON_VIPER_GOLD">Viper (Gold)</STR>
  <STR id="CLAN_ICON_STAG">Stag</STR>
  <STR id="CLAN_ICON_HIDDEN">Hidden</STR>
  <STR id="CLAN_BG_EMBER">Ember</STR>
  <STR id="CLAN_BG_FROST">Frost</STR>
  <STR id="CLAN_BG_MOSS">Moss</STR>
  <STR id="CLAN_BG_DUSK">Dusk</STR>
)";

}  // namespace mkdata::clan

namespace {

using mkdata::maps::Image;

// The offset is the cell number in the sheet that the emblem flag selects. Ids and offsets count
// separately for emblems and backgrounds, so id 1 occurs twice and identifies a picture only
// together with the flag.
struct Entry {
    const char* key;
    int id;
    int offset;
    bool emblem;
    bool visible = true;
};
// Emblem offsets follow the order of kColours and kShapes in emblems(), and background offsets
// that of backgrounds(). Reordering one side alone would put names on the wrong pictures.
constexpr Entry kEntries[] = {
    {"CLAN_ICON_WOLF_RED", 1, 0, true},    {"CLAN_ICON_WOLF_BLUE", 2, 1, true},
    {"CLAN_ICON_RAVEN", 3, 2, true},       {"CLAN_ICON_BEAR", 4, 3, true},
    {"CLAN_ICON_VIPER_GREEN", 5, 4, true}, {"CLAN_ICON_VIPER_GOLD", 6, 5, true},
    {"CLAN_ICON_STAG", 7, 6, true},        {"CLAN_ICON_HIDDEN", 8, 7, true, false},
    {"CLAN_BG_EMBER", 1, 0, false},        {"CLAN_BG_FROST", 2, 1, false},
    {"CLAN_BG_MOSS", 3, 2, false},         {"CLAN_BG_DUSK", 4, 3, false},
};

std::string icon_table() {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML>\n";
    for (const Entry& e : kEntries)
        x += std::string("  <CLANICONINFO><VISIBLE>") + (e.visible ? "TRUE" : "FALSE") +
             "</VISIBLE><EMBLEM>" + (e.emblem ? "TRUE" : "FALSE") + "</EMBLEM><SOURCE>" +
             (e.emblem ? "clanicon_00.png" : "clanbg_00.png") + "</SOURCE><NAME>STR:" + e.key +
             "</NAME><ICONID>C" + std::to_string(e.id) + "</ICONID><OFFSET>" +
             std::to_string(e.offset) + "</OFFSET></CLANICONINFO>\n";
    return x + "</XML>\n";
}

// Colour parts must lie in 0 to 1, as a larger value would not fit the byte; 0.35 gives 89.
// Position is not checked either: x 100, y 1 in a sheet 1000 wide starts at (1000 + 100) * 4 =
// 4400.
void put(Image& im, int x, int y, float r, float g, float b, float a) {
    const auto at = (static_cast<std::size_t>(y) * im.width + x) * 4;
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
    im.pixels[at] = byte(r);
    im.pixels[at + 1] = byte(g);
    im.pixels[at + 2] = byte(b);
    im.pixels[at + 3] = byte(a);
}

// The row count rounds up: 8 cells give one row of 100 pixels, 11 would give two. Pixels start at
// zero, which is fully transparent. Both painters place cell k at x = k * 100 in the first row, so
// more than ten cells would need a row offset there.
Image sheet(int cells) {
    Image im;
    im.width = 1000;
    im.height = 100 * ((cells + 9) / 10);
    im.channels = 4;
    im.pixels.assign(static_cast<std::size_t>(im.width) * im.height * 4, 0);
    return im;
}

// Cell k: a shape (ring, diamond, cross, triangle, bars, star-ish) in the cell's colour.
Image emblems() {
    constexpr float kColours[8][3] = {
        {0.95f, 0.35f, 0.25f}, {0.35f, 0.6f, 1.0f}, {0.85f, 0.85f, 0.9f}, {0.8f, 0.55f, 0.3f},
        {0.4f, 0.9f, 0.45f},   {1.0f, 0.8f, 0.3f},  {0.9f, 0.75f, 0.6f},  {1.0f, 0.0f, 1.0f}};
    // Equal shapes in neighbouring cells make the colour pairs: cells 0 and 1 are the two wolves,
    // 4 and 5 the two vipers.
    constexpr int kShapes[8] = {0, 0, 1, 2, 3, 3, 4, 5};
    Image im = sheet(8);
    for (int k = 0; k < 8; ++k)
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                // Samples the pixel's centre, so u and v run evenly from -0.99 to 0.99 with v
                // growing downwards.
                const float u = (x + 0.5f - 50.0f) / 50.0f, v = (y + 0.5f - 50.0f) / 50.0f;
                const float r = std::sqrt(u * u + v * v);
                bool in = false;
                switch (kShapes[k]) {
                    case 0:
                        in = r > 0.45f && r < 0.7f;
                        break;  // ring
                    case 1:
                        in = std::abs(u) + std::abs(v) < 0.7f;
                        break;  // diamond
                    case 2:
                        in = std::abs(u) < 0.18f || std::abs(v) < 0.18f;
                        break;  // cross
                    // The point is at the top: the half width is 0 at v = -0.6 and grows to 0.72
                    // at v = 0.6.
                    case 3:
                        in = v > -0.6f && v < 0.6f && std::abs(u) < (v + 0.6f) * 0.6f;
                        break;
                    // Stripes 0.1 wide repeat every 0.2 of |u|, cut to a disc. The middle one is
                    // mirrored at u = 0 and so comes out twice as wide.
                    case 4:
                        in = r < 0.7f && std::fmod(std::abs(u) * 5.0f, 1.0f) < 0.5f;
                        break;
                    default:
                        in = r < 0.3f;
                        break;
                }
                if (in) put(im, k * 100 + x, y, kColours[k][0], kColours[k][1], kColours[k][2], 1);
            }
    return im;
}

// Cell k: a vertical gradient from the cell's colour to near black.
Image backgrounds() {
    constexpr float kColours[4][3] = {
        {0.55f, 0.18f, 0.08f}, {0.12f, 0.3f, 0.5f}, {0.15f, 0.38f, 0.18f}, {0.3f, 0.2f, 0.42f}};
    Image im = sheet(4);
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                // Brightness falls from 1 in the top row to 0.3 in the bottom row. The three
                // outermost pixels on each side keep the full colour and frame the cell.
                const float t = 1.0f - 0.7f * static_cast<float>(y) / 99.0f;
                const bool rim = x < 3 || y < 3 || x > 96 || y > 96;
                const float f = rim ? 1.0f : t;
                put(im, k * 100 + x, y, kColours[k][0] * f, kColours[k][1] * f, kColours[k][2] * f,
                    1);
            }
    return im;
}

void add_clan_art(mkdata::Tree& tree) {
    tree.add_text("system/claniconinfo.xml", icon_table());
    tree.add("interface/loadable/clanicon_00.png", mkdata::maps::encode_png(emblems()));
    tree.add("interface/loadable/clanbg_00.png", mkdata::maps::encode_png(backgrounds()));
}

const mkdata::Register registration("clan_art", add_clan_art);

}  // namespace
