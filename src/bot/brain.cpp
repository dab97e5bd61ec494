// The bot brain: one system drives every bot through its intent, frame by frame, from its
// memory, its senses and the map.
#include "bot/detail/brain.hpp"

namespace vorl::bot::detail {

void think(Frame& f, Self& b) {
    held(f, b);
    choose_target(f, b);
    mine_bookkeeping(f, b);
    find_melee_slot(f, b);
    choose_weapon(f, b);
    sight(f, b);
    smoke_check(f, b);
    throws(f, b);
    choose_goal(f, b);
    choose_pickup(f, b);
    plan_route(f, b);
    move(f, b);
    write_motion(f, b);
    aim(f, b);
    fight(f, b);
    lay_mine(f, b);
    techniques(f, b);
    if (b.lining_up) {
        b.intent->fire = false;
        b.intent->guard = false;
        b.intent->reload = false;
    }
    trace(f, b);
}

void held(Frame&, Self&) {}
void choose_target(Frame&, Self&) {}
void sight(Frame&, Self&) {}
void choose_goal(Frame&, Self&) {}
void choose_pickup(Frame&, Self&) {}
void trace(Frame&, Self&) {}

std::optional<std::uint8_t> weapon_type(const actor::ActorData& data, std::uint32_t item) {
    const actor::ItemDef* def = data.catalogue.item(item);
    if (!def || !def->weapon) return std::nullopt;
    return static_cast<std::uint8_t>(def->weapon->kind);
}

}  // namespace vorl::bot::detail

namespace vorl::bot {

float BotAi::draw() {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return static_cast<float>(rng >> 8) * (1.0f / 16777216.0f);
}

}  // namespace vorl::bot
