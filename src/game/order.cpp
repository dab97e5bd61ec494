/*
 * Turns the frame's stages into scheduling constraints and into text for streams. The enumerators
 * serve as set labels: the three order functions chain them in PreUpdate or Update, and a module
 * then places its own set into a stage. The order of the arguments to chain_of decides what runs
 * first, not the numeric values of the enumerators.
 */
#include "game/order.hpp"

namespace vorl::game {

const char* name_of(Stage stage) {
    switch (stage) {
        case Stage::Act:
            return "Act";
        case Stage::Rules:
            return "Rules";
        case Stage::Move:
            return "Move";
        case Stage::Show:
            return "Show";
        case Stage::React:
            return "React";
        case Stage::Tally:
            return "Tally";
        case Stage::Dress:
            return "Dress";
    }
    // Reached only by a value outside the enumerators, such as one cast from a number.
    return "?";
}

std::ostream& operator<<(std::ostream& s, Stage stage) {
    return s << name_of(stage);
}

const char* name_of(Shown stage) {
    switch (stage) {
        case Shown::Hud:
            return "Hud";
        case Shown::Models:
            return "Models";
        case Shown::Dashes:
            return "Dashes";
        case Shown::Blades:
            return "Blades";
        case Shown::Blood:
            return "Blood";
        case Shown::Explosions:
            return "Explosions";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& s, Shown stage) {
    return s << name_of(stage);
}

const char* name_of(Keys stage) {
    switch (stage) {
        case Keys::Capture:
            return "Capture";
        case Keys::Overlay:
            return "Overlay";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& s, Keys stage) {
    return s << name_of(stage);
}

// This chain lives in PreUpdate, so a key press is dealt with before the gameplay stages in Update
// see the frame.
void order_keys(engine::App& app) {
    app.configure_sets(engine::PreUpdate,
                       engine::SetConfigs::chain_of(Keys::Capture, Keys::Overlay));
}

// The whole chain comes after GameplaySystems, so even its first stage shows a frame that gameplay
// has finished.
void order_shown(engine::App& app) {
    app.configure_sets(engine::Update,
                       engine::SetConfigs::chain_of(Shown::Hud, Shown::Models, Shown::Dashes,
                                                    Shown::Blades, Shown::Blood, Shown::Explosions)
                           .after(GameplaySystems{}));
}

// Membership in GameplaySystems is what lets order_shown wait for all seven stages by naming one
// set; a new stage must join this chain to get the same ordering.
void order_stages(engine::App& app) {
    app.configure_sets(engine::Update, engine::SetConfigs::chain_of(
                                           Stage::Act, Stage::Rules, Stage::Move, Stage::Show,
                                           Stage::React, Stage::Tally, Stage::Dress)
                                           .in_set(GameplaySystems{}));
}

}  // namespace vorl::game
