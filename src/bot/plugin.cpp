// The bot plugin: the spawner once the match is built, the brain every frame of the match.
#include "bot/bot.hpp"

namespace vorl::bot {

void BotPlugin::build(engine::App&) {}

}  // namespace vorl::bot
