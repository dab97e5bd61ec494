// The ARMORY and INVENTORY pages: the section column, the item table and the detail panel, each
// spawned once with empty texts that the refresh fills.
#include "menu/helpers.hpp"
#include "shop/shop.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::shop {

using namespace engine;
using engine::ui::AlignItems;
using engine::ui::AlignSelf;
using engine::ui::Display;
using engine::ui::FlexDirection;
using engine::ui::ImageMode;
using engine::ui::ImageNode;
using engine::ui::JustifyContent;
using engine::ui::Node;
using engine::ui::Overflow;
using engine::ui::percent;
using engine::ui::PositionType;
using engine::ui::px;
using engine::ui::UiRect;

namespace {

// Builds the node trees of both pages. build_pages loads the icons and calls page_body for each
// matching page root, which fills three panels: the sections, the item table and the details.
// Nodes whose content changes start empty and carry a tag such as Txt, Pic, Bar or Vis, holding
// the tab and an index by which the refresh can find them. Buttons carry a ShopAct, which act
// reads when they are pressed. The armory flag picks the captions and buttons in which the pages
// differ.
constexpr Color kIdleTile = Color::srgb(0.165f, 0.176f, 0.200f);
constexpr Color kIdleInner = Color::srgb(0.114f, 0.125f, 0.145f);
constexpr Color kCellBackground = Color::srgb(0.039f, 0.043f, 0.051f);

// Repeats the stripe picture in both directions at its own size, so a box of another size shows
// more or fewer stripes and not stretched ones. The alpha sets how faint they are.
ImageNode stripes(float alpha) {
    ImageNode im;
    im.image = ui::STRIPES;
    im.color = engine::ui::kWhite.with_alpha(alpha);
    im.mode = ImageMode::Tiled;
    im.tile_x = true;
    im.tile_y = true;
    im.stretch_value = 1.0f;
    return im;
}

// The border grows with the step, four to one: step 10 of the outer tile gives 40 and step 8 of
// the inner one gives 32.
ImageNode card_image(std::uint8_t step, Color tint) {
    const float border = 4.0f * step;
    return ui::sliced(ui::slice_image(ui::SliceShape::Notch, step), tint, border, border);
}

// Takes the full width of its parent. Inside a row, a caller that wants a share of the width has
// to set width back to Auto, as the name column and the value cells do.
Node column(float gap) {
    Node n;
    n.width = percent(100);
    n.flex_direction = FlexDirection::Column;
    n.row_gap = px(gap);
    return n;
}

// Also takes the full width; the gap lies between the children, not at the ends.
Node row(float gap) {
    Node n;
    n.width = percent(100);
    n.flex_direction = FlexDirection::Row;
    n.column_gap = px(gap);
    return n;
}

// A height of 0 makes a spacer that holds a width and draws nothing.
Node fixed(float width, float height) {
    Node n;
    n.width = px(width);
    n.height = px(height);
    return n;
}

// The small dim text of column heads, slot names, value cells and row states; an empty string
// makes one to be filled later.
ui::TextBundle caption(std::string s) {
    return menu::text_node(std::move(s), ui::FONT_MONO, 11, palette::kDim, 1.54f);
}

// The ARMORY's sections: one "Ranged" section for both gun slots, so no section 2.
constexpr std::pair<std::size_t, std::string_view> kArmorySections[8] = {
    {0, "Melee"}, {1, "Ranged"}, {3, "Item"}, {4, "Head"},
    {5, "Chest"}, {6, "Hands"},  {7, "Legs"}, {8, "Feet"}};

// The armory's numbers are slot numbers and not places in the column: its third button, Item, is
// section 3. They have to stay so, because the same number goes to list_ids and into the tags.
std::vector<std::pair<std::size_t, std::string>> sections_of(bool armory) {
    if (!armory) return slot_sections(0, 9);
    std::vector<std::pair<std::size_t, std::string>> out;
    for (const auto& [section, name] : kArmorySections) out.emplace_back(section, name);
    return out;
}

}  // namespace

// Both ends are included, and a first above last gives an empty list. Numbers past the quest
// section take the quest label, so the label table is never read beyond that entry.
std::vector<std::pair<std::size_t, std::string>> slot_sections(std::size_t first,
                                                               std::size_t last) {
    std::vector<std::pair<std::size_t, std::string>> out;
    for (std::size_t s = first; s <= last && first <= last; ++s) {
        out.emplace_back(s, std::string(kSectionLabels[std::min<std::size_t>(s, kQuestSection)]));
        // With last at SIZE_MAX the increment would wrap to 0 and the loop would never end.
        if (s == SIZE_MAX) break;
    }
    return out;
}

// With a role the text can be found and changed later, as for the page numbers; without one it
// stays as given, as for the arrows.
void button_label(ChildBuilder& button, std::string caption, std::optional<Txt> role) {
    EntityCommands label =
        ui::spawn(button, menu::text_node(std::move(caption), ui::FONT_MONO, 16, palette::kLabel));
    if (role) label.insert(*role);
}

// Spawns one card per section. Each carries its tab and section in the action, so a press changes
// the right pane without asking which tab is open.
void section_column(ChildBuilder& panel, std::uint8_t tab, bool armory) {
    ui::spawn(panel, ui::section_header(1, armory ? "ARMORY" : "EQUIPPED"));
    panel.spawn(column(6)).with_children([&](ChildBuilder& list) {
        for (const auto& [section, name] : sections_of(armory)) {
            ui::CardBundle card = ui::card_node(216, 56, 0, 14);
            card.node.padding = UiRect{px(16), px(16), px(0), px(0)};
            // The armory sets the name and the count at opposite ends of the card, while the
            // inventory centres its two stacked lines.
            card.node.justify_content =
                armory ? JustifyContent::SpaceBetween : JustifyContent::Center;
            // The inventory's slot name sits over the name of what the slot holds.
            if (!armory) {
                card.node.flex_direction = FlexDirection::Column;
                card.node.row_gap = px(4);
            }
            ui::spawn(list, card, ShopAct{ShopAct::Section{tab, section}})
                .with_children([&](ChildBuilder& b) {
                    // The second text differs in meaning: a count of the section in the armory,
                    // the item in the slot in the inventory.
                    const Txt role{armory ? Txt::SectionCount : Txt::SectionItem, tab, section};
                    if (armory) {
                        ui::spawn(
                            b, menu::text_node(name, ui::FONT_DISPLAY, 24, palette::kLabel, 1.92f),
                            ui::OnFill{});
                        ui::spawn(b, menu::text_node("", ui::FONT_MONO, 13, palette::kLabel), role,
                                  ui::OnFill{});
                    } else {
                        ui::spawn(b, caption(name), ui::OnFill{});
                        ui::spawn(b, menu::text_node("", ui::FONT_BOLD, 15, palette::kLabel), role,
                                  ui::OnFill{});
                    }
                });
        }
    });
}

// Spawns the table from top to bottom: titles, captions, rows and pager. The titles of all
// sections exist at once, each tagged with its section so that one can be shown.
void item_table(ChildBuilder& panel, std::uint8_t tab, bool armory) {
    // 1. A title per section; the refresh shows the current one.
    for (const auto& [section, name] : sections_of(armory))
        ui::spawn(panel, ui::section_header(2, name), Vis{Vis::Section, tab, section});

    // 2. Column captions, lined up with the row cells (1 px tile padding + the inner padding).
    Node captions = row(16);
    // Left is 1 + 6 and right is 1 + 16; a change to the padding of the tile or of the inner row
    // has to be repeated here.
    captions.padding = UiRect{px(7), px(17), px(0), px(0)};
    panel.spawn(captions).with_children([&](ChildBuilder& b) {
        // Holds the place over the picture cell, which is also 64 wide, so that ITEM starts where
        // the names start.
        b.spawn(fixed(64, 0));
        ui::TextBundle item = caption("ITEM");
        // Growing from a basis of 0, the name column takes what the fixed columns leave. The rows
        // do the same, which keeps head and cells in line.
        item.node.flex_grow = 1;
        item.node.flex_basis = px(0);
        ui::spawn(b, item);
        ui::TextBundle level = caption("LV");
        // The widths 60, 150 and 110 are used again in the row cells below and have to change
        // together.
        level.node.width = px(60);
        ui::spawn(b, level);
        ui::TextBundle stat = caption("");
        stat.node.width = px(150);
        // The caption starts empty because the statistic depends on the section; page_view finds
        // its name.
        ui::spawn(b, stat, Txt{Txt::StatName, tab, 0});
        ui::TextBundle last = caption(armory ? "PRICE" : "SELLS FOR");
        last.node.width = px(110);
        ui::spawn(b, last, engine::ui::TextLayout{engine::ui::Justify::Right});
    });

    // 3. Eight rows.
    panel.spawn(column(6)).with_children([&](ChildBuilder& list) {
        // The nodes stand for places on the page and not for items, so r is the row that
        // selected_id adds to the start of the page.
        for (std::size_t r = 0; r < kRowsPerPage; ++r) {
            Node tile;
            tile.width = percent(100);
            tile.height = px(68);
            // This one pixel leaves the outer card visible as a thin rim round the inner one.
            tile.padding = UiRect::all(px(1));
            list.spawn(engine::ui::Button{}, tile, card_image(10, kIdleTile), Tile{},
                       ShopAct{ShopAct::Row{tab, r}}, Vis{Vis::Row, tab, r})
                .with_children([&](ChildBuilder& t) {
                    Node inner = row(16);
                    inner.height = percent(100);
                    inner.padding = UiRect{px(6), px(16), px(0), px(0)};
                    inner.align_items = AlignItems::Center;
                    t.spawn(inner, card_image(8, kIdleInner)).with_children([&](ChildBuilder& c) {
                        Node cell = fixed(64, 54);
                        // Without this a tight row could squeeze the picture cell below 64 and
                        // shift the columns after it.
                        cell.flex_shrink = 0;
                        cell.align_items = AlignItems::Center;
                        cell.justify_content = JustifyContent::Center;
                        c.spawn(cell, stripes(0.012f)).with_children([&](ChildBuilder& i) {
                            i.spawn(fixed(46, 46), ImageNode{}, Pic{Pic::Row, tab, r});
                        });
                        Node names = column(4);
                        // Undoes the full width set by column, which would claim the whole row for
                        // the names.
                        names.width = engine::ui::Auto;
                        names.flex_grow = 1;
                        names.flex_basis = px(0);
                        // A flex item does not normally shrink below its content. The zero minimum
                        // lets a long name be clipped here, where it would otherwise push the
                        // level, bar and value to the right.
                        names.min_width = px(0);
                        names.overflow = Overflow::clip();
                        c.spawn(names).with_children([&](ChildBuilder& n) {
                            ui::TextBundle name =
                                menu::text_node("", ui::FONT_BOLD, 17, palette::kLabel);
                            // One line only: a wrapped name would not fit beside the state text in
                            // a tile of fixed height.
                            ui::spawn(n, name, Txt{Txt::RowName, tab, r},
                                      engine::ui::TextLayout{engine::ui::Justify::Left,
                                                             engine::ui::LineBreak::NoWrap});
                            ui::spawn(n, caption(""), Txt{Txt::RowState, tab, r});
                        });
                        ui::TextBundle level = menu::tabular_node("", 15, palette::kLabel);
                        level.node.width = px(60);
                        ui::spawn(c, level, Txt{Txt::RowLevel, tab, r});
                        // The holder is as wide as the statistic's caption, so the bar sits under
                        // its name.
                        c.spawn(fixed(150, 5)).with_children([&](ChildBuilder& bar) {
                            Node segs = row(2);
                            segs.height = px(5);
                            ui::spawn(bar, ui::segs(12, 0, segs), Bar{Bar::Row, tab, r});
                        });
                        // Right-aligned like its caption, so the prices line up at their last
                        // digit.
                        ui::TextBundle value = menu::tabular_node("", 18, palette::kGold);
                        value.node.width = px(110);
                        ui::spawn(c, value, Txt{Txt::RowValue, tab, r},
                                  engine::ui::TextLayout{engine::ui::Justify::Right});
                    });
                });
        }
    });

    // 4. The pager, at the bottom of the panel.
    Node pager = row(6);
    pager.align_items = AlignItems::Center;
    // The automatic margin takes up the free height above the pager, so it does not move when a
    // page has fewer rows.
    pager.margin.top = engine::ui::Auto;
    panel.spawn(pager).with_children([&](ChildBuilder& b) {
        // The arrows carry the tab alone; page_move works out the target page and stops at both
        // ends.
        ui::spawn(b, ui::card_node(48, 44, 0, 8), ShopAct{ShopAct::PrevPage{tab}})
            .with_children([&](ChildBuilder& l) { button_label(l, "<", std::nullopt); });
        // The same slot number goes into the action, the visibility tag and the label. They have
        // to agree, or a button would open a page other than the one it names.
        for (std::size_t slot = 0; slot < kPagerSlots; ++slot)
            ui::spawn(b, ui::card_node(44, 44, 0, 8), ShopAct{ShopAct::PageAt{tab, slot}},
                      Vis{Vis::PageSlot, tab, slot})
                .with_children([&](ChildBuilder& l) {
                    button_label(l, "", Txt{Txt::PageNumber, tab, slot});
                });
        ui::spawn(b, ui::card_node(48, 44, 0, 8), ShopAct{ShopAct::NextPage{tab}})
            .with_children([&](ChildBuilder& l) { button_label(l, ">", std::nullopt); });
        ui::TextBundle of = menu::text_node("", ui::FONT_MONO, 13, palette::kDim);
        // Pushes the page count to the right edge, away from the buttons.
        of.node.margin.left = engine::ui::Auto;
        ui::spawn(b, of, Txt{Txt::PageOf, tab, 0});
    });
}

// Spawns the panel from top to bottom: picture, titles, statistics, values and buttons. Both tabs
// get the same nodes; only the value captions and the first button's action differ.
void item_detail(ChildBuilder& panel, std::uint8_t tab, bool armory) {
    // 1. The picture box with the panel label and the state badge.
    Node box = row(0);
    box.height = px(200);
    box.align_items = AlignItems::Center;
    box.justify_content = JustifyContent::Center;
    panel.spawn(box, stripes(0.007f)).with_children([&](ChildBuilder& b) {
        b.spawn(fixed(170, 170), ImageNode{}, Pic{Pic::Selected, tab, 0});
        ui::TextBundle label = menu::text_node("03 · DETAILS", ui::FONT_MONO, 13, palette::kAccent);
        // Taken out of the row's flow, like the badge below, so that the picture alone is centred
        // in the box.
        label.node.position_type = PositionType::Absolute;
        label.node.left = px(14);
        label.node.top = px(12);
        ui::spawn(b, label);
        ui::TextBundle badge = menu::text_node("", ui::FONT_BOLD, 12, palette::kDarkOnAccent, 2.4f);
        badge.node.position_type = PositionType::Absolute;
        badge.node.right = px(0);
        badge.node.top = px(0);
        badge.node.padding = UiRect{px(16), px(16), px(8), px(8)};
        // The background starts transparent because the badge has padding: a coloured one would
        // show as an empty block while there is no state text.
        ui::spawn(b, badge, engine::ui::BackgroundColor{engine::ui::kTransparent},
                  Txt{Txt::Badge, tab, 0});
    });

    // 2. Title, kind line and description.
    Node titles = column(4);
    titles.margin.top = px(8);
    panel.spawn(titles).with_children([&](ChildBuilder& b) {
        ui::TextBundle title = menu::text_node("", ui::FONT_DISPLAY, 44, palette::kBright, 0.44f);
        title.node.width = percent(100);
        // A long title is cut at the panel's edge and kept to one line, so the rows below it stay
        // where they are.
        title.node.overflow = Overflow::clip();
        ui::spawn(b, title, Txt{Txt::Title, tab, 0},
                  engine::ui::TextLayout{engine::ui::Justify::Left, engine::ui::LineBreak::NoWrap});
        ui::spawn(b, menu::text_node("", ui::FONT_MONO, 13, palette::kDim, 1.82f),
                  Txt{Txt::KindLine, tab, 0});
        ui::TextBundle desc = menu::text_node("", ui::FONT_DEFAULT, 14, palette::kDim);
        // Unlike the title, the description has no NoWrap, so it can run over several lines within
        // this width.
        desc.node.width = percent(100);
        ui::spawn(b, desc, Txt{Txt::Desc, tab, 0});
    });

    // 3. Eight statistic rows and the equipped line.
    Node stats = column(10);
    // The statistics take the spare height, which keeps the value cells and buttons at the bottom
    // however few rows are shown.
    stats.flex_grow = 1;
    panel.spawn(stats).with_children([&](ChildBuilder& list) {
        for (std::size_t i = 0; i < 8; ++i) {
            // The tag is on the whole row, so its label, difference, value and bar can be hidden
            // together.
            list.spawn(column(4), Vis{Vis::Stat, tab, i}).with_children([&](ChildBuilder& s) {
                Node line = row(10);
                line.align_items = AlignItems::Center;
                s.spawn(line).with_children([&](ChildBuilder& l) {
                    ui::TextBundle label =
                        menu::text_node("", ui::FONT_MONO, 12, palette::kDim, 1.68f);
                    // The growing label pushes the difference and the value to the right end of
                    // the line.
                    label.node.flex_grow = 1;
                    ui::spawn(l, label, Txt{Txt::StatLabel, tab, i});
                    ui::spawn(l, menu::text_node("", ui::FONT_MONO, 13, kGreen),
                              Txt{Txt::StatDiff, tab, i});
                    ui::spawn(l, menu::tabular_node("", 20, palette::kBright),
                              Txt{Txt::StatValue, tab, i});
                });
                Node holder = row(0);
                holder.height = px(10);
                // The bar has a tag of its own because some rows have no amount to draw, such as
                // RESTRICTION, and still show their text.
                s.spawn(holder, Vis{Vis::StatBar, tab, i}).with_children([&](ChildBuilder& h) {
                    Node segs = row(3);
                    segs.height = px(10);
                    ui::spawn(h, ui::segs(20, 0, segs), Bar{Bar::Stat, tab, i});
                    Node tick = fixed(2, 18);
                    tick.position_type = PositionType::Absolute;
                    // The mark is 18 high over a bar of 10, so starting at -4 it stands out by 4
                    // above and 4 below.
                    tick.top = px(-4);
                    // The index comes first here and the tab second, the reverse of the other
                    // tags.
                    h.spawn(tick, engine::ui::BackgroundColor{palette::kBright}, Marker{i, tab});
                });
            });
        }
        ui::spawn(list, menu::text_node("", ui::FONT_MONO, 12, palette::kDim, 1.68f),
                  Txt{Txt::EquippedLine, tab, 0});
    });

    // 4. Three value cells.
    static constexpr const char* kArmoryCaptions[3] = {"PRICE", "SELLS FOR", "AFTER BUY"};
    // The order has to match the values that detail fills for each tab: its first value is the
    // price in the armory but the selling price in the inventory.
    static constexpr const char* kInventoryCaptions[3] = {"SELLS FOR", "BOUNTY", "AFTER SELL"};
    panel.spawn(row(2)).with_children([&](ChildBuilder& b) {
        for (std::size_t i = 0; i < 3; ++i) {
            Node cell = column(4);
            // Automatic width with equal growth from a basis of 0 gives three cells of the same
            // width, whatever the length of their numbers.
            cell.width = engine::ui::Auto;
            cell.flex_grow = 1;
            cell.flex_basis = px(0);
            cell.padding = UiRect{px(14), px(14), px(12), px(12)};
            b.spawn(cell, engine::ui::BackgroundColor{kCellBackground})
                .with_children([&](ChildBuilder& c) {
                    ui::spawn(c, caption(armory ? kArmoryCaptions[i] : kInventoryCaptions[i]));
                    ui::spawn(c, menu::tabular_node("", 20, palette::kBright),
                              Txt{Txt::Value, tab, i});
                });
        }
    });

    // 5. The action and SELL buttons.
    panel.spawn(row(8)).with_children([&](ChildBuilder& b) {
        // Neither action names a tab: act uses the open tab for Buy and the inventory pane for
        // Equip. The label is filled later, as it also tells why a purchase is not possible.
        ShopAct action = armory ? ShopAct{ShopAct::Buy{}} : ShopAct{ShopAct::Equip{}};
        ui::spawn(b, ui::card_node(420, 64, 0, 14), action).with_children([&](ChildBuilder& l) {
            ui::spawn(l, menu::text_node("", ui::FONT_DISPLAY, 30, palette::kDarkOnAccent, 3.0f),
                      Txt{Txt::ActionLabel, tab, 0});
        });
        // The two buttons and the gap come to 420 + 8 + 208 = 636, which has to fit inside the 680
        // panel with its padding.
        ui::spawn(b, ui::card_node(208, 64, 0, 14), ShopAct{ShopAct::Sell{}})
            .with_children([&](ChildBuilder& l) {
                ui::spawn(l, menu::text_node("", ui::FONT_DISPLAY, 26, palette::kLabel, 2.6f),
                          Txt{Txt::SellLabel, tab, 0});
            });
    });
}

// The panels are 260, 860 and 680 wide, 1800 together before the gaps, so widening one has to be
// paid for by another or by the page.
void page_body(ChildBuilder& page, std::uint8_t tab) {
    const bool armory = tab == kArmoryTab;
    ui::spawn(page, ui::panel_node(260, AlignItems::Start)).with_children([&](ChildBuilder& p) {
        section_column(p, tab, armory);
    });
    ui::spawn(page, ui::panel_node(860, AlignItems::Start)).with_children([&](ChildBuilder& p) {
        item_table(p, tab, armory);
    });
    ui::spawn(page, ui::panel_node(680, AlignItems::Start)).with_children([&](ChildBuilder& p) {
        item_detail(p, tab, armory);
    });
}

// Spawns the pages under page roots that must already exist when it runs; a root made later gets
// no content from here.
void build_pages(Commands commands, Res<menu::Catalog> catalog, Res<ShopData> data,
                 ResMut<Assets<image::Image>> images, Query<Entity, const menu::PageRoot&> roots) {
    // Loaded once for both pages and stored as a resource, even if no root matches.
    commands.insert_resource(load_icons(catalog->data, *data, images.get_mut()));
    for (auto [e, root] : roots) {
        // Roots of the menu's other tabs are passed over, as their content is not the shop's.
        if (root.tab != kArmoryTab && root.tab != kInventoryTab) continue;
        const std::uint8_t tab = root.tab;
        commands.entity(e).with_children([&](ChildBuilder& page) { page_body(page, tab); });
    }
}

}  // namespace vorl::shop
