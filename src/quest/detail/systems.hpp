#pragma once
// The quest systems and the steps they share.
#include <optional>
#include <string>
#include <vector>

#include "actor/actor.hpp"
#include "engine/app.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/time.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "level/level.hpp"
#include "pickup/pickup.hpp"
#include "profile/profile.hpp"
#include "quest/quest.hpp"
#include "session/rules/rules.hpp"

namespace vorl::quest {

using engine::Commands;
using engine::Entity;
using engine::Has;
using engine::MessageReader;
using engine::MessageWriter;
using engine::OptRes;
using engine::OptResMut;
using engine::Query;
using engine::Res;
using engine::ResMut;
using engine::Transform;
using engine::With;
using engine::Without;
using engine::render::Mesh;
using engine::render::StandardMaterial;

// A dummy's position in metres, Y up, and its yaw.
glm::vec3 dummy_point(const map::Dummy& d);
float dummy_yaw(const map::Dummy& d);

// Seconds as "{minutes}:{seconds:02}": fractions cut, negative 0, 2^32 or more 4294967295.
std::string clock_text(float seconds);

// ---- state and start ----

// Queues the current sector's NPCs at the map's dummies and begins its banner phase.
void setup_sector(Quest& quest, const level::Level& level);
void start(ResMut<Quest> quest, ResMut<session::Rules> rules, Res<level::Level> level);
// Takes the items the quest spends out of the profile's quest items, once: one per item spent,
// an item the profile no longer holds is skipped.
void spend(ResMut<Spent> spent, OptResMut<profile::Profile> profile);

// ---- sector progress and results ----

using PlayerQuery = Query<const Transform&, Has<game::Dead>, With<game::Player>>;
using NpcQuery = Query<const game::Npc&, Has<game::Dead>>;
using PortalQuery = Query<Entity, With<Portal>>;

struct Outcome {
    MessageWriter<game::Reward>& rewards;
    MessageWriter<game::QuestLoot>& loot;
};

void drive(Res<engine::Time<>> time, ResMut<Quest> quest, ResMut<session::Clock> clock,
           ResMut<engine::Time<engine::Virtual>> virtual_time, Commands commands,
           MessageWriter<game::SpawnNpc> spawns, MessageWriter<game::Reward> rewards,
           MessageWriter<game::QuestLoot> loot, Res<level::Level> level, PlayerQuery players,
           NpcQuery npcs, PortalQuery portals, ResMut<engine::Assets<Mesh>> meshes,
           ResMut<engine::Assets<StandardMaterial>> materials);
// The link dummy of a sector: the one of that name, else the first "link..."; in metres.
std::optional<glm::vec3> find_link_dummy(const std::vector<map::Dummy>& dummies,
                                         const std::optional<std::string>& name);
// The sector's reward and its portal (none on the last sector).
void clear_sector(Quest& quest, Commands& commands, engine::Assets<Mesh>& meshes,
                  engine::Assets<StandardMaterial>& materials,
                  const std::vector<map::Dummy>& dummies, MessageWriter<game::Reward>& rewards);
// Ends the quest: the rewards when cleared, the loot either way, the result text, the freeze.
void finish(Quest& quest, session::Clock& clock, engine::Time<engine::Virtual>& virtual_time,
            Commands& commands, bool cleared, MessageWriter<game::Reward>& rewards,
            MessageWriter<game::QuestLoot>& loot);
std::string item_name(const Quest& quest, std::uint32_t id);
std::vector<std::string> loot_lines(const Quest& quest);

// ---- drops ----

// The world-item name of a drop id: "hp1" is "hp01", "mag1" "bullet01".
std::string world_item_name(std::string_view drop_id);
void kills(ResMut<Quest> quest, MessageReader<game::Killed> killed,
           Query<const game::Npc&, const Transform&> victims, ResMut<engine::Assets<Mesh>> meshes,
           ResMut<engine::Assets<StandardMaterial>> materials, Commands commands);
void collect(Res<engine::Time<>> time, ResMut<Quest> quest,
             Query<const Transform&, With<game::Player>, Without<Drop>> players,
             Query<Entity, const Drop&, Transform&, const pickup::WorldItem*> drops,
             Commands commands);

// ---- the party ----

void allies(
    Commands commands,
    Query<Entity, engine::Added<game::Score>, Without<game::Team>, Without<game::Npc>> fresh);
// The move itself is a deferred edit, so the chain takes no write access to characters.
using PlacedPlayers =
    Query<Entity, With<game::Player>, With<Transform>, With<game::Intent>, With<game::Motor>>;
void wait_room(ResMut<Quest> quest, Res<level::Level> level, OptRes<actor::PlayerSetup> setup,
               PlacedPlayers players, Commands commands);
// Puts a player at a place, facing `yaw`, standing still.
void place_player(engine::World& world, Entity player, glm::vec3 at, float yaw);

// ---- the banner ----

void spawn_banner_text(engine::ChildBuilder& parent);
void banner(Res<Quest> quest, Res<engine::Time<>> time,
            Query<Entity, With<engine::render::Camera3d>> cameras,
            Query<engine::ui::Text&, engine::ui::TextColor&, engine::ui::UiTransform&, BannerFade&,
                  With<Banner>>
                texts,
            Commands commands);

// ---- the sector change ----

// The one-shot systems that build a sector's scene, props and spawn table.
struct SectorSystems {
    engine::SystemId scene;
    engine::SystemId props;
    engine::SystemId spawn_table;
};
// Queues the change when the quest asks for it; change_now is the change itself.
void change_sector(ResMut<Quest> quest, Commands commands);
void change_now(engine::World& world);

}  // namespace vorl::quest
