// The HUD root with the match's ears, the notice banner and the earnings line.
#include "hud/panels/panels.hpp"

#include <algorithm>

#include "engine/audio/audio.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "ui/assets.hpp"

namespace vorl::hud::panels {

using engine::ui::percent;
using engine::ui::px;

namespace {

constexpr glm::vec4 kOrange{1.0f, 0.416f, 0.122f, 1.0f};
constexpr engine::ui::TextShadow kShadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}};

// A full-width absolute row at `top` that centres its one text.
engine::ui::Node centred_row(engine::ui::Val top) {
    engine::ui::Node n;
    n.position_type = engine::ui::PositionType::Absolute;
    n.left = px(0);
    n.top = top;
    n.width = percent(100);
    n.justify_content = engine::ui::JustifyContent::Center;
    return n;
}

}  // namespace

void build_panels(engine::ChildBuilder& root) {
    root.spawn(centred_row(percent(30))).with_children([](engine::ChildBuilder& row) {
        engine::ui::TextFont font;
        font.font = ui::FONT_BOLD;
        font.font_size = 24;
        row.spawn(engine::ui::Node{}, engine::ui::Text{}, font, engine::ui::TextColor{kOrange},
                  engine::ui::LetterSpacing{1.2f}, kShadow, engine::ui::UiTransform{}, Banner{});
    });
    engine::ui::Node line = centred_row(percent(36));
    root.spawn(line, engine::ui::GlobalZIndex{20}).with_children([](engine::ChildBuilder& row) {
        engine::ui::TextFont font;
        font.font = ui::FONT_SEMIBOLD;
        font.font_size = 18;
        row.spawn(engine::ui::Node{}, engine::ui::Text{}, font,
                  engine::ui::TextColor{{0.914f, 0.906f, 0.886f, 1.0f}}, kShadow, Earned{});
    });
}

void spawn_ui(Commands commands, Query<Entity, With<engine::render::Camera3d>> cameras) {
    auto camera = cameras.single();
    if (!camera) return;
    commands.entity(*camera).insert(engine::audio::SpatialListener::with_gap(0.2f));
    engine::ui::Node node;
    node.width = percent(100);
    node.height = percent(100);
    commands.spawn(Root{}, engine::ui::UiTargetCamera{*camera}, node)
        .with_children([](engine::ChildBuilder& root) { build_panels(root); });
}

void banner(
    Res<Marks> marks, Res<engine::Time<engine::Real>> time,
    Query<engine::ui::Text&, engine::ui::TextColor&, engine::ui::UiTransform&, With<Banner>> texts,
    ResMut<Smooth> smooth) {
    auto one = texts.single();
    if (!one) return;
    auto [text, color, transform] = *one;
    const float left = marks->time_left;
    Smooth& s = *smooth;
    if (left > s.last_left) s.pop_age = 0.0f;
    s.pop_age += time->delta_secs();
    s.last_left = left;

    const std::string& want = left > 0.0f ? marks->text : std::string();
    if (text.get().text != want) text->text = want;
    const float scale = 1.0f + 0.3f * std::max(0.0f, 1.0f - s.pop_age / 0.18f);
    if (transform.get().scale != glm::vec2(scale)) transform->scale = glm::vec2(scale);
    const glm::vec4 c{kOrange.r, kOrange.g, kOrange.b, std::min(left / 0.35f, 1.0f)};
    if (color.get().color != c) color->color = c;
}

std::size_t rank_index(std::uint32_t level, std::size_t n) {
    const std::size_t top = n == 0 ? 0 : n - 1;
    const std::size_t spread = (static_cast<std::size_t>(std::max(level, 1u)) - 1) * top / 98;
    return std::min(top, spread);
}

std::string earnings_line(std::uint32_t level, const profile::MatchGain& gain, std::uint32_t bounty,
                          const std::vector<std::string>& ranks) {
    std::string part;
    if (level > gain.start_level) {
        part = "LEVEL UP " + std::to_string(gain.start_level) + " -> " + std::to_string(level);
    } else {
        const std::size_t i = rank_index(level, ranks.size());
        const std::string name = i < ranks.size() ? ranks[i] : std::string();
        part = "Level " + std::to_string(level) + " [" + name + "]";
    }
    return part + "   +" + std::to_string(gain.xp) + " XP   +" + std::to_string(gain.bounty) +
           " bounty   (bounty " + std::to_string(bounty) + ")";
}

void earned(Res<session::Clock> clock, Res<profile::MatchGain> gain, Res<profile::Profile> profile,
            engine::OptRes<profile::Ranks> ranks, Query<engine::ui::Text&, With<Earned>> texts) {
    auto text = texts.single();
    if (!text) return;
    std::string want;
    if (clock->result) {
        static const std::vector<std::string> none;
        want = earnings_line(profile::level_for_xp(profile->xp), *gain, profile->bounty,
                             ranks ? ranks->names : none);
    }
    if (text.get().text != want) text->text = want;
}

}  // namespace vorl::hud::panels
