/*
 * Turns a pair of picture ids into two layers ready to spawn: each id is looked up for its cell
 * number, the number becomes a pixel rectangle on the sheet, and the bundle sets the emblem over
 * the background.
 */
#include "clan/picture.hpp"

namespace vorl::clan {

using namespace engine::ui;

// Cell 23 is column 3 of row 2, so its rectangle starts at 300, 200.
ImageRect cell_rect(std::uint32_t k) {
    return {static_cast<float>(k % 10) * 100.0f, static_cast<float>(k / 10) * 100.0f, 100.0f,
            100.0f};
}

// An unknown id falls back to cell 0, so a rectangle always comes out.
std::uint32_t cell_of(const std::vector<IconInfo>& list, std::uint32_t id) {
    for (const IconInfo& e : list)
        if (e.id == id) return e.offset;
    return 0;
}

EmblemBundle emblem_bundle(const ClanArt& art, std::uint32_t emblem, std::uint32_t background,
                           float size) {
    EmblemBundle b;
    b.node.width = px(size);
    b.node.height = px(size);
    b.node.flex_shrink = 0.0f;
    b.background.image = art.background_sheet.id().value;
    b.background.color = kWhite;
    b.background.rect = cell_rect(cell_of(art.backgrounds, background));
    // The emblem fills its parent, so `size` is set in one place only.
    b.emblem_node.width = percent(100);
    b.emblem_node.height = percent(100);
    b.emblem.image = art.emblem_sheet.id().value;
    b.emblem.color = kWhite;
    b.emblem.rect = cell_rect(cell_of(art.emblems, emblem));
    return b;
}

}  // namespace vorl::clan
