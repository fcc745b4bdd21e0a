// Actor: the known weapons (from "weapons.def") and the editor's character names.
#include "actors/Actor.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "actors/ActorWeaponLink.h"
#include "files/DefFileObject.h"
#include "files/FileFindObject.h"
#include "foundation/StringUtils.h"

// Each entry owns its two strings, which DestroyNames releases. An entry's position is the weapon
// index that FindWeapon returns and the name getters look up, so reordering or removing entries
// would change what a stored index means.
SimpleListDynamic<Actor::WeaponName, 4, 0> Actor::s_weapon_list;
SimpleListDynamic<const char*, 4, 0> Actor::s_name_list;

namespace {

constexpr const char* kCharacterFolder = "models\\actors\\characters";
constexpr const char* kCharacterPattern = "*.scp";
// The length of ".scp", the extension in the pattern above; LoadNames cuts that many characters
// off each file name.
constexpr size_t kCharacterSuffixLength = 4;

// One weapon of a "file" command's path: the path with ".xml" from its last '.', named after the
// folder between its last two backslashes (no name with fewer than two).
Actor::WeaponName WeaponOfPath(const char* text)
{
    std::string path(text);
    NormalizePath(path.data());
    // NormalizePath edits the characters in place and can't change the string's own length, so the
    // size is set again from the terminator before the searches from the end.
    path.resize(std::strlen(path.c_str()));
    // For example, items\rifle\gun.def becomes items\rifle\gun.xml. The last two backslashes are
    // at 5 and 11, so the name is the 5 characters from 6: "rifle".
    if (const size_t dot = path.rfind('.'); dot != std::string::npos) path.replace(dot, std::string::npos, ".xml");
    Actor::WeaponName weapon;
    weapon.file = CopyString(path.c_str());
    const size_t last = path.rfind('\\');
    // With the only backslash at 0, last - 1 would wrap round to npos and the second search would
    // find the same backslash again.
    if (last != std::string::npos && last > 0) {
        const size_t before = path.rfind('\\', last - 1);
        if (before != std::string::npos) weapon.name = CopyString(path.substr(before + 1, last - before - 1).c_str());
    }
    return weapon;
}

}  // namespace

// Fills the list once: while it holds entries, a further call changes nothing and returns false.
// True means that the "weapons" section was opened, not that a weapon was found in it.
bool Actor::LoadWeaponsDef(const char* file)
{
    if (!s_weapon_list.IsEmpty()) return false;
    DefFileObject definition(file, false);
    if (!definition.IsValid() || !definition.OpenSection("weapons")) return false;
    while (definition.OpenNextCommand()) {
        const char* command = definition.GetCommandName();
        if (!command || strcasecmp(command, "file") != 0) continue;
        char path[DefFileObject::kMaxLineLength + 1] = {};
        if (!definition.GetCommandParam(DFO_STRING, 0, path) || !path[0]) continue;
        s_weapon_list.Add(WeaponOfPath(path));
    }
    definition.CloseCurrentSection();
    // This section is optional and its absence does not affect the result. Just its first command
    // is read, whatever that command is called.
    if (definition.OpenSection("sound_after_fire_with_empty_magazine") && definition.OpenNextCommand()) {
        char sound[DefFileObject::kMaxLineLength + 1] = {};
        if (definition.GetCommandParam(DFO_STRING, 0, sound))
            tvk::ActorWeaponLink::Get().SetEmptyWeaponFireSoundPath(sound);
    }
    return true;
}

// The strings go before the lists, which hold only pointers to them. Afterwards old weapon indices
// find nothing, and LoadWeaponsDef can fill the list again.
void Actor::DestroyNames()
{
    for (WeaponName& weapon : s_weapon_list) {
        delete[] weapon.name;
        delete[] weapon.file;
    }
    s_weapon_list.Free();
    for (const char* name : s_name_list) delete[] name;
    s_name_list.Free();
}

void Actor::LoadNames()
{
    // This empties the weapon list as well as the character names, so LoadWeaponsDef has to run
    // after LoadNames, not before it.
    DestroyNames();
    FileFindObject find(kCharacterFolder, kCharacterPattern, FFOST_FILES, true);
    while (const FFOInfo* info = find.FindNext()) {
        const size_t length = std::strlen(info->name);
        if (length < kCharacterSuffixLength) continue;
        // Drops the extension: "wolf.scp" has 8 characters, and the first 4 are kept.
        s_name_list.Add(CopyString(std::string(info->name, length - kCharacterSuffixLength).c_str()));
    }
}

// Ignores case and returns the first match; entries without a name are passed over. The -1 for
// "not found" can be stored as an index, since WeaponNameAt turns it into an empty string.
int32_t Actor::FindWeapon(const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < s_weapon_list.GetCount(); ++i)
        if (s_weapon_list[i].name && strcasecmp(s_weapon_list[i].name, name) == 0) return i;
    return -1;
}

namespace {

baseString WeaponNameAt(const SimpleListDynamic<Actor::WeaponName, 4, 0>& list, int32_t index)
{
    if (index < 0 || index >= list.GetCount() || !list[index].name) return baseString();
    return baseString(list[index].name);
}

}  // namespace

baseString Actor::GetWeaponByName() const { return WeaponNameAt(s_weapon_list, m_weapon_index); }

baseString Actor::GetWeaponByNamePS2() const { return WeaponNameAt(s_weapon_list, m_weapon_index_ps2); }
