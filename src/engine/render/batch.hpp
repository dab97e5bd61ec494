#pragma once
// Batched drawing: many small rigid copies of one mesh (sparks) drawn in one draw.

namespace engine::render {

// Drawn in one draw with every other batched entity of the same mesh, standard material and
// layers: the copies are merged into one mesh on the CPU each frame. Skinned entities and other
// materials are drawn one by one as ever.
struct Batched {};

}  // namespace engine::render
