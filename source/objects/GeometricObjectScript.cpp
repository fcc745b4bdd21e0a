// GeometricObject: the script class "GeometricObject" (parent "TransformObject"), methods in the
// order the class declares them. Materials are handed to scripts as "Material" objects that
// scripts do not own (GeometrySeam::PushMaterial).
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise.
#include "objects/GeometricObject.h"
#include "objects/GeometrySeam.h"
#include "script/ScriptBinding.h"

namespace {

// Arguments 1..count are strings (strings or numbers); with `exact`, there are no others.
bool Strings(const luaParams& params, int32_t count, bool exact)
{
    // With exact, Strings(params, 2, true) refuses a call with three strings; without it, only
    // arguments 1 to count are looked at and extra ones pass unseen.
    if (exact && params.GetArgCount() != count) return false;
    for (int32_t n = 1; n <= count; ++n)
        if (!params.IsString(n)) return false;
    return true;
}

// Gives the script one result whichever branch runs: the seam's Material object, or nil when no
// seam is installed or material is null. CreateMaterialCopy, GetMaterialCopy and GetMaterial end
// here, so a script can test their results against nil.
void PushMaterial(luaParams& params, Material* material)
{
    tvk::GeometrySeam* seam = tvk::GeometrySeam::Installed();
    if (seam && material) seam->PushMaterial(params, material);
    else params.PushNil();
}

namespace bound {

void SetMorphTarget(GeometricObject& self, luaParams& params)
{
    // The count is tested apart from Strings, because its exact mode would demand two arguments
    // while this call takes three. Strings covers arguments 1 and 2, and the third must pass as a
    // number; a call with two or four arguments raises.
    if (params.GetArgCount() != 3 || !Strings(params, 2, false) || !params.IsNumber(3))
        params.Error("GeometricObject::SetMorphTarget: Wrong params! expected (string, string, number)!");
    // Reached only with checked arguments, since Error jumps out of the function instead of
    // returning.
    self.SetMorphTarget(params.GetString(1), params.GetString(2), params.GetFloat(3));
}

void RemoveMorphTarget(GeometricObject& self, luaParams& params)
{
    // Exact: a third argument raises the error, even though only the first two are read.
    if (!Strings(params, 2, true)) params.Error("GeometricObject::RemoveMorphTarget: Wrong params! expected (string, string)!");
    self.RemoveMorphTarget(params.GetString(1), params.GetString(2));
}

void RemoveAllMorphTargets(GeometricObject& self, luaParams& params)
{
    // Not exact: a call with ("a", "b") passes the check and uses only "a".
    if (!Strings(params, 1, false)) params.Error("GeometricObject::RemoveAllMorphTargets: Wrong params! expected (string)!");
    self.RemoveAllMorphTargets(params.GetString(1));
}

// Takes luaParams only to fit the signature shared by the bound functions; arguments a script
// passes are not looked at.
void ResetAllMorphTargets(GeometricObject& self, luaParams&) { self.ResetAllMorphTargets(); }

void ReplaceMaterial(GeometricObject& self, luaParams& params)
{
    if (!Strings(params, 2, true)) params.Error("GeometricObject::ReplaceMaterial: Wrong params! expected (string, string)!");
    self.ReplaceMaterial(params.GetString(1), params.GetString(2));
}

void ResetAllMaterials(GeometricObject& self, luaParams&) { self.ResetAllMaterials(); }

void ReplaceAllMaterials(GeometricObject& self, luaParams& params)
{
    if (!Strings(params, 1, false)) params.Error("GeometricObject::ReplaceAllMaterials: Wrong params! expected (string)!");
    self.ReplaceAllMaterials(params.GetString(1));
}

void CreateMaterialCopy(GeometricObject& self, luaParams& params)
{
    if (!Strings(params, 1, false)) params.Error("GeometricObject::CreateMaterialCopy: Wrong params! expected (string)!");
    // A null from the object's CreateMaterialCopy reaches the script as nil, not as an error; here
    // only wrong arguments raise one.
    PushMaterial(params, self.CreateMaterialCopy(params.GetString(1)));
}

void GetMaterialCopy(GeometricObject& self, luaParams& params)
{
    if (!Strings(params, 1, false)) params.Error("GeometricObject::GetMaterialCopy: Wrong params! expected (string)!");
    PushMaterial(params, self.GetMaterialCopy(params.GetString(1)));
}

void GetMaterial(GeometricObject& self, luaParams& params)
{
    if (!Strings(params, 1, false)) params.Error("GeometricObject::GetMaterial: Wrong params! expected (string)!");
    PushMaterial(params, self.GetMaterial(params.GetString(1)));
}

// Answers nothing when the object has no material-property set.
void GetPropsetName(GeometricObject& self, luaParams& params)
{
    // A missing seam is treated the same as an object without a property set.
    tvk::GeometrySeam* seam = tvk::GeometrySeam::Installed();
    const char* name = seam ? seam->GetPropsetName(&self) : nullptr;
    // There is no else branch: without a name nothing is pushed, unlike PushMaterial, which pushes
    // a nil in that case.
    if (name) params.PushString(name);
}

void ReplaceRenderBlock(GeometricObject& self, luaParams& params)
{
    if (!Strings(params, 3, true))
        params.Error("GeometricObject::ReplaceRenderBlock: Wrong params! expected (string, string, string)!");
    self.ReplaceRenderBlock(params.GetString(1), params.GetString(2), params.GetString(3));
}

void ResetRenderBlocks(GeometricObject& self, luaParams&) { self.ResetRenderBlocks(); }
void Show(GeometricObject& self, luaParams&) { self.Show(); }
void Hide(GeometricObject& self, luaParams&) { self.Hide(); }

}  // namespace bound

}  // namespace

// Ties the name scripts call to the bound function that checks the arguments and forwards to the
// object. Changing a quoted name breaks the scripts that use it, and the error texts above spell
// the same names, so keep them in step.
void GeometricObject::DeclareScriptClass()
{
    ScriptBinding<GeometricObject>::Register<TransformObject>("GeometricObject")
        .DeclareMethod("SetMorphTarget", &bound::SetMorphTarget)
        .DeclareMethod("RemoveMorphTarget", &bound::RemoveMorphTarget)
        .DeclareMethod("RemoveAllMorphTargets", &bound::RemoveAllMorphTargets)
        .DeclareMethod("ResetAllMorphTargets", &bound::ResetAllMorphTargets)
        .DeclareMethod("ReplaceMaterial", &bound::ReplaceMaterial)
        .DeclareMethod("ResetAllMaterials", &bound::ResetAllMaterials)
        .DeclareMethod("ReplaceAllMaterials", &bound::ReplaceAllMaterials)
        .DeclareMethod("CreateMaterialCopy", &bound::CreateMaterialCopy)
        .DeclareMethod("GetMaterialCopy", &bound::GetMaterialCopy)
        .DeclareMethod("GetMaterial", &bound::GetMaterial)
        .DeclareMethod("GetPropsetName", &bound::GetPropsetName)
        .DeclareMethod("ReplaceRenderBlock", &bound::ReplaceRenderBlock)
        .DeclareMethod("ResetRenderBlocks", &bound::ResetRenderBlocks)
        .DeclareMethod("Show", &bound::Show)
        .DeclareMethod("Hide", &bound::Hide);
}
