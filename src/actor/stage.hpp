#pragma once
// The character systems' set in Update, run in this order inside the match: input, then the
// driver, then the cameras (the follow camera and the killcam). The actor plugin chains them.
// Other modules order against these members, never against the systems in them.
#include <cstdint>
#include <ostream>

namespace vorl::actor {

enum class ActorSet : std::uint8_t { Input = 0, Drive = 1, Camera = 2 };
// The same set by the name the gameplay model uses for it.
using Stage = ActorSet;

// Inside Camera, the follow camera: the camera systems that may take the match camera over (the
// killcam) run after it.
struct FollowCamera {};

// "Input", "Drive", "Camera".
const char* name_of(ActorSet set);
std::ostream& operator<<(std::ostream& s, ActorSet set);

}  // namespace vorl::actor
