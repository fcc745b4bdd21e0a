// BaseObject: the script class "BaseObject" (properties, methods and constants, in the order the
// class declares them).
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise.
#include <lua.hpp>

#include <cstdio>

#include "objects/BaseObject.h"
#include "objects/ObjectTypes.h"
#include "objects/PrefabPosition.h"
#include "script/ScriptBinding.h"

namespace {

// DeclareConstant is given an address, so each link direction gets an int32_t object with static
// storage here.
const int32_t kLinkDirIn = BaseObject::CONST_LINK_DIR_IN;
const int32_t kLinkDirNone = BaseObject::CONST_LINK_DIR_NONE;
const int32_t kLinkDirOut = BaseObject::CONST_LINK_DIR_OUT;

// Argument n is nil (looked at before the function pushes anything).
bool IsNilArgument(const luaParams& params, int32_t n)
{
    lua_State* L = params.GetState();
    // The arguments are the topmost slots of the stack. With a top of 5 and two arguments,
    // argument 1 is slot 4 and argument 2 is slot 5; an extra push would shift that result. A
    // missing argument is out of range and does not count as nil.
    return n >= 1 && n <= params.GetArgCount() && lua_isnil(L, lua_gettop(L) - params.GetArgCount() + n);
}

// (string, nil or object): the event and its sender. Raises `message` for anything else.
BaseObject* EventArguments(luaParams& params, const char* message)
{
    const bool sender_shape = IsNilArgument(params, 2) || params.IsUserData(2);
    // The sender has to be passed even when there is none: an explicit nil is accepted, while a
    // call with the event alone raises the message.
    if (params.GetArgCount() != 2 || !params.IsString(1) || !sender_shape) params.Error(message);
    return IsNilArgument(params, 2) ? nullptr : params.GetObject<BaseObject>(2);
}

// A boolean argument 1 or the error `message`.
bool BoolArgument(luaParams& params, const char* message)
{
    // Other types raise the error instead of being converted to a boolean. Error does not return,
    // so the read below only sees a real boolean.
    if (!params.IsBoolean(1)) params.Error(message);
    return params.GetBool(1);
}

// The bound members, as functions taking the object first.
namespace bound {

void GetID(BaseObject& self, luaParams& params) { params.PushInt(int32_t(self.GetID())); }
void GetApplyToLinked(BaseObject& self, luaParams& params) { params.PushBool(self.GetApplyToLinked()); }
void SetApplyToLinked(BaseObject& self, luaParams& params)
{
    self.SetApplyToLinked(BoolArgument(params, "ApplyToLinked: Wrong parameter expected bool!"));
}
void GetCrossCells(BaseObject& self, luaParams& params) { params.PushBool(self.GetCrossCells()); }
void SetCrossCells(BaseObject& self, luaParams& params)
{
    self.SetCrossCells(BoolArgument(params, "CrossCells: Wrong parameter expected bool!"));
}
void GetEnabled(BaseObject& self, luaParams& params) { params.PushBool(self.IsEnabled()); }
// Writes the bit itself, without the virtual Enable.
void SetEnabled(BaseObject& self, luaParams& params)
{
    if (BoolArgument(params, "Enabled: Wrong parameter expected bool!")) self.ClearFlag(BaseObject::FLAG_DISABLED);
    else self.SetFlag(BaseObject::FLAG_DISABLED);
}
// The receiver is static state of BaseObject, shared by all objects, so the object that the script
// goes through makes no difference.
void GetReceiver(BaseObject&, luaParams& params) { params.Push(BaseObject::GetReceiver()); }
void SetReceiver(BaseObject&, luaParams& params) { BaseObject::SetReceiver(params.GetObject<BaseObject>(1)); }
void GetLinkedObjectsCount(BaseObject& self, luaParams& params) { params.PushInt(self.GetLinkedObjectsCount()); }

// Raises an error for a bad index, unlike GetLinkedWithName and GetLinkDirection, which answer
// without one.
void GetLinkedObject(BaseObject& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("GetLinkedObject: Wrong parameter expected integer!");
    // Stays -1 unless GetIndex delivers a value. The range test uses the count read just before,
    // so an accepted index is valid for the lookup below.
    int32_t index = -1;
    const int32_t count = self.GetLinkedObjectsCount();
    if (!params.GetIndex(1, index) || index < 0 || index >= count) {
        // A plain array, since Error leaves by longjmp and would skip a string's destructor. The
        // longest text, with an 11-character number, takes 73 bytes including the terminator. With
        // three links the message names the range <0, 2>; with none it ends in -1 and any index
        // raises it.
        char message[96];
        std::snprintf(message, sizeof message, "GetLinkedObject: Wrong index! Expected number in range <0, %d>!", count - 1);
        params.Error(message);
    }
    params.Push(self.GetLinkedObject(index));
}

// Also reaches the linked objects when ApplyToLinked is set, and then sends this object its own
// OnActivate event.
void Activate(BaseObject& self, luaParams&) { self.Activate(); }
void Deactivate(BaseObject& self, luaParams&) { self.Deactivate(); }
// Reaches the linked objects whatever ApplyToLinked says, and does not send OnActivate to this
// object itself.
void ActivateLinked(BaseObject& self, luaParams&) { self.ActivateLinked(); }
void DeactivateLinked(BaseObject& self, luaParams&) { self.DeactivateLinked(); }

void GetLinkedWithName(BaseObject& self, luaParams& params)
{
    if (params.GetArgCount() != 2 || !params.IsString(1) || !params.IsNumber(2))
        params.Error("GetLinkedWithName: Wrong parameters! Expected string and integer params!");
    int32_t index = 0;
    // The index counts only links whose object has this name, starting at 0. A number that
    // GetIndex does not accept gives the same null result as a name without enough matches.
    params.Push(params.GetIndex(2, index) ? self.GetLinkedWithName(params.GetString(1), index) : nullptr);
}

void GetLinkedWithNameCount(BaseObject& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("GetLinkedWithNameCount: Wrong parameters! Expected string param!");
    params.PushInt(self.GetLinkedWithNameCount(params.GetString(1)));
}

// Bound as the write-only property EnableLinked, so a script assigns a boolean to it. It reaches
// the resolved partners and leaves this object's own state alone.
void SetEnableLinked(BaseObject& self, luaParams& params)
{
    self.EnableLinked(BoolArgument(params, "EnableLinked: Wrong parameters! Expected boolean param!"));
}
// Goes through the virtual Enable, so a derived class's override runs. Assigning the Enabled
// property only changes FLAG_DISABLED.
void SetEnable(BaseObject& self, luaParams& params)
{
    self.Enable(BoolArgument(params, "setEnable: Wrong parameters! Expected boolean param!"));
}
void GetName(BaseObject& self, luaParams& params) { params.PushString(self.GetName()); }

void SendEventToLinkedObjects(BaseObject& self, luaParams& params)
{
    // The checks come first: once EventArguments returns, argument 1 is known to be a string. The
    // sender may be null here.
    BaseObject* sender =
        EventArguments(params, "SendEventToLinkedObjects: Wrong parameters! Expected string and userdata params!");
    self.SendEventToLinkedObjects(params.GetString(1), sender);
}

void GetOwner(BaseObject& self, luaParams& params) { params.Push(self.GetOwner()); }
void GetOwnerPrefab(BaseObject& self, luaParams& params) { params.Push(self.GetOwnerPrefab()); }
void GetIsPrefab(BaseObject& self, luaParams& params) { params.PushBool(self.IsPrefab()); }

// The result is true when the object's own script or its owner prefab handled the event. What
// linked objects did with a forwarded event does not count.
void OnEvent(BaseObject& self, luaParams& params)
{
    BaseObject* sender = EventArguments(params, "BaseObject:OnEvent: Wrong params! Expected String and Optional BaseObject!");
    params.PushBool(self.OnEvent(params.GetString(1), sender));
}

void GetLinkDirection(BaseObject& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("BaseObject:GetLinkDirection: Wrong Param! Expected Interger!");
    int32_t index = -1;
    // A number that GetIndex rejects becomes -1, which the getter treats like any index out of
    // range. The script then receives CONST_LINK_DIR_NONE, the same value as for a link without a
    // direction.
    params.PushInt(self.GetLinkDirection(params.GetIndex(1, index) ? index : -1));
}

// The direction is the one this object sees; the other object gets the opposite. The pair's
// earlier state goes into the change list, so ResetLinks undoes what the script did.
void CreateLink(BaseObject& self, luaParams& params)
{
    if (params.GetArgCount() != 2 || !params.IsUserData(1) || !params.IsNumber(2))
        params.Error("BaseObject:CreateLink: Wrong params! Expected BaseObject and Number (CONST_LINK_DIR_..) !");
    BaseObject* other = params.GetObject<BaseObject>(1);
    // Userdata alone does not guarantee a BaseObject, so the pointer is checked as well. The
    // member function dereferences it without a test of its own.
    if (!other) params.Error("BaseObject:CreateLink: Wrong object!");
    // As an unsigned byte, -1 turns into 0xFF, which the test accepts and the cast in the call
    // turns back into -1. A value such as 2 raises the error.
    const uint8_t direction = uint8_t(params.GetInt(2));
    if (direction != 0 && direction != 1 && direction != 0xFF)
        params.Error("BaseObject:CreateLink: Wrong link direction! Expected CONST_LINK_DIR_IN, CONST_LINK_DIR_OUT or "
                     "CONST_LINK_DIR_NONE !");
    self.CreateLink(other, int8_t(direction));
}

// Removes the link from both objects. Its old direction is recorded first, so ResetLinks can put
// the link back.
void DestroyLink(BaseObject& self, luaParams& params)
{
    if (params.GetArgCount() != 1 || !params.IsUserData(1)) params.Error("BaseObject:DestroyLink: Wrong params! Expected BaseObject !");
    BaseObject* other = params.GetObject<BaseObject>(1);
    if (!other) params.Error("BaseObject:DestroyLink: Wrong object!");
    self.DestroyLink(other);
}

void IsLinked(BaseObject& self, luaParams& params)
{
    if (params.GetArgCount() != 1 || !params.IsUserData(1)) params.Error("BaseObject:IsLinked: Wrong params! Expected BaseObject !");
    BaseObject* other = params.GetObject<BaseObject>(1);
    if (!other) params.Error("BaseObject:IsLinked: Wrong object!");
    // Looks only at this object's list and compares ids, so a link whose pointer is not resolved
    // yet counts too.
    params.PushBool(self.FindLinkedObject(other->GetID()) >= 0);
}

void GetNextBaseObject(BaseObject&, luaParams& params) { params.Push(BaseObject::GetNextObject()); }
void GetType(BaseObject& self, luaParams& params) { params.PushInt(int32_t(self.GetType())); }

}  // namespace bound

}  // namespace

// Ties the script names to the functions above. The names scripts use can differ from the C++
// ones: SetEnable is reached as Enable, and GetIsPrefab as IsPrefab.
void BaseObject::DeclareScriptClass()
{
    auto declaration = ScriptBinding<BaseObject>::Register("BaseObject");
    // A property takes a getter and then a setter. A null setter makes it read-only, as with ID,
    // and a null getter makes it write-only, as with EnableLinked.
    declaration.DeclareProperty("ID", &bound::GetID, nullptr)
        .DeclareProperty("ApplyToLinked", &bound::GetApplyToLinked, &bound::SetApplyToLinked)
        .DeclareProperty("CrossCells", &bound::GetCrossCells, &bound::SetCrossCells)
        .DeclareProperty("Enabled", &bound::GetEnabled, &bound::SetEnabled)
        .DeclareProperty("Receiver", &bound::GetReceiver, &bound::SetReceiver)
        .DeclareProperty("LinkedObjectsCount", &bound::GetLinkedObjectsCount, nullptr)
        .DeclareMethod("GetLinkedObject", &bound::GetLinkedObject)
        .DeclareMethod("Activate", &bound::Activate)
        .DeclareMethod("Deactivate", &bound::Deactivate)
        .DeclareMethod("ActivateLinked", &bound::ActivateLinked)
        .DeclareMethod("DeactivateLinked", &bound::DeactivateLinked)
        .DeclareMethod("GetLinkedWithName", &bound::GetLinkedWithName)
        .DeclareMethod("GetLinkedWithNameCount", &bound::GetLinkedWithNameCount)
        .DeclareProperty("EnableLinked", nullptr, &bound::SetEnableLinked)
        .DeclareProperty("Enable", nullptr, &bound::SetEnable)
        .DeclareProperty("Name", &bound::GetName, nullptr)
        .DeclareMethod("SendEventToLinkedObjects", &bound::SendEventToLinkedObjects)
        .DeclareProperty("Owner", &bound::GetOwner, nullptr)
        .DeclareProperty("OwnerPrefab", &bound::GetOwnerPrefab, nullptr)
        .DeclareProperty("IsPrefab", &bound::GetIsPrefab, nullptr)
        .DeclareMethod("OnEvent", &bound::OnEvent)
        .DeclareMethod("GetLinkDirection", &bound::GetLinkDirection)
        .DeclareMethod("CreateLink", &bound::CreateLink)
        .DeclareMethod("DestroyLink", &bound::DestroyLink)
        .DeclareMethod("IsLinked", &bound::IsLinked)
        .DeclareMethod("GetNextBaseObject", &bound::GetNextBaseObject)
        .DeclareProperty("Type", &bound::GetType, nullptr);
    // The loop variable has to be a reference: the address passed on is that of the id in the
    // table entry, while a copy would be gone after each pass.
    for (const ObjectTypeEntry& entry : GetObjectTypeTable()) declaration.DeclareConstant(entry.constant, &entry.id);
    declaration.DeclareConstant("CONST_LINK_DIR_IN", &kLinkDirIn)
        .DeclareConstant("CONST_LINK_DIR_NONE", &kLinkDirNone)
        .DeclareConstant("CONST_LINK_DIR_OUT", &kLinkDirOut);
}
