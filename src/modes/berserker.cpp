// Berserker: the first kill makes its killer the berserker, whoever kills the berserker takes
// the role over. The berserker deals one and a half times the damage, is refilled on taking the
// role and with every kill, and slowly loses armour and then health, never below 1 that way.
#include <algorithm>

#include "modes/detail/systems.hpp"

namespace vorl::modes {

using namespace engine;

namespace {

constexpr std::string_view kTag = " [BERSERKER]";
constexpr float kDrainPerSecond = 2.0f;
constexpr std::string_view kEffect = "ef_berserker";

game::Mods berserker_mods() {
    game::Mods m;
    m.damage = 1.5f;
    return m;
}

void refill(Query<game::Vitals&>& vitals, Entity e) {
    if (auto v = vitals.get(e)) {
        v->hp = v.get().max_hp;
        v->ap = v.get().max_ap;
    }
}

}  // namespace

// Strips the tag repeatedly, so "Ann [BERSERKER] [BERSERKER]" gives "Ann". The result is a copy,
// which lets the caller assign it back to the name it was read from.
std::string berserker_base_name(Query<Name&>& names, Entity e) {
    auto name = names.get(e);
    if (!name) return "?";
    std::string_view base = name.get().value;
    while (base.ends_with(kTag)) base.remove_suffix(kTag.size());
    return std::string(base);
}

// Reads the current holder once, then walks the kills in order while tracking the role in the
// local holder and effect_model, so a second kill in the same batch already sees the new
// berserker. The drain comes last and applies to whoever holds the role by then.
void berserker(Commands commands, Res<Time<>> time, MessageReader<game::Killed> kills,
               Query<Entity, With<game::Player>> players, Query<Entity, const Berserker&> current,
               Query<game::Vitals&> vitals, Query<Name&> names,
               MessageWriter<game::PlaySound> sounds, ResMut<combat::Fx> fx,
               effect::FxAssets assets) {
    std::optional<Entity> holder;
    std::optional<Entity> effect_model;
    if (auto one = current.single()) {
        holder = std::get<0>(*one);
        effect_model = std::get<1>(*one).effect_model;
    }

    const auto make_berserker = [&](Entity w) {
        // The aura lasts as long as the role: it loses the life its animation would give it.
        Transform place = Transform::from_translation(glm::vec3(0.0f, 1.0f, 0.0f));
        place.scale = glm::vec3(2.0f);
        const std::optional<Entity> aura =
            combat::load_effect_model(*fx, kEffect, place, assets, commands);
        if (aura) {
            // With the lifetime gone, the despawn on losing the role is what ends the aura. A
            // failed load leaves it empty, and the role is given all the same.
            commands.entity(*aura).remove<combat::Lifetime>();
            commands.entity(w).add_child(*aura);
        }
        commands.entity(w).insert(Berserker{aura}, berserker_mods());
        refill(vitals, w);
        if (auto name = names.get(w)) name->value += kTag;
        holder = w;
        effect_model = aura;
    };

    for (const game::Killed& kill : kills.read()) {
        if (!holder) {
            // A suicide cannot draw first blood.
            if (kill.attacker == kill.victim) continue;
            info("berserker", berserker_base_name(names, kill.attacker), " drew first blood");
            make_berserker(kill.attacker);
            continue;
        }
        if (kill.victim == *holder) {
            // The old holder loses aura, components and name tag before the role passes on,
            // because make_berserker overwrites holder and effect_model.
            if (effect_model) commands.entity(*effect_model).despawn();
            commands.entity(*holder).remove<Berserker>().remove<game::Mods>();
            if (auto name = names.get(*holder)) name->value = berserker_base_name(names, *holder);
            // A berserker who kills itself leaves the role vacant, and a later kill in this same
            // loop can claim it as first blood.
            if (kill.attacker == *holder) {
                holder.reset();
                effect_model.reset();
                continue;
            }
            sounds.write(game::PlaySound{players.contains(kill.attacker) ? "nar29" : "nar28",
                                         glm::vec3(0.0f)});
            info("berserker", berserker_base_name(names, kill.attacker),
                 " killed the berserker and becomes it");
            make_berserker(kill.attacker);
            continue;
        }
        if (kill.attacker == *holder) refill(vitals, *holder);
    }

    if (!holder) return;
    auto v = vitals.get(*holder);
    if (!v) return;
    const float drain = kDrainPerSecond * time->delta_secs();
    // Armour absorbs the drain first and health takes the rest: a drain of 1 against 0.4 armour
    // takes 0.4 there and 0.6 from health.
    const float taken = std::min(drain, v.get().ap);
    const float rest = drain - taken;
    const float hp = v.get().hp;
    v->ap = v.get().ap - taken;
    // The inner min keeps health already below 1 from being raised: 1.3 less 0.6 stops at 1, while
    // 0.5 stays 0.5 and 0 stays 0.
    v->hp = std::max(hp - rest, std::min(hp, 1.0f));
}

}  // namespace vorl::modes
