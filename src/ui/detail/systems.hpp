#pragma once
// The UI toolkit's systems.
#include "ui/loading.hpp"
#include "ui/ui.hpp"

namespace vorl::ui {

// Gives every new metal button a material of its own.
void metal_make(Commands commands, engine::ResMut<engine::Assets<MetalMaterial>> materials,
                Query<Entity, const Metal&, engine::Added<Metal>> added);

// Sweep, hover and press brightness into the materials; the press scale into the transform.
void metal_look(
    engine::Res<engine::Time<engine::Real>> time,
    engine::ResMut<engine::Assets<MetalMaterial>> materials,
    Query<const MetalNode&, const Interaction&, UiTransform&, engine::With<Metal>> buttons);

// The material values into each metal node's uniform bytes (PostUpdate, before the UI layout).
void metal_upload(engine::Res<engine::Assets<MetalMaterial>> materials,
                  Query<const MetalNode&, engine::ui::MaterialNode&> nodes);

// Recolours the cells of bars whose lit count was added or changed; equal colours stay unwritten.
void paint_segs(Query<const Segs&, const Children&, engine::Changed<Segs>> bars,
                Query<BackgroundColor&, engine::With<engine::Parent>> cells);

void sounds(engine::OptRes<phase::Mount> mount, engine::HasRes<view::Shot> shot,
            Query<Entity, const Interaction&, engine::Changed<Interaction>> changed,
            engine::MessageReader<UiSound> messages, engine::Local<PointerMemory> memory,
            engine::Local<CueCache> cache,
            engine::ResMut<engine::Assets<engine::audio::AudioClip>> clips, Commands commands);

// What the screen says in its last frame, once the job is done and the match comes next: the
// match's first frame builds the programs it draws, which takes a while with no shader cache.
inline constexpr const char* kPreparingStep = "Preparing the match";

// Every frame while loading: the step text, the bar, and the camera the screen is drawn over
// once there is exactly one.
void update_loading_screen(
    engine::Res<engine::Time<engine::Real>> time, engine::OptRes<phase::LoadJob> job,
    engine::OptRes<engine::NextState<phase::Screen>> next, engine::Commands commands,
    engine::Query<engine::Entity, engine::With<LoadingPage>,
                  engine::Without<engine::ui::UiTargetCamera>>
        untargeted,
    engine::Query<engine::Entity, engine::With<engine::render::Camera>> cameras,
    engine::Query<LoadingBar&, Segs&> bars,
    engine::Query<engine::ui::Text&, engine::With<LoadingStep>> steps);

}  // namespace vorl::ui
