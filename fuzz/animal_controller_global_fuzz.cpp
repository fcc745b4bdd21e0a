// Fuzz target: arbitrary bytes as the animal controller's global file (its "hit_params", the root
// or a child of it): an animal controller whose template leaves its hit bucket unset takes them,
// then hits of growing bucket values fill the bucket, react and drain it over a few frames.
#include <string_view>

#include "controllers/AnimalControllerFixture.h"
#include "files/XMLClass.h"
#include "objects/DamageInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLClass document;
    if (document.Read(std::string_view(reinterpret_cast<const char*>(data), size), 0) != 0) return 0;
    tvk::test::AnimalControllerFixture fixture;
    csControllerAnimal::ReadGlobalParams(document);
    Actor* animal = fixture.AddAnimal(1);
    csControllerAnimal& controller = tvk::test::AnimalControllerFixture::Animal(*animal);
    for (const float bucket : {15.0f, 40.0f, 100.0f}) {
        DamageInfo hit;
        tvk::test::AnimalControllerFixture::HitOn(hit, *animal, "head", 0.0f, 3.0f, bucket);
        controller.Hit(hit);
        fixture.Advance(*animal, 3);
    }
    return 0;
}
