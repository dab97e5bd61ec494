// The match's sound table: built once per match from the data set, its effect list and the map,
// with the clips a match needs from its first seconds loaded ahead of play.
#include <atomic>
#include <fstream>
#include <set>

#include <pugixml.hpp>

#include "actor/catalogue/catalogue.hpp"
#include "audio/detail/systems.hpp"
#include "engine/log.hpp"

namespace vorl::audio {

namespace ea = engine::audio;

namespace {

// Reduces a cue name to the form used to look it up: the part after the last slash, in lower case.
// "Effect/We_Fire" gives "we_fire". An extension, if there is one, stays, and a name that ends in
// a slash gives an empty key.
std::string cue_key(std::string_view name) {
    const auto slash = name.rfind('/');
    std::string key(slash == std::string_view::npos ? name : name.substr(slash + 1));
    // Only A to Z are folded, by hand, so the result does not depend on the locale and bytes
    // outside ASCII pass through unchanged.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return key;
}

// The custom hit sound's bytes: only a regular file (no device, pipe or link), within the cap.
std::optional<std::vector<std::uint8_t>> read_custom_file(const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself and not at its target, which is what lets the next
    // check refuse a link. The error_code overloads report failure without throwing.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxCustomHitsoundBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The buffer is one byte longer than the cap: a file that grew after the size check can fill
    // that extra byte and so be told apart from one of exactly the permitted size.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kMaxCustomHitsoundBytes) + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file shorter than the buffer ends the read with the stream's fail bit set, so the byte
    // count is used here and not the stream state.
    const auto got = std::size_t(in.gcount());
    if (got > kMaxCustomHitsoundBytes) return std::nullopt;  // grew while being read
    bytes.resize(got);
    return bytes;
}

// Loads the custom hit sound into the table under kCustomHitsoundKey (no handle when there is
// none or it does not play). The path is told only at debug level.
void load_hitsound(Sounds& table, Clips& assets, const profile::Profile* profile) {
    // Stays empty unless every step below succeeds: a path, readable bytes, a playable header and
    // a successful probe.
    std::optional<ClipHandle> clip;
    const auto path = profile ? load_custom_hitsound(*profile) : std::nullopt;
    if (path) {
        if (auto bytes = read_custom_file(*path); bytes && playable_header(*bytes)) {
            ea::Bytes shared = ea::share_bytes(std::move(*bytes));
            // The probe must come before the clip is made, because the clip takes over the shared
            // bytes by move. Its report also supplies the duration stored below.
            if (auto report = ea::probe(shared, 0)) {
                clip = assets.add(ea::AudioClip::from_bytes(std::move(shared)));
                table.lengths["hitsound"] = report->duration;
                engine::info("audio", "hit sound custom/hitsound.wav");
            }
        }
        if (!clip && std::filesystem::exists(*path))
            engine::info("audio", "no playable hit sound in custom/hitsound.wav");
        engine::debug("audio", "custom hit sound ", path->string(), clip ? "" : ": none");
    }
    // The entry is written in every case, so an empty value under this key records that the lookup
    // was made and found nothing to play.
    table.clips[std::string(kCustomHitsoundKey)] = clip;
}

}  // namespace

// Only derives the path, without touching the disk: a profile at "a/b.xml" gives
// "a/custom/hitsound.wav". Whether a file is there is for the caller to find out.
std::optional<std::filesystem::path> load_custom_hitsound(const profile::Profile& profile) {
    if (!profile.path) return std::nullopt;
    const std::filesystem::path folder = profile.path->parent_path();
    // A profile path that is a bare file name has no parent folder. Going on would yield a path
    // relative to the working directory.
    if (folder.empty()) return std::nullopt;
    return folder / "custom" / "hitsound.wav";
}

// Picks a weapon's firing cue in order of precedence: the item's own snd_fire, then the fixed cue
// for mines, then the one for melee items. Other weapons without snd_fire, and items that are no
// weapons, give none.
std::optional<std::string> fire_sound(const actor::ItemDef& item) {
    if (!item.weapon) return std::nullopt;
    if (item.weapon->snd_fire) return *item.weapon->snd_fire;
    if (item.weapon->kind == actor::WeaponKind::Mine) return std::string("we_trap_fire");
    if (actor::is_melee_item(item)) return std::string("blade_swing");
    return std::nullopt;
}

// Only collects names; load() does the loading, in the order of the groups returned. The sounds'
// file index must be filled before the call, since the surface group is filtered by it.
std::vector<PreloadGroup> preload_groups(const Sounds& sounds,
                                         const actor::ItemCatalogue& catalogue,
                                         const std::vector<AmbientZone>& zones) {
    std::vector<PreloadGroup> groups;
    PreloadGroup surfaces{"surface sets (footstep L/R, jump, bullet hit, shell drop)", {}};
    for (const char* base : {"man_fs_l", "man_fs_r", "man_jump", "fx_bullethit", "fx_slugdrop"})
        for (std::string_view surface : kSurfaceNames) {
            std::string name = std::string(base) + "_mt_" + std::string(surface);
            // Not every base and surface pair need have a file, so absent pairs are left out here
            // and do not lower the resolved count in the log. The fixed lists below are not
            // filtered, so a missing file does show there.
            if (sounds.files.count(name)) surfaces.names.push_back(std::move(name));
        }
    groups.push_back(std::move(surfaces));
    groups.push_back(
        {"voices",
         {"mal_shot_01", "mal_shot_02", "mal_shot_03", "mal_shot_04", "fem_shot_01", "fem_shot_02",
          "fem_shot_03", "fem_shot_04", "mal06", "mal07", "fem06", "fem07", "death01_a_male"}});
    groups.push_back({"misc cues",
                      {"blade_swing",
                       "blade_damage",
                       "blade_concrete",
                       "fx_bladeon_concrete",
                       "fx_guard",
                       "uppercut",
                       "hangonwall",
                       "fx_dash",
                       "hitbody00",
                       "fx_myhit",
                       "fx_respawn",
                       "we_weapon_rdy",
                       "fx_explosion01",
                       "we_grenade_explosion",
                       "we_flashbang_explosion",
                       "we_trap_fire",
                       "we_trap_explosion",
                       "rubber_damage",
                       "rubber_concrete",
                       "rubber_hangonwall",
                       "we_rubber_smash",
                       "fx_rubber_chargecomplete",
                       "fx_chargecomplete",
                       "fx_blade_sheath",
                       "fx_dagger_sheath",
                       "fx_rubber_sheath",
                       "fx_whoosh01",
                       "fx_flashbang",
                       "we_enfire",
                       "we_enice",
                       "we_enlight",
                       "bind_a_male",
                       "fx_itemget"}});
    PreloadGroup narrator{"narrator", {}};
    // Takes numbers 1 to 16, 18 to 20 and 27 to 32, which makes 25 names; 17 and 21 to 26 are
    // skipped.
    for (std::uint32_t n = 1; n <= 32; ++n)
        if (n <= 16 || n == 18 || n == 19 || n == 20 || n >= 27)
            narrator.names.push_back(narration_key(n));
    groups.push_back(std::move(narrator));
    groups.push_back(
        {"hit beeps, character voices",
         {"hit1", "hit2", "hit3", "mal01", "mal02", "mal10", "mal11", "mal12", "mal13", "fem01",
          "fem02", "fem10", "fem11", "fem12", "fem13", "ooh_male", "ooh_female"}});
    // A set, because many items can share one sound: each name is then tried and counted once, in
    // sorted order.
    std::set<std::string> weapons;
    for (const auto& [id, item] : catalogue.items) {
        if (!item.weapon) continue;
        if (auto fire = fire_sound(item)) weapons.insert(*fire);
        if (item.weapon->snd_reload) weapons.insert(*item.weapon->snd_reload);
        if (item.weapon->snd_dryfire) weapons.insert(*item.weapon->snd_dryfire);
    }
    groups.push_back({"zitem snd_fire/snd_reload/snd_dryfire", {weapons.begin(), weapons.end()}});
    // Several zones may play the same file, so the names are made unique here too.
    std::set<std::string> ambience;
    for (const AmbientZone& z : zones) ambience.insert(z.file);
    groups.push_back({"map ambience", {ambience.begin(), ambience.end()}});
    return groups;
}

void load(Commands commands, Res<level::Level> level, Res<actor::ActorData> data,
          ResMut<Clips> assets, OptRes<profile::Profile> profile) {
    // Static, so the count runs on across matches: the first table gets 1, the next 2. The
    // increment comes before the value is taken, so a table's serial differs from that of the one
    // before it.
    static std::atomic<std::uint64_t> serial{0};
    Sounds table;
    table.serial = ++serial;
    // Must precede preload_groups and the count of fire sounds further down, which both consult
    // this index.
    table.files = index_cue_files(pex::keys(level->data));
    // The table is optional; one that is there but damaged is named, and play goes on without.
    if (auto text = pex::read_to_string(level->data, "sound/effect/effect.xml")) {
        if (auto doc = pex::parse_xml(*text, "sound/effect/effect.xml"))
            read_effect_xml(doc->root(), table.cues);
        else
            engine::warn("audio", doc.error().text);
    } else if (text.error().kind != engine::ErrorKind::NotFound) {
        engine::warn("audio", text.error().text);
    }
    std::vector<AmbientZone> zones = read_map_ambients(level->data, level->map.folder);
    std::size_t dropped = 0;
    index_surfaces(level->map, table.polys, table.grid, &dropped);
    if (dropped > 0)
        engine::warn("audio", level->map.path, ": ", dropped,
                     " surface polygons cover too many grid cells and are treated as concrete");

    for (const PreloadGroup& group : preload_groups(table, data->catalogue, zones)) {
        std::size_t resolved = 0;
        // Names from the item data may carry a folder or capitals, so each goes through cue_key
        // before the lookup.
        for (const std::string& name : group.names)
            if (sound_handle(table, level->data, *assets, cue_key(name))) ++resolved;
        engine::info("audio", group.label, ": ", resolved, "/", group.names.size(),
                     " resolve and decode");
    }
    std::size_t weapons = 0, resolving = 0;
    for (const auto& [id, item] : data->catalogue.items) {
        if (!item.weapon) continue;
        ++weapons;
        // Counts items, not distinct sounds: two weapons sharing one cue add two. It asks only
        // whether the file is indexed, not whether it decodes.
        if (auto fire = fire_sound(item); fire && table.files.count(cue_key(*fire))) ++resolving;
    }
    engine::info("audio", table.files.size(), " sound files; ", zones.size(),
                 " map ambiences; weapon items with a resolving fire sound ", resolving, "/",
                 weapons, "; ", table.polys.size(), " non-concrete polygons indexed");
    // Has to run while the table is still local, since it adds to the clips and lengths, and the
    // table is moved away at the end.
    load_hitsound(table, *assets, profile.get());

    // The zones are given away only now because the preload groups and the log line above still
    // read them.
    commands.insert_resource(Ambients{std::move(zones)});
    commands.insert_resource(std::move(table));
}

}  // namespace vorl::audio
