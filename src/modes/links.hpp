#pragma once
// A type of a module that is not in the build yet, which the round cycle reads: the marker of
// the bots placed ahead of the player at match start. It stands in here until the bots exist;
// then it becomes an alias of the real type (using BotAhead = bot::BotAhead;) and nothing else
// changes.
namespace vorl::links {

// Present while the bots were placed in front of the player at the start of the match.
struct BotAhead {};

}  // namespace vorl::links
