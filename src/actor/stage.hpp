#pragma once
// The ordered system set of the character systems, in Update: input, then drive, then the
// cameras (the follow camera and the killcam). The character module's plugin chains the stages.
#include <cstdint>

namespace vorl::actor {

enum class Stage : std::uint8_t { Input, Drive, Camera };

}  // namespace vorl::actor
