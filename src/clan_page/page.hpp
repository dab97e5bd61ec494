#pragma once
// The clan on the menu: the rules of the CLAN page's actions with their refusals, the system
// that performs the page's buttons, and the name box's typing.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clan/clan.hpp"
#include "engine/app.hpp"
#include "engine/ecs.hpp"
#include "engine/input.hpp"
#include "engine/system.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "menu/menu.hpp"
#include "profile/profile.hpp"

namespace vorl::clan {

inline constexpr std::uint32_t kCreateLevel = 10;
inline constexpr std::uint32_t kCreatePrice = 20000;
inline constexpr std::size_t kFoundingMembers = 4;
inline constexpr std::size_t kWarTeam = 4;  // the player and three clan mates
inline constexpr std::size_t kMaxMembers = 11;
inline constexpr std::uint32_t kStartPoints = 1000;

// The names clan mates receive, in the order they are handed out.
inline constexpr std::array<std::string_view, 12> HANDLES = {
    "Aegis",   "Basalt", "Corvus", "Dune",    "Flare", "Glint",
    "Harrier", "Indigo", "Jasper", "Kestrel", "Lotus", "Mirage"};

// The first four handles that differ from the player's name.
std::vector<std::string> founding_members(std::string_view player);

// Each rule returns the refusal text, or nothing when it accepted and changed the profile.
// `in_use` holds the names of the clans already taken.
std::optional<std::string> create_clan(profile::Profile& p, std::string_view name,
                                       const std::vector<std::string>& in_use, std::uint32_t emblem,
                                       std::uint32_t background);
std::optional<std::string> rename_clan(profile::Profile& p, std::string_view name,
                                       const std::vector<std::string>& in_use);
std::optional<std::string> add_member(profile::Profile& p);
std::optional<std::string> remove_member(profile::Profile& p);

// The CLAN page's buttons pressed this frame, performed in turn.
void act(engine::Query<const engine::ui::Interaction&, const Act&,
                       engine::Changed<engine::ui::Interaction>>
             buttons,
         engine::Res<ClanArt> art, engine::ResMut<Ui> ui, engine::ResMut<profile::Profile> profile,
         engine::MessageWriter<menu::Toast> toasts);

// The menu side: the page state (its name box holding the clan name of the profile as loaded)
// and the page's systems in the menu's frame.
struct ClanMenuPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

// The focused name box's editing: Backspace, Enter/Tab (end of typing) and the typed text,
// keeping only what the name rule allows and at most 12 characters.
void typing(engine::MessageReader<engine::KeyboardInput> keys,
            engine::MessageReader<engine::TextInput> texts, engine::ResMut<Ui> ui);

}  // namespace vorl::clan
