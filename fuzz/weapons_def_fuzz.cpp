// Fuzz target: arbitrary bytes as "models\weapons\weapons.def" read into the actors' weapon list.
// A list that reads is whole (every entry has its file, with ".xml" from the last '.' and no '/';
// a name is the folder the file lies in), each name finds its first entry, the editor is offered
// every named entry, a second read leaves a filled list alone, and the list empties again.
#include <strings.h>

#include <cstring>

#include "actors/Actor.h"
#include "support/TestSupport.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

// Whether `name` is the folder that holds `file` (the part between its last two backslashes).
bool NamesFolderOf(const char* name, const char* file)
{
    const char* last = std::strrchr(file, '\\');
    if (!last) return false;
    const size_t length = std::strlen(name);
    return size_t(last - file) >= length + 1 && std::strncmp(last - length, name, length) == 0 &&
           last[-int(length) - 1] == '\\';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::WriteFuzzInput("weapons_def", "models/weapons/weapons.def", data, size);
    Actor::DestroyNames();
    if (Actor::LoadWeaponsDef(Actor::kWeaponsDefinition)) {
        const auto& list = Actor::GetWeaponList();
        int32_t named = 0;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            const Actor::WeaponName& weapon = list[i];
            Require(weapon.file != nullptr && std::strchr(weapon.file, '/') == nullptr);
            if (const char* dot = std::strrchr(weapon.file, '.')) Require(std::strcmp(dot, ".xml") == 0);
            if (!weapon.name) continue;
            ++named;
            Require(NamesFolderOf(weapon.name, weapon.file));
            const int32_t found = Actor::FindWeapon(weapon.name);
            Require(found >= 0 && found <= i && strcasecmp(list[found].name, weapon.name) == 0);
        }
        Actor actor;
        SimpleListDynamic<const char*, 4, 0> choices;
        actor.GetParameterValues("Weapon", choices);
        Require(choices.GetCount() == named);
        // A filled list refuses the second read; an empty one reads the same file again.
        const int32_t count = list.GetCount();
        Require(Actor::LoadWeaponsDef(Actor::kWeaponsDefinition) == (count == 0));
        Require(Actor::GetWeaponList().GetCount() == count);
    }
    Actor::DestroyNames();
    Require(Actor::GetWeaponList().GetCount() == 0);
    return 0;
}
