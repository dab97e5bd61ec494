#pragma once
// The bots. Their characters, navigation, systems and plugin join this header when the module is
// built.

namespace vorl::bot {

// Present while the bots were placed in front of the player at the start of the match.
struct BotAhead {};

}  // namespace vorl::bot
