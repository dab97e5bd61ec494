// Procedural textures of the sample models, written as BMP, TGA, PNG, JPEG and DDS.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

// stb's encoders, private to this file so no other copy in the program can clash.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "mkdata/dds.hpp"
#include "mkdata/models.hpp"

namespace mkdata {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Color = glm::vec4;  // 0..1

// Deterministic value noise in [0, 1).
float hash(int x, int y, int seed) {
    // The sum is done in unsigned arithmetic, where overflow wraps by definition; the same
    // products in int would be undefined behaviour. Each input has its own odd multiplier, so
    // swapping x and y gives another value.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Folds the high bits into the low ones, since the return line keeps only the low 24.
    h ^= h >> 16;
    // A float holds 24 bits exactly, so the largest result is 16777215 / 16777216, just under 1.
    // Dividing all 32 bits could round up to 1.
    return static_cast<float>(h & 0xffffff) / 16777216.0f;
}

using Shader = std::function<Color(float u, float v, int x, int y)>;

// Calls the shader once per pixel, row by row, and stores four bytes each in RGBA order. The size
// is widened before multiplying so the product is not computed in int.
Image paint(int w, int h, const Shader& shade) {
    Image img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Sampling at pixel centres keeps u and v strictly between 0 and 1: a width of 64
            // gives 0.0078 to 0.992. The clamp is needed because shaders may scale a colour above
            // 1, and 1.04 * 255 rounds to 265, which does not fit a byte.
            const Color c = glm::clamp(shade((x + 0.5f) / w, (y + 0.5f) / h, x, y), 0.0f, 1.0f);
            for (int i = 0; i < 4; ++i) {
                img.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + i] =
                    static_cast<std::uint8_t>(std::lround(c[i] * 255.0f));
            }
        }
    }
    return img;
}

Color rgb(float r, float g, float b) {
    return {r, g, b, 1};
}
// Alpha is left alone, so darkening a colour never makes it transparent. A factor above 1
// brightens, and the result is not limited until paint.
Color shade_of(Color c, float k) {
    return {glm::vec3(c) * k, c.a};
}
// The upper edges are excluded, so two rectangles that share an edge never both claim a pixel.
bool inside(float u, float v, float u0, float v0, float u1, float v1) {
    return u >= u0 && u < u1 && v >= v0 && v < v1;
}
// Returns the squared distance in units of the radii: below 1 is inside, above 1 outside. Both
// radii must be nonzero.
float ellipse(float u, float v, float cu, float cv, float ru, float rv) {
    const float du = (u - cu) / ru, dv = (v - cv) / rv;
    return du * du + dv * dv;
}

Shader grain(Color base, float amount, int seed) {
    // Captured by value, as in the other shader factories with parameters, because the lambda is
    // run long after this call has returned. The factor runs from 1 - amount to 1 + amount, so
    // 0.04 gives 0.96 to 1.04.
    return [=](float, float, int x, int y) {
        return shade_of(base, 1 - amount + 2 * amount * hash(x, y, seed));
    };
}

Shader stripes(Color a, Color b, int count) {
    return [=](float, float v, int x, int y) {
        // With count 6, v = 0.2 gives 1.2, band 1, which is odd and takes a; the first band takes
        // b.
        const Color c = static_cast<int>(v * count) % 2 ? a : b;
        return shade_of(c, 0.92f + 0.08f * hash(x, y, 3));
    };
}

Shader weave(Color base, int seed) {
    return [=](float, float, int x, int y) {
        // The check is made of 2 x 2 pixel blocks, so its threads keep their size in pixels
        // whatever the texture's size.
        const float k = ((x / 2 + y / 2) % 2 ? 0.9f : 1.0f) * (0.94f + 0.06f * hash(x, y, seed));
        return shade_of(base, k);
    };
}

// Armour plates with dark seams; the seams are also half transparent.
Shader plates(Color base) {
    return [=](float u, float v, int x, int y) {
        // Four plates across and three down, each with a seam along the first 8% of its width and
        // height. At 64 pixels a plate is 16 wide and its upright seam is one pixel.
        const bool seam = std::fmod(u * 4, 1.0f) < 0.08f || std::fmod(v * 3, 1.0f) < 0.08f;
        Color c = shade_of(base, seam ? 0.35f : 0.85f + 0.15f * hash(x, y, 9));
        c.a = seam ? 0.5f : 1.0f;
        return c;
    };
}

Shader face(Color skin, Color eyes, bool woman) {
    return [=](float u, float v, int x, int y) {
        Color c = shade_of(skin, 0.96f + 0.04f * hash(x, y, 5));
        // Later shapes overwrite earlier ones, so the order has to stay white, iris, pupil, brow.
        // At 128 pixels the brow is two rows high for a woman and five otherwise.
        for (float cu : {0.3f, 0.7f}) {
            if (ellipse(u, v, cu, 0.42f, 0.11f, 0.06f) < 1) c = rgb(0.95f, 0.95f, 0.95f);
            if (ellipse(u, v, cu, 0.42f, 0.045f, 0.05f) < 1) c = eyes;
            if (ellipse(u, v, cu, 0.42f, 0.02f, 0.022f) < 1) c = rgb(0.05f, 0.05f, 0.05f);
            if (inside(u, v, cu - 0.12f, 0.28f, cu + 0.12f, woman ? 0.3f : 0.32f))
                c = rgb(0.2f, 0.13f, 0.08f);
        }
        if (ellipse(u, v, 0.5f, 0.78f, 0.16f, woman ? 0.05f : 0.03f) < 1) {
            c = woman ? rgb(0.75f, 0.2f, 0.25f) : shade_of(skin, 0.6f);
        }
        return c;
    };
}

Shader hair(Color base) {
    // The row passed to the noise is fixed at 0, so a whole column shares one shade and reads as a
    // strand.
    return [=](float, float, int x, int) { return shade_of(base, 0.75f + 0.35f * hash(x, 0, 11)); };
}

Shader mask() {  // a dark visor with a see-through eye slit
    return [](float u, float v, int x, int y) {
        Color c = shade_of(rgb(0.15f, 0.17f, 0.2f), 0.9f + 0.1f * hash(x, y, 21));
        if (inside(u, v, 0.1f, 0.35f, 0.9f, 0.55f)) c.a = 0.0f;
        return c;
    };
}

Shader brushed(Color base) {
    return [=](float, float, int x, int y) {
        // The first noise depends on the row only and draws the streaks; the second adds a faint
        // grain per pixel. Together they can reach 1.02.
        return shade_of(base, 0.85f + 0.15f * hash(0, y, 13) + 0.02f * hash(x, y, 1));
    };
}

Shader wrap(Color a, Color b) {
    // The pattern repeats every 0.25. On a 32 pixel high texture each row adds 0.125, half a
    // period, so neighbouring rows swap the two colours.
    return [=](float u, float v, int, int) { return std::fmod(u + v * 4, 0.25f) < 0.125f ? a : b; };
}

Shader camo(Color a, Color b, Color c) {
    return [=](float u, float v, int, int) {
        const float n =
            std::sin(u * 19 + std::sin(v * 7) * 2) + std::sin(v * 23 + std::cos(u * 11) * 2);
        // n lies between -2 and 2; the cuts at 0.6 and -0.4 give a the peaks, b the middle and c
        // the hollows.
        return n > 0.6f ? a : n > -0.4f ? b : c;
    };
}

Shader cross(Color box) {
    return [=](float u, float v, int x, int y) {
        const bool bar = (std::abs(u - 0.5f) < 0.1f && std::abs(v - 0.5f) < 0.3f) ||
                         (std::abs(v - 0.5f) < 0.1f && std::abs(u - 0.5f) < 0.3f);
        return bar ? rgb(0.85f, 0.1f, 0.1f) : shade_of(box, 0.95f + 0.05f * hash(x, y, 17));
    };
}

Shader banded(Color base, Color band, float at) {  // a grenade: body with one coloured band
    return [=](float, float v, int x, int y) {
        return std::abs(v - at) < 0.08f ? band : shade_of(base, 0.9f + 0.1f * hash(x, y, 19));
    };
}

Shader sky() {
    return [](float, float v, int x, int y) {
        const glm::vec3 zenith = {0.18f, 0.35f, 0.7f}, horizon = {0.75f, 0.82f, 0.9f},
                        ground = {0.3f, 0.28f, 0.25f};
        // Squaring keeps the upper sky close to the zenith colour: v = 0.25 is only a quarter of
        // the way to the horizon. Below the middle the ground is reached at v = 0.667, and min
        // stops the blend from running past it.
        glm::vec3 c = v < 0.5f ? glm::mix(zenith, horizon, std::pow(v * 2, 2.0f))
                               : glm::mix(horizon, ground, std::min(1.0f, (v - 0.5f) * 6));
        if (v < 0.45f && hash(x / 8, y / 4, 23) > 0.8f)
            c = glm::mix(c, glm::vec3(1), 0.35f);  // clouds
        return Color(c, 1.0f);
    };
}

// A red flag with a white emblem; the free end is cut into a swallowtail (alpha 0).
Shader flag() {
    return [](float u, float v, int x, int y) {
        Color c = shade_of(rgb(0.75f, 0.08f, 0.1f), 0.93f + 0.07f * hash(x, y, 29));
        // Inside the large ellipse but outside the small one leaves a ring, with the red cloth
        // showing through its middle.
        if (ellipse(u, v, 0.35f, 0.5f, 0.14f, 0.22f) < 1 &&
            ellipse(u, v, 0.35f, 0.5f, 0.08f, 0.13f) > 1) {
            c = rgb(0.95f, 0.92f, 0.85f);
        }
        // The notch starts as a point at u = 0.8 and widens to v = 0.2 to 0.8 at the free edge.
        if (u > 0.8f && std::abs(v - 0.5f) < (u - 0.8f) * 1.5f) c.a = 0.0f;
        return c;
    };
}

// ---------------------------------------------------------------------------------------------

void to_bytes(void* context, void* data, int size) {
    // The encoder may deliver one image in several pieces, so each is appended; assigning would
    // keep only the last.
    auto* out = static_cast<Bytes*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// Entries are filled by position, so the field order is part of the interface. The path's
// extension picks the encoder, and dds and mipmaps are read for .dds paths alone.
struct Texture {
    std::string path;
    int width;
    int height;
    Shader shader;
    DdsFormat dds = DdsFormat::Dxt1;  // for ".dds" paths
    bool mipmaps = false;
};

// All seven have the same type and are filled by position, so two swapped colours still compile.
struct Palette {
    Color skin, hair, eyes, shirt, shirt2, pants, accent;
};

void body_textures(std::vector<Texture>& out, const std::string& folder, const std::string& p,
                   const Palette& c, bool woman) {
    const std::string f = folder + p + "_";
    out.push_back({f + "skin.dds", 64, 64, grain(c.skin, 0.04f, 1), DdsFormat::Dxt1, true});
    out.push_back({f + "face.tga", 128, 128, face(c.skin, c.eyes, woman)});
    out.push_back({f + "hair.png", 64, 64, hair(c.hair)});
    out.push_back({f + "helmet.png", 64, 64, brushed(rgb(0.35f, 0.4f, 0.3f))});
    out.push_back({f + "bandana.jpg", 64, 64, stripes(c.accent, shade_of(c.accent, 0.6f), 8)});
    out.push_back({f + "mask.bmp", 64, 64, mask()});
    out.push_back({f + "shirt.bmp", 64, 64, stripes(c.shirt, c.shirt2, 6)});
    // Dxt5 stores graded alpha, which the half transparent seams need; Dxt1 has one bit of alpha
    // at most.
    out.push_back({f + "vest.dds", 64, 64, plates(rgb(0.3f, 0.32f, 0.28f)), DdsFormat::Dxt5});
    out.push_back({f + "coat.jpg", 64, 64, weave(shade_of(c.accent, 0.5f), 7)});
    out.push_back({f + "glove.tga", 32, 32, grain(rgb(0.2f, 0.15f, 0.1f), 0.1f, 2)});
    out.push_back({f + "gauntlet.dds", 32, 32, brushed(rgb(0.55f, 0.55f, 0.6f))});
    out.push_back({f + "pants.jpg", 64, 64, weave(c.pants, 8)});
    out.push_back({f + "shorts.png", 64, 64, weave(shade_of(c.pants, 1.3f), 9)});
    out.push_back(
        {f + "boots.dds", 32, 32, grain(rgb(0.12f, 0.1f, 0.08f), 0.15f, 4), DdsFormat::Bgra});
    out.push_back({f + "shoes.tga", 32, 32, stripes(rgb(0.9f, 0.9f, 0.9f), c.accent, 4)});
}

std::vector<Texture> all_textures() {
    std::vector<Texture> t;
    body_textures(t, "model/man/", "man",
                  {rgb(0.87f, 0.68f, 0.55f), rgb(0.25f, 0.16f, 0.08f), rgb(0.2f, 0.4f, 0.6f),
                   rgb(0.2f, 0.3f, 0.55f), rgb(0.85f, 0.85f, 0.85f), rgb(0.25f, 0.27f, 0.3f),
                   rgb(0.8f, 0.35f, 0.1f)},
                  false);
    body_textures(t, "model/woman/", "woman",
                  {rgb(0.9f, 0.74f, 0.62f), rgb(0.55f, 0.3f, 0.12f), rgb(0.25f, 0.5f, 0.3f),
                   rgb(0.6f, 0.15f, 0.3f), rgb(0.9f, 0.8f, 0.85f), rgb(0.2f, 0.2f, 0.35f),
                   rgb(0.1f, 0.55f, 0.6f)},
                  true);
    // The menu's logo: an orange slash mark on a transparent ground, a bar under it.
    t.push_back({"interface/default/vorl_logo_hq.png", 360, 150, [](float u, float v, int, int) {
                     const bool mark =
                         v > 0.12f && v < 0.72f && std::abs(u - 0.4f * v - 0.1f) < 0.06f;
                     const bool bar = v > 0.8f && v < 0.88f && u < 0.9f;
                     if (mark) return Color(1.0f, 0.416f, 0.122f, 1.0f);
                     if (bar) return Color(0.914f, 0.906f, 0.886f, 1.0f);
                     // The single value fills all four channels, so alpha is 0 as well.
                     return Color(0.0f);
                 }});
    t.push_back({"model/weapon/katana_blade.png", 32, 128, brushed(rgb(0.8f, 0.82f, 0.85f))});
    t.push_back({"model/weapon/katana_handle.tga", 32, 32,
                 wrap(rgb(0.1f, 0.1f, 0.1f), rgb(0.6f, 0.1f, 0.1f))});
    t.push_back({"model/weapon/pistol.dds", 64, 64, brushed(rgb(0.2f, 0.2f, 0.22f))});
    t.push_back({"model/weapon/rifle.jpg", 64, 64,
                 camo(rgb(0.3f, 0.35f, 0.2f), rgb(0.45f, 0.4f, 0.3f), rgb(0.15f, 0.15f, 0.1f))});
    t.push_back({"model/weapon/grenade/grenade.tga", 32, 32,
                 banded(rgb(0.25f, 0.3f, 0.2f), rgb(0.8f, 0.7f, 0.1f), 0.5f)});
    t.push_back({"model/weapon/grenade/flashbang.png", 32, 32,
                 banded(rgb(0.6f, 0.6f, 0.65f), rgb(0.9f, 0.9f, 0.9f), 0.3f)});
    t.push_back({"model/weapon/grenade/smoke.jpg", 32, 32,
                 banded(rgb(0.35f, 0.35f, 0.35f), rgb(0.9f, 0.5f, 0.1f), 0.4f)});
    t.push_back({"model/weapon/grenade/stungrenade.bmp", 32, 32,
                 banded(rgb(0.2f, 0.25f, 0.45f), rgb(0.3f, 0.8f, 1.0f), 0.5f)});
    t.push_back({"model/weapon/item/medikit.bmp", 64, 64, cross(rgb(0.92f, 0.92f, 0.9f))});
    t.push_back({"model/weapon/item/mine.tga", 32, 32,
                 banded(rgb(0.3f, 0.32f, 0.25f), rgb(0.9f, 0.15f, 0.1f), 0.1f)});
    t.push_back({"model/props/arena_sky.jpg", 256, 128, sky()});
    t.push_back({"model/props/flag_cloth.tga", 128, 64, flag()});
    t.push_back({"model/props/pole.png", 16, 64,
                 stripes(rgb(0.85f, 0.85f, 0.85f), rgb(0.3f, 0.3f, 0.3f), 16)});
    t.push_back({"model/props/fan_metal.dds", 64, 64, plates(rgb(0.6f, 0.6f, 0.55f)),
                 DdsFormat::Dxt5, true});
    // The shop's item icons: a 128 px sheet of sixteen 32 px cells, each a framed square of
    // its own hue, and the picture of an item without an icon (a grey cell with a cross).
    t.push_back({"interface/loadable/icon_sheet01.png", 128, 128, [](float, float, int x, int y) {
                     // Cells count from the left, row by row: pixel (40, 70) is in column 1 of row
                     // 2, cell 9.
                     const int cell = (y / 32) * 4 + x / 32;
                     const int cx = x % 32, cy = y % 32;
                     if (cx < 2 || cy < 2 || cx > 29 || cy > 29) return Color(0.0f);
                     const float hue = static_cast<float>(cell) / 16.0f;
                     const float inner = (cx > 8 && cx < 23 && cy > 8 && cy < 23) ? 1.0f : 0.55f;
                     // The channels follow one cosine shifted by thirds of a turn. Cell 0 has red
                     // at full and green and blue near a quarter; dividing by 16 keeps the last
                     // cell from repeating the first.
                     return Color(inner * (0.5f + 0.5f * std::cos(6.2832f * hue)),
                                  inner * (0.5f + 0.5f * std::cos(6.2832f * (hue - 0.333f))),
                                  inner * (0.5f + 0.5f * std::cos(6.2832f * (hue - 0.667f))), 1.0f);
                 }});
    t.push_back({"interface/default/slot_icon_unknown.tga", 64, 64, [](float, float, int x, int y) {
                     // The 63 and the 60 below belong to a 64 pixel image and must change with its
                     // size.
                     const bool cross = std::abs(x - y) < 3 || std::abs(x + y - 63) < 3;
                     const bool frame = x < 3 || y < 3 || x > 60 || y > 60;
                     if (cross || frame) return Color(0.545f, 0.561f, 0.592f, 1.0f);
                     return Color(0.165f, 0.176f, 0.2f, 1.0f);
                 }});
    return t;
}

}  // namespace

Bytes encode_image(const Image& img, const std::string& path) {
    Bytes out;
    // Takes the text after the last dot, matched in lower case. Any other extension, dds included,
    // returns no bytes, so add_textures sends .dds paths elsewhere first.
    const std::string ext = path.substr(path.rfind('.') + 1);
    const void* px = img.rgba.data();
    if (ext == "png") {
        stbi_write_png_to_func(to_bytes, &out, img.width, img.height, 4, px, img.width * 4);
    } else if (ext == "tga") {
        stbi_write_tga_to_func(to_bytes, &out, img.width, img.height, 4, px);
    } else if (ext == "bmp") {
        stbi_write_bmp_to_func(to_bytes, &out, img.width, img.height, 4, px);
    } else if (ext == "jpg") {
        Bytes rgb_only;  // JPEG has no alpha
        for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
            rgb_only.insert(rgb_only.end(), img.rgba.begin() + i, img.rgba.begin() + i + 3);
        }
        stbi_write_jpg_to_func(to_bytes, &out, img.width, img.height, 3, rgb_only.data(), 90);
    }
    return out;
}

Files map_cards() {
    // Two of the four maps have a card; the others show the menu's stand-in.
    struct Card {
        const char* map;
        Color sky, ground;
    };
    const Card cards[] = {{"arena", rgb(0.55f, 0.62f, 0.72f), rgb(0.42f, 0.34f, 0.24f)},
                          {"yard", rgb(0.78f, 0.5f, 0.3f), rgb(0.25f, 0.28f, 0.22f)}};
    Files out;
    for (const Card& c : cards) {
        // Capturing by reference works here because paint has finished with the lambda before c
        // goes out of scope.
        const Image img = paint(960, 540, [&](float u, float v, int x, int y) {
            const float horizon = 0.55f + 0.05f * std::sin(u * 9.0f);
            const float n = 0.08f * (hash(x / 6, y / 6, 7) - 0.5f);
            // The sky darkens down to 60% at the wavy horizon. The ground blends by v itself, so
            // it starts part way: at v = 0.6 it is already at 70%, reaching about half at the
            // bottom. Scaling also changes alpha, which the return sets back to 1.
            const Color base = v < horizon ? glm::mix(c.sky, c.sky * 0.6f, v / horizon)
                                           : glm::mix(c.ground, c.ground * 0.5f, v);
            return Color(glm::vec3(base) + n, 1.0f);
        });
        out[std::string("previews/") + c.map + ".png"] = encode_image(img, ".png");
    }
    return out;
}

void add_textures(Files& files) {
    for (const Texture& t : all_textures()) {
        const Image img = paint(t.width, t.height, t.shader);
        // The path is the key, so a later entry with the same path replaces the earlier one.
        files[t.path] =
            t.path.ends_with(".dds") ? write_dds(img, t.dds, t.mipmaps) : encode_image(img, t.path);
    }
}

}  // namespace mkdata
