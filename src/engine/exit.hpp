#pragma once
// The one fatal path: a condition the program cannot go on from is logged with its module's
// prefix and ends the application with an exit code, through its exit request. Nothing in a
// module ends the process itself.
#include <string_view>

#include "engine/log.hpp"
#include "engine/message.hpp"
#include "engine/system.hpp"
#include "engine/world.hpp"

namespace engine {

// From an exclusive system, a command or the engine itself.
template <class... A>
void fatal(World& world, int code, std::string_view module, const A&... text) {
    error(module, text...);
    if (auto* exits = world.resource_mut<Messages<AppExit>>()) exits->write(AppExit::error(code));
}

// From a system: it takes the exit request's writer as a parameter.
template <class... A>
void fatal(MessageWriter<AppExit>& exit, int code, std::string_view module, const A&... text) {
    error(module, text...);
    exit.write(AppExit::error(code));
}

}  // namespace engine
