#include <cstdlib>

#include "phase/phase.hpp"
#include "shop/shop.hpp"
#include "view/shot.hpp"

namespace vorl::shop {

using namespace engine;

namespace {

std::optional<std::string_view> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string_view(v);
}

}  // namespace

std::optional<std::size_t> parse_env_index(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::size_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::size_t>(c - '0');
        if (value > (SIZE_MAX - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

std::size_t inventory_section_of(std::optional<std::size_t> value) {
    return value && *value < 10 ? *value : 0;
}

std::size_t shop_section_of(std::optional<std::size_t> value) {
    // The shop has no Secondary section: its ranged weapons are all in section 1.
    if (!value || *value >= 9 || *value == 2) return 0;
    return *value;
}

void ShopPlugin::build(App& app) {
    const std::size_t inventory = inventory_section_of(parse_env_index(env("VORL_INV_SLOT")));
    const std::size_t shop = shop_section_of(parse_env_index(env("VORL_SHOP_SLOT")));
    app.insert_resource(ShopState{Pane{0, shop, 0}, Pane{0, inventory, 0}});
    if (env("VORL_INV_SELL")) app.add_systems(Startup, SystemConfigs(&sell_on_start));
    // A purchase, sale or equip reaches the profile file in the frame of the press; the menu's
    // own chain comes after it, so that the header and the toasts show it in that frame too.
    app.add_systems(OnEnter(phase::Screen::Menu), SystemConfigs(&build_pages).after(&menu::build));
    app.add_systems(
        Update,
        menu::menu_frame(systems(&act, &refresh, &paint_rows).chain().before(&menu::auto_start)));
}

}  // namespace vorl::shop
