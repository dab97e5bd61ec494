#pragma once
// A clan's picture: its background cell with its emblem cell on top, cut from the two sheets.
#include <cstdint>
#include <tuple>

#include "clan/clan.hpp"
#include "engine/commands.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/style.hpp"

namespace vorl::clan {

// The 100 x 100 cell k of a sheet of ten cells a row.
engine::ui::ImageRect cell_rect(std::uint32_t k);

// The sheet cell of the entry with that id; 0 when none has it.
std::uint32_t cell_of(const std::vector<IconInfo>& list, std::uint32_t id);

// The outer node shows the background, its one child (spawned with it) the emblem.
struct EmblemBundle {
    engine::ui::Node node;
    engine::ui::ImageNode background;
    engine::ui::Node emblem_node;
    engine::ui::ImageNode emblem;
    auto parts() const { return std::tuple(node, background); }
    template <class Builder>
    void children(Builder& b) const {
        b.spawn(emblem_node, emblem);
    }
};

// The picture of an emblem id over a background id, `size` pixels square.
EmblemBundle emblem_bundle(const ClanArt& art, std::uint32_t emblem, std::uint32_t background,
                           float size);

}  // namespace vorl::clan
