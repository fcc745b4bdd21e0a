// wsItem: the script class "wsItem" (the ControllableObject class with no members of its own).
#include "script/ScriptBinding.h"
#include "weapons/wsItem.h"

void wsItem::DeclareScriptClass() { ScriptBinding<wsItem>::Register<ControllableObject>("wsItem"); }
