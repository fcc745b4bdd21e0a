// WorldCells.h: what clip objects ask of the cells of the world they live in.
//
// The world clipper (world/WorldClipper.h) sorts the clip objects of a world into the cells of its
// level. Objects sit below the world, so the two calls they make of it go through this interface,
// which the clipper implements: a clip object that moves while it is in the world takes itself out
// of its cells and files itself again, and a controllable object asks for the triggers of its
// cells. The current full world's clipper is the one object reached here; while no full world
// exists there is none, and an object outside a world is in no cells and finds no triggers.
//
// Main thread (or the map-loading task while it builds the world).
#pragma once

#include "foundation/SimpleList.h"
#include "foundation/math/BoundingVolume.h"

class BaseObject;
class ClipObject;

namespace tvk {

class WorldCells {
public:
    // Files the object in every cell it touches (`register_object` also registers it with the
    // clipper); `is_clip_object` says the caller has already made sure the object is a clip object.
    virtual void AssignObjectToCells(BaseObject* object, bool register_object, bool is_clip_object) = 0;
    // Takes the object out of every cell (and with `unregister` out of the clipper).
    virtual void RemoveObjectFromCells(BaseObject* object, bool unregister, bool is_clip_object) = 0;
    // Appends, each once, the triggers of the object's cells whose volume meets `volume` (all of
    // them for null); an object in no cell gets every registered trigger by the same test.
    virtual void GetTriggersFromCells(ClipObject* object, const BOUNDING_VOLUME* volume,
                                      SimpleListDynamic<ClipObject*, 4, 0>& out) = 0;

    // The current full world's cells; null while no full world exists. A full world sets itself
    // here when it is made and clears itself when it goes.
    static WorldCells* OfCurrentWorld() { return s_current; }
    static void SetCurrentWorld(WorldCells* cells) { s_current = cells; }

protected:
    ~WorldCells() = default;

private:
    inline static WorldCells* s_current = nullptr;
};

}  // namespace tvk
