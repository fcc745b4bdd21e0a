// The script classes "TransformObject" and "GeometricObject": members, argument errors, and the
// vectors that view an object's matrix (live while the object lives, refused after).
#include <gtest/gtest.h>

#include <lua.hpp>

#include "foundation/CRC32.h"
#include "objects/GeometricObject.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"
#include "support/LevelFixture.h"
#include "support/MathExpect.h"
#include "support/ObjectSeamFakes.h"
#include "support/ScriptCases.h"
#include "support/ScriptTestClasses.h"

namespace tvk::test {
namespace {

// Publishes C++ objects as Lua globals, runs short scripts on them and compares the outcome and
// the returned text or error message with a table. The fixture owns the objects and the fakes
// behind them, so a test can run a script and then inspect the C++ side, or change the C++ side
// and read it from a script. The cases of one table share one Lua state and the same objects, so a
// case may build on values left by an earlier one, and their order matters.
class ObjectScriptTest : public ::testing::Test {
protected:
    ObjectScriptTest()
    {
        // The statics are cleared here and again in the destructor, so replacements and
        // registrations neither enter from an earlier test nor leak into a later one.
        TransformObject::ResetStatics();
        GeometricObject::DestroyMaterialReplacementList();
        mover.SetID(1);
        other.SetID(2);
        shape.SetID(3);
        // "body" has no morph targets and "face" has one, "smile". The part uses only the material
        // "base"; "skin" is known to the geometry alone, which lets a script look it up as a
        // replacement.
        part.blocks = {{"body", {}}, {"face", {"smile"}}};
        part.materials = {geometry.AddMaterial("base")};
        geometry.AddMaterial("skin");
        geometry.meshes["hats.msh"] = FakeMesh{{"helmet"}};
        shape.renderables = {&part};
        // The template argument is spelled out because mover is an AnimatedTransform: it is
        // published through its base class and gets the script members of TransformObject.
        Publish<TransformObject>("mover", &mover);
        Publish<TransformObject>("other", &other);
        Publish<GeometricObject>("shape", &shape);
    }
    // Runs before the members are destroyed, so the statics are reset while the objects, the fakes
    // and the Lua state still exist.
    ~ObjectScriptTest() override
    {
        GeometricObject::DestroyMaterialReplacementList();
        TransformObject::ResetStatics();
    }

    template <class T>
    void Publish(const char* name, T* object)
    {
        // Push leaves the new value on the Lua stack and lua_setglobal pops it, so the stack is
        // level afterwards. The C++ side keeps ownership of the object.
        ScriptBinding<T>::Push(state.L(), object, false);
        lua_setglobal(state.L(), name);
    }

    // Members are destroyed in reverse order: first the objects, then the Lua state, then the
    // fakes, and the statics last. Keep the objects below the state and the fakes when adding
    // members.
    ObjectStatics statics;
    FakeGeometry geometry;
    FakeAnimableSeam animation;
    ScriptTestState state;
    AnimatedTransform mover;
    TransformObject other;
    FakeRenderable part;
    FakeGeometric shape;
};

TEST_F(ObjectScriptTest, TransformMembersReadAndMoveTheObject)
{
    // The cases run on one mover. Yaw set to 0.5 is still there when Pitch is set from the string
    // '0.25', giving "250, 500" after rounding to thousandths. LookAt starts from the position (1,
    // 2, 3) of the first case, so the target (1, 2, 10) lies 7 units along z and the direction is
    // (0, 0, 1). A value that is no object gets the property's own message, while an object of
    // another class gets the type error of the binding.
    static const ScriptCase kCases[] = {
        {"mover.Position = VECTOR3:new(1, 2, 3) return mover.X, mover.Y, mover.Z", true, "1, 2, 3"},
        {"local p = mover.Position return p.x, p.y, p.z", true, "1, 2, 3"},
        {"mover.Rotation = VECTOR3:new(0, 0, 0) mover.Yaw = 0.5 return math.floor(mover.Yaw * 1000 + 0.5)", true,
         "500"},
        {"mover.Pitch = '0.25' return math.floor(mover.Pitch * 1000 + 0.5), math.floor(mover.Yaw * 1000 + 0.5)", true,
         "250, 500"},
        {"mover.Roll = 0 mover.Pitch = 0 mover.Yaw = 0 mover.Direction = VECTOR3:new(1, 0, 0) "
         "local r, u, d = mover.RightVector, mover.UpVector, mover.Direction "
         "return r.z, u.y, d.x",
         true, "-1, 1, 1"},
        {"mover:LookAt(VECTOR3:new(1, 2, 10)) local d = mover.Direction return d.x, d.y, d.z", true, "0, 0, 1"},
        {"return mover.Rotation", false, "property: error - there is read protection for the property (Rotation)."},
        {"mover.X = 1", false, "property: error - there is write protection for the property (X)."},
        {"mover.Position = 5", false, "TransformObject.Position: Wrong parameter! Expected VECTOR3!"},
        {"mover.Rotation = 'a'", false, "TransformObject.Rotation: Wrong parameter! Expected VECTOR3!"},
        {"mover.Direction = {}", false, "TransformObject.Direction: Wrong parameter! Expected VECTOR3!"},
        {"mover.Pitch = 'up'", false, "TransformObject.Pitch: Wrong parameter! Expected number!"},
        {"mover.Yaw = nil", false, "TransformObject.Yaw: Wrong parameter! Expected number!"},
        {"mover.Roll = true", false, "TransformObject.Roll: Wrong parameter! Expected number!"},
        {"mover:LookAt(1)", false, "TransformObject:LookAt: Wrong parameter! Expected VECTOR3!"},
        {"mover.Position = other", false, "bad argument #2 to '?' (VECTOR3 expected, got TransformObject)"},
        {"return mover.ID, mover.Type", true, "1, 0"},
    };
    ExpectScriptCases(state, kCases);
}

TEST_F(ObjectScriptTest, BindObjectTakesExactlyAnObjectAndANodeName)
{
    // The fake knows its nodes by the CRC of their name, so the node "hand" must be entered in
    // that form before a script can bind to it.
    mover.animable.nodes.insert(CalcStringCRC32("hand"));
    // A missing, an extra or a swapped argument is refused before anything is bound, so the single
    // accepted call leaves exactly one bind to check below.
    static const ScriptCase kCases[] = {
        {"mover:BindObject(other)", false, "TransformObject:BindObject: Wrong parameters! Expected TransformObject* and string!"},
        {"mover:BindObject(other, 'hand', 3)", false,
         "TransformObject:BindObject: Wrong parameters! Expected TransformObject* and string!"},
        {"mover:BindObject('hand', other)", false,
         "TransformObject:BindObject: Wrong parameters! Expected TransformObject* and string!"},
        {"mover:BindObject(other, 'hand')", true, ""},
        {"mover:UnbindObject()", false, "TransformObject:UnbindObject: Wrong parameter! Expected TransformObject*!"},
    };
    ExpectScriptCases(state, kCases);
    ASSERT_EQ(mover.animable.binds.size(), 1u);
    // The bind records the ID of the bound object, here the 2 given to other in the constructor.
    EXPECT_EQ(mover.animable.binds[0].object_id, 2u);
    ASSERT_TRUE(state.Run("mover:UnbindObject(other)").ok);
    EXPECT_TRUE(mover.animable.binds.empty());
    // Binds again first, because the previous step emptied the list and UnbindAll would otherwise
    // have nothing to remove.
    ASSERT_TRUE(state.Run("mover:BindObject(other, 'hand') mover:UnbindAll()").ok);
    EXPECT_TRUE(mover.animable.binds.empty());
}

TEST_F(ObjectScriptTest, APositionReadIntoAVariableFollowsTheObjectAndDiesWithIt)
{
    // Allocated by hand so that the test can choose the moment of deletion while scripts still
    // hold references.
    auto* temporary = new TransformObject();
    temporary->SetID(9);
    Publish<TransformObject>("temporary", temporary);
    // held and held_direction are Lua globals, so they survive into the later Run calls. Neither
    // is read again from the object, so new values seen through held prove that it is a view and
    // not a copy.
    ASSERT_TRUE(state.Run("held = temporary.Position held_direction = temporary.Direction").ok);
    temporary->SetPosition(VECTOR3(4, 5, 6));
    EXPECT_EQ(state.Run("return held.x, held.y, held.z").text, "4, 5, 6");

    // Writing the view writes the matrix row itself.
    ASSERT_TRUE(state.Run("held.y = 50").ok);
    ExpectExact(temporary->GetPosition(), VECTOR3(4, 50, 6));

    // From here on the script values outlive the object. The vectors are refused under the name
    // VECTOR3 and the object itself under TransformObject, for reading and writing alike.
    delete temporary;
    static const ScriptCase kCases[] = {
        {"return held.x", false, "VECTOR3: Attempt to use a deleted object."},
        {"held.x = 1", false, "VECTOR3: Attempt to use a deleted object."},
        {"return held_direction.z", false, "VECTOR3: Attempt to use a deleted object."},
        {"return temporary.X", false, "TransformObject: Attempt to use a deleted object."},
    };
    ExpectScriptCases(state, kCases);
}

TEST_F(ObjectScriptTest, ATakenPositionMarksTheObjectAndEveryOtherMatrixWriteIsTold)
{
    // Counts the two notifications by overriding them, and makes the in-place matrix write
    // callable from the test. It is published as a TransformObject, and the virtual calls still
    // arrive here.
    struct Watched : TransformObject {
        void OnMatrixWritten() override { ++writes; }
        void OnPositionShared() override { ++shares; }
        using TransformObject::WriteCurrentMatrixInPlace;
        int writes = 0, shares = 0;
    } watched;
    watched.SetID(9);
    Publish<TransformObject>("watched", &watched);
    // Four matrix changes follow, by current matrix, base matrix, position and in-place write, and
    // four reports are expected.
    watched.SetCurrentMatrix(MATRIX4::IdentityMatrix);
    watched.SetBaseMatrix(MATRIX4::IdentityMatrix);
    watched.SetPosition(VECTOR3(1, 2, 3));
    watched.WriteCurrentMatrixInPlace(MATRIX4::IdentityMatrix);
    EXPECT_EQ(watched.writes, 4);

    // Reading the direction shares no position; reading the position does, for good.
    ASSERT_TRUE(state.Run("d = watched.Direction").ok);
    EXPECT_EQ(watched.shares, 0);
    EXPECT_FALSE(watched.IsPositionShared());
    // The script writes through the vector straight into the matrix, so X becomes 7 while the
    // write count stays at 4. Code that relies on OnMatrixWritten to refresh something must
    // therefore also ask IsPositionShared, as a held position can change the matrix at any time.
    ASSERT_TRUE(state.Run("p = watched.Position p.x = 7").ok);
    EXPECT_EQ(watched.shares, 1);
    EXPECT_TRUE(watched.IsPositionShared());
    EXPECT_EQ(watched.GetX(), 7.0f);
    EXPECT_EQ(watched.writes, 4) << "the write through the held position is unseen";
}

TEST_F(ObjectScriptTest, GeometricMethodsCheckTheirArguments)
{
    // Both the number and the kind of arguments are checked; the string '0.5' counts as a number
    // but 'x' does not. GetMaterialCopy answers the original "base" as long as no copy exists,
    // which is why CreateMaterialCopy comes last. select('#') tells returning nothing from
    // returning nil: without a propset the method gives 0 values.
    static const ScriptCase kCases[] = {
        {"shape:ReplaceRenderBlock('body', 'helmet')", false,
         "GeometricObject::ReplaceRenderBlock: Wrong params! expected (string, string, string)!"},
        {"shape:ReplaceRenderBlock('body', 'helmet', 'hats.msh', 'x')", false,
         "GeometricObject::ReplaceRenderBlock: Wrong params! expected (string, string, string)!"},
        {"shape:ReplaceRenderBlock('body', 'helmet', {})", false,
         "GeometricObject::ReplaceRenderBlock: Wrong params! expected (string, string, string)!"},
        {"shape:ReplaceRenderBlock('body', 'helmet', 'hats.msh')", true, ""},
        {"shape:SetMorphTarget('face', 'smile')", false,
         "GeometricObject::SetMorphTarget: Wrong params! expected (string, string, number)!"},
        {"shape:SetMorphTarget('face', 'smile', 'x')", false,
         "GeometricObject::SetMorphTarget: Wrong params! expected (string, string, number)!"},
        {"shape:SetMorphTarget('face', 'smile', '0.5')", true, ""},
        {"shape:RemoveMorphTarget('face')", false,
         "GeometricObject::RemoveMorphTarget: Wrong params! expected (string, string)!"},
        {"shape:RemoveAllMorphTargets()", false, "GeometricObject::RemoveAllMorphTargets: Wrong params! expected (string)!"},
        {"shape:ReplaceMaterial('base')", false, "GeometricObject::ReplaceMaterial: Wrong params! expected (string, string)!"},
        {"shape:ReplaceAllMaterials(nil)", false, "GeometricObject::ReplaceAllMaterials: Wrong params! expected (string)!"},
        {"shape:CreateMaterialCopy({})", false, "GeometricObject::CreateMaterialCopy: Wrong params! expected (string)!"},
        {"shape:GetMaterialCopy()", false, "GeometricObject::GetMaterialCopy: Wrong params! expected (string)!"},
        {"shape:GetMaterial(true)", false, "GeometricObject::GetMaterial: Wrong params! expected (string)!"},
        {"return shape:GetMaterial('skin'), shape:GetMaterial('none'), shape:GetMaterialCopy('base')", true,
         "skin, nil, base"},
        {"return select('#', shape:GetPropsetName())", true, "0"},
        {"shape:ReplaceMaterial('base', 'skin') shape:ResetAllMaterials() shape:ReplaceAllMaterials('skin') "
         "shape:ResetRenderBlocks() shape:ResetAllMorphTargets() shape:Show() shape:Hide() "
         "return shape.Position.x",
         true, "0"},
        {"return shape:CreateMaterialCopy('base')", true, "base#copy1"},
    };
    ExpectScriptCases(state, kCases);
    // In the long case ReplaceAllMaterials runs after ResetAllMaterials, so its replacement is the
    // one that remains.
    EXPECT_EQ(part.all_replaced_by, geometry.Find("skin"));
    // The accepted cases had replaced "body" and set "smile"; the reset calls later in the table
    // must have cleared both.
    EXPECT_TRUE(part.block_replacements.empty());
    EXPECT_TRUE(part.morphs.empty());

    geometry.propset = "metal";
    EXPECT_EQ(state.Run("return shape:GetPropsetName()").text, "metal");
}

TEST_F(ObjectScriptTest, AGeometricObjectIsAlsoATransformAndABaseObject)
{
    // Position comes from TransformObject and ID from BaseObject, both reached through a shape,
    // which is also accepted where BindObject expects a TransformObject. The last case shows that
    // this does not work upwards: a plain transform has no geometric methods.
    static const ScriptCase kCases[] = {
        {"shape.Position = VECTOR3:new(7, 8, 9) return shape.ID, shape.X, shape.Type", true, "3, 7, 0"},
        {"mover:BindObject(shape, 'x') return 1", true, "1"},
        {"return other.SetMorphTarget", false, "indexDispatcher: error - unknown index (SetMorphTarget)."},
    };
    ExpectScriptCases(state, kCases);
}

}  // namespace
}  // namespace tvk::test
