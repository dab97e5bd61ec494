#pragma once
// The engine core's own systems, added by CorePlugin and App::init_asset.
#include <chrono>
#include <optional>

#include "engine/asset.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace engine::detail {

struct LastInstant {
    std::optional<std::chrono::steady_clock::time_point> at;
};
// First: advances Time<Real>, Time<Virtual> and Time<>.
void update_time(Local<LastInstant> last, OptRes<TimeUpdateStrategy> strategy,
                 ResMut<Time<Real>> real, ResMut<Time<Virtual>> virtual_time, ResMut<Time<>> time);

// PostUpdate: world matrices and inherited visibility down the hierarchy, from every root. An
// entity that lacks its GlobalTransform or InheritedVisibility gets one by command.
void propagate_transforms(Query<Entity, With<Transform>, Without<Parent>> roots,
                          Query<const Transform*, GlobalTransform*, const Children*> nodes,
                          Commands commands);
void propagate_visibility(Query<Entity, With<Visibility>, Without<Parent>> roots,
                          Query<const Visibility*, InheritedVisibility*, const Children*> nodes,
                          Commands commands);

void count_frame(ResMut<FrameCount> frames);

// Last, for each asset type: frees unused assets and writes AssetEvent<T> messages.
template <class T>
void track_assets(ResMut<Assets<T>> assets, MessageWriter<AssetEvent<T>> out) {
    std::vector<AssetEvent<T>> events;
    assets->track(events);
    for (auto& e : events) out.write(e);
}

}  // namespace engine::detail
