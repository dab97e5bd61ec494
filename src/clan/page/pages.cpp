// The CLAN tab's two panels: the clan form with the record on the left, the ranking on the right.
// The builders spawn neutral content; the refresh fills it from the profile and the page state.
#include <algorithm>

#include "clan/page/page.hpp"
#include "engine/exit.hpp"
#include "engine/ui/text_plugin.hpp"
#include "menu/helpers.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::clan {

using namespace engine;
using engine::ui::AlignItems;
using engine::ui::Color;
using engine::ui::FlexDirection;
using engine::ui::FlexWrap;
using engine::ui::ImageMode;
using engine::ui::ImageNode;
using engine::ui::JustifyContent;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::px;

namespace {

// Compared with PageRoot::tab in build_page, so it must equal the number the menu gives this tab;
// otherwise the panels are not built.
constexpr std::uint8_t kClanTab = 4;

constexpr Color kInk = Color::srgb(0.914f, 0.906f, 0.886f);
constexpr Color kSoftInk = Color::srgb(0.839f, 0.843f, 0.855f);
constexpr Color kMuted = Color::srgb(0.545f, 0.561f, 0.592f);
constexpr Color kDim = Color::srgb(0.298f, 0.314f, 0.345f);
constexpr Color kAccent = Color::srgb(1.0f, 0.416f, 0.122f);
// Used for text on the accent colour: the player's own ranking row and the CREATE label.
constexpr Color kDark = Color::srgb(0.078f, 0.031f, 0.012f);
constexpr Color kAlert = Color::srgb(1.0f, 0.302f, 0.239f);
constexpr Color kCard = Color::srgb(0.114f, 0.125f, 0.145f);
constexpr Color kPanel = Color::srgb(0.086f, 0.094f, 0.11f, 0.94f);

// The toolkit's rounded frame of style 1 to 3 and a corner size, nine-sliced and tinted.
ImageNode frame(std::uint8_t style, std::uint8_t corner, Color tint) {
    // Styles 1 to 3 become slice shapes 0 to 2, so style 0 is not valid here. The border follows
    // from the corner, 18 giving 72, and the same corner must go to slice_image so that picture
    // and slicing agree.
    const float border = 4.0f * corner;
    return ui::sliced(ui::slice_image(static_cast<ui::SliceShape>(style - 1), corner), tint, border,
                      border);
}

// Sets only the gap between columns; a row that wraps must set row_gap itself, as the member grid
// does.
Node row(float gap) {
    Node n;
    n.flex_direction = FlexDirection::Row;
    n.column_gap = px(gap);
    return n;
}

Node column(float gap) {
    Node n;
    n.flex_direction = FlexDirection::Column;
    n.row_gap = px(gap);
    return n;
}

// With a zero basis the free width is shared without regard to content, so several growing
// siblings come out equally wide and a single one takes what the fixed ones leave.
Node growing(Node n) {
    n.flex_grow = 1.0f;
    n.flex_basis = px(0);
    return n;
}

// The last argument scales with the text size: 13 gives 1.82.
ui::TextBundle mono_label(std::string text, float size) {
    return menu::text_node(std::move(text), ui::FONT_MONO, size, kMuted, size * 0.14f);
}

ui::TextBundle tabular(std::string text, float size, Color colour) {
    ui::TextBundle t = menu::text_node(std::move(text), ui::FONT_MONO, size, colour);
    // Replacing the font discards the one text_node set, so the line height must be assigned after
    // this line or it would be lost.
    t.font = ui::font_tabular(size);
    t.font.line_height = engine::ui::LineHeight::relative(1.0f);
    return t;
}

// A text in a box of its own width.
ui::TextBundle boxed(ui::TextBundle t, float width) {
    // Fixed widths are what line the ranking's header up with its rows; see the 44 and 90 used in
    // both places.
    t.node.width = px(width);
    return t;
}

// A flat button with one text child.
void card_button(ChildBuilder& parent, float w, float h, std::uint8_t kind, std::uint8_t corner,
                 Act act, ui::TextBundle label) {
    // The action sits on the button and not on its label, because act() reads Interaction and Act
    // from the same entity.
    ui::spawn(parent, ui::card_node(w, h, kind, corner), act).with_children([&](ChildBuilder& b) {
        ui::spawn(b, label, ui::OnFill{});
    });
}

void panels(ChildBuilder& page, const ClanArt& art) {
    ui::PanelBundle left = ui::panel_node(900, AlignItems::Stretch);
    left.image = frame(2, 18, kPanel);
    ui::spawn(page, left).with_children([&](ChildBuilder& p) { create_page(p, art); });
    ui::PanelBundle right = ui::panel_node(956, AlignItems::Stretch);
    right.node.row_gap = px(6);
    right.image = frame(2, 18, kPanel);
    ui::spawn(page, right).with_children([&](ChildBuilder& p) { ranking_page(p); });
}

}  // namespace

// Spawns the blocks for both cases, with and without a clan, and marks them with Show. The value
// texts start empty and carry a Txt tag, by which the refresh finds them.
void create_page(ChildBuilder& panel, const ClanArt& art) {
    ui::spawn(panel, ui::section_header(1, "CLAN"));

    Node top = row(24);
    top.width = percent(100);
    panel.spawn(top).with_children([&](ChildBuilder& r) {
        Node card;
        card.padding = engine::ui::UiRect::all(px(12));
        // Keeps the picture card at full size when the row is tight; the column beside it gives
        // way instead.
        card.flex_shrink = 0.0f;
        r.spawn(card, frame(2, 18, kCard)).with_children([&](ChildBuilder& c) {
            // Starts with the first entry of each list, which matches the initial choice of 0 in
            // Ui. An empty list gives id 0.
            const std::uint32_t emblem = art.emblems.empty() ? 0 : art.emblems.front().id;
            const std::uint32_t background =
                art.backgrounds.empty() ? 0 : art.backgrounds.front().id;
            ui::spawn(c, emblem_bundle(art, emblem, background, 216), Preview{});
        });
        r.spawn(growing(column(10))).with_children([&](ChildBuilder& c) {
            Node box = column(2);
            box.width = percent(100);
            box.height = px(72);
            box.padding.left = box.padding.right = px(18);
            box.justify_content = JustifyContent::Center;
            // The whole box is the button. Act::NameBox is what a press does, while the NameBox
            // component is the marker by which the refresh finds this frame.
            c.spawn(engine::ui::Button{}, box, frame(1, 10, kCard), Act{Act::NameBox, 0}, NameBox{})
                .with_children([&](ChildBuilder& b) {
                    ui::spawn(b, mono_label("Clan name", 13));
                    ui::spawn(b, menu::text_node("", ui::FONT_DISPLAY, 34, kInk, 0.68f),
                              Txt{Txt::Name});
                });
            picker_row(c, "Emblem", Txt::EmblemName, Pos::Emblem, Act::Emblem,
                       static_cast<std::uint32_t>(art.emblems.size()));
            picker_row(c, "Background", Txt::BackgroundName, Pos::Background, Act::Background,
                       static_cast<std::uint32_t>(art.backgrounds.size()));
        });
    });

    panel.spawn(column(14), Show{Show::WithoutClan}).with_children([&](ChildBuilder& b) {
        // The figures are written out by hand and must follow kCreateLevel, kCreatePrice,
        // kFoundingMembers and the length limit in name_is_valid. The refusal texts in create_clan
        // repeat the level and the price.
        ui::TextBundle help = menu::text_node(
            "Clan creation requires level 10 or higher and 20,000 BT, a unique name of up to 12 "
            "characters and 4 founding members (bots join for you). Click the name box and type.",
            ui::FONT_DEFAULT, 16, kMuted);
        help.node.width = percent(100);
        ui::spawn(b, help);
        // Built by hand because card_button has no way to add the Primary component.
        ui::spawn(b, ui::card_node(260, 56, 0, 14), Act{Act::Create, 0}, ui::Primary{})
            .with_children([&](ChildBuilder& l) {
                ui::spawn(l, menu::text_node("CREATE", ui::FONT_DISPLAY, 24, kDark, 0.96f),
                          ui::OnFill{});
            });
    });

    panel.spawn(row(8), Show{Show::WithClan}).with_children([&](ChildBuilder& b) {
        // RECRUIT and KICK are the labels of the AddMember and RemoveMember actions. These buttons
        // ignore the step, hence the 0 below.
        const std::pair<const char*, Act::Kind> buttons[] = {{"RENAME", Act::Rename},
                                                             {"RECRUIT", Act::AddMember},
                                                             {"KICK", Act::RemoveMember},
                                                             {"LEAVE", Act::Leave}};
        for (const auto& [text, kind] : buttons)
            card_button(b, 150, 44, 2, 8, Act{kind, 0},
                        menu::text_node(text, ui::FONT_BOLD, 16, kSoftInk, 0.96f));
    });

    // Stands outside the Show blocks, because refusals occur both with and without a clan.
    ui::spawn(panel, menu::text_node("", ui::FONT_DEFAULT, 15, kAlert), Txt{Txt::Status});

    panel.spawn(column(10), Show{Show::WithClan}).with_children([&](ChildBuilder& b) {
        Node cards = row(8);
        cards.width = percent(100);
        b.spawn(cards).with_children([&](ChildBuilder& r) {
            stat_card(r, "Wins", Txt::Wins);
            stat_card(r, "Losses", Txt::Losses);
            stat_card(r, "Points", Txt::Points);
            stat_card(r, "Ranking", Txt::Ranking);
        });
        ui::spawn(b, mono_label("Members", 13));
        Node grid = row(8);
        // Fits two member rows of 420 and the gap of 8, together 848; a third would need 1276, so
        // it wraps. The player and eleven mates thus fill six lines.
        grid.width = px(856);
        grid.flex_wrap = FlexWrap::Wrap;
        grid.row_gap = px(6);
        // Left empty for member_rows, whose count changes with the clan.
        b.spawn(grid, Members{});
    });
}

// `txt`, `pos` and `step` must all name the same picture, emblem or background: they tag the value
// text, tag the bar and choose what the arrows change. Nothing here checks that they agree.
void picker_row(ChildBuilder& parent, std::string label, Txt::Kind txt, Pos::Kind pos,
                Act::Kind step, std::uint32_t count) {
    Node line = row(8);
    line.width = percent(100);
    line.padding = engine::ui::UiRect::all(px(10));
    line.align_items = AlignItems::Center;
    parent.spawn(line, frame(1, 8, kCard)).with_children([&](ChildBuilder& r) {
        // A step of -1 on the first entry leads to the last, since choose_picture wraps the
        // choice; neither arrow needs an end state.
        card_button(r, 44, 44, 2, 8, Act{step, -1},
                    menu::text_node("\u2039", ui::FONT_BOLD, 22, kSoftInk, 1.32f));
        // Takes the width left between the two 44 wide arrow buttons.
        Node middle = growing(column(8));
        middle.padding.left = middle.padding.right = px(8);
        r.spawn(middle).with_children([&](ChildBuilder& m) {
            Node ends = row(0);
            ends.width = percent(100);
            ends.justify_content = JustifyContent::SpaceBetween;
            ends.align_items = AlignItems::Baseline;
            m.spawn(ends).with_children([&](ChildBuilder& e) {
                ui::spawn(e, mono_label(std::move(label), 13));
                ui::spawn(e, menu::text_node("", ui::FONT_BOLD, 19, kInk), Txt{txt});
            });
            Node bar = row(2);
            bar.width = percent(100);
            bar.height = px(6);
            // One segment per catalogue entry. Pos goes on the same node as the segments, because
            // the refresh asks for both on one entity.
            ui::spawn(m, ui::segs(count, 0, bar), Pos{pos});
        });
        card_button(r, 44, 44, 2, 8, Act{step, 1},
                    menu::text_node("\u203a", ui::FONT_BOLD, 22, kSoftInk, 1.32f));
    });
}

void stat_card(ChildBuilder& parent, std::string label, Txt::Kind txt) {
    // Growing cards make the four in the record row equally wide, whatever their labels and
    // values.
    Node card = growing(column(4));
    card.padding.left = card.padding.right = px(16);
    card.padding.top = card.padding.bottom = px(10);
    parent.spawn(card, frame(1, 10, kCard)).with_children([&](ChildBuilder& c) {
        ui::spawn(c, mono_label(std::move(label), 12));
        ui::spawn(c, tabular("", 28, kInk), Txt{txt});
    });
}

void ranking_page(ChildBuilder& panel) {
    ui::spawn(panel, ui::section_header(2, "RANKING"));
    Node header = row(12);
    // The padding of 14, the gap of 12 and the widths 44 and 90 repeat those of ranking_rows;
    // change them in both places or the labels drift off their columns.
    header.width = percent(100);
    header.padding.left = header.padding.right = px(14);
    panel.spawn(header).with_children([&](ChildBuilder& h) {
        ui::spawn(h, boxed(mono_label("Rank", 12), 44));
        ui::TextBundle clan = mono_label("Clan", 12);
        clan.node = growing(clan.node);
        ui::spawn(h, clan);
        ui::spawn(h, boxed(mono_label("Points", 12), 90),
                  engine::ui::TextLayout{engine::ui::Justify::Right});
    });
    // Starts without rows. A newly added Table is also how the refresh notices that a page was
    // built anew and needs filling.
    panel.spawn(column(4), Table{});
}

void member_rows(ChildBuilder& grid, const profile::Profile& profile,
                 const std::optional<ClanRecord>& clan) {
    const auto one = [&](const std::string& name, const char* role) {
        Node line = row(12);
        line.width = px(420);
        line.height = px(36);
        line.padding.left = line.padding.right = px(14);
        line.align_items = AlignItems::Center;
        grid.spawn(line, frame(1, 8, kCard)).with_children([&](ChildBuilder& r) {
            // Compared as a string_view to test the text itself; comparing the two char pointers
            // would test addresses.
            const bool leader = std::string_view(role) == "LEADER";
            ui::spawn(
                r, boxed(menu::text_node(role, ui::FONT_MONO, 12, leader ? kAccent : kMuted, 1.68f),
                         74));
            ui::spawn(r, menu::text_node(name, ui::FONT_SEMIBOLD, 17, kSoftInk));
        });
    };
    // The player is not in the record's member list, so this row is added here, and it appears
    // even without a clan.
    one(profile.name, "LEADER");
    if (!clan) return;
    // The role follows from the position alone: the first mate is the officer. Were that entry
    // removed from the list, the next one would take the role.
    for (std::size_t i = 0; i < clan->members.size(); ++i)
        one(clan->members[i], i == 0 ? "OFFICER" : "MEMBER");
}

// Only appends, in the order given: it neither sorts nor clears `table`, so rows from an earlier
// drawing must be gone before the call.
void ranking_rows(ChildBuilder& table, const std::vector<RankRow>& rows, const ClanArt& art) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RankRow& r = rows[i];
        Node line = row(12);
        line.width = percent(100);
        line.height = px(42);
        line.padding.left = line.padding.right = px(14);
        line.align_items = AlignItems::Center;
        const Color text = r.own ? kDark : kInk;
        table.spawn(line, frame(1, 8, r.own ? kAccent : kCard)).with_children([&](ChildBuilder& b) {
            // The rank is the position plus one, so clans with equal points still get different
            // numbers.
            ui::spawn(b, boxed(tabular(ui::two_digits(static_cast<std::uint32_t>(i + 1)), 18,
                                       r.own ? kDark : kDim),
                               44));
            ui::spawn(b, emblem_bundle(art, r.emblem, r.background, 28));
            ui::TextBundle name = menu::text_node(r.name, ui::FONT_BOLD, 18, text);
            name.node = growing(name.node);
            ui::spawn(b, name);
            ui::spawn(b, boxed(tabular(std::to_string(r.points), 18, text), 90),
                      engine::ui::TextLayout{engine::ui::Justify::Right});
        });
    }
}

std::vector<RankRow> rival_rows(const ClanArt& art) {
    std::vector<RankRow> out;
    for (const Rival& r : art.rivals)
        out.push_back({r.name, r.points, r.emblem, r.background, false});
    return out;
}

std::vector<RankRow> ranking(const ClanArt& art, const std::optional<ClanRecord>& clan) {
    std::vector<RankRow> rows = rival_rows(art);
    if (clan) rows.push_back({clan->name, clan->points, clan->emblem, clan->background, true});
    // The sort must be stable to keep equal rivals in list order. With the player at 1000 and
    // rivals A 1200, B 1000 and C 1000, the result is A, the player, B, C.
    std::stable_sort(rows.begin(), rows.end(), [](const RankRow& a, const RankRow& b) {
        if (a.points != b.points) return a.points > b.points;
        // Yields false for two rivals with equal points, as a strict ordering requires; returning
        // true both ways round would break the sort.
        return a.own && !b.own;
    });
    return rows;
}

void build_page(Commands commands, Res<phase::Mount> mount, ResMut<Assets<image::Image>> images,
                Query<Entity, const menu::PageRoot&> roots, MessageWriter<AppExit> exit) {
    auto art = load_art(mount->index, images.get_mut());
    // On a failure no panel is built and no ClanArt resource is inserted; the exit request and the
    // error text are all that remain.
    if (!art) {
        fatal(exit, 1, "clan", "clan data: ", art.error().text);
        return;
    }
    for (auto [e, root] : roots) {
        if (root.tab != kClanTab) continue;
        const ClanArt& loaded = *art;
        commands.entity(e).with_children([&](ChildBuilder& page) { panels(page, loaded); });
    }
    // Must stay after the loop: the panels are built from a reference to this same object, which
    // the move empties. From here on act() and the refresh read the art as a resource.
    commands.insert_resource(std::move(*art));
}

}  // namespace vorl::clan
