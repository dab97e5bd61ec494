#pragma once
// The clan war: the player's clan against a rival clan of the data set's clan list. The set-up
// picks the rival, the characters take their clans' names, the strip above the score board shows
// both clans, and the result is settled into the clan's points, wins and losses.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clan/clan.hpp"
#include "clan/picture.hpp"
#include "engine/app.hpp"
#include "engine/asset.hpp"
#include "engine/commands.hpp"
#include "engine/ecs.hpp"
#include "engine/hierarchy.hpp"
#include "engine/message.hpp"
#include "engine/render/render.hpp"
#include "engine/system.hpp"
#include "engine/ui/text_plugin.hpp"
#include "game/game.hpp"
#include "game/order.hpp"
#include "hud/panels/panels.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "session/rules/rules.hpp"

namespace vorl::clan {

inline constexpr std::size_t kWarTeamSize = 4;  // the player and three clan mates
inline constexpr std::uint32_t kRivalWindow = 300;

// A score text of the strip, by side.
struct Points {
    std::uint64_t side = 0;
};
struct Strip {};
struct Overlay {};

// The rival whose points lie within 300 of `points` at place games mod their count; without one,
// the nearest (the first of equals). The list is not empty.
const Rival& pick_rival(const std::vector<Rival>& rivals, std::uint32_t points,
                        std::uint32_t games);

// The player's name followed by the clan mates, four names at most.
std::vector<std::string> collect_members(std::string_view player,
                                         const std::vector<std::string>& mates);

// 1 for "VICTORY", 0 for "DEFEAT", 0.5 for anything else.
float result_score(std::string_view result);

struct Rating {
    std::int32_t change = 0;
    std::uint32_t points = 0;  // never below 0
};
// The rating change of a clan of `own` points that scored `score` against `rival` points, with
// `games` wars fought before this one.
Rating rate(std::uint32_t own, std::uint32_t rival, std::uint32_t games, float score);

// Match start of a clan war: loads the clan pictures and, with a clan, inserts the war and the
// pictures (the program ends when the pictures cannot be loaded or there is no rival).
void setup(engine::Commands commands, engine::Res<phase::Mount> mount,
           engine::Res<profile::Profile> profile,
           engine::ResMut<engine::Assets<engine::image::Image>> images,
           engine::MessageWriter<engine::AppExit> exit);

// Each character whose team was just given takes its clan's name and its member name.
void tag(engine::Commands commands, engine::ResMut<ClanWar> war,
         engine::Query<engine::Entity, const game::Team&, engine::Has<game::Player>, engine::Name&,
                       engine::Added<game::Team>>
             characters);

// The strip's score texts: each side's name and points, the player's side with its change once
// settled.
void strip(engine::Res<ClanWar> war, engine::Res<profile::Profile> profile,
           engine::Query<const Points&, engine::ui::Text&> texts);

// Once the match has ended and its bonus is booked: the rating, a win or a loss, and half the
// match's experience as a clan bonus.
void settle(engine::Res<session::Clock> clock, engine::Res<profile::MatchGain> gain,
            engine::ResMut<ClanWar> war, engine::ResMut<profile::Profile> profile,
            engine::MessageWriter<game::Reward> rewards);

// The two clans' pictures and names over the top of the match screen, once the 3-D camera exists.
void overlay(engine::Commands commands, engine::Res<ClanWar> war, engine::Res<ClanArt> art,
             engine::Query<engine::Entity, engine::With<engine::render::Camera3d>> cameras);
// The strip above the score board, once the board exists.
void attach(engine::Commands commands, engine::Res<ClanWar> war, engine::Res<ClanArt> art,
            engine::Query<engine::Entity, engine::With<hud::panels::BoardRoot>> boards);

// The nodes of the strip and the overlay, spawned under `parent`.
void build_strip(engine::ChildBuilder& parent, const ClanWar& war, const ClanArt& art);
void strip_side(engine::ChildBuilder& parent, const ClanWar& war, const ClanArt& art,
                std::uint64_t side);
void overlay_side(engine::ChildBuilder& parent, const ClanWar& war, const ClanArt& art,
                  std::uint64_t side);

// The match side of the clan: the set-up of a clan war and its five systems.
struct ClanPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::clan
