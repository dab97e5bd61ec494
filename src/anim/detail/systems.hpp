#pragma once
// The anim module's systems.
#include "anim/anim.hpp"

namespace vorl::anim {

// Advances every animator by the frame time and poses its nodes. Runs in every state.
void animate(engine::Query<engine::Entity, Animator&> animators,
             engine::Query<engine::Transform&> transforms,
             engine::Query<const engine::Children*, const engine::Name*, const NodeAlpha*,
                           engine::Has<Animator>>
                 nodes,
             engine::Res<engine::Time<>> time, engine::Commands commands);

}  // namespace vorl::anim
