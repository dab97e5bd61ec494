// The bot's probes of the map and the world.
#include "bot/probes.hpp"

namespace vorl::bot {}  // namespace vorl::bot
