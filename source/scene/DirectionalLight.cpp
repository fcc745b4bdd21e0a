/*
 * A light that occupies the directional slot of objects, taking it on assignment and clearing it
 * on removal or destruction.
 */
#include "scene/DirectionalLight.h"

#include <new>

#include "script/ScriptBinding.h"

DirectionalLight::DirectionalLight() { SetType(OT_DIRECTIONAL_LIGHT); }

DirectionalLight::~DirectionalLight() { DirectionalLight::RemoveLightFromObjects(); }

// Null when the allocation fails, since nothrow new does not throw.
BaseObject* DirectionalLight::createNew() { return new (std::nothrow) DirectionalLight(); }

void DirectionalLight::AssignLightToObjects(bool) { AssignToSlot(Slot::Directional); }

void DirectionalLight::RemoveLightFromObjects() { ClearSlot(Slot::Directional); }

void DirectionalLight::DeclareScriptClass()
{
    ScriptBinding<DirectionalLight>::Register<BaseLight>("DirectionalLight");
}
