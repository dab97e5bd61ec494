#pragma once
// One headless context and UI pass for the whole test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/context.hpp"
#include "engine/ui/ui_pass.hpp"

namespace test_support {

// Never destroyed: the driver stays loaded until the process ends, so that the leak check at
// exit can still name the driver's own allocations (and the suppressions apply to them).
inline engine::ui::UiPass& headless_ui_pass() {
    struct Gpu {
        std::unique_ptr<engine::render::GlContext> context;
        std::unique_ptr<engine::ui::UiPass> pass;
        std::string error;
    };
    static Gpu& g = *[] {
        Gpu* out = new Gpu;
        auto ctx = engine::render::make_headless_context();
        if (!ctx) {
            out->error = ctx.error().text;
            return out;
        }
        out->context = std::move(*ctx);
        auto p = engine::ui::UiPass::create();
        if (!p) {
            out->error = p.error().text;
            return out;
        }
        out->pass = std::move(*p);
        return out;
    }();
    EXPECT_TRUE(g.pass) << g.error;
    if (!g.pass) std::abort();
    return *g.pass;
}

}  // namespace test_support
