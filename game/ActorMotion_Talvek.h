// ActorMotion_Talvek.h: the actors' motion in the title's checkpoint block.
//
// An actor controller's save block leaves out how the actor is moving (its velocities and ground
// state; see csControllerActor::SaveMotion), so a restored actor would start its first step from
// standing still. The title's block carries a record of it for each actor of the world that has
// one: a count, then for each the actor's id and its controller's motion record.
#pragma once

class scStream;

// Every actor's and animal's motion in the world's object list, in that list's order. False when
// the stream is full.
bool SaveTalvekActorMotion(scStream& stream);
// Reads every record before any is handed over; a list cut short or a record out of range is
// refused with nothing handed over. A record whose actor is gone, or has no actor controller, is
// passed over.
bool LoadTalvekActorMotion(scStream& stream);
