// TransformObject: the script class "TransformObject" (parent "BaseObject"), members in the order
// the class declares them.
//
// "Position", "Direction", "RightVector" and "UpVector" answer script values that view the row
// inside the object's current matrix (writing their components writes the row, around
// SetCurrentMatrix); each carries the object's liveness handle, so it dies with the object.
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise.
#include "foundation/math/Vector.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"
#include "script/ScriptVector3.h"

namespace {

// Row numbers in the current matrix. They must agree with the order in which
// TransformObject::SetDirection fills the rows and with GetX, GetY and GetZ reading row 3; a wrong
// one would hand scripts another axis without any error.
constexpr int kRightRow = 0;
constexpr int kUpRow = 1;
constexpr int kDirectionRow = 2;
constexpr int kPositionRow = 3;

// A VECTOR3 argument 1 (any bound VECTOR3 userdata) or the error `message`.
const VECTOR3& VectorArgument(luaParams& params, const char* message)
{
    // Error does not return, so the line below runs only for userdata. The result refers to the
    // script's own vector, which may itself be a view of this object's matrix, as in a script
    // assigning RightVector to Direction; the setters therefore read it before they write the
    // matrix.
    if (!params.IsUserData(1)) params.Error(message);
    return *params.GetObject<VECTOR3>(1);
}

float NumberArgument(luaParams& params, const char* message)
{
    if (!params.IsNumber(1)) params.Error(message);
    return params.GetFloat(1);
}

}  // namespace

// A friend of TransformObject, which is how these functions reach the private matrix and the
// shared flag. Setters go through the public methods, so a script assignment takes the same path
// as a move from C++, backup and overrides included.
struct TransformObjectScript {
    static void PushRow(TransformObject& self, luaParams& params, int row)
    {
        // The view covers the first three floats of the row; the fourth column stays out of a
        // script's reach. No copy is made, so a kept value follows later moves of the object.
        params.Push(reinterpret_cast<VECTOR3*>(self.m_current_matrix.m[row]), false, self.GetScriptHandle());
    }

    // X, Y and Z push plain numbers, so reading them does not mark the position as shared.
    static void GetX(TransformObject& self, luaParams& params) { params.PushFloat(self.GetX()); }
    static void GetY(TransformObject& self, luaParams& params) { params.PushFloat(self.GetY()); }
    static void GetZ(TransformObject& self, luaParams& params) { params.PushFloat(self.GetZ()); }

    static void GetPosition(TransformObject& self, luaParams& params)
    {
        // Set before the callback, so an override of OnPositionShared already sees
        // IsPositionShared as true, and both come before the push, after which the script can
        // write the row. The callback runs at each read of the property, not just the first, so
        // overrides must accept repeated calls.
        self.m_position_shared = true;
        self.OnPositionShared();
        PushRow(self, params, kPositionRow);
    }
    static void SetPosition(TransformObject& self, luaParams& params)
    {
        self.SetPosition(VectorArgument(params, "TransformObject.Position: Wrong parameter! Expected VECTOR3!"));
    }
    static void SetRotation(TransformObject& self, luaParams& params)
    {
        // Takes radians, x pitch, y yaw and z roll, and leaves the position alone.
        self.SetRotation(VectorArgument(params, "TransformObject.Rotation: Wrong parameter! Expected VECTOR3!"));
    }
    static void GetPitch(TransformObject& self, luaParams& params) { params.PushFloat(self.GetPitch()); }
    static void SetPitch(TransformObject& self, luaParams& params)
    {
        // Changes one angle by rebuilding the whole rotation from the three current ones.
        self.SetPitch(NumberArgument(params, "TransformObject.Pitch: Wrong parameter! Expected number!"));
    }
    static void GetYaw(TransformObject& self, luaParams& params) { params.PushFloat(self.GetYaw()); }
    static void SetYaw(TransformObject& self, luaParams& params)
    {
        self.SetYaw(NumberArgument(params, "TransformObject.Yaw: Wrong parameter! Expected number!"));
    }
    static void GetRoll(TransformObject& self, luaParams& params) { params.PushFloat(self.GetRoll()); }
    static void SetRoll(TransformObject& self, luaParams& params)
    {
        self.SetRoll(NumberArgument(params, "TransformObject.Roll: Wrong parameter! Expected number!"));
    }
    // Views the stored row itself and does not call the virtual GetDirection, so a derived class's
    // override has no effect on what scripts read. The same goes for RightVector and UpVector.
    static void GetDirection(TransformObject& self, luaParams& params) { PushRow(self, params, kDirectionRow); }
    static void SetDirection(TransformObject& self, luaParams& params)
    {
        // The vector need not have unit length: after assigning (0, 0, 2), the property reads (0,
        // 0, 1).
        self.SetDirection(VectorArgument(params, "TransformObject.Direction: Wrong parameter! Expected VECTOR3!"));
    }
    static void GetRightVector(TransformObject& self, luaParams& params) { PushRow(self, params, kRightRow); }
    static void GetUpVector(TransformObject& self, luaParams& params) { PushRow(self, params, kUpRow); }
    static void LookAt(TransformObject& self, luaParams& params)
    {
        // The argument is a point in the world, not a direction; the object's position is
        // subtracted from it.
        self.LookAt(VectorArgument(params, "TransformObject:LookAt: Wrong parameter! Expected VECTOR3!"));
    }
    static void BindObject(TransformObject& self, luaParams& params)
    {
        // The count and both types are checked together before either argument is fetched, so a
        // bad call changes nothing.
        if (params.GetArgCount() != 2 || !params.IsUserData(1) || !params.IsString(2))
            params.Error("TransformObject:BindObject: Wrong parameters! Expected TransformObject* and string!");
        TransformObject* object = params.GetObject<TransformObject>(1);
        // `self` owns the skeleton and `object` is the one attached to it. The name is turned into
        // a CRC, and a bind that fails raises no script error but waits among the failed binds.
        self.BindObject(object, params.GetString(2));
    }
    static void UnbindObject(TransformObject& self, luaParams& params)
    {
        if (!params.IsUserData(1)) params.Error("TransformObject:UnbindObject: Wrong parameter! Expected TransformObject*!");
        // Also drops a bind of this object that is still waiting to be retried.
        self.UnbindObject(params.GetObject<TransformObject>(1));
    }
    static void UnbindAll(TransformObject& self, luaParams&) { self.UnbindAll(); }
};

void TransformObject::DeclareScriptClass()
{
    using S = TransformObjectScript;
    // The strings are the names scripts use, so changing one breaks the scripts that rely on it. A
    // null accessor leaves that direction out: X, Y, Z, RightVector and UpVector have no setter,
    // and Rotation has no getter, its angles being readable through Pitch, Yaw and Roll.
    ScriptBinding<TransformObject>::Register<BaseObject>("TransformObject")
        .DeclareProperty("X", &S::GetX, nullptr)
        .DeclareProperty("Y", &S::GetY, nullptr)
        .DeclareProperty("Z", &S::GetZ, nullptr)
        .DeclareProperty("Position", &S::GetPosition, &S::SetPosition)
        .DeclareProperty("Rotation", nullptr, &S::SetRotation)
        .DeclareProperty("Pitch", &S::GetPitch, &S::SetPitch)
        .DeclareProperty("Yaw", &S::GetYaw, &S::SetYaw)
        .DeclareProperty("Roll", &S::GetRoll, &S::SetRoll)
        .DeclareProperty("Direction", &S::GetDirection, &S::SetDirection)
        .DeclareProperty("RightVector", &S::GetRightVector, nullptr)
        .DeclareProperty("UpVector", &S::GetUpVector, nullptr)
        .DeclareMethod("LookAt", &S::LookAt)
        .DeclareMethod("BindObject", &S::BindObject)
        .DeclareMethod("UnbindObject", &S::UnbindObject)
        .DeclareMethod("UnbindAll", &S::UnbindAll);
}
