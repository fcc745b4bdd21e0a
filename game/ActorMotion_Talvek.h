// ActorMotion_Talvek.h: the actors' motion in the title's checkpoint block.
//
// An actor controller's save block leaves out how the actor is moving (its velocities and ground
// state; see csControllerActor::SaveMotion), so a restored actor would start its first step from
// standing still. The title's block carries a record of it for each actor of the world that has
// one: a count, then for each the actor's id and its controller's motion record.
#pragma once

#include <cstdint>
#include <vector>

#include "controllers/ControllerActor.h"

class scStream;

struct TalvekActorMotion {
    uint32_t id = 0;
    csControllerActor::Motion motion;
};

// Every actor's and animal's motion in the world's object list, in that list's order. False when
// the stream is full.
bool SaveTalvekActorMotion(scStream& stream);
// Reads the whole list; one cut short or with a record out of range is refused, `out` left as it
// was.
bool ReadTalvekActorMotion(scStream& stream, std::vector<TalvekActorMotion>& out);
// Hands each record to its actor's controller; a record whose actor is gone, or has no actor
// controller, is passed over.
void ApplyTalvekActorMotion(const std::vector<TalvekActorMotion>& records);
