#pragma once
// Running toolkit systems on a bare world, frame by frame.
#include "support/systems.hpp"

namespace ui_test {

using test_support::add_system;
using test_support::changed_at;
using test_support::edit;
using test_support::Sys;

}  // namespace ui_test
