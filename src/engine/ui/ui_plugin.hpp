#pragma once
// UI nodes in the world. An entity with `Node` is a UI node; its children with `Node` are laid
// out inside it, and a node without a UI parent is a root, drawn on the target of its
// `UiTargetCamera` (the primary window without one). UiPlugin lays the trees out in PostUpdate
// after transform propagation and text gathering, writes every node's ComputedNode, and builds
// one draw list per target (UiDrawLists) for the renderer. Picking runs in PreUpdate on the
// previous frame's layout.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/style.hpp"

namespace engine::ui {

// Where a node ended up, in physical pixels of its target. Written by the layout only when it
// differs from the frame before.
struct ComputedNode {
    glm::vec2 size{0};
    glm::vec2 position{0};  // top-left of the box before its UiTransform
    Affine2 transform;      // box-local (origin at the centre) → target px, transforms applied
    Edges border, padding;
    glm::vec4 clip{-kNoClip, -kNoClip, kNoClip, kNoClip};  // target px
    uint32_t stack_index = 0;  // draw order within the target, back to front
    bool visible = true;
    float inverse_scale_factor = 1;  // physical → logical px

    glm::vec2 logical_size() const { return size * inverse_scale_factor; }
    bool operator==(const ComputedNode&) const;
};

// A button: the entity gets an Interaction.
struct Button {};

enum class Interaction : uint8_t { None, Hovered, Pressed };

// Block stops the pointer at this node; Pass lets nodes beneath be hovered too. Nodes with an
// Interaction block unless they say otherwise; others pass.
enum class FocusPolicy : uint8_t { Block, Pass };

// The cursor relative to the node: its offset from the centre in units of the node's size
// (-0.5 at the left edge, +0.5 at the right), measured in the node's own rotated frame.
struct RelativeCursorPosition {
    std::optional<glm::vec2> normalized;
    bool cursor_over = false;
    bool operator==(const RelativeCursorPosition&) const = default;
};

// The camera whose target a root node is drawn on.
struct UiTargetCamera {
    Entity camera;
};

// A node drawn by a custom program (see MaterialSource) with these uniform bytes.
struct MaterialNode {
    std::shared_ptr<const MaterialSource> source;
    std::vector<uint8_t> uniforms;
};

// A factor on every logical length of the UI, on top of the target's own scale factor.
struct UiScale {
    float value = 1.0f;
};

// The size of each target in physical px and its scale factor (logical → physical); the
// window layer or the renderer keeps it up to date.
struct UiTarget {
    glm::vec2 size{1280, 720};
    float scale_factor = 1.0f;
};
struct UiTargets {
    UiTarget primary;
    std::unordered_map<Entity, UiTarget, EntityHash> cameras;

    const UiTarget& of(Entity camera) const {
        auto it = cameras.find(camera);
        return it == cameras.end() ? primary : it->second;
    }
};

// The pointer over the primary target, in logical px (none when it is outside).
struct UiPointer {
    std::optional<glm::vec2> position;
};

// What the renderer draws after the scene of each target: one list per camera (null: the
// primary window).
struct UiDrawLists {
    struct Target {
        Entity camera;
        DrawList list;
    };
    std::vector<Target> targets;
    uint64_t generation = 0;  // grows when any list was rebuilt
    // Nodes whose commands the last rebuild drew anew; the others' were kept from before.
    uint32_t nodes_built = 0;
    // Nodes the last rebuild placed anew; the others kept their place from before.
    uint32_t nodes_placed = 0;
    // Targets whose list the last rebuild put together again from every piece; in the others
    // only the pieces drawn anew were written over their old commands.
    uint32_t lists_assembled = 0;
    // Texts the last run looked at to lay out again; the others kept their glyphs.
    uint32_t texts_checked = 0;
};

enum class UiSystems : uint8_t {
    Focus,   // PreUpdate: Interaction and RelativeCursorPosition
    Layout,  // PostUpdate, after transforms and text: layout, ComputedNode, draw lists
};

// The layout's own state; systems other than the UI's need not look at it.
struct UiLayoutState;

// Systems.
void ui_layout_system(World& world);
void ui_focus_system(World& world);

struct UiPlugin : Plugin {
    void build(App& app) override;
};

}  // namespace engine::ui
