#pragma once
// The menu's plugin. The menu pages, the shop, the clan page and the character preview join it
// when the menu subsystem is built; until then it holds its place, last in the program's plugin
// order, and the menu state shows the phases' one-line placeholder.
#include "engine/app.hpp"

namespace vorl::menu {

struct MenuPlugin : engine::Plugin {
    void build(engine::App&) override {}
};

}  // namespace vorl::menu
