// The weapon lists of the modes that arm characters themselves.
#include "modes/detail/systems.hpp"
#include "modes/weapons.hpp"

namespace vorl::modes {

namespace {

// What spies and trackers may carry: the starter weapons, the grenades and the spy items.
constexpr std::uint32_t kSpyArsenal[9] = {2010000, 2050000, 2100001, 2200001, 2200002,
                                          601006,  601003,  601004,  601005};

// One weapon per kind, katana to rocket launcher.
std::vector<std::uint32_t> gunman_arsenal(const actor::ItemCatalogue& catalogue) {
    using K = actor::WeaponKind;
    static constexpr K kKinds[] = {K::Katana,   K::Dagger,   K::DoubleKatana, K::Pistol,
                                   K::PistolX2, K::Revolver, K::RevolverX2,   K::Smg,
                                   K::SmgX2,    K::Shotgun,  K::MachineGun,   K::Rifle,
                                   K::Rocket};
    std::vector<std::uint32_t> out;
    for (const K kind : kKinds)
        if (auto id = weapon_of_kind(catalogue, kind)) out.push_back(*id);
    return out;
}

std::string id_list(const std::vector<std::uint32_t>& ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
    return out + "]";
}

}  // namespace

std::optional<std::vector<std::uint32_t>> mode_arsenal(const session::Rules& rules,
                                                       const actor::ActorData& data) {
    std::optional<std::vector<std::uint32_t>> out;
    switch (rules.mode) {
        case session::Gunman:
            out = gunman_arsenal(data.catalogue);
            break;
        case session::Spy:
            out = std::vector<std::uint32_t>(std::begin(kSpyArsenal), std::end(kSpyArsenal));
            break;
        case session::Gungame:
            out = gungame::build_ladder(data.catalogue);
            break;
        default:
            // Blitzkrieg's list comes with its classes, which are not in the program yet.
            break;
    }
    if (out) engine::info("arsenal", id_list(*out));
    return out;
}

}  // namespace vorl::modes
