#pragma once
// The glyph atlas: coverage bitmaps of rendered glyphs packed on shelves into fixed-size pages of
// 8-bit pixels. A full page is never repacked; the next glyph opens a new page, so regions and
// their UVs stay valid for the atlas's whole life (until clear()).
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

namespace engine::ui {

// A rectangle in one page: pixel position and size, and the same in UVs (0..1).
struct AtlasRegion {
    std::uint32_t page = 0;
    std::uint16_t x = 0, y = 0, width = 0, height = 0;
    glm::vec2 uv_min{0.0f};
    glm::vec2 uv_max{0.0f};
};

struct AtlasPage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // R8 coverage, row-major, top row first
    // Set when pixels change; the renderer uploads the page and clears the flag.
    bool dirty = true;
};

class GlyphAtlas {
public:
    static constexpr int DEFAULT_PAGE_SIZE = 1024;
    static constexpr std::size_t DEFAULT_MAX_PAGES = 16;

    explicit GlyphAtlas(int page_size = DEFAULT_PAGE_SIZE,
                        std::size_t max_pages = DEFAULT_MAX_PAGES);

    // Copies a width × height coverage bitmap (rows `pitch` bytes apart) into the atlas, with one
    // blank pixel around it so bilinear sampling does not bleed. False when it does not fit: larger
    // than a page, or every page is full and no page may be added.
    bool insert(int width, int height, std::span<const std::uint8_t> pixels, int pitch,
                AtlasRegion& out);

    std::vector<AtlasPage>& pages() { return pages_; }
    const std::vector<AtlasPage>& pages() const { return pages_; }
    int page_size() const { return page_size_; }

    // Drops every page; the owner must forget every region it handed out.
    void clear();
    // Counts clear() calls, so holders of regions can notice.
    std::uint64_t generation() const { return generation_; }

private:
    struct Shelf {
        int y = 0;
        int height = 0;
        int x = 0;  // first free column
    };
    struct PageShelves {
        std::vector<Shelf> shelves;
        int bottom = 0;  // first row below the last shelf
    };
    bool place(std::size_t page, int w, int h, int& x, int& y);

    int page_size_;
    std::size_t max_pages_;
    std::vector<AtlasPage> pages_;
    std::vector<PageShelves> shelves_;
    std::uint64_t generation_ = 0;
};

}  // namespace engine::ui
