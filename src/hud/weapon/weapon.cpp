// The weapon box: built once under the HUD root; every frame the update fills it from the
// player's loadout, the item table and the key bindings.
#include "hud/weapon/weapon.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include "controls/controls.hpp"
#include "hud/core/core.hpp"
#include "hud/core/look.hpp"
#include "phase/phase.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::hud::weapon {

using engine::ChildBuilder;
using engine::ui::AlignItems;
using engine::ui::FlexDirection;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::px;

namespace {

// The firing-mode labels by kind 0..21.
constexpr std::array<const char*, 22> kMode = {
    "BLADE", "BLADE", "BLADE", "SEMI",  "SEMI",  "SEMI", "SEMI", "AUTO", "AUTO", "SEMI",  "AUTO",
    "AUTO",  "SEMI",  "THROW", "THROW", "THROW", "USE",  "USE",  "USE",  "USE",  "THROW", "THROW"};
// The actions that pick each slot.
constexpr std::array<controls::Action, 5> kSlotActions = {
    controls::Melee, controls::Primary, controls::Secondary, controls::Item1, controls::Item2};

constexpr glm::vec4 kDim{0.839f, 0.843f, 0.855f, 1.0f};
constexpr glm::vec4 kAmber{1.0f, 0.702f, 0.278f, 1.0f};
constexpr glm::vec4 kPlate{0.04f, 0.043f, 0.05f, 0.55f};

// Accepts the raw catalogue lookup: a null item and an item without a weapon part both give
// nullopt, which class_label and mode_label turn into their fallback words.
std::optional<actor::WeaponKind> kind_of(const actor::ItemDef* item) {
    if (!item || !item->weapon) return std::nullopt;
    return item->weapon->kind;
}

// Starts in the plate colour; update later tints the card of the current slot with the accent. The
// side borders are 4 times the same 6 that goes to slice_image, 24 here, so change the two
// together.
engine::ui::ImageNode slot_card() {
    engine::ui::ImageNode image;
    image.image = ui::slice_image(ui::SliceShape::Slant, 6);
    image.color = srgb(kPlate);
    image.mode = engine::ui::ImageMode::Sliced;
    image.slicer.left = image.slicer.right = 4.0f * 6;
    image.slicer.max_corner_scale = 0.25f;
    return image;
}

Node tag_cell() {
    Node n;
    n.padding = engine::ui::UiRect::axes(px(6), px(2));
    n.border = engine::ui::UiRect::all(px(1));
    return n;
}

}  // namespace

// A missing kind and a kind whose label is empty both read "ITEM", so a slot cell is never left
// without a word.
std::string class_label(std::optional<actor::WeaponKind> kind) {
    return kind && !kind_label(*kind).empty() ? std::string(kind_label(*kind)) : "ITEM";
}
// A missing kind becomes index 22, one past the table, so the single range check covers both that
// case and a kind beyond the table. Either one reads "BLADE"; kind 7 reads "AUTO" and kind 13
// "THROW".
std::string mode_label(std::optional<actor::WeaponKind> kind) {
    const std::size_t i = kind ? static_cast<std::size_t>(*kind) : kMode.size();
    return i < kMode.size() ? kMode[i] : "BLADE";
}

// Works out everything the box shows about ammunition from the item, the loaded rounds m, the
// reserve r and the reload flag. Only a non-melee weapon with a non-zero magazine counts as a gun;
// anything else leaves early with no status line set here, and update shows the infinity sign for
// it in place of the counters.
Shown shown_for(const actor::ItemDef* item, std::uint32_t m, std::uint32_t r, bool reloading) {
    Shown s;
    if (item && item->weapon && item->weapon->magazine != 0 && !actor::is_melee_item(*item)) {
        s.gun = true;
        s.magazine = item->weapon->magazine;
    }
    const std::uint32_t c = s.magazine;
    // At least 1, so the division below is defined for items without a magazine; at most kPips,
    // because spawn builds no more pips than that.
    const std::uint32_t n = c == 0 ? 1 : std::min(c, kPips);
    // A pip takes 7 px at full size, 5 px wide plus a 2 px gap, and the box is 440 px wide. Up to
    // 62 pips fit unscaled (434 px). With n = 80 the scale is 440 / 560 = 0.786, giving pips of
    // 3.93 px and gaps of 1.57 px.
    s.pip_scale = std::min(440.0f / (7.0f * static_cast<float>(n)), 1.0f);
    // Low means a quarter of the magazine or less, rounded up: for 30 rounds the limit is 33 / 4 =
    // 8. A one-round magazine has the limit 1, so it counts as low even when full.
    s.low = s.gun && m <= (c + 3) / 4;
    if (!s.gun) return s;
    // Reloading comes first, so the low and empty warnings give way to it while the reload lasts.
    if (reloading) {
        s.line = true;
        s.state = "RELOADING";
        s.state_color = kAmber;
    } else if (r > 0) {
        // The m < c test matters for tiny magazines: with c = 1 and m = 1 the low flag is set, yet
        // a full magazine must not ask for a reload.
        if (m < c && s.low) {
            s.line = true;
            s.state = m == 0 ? "NO AMMO · RELOAD" : "LOW AMMO · RELOAD";
        }
    } else if (m == 0) {
        // With no reserve the line appears only at zero. The last few rounds still set the low
        // flag, so they tint the counter without a message about a reload that has nothing to draw
        // on.
        s.line = true;
        s.state = "NO AMMO";
    }
    return s;
}

// The primary binding wins whenever it is set; otherwise the secondary is labelled, whether or not
// it is set itself. An action index past the table gives an empty string instead of reading out of
// bounds.
std::string key_of(const std::array<profile::BindingPair, 25>& bindings, std::size_t action) {
    if (action >= bindings.size()) return {};
    const profile::BindingPair& pair = bindings[action];
    if (pair.primary.kind != profile::Binding::Kind::None)
        return controls::binding_label(pair.primary);
    return controls::binding_label(pair.secondary);
}

// Builds the node tree with mostly blank texts and tags the nodes for update to find. Part and Txt
// hold a role number and an index, and those numbers are the only link to the two switches in
// update, so a role changed here must change there too. Without a root nothing is built.
void spawn(engine::Commands commands, Query<Entity, With<Root>> roots) {
    auto root = roots.single();
    if (!root) return;
    commands.entity(*root).with_children([](ChildBuilder& b) {
        Node box;
        box.position_type = engine::ui::PositionType::Absolute;
        // touch_layout writes the same 28 px offsets when it returns the box to the corner; keep
        // both places equal.
        box.right = px(28);
        box.bottom = px(28);
        // shown_for divides this same 440 by the pip pitch, so a new width needs a new figure
        // there.
        box.width = px(440);
        box.flex_direction = FlexDirection::Column;
        box.row_gap = px(8);
        box.align_items = AlignItems::FlexEnd;
        b.spawn(box, engine::ui::UiTransform{}, WeaponBox{}).with_children([](ChildBuilder& w) {
            Node slots;
            slots.column_gap = px(3);
            w.spawn(slots).with_children([](ChildBuilder& s) {
                // All five cells are built up front; update hides those at or beyond the number of
                // weapons carried. The count matches the entries of kSlotActions, which supply the
                // key labels.
                for (std::uint32_t i = 0; i < 5; ++i) {
                    Node cell;
                    cell.height = px(26);
                    cell.padding.left = px(12);
                    cell.padding.right = px(14);
                    cell.column_gap = px(7);
                    cell.align_items = AlignItems::Center;
                    s.spawn(cell, slot_card(), Part{0, i}).with_children([&](ChildBuilder& c) {
                        c.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_MONO, 9),
                                engine::ui::TextColor{kDim}, Txt{0, i});
                        c.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_BOLD, 10),
                                engine::ui::TextColor{kDim}, engine::ui::LetterSpacing{1.4f},
                                Txt{1, i});
                    });
                }
            });

            Node main;
            main.padding = {px(30), px(16), px(10), px(10)};
            main.overflow = engine::ui::Overflow::clip();
            main.align_items = AlignItems::Stretch;
            w.spawn(main).with_children([](ChildBuilder& m) {
                // The negative z index puts the backdrop behind its siblings, the name column and
                // the ammunition figures.
                ui::spawn(m, card_backdrop(srgb(kPlate), 1, 14), engine::ui::ZIndex{-1});
                Node left;
                left.flex_direction = FlexDirection::Column;
                left.margin.right = px(16);
                left.padding.right = px(18);
                left.border.right = px(1);
                left.row_gap = px(6);
                left.justify_content = engine::ui::JustifyContent::Center;
                left.align_items = AlignItems::FlexEnd;
                m.spawn(left, engine::ui::BorderColor::all(engine::ui::Color::srgb(1, 1, 1, 0.03f)))
                    .with_children([](ChildBuilder& l) {
                        l.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_DISPLAY, 22),
                                engine::ui::TextColor{kWarmWhite}, engine::ui::LetterSpacing{1.76f},
                                Txt{2, 0});
                        Node tags;
                        tags.column_gap = px(4);
                        l.spawn(tags).with_children([](ChildBuilder& t) {
                            t.spawn(tag_cell(), engine::ui::BackgroundColor{srgb(kAccent)},
                                    engine::ui::BorderColor::all(engine::ui::kTransparent))
                                .with_children([](ChildBuilder& c) {
                                    c.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_BOLD, 9),
                                            engine::ui::TextColor{kDarkText},
                                            engine::ui::LetterSpacing{1.44f}, Txt{3, 0});
                                });
                            t.spawn(tag_cell(), engine::ui::BackgroundColor{},
                                    engine::ui::BorderColor::all(
                                        engine::ui::Color::srgb(1, 1, 1, 0.1f)))
                                .with_children([](ChildBuilder& c) {
                                    c.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_BOLD, 9),
                                            engine::ui::TextColor{kDim},
                                            engine::ui::LetterSpacing{1.44f}, Txt{4, 0});
                                });
                        });
                    });
                Node ammo;
                ammo.column_gap = px(6);
                ammo.align_items = AlignItems::FlexEnd;
                // This counter block and the infinity block below are alternatives: update shows
                // the first for a gun and the second for everything else, so one of them is
                // visible at a time.
                m.spawn(ammo, Part{3, 0}).with_children([](ChildBuilder& a) {
                    a.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_DISPLAY, 58, 0.8f),
                            engine::ui::TextColor{glm::vec4(1.0f)}, kTextShadow, Txt{5, 0});
                    a.spawn(Node{}, engine::ui::Text{}, ui::font_tabular(16),
                            engine::ui::TextColor{kGrey}, Txt{6, 0});
                });
                Node infinity;
                infinity.align_self = engine::ui::AlignSelf::Center;
                m.spawn(infinity, Part{4, 0}).with_children([](ChildBuilder& i) {
                    // The sign is fixed text and has no Txt, so the text loop in update passes it
                    // by.
                    i.spawn(Node{}, engine::ui::Text{"∞"}, face(ui::FONT_BOLD, 44),
                            engine::ui::TextColor{kWarmWhite});
                });
            });

            Node pips;
            pips.height = px(4);
            pips.column_gap = px(2);
            w.spawn(pips, Part{2, 0}).with_children([](ChildBuilder& p) {
                // The pips are made once at full size. update then shows as many as the magazine
                // needs, narrows them by the pip scale and dims the spent ones, without spawning
                // or removing nodes.
                for (std::uint32_t i = 0; i < kPips; ++i) {
                    Node pip;
                    pip.width = px(5);
                    pip.height = percent(100);
                    p.spawn(pip, engine::ui::BackgroundColor{srgb(kWarmWhite)}, Part{1, i});
                }
            });

            Node plate;
            // Absolute placement takes the status plate out of the column, so showing or hiding it
            // does not shift the slots, the main card or the pips.
            plate.position_type = engine::ui::PositionType::Absolute;
            plate.right = px(0);
            plate.bottom = px(118);
            plate.padding = engine::ui::UiRect::axes(px(12), px(4));
            plate.column_gap = px(8);
            plate.align_items = AlignItems::Center;
            w.spawn(plate, engine::ui::BackgroundColor{srgb(kPlate)}, Part{5, 0})
                .with_children([](ChildBuilder& s) {
                    Node badge;
                    badge.padding = engine::ui::UiRect::axes(px(6), px(1));
                    badge.border = engine::ui::UiRect::all(px(1));
                    s.spawn(badge, engine::ui::BorderColor::all(srgb(kAlertRed)))
                        .with_children([](ChildBuilder& k) {
                            k.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_MONO, 11),
                                    engine::ui::TextColor{kAlertRed}, Txt{7, 0});
                        });
                    s.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_BOLD, 11),
                            engine::ui::TextColor{kAlertRed}, engine::ui::LetterSpacing{2.64f},
                            Txt{8, 0});
                });
        });
    });
}

// Works in two passes. Layout, tints and pip colours are rewritten only when their inputs changed
// or a Touched query reports something; texts are gone through on every run. With no player it
// returns early and the box keeps its last contents.
void update(
    engine::Res<actor::ActorData> data, engine::OptRes<profile::Profile> profile,
    Query<const game::Loadout&, const actor::Actor&, With<game::Player>> players,
    Query<const Txt&, engine::ui::Text&, engine::ui::TextColor&> texts,
    Query<const Part&, engine::ui::Node&, engine::ui::ImageNode*, engine::ui::BackgroundColor*>
        parts,
    Touched<engine::ui::Node> nodes_touched, Touched<engine::ui::ImageNode> images_touched,
    Touched<engine::ui::BackgroundColor> colors_touched, engine::Local<PartsFrom> last) {
    auto player = players.single();
    if (!player) return;
    auto [loadout, actor] = *player;
    // An empty loadout or an index outside it shows an empty hand: an unknown item 0.
    const game::Weapon held = loadout.current < loadout.weapons.size()
                                  ? loadout.weapons[loadout.current]
                                  : game::Weapon{};
    // May be null, as for an empty hand; kind_of, shown_for and the name text below each handle
    // that case.
    const actor::ItemDef* item = data->catalogue.item(held.item);
    const bool reloading = std::holds_alternative<actor::states::Reload>(actor.state);
    const Shown s = shown_for(item, held.loaded, held.reserve, reloading);
    const std::size_t slots = loadout.weapons.size();
    const auto& bindings = profile ? profile->controls.bindings : controls::default_bindings();

    // Holds every input the parts loop reads. If a new case there depends on another value, add it
    // here, or the nodes keep their old look until something else changes.
    const PartsFrom from{true,       slots,       loadout.current, s.gun,
                         s.magazine, held.loaded, s.pip_scale,     s.line};
    // Equal inputs alone are not enough to skip the pass: a node, image or background touched
    // since the last run also forces it, so that the values set here are applied again.
    const bool same =
        *last == from && nodes_touched.empty() && images_touched.empty() && colors_touched.empty();
    *last = from;
    if (!same) {
        for (auto [part, node, image, background] : parts) {
            switch (part.role) {
                case 0:
                    set_display(node, part.index < slots);
                    // The image is optional because pips, rows and plates share this query without
                    // having one. A hidden card keeps its old tint, which is set again when its
                    // slot comes into use.
                    if (image && part.index < slots) {
                        const engine::ui::Color tint =
                            part.index == loadout.current ? srgb(kAccent) : srgb(kPlate);
                        // Compared through get() first and written only on a difference, so a
                        // settled card is not marked as changed and does not set off the next pass
                        // through the Touched queries. The width, gap and background writes below
                        // follow the same rule.
                        if (image.get().color != tint) image->color = tint;
                    }
                    break;
                case 1: {
                    const std::uint32_t c = s.magazine;
                    set_display(node, s.gun && part.index < std::min(c, kPips));
                    const engine::ui::Val width = px(5.0f * s.pip_scale);
                    if (node.get().width != width) node->width = width;
                    if (background) {
                        // Pips are spent from the left: with a magazine of 30 and 22 loaded, pips
                        // 0 to 7 are dim and 8 to 29 lit. The first test keeps the unsigned
                        // subtraction from wrapping when more rounds are loaded than the magazine
                        // holds.
                        const bool spent = c > held.loaded && part.index < c - held.loaded;
                        const engine::ui::Color color =
                            spent ? engine::ui::Color::srgb(1, 1, 1, 0.03f) : srgb(kWarmWhite);
                        if (background.get().color != color) background->color = color;
                    }
                    break;
                }
                case 2: {
                    set_display(node, s.gun);
                    // Scaled by the same factor as the pip width, which keeps the pitch at 7 px
                    // times the scale, the figure shown_for fits into the box.
                    const engine::ui::Val gap = px(2.0f * s.pip_scale);
                    if (node.get().column_gap != gap) node->column_gap = gap;
                    break;
                }
                case 3:
                    set_display(node, s.gun);
                    break;
                case 4:
                    set_display(node, !s.gun);
                    break;
                case 5:
                    set_display(node, s.line);
                    break;
                default:
                    break;
            }
        }
    }

    const std::optional<actor::WeaponKind> kind = kind_of(item);
    for (auto [txt, text, color] : texts) {
        // Only the slot roles 0 and 1 use this; the other texts all carry index 0, so for them it
        // says nothing about the slot in hand.
        const bool current = txt.index == loadout.current;
        switch (txt.role) {
            case 0:
            case 1: {
                // Protects the weapons[txt.index] lookup below. The texts of unused cells stay as
                // they were, unseen because their cards are hidden.
                if (txt.index >= slots) break;
                if (txt.role == 0) {
                    const std::size_t action = txt.index < kSlotActions.size()
                                                   ? kSlotActions[txt.index]
                                                   : controls::Forward;
                    set_text(text, key_of(bindings, action));
                    // Dark text for the accent-tinted current card, light text for the others. The
                    // 0.7 alpha keeps the key fainter than the class label beside it.
                    set_color(color, current ? glm::vec4(0.078f, 0.031f, 0.012f, 0.7f)
                                             : glm::vec4(0.839f, 0.843f, 0.855f, 0.7f));
                } else {
                    const actor::ItemDef* slot_item =
                        data->catalogue.item(loadout.weapons[txt.index].item);
                    set_text(text, class_label(kind_of(slot_item)));
                    set_color(color, current ? kDarkText : kDim);
                }
                break;
            }
            case 2:
                // An item that is unknown or has no display name shows its number, so an empty
                // hand reads "ITEM 0".
                set_text(text, item && item->display_name ? *item->display_name
                                                          : "ITEM " + std::to_string(held.item));
                break;
            case 3:
                set_text(text, mode_label(kind));
                break;
            case 4:
                set_text(text, class_label(kind));
                break;
            case 5:
                set_text(text, std::to_string(held.loaded));
                // Empty is tested before low, since zero rounds also count as low. For a magazine
                // of 30, 0 is red, 1 to 8 amber and 9 upwards white.
                set_color(color, held.loaded == 0 ? kAlertRed : s.low ? kAmber : glm::vec4(1.0f));
                break;
            case 6:
                set_text(text, std::to_string(held.reserve));
                break;
            case 7:
                // The reload key sits beside every status text and shares its colour, so badge and
                // message change together.
                set_text(text, key_of(bindings, controls::Reload));
                set_color(color, s.state_color);
                break;
            case 8:
                set_text(text, s.state);
                set_color(color, s.state_color);
                break;
            default:
                break;
        }
    }
}

// Moves the box between its corner place and a centred place at the bottom for touch screens. It
// writes only when the wanted layout differs from the present one, so it can run every frame
// without touching a settled node.
void touch_layout(engine::HasRes<game::TouchScreen> touch,
                  Query<engine::ui::Node&, engine::ui::UiTransform&, With<WeaponBox>> boxes) {
    for (auto [node, transform] : boxes) {
        // The right offset doubles as the record of the current layout: spawn sets it to a length,
        // and only the touch layout makes it Auto. Giving it a length in the touch layout would
        // make the switch repeat on each run.
        const bool corner = node.get().right != engine::ui::Auto;
        if (touch && corner) {
            node->right = engine::ui::Auto;
            node->left = percent(50);
            node->bottom = px(8);
            // Left 50% puts the box's left edge on the middle of its parent; moving back by half
            // its own width centres it. In a parent 1280 px wide the 440 px box starts at 640 -
            // 220 = 420.
            transform->translation_x = percent(-50);
        } else if (!touch && !corner) {
            node->right = px(28);
            node->left = engine::ui::Auto;
            node->bottom = px(28);
            transform->translation_x = px(0);
            transform->translation_y = px(0);
        }
    }
}

void plugin(engine::App& app) {
    // The chain fixes the order: build, fill, then place. update takes ActorData as a required
    // resource, hence its run condition. touch_layout needs none of its own, because without a box
    // its loop has nothing to visit.
    app.add_systems(engine::Update,
                    engine::systems(engine::SystemConfigs(&spawn).run_if(widget_gate<WeaponBox>()),
                                    engine::SystemConfigs(&update).run_if(
                                        engine::resource_exists<actor::ActorData>()),
                                    &touch_layout)
                        .chain()
                        .in_set(WeaponSystems{})
                        .in_set(phase::MatchSystems{}));
}

}  // namespace vorl::hud::weapon
