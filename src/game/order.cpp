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
    return "?";
}

std::ostream& operator<<(std::ostream& s, Stage stage) {
    return s << name_of(stage);
}

void order_stages(engine::App& app) {
    app.configure_sets(engine::Update, engine::SetConfigs::chain_of(
                                           Stage::Act, Stage::Rules, Stage::Move, Stage::Show,
                                           Stage::React, Stage::Tally, Stage::Dress)
                                           .in_set(GameplaySystems{}));
}

}  // namespace vorl::game
