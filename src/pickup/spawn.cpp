// Placing the world items at the map's item dummies.
#include <map>

#include <pugixml.hpp>

#include "engine/log.hpp"
#include "pickup/detail/rules.hpp"
#include "pickup/detail/systems.hpp"

namespace vorl::pickup {

namespace {

struct LoadedModel {
    std::shared_ptr<const elu::Model> model;
    anim::ClipRef clip;
};

// The table's models that read and parse; the others are left out without a word.
std::map<std::string, LoadedModel> load_models(const pex::Index& index,
                                               const std::vector<detail::ModelFiles>& files) {
    std::map<std::string, LoadedModel> out;
    for (const detail::ModelFiles& f : files) {
        auto bytes = pex::read(index, f.model);
        if (!bytes) continue;
        auto model = elu::parse(*bytes);
        if (!model) continue;
        LoadedModel loaded{*model, nullptr};
        if (f.animation)
            if (auto ani = pex::read(index, *f.animation))
                if (auto clip = elu::parse_ani(*ani)) loaded.clip = *clip;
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
    return "?";
}

std::ostream& operator<<(std::ostream& s, WorldItemKind kind) {
    return s << name_of(kind);
}

void spawn_items(engine::Commands commands, engine::Res<level::Level> level,
                 engine::OptRes<session::Rules> rules, effect::FxAssets assets,
                 engine::Query<Entity, engine::With<MapItem>> placed) {
    if (!rules) return;
    // A rerun (a quest sector change) replaces the set of the sector before.
    for (Entity e : placed) commands.entity(e).despawn();
    const auto set = detail::item_set(rules->mode);
    if (!set) return;

    const pex::Index& index = level->data;
    const std::string path = "system/worlditem.xml";
    auto text = pex::read_to_string(index, path);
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
        if (!key) continue;
        const auto def = defs.find(*key);
        if (def == defs.end()) {
            engine::warn("pickup", dummy.name, ": no worlditem ", *key);
            continue;
        }
        engine::Transform place = engine::Transform::from_translation(
            glm::vec3(dummy.position.x, dummy.position.z, dummy.position.y) * 0.01f);
        place.scale = glm::vec3(0.01f);  // the models are in centimetres
        const WorldItem item{def->second.amount, def->second.respawn, 0.0f, def->second.kind};
        auto entity = commands.spawn(engine::Name{dummy.name}, place, engine::GlobalTransform{},
                                     engine::Visibility::Inherited, item, MapItem{});
        for (const std::string& name : {std::string("baseEffect"), def->second.model}) {
            const auto m = models.find(name);
            if (m == models.end()) continue;
            std::optional<effect::Animation> animation;
            if (m->second.clip) animation = effect::Animation{m->second.clip, true};
            const Entity root =
                effect::spawn_fx_model(context, assets, commands, "model/worlditem/",
                                       m->second.model, animation, engine::Transform{});
            entity.add_child(root);
        }
        ++count;
    }
    engine::print("", count, " world items (", set->label, ")");
}

}  // namespace vorl::pickup
