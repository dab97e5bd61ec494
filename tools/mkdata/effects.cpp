// Content module: the effect list sfx/effect_list.xml with its effect models and clips, the
// sprite textures of hits and smoke, and the textures the effect models draw with.
//
// Effect models are drawn at the size the effect request gives (their own units times its
// scale, no centimetre scale), so these are built in metres. The list names files relative to
// "sfx/". Effect clips play at 30 frames a second while a spawned copy lives for its frame count
// / 160 + 0.1 s, so what a clip shows happens in its first fifth; the rest holds the last key.
#include <cmath>
#include <string>
#include <vector>

#include "mkdata.hpp"
#include "mkdata/dds.hpp"
#include "mkdata/figures.hpp"
#include "mkdata/mode_data.hpp"
#include "mkdata/models.hpp"

namespace {

namespace elu = vorl::elu;

constexpr float kTwoPi = 6.2831853f;

// ---- textures ----

float noise(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                      static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(seed) * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65536.0f;
}

// A size x size image from f(u, v) in [-1, 1] (the centre at 0) giving linear RGBA in [0, 1].
template <class F>
mkdata::Image radial(int size, F f) {
    mkdata::Image img{size, size,
                      std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size * 2 - 1, v = (y + 0.5f) / size * 2 - 1;
            const glm::vec4 c = glm::clamp(f(u, v, x, y), 0.0f, 1.0f);
            for (int i = 0; i < 4; ++i)
                img.rgba[(static_cast<std::size_t>(y) * size + x) * 4 + i] =
                    static_cast<std::uint8_t>(std::lround(c[i] * 255));
        }
    return img;
}

// A dark red splat with ragged edges and a few drops around it.
mkdata::Image blood(int seed) {
    return radial(64, [seed](float u, float v, int x, int y) {
        const float r = std::hypot(u, v);
        const float a = std::atan2(v, u);
        const float edge = 0.55f + 0.12f * std::sin(a * 5 + seed) + 0.08f * std::sin(a * 11 - seed);
        float alpha = r < edge ? 1.0f : 0.0f;
        for (int k = 0; k < 4; ++k) {  // drops
            const float da = kTwoPi * (k + 0.3f * seed) / 4;
            const float du = u - 0.8f * std::cos(da), dv = v - 0.8f * std::sin(da);
            if (du * du + dv * dv < 0.012f) alpha = 1.0f;
        }
        const float shade = 0.55f + 0.25f * noise(x, y, seed);
        return glm::vec4(shade, 0.02f, 0.02f, alpha * (0.85f + 0.15f * noise(y, x, seed)));
    });
}

// A white-hot star on black, for additive drawing; `turn` eighths of a quarter turn round.
mkdata::Image spark(int turn = 0) {
    const float a = kTwoPi / 32.0f * static_cast<float>(turn);
    const float c = std::cos(a), s = std::sin(a);
    return radial(32, [c, s](float x, float y, int, int) {
        const float u = c * x - s * y, v = s * x + c * y;
        const float r = std::hypot(u, v);
        const float rays = std::max(0.0f, 1 - 8 * std::min(std::abs(u), std::abs(v))) * (1 - r);
        const float core = std::max(0.0f, 1 - 2.5f * r);
        const float k = std::min(1.0f, core + rays);
        return glm::vec4(k, k * 0.9f, k * 0.55f, 1.0f);
    });
}

// A soft grey puff whose alpha falls off to the edge.
mkdata::Image puff(int seed, float grey) {
    return radial(64, [=](float u, float v, int x, int y) {
        const float r = std::hypot(u, v);
        const float lump = 0.75f + 0.25f * noise(x / 4, y / 4, seed);
        const float alpha = std::max(0.0f, 1 - r / lump);
        return glm::vec4(grey, grey, grey, alpha * alpha);
    });
}

// A glow from `inner` at the centre to `outer` at the edge, dark beyond.
mkdata::Image glow(glm::vec3 inner, glm::vec3 outer) {
    return radial(64, [=](float u, float v, int x, int y) {
        const float r = std::min(1.0f, std::hypot(u, v));
        const float k = (1 - r) * (0.85f + 0.15f * noise(x, y, 7));
        return glm::vec4(glm::mix(outer, inner, 1 - r) * k, 1.0f);
    });
}

// ---- models ----

elu::Material glowing(const std::string& name, const std::string& texture) {
    elu::Material m = mkdata::material(name, texture);
    m.two_sided = true;
    m.additive = true;
    m.emissive = glm::vec3(1.0f);
    return m;
}

elu::Material smoky(const std::string& name, const std::string& texture) {
    elu::Material m = mkdata::material(name, texture);
    m.two_sided = true;
    m.alpha_ref = 40;
    return m;
}

mkdata::Bytes one_node(const std::string& node, elu::Material material, const mkdata::Figure& f) {
    elu::Model m;
    m.materials = {std::move(material)};
    m.nodes.push_back(f.node(node));
    return elu::write(m);
}

// A ring around the up axis from y0 to y1.
mkdata::Bytes ring(const std::string& node, elu::Material material, float radius, float y0,
                   float y1) {
    mkdata::Figure f;
    f.tube(0, {0, y0, 0}, {0, y1, 0}, radius, radius * 0.9f, 16, {}, false);
    return one_node(node, std::move(material), f);
}

// A ring facing +Z (the camera, for effects that face it) around a point `lift` above the feet.
mkdata::Bytes halo(const std::string& node, elu::Material material, float radius, float lift) {
    mkdata::Figure f;
    f.tube(0, {0, lift, -0.02f}, {0, lift, 0.02f}, radius, radius * 1.2f, 20, {}, false);
    f.ellipsoid(0, {0, lift, 0}, glm::vec3(radius * 0.35f), 6, 10);
    return one_node(node, std::move(material), f);
}

// A ball of fire, light or smoke with a hotter core.
mkdata::Bytes burst(const std::string& node, elu::Material material, float radius) {
    mkdata::Figure f;
    f.ellipsoid(0, {0, 0, 0}, glm::vec3(radius), 10, 16);
    f.ellipsoid(0, {0, 0, 0}, glm::vec3(radius * 0.55f), 6, 10);
    return one_node(node, std::move(material), f);
}

// A muzzle flame: a cone along -Z (the way the shot goes) and a small glow at its base.
mkdata::Bytes flame(const std::string& node, float length, float width) {
    mkdata::Figure f;
    f.tube(0, {0, 0, 0}, {0, 0, -length}, width, 0.0f, 10);
    f.tube(0, {0, 0, 0}, {0, 0, -0.6f * length}, 0.6f * width, 1.4f * width, 10, {}, false);
    f.ellipsoid(0, {0, 0, 0}, glm::vec3(width * 0.9f), 6, 10);
    return one_node(node, glowing(node, "ef_fire.tga"), f);
}

mkdata::Bytes stars() {  // a ring of small cubes over the head
    mkdata::Figure f;
    for (int i = 0; i < 6; ++i) {
        const float a = kTwoPi * static_cast<float>(i) / 6.0f;
        f.box(0, {std::cos(a) * 0.3f, 0.9f, std::sin(a) * 0.3f}, glm::vec3(0.045f));
    }
    elu::Material m = mkdata::material("stars", "stungrenade.bmp");
    m.emissive = glm::vec3(1.0f);
    return one_node("ef_stun", m, f);
}

// A clip of one node: uniform scale keys (frame, scale) and, with `turns`, that many turns
// about the up axis over `frames`.
mkdata::Bytes clip(const std::string& node, std::uint32_t frames,
                   std::vector<std::pair<std::uint32_t, float>> scales, float turns = 0) {
    elu::Track t;
    t.node = node;
    for (const auto& [frame, s] : scales) t.scale.push_back({frame, glm::vec3(s)});
    if (turns != 0)
        for (std::uint32_t k = 0; k <= 4; ++k)
            t.rotation.push_back(
                {k * frames / 4, glm::angleAxis(turns * kTwoPi * k / 4.0f, glm::vec3(0, 1, 0))});
    elu::Clip c;
    c.frames = frames;
    c.tracks.push_back(std::move(t));
    return elu::write_ani(c);
}

struct Effect {
    const char* name;
    const char* model;  // relative to sfx/
    const char* anim;   // none: a still model
    const char* loop;   // motion_loop_type
    const char* dummy;  // none: no dummy_name
};

// In list order. The heal and repair glows, flames and explosions are what weapons, kits,
// potions and projectiles ask for by name; "rocket_smoke" is also the program's own entry (the
// list's, listed first, wins).
constexpr Effect kEffects[] = {
    {"ef_stun", "ef_stun.elu", "ef_stun.elu.ani", "loop", nullptr},
    {"ef_slow_dam", "ef_slow_dam.elu", "ef_slow_dam.elu.ani", "once", nullptr},
    {"ef_dust_1m", "ef_dust_1m.elu", nullptr, nullptr, nullptr},
    {"ef_dust_2m", "ef_dust_2m.elu", nullptr, nullptr, nullptr},
    {"ef_sword_flash", "ef_sword_flash.elu", "ef_sword_flash.elu.ani", "once", "eq_wd_katana"},
    {"dash_effect", "dash_effect.elu", "dash_effect.elu.ani", "once", nullptr},
    {"sword_damage1", "sword_damage1.elu", "sword_damage1.elu.ani", "once", nullptr},
    {"sword_damage2", "sword_damage2.elu", "sword_damage2.elu.ani", "once", nullptr},
    {"sword_damage3", "sword_damage3.elu", "sword_damage3.elu.ani", "once", nullptr},
    {"flame_pistol", "flame_pistol.elu", "flame_pistol.elu.ani", "once", nullptr},
    {"flame_rifle", "flame_rifle.elu", "flame_rifle.elu.ani", "once", nullptr},
    {"flame_shotgun", "flame_shotgun.elu", "flame_shotgun.elu.ani", "once", nullptr},
    {"flame_mg", "flame_mg.elu", "flame_mg.elu.ani", "once", nullptr},
    {"rocket_effect", "rocket_effect.elu", "rocket_effect.elu.ani", "once", nullptr},
    {"ef_exgrenade", "ef_exgrenade.elu", "ef_exgrenade.elu.ani", "once", nullptr},
    {"ef_gre_ex", "ef_gre_ex.elu", "ef_gre_ex.elu.ani", "once", nullptr},
    {"ef_gunsmoke", "ef_gunsmoke.elu", "ef_gunsmoke.elu.ani", "once", nullptr},
    {"rocket_smoke", "ef_rocket_smoke.elu", "ef_rocket_smoke.elu.ani", "once", nullptr},
    {"ef_heal_instant", "ef_heal_instant.elu", "ef_heal_instant.elu.ani", "once", nullptr},
    {"ef_repair_instant", "ef_repair_instant.elu", "ef_repair_instant.elu.ani", "once", nullptr},
    {"ef_heal_overtime_begin", "ef_heal_overtime_begin.elu", "ef_heal_overtime_begin.elu.ani",
     "once", nullptr},
    {"ef_heal_overtime", "ef_heal_overtime.elu", "ef_heal_overtime.elu.ani", "loop", nullptr},
    {"ef_repair_overtime_begin", "ef_repair_overtime_begin.elu", "ef_repair_overtime_begin.elu.ani",
     "once", nullptr},
    {"ef_repair_overtime", "ef_repair_overtime.elu", "ef_repair_overtime.elu.ani", "loop", nullptr},
    {"ef_Blitz_RadarBuff", "ef_blitz_radarbuff.elu", "ef_blitz_radarbuff.elu.ani", "once", nullptr},
    {"ef_Blitz_BarricadeBuff", "ef_blitz_barricadebuff.elu", "ef_blitz_barricadebuff.elu.ani",
     "once", nullptr},
    {"ef_Blitz_CombatOfficerBuff", "ef_blitz_combatofficerbuff.elu",
     "ef_blitz_combatofficerbuff.elu.ani", "once", nullptr},
    {"ef_Blitz_HonorItem", "ef_blitz_honoritem.elu", "ef_blitz_honoritem.elu.ani", "once", nullptr},
    {"ef_Blitz_LessHonor_Gain", "ef_blitz_lesshonor_gain.elu", "ef_blitz_lesshonor_gain.elu.ani",
     "once", nullptr},
    {"ef_Blitz_LegularHonor_Gain", "ef_blitz_legularhonor_gain.elu",
     "ef_blitz_legularhonor_gain.elu.ani", "once", nullptr},
    {"ef_Blitz_MoreHonor_Gain", "ef_blitz_morehonor_gain.elu", "ef_blitz_morehonor_gain.elu.ani",
     "once", nullptr},
};

std::string effect_list() {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML>\n";
    for (const Effect& e : kEffects) {
        x += std::string("  <AddEffectElu name=\"") + e.name + "\"";
        if (e.dummy) x += std::string(" dummy_name=\"") + e.dummy + "\"";
        x += std::string(">\n    <AddBaseModel filename=\"") + e.model + "\"/>\n";
        if (e.anim)
            x += std::string("    <AddAnimation filename=\"") + e.anim + "\" motion_loop_type=\"" +
                 e.loop + "\"/>\n";
        x += "  </AddEffectElu>\n";
    }
    return x + "</XML>\n";
}

void add_effects(mkdata::Tree& tree) {
    tree.add_text("sfx/effect_list.xml",
                  mkdata::modes::with_rows(effect_list(), mkdata::modes::kEffectRows));

    // Status effects and wall moves.
    tree.add("sfx/ef_stun.elu", stars());
    tree.add("sfx/ef_stun.elu.ani", clip("ef_stun", 30, {}, 1));
    tree.add("sfx/ef_slow_dam.elu",
             ring("ef_slow_dam", glowing("ef_slow_dam", "stungrenade.bmp"), 0.45f, -0.9f, 0.3f));
    tree.add("sfx/ef_slow_dam.elu.ani", clip("ef_slow_dam", 45, {}, 1));
    tree.add("sfx/ef_dust_1m.elu",
             ring("ef_dust_1m", smoky("ef_dust_1m", "smoke01.tga"), 0.5f, 0, 0.2f));
    tree.add("sfx/ef_dust_2m.elu",
             ring("ef_dust_2m", smoky("ef_dust_2m", "smoke01.tga"), 1.0f, 0, 0.3f));
    tree.add("sfx/ef_sword_flash.elu",
             ring("ef_sword_flash", glowing("ef_sword_flash", "katana_blade.png"), 0.6f, 0, 0.05f));
    tree.add("sfx/ef_sword_flash.elu.ani", clip("ef_sword_flash", 12, {}, 1));

    // The dash: a pale rush of air around the body that widens and thins out in a third of a
    // second.
    tree.add("sfx/dash_effect.elu",
             ring("dash_effect", glowing("dash_effect", "ef_flash.tga"), 0.55f, 0.2f, 1.6f));
    tree.add("sfx/dash_effect.elu.ani",
             clip("dash_effect", 40, {{0, 0.7f}, {4, 1.2f}, {8, 1.5f}, {12, 0.2f}}));

    // Sword hits: a hot flash where the blade lands, three sizes for the three that are drawn,
    // its star turning through four frames of an animated texture (ef_vl_spark01..04.bmp).
    const float sword_sizes[] = {0.14f, 0.18f, 0.22f};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "sword_damage" + std::to_string(i + 1);
        tree.add("sfx/" + name + ".elu",
                 burst(name, glowing(name, "txa 4 120 ef_vl_spark01.bmp"), sword_sizes[i]));
        tree.add("sfx/" + name + ".elu.ani", clip(name, 32, {{0, 0.4f}, {2, 1.3f}, {6, 0.1f}}));
    }

    // Muzzle flames: a flicker of a fifth of a second.
    const struct {
        const char* name;
        float length, width;
    } flames[] = {{"flame_pistol", 0.35f, 0.07f},
                  {"flame_rifle", 0.5f, 0.08f},
                  {"flame_shotgun", 0.45f, 0.14f},
                  {"flame_mg", 0.55f, 0.1f}};
    for (const auto& f : flames) {
        const std::string path = std::string("sfx/") + f.name + ".elu";
        tree.add(path, flame(f.name, f.length, f.width));
        tree.add(path + ".ani", clip(f.name, 16, {{0, 0.6f}, {2, 1.2f}, {5, 0.7f}}));
    }

    // Explosions (ef_exgrenade is drawn 16 times its size, ef_gre_ex 4, ef_gunsmoke 2): a ball
    // that swells, then sinks as it burns out.
    const auto explosion = [](float life_frames) {
        const auto at = [&](float share) {
            return static_cast<std::uint32_t>(life_frames * share);
        };
        return std::vector<std::pair<std::uint32_t, float>>{
            {0, 0.25f}, {at(0.25f), 1.0f}, {at(0.7f), 1.1f}, {at(1.0f), 0.5f}};
    };
    tree.add("sfx/rocket_effect.elu", burst("rocket_effect", glowing("fire", "ef_fire.tga"), 2.2f));
    tree.add("sfx/rocket_effect.elu.ani", clip("rocket_effect", 160, explosion(33)));
    tree.add("sfx/ef_exgrenade.elu", burst("ef_exgrenade", glowing("fire", "ef_fire.tga"), 0.2f));
    tree.add("sfx/ef_exgrenade.elu.ani", clip("ef_exgrenade", 160, explosion(33)));
    tree.add("sfx/ef_gre_ex.elu", burst("ef_gre_ex", glowing("flash", "ef_flash.tga"), 0.5f));
    tree.add("sfx/ef_gre_ex.elu.ani", clip("ef_gre_ex", 64, explosion(15)));
    tree.add("sfx/ef_gunsmoke.elu", burst("ef_gunsmoke", smoky("gas", "smoke01.tga"), 0.8f));
    tree.add("sfx/ef_gunsmoke.elu.ani", clip("ef_gunsmoke", 128, explosion(27)));

    // The rocket's trail: a puff that swells as it is left behind.
    tree.add("sfx/ef_rocket_smoke.elu",
             burst("ef_rocket_smoke", smoky("trail", "smoke01.tga"), 0.1f));
    tree.add("sfx/ef_rocket_smoke.elu.ani", clip("ef_rocket_smoke", 64, {{0, 0.6f}, {15, 2.5f}}));

    // Kits and potions: a glow around the body, green for health and blue for armour.
    for (const bool health : {true, false}) {
        const std::string kind = health ? "heal" : "repair";
        const std::string tex = "ef_" + kind + ".tga";
        const std::string names[] = {"ef_" + kind + "_instant", "ef_" + kind + "_overtime_begin",
                                     "ef_" + kind + "_overtime"};
        for (const std::string& n : names) {
            const bool lasting = n.ends_with("_overtime");
            tree.add("sfx/" + n + ".elu", halo(n, glowing(kind, tex), lasting ? 0.5f : 0.7f, 1.0f));
            tree.add("sfx/" + n + ".elu.ani",
                     lasting ? clip(n, 160, {{0, 0.9f}, {16, 1.1f}, {33, 0.9f}})
                             : clip(n, 96, {{0, 0.3f}, {10, 1.0f}, {21, 1.3f}}));
        }
    }

    // The blitzkrieg's: zone glows round the body (green radar, blue barricade, orange officer),
    // the crate's return and the honour gains, small to large.
    const struct {
        const char* name;
        const char* texture;
        float size;
        bool ring;
    } blitz[] = {{"ef_blitz_radarbuff", "ef_heal.tga", 0.6f, true},
                 {"ef_blitz_barricadebuff", "ef_repair.tga", 0.6f, true},
                 {"ef_blitz_combatofficerbuff", "ef_fire.tga", 0.6f, true},
                 {"ef_blitz_honoritem", "ef_flash.tga", 1.0f, false},
                 {"ef_blitz_lesshonor_gain", "ef_flash.tga", 0.3f, false},
                 {"ef_blitz_legularhonor_gain", "ef_flash.tga", 0.5f, false},
                 {"ef_blitz_morehonor_gain", "ef_fire.tga", 0.8f, false}};
    for (const auto& e : blitz) {
        const std::string path = std::string("sfx/") + e.name + ".elu";
        tree.add(path, e.ring ? halo(e.name, glowing(e.name, e.texture), e.size, 1.0f)
                              : burst(e.name, glowing(e.name, e.texture), e.size));
        tree.add(path + ".ani", clip(e.name, 60, {{0, 0.3f}, {10, 1.0f}, {40, 1.1f}, {60, 0.2f}}));
    }

    // Sprite textures and what the effect models draw with.
    for (int i = 1; i <= 5; ++i)
        tree.add("sfx/blood0" + std::to_string(i) + ".tga", mkdata::encode_image(blood(i), ".tga"));
    tree.add("sfx/ef_vl_spark.bmp", mkdata::encode_image(spark(), ".bmp"));
    for (int frame = 1; frame <= 4; ++frame)
        tree.add("sfx/ef_vl_spark0" + std::to_string(frame) + ".bmp",
                 mkdata::encode_image(spark(2 * (frame - 1)), ".bmp"));
    tree.add("sfx/smoke01.tga", mkdata::encode_image(puff(3, 0.8f), ".tga"));
    tree.add("sfx/ef_fire.tga",
             mkdata::encode_image(glow({1.0f, 0.95f, 0.7f}, {0.9f, 0.3f, 0.05f}), ".tga"));
    tree.add("sfx/ef_flash.tga", mkdata::encode_image(glow({1, 1, 1}, {0.7f, 0.8f, 1.0f}), ".tga"));
    tree.add("sfx/ef_heal.tga",
             mkdata::encode_image(glow({0.8f, 1.0f, 0.8f}, {0.1f, 0.8f, 0.2f}), ".tga"));
    tree.add("sfx/ef_repair.tga",
             mkdata::encode_image(glow({0.8f, 0.9f, 1.0f}, {0.1f, 0.4f, 1.0f}), ".tga"));
}

mkdata::Register r("effects", add_effects);

}  // namespace
