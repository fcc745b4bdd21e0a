// TPCSetState.h: the part of an actor's or animal's save state that says which third-person-combat
// sets of its template had their animations loaded beyond those loaded with the template.
//
// Written as a count and the sets' name CRCs. A save is outside input: a count the bytes left
// cannot hold fails the load before any set is touched.
#pragma once

#include "foundation/SimpleList.h"

class BaseActor;
class gpTPCData;
class scStream;

namespace tvk {

// The sets of the list that belong to the actor's template, are loaded and lack the "load" flag.
bool SaveLoadedTPCSets(BaseActor& actor, const SimpleListDynamic<gpTPCData*, 4, 0>& sets, scStream& stream);
// Loads the animations of the listed sets of the actor's template that are not loaded yet (with
// `skip_load_flag`, only those without the "load" flag).
bool LoadLoadedTPCSets(BaseActor& actor, const SimpleListDynamic<gpTPCData*, 4, 0>& sets, scStream& stream,
                       bool skip_load_flag);

}  // namespace tvk
