#pragma once
// The engine core's own systems, added by CorePlugin and App::init_asset.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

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

// What propagation keeps between its runs: the roots it saw (an entity that loses its parent
// becomes a root and is brought up to date), and this run's marks by entity index.
struct Propagation {
    // One entity's, side by side so that a visit reads one line: the runs in which it was marked
    // dirty and on the way to a dirty node, and the run in which it was last a root, with its id
    // then.
    struct Marks {
        std::uint32_t dirty = 0, on_path = 0, root_run = 0;
        Entity root_id;
    };
    std::vector<Entity> roots;  // those of this run worth a visit
    std::vector<Marks> marks;   // by entity index
    std::uint32_t run = 0;
};

// PostUpdate: world matrices and inherited visibility down the hierarchy, from every root,
// through the branches where something changed since the last run: a node's own data, its
// parent, or its being new; the branches below those are brought up to date. An entity that
// lacks its GlobalTransform or InheritedVisibility gets one by command.
void propagate_transforms(Query<Entity, With<Transform>, Without<Parent>> roots,
                          Query<const Transform*, GlobalTransform*, const Children*> nodes,
                          Query<Entity, const Parent*, Changed<Transform>> moved,
                          Query<Entity, const Parent&, Changed<Parent>> moved_under,
                          Query<Entity, With<Transform>, Without<GlobalTransform>> fresh,
                          Query<const Parent&> parents, Local<Propagation> state,
                          Commands commands);
void propagate_visibility(Query<Entity, With<Visibility>, Without<Parent>> roots,
                          Query<const Visibility*, InheritedVisibility*, const Children*> nodes,
                          Query<Entity, const Parent*, Changed<Visibility>> shown,
                          Query<Entity, const Parent&, Changed<Parent>> moved_under,
                          Query<Entity, With<Visibility>, Without<InheritedVisibility>> fresh,
                          Query<const Parent&> parents, Local<Propagation> state,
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
