/*
 * Wires the sound module into the app and defines the systems that play requested cues, play
 * delayed ones and remove expired sounds. The table and the ambient zones belong to a match: the
 * load builds them, and the sound systems run only while the table exists. Requests and due
 * entries both go through play_named, which ends in a spawned entity with an expiry time that reap
 * checks. The sound set runs after the gameplay, camera and session sets, so it reads what they
 * did in the same frame.
 */
#include "actor/stage.hpp"
#include "audio/detail/systems.hpp"
#include "combat/combat.hpp"
#include "game/order.hpp"
#include "phase/phase.hpp"

namespace vorl::audio {

void AudioPlugin::build(engine::App& app) {
    phase::MatchApp::init_match_resource<Later>(app);
    // Built by the load in each match and removed with the match.
    phase::MatchApp::match_resource<Sounds>(app);
    phase::MatchApp::match_resource<Ambients>(app);
    // Clips are only ever added to the collection, in any order.
    app.either_order_on<Clips>();
    // The sounds follow what the frame's gameplay did, heard from where the camera ended up.
    app.configure_sets(engine::Update, engine::SetConfigs(SoundSystems{})
                                           .in_set(phase::MatchSystems{})
                                           .after(game::GameplaySystems{})
                                           .after(actor::ActorSet::Input)
                                           .after(actor::ActorSet::Drive)
                                           .after(actor::ActorSet::Camera)
                                           .after(combat::CombatStage::Overlay)
                                           .after(modes::ModeSystems{})
                                           .after(pickup::PickupSystems{})
                                           .after(session::SessionSystems{})
                                           .after(profile::ProfileSystems{}));
    // Runs only until the table exists: it waits for the level and the actor data, and the
    // absent-table condition then turns it off for the rest of the match.
    app.add_systems(engine::Update, engine::SystemConfigs(&load)
                                        .in_set(phase::MatchSystems{})
                                        .in_set(SoundLoad{})
                                        .run_if(engine::resource_exists<level::Level>())
                                        .run_if(engine::resource_exists<actor::ActorData>())
                                        .run_if(engine::resource_absent<Sounds>())
                                        .after(game::GameplaySystems{})
                                        .after(actor::ActorSet::Input)
                                        .after(session::SessionSystems{})
                                        .after(profile::ProfileSystems{})
                                        .before(SoundSystems{}));
    // The systems may run in either order within the set, so none of them may rely on another
    // having run earlier in the frame.
    app.add_systems(engine::Update,
                    engine::systems(&combat_sounds, &feedback, &announcer, &status_sounds, &ringing,
                                    &actor_sounds, &requested, &later, &ambient, &reap)
                        .in_set(SoundSystems{})
                        .either_order_with(SoundSystems{})
                        .run_if(engine::resource_exists<Sounds>()));
}

void requested(MessageReader<game::PlaySound> messages, Sfx sfx) {
    for (const game::PlaySound& m : messages.read()) {
        // A request without a place is heard flat.
        play_named(sfx, m.name, !m.position.has_value(), m.position.value_or(glm::vec3(0.0f)));
    }
}

// Plays the entries whose time has come and keeps the rest in their order. At 5.0 s, entries due
// at 4.9 and 5.0 play and one due at 5.2 stays. The first check is read-only, so the queue is
// written only when something is due.
void later(ResMut<Later> queue, Res<engine::Time<>> time, Sfx sfx) {
    const float now = time->elapsed_secs();
    const auto& entries = queue.get().entries;
    if (std::none_of(entries.begin(), entries.end(),
                     [&](const Later::Entry& e) { return now >= e.due; }))
        return;
    std::vector<Later::Entry> due, kept;
    for (const Later::Entry& e : entries) (now >= e.due ? due : kept).push_back(e);
    queue->entries = std::move(kept);
    for (const Later::Entry& e : due) play_named(sfx, e.name, false, e.position);
}

// Removes sounds still alive past their expiry. Those that ended normally have despawned already
// and no longer match the query.
void reap(Commands commands, Res<engine::Time<>> time, Query<Entity, const Expires&> live) {
    const float now = time->elapsed_secs();
    for (auto [e, expires] : live)
        if (now > expires.at) commands.entity(e).despawn();
}

}  // namespace vorl::audio
