// The lists the two pages show, their pages and selection, and the number and state texts.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "actor/catalogue/catalogue.hpp"
#include "shop/shop.hpp"

namespace vorl::shop {

// Decides what the two pages list and which entry is selected, and turns amounts and states into
// text. page_view and selected_id both rebuild the list with list_ids and clamp the page with
// page_in_force, so what is shown and what a button acts on agree. The selection is kept as a page
// and a row, not as an id, so it can come to mean another item when the list changes.
std::vector<std::uint32_t> list_ids(std::uint8_t tab, std::size_t section, const ShopData& data,
                                    const profile::Profile& profile, bool woman) {
    std::vector<std::uint32_t> ids;
    // Ids the catalogue lacks and items that do not fit the section or the character are dropped
    // without notice.
    auto keep = [&](std::uint32_t id) {
        const Item* item = data.item(id);
        if (item && item_fits(*item, section, woman)) ids.push_back(id);
    };
    if (tab == kArmoryTab) {
        // for_sale is already in shop order, and filtering keeps that order.
        for (const std::uint32_t id : data.for_sale) keep(id);
    } else if (section == kQuestSection) {
        for (const auto& [id, count] : profile.quest_items) keep(id);
    } else {
        // Id 0 stands for the empty slot and skips keep, which would look it up as an item. Weapon
        // sections get none, as their slots stay filled.
        if (section >= 3) ids.push_back(0);
        for (const std::uint32_t id : profile.owned) keep(id);
    }
    return ids;
}

// Clamps on reading, so nobody has to correct the stored page when items go. At eight rows a page,
// stored page 2 with 16 items gives page 1, the last one.
std::size_t page_in_force(std::size_t stored, std::size_t n) {
    const std::size_t full = (n + kRowsPerPage - 1) / kRowsPerPage;
    return full == 0 ? 0 : std::min(stored, full - 1);
}

// Keeps the current page third in the pager except near the ends. With five slots and ten pages,
// page 1 starts at 0, page 4 at 2 and page 9 at 5.
std::size_t pager_start(std::size_t page, std::size_t pages) {
    const std::size_t back = page >= 2 ? page - 2 : 0;
    const std::size_t last = pages >= kPagerSlots ? pages - kPagerSlots : 0;
    return std::min(back, last);
}

PageView page_view(std::uint8_t tab, const ShopState& state, const ShopData& data,
                   const profile::Profile& profile, bool woman) {
    const Pane& pane = state.pane(tab);
    PageView v;
    v.ids = list_ids(tab, pane.section, data, profile, woman);
    const std::size_t n = v.ids.size();
    // An empty list still counts as one page here, while page_move counts none.
    v.pages = std::max<std::size_t>((n + kRowsPerPage - 1) / kRowsPerPage, 1);
    v.page = page_in_force(pane.page, n);
    if (pane.row) {
        const std::size_t at = v.page * kRowsPerPage + *pane.row;
        // The row is checked against the page size as well as the list, or a large row would
        // select an item of a later page.
        if (*pane.row < kRowsPerPage && at < n) v.selected = v.ids[at];
    }
    // The column's statistic is the first one of the first listed item that has any.
    for (const std::uint32_t id : v.ids) {
        const Item* item = data.item(id);
        if (item && !item->attrs.empty()) {
            v.stat_name = item->attrs.front().first;
            break;
        }
    }
    v.stat_max = stat_max(data, pane.section, woman, v.stat_name);
    return v;
}

// Gives the same id as page_view's selected, without working out the rest of the view. No row, or
// a row past the end of the list, gives none.
std::optional<std::uint32_t> selected_id(const ShopState& state, std::uint8_t tab,
                                         const ShopData& data, const profile::Profile& profile,
                                         bool woman) {
    const Pane& pane = state.pane(tab);
    if (!pane.row || *pane.row >= kRowsPerPage) return std::nullopt;
    const std::vector<std::uint32_t> ids = list_ids(tab, pane.section, data, profile, woman);
    const std::size_t at = page_in_force(pane.page, ids.size()) * kRowsPerPage + *pane.row;
    if (at >= ids.size()) return std::nullopt;
    return ids[at];
}

// Searches the whole catalogue and not just the listed items, so bars keep their scale from page
// to page. Starting at 1 keeps the result usable as a divisor.
float stat_max(const ShopData& data, std::size_t section, bool woman, std::string_view label) {
    float most = 1.0f;
    for (const auto& [id, item] : data.items) {
        if (!item_fits(item, section, woman)) continue;
        for (const auto& [name, value] : item.attrs) {
            if (name != label) continue;
            const std::optional<float> v = parse_amount(value);
            if (v && !std::isnan(*v) && *v > most) most = *v;
            // Only the first statistic of that label counts, the same one stat_of would find.
            break;
        }
    }
    return most;
}

// Counts started hours as full: 90,001 seconds make 26 hours, shown as "1d 2h left".
std::string rental_text(std::uint64_t expiry, std::uint64_t now) {
    // Unsigned subtraction would wrap once the expiry has passed, so an expired rental reads "0d
    // 0h left".
    const std::uint64_t left = expiry > now ? expiry - now : 0;
    const std::uint64_t hours = left / 3600 + (left % 3600 != 0 ? 1 : 0);
    return std::to_string(hours / 24) + "d " + std::to_string(hours % 24) + "h left";
}

// The armory has one section for two gun slots, so there an item counts as worn in whichever slot
// holds it; the inventory looks at its own slot alone. Worn takes precedence over rented.
std::string state_text(std::uint8_t tab, std::size_t section, std::uint32_t id,
                       const profile::Profile& profile, std::uint64_t now) {
    const auto& equipped = profile.equipped;
    const bool worn = tab == kArmoryTab
                          ? std::find(equipped.begin(), equipped.end(), id) != equipped.end()
                          : section < kQuestSection && equipped[section] == id;
    if (worn) return "EQUIPPED";
    if (auto it = profile.rented.find(id); it != profile.rented.end())
        return rental_text(it->second, now);
    return {};
}

// Reads the number at the start and ignores what follows: "+12%" gives 12. A minus sign or a word
// in front gives none.
std::optional<float> parse_amount(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == '+') ++start;
    std::size_t end = start;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    if (end == start) return std::nullopt;
    const std::string_view run = text.substr(start, end - start);
    float value = 0.0f;
    const auto [ptr, err] = std::from_chars(run.data(), run.data() + run.size(), value);
    // The whole run must be one number: "1.2.3" stops at the second dot and gives none.
    if (err != std::errc{} || ptr != run.data() + run.size()) return std::nullopt;
    return value;
}

std::string group_digits(std::int64_t value) {
    // The magnitude as unsigned, so that the most negative value has one too.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one with 6
        // left and one with 3 left, giving 1,234,567. The test on i keeps 123456 from starting
        // with a comma.
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Kinds without a label of their own show the slot word, with ASCII letters raised to capitals and
// other bytes left alone.
std::string kind_label(const Item& item) {
    if (item.kind == "custom") return "ITEM";
    if (item.kind == actor::kMeleeType) return "MELEE";
    if (item.kind == "range") return "RANGED";
    if (item.kind == "quest") return "QUEST ITEM";
    std::string out = item.slot;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace vorl::shop
