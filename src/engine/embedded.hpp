#pragma once
// Files baked into the binary (shaders, fonts), found by path: "embedded://vorl/ui/metal.glsl".
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::embedded {

void add(std::string_view path, std::span<const unsigned char> bytes);
// Empty span when the path is not registered.
std::span<const unsigned char> find(std::string_view path);
std::string_view find_text(std::string_view path);
std::vector<std::string> list();

}  // namespace engine::embedded
