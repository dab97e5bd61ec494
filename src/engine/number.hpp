#pragma once
// Numbers as the program's texts write them (command line, environment, data tables).
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// An unsigned 32-bit decimal: an optional "+", then one or more digits, at most 4294967295.
std::optional<std::uint32_t> parse_u32(std::string_view text);
// A finite 32-bit float in decimal notation, with an optional "+".
std::optional<float> parse_f32(std::string_view text);

}  // namespace engine
