#include "ui/detail/systems.hpp"

namespace vorl::ui {

Color seg_color(std::uint64_t index, std::uint64_t lit) {
    return index < lit ? ACCENT : SEG_OFF;
}

void paint_segs(Query<const Segs&, const Children&, engine::Changed<Segs>> bars,
                Query<BackgroundColor&, engine::With<engine::Parent>> cells) {
    for (auto [segs, children] : bars) {
        // Every child takes an index, also one without a background (an owner's marker node).
        for (std::size_t i = 0; i < children.list.size(); ++i) {
            auto bg = cells.get(children.list[i]);
            if (!bg) continue;
            const Color target = seg_color(i, segs.lit);
            if (bg.get().color != target) bg->color = target;
        }
    }
}

}  // namespace vorl::ui
