// EmitterColour_Talvek.h: the particle emitters' light colour in the title's checkpoint block.
//
// An emitter takes the colour of the lights round it again every few seconds, drawing the next
// wait from the shared generator; a restored emitter would take it at its first step, a draw the
// saved run did not make there. The title's block carries, after the actors' motion, each live
// emitter's colour and the time left until it takes it again. The emitters the weapons make have
// fresh ids in each run, so a record names its emitter by its owner's id and its definition's
// file: a count, then for each the owner's id (0xFFFFFFFF: none), the CRC-32 of the file name,
// the time and the four components. Records of the same owner and file go, in order, to that
// owner's emitters of that file in the order the world advances them.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/Color.h"

class scStream;

struct TalvekEmitterColour {
    uint32_t owner = 0;
    uint32_t file = 0;
    float timer = 0.0f;
    COLOR colour;
};

// Every emitter the world advances and has not binned, in that list's order. False when the
// stream is full.
bool SaveTalvekEmitterColours(scStream& stream);
// Reads the whole list; one cut short or with a value that is not finite is refused, `out` left
// as it was.
bool ReadTalvekEmitterColours(scStream& stream, std::vector<TalvekEmitterColour>& out);
// Hands each record to its emitter; a record with no emitter to take it is passed over.
void ApplyTalvekEmitterColours(const std::vector<TalvekEmitterColour>& records);
