#include "ui/ui.hpp"

namespace vorl::ui {

Color seg_color(std::uint64_t index, std::uint64_t lit) {
    return index < lit ? ACCENT : SEG_OFF;
}

void paint_segs(Query<const Segs&, const Children&, engine::Changed<Segs>> bars,
                Query<const BackgroundColor&> current, Query<BackgroundColor&> write) {
    for (auto [segs, children] : bars) {
        // Every child takes an index, also one without a background (an owner's marker node).
        for (std::size_t i = 0; i < children.list.size(); ++i) {
            const Entity cell = children.list[i];
            auto bg = current.get(cell);
            if (!bg) continue;
            const Color target = seg_color(i, segs.lit);
            if (bg->color == target) continue;
            if (auto w = write.get(cell)) w->color = target;
        }
    }
}

}  // namespace vorl::ui
