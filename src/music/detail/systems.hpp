#pragma once
// The music module's systems and observer. Other modules order against music::MusicSystems.
#include <string>
#include <vector>

#include "audio/audio.hpp"
#include "engine/ecs.hpp"
#include "level/level.hpp"
#include "music/music.hpp"
#include "profile/profile.hpp"
#include "session/rules/rules.hpp"
#include "view/shot.hpp"

namespace vorl::music {

// The chooser's list of track names, collected once for the run.
struct TrackNames {
    std::vector<std::string> names;
};

void choose(engine::Res<level::Level> level, engine::OptRes<session::Rules> rules,
            engine::OptRes<session::Clock> clock, engine::Local<TrackNames> list,
            engine::ResMut<Want> want);
void play(engine::Res<Want> want, engine::Commands commands, engine::Query<Voice&> voices,
          engine::ResMut<engine::Assets<engine::audio::AudioClip>> assets,
          engine::HasRes<view::Shot> shot);
void fade(engine::Commands commands, engine::Res<engine::Time<engine::Real>> time,
          engine::OptRes<profile::Profile> profile,
          engine::Query<engine::Entity, Voice&, engine::audio::AudioSink*> voices);
void levels(
    engine::OptRes<profile::Profile> profile,
    engine::Query<engine::audio::AudioSink&, engine::Has<Narration>, const OwnVolume*,
                  engine::Without<Voice>>
        sinks,
    engine::Query<engine::audio::SpatialAudioSink&, engine::Has<Narration>, const OwnVolume*>
        spatial);
// Scales a new sound by its volume setting and keeps its own volume beside it.
void level_new(
    engine::Trigger<engine::OnAdd<engine::audio::PlaybackSettings>> trigger,
    engine::OptRes<profile::Profile> profile,
    engine::Query<engine::audio::PlaybackSettings&, engine::Has<Narration>, engine::Without<Voice>>
        sounds,
    engine::Commands commands);

}  // namespace vorl::music
