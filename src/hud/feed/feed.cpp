// The kill feed: the box and the confirm container built once under the HUD root; each kill
// message adds a row and may refresh the confirm; the animation slides rows in, retires the
// oldest and the stale ones, and plays the confirm.
#include "hud/feed/feed.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "hud/core/core.hpp"
#include "hud/core/look.hpp"
#include "phase/phase.hpp"
#include "ui/assets.hpp"
#include "ui/builders.hpp"

namespace vorl::hud::feed {

using engine::ChildBuilder;
using engine::ui::Color;
using engine::ui::Node;
using engine::ui::percent;
using engine::ui::px;

namespace {

// kRed and kBlue mark a fighter's side; kKiller and kVictim are the neutral text colours used
// where no side colour applies. kTagRed belongs to the headshot and melee tags, not to a team.
constexpr Color kRed = Color::srgb(1.0f, 0.4f, 0.34f);
constexpr Color kBlue = Color::srgb(0.4f, 0.68f, 1.0f);
constexpr Color kKiller = Color::srgb(0.941f, 0.945f, 0.953f);
constexpr Color kVictim = Color::srgb(0.769f, 0.78f, 0.8f);
constexpr Color kTagRed = Color::srgb(1.0f, 0.353f, 0.29f);

// Gives nothing both for an entity without a team and for a team that is neither red nor blue, so
// each caller picks its own default through value_or.
std::optional<Color> team_color(std::optional<game::Team> team) {
    if (!team) return std::nullopt;
    if (team->kind == game::Team::Kind::Red) return kRed;
    if (team->kind == game::Team::Kind::Blue) return kBlue;
    return std::nullopt;
}

// The colour goes in twice: TextColor is what is drawn now, Fade keeps the full-strength value
// that fade_children scales from. Text spawned without the Fade would stay at full strength while
// the rest of its row fades.
void faded_text(ChildBuilder& b, std::string text, engine::ui::TextFont font, Color color,
                float spacing = 0.0f) {
    b.spawn(Node{}, engine::ui::Text{std::move(text)}, std::move(font),
            engine::ui::TextColor{color.rgba()}, engine::ui::LetterSpacing{spacing}, Fade{color});
}

// Falls back from the clan member's name to the plain name to "?". The clan branch needs the war,
// the art and the member query together, and a `who` that is a member; the emblem is spawned
// before the text so that it precedes the name.
void name_label(ChildBuilder& b, NameQuery& names, const ClanNames& clans, Entity who,
                Color color) {
    std::string text = "?";
    if (auto name = names.get(who)) text = (*name).value;
    if (clans.war && clans.art && clans.members) {
        if (auto member = clans.members->get(who)) {
            // The emblem keeps its own colours: it carries no Fade.
            const clan::Side& side = clans.war->sides[(*member).rival ? 1 : 0];
            ui::spawn(b, clan::emblem_bundle(*clans.art, side.emblem, side.background, 20));
            text = (*member).name;
        }
    }
    faded_text(b, std::move(text), face(ui::FONT_BOLD, 14), color);
}

// The plate is a child of the chip and not its background: ZIndex -1 puts it behind the label, and
// having its own Fade lets it fade along with the text.
void chip(ChildBuilder& b, const std::string& label) {
    Node n;
    n.padding = engine::ui::UiRect::axes(px(7), px(2));
    b.spawn(n).with_children([&](ChildBuilder& c) {
        const Color plate = srgb(kWarmWhite);
        ui::spawn(c, card_backdrop(plate, 0, 4), Fade{plate}, engine::ui::ZIndex{-1});
        faded_text(c, label, face(ui::FONT_MONO, 9), Color::srgb(0.043f, 0.047f, 0.055f), 0.72f);
    });
}

// Easing curve for the animations: cube(1 - t) falls fast from 1 and settles gently at 0 as t goes
// from 0 to 1.
float cube(float x) {
    return x * x * x;
}

}  // namespace

// ---- rules ------------------------------------------------------------------------------------

std::string weapon_label(std::optional<actor::WeaponKind> kind, bool self_kill) {
    // A weapon kind whose label is empty is treated like no weapon at all, so the chip always has
    // text: "FALL" for a self kill, "KILLED" otherwise.
    if (kind && !kind_label(*kind).empty()) return std::string(kind_label(*kind));
    return self_kill ? "FALL" : "KILLED";
}

// Gives nothing for an item id the catalogue does not hold and for an item that is not a weapon;
// weapon_label then supplies the generic text.
std::optional<actor::WeaponKind> kind_of(const actor::ActorData& data, std::uint32_t item) {
    const actor::ItemDef* def = data.catalogue.item(item);
    if (!def || !def->weapon) return std::nullopt;
    return def->weapon->kind;
}

// The order of the tests is the priority: the player's own kill, then the player's death, then
// everyone else. An own kill ignores team colours because its bright orange plate needs dark text.
// A self kill reaches the death colours, since add does not count it as a player kill.
RowColors row_colors(bool player_kill, bool player_death, std::optional<game::Team> killer,
                     std::optional<game::Team> victim) {
    if (player_kill) {
        const Color dark = srgb(kDarkText);
        return {Color::srgb(1.0f, 0.416f, 0.122f, 0.8f), dark, dark};
    }
    const Color killer_color = team_color(killer).value_or(kKiller);
    if (player_death)
        return {Color::srgb(0.588f, 0.07f, 0.047f, 0.75f), killer_color,
                Color::srgb(1.0f, 0.816f, 0.784f)};
    return {Color::srgb(0.02f, 0.025f, 0.03f, 0.6f), killer_color,
            team_color(victim).value_or(kVictim)};
}

// ---- builders ---------------------------------------------------------------------------------

void build_row(engine::EntityCommands& row, const RowColors& colors, NameQuery& names,
               const ClanNames& clans, bool self_kill, const game::Killed& kill,
               const std::string& label) {
    // Child order is reading order: killer, weapon chip, headshot tag, victim. A self kill leaves
    // the killer out, so the name appears once, in the victim's place.
    row.with_children([&](ChildBuilder& b) {
        ui::spawn(b, card_backdrop(colors.plate, 1, 8), Fade{colors.plate}, engine::ui::ZIndex{-1});
        if (!self_kill) name_label(b, names, clans, kill.attacker, colors.killer);
        chip(b, label);
        if (kill.headshot) faded_text(b, "HEADSHOT", face(ui::FONT_BOLD, 9), kTagRed, 1.26f);
        name_label(b, names, clans, kill.victim, colors.victim);
    });
}

// One confirm is reused for each kill by the player. It starts hidden, with the name and the tag
// blank; add fills them through the ConfirmName and ConfirmTag markers, and animate shows and
// scales the whole block.
void build_confirm(ChildBuilder& parent) {
    Node line;
    line.flex_direction = engine::ui::FlexDirection::Column;
    line.align_items = engine::ui::AlignItems::Center;
    line.row_gap = px(2);
    parent.spawn(line, Confirm{}, engine::Visibility::Hidden, engine::ui::UiTransform{})
        .with_children([](ChildBuilder& c) {
            const Color orange = srgb(kAccent);
            c.spawn(Node{}, engine::ui::Text{"ELIMINATED"}, face(ui::FONT_BOLD, 12),
                    engine::ui::TextColor{kAccent}, engine::ui::LetterSpacing{3.6f}, kTextShadow,
                    Fade{orange});
            c.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_DISPLAY, 30),
                    engine::ui::TextColor{kWarmWhite}, kTextShadow, Fade{srgb(kWarmWhite)},
                    ConfirmName{});
            // The tag has its own visibility because not every kill has one; add shows or hides it
            // apart from the rest of the confirm.
            c.spawn(Node{}, engine::ui::Text{}, face(ui::FONT_BOLD, 12),
                    engine::ui::TextColor{kTagRed.rgba()}, engine::ui::LetterSpacing{1.68f},
                    Fade{kTagRed}, engine::Visibility::Hidden, ConfirmTag{});
        });
}

// Scales from the colour stored in Fade and not from the one on screen, so repeated calls do not
// compound: a plate with alpha 0.8 at factor 0.5 becomes 0.4 however often it is called. Nodes
// without a Fade are left as they are but still descended into, which is how the plate and label
// inside a chip are reached.
void fade_children(const engine::Children& children, float factor, ChildrenQuery& lists,
                   FadeQuery& fades) {
    for (Entity child : children.list) {
        if (auto item = fades.get(child)) {
            auto [fade, text, image] = *item;
            const Color c = fade.color.with_alpha(fade.color.a * factor);
            if (text) text->color = c.rgba();
            if (image) image->color = c;
        }
        if (auto list = lists.get(child)) fade_children(*list, factor, lists, fades);
    }
}

// ---- systems ----------------------------------------------------------------------------------

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots) {
    auto root = roots.single();
    if (!root) return;
    commands.entity(*root).with_children([](ChildBuilder& b) {
        Node box;
        box.position_type = engine::ui::PositionType::Absolute;
        box.right = px(28);
        box.top = px(24);
        box.flex_direction = engine::ui::FlexDirection::Column;
        // Rows differ in width; FlexEnd lines up their right edges.
        box.align_items = engine::ui::AlignItems::FlexEnd;
        box.row_gap = px(3);
        b.spawn(box, FeedBox{});
        Node container;
        container.position_type = engine::ui::PositionType::Absolute;
        container.left = px(0);
        container.top = percent(56);
        // Full width with centred content keeps the confirm in the middle of the screen whatever
        // the length of the name.
        container.width = percent(100);
        container.justify_content = engine::ui::JustifyContent::Center;
        b.spawn(container).with_children([](ChildBuilder& c) { build_confirm(c); });
    });
}

void add(engine::Commands commands, engine::Res<engine::Time<>> time,
         engine::Res<actor::ActorData> data, engine::MessageReader<game::Killed> kills,
         Query<Entity, With<FeedBox>> boxes, NameQuery names, Query<const game::Team&> teams,
         Query<Entity, With<game::Player>> players, Query<Confirm&, Without<Row>> confirms,
         Query<engine::ui::Text&, With<ConfirmName>, Without<ConfirmTag>> confirm_names,
         Query<engine::ui::Text&, engine::Visibility&, With<ConfirmTag>, Without<ConfirmName>>
             confirm_tags,
         OptRes<clan::ClanWar> war, OptRes<clan::ClanArt> art, MemberQuery members) {
    // Borrows pointers to this call's parameters, so it must not outlive the call. The war and art
    // pointers are null when those resources are absent, which name_label checks.
    const ClanNames clans{war.get(), art.get(), &members};
    auto box = boxes.single();
    auto confirm = confirms.single();
    auto name_text = confirm_names.single();
    auto tag = confirm_tags.single();
    // Leaves before kills.read(), so no message is taken while a node it would have to update is
    // absent.
    if (!box || !confirm || !name_text || !tag) return;
    const float now = time->elapsed_secs();
    auto team_of = [&](Entity e) -> std::optional<game::Team> {
        if (auto t = teams.get(e)) return *t;
        return std::nullopt;
    };

    for (const game::Killed& k : kills.read()) {
        // A self kill by the player counts as a death but not as a kill: it gets the death colours
        // and no confirm.
        const bool self_kill = k.attacker == k.victim;
        const bool player_kill = players.contains(k.attacker) && !self_kill;
        const bool player_death = players.contains(k.victim);
        const std::optional<actor::WeaponKind> kind = kind_of(*data, k.weapon);

        if (player_kill) {
            // Restarts the confirm from its entrance even if an earlier one is still showing. With
            // several kills in one frame the last one's name and tag remain.
            confirm->at = now;
            std::string victim = "?";
            if (auto n = names.get(k.victim)) victim = (*n).value;
            set_text(name_text, victim);
            auto [tag_text, tag_visibility] = *tag;
            // A melee kill always carries a tag, and a headshot outranks "MELEE"; with other
            // weapons only a headshot is tagged.
            if (kind && actor::is_melee(*kind)) {
                set_text(tag_text, k.headshot ? "HEADSHOT" : "MELEE");
                set_visibility(tag_visibility, engine::Visibility::Inherited);
            } else if (k.headshot) {
                set_text(tag_text, "HEADSHOT");
                set_visibility(tag_visibility, engine::Visibility::Inherited);
            } else {
                // The node still holds the previous kill's tag, so it has to be hidden explicitly.
                set_visibility(tag_visibility, engine::Visibility::Hidden);
            }
        }

        const RowColors colors =
            row_colors(player_kill, player_death, team_of(k.attacker), team_of(k.victim));
        Node n;
        n.height = px(kRowHeight);
        n.padding = {px(16), px(12), px(0), px(0)};
        n.column_gap = px(10);
        // animate shrinks the height of a leaving row; without clipping, its contents would spill
        // over the neighbouring rows.
        n.overflow = engine::ui::Overflow::clip();
        n.align_items = engine::ui::AlignItems::Center;
        engine::ui::UiTransform slide;
        // Matches the offset animate computes at age 0, so the slide begins without a jump.
        slide.translation_x = px(30);
        engine::EntityCommands row = commands.spawn(n, slide, Row{std::nullopt, now});
        const Entity id = row.id();
        commands.entity(*box).add_child(id);
        build_row(row, colors, names, clans, self_kill, k, weapon_label(kind, self_kill));
    }
}

// Works in three steps: mark the rows that must go, move and fade each row by its age, then play
// the confirm. Both queries write UiTransform; the Without filters on Row and Confirm keep them
// from matching the same entity.
void animate(engine::Commands commands, engine::Res<engine::Time<>> time,
             Query<Entity, Row&, engine::ui::UiTransform&, engine::ui::Node&,
                   const engine::Children*, Without<Confirm>, Without<Fade>>
                 rows,
             ChildrenQuery lists, FadeQuery fades,
             Query<Confirm&, engine::Visibility&, engine::ui::UiTransform&, const engine::Children*,
                   Without<Row>>
                 confirms,
             engine::Local<Staying> scratch) {
    auto confirm = confirms.single();
    if (!confirm) return;
    const float now = time->elapsed_secs();

    // Retire: all but the four newest rows that are not leaving, and every row older than 6 s.
    std::vector<Staying::Born>& staying = scratch->rows;
    staying.clear();
    for (auto [e, row, transform, node, children] : rows)
        if (!row.get().leaving) staying.push_back({row.get().born, e});
    // Oldest first. strong_order gives floats a total order, as the sort requires, and stability
    // keeps rows born in the same frame in the order the query returned them.
    std::stable_sort(staying.begin(), staying.end(),
                     [](const Staying::Born& a, const Staying::Born& b) {
                         return std::strong_order(a.born, b.born) < 0;
                     });
    const std::size_t n = staying.size();
    for (std::size_t i = 0; i < n; ++i) {
        const bool old = now - staying[i].born > kRowLife;
        // With six rows and four kept, indices 0 and 1 retire. The n > kRowsKept test must come
        // first: with two rows the unsigned n - kRowsKept would wrap to a huge number and retire
        // them all.
        if (!(n > kRowsKept && i < n - kRowsKept) && !old) continue;
        // Only rows not yet leaving were collected, so the time is set once and the exit is never
        // restarted.
        if (auto item = rows.get(staying[i].row)) std::get<1>(*item)->leaving = now;
    }

    for (auto [e, row, transform, node, children] : rows) {
        if (const std::optional<float> leaving = row.get().leaving) {
            const float t = (now - *leaving) / 0.3f;
            if (t >= 1.0f) {
                commands.entity(e).despawn();
                continue;
            }
            // Height and opacity share the factor: halfway through the 0.3 s exit it is 0.5 cubed,
            // 0.125, and the rows below close up as this one collapses.
            const float f = cube(1.0f - std::max(t, 0.0f));
            node->height = px(kRowHeight * f);
            // A row can be retired in the middle of its slide; this puts it at its resting place
            // before it collapses.
            transform->translation_x = px(0);
            transform->translation_y = px(0);
            if (children) fade_children(*children, f, lists, fades);
            continue;
        }
        const float a = now - row.get().born;
        if (a >= 0.25f) {
            // A frame that steps past the end of the slide puts the row at rest once.
            if (transform.get().translation_x != px(0)) {
                transform->translation_x = px(0);
                if (children) fade_children(*children, 1.0f, lists, fades);
            }
            continue;
        }
        // Maps the 0.25 s slide to 1 down to 0. At age 0.125 s c is 0.5 and its cube 0.125, so the
        // row is 3.75 px from rest at 87.5 % opacity.
        const float c = 1.0f - std::clamp(4.0f * a, 0.0f, 1.0f);
        transform->translation_x = px(30.0f * cube(c));
        transform->translation_y = px(0);
        if (children) fade_children(*children, 1.0f - cube(c), lists, fades);
    }

    auto [c, visibility, transform, children] = *confirm;
    const float d = now - c.get().at;
    // 1.77 s is 0.12 s of entrance, 1.4 s of hold and 0.25 s of fade-out. Written as a negation,
    // the test also hides the confirm if d is NaN.
    if (!(d <= 1.77f)) {
        set_visibility(visibility, engine::Visibility::Hidden);
        return;
    }
    set_visibility(visibility, engine::Visibility::Inherited);
    if (d < 0.12f) {
        // Eases out: at 0.06 s g is 0.875, giving a scale of 0.9775 and 87.5 % opacity.
        const float g = 1.0f - cube(1.0f - std::clamp(d / 0.12f, 0.0f, 1.0f));
        transform->scale = glm::vec2(0.82f + 0.18f * g);
        if (children) fade_children(*children, g, lists, fades);
    } else if (d < 1.52f) {
        // A scale of exactly 1 marks the hold as already applied, so the children are recoloured
        // once and not every frame. The entrance re-arms this by setting a smaller scale.
        if (transform.get().scale == glm::vec2(1.0f)) return;
        transform->scale = glm::vec2(1.0f);
        if (children) fade_children(*children, 1.0f, lists, fades);
    } else {
        // Starts at 1.52 s and takes 0.25 s: at 1.645 s the opacity factor is 0.125. The scale
        // stays at 1.
        const float g = cube(1.0f - std::clamp((d - 0.12f - 1.4f) * 4.0f, 0.0f, 1.0f));
        if (children) fade_children(*children, g, lists, fades);
    }
}

void plugin(engine::App& app) {
    // The chain matters: spawn builds the nodes add looks up, and animate follows add in the same
    // update, so a fresh confirm is first seen at d = 0 and its entrance resets the scale. Only
    // add waits for ActorData; rows already on screen keep animating without it.
    app.add_systems(engine::Update,
                    engine::systems(engine::SystemConfigs(&spawn).run_if(widget_gate<FeedBox>()),
                                    engine::SystemConfigs(&add).run_if(
                                        engine::resource_exists<actor::ActorData>()),
                                    &animate)
                        .chain()
                        .in_set(FeedSystems{})
                        .in_set(phase::MatchSystems{}));
}

}  // namespace vorl::hud::feed
