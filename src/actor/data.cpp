// Loading the character data of a match: the two base characters of model/character.xml, their
// clips (on worker threads), the item catalogue and its part tables, spawn points, kill height.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <pugixml.hpp>
#include <system_error>
#include <thread>

#include "actor/actor.hpp"
#include "actor/catalogue/paths.hpp"
#include "elu/elu.hpp"
#include "engine/log.hpp"
#include "engine/number.hpp"
#include "model/model.hpp"

namespace vorl::actor {

namespace {

using engine::Result;
using engine::str;

constexpr std::string_view kIndexFile = "model/character.xml";

Result<pex::XmlDoc> read_xml(const pex::Index& index, std::string_view path) {
    auto text = pex::read_to_string(index, path);
    if (!text) return text.error();
    return pex::parse_xml(*text, path);
}

// Every element below `root`, at any depth, in document order.
template <class F>
void each_element(const pugi::xml_node& root, F&& f) {
    // pugixml calls for_each on each node below the start, not on the start itself, and ends the
    // walk when it returns false. So `f` returns true to go on and false to stop.
    struct Walker : pugi::xml_tree_walker {
        F* f;
        bool stop = false;
        bool for_each(pugi::xml_node& n) override {
            // Text, comments and other non-element nodes are passed over without calling `f`.
            if (n.type() == pugi::node_element && !(*f)(n)) stop = true;
            return !stop;
        }
    } walker;
    walker.f = &f;
    // traverse is not const, so it runs on a copy of the handle, which still refers to the same
    // node.
    pugi::xml_node r = root;
    r.traverse(walker);
}

// Reads one character list into `def`; the first error ends it.
Result<> read_list(const pugi::xml_node& root, const std::string& file, CharacterDef& def,
                   bool& has_base) {
    // Starts as success. The callback can only return a bool, so each failing branch stores its
    // error here and returns false to end the walk.
    Result<> failed;
    each_element(root, [&](const pugi::xml_node& e) {
        const std::string_view element = e.name();
        if (element != "AddBaseModel" && element != "AddParts" && element != "AddAnimation")
            return true;
        // Only a missing attribute is an error; one that is present but empty passes as an empty
        // string.
        auto required = [&](const char* attr) -> std::optional<std::string> {
            const pugi::xml_attribute a = e.attribute(attr);
            if (!a) {
                failed = engine::invalid_data(str(file, ": <", element, "> without ", attr));
                return std::nullopt;
            }
            return std::string(a.value());
        };
        // The check applies to the text as the table gives it, before def.dir is put in front.
        // With dir "model/a/", "Run.ani" becomes "model/a/run.ani".
        auto path = [&](const char* attr) -> std::optional<std::string> {
            auto raw = required(attr);
            if (!raw) return std::nullopt;
            auto safe = detail::table_path(*raw);
            if (!safe) {
                failed = engine::invalid_data(
                    str(file, ": ", detail::shown_path(*raw), " is not a data-set path"));
                return std::nullopt;
            }
            return def.dir + *safe;
        };
        if (element == "AddBaseModel") {
            auto p = path("filename");
            if (!p) return false;
            // A later AddBaseModel replaces an earlier one.
            def.base = *p;
            has_base = true;
        } else if (element == "AddParts") {
            auto p = path("filename");
            if (!p) return false;
            // The order matters: load_actor_parts identifies a part by its index in this vector.
            def.parts.push_back(*p);
        } else {
            AnimEntry a;
            auto name = required("name");
            if (!name) return false;
            auto p = path("filename");
            if (!p) return false;
            a.name = *name;
            a.filename = *p;
            // The sound is optional: pugixml gives an empty string for a missing attribute.
            a.sound = e.attribute("sound").value();
            auto motion = required("motion_type");
            if (!motion) return false;
            auto n = engine::parse_u32(*motion);
            if (!n) {
                failed = engine::invalid_data(str(file, ": bad motion_type"));
                return false;
            }
            a.motion_type = *n;
            auto loop = required("motion_loop_type");
            if (!loop) return false;
            a.motion_loop_type = *loop;
            a.gm = std::string_view(e.attribute("gm").value()) == "1";
            def.animations.push_back(std::move(a));
        }
        return true;
    });
    return failed;
}

// Gives the whole text when `c` does not occur in it.
std::string text_after_last(std::string_view s, char c) {
    const std::size_t at = s.rfind(c);
    return std::string(at == std::string_view::npos ? s : s.substr(at + 1));
}

}  // namespace

LoopMode loop_mode_of(std::string_view word) {
    // The cast carries the bare number over, so both enums must number their modes alike.
    return static_cast<LoopMode>(anim::loop_mode_of(word));
}

// Null for an unknown body, motion or name. The result points into `clips`, so it must not be kept
// beyond that map's entry.
const Clip* ActorData::find_clip(std::uint8_t body, std::uint32_t motion,
                                 std::string_view name) const {
    if (body >= clips.size()) return nullptr;
    const auto set = clips[body].find(motion);
    if (set == clips[body].end()) return nullptr;
    auto it = set->second.find(std::string(name));
    // A motion set without a "reload" clip may hold it under "load"; the fallback stays within the
    // same motion set.
    if (it == set->second.end() && name == "reload") it = set->second.find("load");
    return it == set->second.end() ? nullptr : &it->second;
}

// Looks the name up in the index file, reads the list it points to, then checks that every file
// the list names is in the archives. Any failure fails the whole character.
Result<CharacterDef> read_character_xml(const pex::Index& index, std::string_view name) {
    auto doc = read_xml(index, kIndexFile);
    if (!doc) return doc.error();
    std::optional<std::string> raw;
    each_element(doc->root().root(), [&](const pugi::xml_node& e) {
        if (std::string_view(e.name()) != "AddXml") return true;
        const pugi::xml_attribute n = e.attribute("name"), f = e.attribute("filename");
        // Names must match exactly, case included. An entry lacking either attribute is skipped,
        // and the first full match wins.
        if (!n || !f || std::string_view(n.value()) != name) return true;
        raw = f.value();
        return false;
    });
    if (!raw) return engine::invalid_data(str("character ", name, " not in ", kIndexFile));
    auto file = detail::table_path(*raw);
    if (!file)
        return engine::invalid_data(
            str(kIndexFile, ": ", detail::shown_path(*raw), " is not a data-set path"));

    CharacterDef def;
    def.name = std::string(name);
    def.list = *file;
    const std::size_t slash = file->rfind('/');
    // Keeps the trailing slash, so file names can be appended directly: "model/a/list.xml" gives
    // "model/a/". It must be set before read_list, which prefixes it to every path.
    def.dir = slash == std::string::npos ? std::string() : file->substr(0, slash + 1);

    auto list = read_xml(index, *file);
    if (!list) return list.error();
    bool has_base = false;
    if (auto r = read_list(list->root(), *file, def, has_base); !r) return r.error();

    // Checking here turns a missing file into an error that names the list, before any clip is
    // loaded.
    auto present = [&](const std::string& path) -> Result<> {
        if (pex::index_contains(index, path)) return {};
        return engine::invalid_data(str(*file, ": ", path, " not in archives"));
    };
    for (const std::string& p : def.parts)
        if (auto r = present(p); !r) return r.error();
    if (has_base)
        if (auto r = present(def.base); !r) return r.error();
    for (const AnimEntry& a : def.animations)
        if (auto r = present(a.filename); !r) return r.error();
    if (!has_base) return engine::invalid_data(str(*file, ": no AddBaseModel"));
    return def;
}

// Splits the files into runs of equal length, the last possibly shorter. Ten files on 4 processors
// give 3 per worker and 4 workers, the last with one file. Nine files on 8 give 2 per worker, so
// only 5 workers start.
ClipChunks clip_chunks(std::size_t files, unsigned processors) {
    if (files == 0) return {};
    // hardware_concurrency may report 0 when the count is unknown; four workers are used then.
    const std::size_t workers = processors == 0 ? 4 : processors;
    const std::size_t per = std::max<std::size_t>(1, (files + workers - 1) / workers);
    return {(files + per - 1) / per, per};
}

// Reads each distinct file once, however many entries name it, then builds the map in list order.
// A file that cannot be read or parsed costs only its own entries and a warning; a thread that
// fails to start, or an exception in a worker, fails the whole load.
Result<ClipMap> load_character_anims(const pex::Index& index,
                                     const std::vector<AnimEntry>& animations) {
    std::vector<std::string> paths;
    for (const AnimEntry& a : animations) paths.push_back(a.filename);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    // Each worker reads its own run of the sorted paths into its own slots: nothing is shared
    // for writing.
    const ClipChunks chunks = clip_chunks(paths.size(), std::thread::hardware_concurrency());
    // Sized before any worker starts and never resized, so the slots stay put while the threads
    // write to them. A slot left null marks a failed file.
    std::vector<anim::ClipRef> loaded(paths.size());
    std::atomic<bool> broke{false};
    auto work = [&](std::size_t begin, std::size_t end) {
        // An exception that left a thread's function would terminate the program, so it is turned
        // into a flag that is looked at after the joins.
        try {
            for (std::size_t i = begin; i < end; ++i) {
                auto bytes = pex::read(index, paths[i]);
                auto clip = bytes ? elu::parse_ani(*bytes)
                                  : Result<std::shared_ptr<const elu::Clip>>(bytes.error());
                if (clip)
                    loaded[i] = *clip;
                else
                    engine::warn("actor", paths[i], ": ", clip.error().text);
            }
        } catch (...) {
            broke = true;
        }
    };
    std::vector<std::thread> workers;
    bool spawn_failed = false;
    for (std::size_t w = 0; w < chunks.workers; ++w) {
        const std::size_t begin = w * chunks.per_worker;
        const std::size_t end = std::min(paths.size(), begin + chunks.per_worker);
        try {
            workers.emplace_back(work, begin, end);
        } catch (const std::system_error&) {
            // Stops starting threads but does not return yet: destroying a std::thread that is
            // still joinable terminates the program, and the running ones still use these locals.
            spawn_failed = true;
            break;
        }
    }
    // After this the results and `broke` are final and can be read here.
    for (std::thread& t : workers) t.join();
    if (spawn_failed) return engine::Error("failed to spawn thread");
    if (broke) return engine::Error("animation loader panicked");

    ClipMap out;
    for (const AnimEntry& a : animations) {
        // Every filename was put into `paths`, so the search always lands on an exact match.
        const auto at = std::lower_bound(paths.begin(), paths.end(), a.filename);
        const anim::ClipRef& clip = loaded[static_cast<std::size_t>(at - paths.begin())];
        if (!clip) continue;
        // Entries that share a file share one parsed clip. When motion type and name repeat, the
        // later entry replaces the earlier.
        out[a.motion_type][a.name] =
            Clip{a.sound, clip, clip->seconds(), loop_mode_of(a.motion_loop_type)};
    }
    return out;
}

// Lists, per slot, the parts this body can wear, by joining equipment items to part files on a
// key: mesh "x_chest_k01" has the key "k01", which matches "y-k01.elu".
PartTable load_actor_parts(const CharacterDef& def, const ItemCatalogue& catalogue,
                           std::uint8_t body) {
    // "<anything>-<key>.elu" -> part index; a later file of the same key wins.
    std::unordered_map<std::string, std::uint16_t> keys;
    for (std::size_t i = 0; i < def.parts.size(); ++i) {
        const std::string tail = text_after_last(def.parts[i], '-');
        if (!tail.ends_with(".elu")) continue;
        keys[tail.substr(0, tail.size() - 4)] = static_cast<std::uint16_t>(i);
    }
    // Body 0 takes items marked 'm', the other body those marked 'f', and both take 'a'.
    const char32_t sex = body == 0 ? U'm' : U'f';
    PartTable out;
    for (const auto& [id, item] : catalogue.items) {
        if (!item.mesh_name || item.type != "equip") continue;
        if (item.res_sex != sex && item.res_sex != U'a') continue;
        // Part paths were lower-cased by table_path, so the mesh name must be too or the keys
        // would not meet.
        const std::string mesh = detail::ascii_lower(*item.mesh_name);
        const auto slot = model::part_slot_of_node(mesh);
        if (!slot) continue;
        const auto key = keys.find(text_after_last(mesh, '_'));
        if (key == keys.end()) continue;
        std::vector<PartChoice>& list = out[*slot];
        // Several items may use the same mesh. The part is offered once per slot, under the name
        // of the item met first.
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [&](const PartChoice& c) { return c.part == key->second; });
        if (!listed) list.push_back({item.display_name.value_or(mesh), key->second});
    }
    return out;
}

Result<ActorData> load_actor_data(const level::Level& level) {
    ActorData data;
    // The position is the body number used throughout: index 0 must stay the male character, since
    // load_actor_parts derives the sex from it.
    const char* names[2] = {"heroman1", "herowoman1"};
    for (std::size_t b = 0; b < 2; ++b) {
        auto def = read_character_xml(level.data, names[b]);
        if (!def) return def.error();
        data.characters[b] = std::move(*def);
    }
    for (std::size_t b = 0; b < 2; ++b) {
        auto clips = load_character_anims(level.data, data.characters[b].animations);
        if (!clips) return clips.error();
        data.clips[b] = std::move(*clips);
    }
    auto catalogue = load_item_catalogue(level.data);
    if (!catalogue) return catalogue.error();
    data.catalogue = std::move(*catalogue);
    // Needs both the characters and the catalogue, so it runs once they are in `data`.
    for (std::uint8_t b = 0; b < 2; ++b)
        data.parts[b] = load_actor_parts(data.characters[b], data.catalogue, b);

    data.spawn_points = level::spawn_points(level);
    // Without spawn points no floor is known and none is assumed: the default lets nobody
    // fall out of the level.
    if (!data.spawn_points.empty()) {
        float lowest = data.spawn_points.front().position.y;
        for (const level::SpawnPoint& p : data.spawn_points)
            lowest = std::min(lowest, p.position.y);
        // Forty metres below the lowest spawn point: with spawns at heights 5 and 12 the kill
        // height is -35.
        data.kill_height = lowest - 40.0f;
    }
    return data;
}

}  // namespace vorl::actor
