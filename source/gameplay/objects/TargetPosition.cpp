/*
 * Supplies position markers: createNew returns a blank one or null when memory runs out, while
 * CreateTargetPositionEngine goes through the runtime factory, then sets id and matrix before
 * initialising the object and adding it to the world.
 */
#include "gameplay/objects/TargetPosition.h"

#include <new>

#include "script/ScriptBinding.h"
#include "world/World.h"

TargetPosition::TargetPosition() { SetType(OT_TARGET_POSITION); }

TargetPosition::~TargetPosition() = default;

BaseObject* TargetPosition::createNew() { return new (std::nothrow) TargetPosition(); }

TargetPosition* TargetPosition::CreateTargetPositionEngine(const MATRIX4& matrix)
{
    World* world = GetWorld();
    if (!world) return nullptr;
    BaseObject* object = CreateRuntime(OT_TARGET_POSITION);
    auto* position = dynamic_cast<TargetPosition*>(object);
    // Reached for a null object as well as one of another type; deleting null does nothing.
    if (!position) {
        delete object;
        return nullptr;
    }
    if (position->GetID() == uint32_t(-1)) position->GenerateID();
    position->SetBaseMatrix(matrix);
    position->Initialize();
    world->AddObjectToWorld(position, false);
    return position;
}

// Members are looked up in "TransformObject"; scripts cannot make positions.
void TargetPosition::DeclareScriptClass() { ScriptBinding<TargetPosition>::Register<TransformObject>("TargetPosition"); }
