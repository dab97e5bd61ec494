#pragma once
// Batched drawing: many small rigid copies of one mesh (sparks) drawn in one draw, and the
// skinned parts of one model drawn together.
#include "engine/world.hpp"

namespace engine::render {

// Drawn in one draw with every other batched entity of the same mesh, standard material and
// layers: the copies are merged into one mesh on the CPU each frame. Skinned entities and other
// materials are drawn one by one as ever.
struct Batched {};

// A skinned part of a model whose parts share one skeleton (a character's body and clothes),
// named by an entity of the model (its root). The visible parts of one skeleton whose standard
// materials are equal, opaque or masked, whose meshes carry the same vertex attributes and
// whose layers and culling match are drawn in one draw: their joints in one list, their meshes
// merged into one that is made again only when the set of parts changes. A transparent part
// is drawn on its own, in its place among the transparent draws, as is a part that no other
// part joins.
struct SkinGroup {
    Entity skeleton;
};

}  // namespace engine::render
