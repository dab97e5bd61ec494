#pragma once
// Sample models, clips and textures of the generated data set.
//
// Characters: model/man/heroman1.elu and model/woman/herowoman1.elu, skinned to a "Bip01"
// skeleton, each with part files "<folder>/<name>-<slot><nn>.elu" and clips "<folder>/ani/*.ani".
// Weapons under model/weapon/, props under model/props/. Every path is lower case.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "elu/elu.hpp"

namespace mkdata {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// A plain material record of the sample models: the texture, a little specular.
vorl::elu::Material material(const std::string& name, const std::string& texture);

// Every model and clip file, and every texture they name.
void add_models(Files& files);
void add_textures(Files& files);
// The menu's map cards, 960 x 540 PNG pictures by "previews/<map>.png", which the game reads
// from beside the profile (a profile in the output folder finds them).
Files map_cards();

// What the character tables name.
struct CharacterFiles {
    std::string name;                // "heroman1"
    std::string base;                // "model/man/heroman1.elu"
    std::vector<std::string> parts;  // "model/man/heroman1-head01.elu", ...
    // (clip name, file): "idle", "run", "runB", "runL", "runR", "jumpU", "jumpD", "attack1"
    // (sword slash), "attackS" (shot), "die".
    std::vector<std::pair<std::string, std::string>> clips;
};
CharacterFiles man_files();
CharacterFiles woman_files();

// Where a character's root bone "Bip01" rests (centimetres, model space): clips that move the
// root key its position from there.
glm::vec3 root_rest(bool woman);

// Weapon and item models: (name, path), e.g. ("katana01", "model/weapon/katana01.elu").
std::vector<std::pair<std::string, std::string>> weapon_files();

// Props, so a map can place more of them: node transforms carry the placement (centimetres,
// model axes). A flag model holds only its cloth; its pole is a separate prop.
vorl::elu::Model sky_model();
vorl::elu::Model flag_model(glm::vec3 at);
vorl::elu::Model flag_pole_model(glm::vec3 at);
vorl::elu::Model fan_model(glm::vec3 at);
vorl::elu::Clip fan_clip();  // for "<fan model path>.ani"

}  // namespace mkdata
