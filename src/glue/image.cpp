/*
 * Chooses the decoder by extension alone, decodes, and attaches the sampler; both failures end in
 * a logged warning and an empty result, so a caller only has to test for a value.
 */
#include "glue/image.hpp"

#include <string>

#include "engine/log.hpp"

namespace vorl::glue {

std::optional<engine::image::Image> decode_image_bytes(std::span<const std::uint8_t> bytes,
                                                       std::string_view extension, bool srgb,
                                                       const engine::image::Sampler& sampler,
                                                       std::string_view file) {
    namespace image = engine::image;
    const std::string ext(extension);
    // The lookup wants the leading dot that callers leave out; an empty extension arrives as a
    // lone ".".
    const image::FileKind kind = image::kind_from_extension("." + ext);
    if (kind == image::FileKind::Unknown) {
        engine::warn(
            "glue", "decode .", ext, ": ", file,
            ext.empty() ? ": no extension naming an image format" : ": not an image format");
        return std::nullopt;
    }
    // The decoder's errors begin with the file's name.
    auto decoded = image::decode(bytes, file, kind, srgb);
    if (!decoded) {
        engine::warn("glue", "decode .", ext, ": ", decoded.error().text);
        return std::nullopt;
    }
    // decode is not given the sampler, so it is set on the finished image.
    decoded->sampler = sampler;
    return std::move(*decoded);
}

}  // namespace vorl::glue
