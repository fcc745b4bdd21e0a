// The class-wide registry, trash and destroyed keys of TalkSystem.
#include <cctype>
#include <string>
#include <vector>

#include "foundation/CRC32.h"
#include "foundation/scStream.h"
#include "dialogue/TalkSystem.h"

// Keeps talks unique by lower-cased file name and controls when they are deleted. Creation
// registers a talk; destruction takes it out of the registry and the trash before deleting it,
// while the trash puts deletion off until the talk's loading thread is idle. Keys of destroyed
// script-loaded talks are remembered and can be written to a stream; reading them back destroys
// the registered talks they match. The lists hold plain pointers, so a talk must leave both before
// it is deleted.
SimpleListDynamic<TalkSystem*, 4, 0> TalkSystem::s_talk_system_list;
SimpleListDynamic<TalkSystem*, 4, 0> TalkSystem::s_talk_system_trash;
SimpleListDynamic<uint32_t, 4, 0> TalkSystem::s_destroyed_talk_system_list;
std::atomic<bool> TalkSystem::s_load_audio{true};

namespace {

// A null path gives an empty name. The cast to uint8_t matters because tolower is undefined for
// negative char values.
std::string RegistryName(const char* path, bool backslashes)
{
    std::string name(path ? path : "");
    for (char& c : name) {
        c = char(std::tolower(uint8_t(c)));
        if (backslashes && c == '/') c = '\\';
    }
    return name;
}

// The CRC rejects most candidates cheaply; the name comparison then keeps two files with colliding
// CRCs apart. A talk with a null file name matches only an empty name.
TalkSystem* FindRegistered(const SimpleListDynamic<TalkSystem*, 4, 0>& list, const std::string& name)
{
    const uint32_t key = CalcStringCRC32(name.c_str());
    for (TalkSystem* talk : list) {
        const char* file = talk->GetTalkSystemFile();
        if (talk->GetTalkSystemFileCRC() == key && name == (file ? file : "")) return talk;
    }
    return nullptr;
}

}  // namespace

// For a name already registered the existing talk is returned as it is, and async and
// loadedFromScript have no effect.
TalkSystem* TalkSystem::Create(const char* path, bool async, bool loadedFromScript)
{
    const std::string name = RegistryName(path, false);
    if (TalkSystem* known = FindRegistered(s_talk_system_list, name)) return known;
    auto* talk = new TalkSystem;
    if (loadedFromScript) talk->SetLoadedFromScript();
    if (async)
        talk->AsyncLoad(name.c_str());
    else
        talk->Load(name.c_str());
    // The talk is registered whatever the load's outcome, so a later request for the same name
    // doesn't load again.
    s_talk_system_list.Add(talk);
    return talk;
}

TalkSystem* TalkSystem::Get(const char* path) { return FindRegistered(s_talk_system_list, RegistryName(path, true)); }

void TalkSystem::RemoveFromRegistry(TalkSystem* talk)
{
    const int index = s_talk_system_list.Find(talk);
    if (index >= 0) s_talk_system_list.RemoveAt(index);
}

void TalkSystem::Destroy(TalkSystem* talk)
{
    if (!talk) return;
    const uint32_t key = talk->GetTalkSystemFileCRC();
    // Only script-loaded talks leave a key behind, and each key is stored once.
    if (talk->IsLoadedFromScript() && s_destroyed_talk_system_list.Find(key) < 0) s_destroyed_talk_system_list.Add(key);
    RemoveFromRegistry(talk);
    // A talk in the trash too must not be deleted a second time from there.
    const int trashed = s_talk_system_trash.Find(talk);
    if (trashed >= 0) s_talk_system_trash.RemoveAt(trashed);
    delete talk;  // waits for a loading thread still inside its load
}

void TalkSystem::DestroyAll()
{
    // Destroy shrinks the list, so the walk runs backwards and tests the index again in case a
    // deletion removed more than one entry.
    for (int i = s_talk_system_list.GetCount() - 1; i >= 0; --i)
        if (i < s_talk_system_list.GetCount()) Destroy(s_talk_system_list[i]);
    s_talk_system_list.Clear();
    // Cleared last, because the Destroy calls above add the keys of script-loaded talks.
    s_destroyed_talk_system_list.Clear();
}

// Unlike DestroyAll, this keeps the destroyed keys, so a following SaveStateDestroyed writes them.
void TalkSystem::ReleaseAllLoadedFromScript()
{
    for (int i = s_talk_system_list.GetCount() - 1; i >= 0; --i)
        if (i < s_talk_system_list.GetCount() && s_talk_system_list[i]->IsLoadedFromScript())
            Destroy(s_talk_system_list[i]);
}

// Refusing duplicates keeps ProcessTrash from deleting a talk twice. The talk stays registered
// until then, so Create can still return it.
void TalkSystem::AddToTrash(TalkSystem* talk)
{
    if (talk && s_talk_system_trash.Find(talk) < 0) s_talk_system_trash.Add(talk);
}

void TalkSystem::ProcessTrash(bool force)
{
    for (int i = 0; i < s_talk_system_trash.GetCount();) {
        TalkSystem* talk = s_talk_system_trash[i];
        if (talk->IsThreadActive() && !force) {
            // The index advances only past a talk that is kept; after a removal the same slot
            // holds another entry or the end.
            ++i;
            continue;
        }
        s_talk_system_trash.RemoveAt(i);
        RemoveFromRegistry(talk);
        delete talk;  // joins the loading thread first when forced
    }
}

// Writes the count and then the keys, four bytes each: three keys take 16 bytes.
bool TalkSystem::SaveStateDestroyed(scStream& stream)
{
    const int count = s_destroyed_talk_system_list.GetCount();
    if (!stream.WriteDWord(uint32_t(count))) return false;
    for (uint32_t key : s_destroyed_talk_system_list)
        if (!stream.WriteDWord(key)) return false;
    return true;
}

bool TalkSystem::LoadStateDestroyed(scStream& stream)
{
    s_destroyed_talk_system_list.Clear();
    uint32_t count = 0;
    if (!stream.ReadDWord(count)) return false;
    // The keys must all be there before any is used.
    const uint32_t left = stream.GetMaxReadDataSize() - stream.GetDataSize();
    // Bounds the count before memory is allocated for it: with 10 bytes left, at most 2 keys are
    // accepted. A refusal leaves the destroyed list empty, since it was cleared above.
    if (count > left / 4) return false;
    std::vector<uint32_t> keys(count);
    for (uint32_t& key : keys)
        if (!stream.ReadDWord(key)) return false;
    for (uint32_t key : keys) s_destroyed_talk_system_list.Add(key);
    for (int i = s_talk_system_list.GetCount() - 1; i >= 0; --i) {
        if (i >= s_talk_system_list.GetCount()) continue;
        TalkSystem* talk = s_talk_system_list[i];
        // The key is already listed, so Destroy doesn't add it again.
        if (s_destroyed_talk_system_list.Find(talk->GetTalkSystemFileCRC()) >= 0) Destroy(talk);
    }
    return true;
}

void TalkSystem::ResetStatics()
{
    // The trash goes first, each talk leaving the registry too, so DestroyAll never meets a
    // deleted one.
    while (s_talk_system_trash.GetCount() > 0) {
        TalkSystem* talk = s_talk_system_trash[0];
        s_talk_system_trash.RemoveAt(0);
        RemoveFromRegistry(talk);
        delete talk;
    }
    DestroyAll();
    s_load_audio = true;
}
