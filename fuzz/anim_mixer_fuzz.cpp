// Fuzz target: the text of an actor mixer's "mixer" element read through `ParseXMLElement`, the
// creature chain built from it over the biped test figure, and a few frames run with a look-at,
// an aim and a hit.
#include <string_view>

#include "anim/asActorAnimationMixer.h"
#include "files/XMLClass.h"
#include "objects/ObjectTypes.h"
#include "support/BipedFixture.h"

namespace {

struct MixerFuzzSetting {
    tvk::test::AnimFixture fixture;
    MeshContainer* biped = fixture.Container("models/biped.msh", tvk::test::BipedMesh());
    tvk::test::EventOwner owner{OT_ANIMAL};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MixerFuzzSetting setting;
    XMLClass document;
    if (document.Read(std::string_view(reinterpret_cast<const char*>(data), size), 0) != 0) return 0;
    asActorAnimationMixer mixer;
    mixer.SetOwner(&setting.owner);
    mixer.ParseXMLElement(&document);
    mixer.SetMeshContainer(setting.biped);
    mixer.LookAtEx(VECTOR3(1.0f, 1.6f, 3.0f));
    mixer.AimTo(VECTOR3(0.2f, 1.4f, 5.0f));
    mixer.RandomHitRotation(0.5f, 0.1f, 0.2f);
    for (int i = 0; i < 3; ++i) {
        mixer.AdvanceTime(0.1f);
        mixer.AfterAdvanceTime();
    }
    return 0;
}
