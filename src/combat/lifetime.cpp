// Effect lifetimes: entities that remove themselves when their time is up.
#include "combat/detail/fx_systems.hpp"

namespace vorl::combat {

void expire(engine::Res<engine::Time<>> time, engine::Query<Entity, Lifetime&> entities,
            engine::Commands commands) {
    const float dt = time->delta_secs();
    entities.each([&](Entity e, engine::Mut<Lifetime> life) {
        life->seconds -= dt;
        if (life->seconds <= 0.0f) commands.entity(e).despawn();
    });
}

}  // namespace vorl::combat
