// Placing the world items at the map's item dummies.
#include <map>

#include <pugixml.hpp>

#include "engine/log.hpp"
#include "pickup/detail/rules.hpp"
#include "pickup/detail/systems.hpp"

namespace vorl::pickup {

namespace {

// One table model ready to spawn. A null clip means it stands still, and the file is the path the
// model was read from, passed on when it is spawned.
struct LoadedModel {
    std::shared_ptr<const elu::Model> model;
    anim::ClipRef clip;
    std::string file;
};

// A file of the table read and parsed; a warning names it when it cannot be had (a reading error
// names it already).
template <class T>
std::optional<T> read_file(const pex::Index& index, const std::string& path,
                           engine::Result<T> (*parse)(std::span<const std::uint8_t>)) {
    auto bytes = pex::read(index, path);
    if (!bytes) {
        engine::warn("pickup", bytes.error().text);
        return std::nullopt;
    }
    // T follows from the parser passed in, so the same reading and warning path serves both models
    // and clips.
    auto parsed = parse(*bytes);
    if (!parsed) {
        engine::warn("pickup", path, ": ", parsed.error().text);
        return std::nullopt;
    }
    return *parsed;
}

// The table's models that read and parse; the others are left out, and a clip that cannot be had
// leaves its model still.
std::map<std::string, LoadedModel> load_models(const pex::Index& index,
                                               const std::vector<detail::ModelFiles>& files) {
    // Keyed by the name as written, so a MODELNAME must match it in case too, unlike the item
    // names.
    std::map<std::string, LoadedModel> out;
    for (const detail::ModelFiles& f : files) {
        auto model = read_file(index, f.model, &elu::parse);
        if (!model) continue;
        LoadedModel loaded{*model, nullptr, f.model};
        if (f.animation)
            if (auto clip = read_file(index, *f.animation, &elu::parse_ani)) loaded.clip = *clip;
        // A later entry of the same name replaces the earlier one, but only if its model loads;
        // otherwise the earlier one stays.
        out[f.name] = std::move(loaded);
    }
    return out;
}

}  // namespace

const char* name_of(WorldItemKind kind) {
    switch (kind) {
        case WorldItemKind::Hp:
            return "Hp";
        case WorldItemKind::Ap:
            return "Ap";
        case WorldItemKind::Bullet:
            return "Bullet";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

std::ostream& operator<<(std::ostream& s, WorldItemKind kind) {
    return s << name_of(kind);
}

void spawn_items(engine::Commands commands, engine::Res<level::Level> level,
                 engine::OptRes<session::Rules> rules, effect::FxAssets assets,
                 engine::Query<Entity, engine::With<MapItem>> placed) {
    // Without rules the mode is unknown, so the run ends before it removes or places anything.
    if (!rules) return;
    // A rerun (a quest sector change) replaces the set of the sector before.
    for (Entity e : placed) commands.entity(e).despawn();
    // Comes after the removal, so a mode without world items still loses those of an earlier run.
    const auto set = detail::item_set(rules->mode);
    if (!set) return;

    const pex::Index& index = level->data;
    const std::string path = "system/worlditem.xml";
    auto text = pex::read_to_string(index, path);
    // A reading error is carried over into the parse result, so one branch below reports both
    // kinds of failure.
    auto doc = text ? pex::parse_xml(*text, path) : engine::Result<pex::XmlDoc>(text.error());
    if (!doc) {
        engine::warn("pickup", "worlditem.xml: ", doc.error().text);
        return;
    }
    const detail::Definitions defs = detail::read_definitions(*doc->doc);
    const std::map<std::string, LoadedModel> models =
        load_models(index, detail::read_model_files(*doc->doc));

    model::BuildContext context = effect::model_spawner(index, "model/");
    std::size_t count = 0;
    for (const map::Dummy& dummy : level->map.dummies) {
        const auto key = detail::item_key(dummy.name, set->prefix);
        // Dummies outside the mode's set are passed over silently; a dummy in the set whose key
        // has no definition gets a warning.
        if (!key) continue;
        const auto def = defs.find(*key);
        if (def == defs.end()) {
            engine::warn("pickup", dummy.name, ": no worlditem ", *key);
            continue;
        }
        // The map's third coordinate becomes the height, and centimetres become metres: (1200,
        // -300, 50) is placed at (12, 0.5, -3).
        engine::Transform place = engine::Transform::from_translation(
            glm::vec3(dummy.position.x, dummy.position.z, dummy.position.y) * 0.01f);
        place.scale = glm::vec3(0.01f);  // the models are in centimetres
        // The timer starts at 0, so the item can be taken at once.
        const WorldItem item{def->second.amount, def->second.respawn, 0.0f, def->second.kind};
        // collect finds items by their global transform, WorldItem and visibility, so all three
        // must sit on this entity and not on the model children.
        auto entity = commands.spawn(engine::Name{dummy.name}, place, engine::GlobalTransform{},
                                     engine::Visibility::Inherited, item, MapItem{});
        // Each item gets the shared base model and its own. One that did not load is skipped, so
        // an item can lie there without a model and still be taken.
        for (const std::string& name : {std::string("baseEffect"), def->second.model}) {
            const auto m = models.find(name);
            if (m == models.end()) continue;
            std::optional<effect::Animation> animation;
            if (m->second.clip) animation = effect::Animation{m->second.clip, true};
            // The root has an identity transform because position and scale come from the item
            // entity it is attached to.
            const Entity root = effect::spawn_fx_model(
                context, assets, commands, "model/worlditem/", m->second.file, m->second.model,
                animation, engine::Transform{});
            entity.add_child(root);
        }
        // Counts placed items, whether or not their models loaded.
        ++count;
    }
    engine::print("", count, " world items (", set->label, ")");
}

}  // namespace vorl::pickup
