#pragma once
// Taking the frame's draws from the world: what the plugin's extraction and the merged skins
// (skins.cpp) share.
#include <optional>

#include "engine/render/render.hpp"

namespace engine::render::detail {

// Shown after its ancestors are taken into account.
bool visible(const World& w, Entity e);

// How a standard material draws.
StandardSurface standard_surface(World& w, RenderState& rs, const StandardMaterial& m);

// The draw of one mesh entity with its material and, when skinned, its joints' matrices; none
// when its mesh or material cannot be drawn.
std::optional<DrawItem> extract_item(World& w, RenderState& rs, Entity e, const Mesh3d& m,
                                     const GlobalTransform& gt);

// Adds the draw of entity `e` to the frame, noting whose it is.
void push_item(RenderWork& work, Entity e, DrawItem item);

// The draws of the entities with SkinGroup, merged where their parts allow (skins.cpp); a
// merged draw is noted as each of its parts'.
void extract_skins(World& w, RenderState& rs, RenderWork& work);

}  // namespace engine::render::detail
