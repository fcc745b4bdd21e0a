// Fuzz target: a selector byte, then 0: the text of a bird definition file, read as the spawner
// reads it (its first element through the definition reader and the spawner); 1, 2, 3: an encoded
// saved part as the save state of a bird spawner, of a bird, of a bird point. A spawner that loads
// is stepped (its birds flying over a linked point) and saved again.
#include <string>

#include "files/XMLClass.h"
#include "foundation/scStream.h"
#include "gameplay/objects/BirdFixture.h"

namespace {

void ReadDefinition(const uint8_t* data, size_t size)
{
    XMLClass document;
    if (document.Read(std::string_view(reinterpret_cast<const char*>(data), size), 0) != 0) return;
    const XMLElement* first = document.GetFirstElement();
    if (!first) return;
    BirdDefinition definition;
    std::string error;
    tvk::ReadBirdDefinition(*first, definition, error);
    BirdSpawner spawner;
    spawner.ParseXMLTemplateElement(*first);
}

void LoadStates(uint8_t selector, const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return;
    tvk::test::BirdFixture fixture;
    tvk::test::RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3(0.0f, 1.0f, 0.0f));
    BirdPoint* point = fixture.AddPoint(VECTOR3(0.0f, 3.0f, 8.0f));
    tvk::test::BirdFixture::Link(*spawner, *point);
    auto load = [&](BaseObject& object) {
        return tvk::test::LoadPart(part, [&](scStream& s) { return object.LoadState(s); });
    };
    if (selector == 1) {
        if (!load(*spawner)) return;
    } else if (selector == 2) {
        spawner->Spawn(1);
        fixture.Step(1);
        if (spawner->GetBirdsCount() != 1 || !load(*spawner->GetLiveBirds()[0])) return;
    } else {
        if (!load(*point)) return;
    }
    spawner->ScareAllBirds();
    fixture.Step(8);
    tvk::test::SavePart([&](scStream& s) { return spawner->SaveState(s); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    if (data[0] == 0) ReadDefinition(data + 1, size - 1);
    else if (data[0] <= 3) LoadStates(data[0], data + 1, size - 1);
    return 0;
}
