// Node fading: a node's opacity reaches its direct mesh children through private materials.
#include <gtest/gtest.h>

#include <optional>

#include "effect/effect.hpp"
#include "support/systems.hpp"

namespace vorl::effect {
namespace {

using engine::Entity;
using engine::render::AlphaMode;
using engine::render::StandardMaterial;

// Two instances of one model: node -> mesh, sharing one white opaque material; the first node
// also has a child node without opacity holding a mesh of its own (a grandchild).
struct Scene {
    engine::World w;
    test_support::Sys fade;
    engine::Handle<StandardMaterial> shared;
    Entity node, mesh, other_node, other_mesh, grandchild;

    Scene() {
        auto& store = w.init_resource<engine::Assets<StandardMaterial>>();
        shared = store.add(StandardMaterial{});
        node = w.spawn(anim::NodeAlpha{1.0f});
        mesh = child_of(node, StandardMaterial3d{shared});
        const Entity inner = child_of(node, engine::Name{"inner"});
        grandchild = child_of(inner, StandardMaterial3d{shared});
        other_node = w.spawn(anim::NodeAlpha{1.0f});
        other_mesh = child_of(other_node, StandardMaterial3d{shared});
        fade = test_support::add_system(w, &fade_nodes);
        fade.run();  // the first run sees every node as new
    }
    template <class C>
    Entity child_of(Entity parent, C c) {
        const Entity e = w.spawn(std::move(c));
        engine::set_parent(w, e, parent);
        return e;
    }
    void set_alpha(Entity n, float a) {
        test_support::edit<anim::NodeAlpha>(w, n).value = a;
        fade.run();
    }
    const StandardMaterial& material_of(Entity e) {
        return *w.resource<engine::Assets<StandardMaterial>>()->get(
            w.get<StandardMaterial3d>(e)->material);
    }
    std::size_t materials() { return w.resource<engine::Assets<StandardMaterial>>()->size(); }
};

TEST(NodeFading, AFadingInstanceGetsItsOwnBlendedCopyAndKeepsIt) {
    Scene s;
    const std::size_t before = s.materials();
    s.set_alpha(s.node, 0.5f);
    EXPECT_NE(s.w.get<StandardMaterial3d>(s.mesh)->material.id(), s.shared.id());
    EXPECT_TRUE(s.w.has<OwnMaterial>(s.mesh));
    EXPECT_EQ(s.material_of(s.mesh).base_color, glm::vec4(1.0f, 1.0f, 1.0f, 0.5f));
    EXPECT_EQ(s.material_of(s.mesh).alpha_mode, AlphaMode::Blend);
    // The other instance and the grandchild keep the shared, unfaded material.
    EXPECT_EQ(s.w.get<StandardMaterial3d>(s.other_mesh)->material.id(), s.shared.id());
    EXPECT_EQ(s.w.get<StandardMaterial3d>(s.grandchild)->material.id(), s.shared.id());
    EXPECT_EQ(s.material_of(s.other_mesh).base_color, glm::vec4(1.0f));
    EXPECT_EQ(s.material_of(s.other_mesh).alpha_mode, AlphaMode::Opaque);

    // Back to opaque: the same copy, white, still blended.
    const auto copy = s.w.get<StandardMaterial3d>(s.mesh)->material.id();
    s.set_alpha(s.node, 1.0f);
    EXPECT_EQ(s.w.get<StandardMaterial3d>(s.mesh)->material.id(), copy);
    EXPECT_EQ(s.material_of(s.mesh).base_color, glm::vec4(1.0f));
    EXPECT_EQ(s.material_of(s.mesh).alpha_mode, AlphaMode::Blend);
    EXPECT_EQ(s.materials(), before + 1);
}

TEST(NodeFading, NothingIsCopiedForAWhiteMaterialAtFullOpacity) {
    Scene s;
    const std::size_t before = s.materials();
    s.set_alpha(s.node, 1.0f);
    EXPECT_EQ(s.materials(), before);
    EXPECT_FALSE(s.w.has<OwnMaterial>(s.mesh));
    // A tinted material is made white, at full opacity too, without blending.
    s.w.resource_mut<engine::Assets<StandardMaterial>>()->get_mut(s.shared)->base_color =
        glm::vec4(0.5f, 0.2f, 0.1f, 1.0f);
    s.set_alpha(s.node, 1.0f);
    EXPECT_EQ(s.material_of(s.mesh).base_color, glm::vec4(1.0f));
    EXPECT_EQ(s.material_of(s.mesh).alpha_mode, AlphaMode::Opaque);
    EXPECT_EQ(s.material_of(s.other_mesh).base_color, glm::vec4(0.5f, 0.2f, 0.1f, 1.0f));
}

TEST(NodeFading, AMeshWithItsOwnMaterialIsEditedInPlace) {
    Scene s;
    s.w.insert(s.other_mesh, OwnMaterial{});
    const std::size_t before = s.materials();
    s.set_alpha(s.other_node, 0.25f);
    EXPECT_EQ(s.materials(), before);
    EXPECT_EQ(s.material_of(s.other_mesh).base_color.a, 0.25f);
}

TEST(NodeFading, AShownChildThatNoCameraDrewIsLeftAsItIs) {
    // The mesh's inherited and view visibility (none: the component is missing).
    struct Case {
        std::optional<bool> inherited, view;
        bool faded;
    };
    for (const Case c : {Case{true, false, false}, Case{true, true, true}, Case{false, false, true},
                         Case{true, std::nullopt, true}, Case{std::nullopt, false, true}}) {
        Scene s;
        if (c.inherited) s.w.insert(s.mesh, engine::InheritedVisibility{*c.inherited});
        if (c.view) s.w.insert(s.mesh, engine::render::ViewVisibility{*c.view});
        s.set_alpha(s.node, 0.5f);
        EXPECT_EQ(s.material_of(s.mesh).base_color.a, c.faded ? 0.5f : 1.0f)
            << (c.inherited ? int(*c.inherited) : -1) << " " << (c.view ? int(*c.view) : -1);
        EXPECT_EQ(s.w.has<OwnMaterial>(s.mesh), c.faded);
        // Drawn again: the next change of opacity reaches it.
        s.w.insert(s.mesh, engine::render::ViewVisibility{true});
        s.set_alpha(s.node, 0.25f);
        EXPECT_EQ(s.material_of(s.mesh).base_color.a, 0.25f);
    }
}

}  // namespace
}  // namespace vorl::effect
