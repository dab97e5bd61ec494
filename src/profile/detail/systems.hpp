#pragma once
// The profile module's systems.
#include "level/level.hpp"
#include "profile/profile.hpp"
#include "session/rules/rules.hpp"

namespace vorl::profile {

// A rank table that does not parse ends the program; no part of it is inserted.
void load_ranks(engine::Res<level::Level> level, engine::Commands commands,
                engine::MessageWriter<engine::AppExit> exit);

// A gear table that does not parse ends the program.
void gear_bonus(engine::Query<game::Vitals&, engine::Added<game::Player>> players,
                engine::Res<Profile> profile, engine::OptRes<level::Level> level,
                engine::HasRes<session::StartVitals> start,
                engine::MessageWriter<engine::AppExit> exit);

void earn(engine::MessageReader<game::Reward> rewards, engine::MessageReader<game::Killed> kills,
          engine::Query<engine::Entity, engine::With<game::Player>> players,
          engine::OptRes<session::Rules> rules, engine::OptRes<session::Clock> clock,
          engine::ResMut<Profile> profile, engine::OptResMut<MatchGain> gain);

void keep_loot(engine::MessageReader<game::QuestLoot> loot, engine::ResMut<Profile> profile);

void finish(engine::OptRes<session::Clock> clock, engine::ResMut<Profile> profile,
            engine::OptResMut<MatchGain> gain);

void save(engine::Res<Profile> profile);

}  // namespace vorl::profile
