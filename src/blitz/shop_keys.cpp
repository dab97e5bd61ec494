// The player's shop (keys and scripted purchases) and the bots' purchases.
#include "blitz/detail/systems.hpp"
#include "engine/log.hpp"

namespace vorl::blitz {

void input(Res<Keys> keys, Res<session::Clock> clock, OptRes<game::Frozen> frozen,
           ResMut<Blitz> blitz, ShopperQuery players) {
    auto player = players.single();
    if (!player) return;
    auto [honor, vitals, loadout] = *player;
    Blitz& b = blitz.get_mut();
    const float now = clock->elapsed;
    // Scripted and keyed purchases share this queue, so both pass the same range check and leave
    // the same notice.
    std::vector<std::uint64_t> queue;
    // Only the front entry is compared with the clock, so the list must be sorted by time: a later
    // entry in front holds back those behind it.
    while (!b.scripted_buys.empty() && b.scripted_buys.front().first <= now) {
        queue.push_back(b.scripted_buys.front().second);
        b.scripted_buys.erase(b.scripted_buys.begin());
    }
    // Freezing blocks the keys only; scripted purchases still go through.
    if (!frozen) {
        using engine::KeyCode;
        if (keys->just_pressed(KeyCode::KeyF)) b.shop_open = !b.shop_open;
        if (b.shop_open) {
            if (keys->just_pressed(KeyCode::ArrowDown)) b.shop_slot = (b.shop_slot + 1) % 6;
            // Adding 5 is one step back modulo 6 without going below zero: slot 0 becomes 5, slot
            // 3 becomes 2.
            if (keys->just_pressed(KeyCode::ArrowUp)) b.shop_slot = (b.shop_slot + 5) % 6;
            if (keys->just_pressed(KeyCode::Enter)) queue.push_back(b.shop_slot);
        }
    }
    for (const std::uint64_t slot : queue) {
        // A scripted slot can be any 64-bit number, and buy_upgrade indexes its arrays with it.
        if (slot > 5) continue;
        const Purchase p = buy_upgrade(b.table, honor.get_mut(), static_cast<std::size_t>(slot),
                                       vitals.get_mut(), loadout.get_mut().weapons);
        // Refusals are shown too, for four seconds. With several purchases in one run, the last
        // message stays.
        b.notice = p.message;
        b.notice_until = now + 4.0f;
        if (p.bought) engine::info("", "t=", fixed1(now), " blitz: Player buys ", p.message);
    }
}

void bots_buy(
    Res<session::Clock> clock, Res<Blitz> blitz,
    Query<Honor&, game::Vitals&, game::Loadout&, const Name&, With<game::Bot>, Without<game::Dead>>
        bots) {
    const Table& t = blitz->table;
    for (auto [honor, vitals, loadout, name] : bots) {
        // A look first, so that a bot that can pay nothing is not marked changed.
        Honor probe = honor.get();
        game::Vitals v = vitals.get();
        std::vector<game::Weapon> w = loadout.get().weapons;
        // The trial spends from copies. The real call below starts from equal values, so it picks
        // the same slot; each bot buys at most one step a run.
        if (!bot_purchase(t, probe, v, w)) continue;
        const auto p =
            bot_purchase(t, honor.get_mut(), vitals.get_mut(), loadout.get_mut().weapons);
        if (p)
            engine::info("", "t=", fixed1(clock->elapsed), " blitz: ", name.value, " buys ",
                         p->message);
    }
}

}  // namespace vorl::blitz
