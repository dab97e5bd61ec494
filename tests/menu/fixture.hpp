#pragma once
// Small data sets for the menu's tables, made in memory.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "actor/catalogue.hpp"
#include "pex/pex.hpp"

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

}  // namespace menu_test
