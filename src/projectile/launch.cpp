// Launching what characters throw, fire and use: rockets, grenades and mines, kits and potions.
#include <cmath>

#include "engine/log.hpp"
#include "engine/ui/layout.hpp"
#include "game/trace.hpp"
#include "model/model.hpp"
#include "projectile/detail/rules.hpp"
#include "projectile/detail/systems.hpp"
#include "util/util.hpp"

namespace vorl::projectile {

namespace {

// The data set's models are drawn in centimetres: a thrown or laid one is scaled to metres.
engine::Transform centimetres() {
    engine::Transform t;
    t.scale = glm::vec3(model::kUnitScale);
    return t;
}

using actor::WeaponKind;
using game::fixed;
using game::shortest;

constexpr float kChest = 1.3f;  // metres above the feet
// With the life below, a rocket that meets nothing flies 240 m.
constexpr float kRocketSpeed = 30.0f;
constexpr float kRocketLife = 8.0f;
// Seconds a grenade stays in the hand before fly releases it.
constexpr float kHold = 0.3f;
// Seconds; frag and smoke grenades use it whatever their weapon says.
constexpr float kDefaultFuse = 1.5f;
constexpr float kAimReach = 200.0f;

const char* grenade_model(WeaponKind kind) {
    switch (kind) {
        case WeaponKind::Frag:
            return "model/weapon/grenade/grenade01.elu";
        case WeaponKind::Flashbang:
            return "model/weapon/grenade/flashbang01.elu";
        case WeaponKind::Smoke:
            return "model/weapon/grenade/smoke01.elu";
        // Stun grenades land here: launch calls this for the four grenade kinds only.
        default:
            return "model/weapon/grenade/spy_stungrenade.elu";
    }
}

// Gives zero for a vector that has no usable length, where a plain normalize would give NaN and
// carry it into positions and velocities.
glm::vec3 unit_or_zero(glm::vec3 v) {
    const float len = glm::length(v);
    return std::isfinite(len) && len > 0.0f ? v / len : glm::vec3(0.0f);
}

void facing(engine::MessageWriter<combat::Vfx>& vfx, glm::vec3 at, std::string_view name) {
    vfx.write(combat::Facing{at, 1.0f, std::string(name), std::nullopt});
}

}  // namespace

void init(engine::Commands commands, engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
          engine::ResMut<engine::Assets<engine::render::StandardMaterial>> materials) {
    engine::render::StandardMaterial body;
    body.base_color = glm::vec4(engine::ui::Color::srgb(0.35f, 0.37f, 0.40f).to_linear());
    body.metallic = 0.6f;
    // The mesh and material are shared by the rockets launch spawns, so it needs this resource
    // before it runs.
    commands.insert_resource(Assets3d{meshes->add(engine::render::capsule(0.05f, 0.175f, 8, 32)),
                                      materials->add(std::move(body))});
    engine::ui::Node node;
    node.position_type = engine::ui::PositionType::Absolute;
    node.width = engine::ui::percent(100);
    node.height = engine::ui::percent(100);
    // Starts fully transparent and without a target camera; flash_overlay sets both. That system
    // asks for a single node with this mark and no parent, so a second one, or one placed under
    // another node, would stop the overlay.
    commands.spawn(FlashOverlay{}, node,
                   engine::ui::BackgroundColor{engine::ui::kWhite.with_alpha(0)},
                   engine::ui::GlobalZIndex{1000});
}

// Turns each fire message into what its weapon kind does: a projectile entity that fly then moves,
// an instant change of the vitals, a Regen for regen to run down, or a mine on the ground. In the
// plugin's chain it runs before fly and regen.
void launch(engine::MessageReader<game::Fire> fires,
            engine::Query<Entity, const engine::GlobalTransform&, game::Vitals&,
                          const engine::Name*, engine::Without<game::Dead>>
                characters,
            engine::Res<engine::Time<>> time, engine::Res<actor::ActorData> data,
            engine::Res<col::MapCollision> collision, engine::Res<Assets3d> looks,
            engine::ResMut<combat::Fx> fx, effect::FxAssets assets,
            engine::MessageWriter<combat::Vfx> vfx, engine::Commands commands) {
    const std::string now = fixed(time->elapsed_secs_f64(), 2);
    for (const game::Fire& fire : fires.read()) {
        const actor::ItemDef* item = data->catalogue.item(fire.weapon);
        // Messages for items that are unknown or no weapon are dropped.
        if (!item || !item->weapon) continue;
        auto shooter = characters.get(fire.shooter);
        // The query leaves out the dead, so a shot whose shooter has died by now has no effect.
        if (!shooter) continue;
        auto [entity, place, vitals, name] = *shooter;
        const glm::vec3 p = place.translation();
        const std::string who = name ? name->value : "?";
        const glm::vec3 d = unit_or_zero(fire.direction);
        const actor::WeaponDef& weapon = *item->weapon;

        switch (weapon.kind) {
            case WeaponKind::Rocket: {
                const auto hit = col::raycast(*collision, fire.origin, d, kAimReach);
                // When the view ray meets nothing within 200 m, the rocket is aimed at a point 100
                // m along it.
                const glm::vec3 target = hit ? hit->point : fire.origin + 100.0f * d;
                // The rocket leaves from the chest, not from the origin of the view ray, so the
                // two lines differ and the heading has to be worked out from the target.
                const glm::vec3 start = p + glm::vec3(0.0f, kChest, 0.0f) + 0.3f * d;
                engine::info("projectile", "t=", now, " rocket: ", who, " from ",
                             detail::vec_text(start), " toward ", detail::vec_text(target));
                // Aimed at what the view ray meets, unless that lies too near or behind.
                glm::vec3 heading = d;
                const glm::vec3 to = target - start;
                // With a wall 1 m ahead the line from chest to target could point steeply aside,
                // so the view direction is kept. Beyond 2 m and in front, the rocket flies to the
                // very point aimed at.
                if (glm::length(to) > 2.0f && glm::dot(to, d) > 0.0f) heading = glm::normalize(to);
                engine::Transform t = engine::Transform::from_translation(start);
                t.rotation = util::rotation_towards(heading);
                // The trail starts at zero, so the first puff comes with the first step of flight.
                // The fuse is not used by rockets.
                Projectile rocket{entity, fire.weapon, kRocketSpeed * heading, kRocketLife,
                                  0.0f,   0.0f,        WeaponKind::Rocket,     false};
                engine::Transform body;
                // A quarter turn about X, which lays the mesh's Y axis along the Z axis of the
                // parent. It sits on a child so that the parent's rotation is the heading alone.
                body.rotation = glm::quat(0.70710677f, 0.70710677f, 0.0f, 0.0f);
                commands.spawn(t, engine::GlobalTransform{}, engine::Visibility::Inherited, rocket)
                    .spawn_child(body, engine::GlobalTransform{}, engine::Visibility::Inherited,
                                 engine::render::Mesh3d{looks->mesh},
                                 engine::render::MeshMaterial3d<engine::render::StandardMaterial>{
                                     looks->material});
                break;
            }
            case WeaponKind::Frag:
            case WeaponKind::Flashbang:
            case WeaponKind::Smoke:
            case WeaponKind::Stun: {
                const auto model = combat::spawn_model_file(*fx, grenade_model(weapon.kind),
                                                            centimetres(), assets, commands);
                // Only these two kinds take their fuse from the weapon, in milliseconds: 2500
                // gives 2.5 s.
                const bool timed =
                    weapon.kind == WeaponKind::Flashbang || weapon.kind == WeaponKind::Stun;
                const float fuse = timed && weapon.handweaponlife
                                       ? static_cast<float>(*weapon.handweaponlife) / 1000.0f
                                       : kDefaultFuse;
                // The velocity slot carries the unit aim while the grenade is held; fly turns it
                // into the throw velocity when the hold runs out.
                Projectile grenade{entity, fire.weapon, d, kHold, fuse, 0.0f, weapon.kind, false};
                // Hidden while in the hand; fly makes it visible at the release.
                auto thrown = commands.spawn(
                    engine::Transform::from_translation(p + glm::vec3(0.0f, kChest, 0.0f)),
                    engine::GlobalTransform{}, engine::Visibility::Hidden, grenade);
                // Without a model the grenade still flies and detonates, just unseen.
                if (model) thrown.add_child(*model);
                break;
            }
            case WeaponKind::Medikit:
            case WeaponKind::RepairKit: {
                const bool health = weapon.kind == WeaponKind::Medikit;
                const float amount = static_cast<float>(weapon.world_item_amount);
                game::Vitals& v = *vitals;
                // A reference into the vitals, so the assignment below changes the character
                // itself; the old value is kept for the log.
                float& value = health ? v.hp : v.ap;
                const float before = value;
                value = detail::restore(value, amount, health ? v.max_hp : v.max_ap);
                engine::info("projectile", "t=", now, " ", health ? "medikit" : "repair kit", ": ",
                             who, " ", health ? "hp" : "ap", " ", shortest(before), " -> ",
                             shortest(value));
                facing(vfx, p, health ? "ef_heal_instant" : "ef_repair_instant");
                break;
            }
            case WeaponKind::Potion: {
                // A potion restores armour only when its damage type says so; with no type it
                // restores health.
                const bool armour = weapon.damagetype && *weapon.damagetype == "repair";
                const float rate = static_cast<float>(weapon.itempower.value_or(0));
                // Taken as seconds, unlike the millisecond fields of grenades. A missing value
                // gives zero, and regen then restores nothing and removes the component on its
                // next step.
                const float seconds = static_cast<float>(weapon.damagetime.value_or(0));
                commands.entity(entity).insert(
                    Regen{armour ? 0.0f : rate, armour ? rate : 0.0f, seconds});
                engine::info("projectile", "t=", now, " potion: ", who, " ", armour ? "ap" : "hp",
                             " +", shortest(rate), "/s for ", shortest(seconds), " s");
                facing(vfx, p, armour ? "ef_repair_overtime_begin" : "ef_heal_overtime_begin");
                facing(vfx, p, armour ? "ef_repair_overtime" : "ef_heal_overtime");
                break;
            }
            case WeaponKind::Mine: {
                // The aim is levelled and brought back to full length, so looking down does not
                // shorten the reach. Looking straight down gives zero, and the mine goes under the
                // feet.
                const glm::vec3 h = unit_or_zero(glm::vec3(d.x, 0.0f, d.z));
                const glm::vec3 down(0.0f, -1.0f, 0.0f);
                // Starts 0.8 m ahead and 0.8 m above the feet and looks 3 m down, so it finds
                // ground from 0.8 m above to 2.2 m below foot level.
                auto ground = col::raycast(*collision, p + glm::vec3(0.8f * h.x, 0.8f, 0.8f * h.z),
                                           down, 3.0f);
                // Past a ledge there may be no ground ahead; the spot where the character stands
                // is tried next.
                if (!ground)
                    ground = col::raycast(*collision, p + glm::vec3(0.0f, 0.8f, 0.0f), down, 3.0f);
                if (!ground) break;  // no ground to lay it on
                engine::info("projectile", "t=", now, " mine: ", who, " lays one at ",
                             detail::vec_text(ground->point));
                // Spawned hidden with 1 s of arming time; none of the systems here runs that time
                // down.
                auto mine = commands.spawn(Mine{entity, 1.0f},
                                           engine::Transform::from_translation(ground->point),
                                           engine::GlobalTransform{}, engine::Visibility::Hidden);
                if (auto model = combat::spawn_model_file(*fx, "model/weapon/item/spy_landmine.elu",
                                                          centimetres(), assets, commands))
                    mine.add_child(*model);
                break;
            }
            default:
                break;  // firearms and blades are not thrown
        }
    }
}

}  // namespace vorl::projectile
