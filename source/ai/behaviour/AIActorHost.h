// AIActorHost.h: the AI's answers to what the actors ask of it (`tvk::ActorAiHost`).
//
// Today the noises the characters make (footsteps, the player's step noise, bullet explosions)
// reach the noise system; the bot-facing questions keep the host's neutral answers until the bots
// exist. Installed by the game core with the AI's world seam.
#pragma once

#include "actors/ActorAiHost.h"

namespace tvk {

class AIActorHost final : public ActorAiHost {
public:
    void Noise(const VECTOR3& position, uint32_t team, const NoiseDescriptor* noise, BaseObject* source) override;
};

}  // namespace tvk
