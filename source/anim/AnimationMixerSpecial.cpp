// asAnimationMixer: the special-animation table, shared by every mixer. Slots never move; an emptied
// slot is reused by the next `AddSpecialAnimation`, the search starting at the slot emptied (or
// reused) last and wrapping once. The names of destroyed temporary special animations are kept for
// saved games.
#include <cstring>

#include "anim/asAnimationMixer.h"
#include "files/AnimationManager.h"
#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "files/ResourceNames.h"
#include "foundation/BuildSwitches.h"
#include "foundation/TArray.h"
#include "foundation/scStream.h"
#include "world/InternalReset.h"

namespace {

constexpr uint32_t kNoSpecialGroup = 0xFFFFFFFFu;
constexpr uint32_t kDestroyedCrcBytes = 4;

// The state shared by all mixers. `kicked` counts emptied slots and `last_kicked` is where the
// search for one begins; `destroyed` holds each file name CRC once; `load_group` stays
// kNoSpecialGroup until a group is first asked for.
struct SpecialTable {
    TArray<SPtrReference<asAnimation>> slots;
    int32_t kicked = 0;
    int32_t last_kicked = 0;
    SimpleListDynamic<uint32_t, 4, 0> destroyed;
    uint32_t load_group = kNoSpecialGroup;
};

// Made once and never destroyed: the clips it may still hold at exit belong to managers that are
// gone by then, so nothing must release them after main.
SpecialTable& Specials()
{
    static SpecialTable* table = new SpecialTable();
    return *table;
}

// The clip's slot (by identity); -1 when it is not in the table.
int32_t SpecialSlotOf(const asAnimation* clip)
{
    // Emptied slots hold null, so without this test a null clip would match the first of them.
    if (!clip) return -1;
    SpecialTable& t = Specials();
    for (int32_t i = 0; i < t.slots.GetCount(); ++i)
        if (t.slots[i].get() == clip) return i;
    return -1;
}

// The first slot whose clip has the name (normalised, any case); -1 when none.
int32_t SpecialSlotNamed(const char* name, bool loadedOnly)
{
    tvk::ResourceName normalized;
    if (!name || !normalized.assign(name)) return -1;
    normalized.normalize();
    SpecialTable& t = Specials();
    for (int32_t i = 0; i < t.slots.GetCount(); ++i) {
        const asAnimation* clip = t.slots[i].get();
        if (!clip || !tvk::EqualsNoCase(clip->GetFileName(), normalized.c_str())) continue;
        // A clip that is not loaded yet is passed over, not taken as a failure: a later slot with
        // the same name can still match.
        if (loadedOnly && clip->state() != ResourceOwner::State::Loaded) continue;
        return i;
    }
    return -1;
}

int32_t AppendSpecial(const SPtrReference<asAnimation>& clip)
{
    SpecialTable& t = Specials();
    t.slots.Add(clip);
    return t.slots.GetCount() - 1;
}

// What `DestroyTemporarySpecialAnimation` does to a clip that is in the table.
void DestroyTemporarySpecial(const SPtrReference<asAnimation>& clip)
{
    SpecialTable& t = Specials();
    // The search before adding keeps a CRC from being saved twice when a clip is loaded and
    // destroyed again.
    if (t.destroyed.Find(clip->GetFileNameCRC()) < 0) t.destroyed.Add(clip->GetFileNameCRC());
    clip->SetDestroy(true);
    // The callers hold a reference of their own, so the clip outlives the emptying of its slot.
    asAnimationMixer::RemoveSpecialAnimation(clip);
}

}  // namespace

int32_t asAnimationMixer::GetSpecialAnimationCount() { return Specials().slots.GetCount(); }
int32_t asAnimationMixer::GetKickedCount() { return Specials().kicked; }
const SimpleListDynamic<uint32_t, 4, 0>& asAnimationMixer::GetDestroyedTemporaryAnimations() { return Specials().destroyed; }

int32_t asAnimationMixer::LoadSpecialAnimation(const char* name)
{
    AnimationManager* clips = AnimationManager::getInstance();
    if (FileObject::GetGameMode() || !clips || !name) return -1;
    // The editor waits for the clip; otherwise the loading is asynchronous and the index may be
    // handed out before the clip is loaded.
    SPtrReference<asAnimation> clip = g_is_editor_version ? clips->load(name, kSpecialLevel, false)
                                                          : clips->loadAsync(name, kSpecialLevel, 0, false);
    if (clip.isNull()) return -1;
    const int32_t slot = SpecialSlotOf(clip.get());
    // A clip already in the table keeps its index; a new one goes to the end, without a search for
    // an emptied slot.
    return kSpecialBase + (slot >= 0 ? slot : AppendSpecial(clip));
}

int32_t asAnimationMixer::LoadSpecialAnimationStatic(const char* name)
{
    AnimationManager* clips = AnimationManager::getInstance();
    if (FileObject::GetGameMode() || !clips || !name) return -1;
    SPtrReference<asAnimation> clip = clips->load(name, kSpecialLevel, false);
    if (clip.isNull()) return -1;
    // AddSpecialAnimation returns a bare slot, so the base is added here to make an index that the
    // play methods accept.
    return kSpecialBase + AddSpecialAnimation(clip);
}

bool asAnimationMixer::LoadTemporarySpecialAnimation(const char* name)
{
    AnimationManager* clips = AnimationManager::getInstance();
    if (!clips || !name) return false;
    // Unlike the two loaders above this one also works in game mode, and its clips go into the
    // special load group. The caller gets no index and finds the clip by name.
    SPtrReference<asAnimation> clip = clips->loadAsync(name, kSpecialLevel, GetResourceLoadGroup(), false);
    if (clip.isNull()) return false;
    AddSpecialAnimation(clip);
    return true;
}

int32_t asAnimationMixer::AddSpecialAnimation(const SPtrReference<asAnimation>& clip)
{
    // Adding a clip twice returns its first slot, so a clip does not take up a second one.
    if (const int32_t slot = SpecialSlotOf(clip.get()); slot >= 0) return slot;
    SpecialTable& t = Specials();
    if (t.kicked > 0) {
        const int32_t size = t.slots.GetCount();
        for (int32_t i = 0; i < size; ++i) {
            // With 5 slots and last_kicked at 3 the order is 3, 4, 0, 1, 2: each slot is tried
            // once.
            int32_t slot = t.last_kicked + i;
            if (slot >= size) slot -= size;
            if (!t.slots[slot].isNull()) continue;
            t.slots[slot] = clip;
            --t.kicked;
            t.last_kicked = slot;
            return slot;
        }
        // A full pass found no empty slot, so the count is set right and later calls append
        // without searching.
        t.kicked = 0;
    }
    return AppendSpecial(clip);
}

// The result is a bare slot, or -1; kSpecialBase must be added before it is used as an index.
int32_t asAnimationMixer::IsSpecialAnimation(const SPtrReference<asAnimation>& clip) { return SpecialSlotOf(clip.get()); }

SPtrReference<asAnimation> asAnimationMixer::GetSpecialAnimation(int32_t index)
{
    SpecialTable& t = Specials();
    const int32_t slot = index - kSpecialBase;
    // An index past the end gives a null reference, and so does an emptied slot, so callers have
    // one case to test.
    if (index < kSpecialBase || slot >= t.slots.GetCount()) return {};
    return t.slots[slot];
}

SPtrReference<asAnimation> asAnimationMixer::GetSpecialAnimation(const char* name)
{
    const int32_t slot = SpecialSlotNamed(name, false);
    return slot >= 0 ? Specials().slots[slot] : SPtrReference<asAnimation>();
}

int32_t asAnimationMixer::GetSpecialAnimationIndexStatic(const char* name)
{
    // Only a loaded clip gets an index here, while the lookup by name above also returns one still
    // loading.
    const int32_t slot = SpecialSlotNamed(name, true);
    return slot >= 0 ? kSpecialBase + slot : -1;
}

float asAnimationMixer::GetSpecialAnimationLength(int32_t index)
{
    SPtrReference<asAnimation> clip = GetSpecialAnimation(index);
    return clip.isNull() ? 0.0f : clip->GetAnimationLength();
}

void asAnimationMixer::RemoveSpecialAnimation(const SPtrReference<asAnimation>& clip)
{
    const int32_t slot = SpecialSlotOf(clip.get());
    // A clip outside the table must not raise `kicked`, which has to match the number of slots
    // emptied here.
    if (slot < 0) return;
    SpecialTable& t = Specials();
    t.slots[slot].reset();
    ++t.kicked;
    t.last_kicked = slot;
}

bool asAnimationMixer::DestroyTemporarySpecialAnimation(const char* name)
{
    AnimationManager* clips = AnimationManager::getInstance();
    if (!name || !clips) return false;
    SPtrReference<asAnimation> clip = clips->get(name, true);
    // A clip that is not in the table is neither marked nor recorded as destroyed.
    if (clip.isNull() || SpecialSlotOf(clip.get()) < 0) return false;
    DestroyTemporarySpecial(clip);
    return true;
}

bool asAnimationMixer::SaveStateDestroyed(scStream& stream)
{
    const SimpleListDynamic<uint32_t, 4, 0>& destroyed = Specials().destroyed;
    // The count comes first, then one double word for each CRC: three names take 4 + 12 = 16
    // bytes.
    if (!stream.WriteDWord(uint32_t(destroyed.GetCount()))) return false;
    for (const uint32_t crc : destroyed)
        if (!stream.WriteDWord(crc)) return false;
    return true;
}

bool asAnimationMixer::LoadStateDestroyed(scStream& stream)
{
    SpecialTable& t = Specials();
    // The old list goes first; DestroyTemporarySpecial refills it below with the CRCs whose clips
    // are in the table.
    t.destroyed.Free();
    uint32_t stored = 0;
    if (!stream.ReadDWord(stored)) return false;
    const int32_t count = int32_t(stored);
    // A stored value above the signed range turns negative here and is treated like an empty list.
    if (count < 1) return true;
    // A count that the stream cannot hold is refused before anything is read.
    const uint32_t position = stream.GetDataSize(), end = stream.GetMaxReadDataSize();
    // The first test keeps the unsigned subtraction from wrapping. The product is taken in 64 bits
    // because a count of 0x40000000 times 4 would wrap to 0 in 32.
    if (position > end || uint64_t(count) * kDestroyedCrcBytes > end - position) return false;
    AnimationManager* clips = AnimationManager::getInstance();
    for (int32_t i = 0; i < count; ++i) {
        uint32_t crc = 0;
        // A failure here does not undo the clips already destroyed by earlier rounds.
        if (!stream.ReadDWord(crc)) return false;
        SPtrReference<asAnimation> clip = clips ? clips->get(crc, true) : SPtrReference<asAnimation>();
        if (!clip.isNull() && SpecialSlotOf(clip.get()) >= 0) DestroyTemporarySpecial(clip);
    }
    return true;
}

uint32_t asAnimationMixer::GetResourceLoadGroup()
{
    SpecialTable& t = Specials();
    ResourceLoader* loader = ResourceLoader::getInstance();
    // The group is made on first use. Without a loader the result is kNoSpecialGroup, and the next
    // call tries again.
    if (t.load_group == kNoSpecialGroup && loader) t.load_group = loader->createLoadGroup(kSpecialGroupStream, 0, false);
    return t.load_group;
}

void asAnimationMixer::DestroyResourceLoadGroup()
{
    SpecialTable& t = Specials();
    if (t.load_group == kNoSpecialGroup) return;
    if (ResourceLoader* loader = ResourceLoader::getInstance()) loader->destroyLoadGroup(t.load_group);
    // The group is forgotten even when the loader is already gone, so the next request creates a
    // new one.
    t.load_group = kNoSpecialGroup;
}

void asAnimationMixer::ResetStaticVariables()
{
    SpecialTable& t = Specials();
    // During an internal reset the slots stay, which keeps the indices already handed out valid;
    // the destroyed list and the counters restart either way. The load group is not touched here:
    // DestroyResourceLoadGroup ends it.
    if (!g_world_internal_reset) t.slots.Clear();
    t.destroyed.Free();
    t.kicked = 0;
    t.last_kicked = 0;
}
