#pragma once
// Small data sets for the menu's tables, made in memory.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "actor/catalogue/catalogue.hpp"
#include "engine/ecs.hpp"
#include "engine/hierarchy.hpp"
#include "engine/image/image.hpp"
#include "engine/ui/text_plugin.hpp"
#include "menu/matchpage.hpp"
#include "pex/pex.hpp"
#include "support/systems.hpp"

namespace menu_test {

using namespace vorl;

// The five item tables, each replaceable by a test.
struct Tables {
    std::map<std::string, std::string> files = {
        {"system/zitem.xml", "<XML/>"},
        {"system/gshop.xml", "<XML/>"},
        {"system/strings.xml", "<XML/>"},
        {"system/zquestitem.xml", "<XML/>"},
        {"interface/default/itemicon.xml", "<XML/>"},
    };
    Tables& set(const std::string& path, std::string text) {
        files[path] = std::move(text);
        return *this;
    }
    pex::Index index() const {
        std::vector<std::pair<std::string, pex::OverlayEntry>> entries;
        for (const auto& [path, text] : files)
            entries.push_back({path,
                               {pex::OverlayKind::Contents,
                                std::make_shared<pex::Bytes>(text.begin(), text.end())}});
        return pex::with_overlay(pex::Index{}, std::move(entries));
    }
};

// An arms item: named, of that type, with a model name when given.
inline actor::ItemDef arms_item(std::uint32_t id, std::string type, std::string name = "Thing",
                                std::optional<std::string> model = std::nullopt) {
    actor::ItemDef d;
    d.id = id;
    d.type = std::move(type);
    d.slot = d.type == "equip" ? "chest" : d.type;
    if (!name.empty()) d.display_name = std::move(name);
    d.mesh_name = std::move(model);
    return d;
}

inline actor::ItemCatalogue arms_of(std::vector<actor::ItemDef> items) {
    actor::ItemCatalogue c;
    c.weapon_models["blade01"] = actor::WeaponModel{"blade01", "model/weapon/blade01.elu", 0, 0};
    for (auto& i : items) c.items[i.id] = std::move(i);
    return c;
}

// The entities that carry C, in spawn order.
template <class C>
std::vector<engine::Entity> having(engine::World& w) {
    std::vector<engine::Entity> out;
    test_support::add_system(w, [&](engine::Query<engine::Entity, engine::With<C>> q) {
        for (engine::Entity e : q) out.push_back(e);
    }).run();
    return out;
}

// The texts of an entity and its descendants, depth first.
inline std::vector<std::string> texts_under(engine::World& w, engine::Entity e) {
    std::vector<std::string> out;
    if (const auto* t = w.get<engine::ui::Text>(e)) out.push_back(t->text);
    if (const auto* c = w.get<engine::Children>(e))
        for (const engine::Entity child : c->list)
            for (std::string& s : texts_under(w, child)) out.push_back(std::move(s));
    return out;
}

// A page of the menu built on a bare world from the fields as the test sets them.
struct BuiltPage {
    engine::World w;
    menu::Catalog catalog;
    menu::State state;
    profile::Profile profile;
    std::vector<std::optional<engine::Handle<engine::image::Image>>> previews;
    engine::Entity root;
    void build(std::uint8_t tab) {
        engine::Commands commands(w);
        const menu::PageContext context{state, catalog, profile, previews};
        root =
            commands.spawn(engine::ui::Node{})
                .with_children([&](engine::ChildBuilder& b) { menu::fill_page(b, tab, context); })
                .id();
        w.flush_commands();
    }
    // The buttons whose action is of kind A, in spawn order.
    template <class A>
    std::vector<std::pair<engine::Entity, A>> buttons() {
        std::vector<std::pair<engine::Entity, A>> out;
        test_support::add_system(w, [&](engine::Query<engine::Entity, const menu::Act&> q) {
            for (auto [e, act] : q)
                if (const A* a = std::get_if<A>(&act.what)) out.push_back({e, *a});
        }).run();
        return out;
    }
};

}  // namespace menu_test
