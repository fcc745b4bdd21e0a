// asAnimationDescriptor: the definition file and sounds file, and the load job.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "anim/AnimDescManager.h"
#include "anim/asAnimationDescriptor.h"
#include "files/AnimationManager.h"
#include "files/DefFileObject.h"
#include "files/ResourceJobs.h"
#include "files/SoundManager.h"
#include "files/StreamManager.h"
#include "files/rmAsyncJob.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/StringUtils.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"

namespace {

// Set by the load step and tested by the finalize step, which treats any other value as a failed
// load.
constexpr uint32_t kDescJobDone = 0;
// Animation indices 0 to 65535 name a descriptor's entries: it holds no more.
constexpr int32_t kMaxDescEntries = 0x10000;
// The size includes the terminating zero, so the longest path accepted is 259 characters.
constexpr size_t kDescPathBuffer = 260;

// Status words of the load job.
const char* DescThreadName() { return tvk::LoaderThreadName(); }

// Lowers ASCII letters only and leaves other bytes alone; null gives an empty string. Categories
// of a definition file pass through here, so "Walk" and "walk" become one category under the exact
// comparisons used later.
std::string LowerCaseName(const char* text)
{
    std::string lower = text ? text : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

// The alternatives of one category name ("walk|run").
std::vector<std::string> CategoryAlternatives(const std::string& name)
{
    // There is at least one alternative, since a name without a bar is returned whole and an empty
    // name gives one empty string. The product of the counts in `AddEntryToDesc` therefore never
    // becomes 0. "walk||run" gives "walk", "" and "run".
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t bar = name.find('|', start);
        out.push_back(name.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

bool FloatParam(DefFileObject& file, DFO_ParamType type, int index, float& value) { return file.GetCommandParam(type, index, value); }

}  // namespace

// One entry of a definition file while it is read.
struct asAnimationDescriptor::Entry {
    // Values shared by every animation the entry expands to; `AddNewAnimation` copies them and
    // fills in the clip, masks and categories for each combination.
    asAnimationDescription values;
    std::string path;
    std::vector<std::string> categories;

    void Reset()
    {
        values = asAnimationDescription();
        path.clear();
        categories.clear();
    }
};

namespace {

// Reads one command of an entry into it (the commands other than "file" and "categories").
void ReadEntryCommand(DefFileObject& file, const char* command, asAnimationDescription& d)
{
    const auto is = [command](const char* name) { return strcasecmp(command, name) == 0; };
    // Sets or clears one bit and leaves the others. A parameter that cannot be read as a bool
    // changes nothing, so the bit keeps its earlier state.
    const auto flag = [&](uint8_t bit) {
        bool on = false;
        if (!file.GetCommandParam(DFO_BOOL, 0, on)) return;
        d.flags = on ? uint8_t(d.flags | bit) : uint8_t(d.flags & ~bit);
    };
    if (is("speed")) FloatParam(file, DFO_FLOAT, 0, d.speed);
    else if (is("blend_time")) FloatParam(file, DFO_FLOAT, 0, d.blend_time);
    else if (is("blend_curve_strength")) FloatParam(file, DFO_FLOAT, 0, d.blend_curve_strength);
    else if (is("stop_old")) flag(asAnimationDescription::kStopOld);
    else if (is("user_number")) file.GetCommandParam(DFO_INT, 0, d.user_number);
    else if (is("pine_pos")) flag(asAnimationDescription::kPinPos);
    else if (is("delta_anim")) flag(asAnimationDescription::kDelta);
    else if (is("steps_in_events")) flag(asAnimationDescription::kStepsInEvents);
    else if (is("distance")) FloatParam(file, DFO_FLOAT, 0, d.distance);
    else if (is("move_start_time")) FloatParam(file, DFO_FLOAT, 0, d.move_start_time);
    else if (is("move_end_time")) FloatParam(file, DFO_FLOAT, 0, d.move_end_time);
    else if (is("rot_start_time")) FloatParam(file, DFO_FLOAT, 0, d.rot_start_time);
    else if (is("rot_end_time")) FloatParam(file, DFO_FLOAT, 0, d.rot_end_time);
    else if (is("die_part_length")) FloatParam(file, DFO_FLOAT, 0, d.die_part_length);
    else if (is("allow_hit_and_death")) flag(asAnimationDescription::kAllowHitAndDeath);
    else if (is("phase_count")) file.GetCommandParam(DFO_INT, 0, d.phase_count);
    else if (is("window1") || is("window2")) {
        // Both windows take a pair of floats, and each is read on its own: a missing second value
        // leaves that element as it was.
        float* window = is("window1") ? d.window1 : d.window2;
        FloatParam(file, DFO_FLOAT, 0, window[0]);
        FloatParam(file, DFO_FLOAT, 1, window[1]);
    }
    else if (is("node_crc")) {
        if (const char* name = file.GetCommandParamText(0)) d.node_crc = CalcStringCRC32(name);
    } else if (is("loop_hit")) {
        // The switch is read here as well as in `flag`, because the two values after it are taken
        // only when it is on. "Off" clears the bit and leaves both values as they were.
        bool on = false;
        if (!file.GetCommandParam(DFO_BOOL, 0, on)) return;
        flag(asAnimationDescription::kLoopHit);
        if (!on) return;
        FloatParam(file, DFO_FLOAT, 1, d.loop_hit_value1);
        FloatParam(file, DFO_FLOAT, 2, d.loop_hit_value2);
    }
}

// "speed_min" / "speed_max" / "speed_opt" phases, index, value.
void ReadPhaseSpeeds(DefFileObject& file, float (&min)[10][10], float (&max)[10][10], float (&opt)[10][10])
{
    // Fills the three tables that belong to the descriptor itself, not to an entry. Cells the file
    // does not name keep what they held, and a file without the section changes nothing.
    if (!file.OpenSection("phase_speeds")) return;
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        // The command picks the table; any other command gives null and is skipped below.
        float(*table)[10] = std::strcmp(command, "speed_min") == 0   ? min
                            : std::strcmp(command, "speed_max") == 0 ? max
                            : std::strcmp(command, "speed_opt") == 0 ? opt
                                                                      : nullptr;
        int32_t phases = 0, index = 0;
        float speed = 0.0f;
        if (!table || !file.GetCommandParam(DFO_INT, 0, phases) || !file.GetCommandParam(DFO_INT, 1, index) ||
            !file.GetCommandParam(DFO_FLOAT, 2, speed))
            continue;
        // Out-of-range numbers are clamped, not refused, so the write stays inside the 10 by 10
        // table. Phases count from 1 and the index from 0: phases 3, index 0 goes to row 2, column
        // 0, and phases 12, index -1 goes to row 9, column 0.
        phases = phases < 1 ? 1 : (phases > 10 ? 10 : phases);
        index = index < 0 ? 0 : (index > 9 ? 9 : index);
        table[phases - 1][index] = speed;
    }
}

}  // namespace

// ---- Definition file ---------------------------------------------------------------------------

void asAnimationDescriptor::LoadAnimations(const char* name, uint32_t groupId, const char*)
{
    // A load job without an animations file ends here and adds nothing to its clone.
    if (!name) return;
    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(name);
    DefFileObject file(name, false);
    if (!file.IsValid()) return;
    // Added to the size so far, so several files read into one descriptor sum up;
    // `MoveAnimDescData` later carries the clone's total over.
    setSize(getSize() + file.getFileSize());
    ReadPhaseSpeeds(file, m_speeds_min, m_speeds_max, m_speeds_opt);

    Entry entry;
    // `ReadPhaseSpeeds` leaves its section open, so it is closed before the walk over the
    // animation sections.
    file.CloseCurrentSection();
    while (file.OpenNextSection()) {
        const char* section = file.GetSectionName();
        if (strcasecmp(section, "animation") != 0 && strcasecmp(section, "animations") != 0) continue;
        // Nothing carries over from one section to the next.
        entry.Reset();
        while (file.OpenNextCommand()) {
            const char* command = file.GetCommandName();
            if (std::strcmp(command, "file") == 0) {
                // A "file" command ends the entry before it and starts a new one. In "file A,
                // speed 2, file B" the speed belongs to A, and B starts again from the defaults,
                // so an entry's commands must follow its own "file".
                if (!entry.path.empty()) AddEntryToDesc(entry, groupId);
                entry.Reset();
                const char* path = file.GetCommandParamText(0);
                // The entry was just reset, so a missing or overlong path leaves it without one.
                // The commands up to the next "file" are still read, but the entry is then
                // dropped.
                if (!path || std::strlen(path) >= kDescPathBuffer) continue;
                char normalized[kDescPathBuffer];
                std::memcpy(normalized, path, std::strlen(path) + 1);
                NormalizePath(normalized);
                entry.path = normalized;
            } else if (std::strcmp(command, "categories") == 0) {
                if (file.GetCommandParamCount() < 1) continue;
                // A later "categories" line replaces the earlier one; the two are not merged.
                entry.categories.clear();
                for (int i = 0; i < file.GetCommandParamCount(); ++i)
                    entry.categories.push_back(LowerCaseName(file.GetCommandParamText(i)));
            } else {
                ReadEntryCommand(file, command, entry.values);
            }
        }
        // The last entry of a section has no "file" command after it to add it.
        if (!entry.path.empty()) AddEntryToDesc(entry, groupId);
    }
    // Read last, because sounds are attached only to entries that already exist.
    if (m_sounds_file) LoadSounds(m_sounds_file.get(), groupId);
}

// Expands an entry into one animation per combination of its category alternatives. "walk|run",
// "slow", "left|right" gives 2 * 1 * 2 = 4 animations, all of the same clip and values. An entry
// without a path or without categories adds nothing.
void asAnimationDescriptor::AddEntryToDesc(const Entry& entry, uint32_t groupId)
{
    if (entry.path.empty() || entry.categories.empty()) return;
    std::vector<std::vector<std::string>> alternatives;
    int64_t combinations = 1;
    for (const std::string& category : entry.categories) {
        alternatives.push_back(CategoryAlternatives(category));
        combinations *= int64_t(alternatives.back().size());
        // Tested after every factor, which stops the product from growing far past the limit
        // before it is noticed. The whole entry is left out, so no part of its combinations is
        // added.
        if (combinations + GetAnimationCount() > kMaxDescEntries) {
            LOG("animation descriptor: \"%s\": the entry of \"%s\" would pass %d entries; it is left out", GetFileName(),
                entry.path.c_str(), kMaxDescEntries);
            return;
        }
    }
    // The list grows by a small step; a file of thousands of entries would move every entry once
    // per step, so room for this entry's combinations is made at once, at least doubling.
    const int32_t needed = GetAnimationCount() + int32_t(combinations);
    // With 100 entries in a capacity of 100 and 4 combinations to come, `needed` is 104 and the
    // capacity becomes 200.
    if (needed > m_descriptions.GetCapacity()) m_descriptions.Resize(std::max(needed, 2 * m_descriptions.GetCapacity()));
    // An odometer whose first category turns fastest.
    std::vector<size_t> digit(alternatives.size(), 0);
    // The pointers refer to strings inside `alternatives`, which must stay unchanged until the
    // loop ends.
    std::vector<const char*> names(alternatives.size());
    for (;;) {
        for (size_t j = 0; j < alternatives.size(); ++j) names[j] = alternatives[j][digit[j]].c_str();
        AddNewAnimation(entry, names.data(), groupId);
        // Advances to the next combination. A digit that reaches its number of alternatives
        // returns to 0 and carries into the next; a carry past the last digit means every
        // combination was made. For "walk|run", "left|right" the order is walk left, run left,
        // walk right, run right.
        size_t j = 0;
        while (j < digit.size() && ++digit[j] == alternatives[j].size()) digit[j++] = 0;
        if (j == digit.size()) return;
    }
}

// Returns the category's index, adding it with its own copy of the name when it is new. The result
// is -1 once `kMaxCategories` are in use; `AddNewAnimation` counts beforehand, because it uses the
// index directly.
int32_t asAnimationDescriptor::FindOrAddCategory(const char* name)
{
    for (int32_t c = 0; c < m_categories.GetCount(); ++c)
        if (std::strcmp(m_categories[c].name, name) == 0) return c;
    if (m_categories.GetCount() >= kMaxCategories) return -1;
    asCategoryDescription category;
    category.name = CopyString(name);
    const int32_t index = m_categories.Add(category);
    m_category_index.Add(m_categories[index].name);
    return index;
}

// Adds one animation for one combination of category names, `names` holding one name per category
// of the entry. All the checks that can refuse it come before the first change, so a refused
// animation leaves no category or index behind.
void asAnimationDescriptor::AddNewAnimation(const Entry& entry, const char* const* names, uint32_t groupId)
{
    const int32_t count = int32_t(entry.categories.size());
    // Every category must fit before anything is made: the masks hold 128.
    int32_t missing = 0;
    // Counts the names that would need a new category. The second inner loop keeps a name repeated
    // within the entry from counting twice: new names "a", "b", "a" make 2 missing, which still
    // fits beside 126 categories.
    for (int32_t j = 0; j < count; ++j) {
        bool known = false;
        for (int32_t c = 0; c < m_categories.GetCount() && !known; ++c) known = std::strcmp(m_categories[c].name, names[j]) == 0;
        for (int32_t k = 0; k < j && !known; ++k) known = std::strcmp(names[k], names[j]) == 0;
        missing += known ? 0 : 1;
    }
    if (m_categories.GetCount() + missing > kMaxCategories) {
        LOG("animation descriptor: \"%s\": more than %d categories; the entry of \"%s\" is left out", GetFileName(),
            kMaxCategories, entry.path.c_str());
        return;
    }

    AnimationManager* clips = AnimationManager::getInstance();
    if (!clips) return;
    const bool delta = entry.values.GetDelta();
    // Only an editor build loading into group 0 waits for the clip here; every other load queues
    // it in the group. The entry may therefore hold a clip whose data is not there yet, which is
    // why `WatchClips` follows a load.
    SPtrReference<asAnimation> clip = g_is_editor_version && groupId == 0
                                          ? clips->load(entry.path.c_str(), kClipLevel, delta)
                                          : clips->loadAsync(entry.path.c_str(), kClipLevel, groupId, delta);
    if (clip.isNull()) return;

    // Thousands of entries share a few dozen clips: the clips this load added answer most asks.
    const bool shared = m_new_clips.Find(clip.get()) >= 0 ||
                        std::any_of(m_descriptions.begin(), m_descriptions.end(),
                                    [&clip](const asAnimationDescription& d) { return d.clip.get() == clip.get(); });
    // A clip that an entry or the list already has is not added again, so this step puts no
    // duplicates into the list.
    if (!shared) m_new_clips.Add(clip.get());

    // Each combination gets a copy of the entry's values. The masks, categories, sound and special
    // mark are reset, since they belong to the single animation; `LoadSounds` attaches the sound
    // later.
    asAnimationDescription description = entry.values;
    description.mask[0] = description.mask[1] = 0;
    description.clip = clip;
    description.sound = nullptr;
    description.categories.Free();
    description.flags = uint8_t(description.flags & ~asAnimationDescription::kSpecial);
    // Only the first category decides this, in any letter case.
    if (strcasecmp(names[0], "special") == 0) description.flags |= asAnimationDescription::kSpecial;
    // The position the description will take when it is added below. The categories record it
    // beforehand, so nothing may add to the list in between.
    const int32_t index = GetAnimationCount();
    for (int32_t j = 0; j < count; ++j) {
        const int32_t c = FindOrAddCategory(names[j]);
        description.categories.Add(c);
        // Two words of 64 bits hold the 128 possible categories: category 5 is bit 5 of the first
        // word and category 70 is bit 6 of the second.
        description.mask[c / 64] |= uint64_t(1) << (c % 64);
        m_categories[c].entries.Add(index);
    }
    m_descriptions.Add(description);
    // Called whenever the list of entries changes, here as in `MoveAnimDescData`.
    ForgetCandidates();
}

// ---- Sounds file -------------------------------------------------------------------------------

void asAnimationDescriptor::LoadSounds(const char* name, uint32_t groupId)
{
    // Reads the "sounds" section as a running selection: a "file" or "categories" command chooses
    // entries, and each "sound" command after it applies to them until the next choice. Sounds
    // before the first choice are ignored.
    if (!name) return;
    DefFileObject file(name, false);
    if (!file.IsValid() || !file.OpenSection("sounds")) return;
    SoundController* controller = SoundController::GetInstance();
    std::string clipFilter;
    uint32_t clipCrc = 0;
    int32_t categoryFilter = -1;
    bool filtering = false;
    while (file.OpenNextCommand()) {
        if (file.GetCommandParamCount() < 1) continue;
        const char* command = file.GetCommandName();
        const char* first = file.GetCommandParamText(0);
        if (std::strcmp(command, "file") == 0) {
            // The two kinds of selection exclude each other, so choosing by file drops the
            // category and the other way round. An empty or overlong path selects nothing, and the
            // sounds after it are skipped.
            categoryFilter = -1;
            clipFilter.clear();
            filtering = first[0] != '\0' && std::strlen(first) < kDescPathBuffer;
            if (filtering) {
                char normalized[kDescPathBuffer];
                std::memcpy(normalized, first, std::strlen(first) + 1);
                NormalizePath(normalized);
                clipFilter = normalized;
                clipCrc = CalcStringCRC32(normalized);
            }
        } else if (std::strcmp(command, "categories") == 0) {
            // An empty clip filter is what makes the test below go by category. Only the first
            // name of the command counts, and a negative index selects no entry.
            clipFilter.clear();
            categoryFilter = GetCategoryIndex(first);
            filtering = true;
        } else if (std::strcmp(command, "sound") == 0) {
            if (!filtering || !controller) continue;
            uint32_t category = kDefaultSoundCategory;
            // The second parameter names a sound category and counts only when there are exactly
            // two. An id of 0 from the controller keeps the default category.
            if (file.GetCommandParamCount() == 2 && file.GetCommandParamText(1)[0] != '\0') {
                const uint32_t id = controller->GetCategoryId(file.GetCommandParamText(1));
                if (id != 0) category = id;
            }
            for (int32_t e = 0; e < m_descriptions.GetCount(); ++e) {
                asAnimationDescription& d = m_descriptions[e];
                // The CRC rules out most clips cheaply, and the name comparison after it keeps two
                // paths with the same CRC apart.
                const bool selected = !clipFilter.empty()
                                          ? !d.clip.isNull() && d.clip->GetFileNameCRC() == clipCrc &&
                                                clipFilter == d.clip->GetFileName()
                                          : categoryFilter >= 0 && d.categories.Find(categoryFilter) >= 0;
                if (!selected) continue;
                // Requested once per selected entry, so each entry owns its own `Sound` and can
                // delete it without touching another's.
                Sound* sound = controller->LoadSoundAsync(first, kSoundLevel, category, groupId);
                // An entry holds one sound, so the last matching command wins. The wave is
                // released through the old sound's CRC, which has to be read before that sound is
                // deleted.
                if (d.sound) {
                    if (SoundManager* manager = SoundManager::getInstance()) manager->release(d.sound->GetWaveCRC());
                    delete d.sound;
                }
                d.sound = sound;
            }
        }
    }
}

bool asAnimationDescriptor::LoadAllSoundsAsync(const char* name)
{
    // One flag guards both sound loads: whichever is called first takes effect, and later calls of
    // either return false.
    if (m_flags & kSoundsRequested) return false;
    m_sounds_file.reset();
    if (name) {
        // Only the name is kept here. `LoadAnimations` reads the file after its entries, so this
        // call belongs before the animations are loaded. A null name leaves no sounds file but
        // still counts as the request.
        m_sounds_file = std::make_unique<char[]>(std::strlen(name) + 1);
        std::memcpy(m_sounds_file.get(), name, std::strlen(name) + 1);
    }
    m_flags |= kSoundsRequested;
    return true;
}

bool asAnimationDescriptor::LoadAllSounds(const char* name)
{
    if (m_flags & kSoundsRequested) return false;
    // Reads the file at once, so the animations must already be there to receive the sounds. The
    // result says that the request was accepted, not that the file could be read.
    LoadSounds(name, 0);
    m_flags |= kSoundsRequested;
    return true;
}

// ---- Loads -------------------------------------------------------------------------------------

void asAnimationDescriptor::LoadAllAnimations()
{
    if (m_flags & kAnimationsRequested) return;
    // The pending load stays open until the clips are watched, so the descriptor is not taken for
    // finished while its clips are still being collected.
    BeginPendingLoad();
    onStartLoading();
    LoadAnimations(GetFileName(), 0, nullptr);
    WatchClips();
    m_flags |= kAnimationsRequested;
    EndPendingLoad();
}

void asAnimationDescriptor::LoadAllAnimationsAsync(uint32_t groupId)
{
    if (m_flags & kAnimationsRequested) return;
    // The name is copied into the loading info because the job's clone takes it from there;
    // `loadAsyncEx` clears it here once the clone is made.
    m_animations_file = std::make_unique<char[]>(std::strlen(GetFileName()) + 1);
    std::memcpy(m_animations_file.get(), GetFileName(), std::strlen(GetFileName()) + 1);
    m_load_text.reset();
    if (AnimDescManager* manager = AnimDescManager::getInstance()) manager->loadAsync(this, groupId);
    m_flags |= kAnimationsRequested;
}

void asAnimationDescriptor::LoadAnimationsAsync(const char* file, uint32_t groupId, const char* loadText)
{
    const auto copy = [](const char* text) {
        std::unique_ptr<char[]> out;
        if (text) {
            out = std::make_unique<char[]>(std::strlen(text) + 1);
            std::memcpy(out.get(), text, std::strlen(text) + 1);
        }
        return out;
    };
    // This load does not look at `kAnimationsRequested`, so it can be queued several times for one
    // descriptor. A null file still queues a job, which goes through all its steps but brings no
    // entries.
    m_animations_file = copy(file);
    m_load_text = copy(loadText);
    if (AnimDescManager* manager = AnimDescManager::getInstance()) manager->loadAsync(this, groupId);
}

// Replaces this descriptor's entries, categories and speed tables with the clone's. The clone
// started from a copy of the entries, so what it hands over is that copy plus whatever its file
// added.
void asAnimationDescriptor::MoveAnimDescData(asAnimationDescriptor& clone)
{
    ClearAnimDescriptions(true);
    ClearCategoryDescriptions();
    m_descriptions = std::move(clone.m_descriptions);
    ForgetCandidates();
    clone.ForgetCandidates();
    m_categories = std::move(clone.m_categories);
    // Both descriptors rebuild their category index, because the categories changed hands; the
    // clone must be consistent too, as it is deleted right afterwards.
    IndexCategories();
    clone.IndexCategories();
    // Appended, not replaced, so clips listed here by an earlier load stay listed.
    for (asAnimation* clip : clone.m_new_clips) m_new_clips.Add(clip);
    clone.m_new_clips.Free();
    std::memcpy(m_speeds_min, clone.m_speeds_min, sizeof m_speeds_min);
    std::memcpy(m_speeds_max, clone.m_speeds_max, sizeof m_speeds_max);
    std::memcpy(m_speeds_opt, clone.m_speeds_opt, sizeof m_speeds_opt);
    setSize(clone.getSize());
    ClearLoadingInfo(true);
}

void asAnimationDescriptor::DoPrepareAnimDescAsyncLoad(rmAsyncJob* job)
{
    // Opens the pending load that `DoFinalizeAnimDescAsyncLoad` ends for a job that succeeded.
    static_cast<asAnimationDescriptor*>(job->getOwner())->BeginPendingLoad();
}

void asAnimationDescriptor::DoLoadAnimDescAsync(rmAsyncJob* job)
{
    auto* descriptor = static_cast<asAnimationDescriptor*>(job->getOwner());
    auto* clone = reinterpret_cast<asAnimationDescriptor*>(job->param1);
    if (!clone) return;
    // Everything is read into the clone; the descriptor is used here only for its name in the log,
    // so its present entries stay in use while the file is parsed.
    clone->LoadAnimations(clone->m_animations_file.get(), job->groupId, clone->m_load_text.get());
    job->status = kDescJobDone;
    LOG("animation descriptor: \"%s\" built on %s, %d entries", descriptor->GetFileName(), DescThreadName(),
        clone->GetAnimationCount());
}

void asAnimationDescriptor::DoFinalizeAnimDescAsyncLoad(rmAsyncJob* job)
{
    auto* descriptor = static_cast<asAnimationDescriptor*>(job->getOwner());
    auto* clone = reinterpret_cast<asAnimationDescriptor*>(job->param1);
    // The clone is deleted below, so the job must not keep its address.
    job->param1 = 0;
    if (job->status != kDescJobDone || !clone) {
        descriptor->onFailedLoading();
    } else {
        // A job that had no file to read brings nothing: its copy of the entries was taken when
        // the job was queued, and putting it back would drop what a job with a file finalised in
        // the meantime (every actor of a template queues one such job on the shared descriptor).
        if (clone->m_animations_file) descriptor->MoveAnimDescData(*clone);
        // Attached here, on the thread that completes the clips' jobs too.
        descriptor->WatchClips();
        LOG("animation descriptor: \"%s\" finalised on %s, %d entries, waiting for %d clips",
            descriptor->GetFileName(), DescThreadName(), descriptor->GetAnimationCount(), descriptor->GetAwaitedClipCount());
        // Ended only after `WatchClips`, so the clips still awaited are known before the load can
        // count as complete.
        descriptor->EndPendingLoad();
    }
    // Runs on both paths: after a success it frees what the move left behind, after a failure the
    // whole unused copy.
    delete clone;
    // The job's reference goes last: the descriptor may be handed back or deleted here.
    descriptor->RemoveReference();
}

void asAnimationDescriptor::DoDestroyAnimDescAsync(rmAsyncJob* job)
{
    job->status = kDescJobDone;
    auto* descriptor = static_cast<asAnimationDescriptor*>(job->getOwner());
    // Once the descriptor is deleted, the job must not keep a pointer to it. If `DeleteAnimDesc`
    // refuses, the pointer stays, and the job counts as done either way.
    if (descriptor && DeleteAnimDesc(descriptor, false)) job->resource = nullptr;
}
