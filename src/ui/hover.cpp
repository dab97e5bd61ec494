/*
 * Gives flat buttons their pointer feedback. Each run of hover derives a complete look from the
 * interaction and the filled state, then applies it to the button's face, to the labels among its
 * children and to its scale. Nothing is remembered between runs, so adding or removing Chosen
 * shows without any event.
 */
#include "ui/ui.hpp"

namespace vorl::ui {

namespace {

constexpr Color WHITE = Color::srgb(1, 1, 1, 1);
constexpr Color BLACK = Color::srgb(0, 0, 0, 1);

}  // namespace

// Pressing darkens a filled face but lightens a card face further, from a 0.07 to a 0.12 share of
// white. Filled faces keep the dark label in every state.
FlatLook flat_look(Interaction interaction, bool filled) {
    FlatLook look;
    switch (interaction) {
        case Interaction::None:
            look.face = filled ? ACCENT : CARD;
            break;
        case Interaction::Hovered:
            look.face = filled ? mix(ACCENT, WHITE, 0.15f) : mix(CARD, WHITE, 0.07f);
            break;
        case Interaction::Pressed:
            look.face = filled ? mix(ACCENT, BLACK, 0.15f) : mix(CARD, WHITE, 0.12f);
            break;
    }
    if (filled)
        look.label = TEXT_DARK;
    else
        look.label = interaction == Interaction::None ? TEXT_DIM : TEXT_LIGHT;
    look.scale = press_scale(interaction);
    return look;
}

// Every write is compared first, so a button at rest causes no re-render of its node or text.
void hover(Query<const Flat&, const Interaction&, engine::Has<Chosen>, engine::Has<Primary>,
                 BackgroundColor*, ImageNode*, UiTransform*, const Children*>
               buttons,
           Query<engine::ui::TextColor&, engine::With<OnFill>> labels) {
    for (auto [flat, interaction, chosen, primary, bg, image, transform, children] : buttons) {
        (void)flat;
        const FlatLook look = flat_look(interaction, chosen || primary);

        // With an image the colour goes to the image, and the background turns transparent so it
        // cannot show behind it.
        if (image) {
            if (image.get().color != look.face) image->color = look.face;
            if (bg && bg.get().color != engine::ui::kTransparent)
                bg->color = engine::ui::kTransparent;
        } else if (bg && bg.get().color != look.face) {
            bg->color = look.face;
        }

        if (children) {
            const glm::vec4 label{look.label.r, look.label.g, look.label.b, look.label.a};
            // Only direct children with OnFill are recoloured; the lookup comes back empty for
            // others.
            for (Entity child : children->list)
                if (auto text = labels.get(child); text && text.get().color != label)
                    text->color = label;
        }

        if (transform &&
            (transform.get().scale.x != look.scale || transform.get().scale.y != look.scale))
            transform->scale = {look.scale, look.scale};
    }
}

}  // namespace vorl::ui
