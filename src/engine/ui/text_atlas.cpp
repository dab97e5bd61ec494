/*
 * Packs glyph bitmaps into square pages along horizontal shelves. insert checks its input, asks
 * place for a spot on one page after another, opens a new page when they refuse, then copies the
 * rows and fills in the region. pages_ and shelves_ run in parallel, one entry of each per page,
 * so they must grow and be cleared together.
 */
#include "engine/ui/text_atlas.hpp"

#include <algorithm>
#include <cstring>

namespace engine::ui {

namespace {
constexpr int PADDING = 1;
}

// The upper bound of 8192 keeps pixel positions within the 16-bit fields of AtlasRegion, and a
// max_pages of 0 still allows one page.
GlyphAtlas::GlyphAtlas(int page_size, std::size_t max_pages)
    : page_size_(std::clamp(page_size, 16, 8192)),
      max_pages_(std::max<std::size_t>(max_pages, 1)) {}

void GlyphAtlas::clear() {
    pages_.clear();
    shelves_.clear();
    ++generation_;
}

// Best fit among the shelves tall enough, else a new shelf under the last one, else any shelf
// with room however tall.
bool GlyphAtlas::place(std::size_t page, int w, int h, int& x, int& y) {
    auto& ps = shelves_[page];
    auto best_fit = [&](int max_height) {
        Shelf* best = nullptr;
        for (auto& s : ps.shelves) {
            if (s.height < h || s.height > max_height || s.x + w > page_size_) continue;
            if (!best || s.height < best->height) best = &s;
        }
        return best;
    };
    // A shelf much taller than the glyph wastes its height; leave it to taller glyphs if we can.
    Shelf* best = best_fit(h * 2 + 4);
    // For h = 12 the first try took shelves 12 to 28 high. With best null, push_back may move the
    // shelves without leaving a stale pointer.
    if (!best && ps.bottom + h <= page_size_ && w <= page_size_) {
        ps.shelves.push_back({ps.bottom, h, 0});
        ps.bottom += h;
        best = &ps.shelves.back();
    }
    if (!best) best = best_fit(page_size_);
    if (!best) return false;
    x = best->x;
    y = best->y;
    best->x += w;
    return true;
}

bool GlyphAtlas::insert(int width, int height, std::span<const std::uint8_t> pixels, int pitch,
                        AtlasRegion& out) {
    if (width < 0 || height < 0 || pitch < width) return false;
    // The last row needs its full pitch too: 3 rows of width 5 and pitch 8 take 24 bytes, not 21.
    if (static_cast<std::size_t>(height) * static_cast<std::size_t>(pitch) > pixels.size() &&
        height > 0)
        return false;
    const int w = width + 2 * PADDING;
    const int h = height + 2 * PADDING;
    if (w > page_size_ || h > page_size_) return false;

    int x = 0, y = 0;
    std::size_t page = pages_.size();
    for (std::size_t p = 0; p < pages_.size(); ++p) {
        if (place(p, w, h, x, y)) {
            page = p;
            break;
        }
    }
    if (page == pages_.size()) {
        if (pages_.size() >= max_pages_) return false;
        AtlasPage fresh;
        fresh.width = page_size_;
        fresh.height = page_size_;
        // The zero fill is what makes the padding blank, since only glyph pixels are copied in
        // later.
        fresh.pixels.assign(
            static_cast<std::size_t>(page_size_) * static_cast<std::size_t>(page_size_), 0);
        pages_.push_back(std::move(fresh));
        shelves_.emplace_back();
        if (!place(page, w, h, x, y)) return false;
    }

    auto& dst = pages_[page];
    for (int row = 0; row < height; ++row) {
        std::memcpy(
            &dst.pixels[static_cast<std::size_t>(y + PADDING + row) * dst.width + x + PADDING],
            &pixels[static_cast<std::size_t>(row) * pitch], static_cast<std::size_t>(width));
    }
    dst.dirty = true;

    out.page = static_cast<std::uint32_t>(page);
    out.x = static_cast<std::uint16_t>(x + PADDING);
    out.y = static_cast<std::uint16_t>(y + PADDING);
    out.width = static_cast<std::uint16_t>(width);
    out.height = static_cast<std::uint16_t>(height);
    const float inv = 1.0f / static_cast<float>(page_size_);
    out.uv_min = {out.x * inv, out.y * inv};
    out.uv_max = {(out.x + width) * inv, (out.y + height) * inv};
    return true;
}

}  // namespace engine::ui
