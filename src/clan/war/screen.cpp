// The clan war on the match screen: both clans' pictures and names over the top of the screen,
// and the strip of their scores above the score board. Each is built once per match.
#include "clan/war/war.hpp"
#include "engine/ui/style.hpp"
#include "ui/assets.hpp"

namespace vorl::clan {

using namespace engine;
using engine::ui::AlignItems;
using engine::ui::FlexDirection;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::PositionType;
using engine::ui::px;

namespace {

constexpr glm::vec4 kInk{0.914f, 0.906f, 0.886f, 1.0f};

// Chakra Petch Bold 18 in ink with a soft shadow.
void name_text(ChildBuilder& parent, std::string text, std::optional<Points> points) {
    engine::ui::TextFont font;
    font.font = ::vorl::ui::FONT_BOLD;
    font.font_size = 18;
    font.line_height = engine::ui::LineHeight::relative(1.0f);
    const engine::ui::TextShadow shadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}};
    EntityCommands e = parent.spawn(Node{}, engine::ui::Text{std::move(text)}, font,
                                    engine::ui::TextColor{kInk}, shadow);
    // The Points marker is what the strip system looks for when it rewrites scores. Names passed
    // without it, as in the overlay, stay as they were built.
    if (points) e.insert(*points);
}

// The emblem is spawned as a child of the background's entity, so it is placed and sized by that
// node.
void picture(ChildBuilder& parent, const ClanArt& art, const Side& side, float size) {
    const EmblemBundle b = emblem_bundle(art, side.emblem, side.background, size);
    parent.spawn(b.node, b.background).with_children([&](ChildBuilder& c) { b.children(c); });
}

// Any value other than 0 means the second side, so the index stays within the two sides.
const Side& side_of(const ClanWar& war, std::uint64_t side) {
    return war.sides[side == 0 ? 0 : 1];
}

}  // namespace

void overlay_side(ChildBuilder& parent, const ClanWar& war, const ClanArt& art,
                  std::uint64_t side) {
    const Side& s = side_of(war, side);
    Node column;
    column.position_type = PositionType::Absolute;
    column.left = percent(50);
    // The margin counts from the middle of the screen. With a width of 120, side 0 covers -370 to
    // -250 and side 1 covers 250 to 370: the columns mirror each other and leave 500 pixels free
    // between them.
    column.margin.left = px(side == 0 ? -370.0f : 250.0f);
    column.top = px(4);
    column.width = px(120);
    column.flex_direction = FlexDirection::Column;
    // Each side's picture and name line up on the edge nearer the middle. Changing one alignment
    // alone breaks the symmetry.
    column.align_items = side == 0 ? AlignItems::End : AlignItems::Start;
    parent.spawn(column).with_children([&](ChildBuilder& c) {
        picture(c, art, s, 48);
        name_text(c, s.name, std::nullopt);
    });
}

void strip_side(ChildBuilder& parent, const ClanWar& war, const ClanArt& art, std::uint64_t side) {
    const Side& s = side_of(war, side);
    Node row;
    row.flex_direction = FlexDirection::Row;
    row.column_gap = px(8);
    row.align_items = AlignItems::Center;
    parent.spawn(row).with_children([&](ChildBuilder& r) {
        picture(r, art, s, 32);
        // This has the same form as the text that the strip system writes before the settlement:
        // name, two spaces, points. Keep both in step, or the text is rewritten right after it is
        // built.
        name_text(r, s.name + "  " + std::to_string(s.points), Points{side});
    });
}

void build_strip(ChildBuilder& parent, const ClanWar& war, const ClanArt& art) {
    Node row;
    row.position_type = PositionType::Absolute;
    row.right = px(0);
    // The negative offset lifts the row above the top edge of its parent, and the absolute
    // position keeps it out of the parent's own layout.
    row.top = px(-44);
    row.flex_direction = FlexDirection::Row;
    row.column_gap = px(24);
    // The Strip marker makes the attach system's run condition fail from then on, so no second
    // strip is added while this one exists.
    parent.spawn(row, Strip{}).with_children([&](ChildBuilder& r) {
        strip_side(r, war, art, 0);
        strip_side(r, war, art, 1);
    });
}

void overlay(Commands commands, Res<ClanWar> war, Res<ClanArt> art,
             Query<Entity, With<render::Camera3d>> cameras) {
    auto camera = cameras.single();
    // Without a camera nothing is spawned, so no Overlay exists and the run condition lets the
    // system try again in a later frame.
    if (!camera) return;
    Node root;
    root.position_type = PositionType::Absolute;
    root.width = percent(100);
    root.height = percent(100);
    const ClanWar& w = war.get();
    const ClanArt& a = art.get();
    commands
        .spawn(Overlay{}, engine::ui::UiTargetCamera{*camera}, engine::ui::GlobalZIndex{5}, root)
        .with_children([&](ChildBuilder& b) {
            overlay_side(b, w, a, 0);
            overlay_side(b, w, a, 1);
        });
}

// Waits for the score board in the same way: while there is none it returns without a trace and is
// tried again. The strip becomes a child of the board, which its offsets are measured from.
void attach(Commands commands, Res<ClanWar> war, Res<ClanArt> art,
            Query<Entity, With<hud::panels::BoardRoot>> boards) {
    auto board = boards.single();
    if (!board) return;
    const ClanWar& w = war.get();
    const ClanArt& a = art.get();
    commands.entity(*board).with_children([&](ChildBuilder& b) { build_strip(b, w, a); });
}

}  // namespace vorl::clan
