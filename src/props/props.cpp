/*
 * Spawns a model for each object of the map and makes the nodes of flag models wave. spawn_props
 * loads the flag table first, then takes the objects one by one and attaches the Cloth that
 * prepare_cloth works out for a node. From then on flutter asks wave for the displaced vertices
 * every frame and replaces the mesh assets under their existing ids. A flag's shape depends only
 * on its Cloth and the time, so no error builds up from frame to frame. An object that can't be
 * found, read or parsed is reported and skipped, and the others still spawn.
 */
#include "props/props.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_inverse.hpp>
#include <pugixml.hpp>

#include "game/angles.hpp"
#include "game/game.hpp"
#include "game/order.hpp"
#include "glue/glue.hpp"
#include "model/model.hpp"
#include "phase/phase.hpp"
#include "props/detail/systems.hpp"

namespace vorl::props {

namespace {

// A decimal number with nothing around it (an optional "+" in front).
std::optional<float> parse_number(std::string_view text) {
    // std::from_chars doesn't accept a leading plus, so it is taken off here.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The parse must also use up the whole text: "12" passes, while "12ms" and "12 " do not.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Walks without recursion: down to the first child, else on to the next sibling, else up until an
// ancestor has one. Climbing back to the flag itself means that nothing is left, and the result is
// then a null node.
pugi::xml_node first_windtype(pugi::xml_node flag) {
    for (pugi::xml_node n = flag.first_child(); n;) {
        if (n.type() == pugi::node_element && std::string_view(n.name()) == "WINDTYPE") return n;
        // Depth first, in document order, staying inside the flag.
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != flag && !n.next_sibling()) n = n.parent();
        if (!n || n == flag) break;
        n = n.next_sibling();
    }
    return {};
}

void collect_flags(pugi::xml_node node, FlagTable& table) {
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        if (std::string_view(n.name()) == "FLAG") {
            const pugi::xml_attribute name = n.attribute("NAME");
            const pugi::xml_attribute dir = n.attribute("DIRECTION");
            const pugi::xml_attribute power = n.attribute("POWER");
            // On a null node pugixml returns a null attribute, so a flag without WINDTYPE fails
            // the test below without a check of its own.
            const pugi::xml_attribute delay = first_windtype(n).attribute("DELAY");
            if (name && dir && power && delay) {
                const auto d = parse_number(dir.value());
                const auto p = parse_number(power.value());
                const auto l = parse_number(delay.value());
                if (d && p && l) table[lower(name.value())] = {*d, *p, *l};
            }
        }
        // Also descends into FLAG elements, so nested ones are collected too.
        collect_flags(n, table);
    }
}

}  // namespace

engine::Result<FlagTable> parse_flag_table(std::string_view text, std::string_view label) {
    auto doc = pex::parse_xml(text, label);
    if (!doc) return doc.error();
    FlagTable table;
    collect_flags(*doc->doc, table);
    return table;
}

// The result points into the table and lives no longer than its entry. Names are tried in the
// map's sorted order and the first match wins: for "red_flag.elu", an entry "flag.elu" is found
// before "red_flag.elu".
const FlagEntry* find_flag(const FlagTable& table, std::string_view file_name) {
    for (const auto& [name, entry] : table)
        if (!name.empty() && file_name.ends_with(name)) return &entry;
    return nullptr;
}

std::optional<Cloth> prepare_cloth(std::shared_ptr<const elu::Model> model, std::size_t node,
                                   const FlagEntry& flag) {
    // The node index must be within the model's nodes; it isn't checked here.
    const elu::Node& n = model->nodes[node];
    if (n.positions.empty()) return std::nullopt;
    Cloth c;
    const glm::mat4& t = n.transform;
    c.base_positions.reserve(n.positions.size());
    // The bounds start inside out, so the first vertex sets both of them.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const glm::vec3& p : n.positions) {
        const glm::vec3 b(t * glm::vec4(p, 1.0f));
        c.base_positions.push_back(b);
        lo = glm::min(lo, b);
        hi = glm::max(hi, b);
    }
    const float h = hi.y - lo.y;
    // Written as a negated test so that a NaN height is refused too. It also keeps the division by
    // h below away from zero.
    if (!(h >= 1.0f)) return std::nullopt;
    // The cloth is taken to lie along its wider horizontal extent and moves across it: 10 wide in
    // x and 80 in z gives movement along x. A tie also gives x.
    c.normal = hi.z - lo.z >= hi.x - lo.x ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    const float theta = flag.direction * 0.017453292f;
    for (const glm::vec3& b : c.base_positions) {
        // With the top at y 200 and the bottom at 100, a vertex at 150 gets weight 0.5.
        c.weights.push_back((hi.y - b.y) / h);
        // Becomes a phase lag in wave, in radians. At direction 0 only x counts, so x = 100 gives
        // -1; at 90 degrees it is practically z alone, so z = 100 gives 1.
        c.offsets.push_back((b.z * std::sin(theta) - b.x * std::cos(theta)) * 0.01f);
    }
    // A flag 200 units high with power 1 swings by at most 200 * 0.015 = 3 units.
    c.amplitude = h * flag.power * 0.015f;
    const float period = flag.delay / 1000.0f;
    // A delay of 2000 gives 2 seconds, while 200 would give 0.2 and is raised to 0.5. wave divides
    // by this value, so it must not be zero.
    c.period = period >= 0.5f ? period : 0.5f;  // NaN fails the test too
    // The phase comes from the node's translation, so flags in different places don't wave in
    // step. std::fmod keeps the sign of its input, hence the turn added to negative results.
    float phase = std::fmod(0.013f * t[3].x + 0.007f * t[3].z, game::kTwoPi);
    if (phase < 0.0f) phase += game::kTwoPi;
    c.phase = phase;
    c.inverse_node_transform = glm::inverse(t);
    c.node_index = node;
    c.model = std::move(model);
    return c;
}

std::vector<glm::vec3> wave(const Cloth& cloth, double t) {
    const elu::Node& node = cloth.model->nodes[cloth.node_index];
    std::vector<glm::vec3> out = node.positions;
    // The angle is worked out in double, because the time keeps growing and a float would lose the
    // small steps between frames. With a period of 2, t = 1 is half a turn plus the phase.
    const float q = float(double(game::kTwoPi) * t / double(cloth.period)) + cloth.phase;
    const std::size_t n = std::min(out.size(), cloth.base_positions.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float w = cloth.weights[i], s = cloth.offsets[i];
        const float r = std::sin(q - 3.0f * w - s);
        // The second wave runs 1.7 times as fast, so the sum repeats only after ten periods, when
        // this wave has made 17 turns.
        const float u = std::sin(1.7f * q - 5.0f * w - 1.7f * s);
        // r + 0.5 * u stays within -1.5 and 1.5, so after the division no vertex moves further
        // than its weight times the amplitude. The top edge, with weight 0, stays fixed.
        const float d = w * cloth.amplitude * (r + 0.5f * u) / 1.5f;
        // The shift is applied in model space, then the node's transform is taken off again
        // because callers expect node space.
        out[i] = glm::vec3(cloth.inverse_node_transform *
                           glm::vec4(cloth.base_positions[i] + cloth.normal * d, 1.0f));
    }
    return out;
}

void spawn_props(
    engine::Commands commands, engine::Res<level::Level> level,
    engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::render::Image>> images,
    engine::ResMut<engine::Assets<engine::render::StandardMaterial>> materials,
    engine::ResMut<engine::Assets<engine::render::SkinnedMeshInverseBindposes>> bindposes,
    engine::OptRes<effect::Clock> clock) {
    const map::Map& map = level->map;
    const view::FileNameIndex names = view::file_name_index(level->data, "maps/");

    FlagTable flags;
    const std::string flag_path = map.folder + "flag.xml";
    // A map without flags has no flag.xml; one that is there but damaged is reported.
    if (auto text = pex::read_to_string(level->data, flag_path)) {
        auto table = parse_flag_table(*text, flag_path);
        if (table) {
            flags = std::move(*table);
        } else {
            engine::warn("props", table.error().text);
        }
    } else if (text.error().kind != engine::ErrorKind::NotFound) {
        engine::warn("props", text.error().text);
    }

    const model::Stores stores{&*meshes, &*bindposes, &*images, &*materials};
    model::BuildContext context = model::make_context(level->data);
    std::optional<float> still;
    // Holds a value only while the effect clock exists and is set; otherwise the models are
    // spawned without a fixed time.
    if (clock && clock->set) still = clock->seconds;
    std::size_t sky = 0, cloth = 0, animated = 0;
    for (const std::string& object : map.objects) {
        const auto path = glue::resolve_archive_path(level->data, names, map.folder, object);
        if (!path) {
            engine::warn("props", "object ", object, " not found");
            continue;
        }
        auto bytes = pex::read(level->data, *path);
        if (!bytes) {
            engine::warn("props", *path, ": ", bytes.error().text);
            continue;
        }
        auto elu_model = elu::parse(*bytes);
        if (!elu_model) {
            engine::warn("props", *path, ": ", elu_model.error().text);
            continue;
        }
        std::shared_ptr<const elu::Clip> clip;
        // The clip's name is the model's whole path plus ".ani". A missing clip is normal and
        // silent; a damaged one is reported, and either way the model still spawns.
        if (auto ani = pex::read(level->data, *path + ".ani")) {
            auto parsed = elu::parse_ani(*ani);
            if (parsed) {
                clip = *parsed;
            } else {
                engine::warn("props", *path, ".ani: ", parsed.error().text);
            }
        } else if (ani.error().kind != engine::ErrorKind::NotFound) {
            engine::warn("props", ani.error().text);
        }
        const std::size_t slash = path->rfind('/');
        // The folder keeps its trailing slash: "maps/a/b.elu" splits into "maps/a/" and "b.elu".
        const std::string folder = slash == std::string::npos ? "" : path->substr(0, slash + 1);
        const std::string file = slash == std::string::npos ? *path : path->substr(slash + 1);
        if (file.find("_sky") != std::string::npos || file.find("_daylight") != std::string::npos)
            ++sky;
        if (clip) ++animated;

        // A half turn about Y, as every model root gets.
        engine::Transform root;
        root.rotation = glm::quat(-4.371139e-8f, 0.0f, 1.0f, 0.0f);
        model::SpawnedModel spawned =
            model::spawn_model(commands, stores, context, folder, *elu_model, clip, root, still);
        // change_now in the quest module despawns everything with this mark, children included,
        // before the next sector's props are spawned.
        commands.entity(spawned.root).insert(game::MapEntity{});

        if (const FlagEntry* flag = find_flag(flags, file)) {
            for (std::size_t i = 0; i < (*elu_model)->nodes.size(); ++i) {
                auto entity = spawned.nodes.find((*elu_model)->nodes[i].name);
                if (entity == spawned.nodes.end()) continue;
                if (auto c = prepare_cloth(*elu_model, i, *flag)) {
                    commands.entity(entity->second).insert(std::move(*c));
                    ++cloth;
                }
            }
        }
    }
    engine::print("", map.objects.size(), " props: ", sky, " sky, ", cloth, " cloth, ", animated,
                  " animated");
}

void flutter(engine::OptRes<effect::Clock> clock, engine::Res<engine::Time<>> time,
             engine::Query<engine::Entity, Cloth&, const engine::Children&> cloths,
             engine::Query<const engine::render::Mesh3d&> mesh_of,
             engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
             engine::Commands commands) {
    const double t = effect::effect_time(clock ? &*clock : nullptr, *time);
    for (auto [entity, waving, children] : cloths) {
        Cloth& cloth = *waving;
        if (!cloth.prepared) {
            // The waving meshes' bounds are never recomputed, so they must not be culled.
            for (engine::Entity child : children.list)
                if (mesh_of.contains(child))
                    commands.entity(child).insert(engine::render::NoFrustumCulling{});
            cloth.prepared = true;
        }
        // The model is shared and const, so the wave goes into a copy of the node.
        elu::Node node = cloth.model->nodes[cloth.node_index];
        node.positions = wave(cloth, t);
        std::vector<engine::render::Mesh> built = model::build_mesh(*cloth.model, node);
        std::size_t next = 0;
        // Pairs the built meshes with the children that carry a Mesh3d, in order. Other children
        // are passed over without using up a mesh, so the child order must match the build order.
        for (engine::Entity child : children.list) {
            if (next >= built.size()) break;
            auto mesh = mesh_of.get(child);
            if (!mesh) continue;
            const auto id = mesh->mesh.id();
            // Inserting under the old id leaves the entity's handle valid. The count goes on even
            // if the asset is gone, so the later pairs stay aligned.
            if (meshes->contains(id)) meshes->insert(id, std::move(built[next]));
            ++next;
        }
    }
}

// Spawning runs in the schedule given to the constructor, but flutter runs in Update and finds its
// flags by query, so flags spawned at a sector change wave without further set-up.
void PropsPlugin::build(engine::App& app) {
    // The HUD and the effects show what this does in a frame: it is gameplay.
    app.configure_sets(engine::Update,
                       engine::SetConfigs(level::PropSystems{}).in_set(game::GameplaySystems{}));
    // The map and its props only add assets and entities: they may come in either order.
    app.add_systems(schedule, engine::SystemConfigs(&spawn_props).in_set(level::SceneSystems{}));
    app.add_systems(
        engine::Update,
        engine::SystemConfigs(&flutter).in_set(level::PropSystems{}).in_set(phase::MatchSystems{}));
}

}  // namespace vorl::props
