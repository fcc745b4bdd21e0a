#include "ai/behaviour/AIBot.h"

#include "foundation/scStream.h"

bool AIBot::SaveState(scStream& stream) { return scClass::SaveState(stream); }

bool AIBot::LoadState(scStream& stream) { return scClass::LoadState(stream); }
