// asAnimationDescriptor: entries, categories, references and queries. Parsing and the load job are
// in AnimationDescriptorLoad.cpp.
#include "anim/asAnimationDescriptor.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <unordered_set>

#include "anim/AnimDescManager.h"
#include "files/SoundManager.h"
#include "foundation/AtomicOperations.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "foundation/StringUtils.h"
#include "sound/Sound.h"

namespace {

// A null text stays null, so an unset animations file, load text or sounds file is still unset in
// a copy. The copy takes length + 1 bytes, which brings the terminator along.
std::unique_ptr<char[]> CopyDescText(const char* text)
{
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

// Takes the pointer by reference so that the entry's own field ends up null. The manager's release
// comes before the delete because it needs the wave CRC read from the sound.
void ReleaseEntrySound(Sound*& sound)
{
    if (!sound) return;
    if (SoundManager* manager = SoundManager::getInstance()) manager->release(sound->GetWaveCRC());
    delete sound;
    sound = nullptr;
}

}  // namespace

// ---- Entries and categories --------------------------------------------------------------------

asAnimationDescription::asAnimationDescription(const asAnimationDescription& other) { *this = other; }

// The clip's reference pointer and the category list are copied through their own assignments; the
// rest are plain values.
asAnimationDescription& asAnimationDescription::operator=(const asAnimationDescription& other)
{
    if (this == &other) return *this;
    mask[0] = other.mask[0];
    mask[1] = other.mask[1];
    clip = other.clip;
    speed = other.speed;
    blend_time = other.blend_time;
    blend_curve_strength = other.blend_curve_strength;
    user_number = other.user_number;
    categories = other.categories;
    node_crc = other.node_crc;
    // Only the pointer is copied, and an entry has no destructor that deletes it. The descriptor
    // that clears its entries decides whether the sound is freed.
    sound = other.sound;
    distance = other.distance;
    move_start_time = other.move_start_time;
    move_end_time = other.move_end_time;
    rot_start_time = other.rot_start_time;
    rot_end_time = other.rot_end_time;
    loop_hit_value1 = other.loop_hit_value1;
    loop_hit_value2 = other.loop_hit_value2;
    die_part_length = other.die_part_length;
    phase_count = other.phase_count;
    window1[0] = other.window1[0];
    window1[1] = other.window1[1];
    window2[0] = other.window2[0];
    window2[1] = other.window2[1];
    // Bit 7 is dropped: flags 0xC1 arrive as 0x41.
    flags = other.flags & kCopiedFlags;
    return *this;
}

// The member initialisers run first, so `name` is already null when the assignment deletes it.
asCategoryDescription::asCategoryDescription(const asCategoryDescription& other) { *this = other; }

asCategoryDescription& asCategoryDescription::operator=(const asCategoryDescription& other)
{
    // Needed because the next step frees `name`, which would also be the source text in a
    // self-assignment.
    if (this == &other) return *this;
    delete[] name;
    name = other.name ? CopyString(other.name) : nullptr;
    entries = other.entries;
    return *this;
}

// ---- Creation and destruction ------------------------------------------------------------------

asAnimationDescriptor::asAnimationDescriptor(const char* name)
    : Resource(false, 0), m_update_slot(this, &asAnimationDescriptor::resourceUpdated)
{
    SetFileName(name);
}

// The reference count, the candidate sets and both clip lists start fresh. A clone therefore has a
// count of 0 and is attached to no clip, even when the source is still waiting for some.
asAnimationDescriptor::asAnimationDescriptor(const asAnimationDescriptor& other)
    : Resource(other), m_update_slot(this, &asAnimationDescriptor::resourceUpdated)
{
    SetFileName(other.GetFileName());
    m_animations_file = CopyDescText(other.m_animations_file.get());
    m_load_text = CopyDescText(other.m_load_text.get());
    m_sounds_file = CopyDescText(other.m_sounds_file.get());
    m_descriptions = other.m_descriptions;
    m_categories = other.m_categories;
    // The index is rebuilt from the copied categories, since lookups must refer to this
    // descriptor's own list.
    IndexCategories();
    // kDestroyClips is left out, so the copy does not inherit the order to mark its clips
    // destroy-on-release.
    m_flags = other.m_flags & (kAnimationsRequested | kSoundsRequested | kCoverAnimationsLoaded);
    // The copy begins with one load outstanding; `EndPendingLoad` has to be called for it before
    // it counts as finished.
    m_pending_loads = 1;
    std::memcpy(m_speeds_min, other.m_speeds_min, sizeof m_speeds_min);
    std::memcpy(m_speeds_max, other.m_speeds_max, sizeof m_speeds_max);
    std::memcpy(m_speeds_opt, other.m_speeds_opt, sizeof m_speeds_opt);
}

asAnimationDescriptor::~asAnimationDescriptor()
{
    // A clone's sounds belong to the descriptor it was copied from (or were moved there).
    if (!GetCloneFlag()) {
        // Also detaches the update slot, which is a member of this object and must not stay
        // registered with a clip after it is gone.
        ClearAnimDescriptions(false);
        ClearCategoryDescriptions();
    }
}

SPtrReference<asAnimationDescriptor> asAnimationDescriptor::Create(const char* name)
{
    return SPtrReference<asAnimationDescriptor>(new asAnimationDescriptor(name));
}

asAnimationDescriptor* asAnimationDescriptor::CloneAnimDesc(const asAnimationDescriptor& descriptor)
{
    auto* clone = new asAnimationDescriptor(descriptor);
    clone->SetCloneFlag(true);
    return clone;
}

bool asAnimationDescriptor::DeleteAnimDesc(asAnimationDescriptor* descriptor, bool force)
{
    // A null descriptor is refused even with `force`, which overrides only the reference count.
    if (!descriptor || (descriptor->GetReferenceCount() != 0 && !force)) return false;
    delete descriptor;
    return true;
}

void asAnimationDescriptor::SetFileName(const char* name)
{
    // A null name is stored as an empty text, so `GetFileName` has a string to return and the CRC
    // has one to read.
    m_file_name = CopyDescText(name ? name : "");
    m_file_name_crc = CalcStringCRC32(m_file_name.get());
}

void asAnimationDescriptor::ClearLoadingInfo(bool sounds)
{
    m_animations_file.reset();
    m_load_text.reset();
    if (sounds) m_sounds_file.reset();
}

// ---- References --------------------------------------------------------------------------------

void asAnimationDescriptor::AddReference() { AtomicOperations::IncrementAtomic(&m_references); }

void asAnimationDescriptor::RemoveReference()
{
    // The decision rests on the decrement's own result, not on a second read of the counter, which
    // another thread may have changed meanwhile. The descriptor may be gone when this returns, so
    // callers must not touch it afterwards.
    OnReferenceReleased(AtomicOperations::DecrementAtomic(&m_references));
}

void asAnimationDescriptor::OnReferenceReleased(int32_t count)
{
    if (!getDestroyOnRelease()) return;
    if (count == 1) DestroyAsync();
    else if (count == 0) delete this;
}

// The clip flag is stored before the count is tested, because destruction may start inside this
// call and `ClearAnimDescriptions` reads the flag then.
void asAnimationDescriptor::SetDescToDestroy(bool destroy, bool clips)
{
    setDestroyOnRelease(destroy);
    if (clips) m_flags |= kDestroyClips;
    else m_flags &= ~kDestroyClips;
    if (!destroy) return;
    // The count may already be this low, in which case no later release would trigger the rule, so
    // it is applied here as well.
    if (m_references == 1) DestroyAsync();
    else if (m_references == 0) delete this;
}

void asAnimationDescriptor::DestroyAsync() { handBack(); }

void asAnimationDescriptor::SetCoverAnimationsLoaded(bool on)
{
    if (on) m_flags |= kCoverAnimationsLoaded;
    else m_flags &= ~kCoverAnimationsLoaded;
}

// ---- Clearing ----------------------------------------------------------------------------------

void asAnimationDescriptor::ClearAnimDescriptions(bool moving)
{
    // With `moving` the entries' sounds and clips are now someone else's: nothing is released or
    // marked, the pointers are just dropped. Otherwise the slots are detached first, while the
    // entries still hold their clips, since the awaited list has plain pointers.
    if (!moving) {
        StopWatchingClips();
        // Entries made from alternatives share one clip ("walk|run" with "left|right" gives four),
        // so the set lets each clip be marked once.
        std::unordered_set<const asAnimation*> marked;
        for (asAnimationDescription& entry : m_descriptions) {
            ReleaseEntrySound(entry.sound);
            // The entries' references go below; the manager destroys the clip after the last.
            if ((m_flags & kDestroyClips) && !entry.clip.isNull() && marked.insert(entry.clip.get()).second)
                entry.clip->setDestroyOnRelease(true);
        }
    }
    for (asAnimationDescription& entry : m_descriptions) entry.sound = nullptr;
    m_descriptions.Free();
    // Cached candidates are entry indices and would point into the freed list.
    ForgetCandidates();
    m_new_clips.Free();
}

// List and index go together: the index yields positions in the list.
void asAnimationDescriptor::ClearCategoryDescriptions()
{
    m_categories.Free();
    m_category_index.Clear();
}

// Names are added in list order, so the n-th one added stands for category n. `GetCategoryIndex`
// relies on this when it turns an index back into a name.
void asAnimationDescriptor::IndexCategories()
{
    m_category_index.Clear();
    for (int32_t c = 0; c < m_categories.GetCount(); ++c) m_category_index.Add(m_categories[c].name);
}

// ---- Waiting for clips -------------------------------------------------------------------------

void asAnimationDescriptor::WatchClips()
{
    for (asAnimation* clip : m_new_clips) {
        // A clip that is no longer loading would send no further end of load, and waiting for it
        // would never finish. One already awaited is skipped because its end lowers the count
        // once, however many entries use it.
        if (!clip->isLoading() || m_awaited.Find(clip) >= 0) continue;
        m_awaited.Add(clip);
        clip->addUpdateSlot(&m_update_slot);
        BeginPendingLoad();
    }
    m_new_clips.Free();
}

// Leaves the pending count as it is; the loads counted for these clips are not ended here.
void asAnimationDescriptor::StopWatchingClips()
{
    for (asAnimation* clip : m_awaited) clip->removeUpdateSlot(&m_update_slot);
    m_awaited.Free();
}

void asAnimationDescriptor::resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner)
{
    if (type != ResourceOwner::UpdateType::Loaded) return;
    // The owner is cast down in two steps so that the pointer compares equal to the one stored. A
    // clip not in the list is ignored, which keeps the count from falling twice for one clip.
    const int32_t index = m_awaited.Find(static_cast<asAnimation*>(static_cast<Resource*>(owner)));
    if (index < 0) return;
    m_awaited.RemoveAt(index);
    owner->removeUpdateSlot(&m_update_slot);
    // Comes last because it may report the descriptor as loaded; by then the clip is out of the
    // list and its slot is removed.
    EndPendingLoad();
}

void asAnimationDescriptor::EndPendingLoad()
{
    // The atomic decrement returns the new value, so exactly one caller sees it reach 0 and
    // reports the end.
    if (--m_pending_loads == 0) onFinishedLoading();
}

// ---- Queries -----------------------------------------------------------------------------------

int32_t asAnimationDescriptor::GetCategoryIndex(const char* name) const
{
    return m_category_index.Find(name, [this](int32_t c) { return m_categories[c].name; });
}

// Categories {3, 70} give first = 1 << 3 and second = 1 << 6. A count of 0 succeeds with both
// masks empty, which every entry matches. On false the masks may be partly filled and must not be
// used.
bool asAnimationDescriptor::BuildCategoryMask(int32_t count, const int32_t* categories, uint64_t& first,
                                              uint64_t& second) const
{
    first = second = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = categories[i];
        if (c < 0 || c >= m_categories.GetCount()) return false;
        if (c < 64) first |= uint64_t(1) << c;
        else second |= uint64_t(1) << (c - 64);
    }
    return true;
}

bool asAnimationDescriptor::IsInCategories(int32_t entry, int32_t count, const int32_t* categories) const
{
    const asAnimationDescription* description = GetAnimationDescription(entry);
    // The count test compares list lengths, so repeats matter: {5, 5} is refused for an entry
    // whose only category is 5. An empty request is false here, whereas the index queries accept
    // it.
    if (!description || count <= 0 || !categories || description->GetCategoryCount() < count) return false;
    // The entry's masks hold exactly its categories: a bit test instead of a search of its list,
    // asked several times a frame for each actor's playing clip.
    for (int32_t i = 0; i < count; ++i)
        if (!description->IsInCategory(categories[i])) return false;
    return true;
}

void asAnimationDescriptor::GetAnimationIndices(int32_t capacity, int32_t& found, int32_t* out, int32_t count,
                                                const int32_t* categories) const
{
    found = 0;
    if (!out || !categories || capacity <= 0 || count < 0) return;
    // Unused places stay -1, also when a category turns out to be invalid and nothing is found.
    for (int32_t i = 0; i < capacity; ++i) out[i] = -1;
    uint64_t first = 0, second = 0;
    if (!BuildCategoryMask(count, categories, first, second)) return;
    for (int32_t e = 0; e < m_descriptions.GetCount() && found < capacity; ++e) {
        const asAnimationDescription& d = m_descriptions[e];
        // An entry may have more categories than asked for: mask 0b1011 fits a request of 0b0011
        // but not one of 0b0100.
        if ((d.mask[0] & first) == first && (d.mask[1] & second) == second) out[found++] = e;
    }
}

// The result refers to a cache slot, so it holds only until that slot is refilled; use it before
// asking for other sets.
const std::vector<int32_t>& asAnimationDescriptor::CandidatesOf(uint64_t first, uint64_t second) const
{
    // The set asked last first: a frame asks for the same one again and again.
    const CandidateSet& last = m_candidate_sets[m_last_candidate_set];
    if (last.known && last.first == first && last.second == second) return last.entries;
    for (size_t i = 0; i < kCandidateSets; ++i) {
        const CandidateSet& set = m_candidate_sets[i];
        if (!set.known || set.first != first || set.second != second) continue;
        m_last_candidate_set = i;
        return set.entries;
    }
    // On a miss the slots are replaced in turn, 0 to 7 and then 0 again, regardless of which was
    // used last. A set without any fitting entry is kept too, so it is not scanned for again.
    m_last_candidate_set = m_next_candidate_set;
    CandidateSet& set = m_candidate_sets[m_next_candidate_set];
    m_next_candidate_set = (m_next_candidate_set + 1) % kCandidateSets;
    set.known = true;
    set.first = first;
    set.second = second;
    set.entries.clear();
    for (int32_t e = 0; e < m_descriptions.GetCount(); ++e) {
        const asAnimationDescription& d = m_descriptions[e];
        if ((d.mask[0] & first) == first && (d.mask[1] & second) == second) set.entries.push_back(e);
    }
    return set.entries;
}

void asAnimationDescriptor::ForgetCandidates() const
{
    // Clearing `known` is enough: both lookups in `CandidatesOf` test it, and the vectors keep
    // their memory for the refill.
    for (CandidateSet& set : m_candidate_sets) set.known = false;
}

int32_t asAnimationDescriptor::PickFitting(uint64_t first, uint64_t second) const
{
    const std::vector<int32_t>& candidates = CandidatesOf(first, second);
    if (candidates.empty()) return -1;
    // One draw among the candidates, in entry order.
    return candidates[g_global_rnd.Rand() % uint32_t(candidates.size())];
}

int32_t asAnimationDescriptor::GetRandomAnimationIndex(int32_t count, const int32_t* categories) const
{
    uint64_t first = 0, second = 0;
    // Null categories fail even with a count of 0; a valid pointer with a count of 0 picks among
    // all entries.
    if (!categories || count < 0 || !BuildCategoryMask(count, categories, first, second)) return -1;
    return PickFitting(first, second);
}

int32_t asAnimationDescriptor::GetRandomAnimationIndex(const asCategorySet& set) const
{
    // Stands in for the range check of `BuildCategoryMask`: with 10 categories, a top of 12 is
    // refused although it fits the masks. An empty set has top -1 and passes, so it picks among
    // all entries.
    if (set.outside || set.top >= m_categories.GetCount()) return -1;
    return PickFitting(set.mask[0], set.mask[1]);
}
