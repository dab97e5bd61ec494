#pragma once
// The whole clip list of the two sample characters: the base clips of models.cpp and a held
// key pose for every further clip the characters play (idles per weapon, tumbles, wall moves,
// blasts, deaths, hits, reloads, emotes and the sword's clips). Every clip moves the root bone
// and ends in a pose of its own, so that a picture tells them apart.
#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/models.hpp"

namespace mkdata {

// One clip file and the motion types (weapon animation sets) that list it under one name.
struct ClipListing {
    std::string name;  // as the character list names it, e.g. "tumbleF"
    std::string file;  // "model/man/ani/tumble_f.ani"
    std::vector<std::uint32_t> motions;
    std::string loop;   // motion_loop_type
    std::string sound;  // empty: none
    bool gm = false;
};

// Motion types of the sample weapons' kinds: blades 1, 7, 13, 15; firearms 2, 3, 4, 5, 9, 10,
// 11; throwables 6; items 8.
std::vector<ClipListing> clip_listings(bool woman);

// Writes the clip files beyond the base clips of add_models, for both characters.
void add_character_clips(Files& files);

}  // namespace mkdata
