// The round overlay: the round's title at the top with an accent bar and a detail line under
// it, and a footer line naming the character watched while spectating.
#include <algorithm>
#include <cmath>

#include "engine/ui/ui_plugin.hpp"
#include "modes/detail/systems.hpp"
#include "modes/detail/text.hpp"
#include "ui/assets.hpp"

namespace vorl::modes {

using namespace engine;
namespace eui = engine::ui;

namespace {

constexpr glm::vec4 kOffWhite{0.914f, 0.906f, 0.886f, 1.0f};
constexpr glm::vec4 kRed{1.0f, 0.302f, 0.239f, 1.0f};
constexpr glm::vec4 kOrange{1.0f, 0.416f, 0.122f, 1.0f};
constexpr glm::vec4 kGrey{0.545f, 0.561f, 0.592f, 1.0f};
constexpr eui::Color kDarkBackdrop = eui::Color::srgb(0.02f, 0.025f, 0.03f, 0.6f);
constexpr eui::Color kClearBackdrop = eui::kTransparent;
// The backdrop grows back to full size this long after the title changes.
constexpr float kPulseSeconds = 0.12f;
// "FIGHT!" stays this long into the fight.
constexpr float kFightShown = 1.5f;

eui::TextShadow line_shadow() {
    return eui::TextShadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}};
}

eui::TextFont line_font(const ui::FontHandle& font, float size) {
    eui::TextFont f;
    f.font = font;
    f.font_size = size;
    return f;
}

// Builds the tree with empty texts, a clear backdrop and a hidden bar, so nothing shows until
// overlay fills it in. The markers Line, Backdrop and AccentBar are how overlay finds the nodes
// again.
void spawn_overlay(Commands& commands, Entity camera) {
    eui::Node root;
    root.position_type = eui::PositionType::Absolute;
    root.width = eui::percent(100);
    root.height = eui::percent(100);
    root.flex_direction = eui::FlexDirection::Column;
    root.align_items = eui::AlignItems::Center;
    // With two children this puts the panel at the top and the footer at the bottom; a third
    // direct child would land between them.
    root.justify_content = eui::JustifyContent::SpaceBetween;
    root.padding = {eui::px(0), eui::px(0), eui::px(70), eui::px(120)};

    eui::Node panel;
    panel.flex_direction = eui::FlexDirection::Column;
    panel.align_items = eui::AlignItems::Center;
    panel.padding = {eui::px(60), eui::px(60), eui::px(10), eui::px(10)};

    eui::Node bar;
    bar.width = eui::px(64);
    bar.height = eui::px(2);
    bar.margin = {eui::px(0), eui::px(0), eui::px(8), eui::px(8)};

    const eui::TextLayout centred{eui::Justify::Center, eui::LineBreak::WordBoundary};
    commands.spawn(Overlay{}, eui::UiTargetCamera{camera}, eui::GlobalZIndex{5}, root)
        .with_children([&](ChildBuilder& b) {
            // Title, bar and detail are children of the backdrop, the node that overlay scales and
            // tints. The footer is its sibling and takes no part in the pulse.
            b.spawn(Backdrop{}, panel, eui::BackgroundColor{kClearBackdrop}, eui::UiTransform{})
                .with_children([&](ChildBuilder& p) {
                    p.spawn(Line{0}, eui::Node{}, eui::Text{}, line_font(ui::FONT_DISPLAY, 48),
                            eui::TextColor{kOffWhite}, line_shadow(), centred);
                    p.spawn(AccentBar{}, bar, eui::BackgroundColor{ui::ACCENT}, Visibility::Hidden);
                    p.spawn(Line{1}, eui::Node{}, eui::Text{}, line_font(ui::FONT_BOLD, 20),
                            eui::TextColor{kOffWhite}, line_shadow(), centred);
                });
            b.spawn(Line{2}, eui::Node{}, eui::Text{}, line_font(ui::FONT_SEMIBOLD, 20),
                    eui::TextColor{kGrey}, line_shadow());
        });
}

// Rounds up and never goes below 1: with a ready time of 5, a timer of 3.2 gives "2", and a timer
// of 5.4, already past the end, still gives "1".
std::string seconds_left(float ready_time, float timer) {
    const float left = std::max(1.0f, std::ceil(ready_time - timer));
    return std::to_string(static_cast<long long>(left));
}

// An entity without a name, such as a fighter that has left the match, is shown as "?".
std::string name_or_unknown(Query<const Name&>& names, Entity e) {
    auto name = names.get(e);
    return name ? name->value : "?";
}

}  // namespace

// Picks title, colours and detail from the round state alone and touches no entity. What briefing
// means depends on the state: the countdown's briefing in state 0, the reveal notice in state 1,
// and unused after that.
OverlayTexts overlay_texts(const Round& round, const session::Clock& clock,
                           const session::Rules& rules, const std::string& briefing) {
    OverlayTexts t{{}, kOffWhite, {}, kClearBackdrop};
    // Once the match has a result, the overlay goes blank whatever the round state is.
    if (clock.result) return t;
    switch (round.state) {
        case 0:
            if (round.number == 0) break;
            t.title = rules.mode == session::Tournament ? stage_text(round)
                                                        : "ROUND " + std::to_string(round.number);
            // The line break puts the countdown under the briefing; with an empty briefing the
            // first line stays blank.
            t.detail = briefing + "\nSTARTS IN " + seconds_left(rules.ready_time, round.timer);
            break;
        case 1:
            // Tested before "FIGHT!", so a notice in the first 1.5 seconds takes its place. Both
            // tests use the round timer, which counts seconds in the current state.
            if (round.notice_until > round.timer) {
                t.title = "SPIES LOCATED";
                t.title_color = kRed;
                t.detail = briefing;  // the notice for the player's side
            } else if (round.timer < kFightShown) {
                t.title = "FIGHT!";
                t.title_color = kRed;
            }
            break;
        // States 2 and 3 share this branch, so the last result stays up when no further round
        // follows. With round number 0 there is no result to show.
        default:
            if (round.number == 0) break;
            t.title = round.headline;
            // The colour hangs on the exact headline text: a headline worded differently, "ROUND
            // DRAWN" for instance, comes out off-white.
            t.title_color = round.headline == "ROUND WON"    ? kOrange
                            : round.headline == "ROUND LOST" ? kRed
                                                             : kOffWhite;
            t.detail = round.detail;
            t.backdrop = kDarkBackdrop;
            break;
    }
    return t;
}

// Runs every frame of a round mode: it gathers the briefing from the world, lets overlay_texts
// decide what to show, and then writes the result to the nodes, only where a value differs.
void overlay(Commands commands, Res<Time<>> time, Query<Entity, With<render::Camera3d>> cameras,
             Res<Round> round, Res<session::Clock> clock, Res<session::Rules> rules,
             Res<game::Spectate> spectate, Query<const Name&> names,
             Query<const Name&, Has<game::Player>, const game::Team*, With<game::Vip>> vips,
             Query<const game::Team*, With<game::Player>> local_team,
             Query<Has<Spy>, With<game::Player>> local_spy, Query<Entity, With<Overlay>> built,
             Query<const Line&, eui::Text&, eui::TextColor&> lines,
             Query<eui::BackgroundColor&, eui::UiTransform&, With<Backdrop>, With<Parent>> backdrop,
             Query<Visibility&, With<AccentBar>> accent, Local<OverlayMemory> memory) {
    // Tried again each frame until there is a single 3D camera to attach to. The return leaves the
    // new nodes to a later run, when the queries can find them.
    if (built.empty()) {
        if (auto camera = cameras.single()) spawn_overlay(commands, *camera);
        return;
    }

    // The briefing of the countdown, or in a fight the reveal notice of the player's side.
    const Round& r = *round;
    std::optional<game::Team> mine;
    // Two checks are needed: there may be no single local player, and the player found may have no
    // team.
    if (auto one = local_team.single(); one && *one) mine = **one;
    // Without a local player this is false, so the tracker texts are used.
    const bool i_am_spy = [&] {
        auto one = local_spy.single();
        return one && *one;
    }();
    std::string briefing;
    if (r.state == 1) {
        briefing = i_am_spy ? r.spy_notice : r.tracker_notice;
    } else {
        switch (rules->mode) {
            case session::Assassinate: {
                std::optional<std::pair<std::string, bool>> own, enemy;  // name, is the player
                // Keeps the first VIP found for each side. When the player has a team, a VIP
                // without one counts as the enemy's.
                for (auto [name, is_player, team] : vips) {
                    const bool same = mine && team && *team == *mine;
                    if ((!mine || same) && !own) own = std::pair(name.value, is_player);
                    if ((!mine || !same) && !enemy) enemy = std::pair(name.value, is_player);
                }
                // The player's own role comes first. Otherwise both VIPs must be known; if one is
                // missing, the briefing stays empty.
                if (own && own->second)
                    briefing = "You are your team's VIP - stay alive!";
                else if (own && enemy)
                    briefing =
                        "Kill their VIP " + enemy->first + ", protect yours (" + own->first + ")";
                break;
            }
            case session::Duel:
            case session::Tournament:
                // The first two in the queue are the fighters and the third is next. With fewer
                // than two there is no pairing to announce, and the briefing stays empty.
                if (r.queue.size() >= 2) {
                    briefing = name_or_unknown(names, r.queue[0]) + " vs " +
                               name_or_unknown(names, r.queue[1]);
                    if (r.queue.size() >= 3)
                        briefing += "   next: " + name_or_unknown(names, r.queue[2]);
                }
                break;
            case session::Spy:
                briefing = i_am_spy
                               ? "You are a SPY: grenades only - stay alive until time runs out"
                               : "You are a TRACKER: hunt the " + std::to_string(r.spies.size()) +
                                     " hidden spy(ies)";
                break;
            case session::Infected:
                briefing = "One of you turns zombie at FIGHT! - survivors outlast the timer";
                break;
            default:
                briefing = "Eliminate the other team - no respawn until the round ends";
                break;
        }
    }
    const OverlayTexts texts = overlay_texts(r, *clock, *rules, briefing);
    const std::string footer = spectate->target
                                   ? "SPECTATING  " + name_or_unknown(names, *spectate->target) +
                                         "     Space / click: next"
                                   : std::string();

    // Inherited, not a forced visible state, so the bar still follows its parents when they are
    // hidden.
    const Visibility bar = texts.title.empty() ? Visibility::Hidden : Visibility::Inherited;
    for (Mut<Visibility> v : accent)
        if (v.get() != bar) *v = bar;

    const float now = time->elapsed_secs();
    // Only a change of title restarts the pulse; the countdown in the detail line changes each
    // second without one. A title that goes away counts as a change too.
    if (texts.title != memory->title) {
        memory->title = texts.title;
        memory->changed_at = now;
    }
    // The clamp holds k at 1 once the pulse is over, so the scale stops changing and the
    // comparison further down skips the write.
    const float k = std::clamp((now - memory->changed_at) / kPulseSeconds, 0.0f, 1.0f);
    const float u = 1.0f - k;
    // Grows fast at first and then slows down: 0.94 at the change, 0.9925 after 0.06 s (u = 0.5, u
    // cubed = 0.125), and full size from 0.12 s on.
    const float scale = 0.94f + 0.06f * (1.0f - u * u * u);

    // Only the detail line is converted, names included; the footer shows a name as it is written.
    const std::string detail = detail::upper_case(texts.detail);
    for (auto [line, text, color] : lines) {
        // The footer is the default, so a Line with a value other than 0 or 1 shows it. The
        // pointer refers to strings that live until the function ends, which saves a copy per
        // line.
        const std::string* wanted = &footer;
        glm::vec4 tint = kGrey;
        if (line.value == 0) wanted = &texts.title, tint = texts.title_color;
        if (line.value == 1) wanted = &detail, tint = kOffWhite;
        if (text.get().text != *wanted) text->text = *wanted;
        if (color.get().color != tint) color->color = tint;
    }
    for (auto [background, transform] : backdrop) {
        if (!(background.get().color == texts.backdrop)) background->color = texts.backdrop;
        const glm::vec2 s = transform.get().scale;
        if (s.x != scale || s.y != scale) transform->scale = glm::vec2(scale, scale);
    }
}

}  // namespace vorl::modes
