// TargetPosition.h: a placeable marker of a place and orientation in a level (`TargetPosition`,
// object type 10, script class "TargetPosition"), with no geometry, properties or behaviour of its
// own: scripts read its placement. Engine code can make one at run time; those are left out of
// saved games.
//
// Main thread.
#pragma once

#include "objects/TransformObject.h"

class TargetPosition : public TransformObject {
public:
    TargetPosition();
    ~TargetPosition() override;

    static BaseObject* createNew();
    // A run-time position at the matrix, initialised and in the current world (which owns it); null
    // without a world.
    static TargetPosition* CreateTargetPositionEngine(const MATRIX4& matrix);

    const char* getObjTypeName() override { return "TargetPosition"; }

    // Declares the script class "TargetPosition" (the engine's registration table runs it).
    static void DeclareScriptClass();
};
