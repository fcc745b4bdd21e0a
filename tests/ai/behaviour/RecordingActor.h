// RecordingActor: an actor (for the AI controller fixture's `AddActor`) that keeps the script
// events it is sent, and placing a plain actor of the actor tests' world.
#pragma once

#include <string>
#include <vector>

#include "actors/Actor.h"
#include "foundation/math/Matrix4.h"

namespace tvk::test {

class RecordingActor : public Actor {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event);
        return Actor::OnEvent(event, sender);
    }
    std::vector<std::string> events;
};

inline void PlaceActor(BaseActor& actor, const VECTOR3& at)
{
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetTranslation(at);
    actor.SetCurrentMatrix(place);
}

}  // namespace tvk::test
