// asAnimationDescriptor.h: the catalogue of clips one kind of owner plays (`asAnimationDescriptor`),
// its entries (`asAnimationDescription`) and categories (`asCategoryDescription`).
//
// A definition file (".def") lists entries in sections "animation" or "animations" (any case); an
// entry starts at a "file" command (the clip's path) and takes the commands up to the next "file":
// "categories" (names, lower-cased; a name may hold alternatives "walk|run"), and any case of
// "speed", "blend_time", "blend_curve_strength", "stop_old", "user_number", "pine_pos",
// "delta_anim", "steps_in_events", "distance", "move_start_time", "move_end_time",
// "rot_start_time", "rot_end_time", "loop_hit" (boolean, then two values), "die_part_length",
// "node_crc", "allow_hit_and_death", "phase_count", "window1", "window2". Every combination of alternatives becomes one entry, the first
// category turning fastest (walk|run, left|right: walk left, run left, walk right, run right), all
// sharing one clip. The section "phase_speeds" fills three 10 x 10 tables ("speed_min",
// "speed_max", "speed_opt": phase count clamped to 1..10, phase index to 0..9, value). A sounds
// file (section "sounds": "file" or "categories" filters, then "sound" commands) gives entries a
// sound each.
//
// Categories are found by two 64-bit masks per entry; a descriptor holds at most 128 categories: a
// name beyond them is refused (logged) and the entry that needs it is not added. A random pick
// counts the candidates and draws once from the global generator.
//
// Loading. The clips are asked of the animation manager (loaded asynchronously in the load group,
// at once in the editor); the descriptor stays loading ("pending loads") until its own load job
// and every clip it waits for have ended, then it is ready and tells its observers (the mixers). A
// clip that fails counts as ended: its entries stay (indices keep their meaning) and play the rest
// pose. An asynchronous load parses into a clone on the loader's I/O task; the main thread's
// finalize step moves the clone's entries in and only then attaches the descriptor to the clips it
// waits for, so observers and the pending count are only ever touched on the thread that completes
// jobs. The pending count is atomic all the same.
//
// References: atomic; the manager (AnimDescManager.h) holds one. Marked destroy-on-release, a count
// that falls to 1 hands it back to the manager and one that falls to 0 deletes it.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "anim/asAnimation.h"
#include "files/Resource.h"
#include "files/SPtrReference.h"
#include "files/Slot.h"
#include "foundation/CaseFoldedIndex.h"
#include "foundation/SimpleList.h"

class Sound;
struct rmAsyncJob;

struct asAnimationDescription {
    // Flag bits.
    static constexpr uint8_t kAllowHitAndDeath = 0x01;
    static constexpr uint8_t kSpecial = 0x02;
    static constexpr uint8_t kLoopHit = 0x04;
    static constexpr uint8_t kStepsInEvents = 0x08;
    static constexpr uint8_t kStopOld = 0x10;
    static constexpr uint8_t kPinPos = 0x20;
    static constexpr uint8_t kDelta = 0x40;
    static constexpr uint8_t kCopiedFlags = 0x7F;

    asAnimationDescription() = default;
    // Copies every field (the clip gains a reference) and flag bits 0 to 6; the sound is shared.
    asAnimationDescription(const asAnimationDescription& other);
    asAnimationDescription& operator=(const asAnimationDescription& other);

    bool IsSpecial() const { return (flags & kSpecial) != 0; }
    bool GetAllowHitAndDeath() const { return (flags & kAllowHitAndDeath) != 0; }
    bool GetStopOld() const { return (flags & kStopOld) != 0; }
    bool GetPinPos() const { return (flags & kPinPos) != 0; }
    bool GetDelta() const { return (flags & kDelta) != 0; }
    bool GetLoopHit() const { return (flags & kLoopHit) != 0; }
    bool GetStepsInEvents() const { return (flags & kStepsInEvents) != 0; }
    int32_t GetCategoryCount() const { return categories.GetCount(); }
    // Whether the entry is in the category (an index of its descriptor; false for none): one bit of
    // the masks, which hold exactly its categories.
    bool IsInCategory(int32_t category) const
    {
        return category >= 0 && category < int32_t(sizeof(mask) * 8) && ((mask[category / 64] >> (category % 64)) & 1) != 0;
    }

    uint64_t mask[2] = {0, 0};
    SPtrReference<asAnimation> clip;
    float speed = 1.0f;
    float blend_time = 0.1f;
    float blend_curve_strength = 0.0f;
    int32_t user_number = 0;
    SimpleListDynamic<int32_t, 4, 0> categories;  // indices into the descriptor's categories
    uint32_t node_crc = 0;
    Sound* sound = nullptr;  // the descriptor's
    float distance = -1.0f;
    float move_start_time = -1.0f;
    float move_end_time = -1.0f;
    float rot_start_time = -1.0f;
    float rot_end_time = -1.0f;
    float loop_hit_value1 = 0.0f;
    float loop_hit_value2 = 0.0f;
    float die_part_length = 0.0f;
    // Steps of a movement clip, which state changes keep in time ("phase_count"; 0 means 3).
    int32_t phase_count = 0;
    // Two time windows: a recover clip's "delta1" and "delta2" reactions, a block clip's block
    // ("window1", "window2": start and end in seconds; empty while the start is not below the end).
    float window1[2] = {0.0f, 0.0f};
    float window2[2] = {0.0f, 0.0f};
    uint8_t flags = 0;
};

// The categories of a pick or test, added one at a time as to a list of category indices: the
// masks, how many were added (a repeat counts again) and whether one was none (-1) or beyond the
// masks. Callers that build their categories from tables every call write no list to be read again.
struct asCategorySet {
    // Without branches: the categories come from tables, a few a state.
    void Add(int32_t category)
    {
        const uint32_t c = uint32_t(category);
        const bool inside = c < uint32_t(sizeof(mask) * 8);
        const uint64_t bit = uint64_t(1) << (c % 64);
        mask[0] |= c < 64 ? bit : 0;
        mask[1] |= inside && c >= 64 ? bit : 0;
        count += inside ? 1 : 0;
        outside = outside || !inside;
        top = category > top ? category : top;
    }
    // As adding the other set's categories one by one, in the order they were added there.
    void Merge(const asCategorySet& other)
    {
        mask[0] |= other.mask[0];
        mask[1] |= other.mask[1];
        count += other.count;
        outside = outside || other.outside;
        top = other.top > top ? other.top : top;
    }

    uint64_t mask[2] = {0, 0};
    int32_t count = 0;
    int32_t top = -1;
    bool outside = false;
};

struct asCategoryDescription {
    asCategoryDescription() = default;
    asCategoryDescription(const asCategoryDescription& other);
    asCategoryDescription& operator=(const asCategoryDescription& other);
    ~asCategoryDescription() { delete[] name; }

    char* name = nullptr;  // owned, lower case
    SimpleListDynamic<int32_t, 8, 0> entries;  // indices of the descriptions in the category
};

class asAnimationDescriptor : public Resource {
public:
    static constexpr int32_t kPhases = 10;
    static constexpr int32_t kMaxCategories = 128;
    static constexpr int32_t kGrowth = 8;
    // Flag bits.
    static constexpr uint32_t kAnimationsRequested = 0x01;
    static constexpr uint32_t kSoundsRequested = 0x02;
    static constexpr uint32_t kCoverAnimationsLoaded = 0x04;
    static constexpr uint32_t kDestroyClips = 0x08;
    // The level at which descriptors load their clips, and the sounds of entries.
    static constexpr uint32_t kClipLevel = 1;
    static constexpr uint32_t kSoundLevel = 2;
    static constexpr uint32_t kDefaultSoundCategory = 8;

    using PhaseTable = float[kPhases][kPhases];

    // ---- Creation and destruction
    // A new, empty descriptor with one reference; nothing is read.
    static SPtrReference<asAnimationDescriptor> Create(const char* name);
    // A copy (entries with their clips, categories, phase tables, loading texts) marked as a clone.
    static asAnimationDescriptor* CloneAnimDesc(const asAnimationDescriptor& descriptor);
    // Deletes the descriptor when its count is 0 or `force`; false otherwise.
    static bool DeleteAnimDesc(asAnimationDescriptor* descriptor, bool force);
    ~asAnimationDescriptor() override;
    asAnimationDescriptor& operator=(const asAnimationDescriptor&) = delete;

    // ---- References
    volatile int32_t* GetReferenceCountPtr() { return &m_references; }
    int32_t GetReferenceCount() const { return m_references; }
    void AddReference();
    void RemoveReference();
    void OnReferenceReleased(int32_t count);
    // Marks the descriptor (and, with `clips`, its clips when it goes) destroy-on-release.
    void SetDescToDestroy(bool destroy, bool clips);
    bool GetDescToDestroy() const { return getDestroyOnRelease(); }
    void DestroyAsync();

    // ---- Loading
    // Reads the descriptor's own file at once (its clips still load in group 0); nothing when the
    // animations were requested before.
    void LoadAllAnimations();
    // Queues the load job of the descriptor's own file; nothing when requested before.
    void LoadAllAnimationsAsync(uint32_t groupId);
    // Queues a load job of another definition file whose entries are added.
    void LoadAnimationsAsync(const char* file, uint32_t groupId, const char* loadText);
    // The sounds file read at the end of the next animation load; false when sounds were requested.
    bool LoadAllSoundsAsync(const char* file);
    // Reads the sounds file at once; false when sounds were requested.
    bool LoadAllSounds(const char* file);
    // Parses a definition file into this descriptor; the clips this descriptor must wait for are
    // noted and attached by `WatchClips` on the thread that completes jobs.
    void LoadAnimations(const char* file, uint32_t groupId, const char* loadText);
    void LoadSounds(const char* file, uint32_t groupId);
    // Job steps.
    static void DoPrepareAnimDescAsyncLoad(rmAsyncJob* job);
    static void DoLoadAnimDescAsync(rmAsyncJob* job);
    static void DoFinalizeAnimDescAsyncLoad(rmAsyncJob* job);
    static void DoDestroyAnimDescAsync(rmAsyncJob* job);
    // Forgets the animations file and load text (and, with `sounds`, the sounds file): a load job's
    // clone took them.
    void ClearLoadingInfo(bool sounds);
    // Takes the clone's entries, categories, phase tables, size and clips to wait for; frees the
    // loading texts.
    void MoveAnimDescData(asAnimationDescriptor& clone);
    int32_t GetPendingLoads() const { return m_pending_loads.load(); }
    // One load more to wait for (the load job's prepare step and the synchronous load).
    void BeginPendingLoad() { ++m_pending_loads; }
    // One load fewer; the descriptor is ready when none is left.
    void EndPendingLoad();

    // ---- Queries
    int32_t GetAnimationCount() const { return m_descriptions.GetCount(); }
    // Inline: asked several times a frame for every actor's playing clip.
    const asAnimationDescription* GetAnimationDescription(int32_t index) const
    {
        return index >= 0 && index < m_descriptions.GetCount() ? &m_descriptions[index] : nullptr;
    }
    int32_t GetCategoriesCount() const { return m_categories.GetCount(); }
    const asCategoryDescription* GetCategories() const { return m_categories.GetData(); }
    // The category whose name equals `name` without regard to case; -1 when none (or null).
    int32_t GetCategoryIndex(const char* name) const;
    bool BuildCategoryMask(int32_t count, const int32_t* categories, uint64_t& first, uint64_t& second) const;
    bool IsInCategories(int32_t entry, int32_t count, const int32_t* categories) const;
    // As the list forms with the set's categories in the order they were added.
    bool IsInCategories(int32_t entry, const asCategorySet& set) const
    {
        const asAnimationDescription* description = GetAnimationDescription(entry);
        return description && !set.outside && set.count > 0 && description->GetCategoryCount() >= set.count &&
               (description->mask[0] & set.mask[0]) == set.mask[0] && (description->mask[1] & set.mask[1]) == set.mask[1];
    }
    // The entries whose masks hold every requested category, in order, up to `capacity`.
    void GetAnimationIndices(int32_t capacity, int32_t& found, int32_t* out, int32_t count,
                             const int32_t* categories) const;
    int32_t GetRandomAnimationIndex(int32_t count, const int32_t* categories) const;
    int32_t GetRandomAnimationIndex(const asCategorySet& set) const;
    const PhaseTable& GetMovePhaseSpeedsMin() const { return m_speeds_min; }
    const PhaseTable& GetMovePhaseSpeedsMax() const { return m_speeds_max; }
    const PhaseTable& GetMovePhaseSpeedsOpt() const { return m_speeds_opt; }
    const char* GetFileName() const { return m_file_name.get(); }
    uint32_t getFileNameCrc() const { return m_file_name_crc; }
    void SetCoverAnimationsLoaded(bool on);
    bool GetCoverAnimationsLoaded() const { return (m_flags & kCoverAnimationsLoaded) != 0; }
    uint32_t GetFlags() const { return m_flags; }
    // Test view: the clips whose end the descriptor still waits for.
    int32_t GetAwaitedClipCount() const { return m_awaited.GetCount(); }

protected:
    void resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner);

private:
    struct Entry;

    explicit asAnimationDescriptor(const char* name);
    asAnimationDescriptor(const asAnimationDescriptor& other);

    // A random entry whose masks hold both of these; -1 when none (no draw then).
    int32_t PickFitting(uint64_t first, uint64_t second) const;
    void SetFileName(const char* name);
    void AddEntryToDesc(const Entry& entry, uint32_t groupId);
    void AddNewAnimation(const Entry& entry, const char* const* names, uint32_t groupId);
    // The index of the category of that name, made when new; -1 when the descriptor is full.
    int32_t FindOrAddCategory(const char* name);
    void ClearAnimDescriptions(bool moving);
    void ClearCategoryDescriptions();
    // Rebuilds the name index from the categories, after they were copied or moved in whole.
    void IndexCategories();
    // The entries whose masks hold both masks, in order: kept for the sets asked last.
    const std::vector<int32_t>& CandidatesOf(uint64_t first, uint64_t second) const;
    // Called whenever the entries change.
    void ForgetCandidates() const;
    // Attaches this descriptor to the noted clips that are still loading and counts them.
    void WatchClips();
    void StopWatchingClips();

    Slot<asAnimationDescriptor, ResourceOwner::UpdateType, ResourceOwner*> m_update_slot;
    std::unique_ptr<char[]> m_file_name;
    uint32_t m_file_name_crc = 0;
    std::unique_ptr<char[]> m_animations_file;
    std::unique_ptr<char[]> m_load_text;
    std::unique_ptr<char[]> m_sounds_file;
    SimpleListDynamic<asAnimationDescription, kGrowth, 0> m_descriptions;
    SimpleListDynamic<asCategoryDescription, kGrowth, 0> m_categories;
    // The categories' names: behaviours and controllers ask for categories by name every frame.
    tvk::CaseFoldedIndex m_category_index;
    uint32_t m_flags = 0;
    std::atomic<int32_t> m_pending_loads{0};
    PhaseTable m_speeds_min = {};
    PhaseTable m_speeds_max = {};
    PhaseTable m_speeds_opt = {};
    volatile int32_t m_references = 0;
    // Clips noted by a parse, not attached yet; and the attached clips still loading.
    SimpleListDynamic<asAnimation*, 4, 0> m_new_clips;
    SimpleListDynamic<asAnimation*, 4, 0> m_awaited;
    // The actors' state machines draw from the same few category sets every frame: each set's
    // entries are found once instead of by two scans of every entry at each draw. Asked and
    // refilled on the thread that plays the clips; not copied with the descriptor.
    struct CandidateSet {
        bool known = false;
        uint64_t first = 0, second = 0;
        std::vector<int32_t> entries;
    };
    static constexpr size_t kCandidateSets = 8;
    mutable std::array<CandidateSet, kCandidateSets> m_candidate_sets;
    mutable size_t m_next_candidate_set = 0;
    mutable size_t m_last_candidate_set = 0;
};
