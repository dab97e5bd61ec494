// The preview character: its model, sword and idle clip, and the menu's clip cache.
#include "menu/preview.hpp"

#include "actor/spawner.hpp"
#include "elu/elu.hpp"
#include "engine/exit.hpp"
#include "engine/log.hpp"
#include "model/model.hpp"

namespace vorl::menu {

using namespace engine;

namespace {

constexpr std::string_view kSwordNode = "eq_wd_katana";

// Keeps the trailing slash, so "a/b/c.elu" gives "a/b/"; a bare file name gives an empty folder.
std::string folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// The weapon model table is keyed by lower-case names; items write theirs as they like.
std::string ascii_lower(std::string_view text) {
    // Only A to Z are changed, whatever the locale; other bytes pass through.
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Any sex other than 0 is treated as the woman.
const actor::CharacterDef& character_of(const Catalog& catalog, std::uint8_t sex) {
    return sex == 0 ? catalog.man : catalog.woman;
}

// The sword model under the character's attach node; none without the node, the item or its
// model (silently), or when the model file cannot be read (with a warning).
void attach_sword(Commands& commands, const model::Stores& stores, model::BuildContext& ctx,
                  const Catalog& catalog, const model::NodeMap& nodes, std::uint32_t weapon) {
    const auto node = nodes.find(std::string(kSwordNode));
    const auto item = catalog.arms.find(weapon);
    // The mesh name is optional, so it is tested here before it is dereferenced below.
    if (node == nodes.end() || item == catalog.arms.end() || !item->second.mesh_name) return;
    const auto model = catalog.models.find(ascii_lower(*item->second.mesh_name));
    if (model == catalog.models.end()) return;
    const std::string& file = model->second.filename;
    auto bytes = pex::read(catalog.data, file);
    // A read error is carried over into the parse result, so one branch reports both kinds of
    // failure.
    auto parsed =
        bytes ? elu::parse(*bytes) : Result<std::shared_ptr<const elu::Model>>(bytes.error());
    if (!parsed) {
        warn("menu", file, ": ", parsed.error().text);
        return;
    }
    // The context was last used for the character, so its folder is pointed at the sword's own
    // before building.
    ctx.folder = folder_of(file);
    const Entity root = model::build_model(commands, stores, **parsed, ctx, Transform{});
    // Parented to the node with an identity transform, the sword sits at the node's origin and
    // follows it as the character moves.
    commands.entity(root).insert(Transform{}).set_parent(node->second);
    // The sword starts hidden, and its Sword tag is what the demo's query finds it by.
    commands.entity(root).insert(Sword{}, Visibility::Hidden);
}

}  // namespace

// An empty slot, an unknown item or a melee weapon of another kind all fall through to the default
// sword. The weapon data is tested before its kind is read, as an item may have none.
std::uint32_t preview_weapon(const profile::Profile& profile, const Catalog& catalog) {
    const auto item = catalog.arms.find(profile.equipped[profile::Melee]);
    if (item != catalog.arms.end() && item->second.weapon &&
        item->second.weapon->kind == actor::WeaponKind::Katana)
        return item->first;
    return kDefaultSword;
}

// A looping value of 255 marks a clip as missing, both in the cache and in a fresh result, so
// callers get nullopt and never see the 255.
std::optional<std::pair<anim::ClipRef, std::uint8_t>> find_clip(Clips& clips,
                                                                const Catalog& catalog,
                                                                std::uint8_t sex,
                                                                std::uint32_t motion,
                                                                std::string_view name) {
    // The sex is part of the key because the man and the woman have their own animation tables,
    // where the same name can mean different files.
    auto key = std::make_tuple(motion, sex, std::string(name));
    if (const auto it = clips.cache.find(key); it != clips.cache.end()) {
        if (it->second.looping == 255) return std::nullopt;
        return std::pair(it->second.clip, it->second.looping);
    }
    CachedClip found;
    for (const actor::AnimEntry& entry : character_of(catalog, sex).animations) {
        if (entry.name != name || entry.motion_type != motion) continue;
        auto bytes = pex::read(catalog.data, entry.filename);
        auto clip = bytes ? elu::parse_ani(*bytes)
                          : Result<std::shared_ptr<const elu::Clip>>(bytes.error());
        if (clip) {
            found.clip = *clip;
            found.looping = anim::loop_mode_of(entry.motion_loop_type);
        } else {
            warn("menu", entry.filename, ": ", clip.error().text);
        }
        // The first matching entry settles the search, even when its file could not be read; later
        // duplicates are not tried.
        break;
    }
    // Failures are stored as well, so a broken file is read and warned about once and not on every
    // frame that asks for it.
    clips.cache.emplace(std::move(key), found);
    if (found.looping == 255) return std::nullopt;
    return std::pair(found.clip, found.looping);
}

// Two jobs with different triggers: visibility follows the tab, while the model follows the look,
// sex and sword. The Without<Preview> on the floors keeps the two queries that write Visibility
// from overlapping.
void preview(Commands commands, Res<State> state, Res<Catalog> catalog, ResMut<Clips> clips,
             Query<Entity, Visibility&, With<Preview>> roots, ResMut<Shown> shown,
             ResMut<Assets<render::Mesh>> meshes,
             ResMut<Assets<render::SkinnedMeshInverseBindposes>> bindposes,
             ResMut<Assets<render::Image>> images,
             ResMut<Assets<render::StandardMaterial>> materials, Res<profile::Profile> profile,
             Query<Visibility&, With<player::Floor>, Without<Preview>> floors,
             MessageWriter<AppExit> exit) {
    auto single = roots.single();
    if (!single) return;
    auto [root, visibility] = *single;

    // The value is written only when it differs, so frames without a tab change leave the
    // components alone.
    const Visibility want = state->tab == 1 ? Visibility::Inherited : Visibility::Hidden;
    if (visibility.get() != want) *visibility = want;
    for (auto floor : floors)
        if (floor.get() != want) *floor = want;

    // The tab is not part of this key, so the model is also built while hidden and is there when
    // the page opens.
    const Shown::Built now{state->setup.look, state->setup.sex, preview_weapon(*profile, *catalog)};
    if (shown.get().built == now) return;
    // Recorded before the build, so a look that fails is not tried again on every frame.
    shown->built = now;

    // This removes the old model with its sword but keeps the root, which the next model is
    // attached to.
    commands.entity(root).despawn_descendants();
    const actor::CharacterDef& def = character_of(*catalog, now.sex);
    model::BuildContext ctx = model::make_context(catalog->data);
    const model::Stores stores{&*meshes, &*bindposes, &*images, &*materials};
    auto dressed = actor::assemble_character_model(
        commands, stores, ctx, def, actor::validate_look(now.look, def.parts.size()), Transform{});
    // A look that cannot be assembled falls back to the default look with a warning. Only when
    // that fails too does the program stop.
    if (!dressed) {
        warn("menu", def.name, ": ", dressed.error().text);
        dressed = actor::assemble_character_model(commands, stores, ctx, def, character::Look{},
                                                  Transform{});
        if (!dressed) return fatal(exit, 1, "menu", def.name, ": ", dressed.error().text);
    }
    commands.entity(root).add_child(dressed->root);
    // Taken before attach_sword reuses the context for the sword, since the animator has to drive
    // the character's model.
    const std::shared_ptr<const elu::Model> base = ctx.base;
    attach_sword(commands, stores, ctx, *catalog, dressed->nodes, now.weapon);

    // Without the idle clip the character is still shown, just without an Animator.
    if (auto idle = find_clip(*clips, *catalog, now.sex, kPreviewMotion, "login_idle")) {
        anim::Animator animator(idle->first, idle->second);
        animator.model = base;
        commands.entity(dressed->root).insert(std::move(animator));
    }
}

}  // namespace vorl::menu
