// Building a character: the dressed model, a weapon model per loadout item on its attach nodes,
// the idle clip, and the character entity with its components.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "actor/catalogue/paths.hpp"
#include "actor/spawner.hpp"
#include "character/tints.hpp"
#include "elu/elu.hpp"
#include "engine/log.hpp"
#include "game/angles.hpp"

namespace vorl::actor {

namespace {

using engine::Result;
using engine::str;
using engine::Transform;
using engine::Visibility;

using ModelRef = std::shared_ptr<const elu::Model>;

// Keeps the slash: "a/b/c.elu" gives "a/b/", and a path without a slash gives an empty folder.
std::string folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// Parse errors come back without the file's name; `arm` puts it in front.
Result<ModelRef> read_model(const pex::Index& index, const std::string& path) {
    auto bytes = pex::read(index, path);
    if (!bytes) return bytes.error();
    return elu::parse(*bytes);
}

// A character file: a reading error names the file already, a parse error is given its name.
Result<ModelRef> read_character_model(const pex::Index& index, const std::string& path) {
    auto bytes = pex::read(index, path);
    if (!bytes) return bytes.error();
    auto model = elu::parse(*bytes);
    if (!model) return engine::Error(model.error().kind, str(path, ": ", model.error().text));
    return model;
}

// The files a look needs, read and parsed: the base model and each chosen part file once.
struct Outfit {
    // Gives the node tree that is built, and dresses each slot that has no part of its own.
    ModelRef base;
    std::array<ModelRef, 6> slots;  // per slot: the model whose nodes dress it
};

// Only nodes with a mesh count, so a part file that merely has a bone or an empty node for the
// slot does not replace the base model there.
bool dresses(const elu::Model& model, std::uint8_t slot) {
    for (const elu::Node& n : model.nodes)
        if (n.has_mesh() && model::part_slot_of_node(n.name) == slot) return true;
    return false;
}

// Only reads and parses, so a failure leaves no entities behind. An outfit spanning several slots
// is parsed once: if slots 1 and 2 both choose part 7, the second finds it in `parts` and shares
// the model.
Result<Outfit> read_outfit(const pex::Index& index, const CharacterDef& def, const Look& look) {
    Outfit out;
    auto base = read_character_model(index, def.base);
    if (!base) return base.error();
    out.base = *base;
    std::unordered_map<std::uint16_t, ModelRef> parts;
    for (std::uint8_t slot = 0; slot < 6; ++slot) {
        out.slots[slot] = out.base;
        const auto part = look.parts[slot];
        // No choice, or an index past the part list, leaves the base model in the slot.
        if (!part || *part >= def.parts.size()) continue;
        auto it = parts.find(*part);
        if (it == parts.end()) {
            auto m = read_character_model(index, def.parts[*part]);
            if (!m) return m.error();
            it = parts.emplace(*part, *m).first;
        }
        // A part file without a node for this slot leaves the base model's own part there.
        if (dresses(*it->second, slot)) out.slots[slot] = it->second;
    }
    return out;
}

// Builds the base model first, because the part meshes of all six slots are then attached by way
// of the nodes it returns. Those nodes also go back to the caller, which hangs the weapons on
// them.
model::SpawnedModel build_outfit(engine::Commands& commands, const model::Stores& stores,
                                 model::BuildContext& ctx, const CharacterDef& def,
                                 const Outfit& outfit, const Look& look, const Transform& local) {
    ctx.folder = folder_of(def.base);
    model::SpawnedModel out =
        model::build_character_model(commands, stores, ctx, outfit.base, local);
    for (std::uint8_t slot = 0; slot < 6; ++slot)
        model::collect_part_slots(commands, *outfit.slots[slot], slot,
                                  character::tint_colour(look.tints[slot]), stores, ctx, out.nodes);
    return out;
}

// One loadout item, checked and its weapon model read before anything is built.
struct Armed {
    std::uint32_t id = 0;
    // Points into the catalogue's item, so the catalogue must stay in place while this is used.
    const WeaponDef* weapon = nullptr;
    std::string file;
    ModelRef model;
};

// An id that the catalogue cannot arm is the fault of whoever chose it (kind InvalidInput); a
// weapon model that cannot be read is the data's.
Result<Armed> arm(const pex::Index& index, const ItemCatalogue& catalogue, std::uint32_t id) {
    // The error kind matters to `spawn_player`, which uses InvalidInput to tell a wrongly chosen
    // item from other failures and picks its exit code by it.
    const auto bad_id = [](std::string text) {
        return engine::Error(engine::ErrorKind::InvalidInput, std::move(text));
    };
    const ItemDef* item = catalogue.item(id);
    if (!item) return bad_id(str("no item ", id));
    if (!item->weapon) return bad_id(str("item ", id, " is not a weapon"));
    // The mesh name is lowered before the lookup, so its spelling in capitals does not matter. An
    // item without a mesh name ends in the same error as one whose name is not found.
    const WeaponModel* wm =
        item->mesh_name ? catalogue.weapon_model(detail::ascii_lower(*item->mesh_name)) : nullptr;
    if (!wm) return bad_id(str("item ", id, " has no model"));
    auto model = read_model(index, wm->filename);
    if (!model)
        return engine::Error(model.error().kind, str(wm->filename, ": ", model.error().text));
    return Armed{id, &*item->weapon, wm->filename, *model};
}

// The missing idle clip, with the file it was to come from: one that could not be loaded (its
// warning says why), or the character list that names none.
std::string missing_idle(const CharacterDef& def, std::uint32_t motion) {
    for (const AnimEntry& a : def.animations)
        if (a.motion_type == motion && a.name == "idle")
            return str("no idle clip for motion type ", motion, ": ", a.filename,
                       " could not be loaded");
    return str("no idle clip for motion type ", motion, ": ", def.list, " lists none");
}

// When there is an arsenal, the spec's own items are ignored, even if the arsenal is empty: the
// default loadout is used then, not `spec.items`.
std::vector<std::uint32_t> items_of(const SpawnSpec& spec, const game::Arsenal* arsenal) {
    const std::vector<std::uint32_t> fallback(kDefaultLoadout.begin(), kDefaultLoadout.end());
    // An arsenal that lists nothing gives the default loadout: every character holds at least
    // one item.
    if (arsenal) return arsenal->items.empty() ? fallback : arsenal->items;
    return spec.items.empty() ? fallback : spec.items;
}

}  // namespace

// One weapon model is built for each name returned, so paired weapons list two nodes, right hand
// first. The names must match the character model's nodes exactly; a name that is not found costs
// a warning and that one model. A kind outside the cases gives an empty list, and so no visible
// weapon.
std::vector<std::string_view> attach_nodes(WeaponKind kind) {
    switch (kind) {
        case WeaponKind::Katana:
        case WeaponKind::SpyCase:
            return {"eq_wd_katana"};
        case WeaponKind::Dagger:
            return {"eq_wr_dagger"};
        case WeaponKind::DoubleKatana:
            return {"eq_wr_blade", "eq_wl_blade"};
        case WeaponKind::Pistol:
        case WeaponKind::Revolver:
            return {"eq_wr_pistol"};
        case WeaponKind::PistolX2:
        case WeaponKind::RevolverX2:
            return {"eq_wr_pistol", "eq_wl_pistol"};
        case WeaponKind::Smg:
            return {"eq_wr_smg"};
        case WeaponKind::SmgX2:
            return {"eq_wr_smg", "eq_wl_smg"};
        case WeaponKind::Shotgun:
        case WeaponKind::MachineGun:
            return {"eq_wd_shotgun"};
        case WeaponKind::Rifle:
            return {"eq_wd_rifle"};
        case WeaponKind::Rocket:
            return {"eq_wd_rl"};
        case WeaponKind::Frag:
        case WeaponKind::Flashbang:
        case WeaponKind::Smoke:
        case WeaponKind::Stun:
            return {"eq_wd_grenade"};
        case WeaponKind::Medikit:
        case WeaponKind::Potion:
        case WeaponKind::RepairKit:
        case WeaponKind::Mine:
            return {"eq_wd_medikit"};
    }
    return {};
}

// Makes each index fit the loaded data. With 12 parts, index 11 stays and 12 is cleared, which
// leaves the base model's part in that slot; a tint past the table becomes tint 0.
Look validate_look(const Look& look, std::size_t part_count) {
    Look out = look;
    for (std::size_t i = 0; i < 6; ++i) {
        if (out.parts[i] && *out.parts[i] >= part_count) out.parts[i].reset();
        if (out.tints[i] >= character::kTints.size()) out.tints[i] = 0;
    }
    return out;
}

// Dresses a model without weapons, animation or a character entity. Unlike `spawn_character` it
// does not retry with another look: a part that cannot be read is returned as the error, before
// anything is built.
Result<model::SpawnedModel> assemble_character_model(engine::Commands& commands,
                                                     const model::Stores& stores,
                                                     model::BuildContext& ctx,
                                                     const CharacterDef& def, const Look& look,
                                                     const Transform& local) {
    auto outfit = read_outfit(ctx.index, def, look);
    if (!outfit) return outfit.error();
    return build_outfit(commands, stores, ctx, def, *outfit, look, local);
}

// Works in two halves: first the clothes, weapons and idle clip are looked up and read, then
// entities are built from them. A new step that can fail belongs in the first half, since nothing
// here removes entities already made.
Result<Entity> spawn_character(ActorSpawner& spawner, const SpawnSpec& spec) {
    const ActorData& data = *spawner.data;
    const pex::Index& index = spawner.level->data;
    // The same index selects the character definition and its clips, so the two must keep the same
    // order.
    const std::uint8_t body = spec.woman ? 1 : 0;
    const CharacterDef& def = data.characters[body];

    // Everything that can fail is read and checked first, so that a failed spawn builds
    // nothing.
    Look look = validate_look(spec.look, def.parts.size());
    auto outfit = read_outfit(index, def, look);
    if (!outfit) {
        engine::warn("actor", spec.name, "'s clothes: ", outfit.error().text);
        // Clothes that cannot be read cost only a warning: the spawn goes on with the default
        // look, and fails only if that cannot be read either.
        look = validate_look(Look{}, def.parts.size());
        outfit = read_outfit(index, def, look);
        if (!outfit)
            return engine::Error(outfit.error().kind,
                                 str("character ", def.name, ": ", outfit.error().text));
    }
    std::vector<Armed> armed;
    // One bad item fails the whole spawn; it is not dropped from the loadout, as that would shift
    // the slots after it.
    for (std::uint32_t id : items_of(spec, spawner.arsenal.get())) {
        auto a = arm(index, data.catalogue, id);
        if (!a) return a.error();
        armed.push_back(std::move(*a));
    }
    // The first item is the one shown in hand, so its kind picks the idle clip. `front()` relies
    // on `items_of` never returning an empty list.
    const std::uint32_t motion = motion_type_of(armed.front().weapon->kind);
    const Clip* idle = data.find_clip(body, motion, "idle");
    if (!idle) return engine::invalid_data(missing_idle(def, motion));

    engine::Commands& commands = spawner.commands;
    const model::Stores stores = spawner.stores();
    model::BuildContext ctx = model::make_context(index);
    Transform local;
    // The half turn sits on the model's root, which leaves the character entity's own rotation as
    // the plain yaw.
    local.rotation = game::yaw_rotation(game::kPi);  // the model faces +Z
    const model::SpawnedModel dressed =
        build_outfit(commands, stores, ctx, def, *outfit, look, local);

    Actor actor;
    actor.model = dressed.root;
    // The look actually worn, which differs from the one asked for after a correction or the
    // fallback above.
    actor.look = look;
    actor.body = body;
    actor.clip = {motion, "idle"};
    game::Loadout loadout;
    // Each pass adds one entry to every per-slot list, so index i means the same weapon in all of
    // them.
    for (std::size_t i = 0; i < armed.size(); ++i) {
        const Armed& a = armed[i];
        std::vector<Entity> group;
        // The context still holds the folder of the character or of the previous weapon, so it is
        // set again before each weapon is built.
        ctx.folder = folder_of(a.file);
        for (std::string_view node : attach_nodes(a.weapon->kind)) {
            auto at = dressed.nodes.find(std::string(node));
            if (at == dressed.nodes.end()) {
                engine::warn("actor", "character has no node ", node);
                continue;
            }
            const Entity root = model::build_model(commands, stores, *a.model, ctx, Transform{});
            commands.entity(root).set_parent(at->second);
            // All weapons are built now and only slot 0 is left visible, so a switch needs no file
            // to be read.
            if (i != 0) commands.entity(root).insert(Visibility::Hidden);
            group.push_back(root);
        }
        // Pushed even when no node was found and the group is empty; leaving it out would pair
        // later slots with the wrong models.
        actor.weapon_models.push_back(std::move(group));
        actor.model_items.push_back(a.id);
        // Slot i starts with model group i. The two are kept apart because `rearm` can give the
        // slots in another order, or fewer of them, over the same built models.
        actor.slot_models.push_back(i);
        actor.ready_at.push_back(0.0f);
        const Rounds full = full_rounds(*a.weapon);
        loadout.weapons.push_back({a.id, full.magazine, full.reserve});
    }

    anim::Animator animator(idle->anim, static_cast<std::uint8_t>(idle->looping));
    // The base model is given even when parts come from other files, as its nodes are the ones
    // that were built. It has to be set before the animator is moved into the entity.
    animator.model = outfit->base;
    commands.entity(dressed.root).insert(std::move(animator));

    game::Motor motor;
    motor.woman = body == 1;
    game::Intent intent;
    // The intent and the transform start from the same yaw, so the character's aim and its body
    // agree from the start.
    intent.yaw = spec.yaw;
    Transform place = Transform::from_translation(spec.position);
    place.rotation = game::yaw_rotation(spec.yaw);
    // The actor and the loadout are moved from here, so any change to them has to come before this
    // call.
    auto character = commands.spawn(engine::Name{spec.name}, place, engine::GlobalTransform{},
                                    Visibility::Inherited, std::move(actor), motor, intent,
                                    game::Vitals{}, std::move(loadout), game::Score{});
    // The weapons hang below the model's nodes, so this one link makes the whole figure follow the
    // character entity.
    character.add_child(dressed.root);
    if (spec.bot)
        character.insert(game::Bot{});
    else
        character.insert(game::Player{});
    return character.id();
}

}  // namespace vorl::actor
