// Animated textures: the "txa" name of a material, its frame table, the tagging of the entities
// that show such a material and the flipping of its frames with the effect time.
#include <charconv>
#include <cmath>
#include <limits>

#include "effect/effect.hpp"
#include "engine/log.hpp"
#include "glue/glue.hpp"
#include "glue/image.hpp"

namespace vorl::effect {

namespace {

using engine::Handle;
using engine::render::AlphaMode;
using engine::render::Image;
using engine::render::StandardMaterial;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// An unsigned 32-bit decimal number, a leading "+" allowed.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || !is_digit(s.front())) return std::nullopt;
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// The text up to the next single space, and the rest after it; none when no space follows.
std::optional<std::pair<std::string_view, std::string_view>> split_space(std::string_view s) {
    const std::size_t space = s.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    return std::pair{s.substr(0, space), s.substr(space + 1)};
}

std::string_view last_segment(std::string_view name) {
    const std::size_t cut = name.find_last_of("/\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// The fourth piece of an animated-texture name: the first frame's file.
std::string_view frame_piece(std::string_view texture_name) {
    std::string_view rest = last_segment(texture_name);
    for (int i = 0; i < 3; ++i) {
        auto split = split_space(rest);
        if (!split) return {};
        rest = split->second;
    }
    return rest;
}

std::string extension_of(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

bool ends_with_bmp(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    return tail[0] == '.' && lower(tail[1]) == 'b' && lower(tail[2]) == 'm' &&
           lower(tail[3]) == 'p';
}

}  // namespace

std::optional<TexFrames> parse_txa(std::string_view texture_name) {
    std::string_view rest = last_segment(texture_name);
    auto word = split_space(rest);
    if (!word || word->first.size() != 3 || lower(word->first[0]) != 't' ||
        lower(word->first[1]) != 'x' || lower(word->first[2]) != 'a')
        return std::nullopt;
    auto count = split_space(word->second);
    if (!count) return std::nullopt;
    auto cycle = split_space(count->second);
    if (!cycle) return std::nullopt;
    const auto n = parse_u32(count->first);
    const auto ms = parse_u32(cycle->first);
    if (!n || *n == 0 || !ms || *ms == 0) return std::nullopt;

    const std::string_view file = cycle->second;
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view stem = file.substr(0, dot);
    std::size_t digits = 0;
    while (digits < stem.size() && is_digit(stem[stem.size() - 1 - digits])) ++digits;
    if (digits == 0) return std::nullopt;
    const std::string_view number = stem.substr(stem.size() - digits);
    // A run of digits too long for 32 bits is no frame number.
    const auto first = parse_u32(number);
    if (!first) return std::nullopt;

    TexFrames out;
    out.base = std::string(stem.substr(0, stem.size() - digits));
    out.ext = std::string(file.substr(dot + 1));
    out.digits = static_cast<unsigned>(digits);
    out.count = *n;
    out.period = static_cast<float>(*ms) / 1000.0f;
    out.first = *first;
    return out;
}

std::string txa_frame_name(const TexFrames& frames, std::uint32_t i) {
    // 64 bits: a first frame near the top of the 32-bit range must not wrap back to 0.
    std::string number = std::to_string(std::uint64_t(frames.first) + std::uint64_t(i));
    if (number.size() < frames.digits) number.insert(0, frames.digits - number.size(), '0');
    return frames.base + number + "." + frames.ext;
}

std::uint32_t txa_frame_at(const TexFrames& frames, float t) {
    const float x = std::floor(static_cast<float>(frames.count) * (t / frames.period));
    std::int64_t k = 0;
    if (std::isnan(x))
        k = 0;
    else if (x >= 9.2233720e18f)
        k = std::numeric_limits<std::int64_t>::max();
    else if (x <= -9.2233720e18f)
        k = std::numeric_limits<std::int64_t>::min();
    else
        k = static_cast<std::int64_t>(x);
    std::int64_t index = k % std::int64_t(frames.count);
    if (index < 0) index += frames.count;
    return static_cast<std::uint32_t>(index);
}

bool stays_inside(std::string_view folder, std::string_view name) {
    const auto absolute = [](std::string_view s) {
        return (!s.empty() && (s.front() == '/' || s.front() == '\\')) ||
               (s.size() >= 2 && s[1] == ':');
    };
    if (absolute(name) || absolute(folder)) return false;
    int depth = 0;
    const auto walk = [&](std::string_view s) {
        while (!s.empty()) {
            const std::size_t cut = s.find_first_of("/\\");
            const std::string_view seg = s.substr(0, cut);
            s = cut == std::string_view::npos ? std::string_view() : s.substr(cut + 1);
            if (seg.empty() || seg == ".") continue;
            if (seg == "..") {
                if (--depth < 0) return false;
            } else {
                ++depth;
            }
        }
        return true;
    };
    return walk(folder) && walk(name);
}

engine::Result<TexFrames> txa_frames(const pex::Index& index, const std::string& first_path,
                                     TexFrames description, engine::Assets<Image>& images,
                                     const engine::image::Sampler& sampler) {
    const std::size_t slash = first_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : first_path.substr(0, slash + 1);
    // Grown frame by frame: the count is the file's word, not what the archives hold.
    std::vector<Handle<Image>> frames;
    for (std::uint32_t i = 0; i < description.count; ++i) {
        std::string path = first_path;
        if (i > 0) {
            const std::string name = txa_frame_name(description, i);
            auto found = glue::read_archive_image(index, folder, name);
            if (!found) return engine::Error("txa frame " + name + " not found");
            path = std::move(*found);
        }
        auto bytes = pex::read(index, path);
        if (!bytes) return engine::Error(path + ": " + bytes.error().text);
        auto image = glue::decode_image_bytes(*bytes, extension_of(path), true, sampler, path);
        if (!image) return engine::Error(path + ": undecodable");
        frames.push_back(images.add(std::move(*image)));
    }
    // On an error above, the handles made so far go with `frames` and free their images.
    description.frames = std::move(frames);
    return description;
}

Handle<StandardMaterial> load_txa(const elu::Model& model, std::string_view file,
                                  const elu::Material& record, std::string_view folder,
                                  model::BuildContext& context, engine::Assets<Image>& images,
                                  engine::Assets<StandardMaterial>& materials, TxaRegistry& txa) {
    elu::Material copy = record;
    if (model.version == 0 && ends_with_bmp(copy.texture)) {
        copy.two_sided = true;
        copy.additive = true;
    }
    const auto animated = parse_txa(copy.texture);
    // The material shows the first frame until it flips: the builder is given that file.
    std::string piece = animated ? std::string(frame_piece(copy.texture)) : std::string();
    if (animated) copy.texture = piece;
    Handle<StandardMaterial> handle = model::elu_material(copy, folder, context, images, materials);
    if (!copy.additive && copy.alpha_ref == 0 && !copy.alpha_texture.empty())
        if (StandardMaterial* m = materials.get_mut(handle)) m->alpha_mode = AlphaMode::Blend;
    if (!animated) return handle;

    const auto warn = [&](const std::string& text) {
        engine::warn("effect", folder, ": ", text);
        return handle;
    };
    if (animated->count > kMaxTxaFrames)
        return warn(engine::str(record.texture, " in ", file, ": ", animated->count,
                                " frames, more than ", kMaxTxaFrames));
    // The frame piece first, then the name as written; neither may leave the game folder.
    std::optional<std::string> first;
    if (stays_inside(folder, piece)) first = glue::read_archive_image(context.index, folder, piece);
    if (!first) {
        if (!stays_inside(folder, record.texture))
            return warn("txa " + record.texture + " leaves the game folder");
        first = glue::read_archive_image(context.index, folder, record.texture);
    }
    if (!first) return warn(record.texture + " not found");
    auto table = txa_frames(context.index, *first, *animated, images, context.options.sampler);
    if (!table) return warn(table.error().text);
    txa.by_material[handle.id().value] = std::move(*table);
    return handle;
}

void tag_txa(
    engine::Commands commands,
    engine::Query<engine::Entity, const StandardMaterial3d&, engine::Added<StandardMaterial3d>>
        shown,
    engine::Res<TxaRegistry> registry) {
    if (registry->by_material.empty()) return;
    for (auto [entity, material] : shown) {
        auto it = registry->by_material.find(material.material.id().value);
        if (it != registry->by_material.end()) commands.entity(entity).insert(it->second);
    }
}

void flip_txa(engine::Res<Clock> clock, engine::Res<engine::Time<>> time,
              engine::ResMut<engine::Assets<StandardMaterial>> materials,
              engine::Query<const StandardMaterial3d&, const TexFrames&> animated) {
    const float t = clock->set ? clock->seconds : time->elapsed_secs();
    for (auto [material, frames] : animated) {
        if (frames.frames.empty()) continue;
        const std::uint32_t index = txa_frame_at(frames, t);
        if (index >= frames.frames.size()) continue;
        const StandardMaterial* now = materials.get().get(material.material);
        if (!now) continue;
        if (now->base_color_texture.id() == frames.frames[index].id()) continue;
        materials->get_mut(material.material)->base_color_texture = frames.frames[index];
    }
}

}  // namespace vorl::effect
