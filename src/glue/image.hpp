#pragma once
// Decoding the data set's image files for the engine.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/image/image.hpp"

namespace vorl::glue {

// Decodes an image file by its extension ("bmp", "tga", "png", "jpg"/"jpeg", "dds"; any case,
// without the dot) into 8-bit RGBA carrying `sampler`. `srgb` false keeps the texel bytes as
// linear data (lightmaps). `file` names the bytes' file in the warning: on failure logs
// "decode .<ext>: <file>: <why>" and gives nothing.
std::optional<engine::image::Image> decode_image_bytes(std::span<const std::uint8_t> bytes,
                                                       std::string_view extension, bool srgb,
                                                       const engine::image::Sampler& sampler,
                                                       std::string_view file);

}  // namespace vorl::glue
