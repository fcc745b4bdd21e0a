// Fuzz target: a definition file read as a skin whose body and accessory files are the same file
// (each named by the demo skin's paths), so one input reaches every reader of skins. A skin that
// reads is cached under its path in any case, its records are whole (an empty accessory names no
// mesh, every "Age" and "Rack" target is one of the skin's own), and the cache empties again.
#include <cstring>

#include "actors/ActorSkin.h"
#include "support/TestSupport.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

constexpr const char* kFuzzSkinPath = "models\\actors\\skins\\fuzz.def";
// Where the input is written: the skin, and the files the demo skins name.
constexpr const char* kFuzzSkinCopies[] = {"models/actors/skins/fuzz.def", "models/actors/bodies/soldier_body.def",
                                   "models/actors/accessories/helmet.def", "models/actors/accessories/pack.def"};

bool IsTargetOfFuzzSkin(const ActorSkin& skin, const void* target)
{
    for (const auto& part : skin.GetBodyParts())
        for (const auto& accessory : part->accessories)
            if (accessory.get() == target) return true;
    for (const auto& variation : skin.GetBodyMaterialVariations())
        for (const std::string& path : variation->paths)
            if (&path == target) return true;
    for (const auto& part : skin.GetBodyParts())
        for (const auto& accessory : part->accessories)
            for (const auto& variation : accessory->variations)
                for (const std::string& path : variation->paths)
                    if (&path == target) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* copy : kFuzzSkinCopies) tvk::test::WriteFuzzInput("actor_skin", copy, data, size);
    ActorSkin* skin = ActorSkin::GetSkin(kFuzzSkinPath);
    if (skin) {
        Require(ActorSkin::GetSkin("MODELS\\actors\\SKINS\\fuzz.def") == skin);
        Require(ActorSkin::GetSkinCount() == 1);
        // A part's accessories are read or "Empty"; an empty one has no mesh path.
        for (const auto& part : skin->GetBodyParts())
            for (const auto& accessory : part->accessories) Require(!accessory->empty || accessory->mesh_path.empty());
        for (const char* name : {"Rack", "Age"})
            if (const ActorSkin::CustomParam* param = skin->GetCustomParam(name))
                for (const auto& entry : param->entries)
                    if (entry->target) Require(IsTargetOfFuzzSkin(*skin, entry->target));
        skin->GetCustomParamInt("gender");
        skin->GetCustomParamFloat("gender");
    }
    ActorSkin::DestroyAll();
    Require(ActorSkin::GetSkinCount() == 0);
    return 0;
}
