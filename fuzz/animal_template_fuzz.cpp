// Fuzz target: an animal template's elements handed to an animal under the animal controller (which
// takes the "controller" element), at difficulty 4, then the lists they filled looked at and the
// zone cache emptied again.
#include <string>

#include "actors/Animal.h"
#include "actors/DamageZones.h"
#include "controllers/ControllerAnimal.h"
#include "files/XMLClass.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    XMLClass document;
    if (document.Read(text.c_str(), 0) == 0) {
        Animal animal;
        animal.SetDifficulty(4);
        auto* controller = new csControllerAnimal();
        animal.SetControllerActor(controller);
        controller->Initialize(&animal);
        for (XMLElement* element = document.GetFirstElement(); element; element = element->GetNextElement())
            animal.ParseXMLTemplateElement(element);
        for (const AnimalSound& sound : animal.GetSounds()) Require(sound.path && sound.action >= 0 && sound.action <= 3);
        for (const char* path : animal.GetDieSoundPaths()) Require(path != nullptr);
        Require(animal.GetAnimalType() >= ANIMAL_BIG_GAME && animal.GetAnimalType() <= ANIMAL_SCORPION);
        Require(animal.GetItemTemplate() == nullptr);
    }
    DamageZones::FreeCache();
    Animal::ResetAnimalStatics();
    csControllerAnimal::ResetGlobalParams();
    return 0;
}
