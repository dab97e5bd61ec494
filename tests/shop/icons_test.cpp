// The item icon sheets: read once each, only from the data set's interface/loadable/ folder, with
// the unknown picture for the rest; and the cells the sample's items show.
#include <memory>

#include "fixture.hpp"
#include "support/sample_data.hpp"

namespace shop_test {
namespace {

using engine::ui::ImageRect;

// A one-colour square that is really encoded, so the loader has true PNG bytes to decode. The side
// length tells two sheets of the same name apart.
std::shared_ptr<pex::Bytes> png(std::uint32_t side) {
    auto bytes = engine::image::encode_png_rgb(engine::image::solid(side, side, 200, 40, 10));
    EXPECT_TRUE(bytes.ok());
    return std::make_shared<pex::Bytes>(*bytes);
}

std::shared_ptr<pex::Bytes> jpeg(std::uint32_t side) {
    auto bytes = engine::image::encode_jpeg_rgb(engine::image::solid(side, side, 20, 40, 200));
    EXPECT_TRUE(bytes.ok());
    return std::make_shared<pex::Bytes>(*bytes);
}

// Lays the given contents over an otherwise default index, so the loader finds these paths without
// a folder on disk.
pex::Index files(std::vector<std::pair<std::string, std::shared_ptr<pex::Bytes>>> list) {
    std::vector<std::pair<std::string, pex::OverlayEntry>> entries;
    for (auto& [path, bytes] : list)
        entries.push_back({path, {pex::OverlayKind::Contents, std::move(bytes)}});
    return pex::with_overlay(pex::Index{}, std::move(entries));
}

// Icons go into their own map beside the items; an id without an entry here has no icon at all.
shop::ShopData with_icons(std::vector<std::pair<std::uint32_t, shop::ItemIcon>> icons) {
    shop::ShopData d = catalogue();
    for (auto& [id, icon] : icons) d.icons[id] = std::move(icon);
    return d;
}

TEST(ShopIcons, EachSheetOnceTheUnknownPictureForTheRest) {
    const pex::Index data = files({
        {"interface/loadable/sheet.png", png(64)},
        {"interface/loadable/fake.png", jpeg(64)},  // decodes, but is no PNG
        {"interface/loadable/bitmap.png", std::make_shared<pex::Bytes>(pex::Bytes(64, 7))},
        {"interface/default/slot_icon_unknown.tga", png(8)},
        {"sheet.png", png(16)},  // outside the folder
    });
    // Two items share one good sheet. The other four fail in different ways: JPEG bytes under a
    // PNG name, no such file, a name that climbs out of the folder, and bytes that are no picture.
    const shop::ShopData d = with_icons({
        {100, {"sheet.png", {0, 0, 32, 32}}},
        {200, {"sheet.png", {32, 0, 64, 32}}},
        {300, {"fake.png", {0, 0, 32, 32}}},
        {400, {"missing.png", {0, 0, 32, 32}}},
        {401, {"../sheet.png", {0, 0, 32, 32}}},
        {500, {"bitmap.png", {0, 0, 32, 32}}},
    });
    engine::Assets<engine::image::Image> images;
    const shop::Icons icons = shop::load_icons(data, d, images);
    ASSERT_EQ(icons.by_name.size(), 1u) << "one sheet for two items; the others did not load";
    ASSERT_TRUE(icons.by_name.contains("sheet.png"));
    const engine::ui::ImageId sheet = icons.by_name.at("sheet.png").id().value;
    // A width of 64 proves that the sheet inside the folder was taken, as the one of the same name
    // outside it is 16 wide.
    EXPECT_EQ(images.get(icons.by_name.at("sheet.png").id())->width, 64u);
    // Were the unknown picture not loaded, the comparisons below would be made against the default
    // image and prove little.
    ASSERT_FALSE(icons.unknown.id().is_default());

    const shop::IconPick unknown{icons.unknown.id().value, std::nullopt};
    EXPECT_EQ(shop::icon_of(icons, d, 100), (shop::IconPick{sheet, ImageRect{0, 0, 32, 32}}));
    // An item's icon stores two corners, the picked rect an origin and a size: corners 32,0 and
    // 64,32 become 32,0 with 32 x 32.
    EXPECT_EQ(shop::icon_of(icons, d, 200), (shop::IconPick{sheet, ImageRect{32, 0, 32, 32}}));
    // Id 0 is no item and 900 has no icon entry; the others name sheets that did not load.
    for (const std::uint32_t id : {0u, 300u, 400u, 401u, 500u, 900u})
        EXPECT_EQ(shop::icon_of(icons, d, id), unknown) << id;
}

TEST(ShopIcons, WithoutTheUnknownPictureTheDefaultImageStands) {
    engine::Assets<engine::image::Image> images;
    const shop::Icons icons = shop::load_icons(files({}), shop::ShopData{}, images);
    EXPECT_TRUE(icons.by_name.empty());
    EXPECT_TRUE(icons.unknown.id().is_default());
    // Item 7 does not exist in the empty data either, and the lookup still gives an image that can
    // be drawn.
    EXPECT_EQ(shop::icon_of(icons, shop::ShopData{}, 7).image, engine::ui::kWhiteImage);
}

TEST(ShopIcons, TheSampleItemsShowTheirCellsOfTheSheet) {
    engine::World w;
    w.insert_resource(phase::Mount{test_support::sample().index, {}});
    w.insert_resource(phase::Launch{});
    w.insert_resource(profile::Profile{});
    w.insert_resource(engine::Messages<engine::AppExit>{});
    // This call puts the ShopData read below into the world, so the resources above go in first.
    menu::prepare(w);
    const shop::ShopData& d = *w.resource<shop::ShopData>();
    engine::Assets<engine::image::Image> images;
    const shop::Icons icons = shop::load_icons(test_support::sample().index, d, images);
    ASSERT_EQ(icons.by_name.size(), 1u);
    const engine::ui::ImageId sheet = icons.by_name.begin()->second.id().value;
    // 32 px cells of a 128 px sheet, four a row, by their offsets 0, 5, 6 and 15.
    struct Case {
        std::uint32_t id;
        ImageRect rect;
    };
    // Offset 6 is column 6 % 4 = 2 of row 6 / 4 = 1, so its cell starts at 64,32; offset 15 is
    // column 3 of row 3, at 96,96.
    for (const Case c : {Case{2010000, {0, 0, 32, 32}}, Case{2060000, {32, 32, 32, 32}},
                         Case{2070000, {64, 32, 32, 32}}, Case{3000004, {96, 96, 32, 32}}})
        EXPECT_EQ(shop::icon_of(icons, d, c.id), (shop::IconPick{sheet, c.rect})) << c.id;
    // A sheet the data set lacks, and an item with no icon: the unknown picture.
    ASSERT_FALSE(icons.unknown.id().is_default());
    for (const std::uint32_t id : {3000005u, 2200007u})
        EXPECT_EQ(shop::icon_of(icons, d, id).image, icons.unknown.id().value) << id;
}

}  // namespace
}  // namespace shop_test
