// Gunman: a random blade and a random gun from the match's weapon list whenever a character
// enters the match or comes back from death, the gun in hand.
#include "modes/detail/random.hpp"
#include "modes/detail/systems.hpp"

namespace vorl::modes {

using namespace engine;

namespace {

// The state a match's first draw starts from.
constexpr std::uint32_t kFirstState = 0x9E3779B9u;

bool is_blade(const actor::ItemDef* item) {
    return item && item->weapon && actor::is_melee(item->weapon->kind);
}

std::string display_name(const actor::ItemCatalogue& catalogue, std::uint32_t id) {
    const actor::ItemDef* item = catalogue.item(id);
    return item && item->display_name ? *item->display_name : "?";
}

}  // namespace

void gunman(ResMut<GunmanSeed> seed, Res<game::Arsenal> arsenal, Res<actor::ActorData> data,
            MessageReader<Revived> revived, Query<Entity, Added<game::Loadout>> entered,
            Query<const Name&> names, MessageWriter<game::Equip> equip) {
    std::vector<Entity> targets;
    for (Entity e : entered) targets.push_back(e);
    for (const Revived& r : revived.read()) targets.push_back(r.entity);
    if (targets.empty()) return;
    if (seed.get().state == 0) seed->state = kFirstState;

    const actor::ItemCatalogue& catalogue = data->catalogue;
    std::vector<std::uint32_t> blades, guns;
    for (std::uint32_t id : arsenal->items)
        (is_blade(catalogue.item(id)) ? blades : guns).push_back(id);
    if (blades.empty() || guns.empty()) return;

    for (Entity e : targets) {
        seed->state = game::xorshift(seed.get().state);
        const std::uint32_t blade = blades[detail::draw_index(seed.get().state, blades.size())];
        seed->state = game::xorshift(seed.get().state);
        const std::uint32_t gun = guns[detail::draw_index(seed.get().state, guns.size())];
        auto name = names.get(e);
        info("gunman", name ? name->value : std::string("?"), " gets ",
             display_name(catalogue, blade), " + ", display_name(catalogue, gun));
        equip.write(game::Equip{{{blade, std::nullopt}, {gun, std::nullopt}}, e, 1});
    }
}

}  // namespace vorl::modes
