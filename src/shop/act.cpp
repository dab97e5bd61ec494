// The buttons of the ARMORY and INVENTORY pages: sections, rows, paging, buy, sell and equip.
#include "engine/log.hpp"
#include "shop/shop.hpp"

namespace vorl::shop {

using namespace engine;

namespace {

// Turns presses of the shop's buttons into changes of the page state and of the profile. act
// gathers the presses of one run and handles them in order. Section, row and paging presses write
// a Pane, while buy, sell and equip read the selection back from it and pass the item to try_buy,
// try_sell or try_equip. Those three answer with a toast and a sound together, sent through one
// helper. sell_on_start can queue a sale that act handles before the presses.
struct Answer {
    MessageWriter<menu::Toast>& toasts;
    MessageWriter<ui::UiSound>& sounds;

    void say(std::string text, const char* cue) {
        toasts.write(menu::Toast{std::move(text)});
        sounds.write(ui::UiSound{cue});
    }
};

// Changes the stored page of the tab's pane. It counts the list afresh, because sales and
// purchases change its length between presses.
void page_move(const ShopAct& action, std::uint8_t tab, ShopState& state, const ShopData& data,
               const profile::Profile& profile, bool woman) {
    Pane& pane = state.pane(tab);
    const std::size_t n = list_ids(tab, pane.section, data, profile, woman).size();
    // Rounds up: at eight rows a page, 17 items give (17 + 7) / 8 = 3 pages, 16 give 2 and an
    // empty list gives 0.
    const std::size_t pages = (n + kRowsPerPage - 1) / kRowsPerPage;
    // The stored page can lie past the end after the list has shrunk, so a step back starts from
    // the clamped page.
    const std::size_t p = page_in_force(pane.page, n);
    if (std::holds_alternative<ShopAct::PrevPage>(action.what)) {
        pane.page = p == 0 ? 0 : p - 1;
    } else if (std::holds_alternative<ShopAct::NextPage>(action.what)) {
        // An empty list needs its own bound, since pages - 1 would wrap round to a huge unsigned
        // number.
        pane.page = std::min(pane.page + 1, pages == 0 ? 0 : pages - 1);
    } else if (const auto* at = std::get_if<ShopAct::PageAt>(&action.what)) {
        // A pager button knows its slot and not its page: with the pager starting at page 5, slot
        // 1 opens page 6. Both count from 0.
        pane.page = pager_start(p, pages) + at->slot;
    }
    // Rows count from the top of the page, so the old row would point at an unrelated item.
    pane.row = 0;
}

// Finds the item through selected_id, the same reading of the pane that the page view uses. An id
// the catalogue does not hold is answered like no selection.
void buy_or_sell(bool buy, std::uint8_t tab, const ShopState& state, const ShopData& data,
                 ResMut<profile::Profile>& profile, bool woman, Answer& answer) {
    const std::optional<std::uint32_t> id = selected_id(state, tab, data, profile.get(), woman);
    const Item* item = id ? data.item(*id) : nullptr;
    if (!item) {
        answer.say("SELECT AN ITEM", "if_error");
        return;
    }
    profile::Profile& p = profile.get_mut();
    if (buy) {
        // A Refusal that tests true carries the text to show; an empty one means the purchase went
        // through.
        if (Refusal no = try_buy(p, *item))
            answer.say(std::move(*no), "if_error");
        else
            answer.say("PURCHASED · " + item->name, "item_buy");
        return;
    }
    if (Refusal no = try_sell(p, *item)) {
        answer.say(std::move(*no), "if_error");
        return;
    }
    // Logged after try_sell has run, so the bounty printed is read after the sale.
    engine::print("shop", "sold ", item->name, " (", item->id, ") for ", item->sell,
                  " bounty -> bounty ", p.bounty);
    answer.say("SOLD · +" + group_digits(item->sell), "trash");
}

// Wears or takes off the selection of the inventory pane, whichever tab is open. A null target
// asks try_equip to empty the slot.
void equip(const ShopState& state, const ShopData& data, ResMut<profile::Profile>& profile,
           bool woman, Answer& answer) {
    const std::size_t s = state.inventory.section;
    const std::optional<std::uint32_t> id =
        selected_id(state, kInventoryTab, data, profile.get(), woman);
    if (!id) {
        answer.say("SELECT AN ITEM", "if_error");
        return;
    }
    // Has to come before s is used as an index into the equipped slots, which the quest section
    // does not have.
    if (s == kQuestSection) {
        answer.say("QUEST ITEMS ARE SACRIFICED IN THE MATCH MENU", "if_error");
        return;
    }
    const Item* target = nullptr;
    // A second press on worn clothing or a worn item takes it off; a weapon slot stays filled.
    const bool take_off = *id == 0 || (s >= 3 && profile.get().equipped[s] == *id);
    // A non-zero id has passed list_ids, which drops ids the catalogue lacks, so null is left to
    // mean taking off.
    if (!take_off) target = data.item(*id);
    if (Refusal no = try_equip(profile.get_mut(), s, target, woman)) {
        answer.say(std::move(*no), "if_error");
    } else if (target) {
        answer.say("EQUIPPED · " + target->name, "item");
    } else {
        answer.say("UNEQUIPPED · " + std::string(kSectionLabels[s]), "item_off");
    }
}

}  // namespace

void act(
    Query<const engine::ui::Interaction&, const ShopAct&, Changed<engine::ui::Interaction>> buttons,
    Res<menu::State> menu, Res<ShopData> data, ResMut<ShopState> state,
    ResMut<profile::Profile> profile, MessageWriter<menu::Toast> toasts,
    MessageWriter<ui::UiSound> sounds, OptResMut<StartSale> start) {
    const bool woman = menu->setup.sex == 1;
    const std::uint8_t tab = menu->tab;
    Answer answer{toasts, sounds};
    std::vector<ShopAct> pressed;
    // Clearing the flag makes this a single sale; later runs find nothing pending.
    if (start && start.get().pending) {
        start->pending = false;
        pressed.push_back(ShopAct{ShopAct::Sell{}});
    }
    for (auto [interaction, action] : buttons)
        if (interaction == engine::ui::Interaction::Pressed) pressed.push_back(action);
    // Each action sees the state its forerunner left: a row press followed by a sale in the same
    // run sells from the new row.
    for (const ShopAct& action : pressed) {
        std::visit(
            [&](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, ShopAct::Section>) {
                    // A new section opens on its first page with the first row selected.
                    state->pane(a.tab) = Pane{0, a.section, 0};
                } else if constexpr (std::is_same_v<A, ShopAct::Row>) {
                    state->pane(a.tab).row = a.row;
                } else if constexpr (std::is_same_v<A, ShopAct::PrevPage> ||
                                     std::is_same_v<A, ShopAct::NextPage> ||
                                     std::is_same_v<A, ShopAct::PageAt>) {
                    page_move(action, a.tab, state.get_mut(), *data, profile.get(), woman);
                } else if constexpr (std::is_same_v<A, ShopAct::Buy>) {
                    // Buy and Sell carry no tab of their own, so the tab open in the menu decides
                    // whose selection is meant.
                    buy_or_sell(true, tab, state.get(), *data, profile, woman, answer);
                } else if constexpr (std::is_same_v<A, ShopAct::Sell>) {
                    buy_or_sell(false, tab, state.get(), *data, profile, woman, answer);
                } else {
                    equip(state.get(), *data, profile, woman, answer);
                }
            },
            action.what);
    }
}

// Queues the sale only when a Shot resource exists and a non-empty profile is named in the
// environment.
void sell_on_start(Commands commands, OptRes<view::Shot> shot) {
    const auto named = profile::Env::current().vorl_profile;
    if (shot && named && !named->empty()) commands.insert_resource(StartSale{});
}

}  // namespace vorl::shop
