// The class selection screen, the reward panel and the minimap.
#include <cmath>

#include "blitz/ui/ui.hpp"
#include "phase/phase.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"
#include "ui/ui.hpp"
#include "util/text.hpp"

namespace vorl::blitz::ui {

namespace eui = engine::ui;
namespace tk = vorl::ui;

namespace {

// Both calls pass a border four times the corner (56 for 14, 40 for 10), which the corner scale of
// 0.25 brings back to 14 and 10. Change corner and border together.
eui::ImageNode frame(std::uint8_t corner, tk::SliceShape shape, eui::Color tint, float border) {
    eui::ImageNode im;
    im.image = tk::slice_image(shape, corner);
    im.color = tint;
    im.mode = eui::ImageMode::Sliced;
    im.slicer.left = im.slicer.right = im.slicer.top = im.slicer.bottom = border;
    im.slicer.max_corner_scale = 0.25f;
    return im;
}

// Replaces each placeholder, from its opening to its closing brace, by the next value. Whatever
// stands between the braces is ignored: "{:.0}" formats nothing, so callers pass numbers already
// formatted. "+{:.0}% damage" with "15" becomes "+15% damage". Each opening brace in a template
// needs its closing one.
std::string fill_all(std::string templ, const std::vector<std::string>& values) {
    std::size_t at = 0;
    for (const std::string& v : values) {
        at = templ.find("{", at);
        // Surplus values are dropped; placeholders without a value stay in the text.
        if (at == std::string::npos) break;
        const std::size_t end = templ.find('}', at);
        templ.replace(at, end - at + 1, v);
        // Continues behind the inserted text, so a brace inside a value is not taken for a
        // placeholder.
        at += v.size();
    }
    return templ;
}

constexpr eui::Color kAccent = eui::Color::srgb(1.0f, 0.416f, 0.122f);
constexpr eui::Color kLight = eui::Color::srgb(0.914f, 0.906f, 0.886f);
constexpr eui::Color kDim = eui::Color::srgb(0.545f, 0.561f, 0.592f);
constexpr eui::Color kCardText = eui::Color::srgb(0.839f, 0.843f, 0.855f);
// On the minimap green marks the player's own team and red the other side; on the reward panel
// they mark a victory and a refused reward.
constexpr eui::Color kGreen = eui::Color::srgb(0.608f, 0.89f, 0.235f);
constexpr eui::Color kRed = eui::Color::srgb(1.0f, 0.302f, 0.239f);

// Builds the whole screen under one SelectRoot entity. select_ui uses that entity both to see that
// the screen exists and to remove it. What changes later is limited to the Countdown text and the
// Chosen marker on the cards; the other contents are fixed at this moment.
void build_select(Commands& commands, Entity camera, const Blitz& b,
                  const actor::ActorData& actors) {
    eui::Node root;
    root.position_type = eui::PositionType::Absolute;
    root.width = eui::percent(100);
    root.height = eui::percent(100);
    root.flex_direction = eui::FlexDirection::Column;
    root.align_items = eui::AlignItems::Center;
    root.justify_content = eui::JustifyContent::Center;
    root.row_gap = eui::px(18);
    commands
        .spawn(SelectRoot{}, eui::UiTargetCamera{camera}, root,
               eui::BackgroundColor{eui::Color::srgb(0, 0, 0, 0.6f)}, eui::GlobalZIndex{6})
        .with_children([&](engine::ChildBuilder& r) {
            tk::spawn(r, tk::wide_node());
            auto title = tk::text_node("BLITZKRIEG", tk::FONT_DISPLAY, 110, kLight, 2.2f);
            tk::spawn(r, title, eui::TextShadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}});
            tk::spawn(r, tk::panel_node(1760, eui::AlignItems::Stretch))
                .with_children([&](engine::ChildBuilder& panel) {
                    tk::spawn(panel, tk::section_header(1, "Select your class"))
                        .with_children([&](engine::ChildBuilder& header) {
                            auto font = tk::font_tabular(20);
                            // Starts empty; select_ui writes the remaining time once it finds the
                            // finished screen.
                            header.spawn(
                                Countdown{}, eui::Node{}, eui::Text{""}, font,
                                eui::TextColor{{kAccent.r, kAccent.g, kAccent.b, kAccent.a}});
                        });
                    eui::Node row;
                    row.flex_direction = eui::FlexDirection::Row;
                    row.column_gap = eui::px(12);
                    panel.spawn(row).with_children([&](engine::ChildBuilder& cards) {
                        // Nine cards of 180 and eight gaps of 12 take 1716 of the panel's 1760,
                        // leaving 44 for its edges. A wider card or another class needs these
                        // sizes worked out again.
                        for (std::size_t c = 0; c < CLASS_COUNT; ++c) {
                            eui::Node node;
                            node.width = eui::px(180);
                            node.height = eui::px(370);
                            node.padding = eui::UiRect::all(eui::px(14));
                            node.flex_direction = eui::FlexDirection::Column;
                            node.row_gap = eui::px(10);
                            // Card carries the class index, which select_ui stores as the pick
                            // when the card is pressed. The label below shows the index plus one,
                            // so class 0 reads 01.
                            cards
                                .spawn(eui::Button{}, Card{c}, tk::Flat{}, eui::UiTransform{}, node,
                                       frame(14, tk::SliceShape::TwoCorners,
                                             eui::Color::srgb(0.133f, 0.145f, 0.169f), 56))
                                .with_children([&](engine::ChildBuilder& card) {
                                    tk::spawn(card,
                                              tk::text_node(
                                                  tk::two_digits(static_cast<std::uint32_t>(c + 1)),
                                                  tk::FONT_MONO, 14, kCardText));
                                    tk::spawn(card, tk::text_node(
                                                        util::upper_case(CLASS_NAMES[c].display),
                                                        tk::FONT_DISPLAY, 30, kCardText));
                                    eui::Node icons;
                                    icons.flex_direction = eui::FlexDirection::Row;
                                    icons.column_gap = eui::px(6);
                                    card.spawn(icons).with_children([&](engine::ChildBuilder& row) {
                                        // The class data may hold fewer entries than CLASS_COUNT.
                                        // A card beyond its end keeps an empty icon row, while its
                                        // names and perks still appear.
                                        for (std::size_t k = 0; k < 2 && c < b.classes.size();
                                             ++k) {
                                            const ClassItem& item = b.classes[c].items[k];
                                            eui::Node cell;
                                            cell.width = eui::px(48);
                                            cell.height = eui::px(48);
                                            cell.border = eui::UiRect::all(eui::px(1));
                                            eui::ImageNode image;
                                            image.image = item.icon;
                                            image.rect = item.icon_rect;
                                            row.spawn(cell, image,
                                                      eui::BorderColor::all(
                                                          eui::Color::srgb(1, 1, 1, 0.07f)));
                                        }
                                    });
                                    tk::spawn(card,
                                              tk::text_node(perk_text(b.table, c),
                                                            tk::FONT_SEMIBOLD, 15, kCardText));
                                    std::array<std::string, 2> names;
                                    for (std::size_t k = 0; k < 2; ++k) {
                                        // The lookup can give no item, or an item without a
                                        // display name. Both show "-", so the text keeps its two
                                        // lines.
                                        const actor::ItemDef* d =
                                            actors.catalogue.item(b.class_items[c][k]);
                                        names[k] = d && d->display_name ? *d->display_name : "-";
                                    }
                                    tk::spawn(card, tk::text_node(names[0] + "\n" + names[1],
                                                                  tk::FONT_BOLD, 15, kCardText));
                                    // True for the last three classes of CLASS_NAMES, whose book
                                    // name is empty.
                                    if (CLASS_NAMES[c].book.empty())
                                        tk::spawn(card,
                                                  tk::text_node("NO CLASS BOOK", tk::FONT_SEMIBOLD,
                                                                14, kCardText));
                                });
                        }
                    });
                    tk::spawn(panel,
                              tk::text_node("1-9 / arrows / click to choose, enter or space to "
                                            "confirm",
                                            tk::FONT_MONO, 14, kDim, 1.96f));
                });
        });
}

}  // namespace

// The case numbers are indices into CLASS_NAMES, so reordering that table means reordering these
// cases too. A setting absent from the class's row comes back as 0 and is shown as such, for
// example "+0 shotgun magazines". The setting names must match the attribute names in the table
// letter by letter, odd spellings included.
std::string perk_text(const Table& t, std::size_t cls) {
    // The scale turns stored values into shown ones: 100 makes a ratio of 0.15 into 15 percent.
    // The placeholders with percent signs expect a value scaled this way.
    const auto v = [&](const char* name, float scale = 1.0f) {
        return class_setting(t, cls, name) * scale;
    };
    switch (cls) {
        case 0:
            return fill_all("+{} melee attack power\n+{} AP and HP",
                            {shortest(v("enhanceMeleeDPS")), shortest(v("addMaxApHp"))});
        case 1:
            return fill_all(
                "+{} shotgun magazines\n+{:.0}% shotgun damage",
                {shortest(v("addShotgunMagazine")), fixed0(v("enhanceShotgunDamage", 100))});
        case 2:
            return fill_all("{} fire damage per second\nfor {} s on every hit\n-{} attack power",
                            {shortest(v("enchantFireDamage")), shortest(v("fireDamageDuration")),
                             shortest(v("reduceDPS"))});
        case 3:
            // CLASS_TABLE numbers are kept as they were read, unlike the zone distances, which are
            // converted on reading. So the conversion to metres happens here: 1500 is shown as 15.
            return fill_all(
                "Allies within {} m take\n{:.0}% less damage",
                {shortest(v("distance", 0.01f)), fixed0(v("reduceDamageRatioForMyTeam", 100))});
        case 4:
            return fill_all("+{:.0}% damage", {fixed0(v("enhanceDamageRatio", 100))});
        case 5:
            return fill_all("+{:.0}% damage to buildings",
                            {fixed0(v("enhanceDamageRatioAtBuilding", 100))});
        case 6:
            return fill_all("+{:.0}% honor from\nevery gain", {fixed0(v("aquirHonorRatio", 100))});
        case 7:
            return fill_all("{} fire damage per second\nfor {} s on every hit\n+{:.0}% bullets",
                            {shortest(v("enchantFireDamage")), shortest(v("fireDamageDuration")),
                             fixed0(v("addMagazineRatio", 100))});
        // Index 8, the Trickster. The index must be below CLASS_COUNT, as class_setting requires.
        default:
            return fill_all(
                "Radar heals {:.0}% AP/HP\nand {:.0}% ammo; barricade\ncuts damage {:.0}%",
                {fixed0(v("recoveryApHpRatio", 100)), fixed0(v("recoveryMagazineRatio", 100)),
                 fixed0(v("reduceDamageRatio", 100))});
    }
}

// Rounds up, so the text changes to 0 only when the time is really over: 0.2 seconds still reads
// "1S LEFT". Negative times and NaN read "0S LEFT".
std::string countdown_text(float seconds) {
    const float up = std::ceil(seconds);
    std::uint32_t n = 0;
    // As a float this constant rounds to 2^32, so every value that gets past the test fits the
    // cast below.
    if (up >= 4294967295.0f)
        n = 4294967295u;
    else if (up > 0.0f)
        n = static_cast<std::uint32_t>(up);
    return std::to_string(n) + "S LEFT";
}

// Each run takes one of three paths: remove the screen in phase 2, build it if there is none, or
// update the existing one. After building it returns, because spawned entities come through
// deferred commands and the cards are not in the query yet.
void select_ui(Commands commands, ResMut<Blitz> blitz, Res<actor::ActorData> actors,
               Query<Entity, With<engine::render::Camera3d>> cameras,
               Query<Entity, With<SelectRoot>> roots,
               Query<Entity, const Card&, const eui::Interaction&, Has<tk::Chosen>> cards,
               Query<eui::Text&, With<Countdown>> countdowns, MessageWriter<tk::UiSound> sounds) {
    if (blitz.get().class_phase == 2) {
        for (Entity e : roots) commands.entity(e).despawn();
        return;
    }
    if (roots.empty()) {
        // Without exactly one 3D camera nothing is built, and the next run tries again.
        if (auto camera = cameras.single()) build_select(commands, *camera, blitz.get(), *actors);
        return;
    }
    // The root was built in an earlier frame, so the screen has been drawn.
    if (!blitz.get().class_screen_drawn) blitz.get_mut().class_screen_drawn = true;
    // Read once before the loop. A press in this run changes the stored pick but not this copy, so
    // the Chosen marker moves to the new card on the next run.
    const std::uint64_t picked = blitz.get().picked_class;
    for (auto [e, card, interaction, chosen] : cards) {
        if (interaction == eui::Interaction::Pressed && blitz.get().class_phase != 2) {
            Blitz& b = blitz.get_mut();
            b.picked_class = card.index;
            b.class_phase = 1;
            sounds.write(tk::UiSound{"match_accept"});
        }
        // The marker is inserted or removed only on cards where it is wrong, so a run without a
        // new pick issues no commands.
        if (card.index == picked && !chosen) commands.entity(e).insert(tk::Chosen{});
        if (card.index != picked && chosen) commands.entity(e).remove<tk::Chosen>();
    }
    const std::string text = countdown_text(blitz.get().class_timer);
    for (auto t : countdowns)
        if (t.get().text != text) t->text = text;
}

void reward_ui(Commands commands, Res<Blitz> blitz,
               Query<Entity, With<engine::render::Camera3d>> cameras,
               Query<Entity, With<RewardRoot>> roots, MessageWriter<tk::UiSound> sounds) {
    // An existing RewardRoot ends the run here, so the panel is built once and its sound is played
    // once. The camera is checked before the sound for the same reason: runs that cannot build yet
    // stay silent.
    if (!blitz->result || !roots.empty()) return;
    auto camera = cameras.single();
    if (!camera) return;
    sounds.write(tk::UiSound{"if_score_get"});
    const Outcome& o = *blitz->result;
    struct Row {
        std::string value, label;
        eui::Color color;
    };
    std::vector<Row> rows;
    // With a note there are no reward rows; the panel shows the note as the reason instead.
    if (!o.note) {
        if (o.mvp) {
            // Only the experience part of the bonus is shown, taken from the winner's or the
            // loser's set. A ratio of 0.2 reads "+20%".
            const float ratio =
                o.victory ? blitz->table.win_mvp_bonus.exp : blitz->table.lose_mvp_bonus.exp;
            rows.push_back({"+" + fixed0(ratio * 100.0f) + "%", "MVP bonus", kAccent});
        }
        rows.push_back({"+" + std::to_string(o.xp), "XP", kLight});
        rows.push_back(
            {"+" + std::to_string(o.bounty), "Bounty", eui::Color::srgb(1.0f, 0.702f, 0.278f)});
        rows.push_back({"+" + std::to_string(o.medals), "Medals", kLight});
    }
    eui::Node root;
    root.position_type = eui::PositionType::Absolute;
    // The right edge starts at the middle of the screen and the margin moves it 474 further left.
    // On a screen 1920 wide, the panel of 380 then reaches from 106 to 486.
    root.right = eui::percent(50);
    root.top = eui::px(230);
    root.margin.right = eui::px(474);
    commands.spawn(RewardRoot{}, eui::UiTargetCamera{*camera}, root, eui::GlobalZIndex{11})
        .with_children([&](engine::ChildBuilder& r) {
            tk::spawn(r, tk::panel_node(380, eui::AlignItems::Stretch))
                .with_children([&](engine::ChildBuilder& p) {
                    tk::spawn(p, tk::section_header(1, "Reward"));
                    tk::spawn(p, tk::text_node(o.victory ? "VICTORY" : "NO VICTORY",
                                               tk::FONT_DISPLAY, 48, o.victory ? kGreen : kDim));
                    tk::spawn(p, tk::text_node(util::upper_case(std::to_string(o.minutes) + " min"),
                                               tk::FONT_MONO, 16, kDim, 2.24f));
                    if (o.note)
                        tk::spawn(p, tk::text_node("NO REWARD: " + util::upper_case(*o.note),
                                                   tk::FONT_SEMIBOLD, 18, kRed));
                    for (const Row& row : rows) {
                        eui::Node n;
                        n.flex_direction = eui::FlexDirection::Row;
                        n.height = eui::px(48);
                        n.padding = eui::UiRect{eui::px(14), eui::px(14), eui::px(0), eui::px(0)};
                        n.align_items = eui::AlignItems::Center;
                        n.justify_content = eui::JustifyContent::SpaceBetween;
                        p.spawn(n, frame(10, tk::SliceShape::TwoCorners,
                                         eui::Color::srgb(0.114f, 0.125f, 0.145f), 40))
                            .with_children([&](engine::ChildBuilder& line) {
                                tk::spawn(line, tk::text_node(util::upper_case(row.label),
                                                              tk::FONT_MONO, 16, kDim, 2.24f));
                                // The node is made first and its font replaced after, so the
                                // amounts use the tabular font at the same size of 26.
                                auto value = tk::text_node(row.value, tk::FONT_MONO, 26, row.color);
                                value.font = tk::font_tabular(26);
                                tk::spawn(line, value);
                            });
                    }
                });
        });
}

// Maps a world position to the picture, which is 260 wide with its height in proportion. The
// bounds are low x, low z, high x, high z. The x axis is mirrored: the high x is the left edge.
// With bounds {-100, -50, 100, 50} the picture is 130 high, and the point x = 50, z = 0 lands at
// (65, 65). Points outside the bounds are not clamped. Both extents must differ from zero, which
// minimap ensures by testing minimap_usable first.
glm::vec2 project(const std::array<float, 4>& bounds, float x, float z) {
    const float w = bounds[2] - bounds[0], h = bounds[3] - bounds[1];
    const float height = 260.0f * h / w;
    return {(bounds[2] - x) / w * 260.0f, (z - bounds[1]) / h * height};
}

void minimap(
    Commands commands, Res<Blitz> blitz, Res<Keys> keys,
    Query<Entity, With<engine::render::Camera3d>> cameras, Query<Entity, With<MiniRoot>> roots,
    Query<engine::Visibility&, With<MiniRoot>> visibility,
    Query<eui::Node&, eui::BackgroundColor&, eui::BorderRadius&, With<Dot>> dots,
    Query<const game::Team&, const Transform&, Has<game::Player>, With<Honor>> combatants,
    Query<const game::Npc&, const game::Team&, const GlobalTransform&, Without<game::Dead>> npcs) {
    // A picture without extent has no minimap at all.
    if (!blitz->minimap_usable) return;
    const std::array<float, 4>& bounds = blitz->map_bounds;
    // The same proportion as in project; if one changes, the other must follow, or the marks leave
    // their places on the picture.
    const float map_height = 260.0f * (bounds[3] - bounds[1]) / (bounds[2] - bounds[0]);
    auto root = roots.single();
    if (!root) {
        // No single root can also mean several roots. Then nothing is built or updated.
        if (!roots.empty()) return;
        auto camera = cameras.single();
        if (!camera) return;
        eui::Node node;
        node.position_type = eui::PositionType::Absolute;
        // Above the weapon box and its reload line, below the kill feed's four rows.
        node.right = eui::px(16);
        node.bottom = eui::px(180);
        node.width = eui::px(260);
        node.height = eui::px(map_height);
        node.border = eui::UiRect::all(eui::px(2));
        eui::ImageNode image;
        image.image = blitz->minimap_image.id().value;
        commands.spawn(MiniRoot{}, eui::UiTargetCamera{*camera}, node, image,
                       eui::BorderColor::all(kDim), eui::GlobalZIndex{3},
                       engine::Visibility::Inherited);
        // The root exists only as a deferred command at this point, so marks start with the next
        // run.
        return;
    }
    // Hides the root without ending the run: the marks keep being updated while hidden and are
    // current when the map comes back.
    if (keys->just_pressed(engine::KeyCode::KeyM))
        for (auto v : visibility)
            *v = v.get() == engine::Visibility::Hidden ? engine::Visibility::Inherited
                                                       : engine::Visibility::Hidden;
    std::optional<game::Team> own;
    for (auto [team, at, is_player] : combatants)
        if (is_player) {
            own = team;
            break;
        }
    // Without a player there is no own side to colour by. The existing dots keep their last state.
    if (!own) return;
    std::vector<Mark> marks;
    const auto team_colour = [&](game::Team t) { return t == *own ? kGreen : kRed; };
    for (auto [npc, team, at] : npcs) {
        // Buildings are squares, 14 for a radar and 8 for a barricade, and soldiers are round dots
        // of 4. Other kinds get no mark.
        float size = 0.0f;
        bool round = true;
        if (npc.kind == "radar") {
            size = 14.0f;
            round = false;
        } else if (npc.kind == "barricade") {
            size = 8.0f;
            round = false;
        } else if (is_soldier(npc.kind)) {
            size = 4.0f;
        } else {
            continue;
        }
        const glm::vec3 p = at.translation();
        marks.push_back({team_colour(team), project(bounds, p.x, p.z), size, round});
    }
    for (auto [team, at, is_player] : combatants)
        marks.push_back({is_player ? kAccent : team_colour(team),
                         project(bounds, at.translation.x, at.translation.z),
                         is_player ? 9.0f : 6.0f, true});
    // The dots form a pool matched to the marks by position, not by unit. With 10 dots, 12 marks
    // spawn two more, and 7 marks hide the last three, which wait for reuse. Since a dot may show
    // a different unit on each run, size, place, shape and colour are all set again.
    std::size_t i = 0;
    for (auto [node, background, radius] : dots) {
        if (i < marks.size()) {
            const Mark& m = marks[i];
            eui::Node n = node.get();
            n.display = eui::Display::Flex;
            n.position_type = eui::PositionType::Absolute;
            n.width = eui::px(m.size);
            n.height = eui::px(m.size);
            // Left and top are the corner of the box, so half the size is taken off to centre it:
            // a mark of 14 at 65 starts at 58.
            n.left = eui::px(m.at.x - m.size * 0.5f);
            n.top = eui::px(m.at.y - m.size * 0.5f);
            // Each component is compared before it is written, so a dot that stands still is not
            // marked changed.
            if (!(n == node.get())) *node = n;
            // A radius as large as the dot itself is more than the half needed for a circle; 0
            // leaves a square.
            const eui::BorderRadius r = eui::BorderRadius::all(eui::px(m.round ? m.size : 0.0f));
            if (!(r == radius.get())) *radius = r;
            if (!(background.get().color == m.color)) background->color = m.color;
        } else if (node.get().display != eui::Display::None) {
            // Hidden by display and tested first, so a dot already hidden is not written again.
            node->display = eui::Display::None;
        }
        ++i;
    }
    for (; i < marks.size(); ++i) {
        // A new dot has its colour but no size or place yet. The loop above gives it both on a
        // later run, once the query finds it.
        eui::Node n;
        n.position_type = eui::PositionType::Absolute;
        auto dot =
            commands.spawn(Dot{}, n, eui::BackgroundColor{marks[i].color}, eui::BorderRadius{});
        commands.entity(*root).add_child(dot.id());
    }
}

void register_screens(engine::App& app) {
    // The chain fixes the order: select_ui issues its Chosen changes before tk::hover runs, and
    // the minimap comes before the reward panel.
    app.add_systems(engine::Update, engine::systems(&select_ui, &tk::hover, &minimap, &reward_ui)
                                        .chain()
                                        .in_set(ScreenSystems{})
                                        .in_set(phase::MatchSystems{}));
}

}  // namespace vorl::blitz::ui
