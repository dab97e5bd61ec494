// The quest's banner: one large text over the play area that shows the quest's banner text and
// pops every new text in with a short fade and zoom.
#include <algorithm>

#include "quest/detail/systems.hpp"
#include "ui/assets.hpp"

namespace vorl::quest {

namespace {

// Seconds from the start of the fade to full opacity and size.
constexpr float kFadeTime = 0.15f;

// The row spans the full width and centres its child, so the text stays in the middle whatever its
// length.
void spawn_banner(Commands& commands, Entity camera) {
    namespace eui = engine::ui;
    eui::Node row;
    row.position_type = eui::PositionType::Absolute;
    row.top = eui::px(128);  // under the match HUD's top strip, whose caption line ends 123 down
    row.width = eui::percent(100);
    row.flex_direction = eui::FlexDirection::Row;
    row.justify_content = eui::JustifyContent::Center;
    commands.spawn(eui::UiTargetCamera{camera}, row).with_children([](engine::ChildBuilder& b) {
        spawn_banner_text(b);
    });
}

}  // namespace

void spawn_banner_text(engine::ChildBuilder& parent) {
    namespace eui = engine::ui;
    eui::TextFont font;
    font.font = ui::FONT_DEFAULT;
    font.font_size = 40.0f;
    font.weight = 400.0f;
    parent.spawn(Banner{}, BannerFade{0.0f}, eui::Node{}, eui::Text{""}, font,
                 eui::TextColor{glm::vec4(1.0f, 0.416f, 0.122f, 1.0f)},
                 eui::TextShadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}},
                 eui::TextLayout{eui::Justify::Center, eui::LineBreak::WordBoundary},
                 eui::UiTransform{});
}

void banner(Res<Quest> quest, Res<engine::Time<>> time,
            Query<Entity, With<engine::render::Camera3d>> cameras,
            Query<engine::ui::Text&, engine::ui::TextColor&, engine::ui::UiTransform&, BannerFade&,
                  With<Banner>>
                texts,
            Commands commands) {
    // The first run only queues the banner's entities and returns; a later run finds and fills
    // them. Without exactly one 3D camera nothing is spawned and the next run tries again.
    auto it = texts.begin();
    if (it == texts.end()) {
        if (auto camera = cameras.single()) spawn_banner(commands, *camera);
        return;
    }
    auto [text, colour, transform, fade] = *it;
    float f = fade.get().seconds;
    // A new text restarts the fade. An emptied one doesn't: if the fade had ended there is nothing
    // left to animate, otherwise it runs on.
    if (text.get().text != quest->banner) {
        text->text = quest->banner;
        if (!quest->banner.empty())
            f = 0.0f;
        else if (f >= kFadeTime)
            return;
    } else if (f >= kFadeTime) {
        return;
    }
    // Stopping exactly at kFadeTime lets the tests above end the work on later frames.
    f = std::min(f + time->delta_secs(), kFadeTime);
    fade->seconds = f;
    const float p = std::clamp(f / kFadeTime, 0.0f, 1.0f);
    // Ease-out cubic, quick at first and then slowing. Halfway, p = 0.5 gives a = 1 - 0.125 =
    // 0.875 and a scale of 0.99.
    const float a = 1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p);
    colour->color.a = a;
    transform->scale = glm::vec2(0.92f + 0.08f * a);
}

}  // namespace vorl::quest
