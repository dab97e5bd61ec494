// The sample characters' clips: every file moves the root bone and poses the figure unlike every
// other file, so that a picture tells them apart.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "elu/elu.hpp"
#include "fixture.hpp"
#include "mkdata/character_clips.hpp"

namespace vorl::actor {
namespace {

// Local rotations of every bone and the root's position, at half the clip and at its end.
struct Posture {
    std::vector<glm::quat> turns;
    std::vector<glm::vec3> root;
};

Posture posture(const elu::Model& base, const elu::Clip& clip) {
    Posture p;
    for (float at : {0.5f, 1.0f}) {
        const float t = clip.seconds() * at;
        for (std::size_t i = 0; i < base.nodes.size(); ++i) {
            if (!base.nodes[i].name.starts_with("Bip01")) continue;
            const elu::Pose rest = elu::local_rest(base, i);
            const elu::Pose pose = elu::sample(clip, base.nodes[i].name, t, rest).value_or(rest);
            p.turns.push_back(pose.rotation);
            if (base.nodes[i].name == "Bip01") p.root.push_back(pose.position);
        }
    }
    return p;
}

// The largest turn (radians) between the two postures' bones, or a root a metre apart counting
// as one radian.
float difference(const Posture& a, const Posture& b) {
    float d = 0.0f;
    for (std::size_t i = 0; i < a.turns.size(); ++i) {
        const float dot = std::min(1.0f, std::abs(glm::dot(a.turns[i], b.turns[i])));
        d = std::max(d, 2.0f * std::acos(dot));
    }
    for (std::size_t i = 0; i < a.root.size(); ++i)
        d = std::max(d, glm::distance(a.root[i], b.root[i]) / 100.0f);
    return d;
}

TEST(SampleClips, EveryClipHasARootTrackAndAPoseOfItsOwn) {
    for (bool woman : {false, true}) {
        const auto base = elu::parse(*pex::read(
            actor_test::sample(), woman ? "model/woman/herowoman1.elu" : "model/man/heroman1.elu"));
        ASSERT_TRUE(base);
        std::map<std::string, Posture> files;
        for (const mkdata::ClipListing& c : mkdata::clip_listings(woman)) {
            if (files.count(c.file)) continue;
            auto bytes = pex::read(actor_test::sample(), c.file);
            ASSERT_TRUE(bytes) << c.file;
            auto clip = elu::parse_ani(*bytes);
            ASSERT_TRUE(clip) << c.file;
            const elu::Track* root = (*clip)->find("Bip01");
            ASSERT_TRUE(root && !root->position.empty()) << c.file;
            EXPECT_FALSE(c.motions.empty()) << c.file;
            files[c.file] = posture(**base, **clip);
        }
        EXPECT_GT(files.size(), 70u);
        for (auto a = files.begin(); a != files.end(); ++a)
            for (auto b = std::next(a); b != files.end(); ++b)
                EXPECT_GT(difference(a->second, b->second), 0.15f) << a->first << " " << b->first;
    }
}

}  // namespace
}  // namespace vorl::actor
