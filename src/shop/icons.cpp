// The item icon sheets and the picture of an item without one.
#include <algorithm>

#include "glue/image.hpp"
#include "shop/shop.hpp"

namespace vorl::shop {

using namespace engine;

namespace {

// A sheet name from the data set becomes a path under interface/loadable/: only a plain file
// name stays inside that folder.
bool plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string_view::npos;
}

// Sheets are PNG images whatever their names say; the decoder alone would go by the bytes.
bool is_png(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

}  // namespace

Icons load_icons(const pex::Index& data, const ShopData& shop, Assets<image::Image>& images) {
    Icons icons;
    for (const auto& [id, icon] : shop.icons) {
        if (icons.by_name.contains(icon.source) || !plain_file_name(icon.source)) continue;
        const std::string path = "interface/loadable/" + icon.source;
        auto bytes = pex::read(data, path);
        if (!bytes || !is_png(*bytes)) continue;
        auto decoded = glue::decode_image_bytes(*bytes, "png", true, image::Sampler{}, path);
        if (!decoded) continue;
        icons.by_name.emplace(icon.source, images.add(std::move(*decoded)));
    }
    auto unknown = menu::load_interface_image(data, images, "slot_icon_unknown.tga");
    if (unknown) icons.unknown = std::move(*unknown);
    return icons;
}

IconPick icon_of(const Icons& icons, const ShopData& shop, std::uint32_t id) {
    const IconPick fallback{icons.unknown.id().value, std::nullopt};
    if (id == 0) return fallback;
    auto cell = shop.icons.find(id);
    if (cell == shop.icons.end()) return fallback;
    auto sheet = icons.by_name.find(cell->second.source);
    if (sheet == icons.by_name.end()) return fallback;
    const auto& r = cell->second.rect;  // min x, min y, max x, max y
    return {sheet->second.id().value, engine::ui::ImageRect{r[0], r[1], r[2] - r[0], r[3] - r[1]}};
}

}  // namespace vorl::shop
