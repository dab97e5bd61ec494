#include "glue/image.hpp"

#include <string>

#include "engine/log.hpp"

namespace vorl::glue {

std::optional<engine::image::Image> decode_image_bytes(std::span<const std::uint8_t> bytes,
                                                       std::string_view extension, bool srgb,
                                                       const engine::image::Sampler& sampler) {
    namespace image = engine::image;
    const std::string ext(extension);
    const image::FileKind kind = image::kind_from_extension("." + ext);
    if (kind == image::FileKind::Unknown) {
        engine::warn("glue", "decode .", ext, ": not an image format");
        return std::nullopt;
    }
    // The decoder names its input in its errors; the warning names the extension instead.
    constexpr std::string_view kName = "image";
    auto decoded = image::decode(bytes, kName, kind, srgb);
    if (!decoded) {
        std::string why = decoded.error().text;
        if (why.starts_with(std::string(kName) + ": ")) why.erase(0, kName.size() + 2);
        engine::warn("glue", "decode .", ext, ": ", why);
        return std::nullopt;
    }
    decoded->sampler = sampler;
    return std::move(*decoded);
}

}  // namespace vorl::glue
