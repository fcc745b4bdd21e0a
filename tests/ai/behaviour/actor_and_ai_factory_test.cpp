// The factory functions of the actors, the orbit camera and the placed AI objects: each makes an
// object of its own class, which names its script class (a player zone is scripted as the zone it
// is, hint points, covers and path collisions have no script class), and a named one becomes a
// script global of that class; the object factory makes the same class from the type id and the
// class name. When memory runs out each answers null, so that a level load skips the object
// instead of ending the program (this file installs the counting allocator in its program).
#include <gtest/gtest.h>

#include "actors/Actor.h"
#include "actors/Animal.h"
#include "actors/BaseActor.h"
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIActionPointBase.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIHintPoint.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/AISpawner.h"
#include "ai/navigation/LocalObstacle.h"
#include "ai/navigation/PathCollision.h"
#include "ai/navigation/SwitchableObstacle.h"
#include "ai/navigation/Zone.h"
#include "controllers/OrbitCamera.h"
#include "objects/ObjectTypes.h"
#include "support/CountingAllocator.h"
#include "support/FactoryWalk.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"

namespace tvk::test {
namespace {

const std::vector<FactoryWalkCase> kCreatable = {
    WalkCase<Actor>(OT_ACTOR, "Actor", true),
    WalkCase<Animal>(OT_ANIMAL, "Animal", true),
    WalkCase<OrbitCamera>(OT_ORBIT_CAMERA, "OrbitCamera", false),
    WalkCase<AIActionPoint>(OT_AI_ACTION_POINT, "AIActionPoint", true),
    WalkCase<AIAnimationPoint>(OT_AI_ANIMATION_POINT, "AIAnimationPoint", true),
    WalkCase<AICoverStatic>(OT_AI_COVER_STATIC, "AICoverStatic", false),
    WalkCase<AIHintPoint>(OT_AI_HINT_POINT, "AIHintPoint", false),
    WalkCase<AIPathCollision>(OT_AI_PATH_COLLISION, "AIPathCollision", false),
    WalkCase<AIZone>(OT_AI_ZONE, "AIZone", true),
    WalkCase<AIPlayerZone>(OT_AI_PLAYER_ZONE, "AIZone", true, "AIPlayerZone"),
    WalkCase<AISpawner>(OT_AI_SPAWNER, "AISpawner", true),
    WalkCase<AISwitchableObstacle>(OT_AI_SWITCHABLE_OBSTACLE, "AISwitchableObstacle", true),
    WalkCase<AILocalObstacle>(OT_AI_LOCAL_OBSTACLE, "AILocalObstacle", true),
};

// The script classes of the table, bases before the classes that derive from them.
void DeclareCreatableScriptClasses()
{
    BaseActor::DeclareScriptClass();
    Actor::DeclareScriptClass();
    Animal::DeclareScriptClass();
    AIPointBase::DeclareScriptClass();
    AIActionPointBase::DeclareScriptClass();
    AIActionPoint::DeclareScriptClass();
    AIAnimationPoint::DeclareScriptClass();
    AIZone::DeclareScriptClass();
    AISpawner::DeclareScriptClass();
    AISwitchableObstacle::DeclareScriptClass();
    AILocalObstacle::DeclareScriptClass();
}

class ActorAndAIFactoryTest : public ::testing::Test {
protected:
    ObjectStatics statics;
    ScriptRuntime runtime;
};

TEST_F(ActorAndAIFactoryTest, EachFactoryMakesItsClassWhichNamesItsScriptClass)
{
    DeclareCreatableScriptClasses();
    ExpectEachFactoryMakesItsClass(runtime, kCreatable);
}

TEST_F(ActorAndAIFactoryTest, TheObjectFactoryMakesTheSameClassesByIdAndByName)
{
    ExpectTheObjectFactoryMakesThemByIdAndByName(kCreatable);
}

TEST_F(ActorAndAIFactoryTest, EachFactoryAnswersNullWhenItsObjectCannotBeAllocated)
{
    ExpectEachFactoryAnswersNullWithoutMemory(kCreatable);
}

}  // namespace
}  // namespace tvk::test
