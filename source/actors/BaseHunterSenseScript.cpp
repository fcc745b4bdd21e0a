// BaseHunterSense: the script class "BaseHunterSense" (parent "CollidableObject"); it adds no
// members of its own.
#include "actors/BaseHunterSense.h"
#include "script/ScriptBinding.h"

void BaseHunterSense::DeclareScriptClass()
{
    ScriptBinding<BaseHunterSense>::Register<CollidableObject>("BaseHunterSense");
}
