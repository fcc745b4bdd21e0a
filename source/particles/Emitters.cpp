/*
 * Counts what an emitter releases over a span of ages, blends its densities, and carries its table
 * and its link to the emitted definition to and from files. Loading and saving both go through the
 * X variants, where the plain calls pass a null path and so keep the name as it is. With a path,
 * RelativeName shortens the name on saving and ResolveName rebuilds it on loading, and the two
 * must stay inverse to each other. The stream order is table, then name, and both sides depend on
 * it.
 */
#include "particles/Emitters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/UChunkFile.h"
#include "particles/Particle.h"

using tvk::particles::ReadInt;
using tvk::particles::WriteInt;

namespace {

constexpr char kSameFolder[] = ".\\";
constexpr char kFolderUp[] = "..\\";
constexpr size_t kSameFolderLength = 2;
constexpr size_t kFolderUpLength = 3;
// The stored length of an emitter without an emitted definition.
constexpr int32_t kNoName = -1;

}  // namespace

// Keeps a reference to the type row, not a copy, so the row must outlive the emitter.
BaseEmiter::BaseEmiter(const EmitterType& type) : m_type(type) {}

void BaseEmiter::SetDefault(char* row) { std::memset(row, 0, size_t(RowSize())); }

// Steps through the keys one call at a time: the caller passes the returned `at` as the next
// `from` until `at` equals `to`. With keys 1, 2, 2, 5 and the span 1 to 4, the first call gives at
// = 2 with both rows' counts added, and the next gives at = 4 and 0. A key whose counts are zero
// also returns 0, so the end shows in `at`, not in the result.
int BaseEmiter::GetEmitted(float& at, float from, float to)
{
    if (m_count == 0) {
        at = to;
        return 0;
    }
    int a = FindKey(from);
    const int b = FindKey(to);
    if (a == b) {
        at = to;
        return 0;
    }
    // Rows at `from` were reported by the call that returned it: a file may hold several rows at
    // one key, and the walk must move past all of them.
    while (a < b && m_keys[size_t(a)] == from) ++a;
    if (a == b) {
        at = to;
        return 0;
    }
    at = m_keys[size_t(a)];
    // Every row at this key emits its count once.
    int64_t count = 0;
    // Negative counts add nothing. The sum runs in 64 bits and is capped at INT32_MAX at each row,
    // so the cast on return cannot overflow.
    for (int row = a; row < b && m_keys[size_t(row)] == at; ++row)
        count = std::min<int64_t>(count + std::max(tvk::particles::RowInt(RowAt(row), 0), 0), INT32_MAX);
    return int(count);
}

void BaseEmiter::GetDensities(float& space, float& time, float age)
{
    // Fixed-count emitters have no densities, and both outputs keep the values the caller gave
    // them.
    if (IsDirac()) return;
    if (m_count == 0) {
        space = 0.0f;
        time = 0.0f;
        return;
    }
    space = BlendWord(age, 0, true);
    time = BlendWord(age, 1, true);
}

float BaseEmiter::Import(Holder& other)
{
    // The link is taken over only from another emitter; importing from a different kind of holder
    // leaves the current one in place.
    if (auto* emitter = dynamic_cast<BaseEmiter*>(&other)) m_emitted = emitter->m_emitted;
    return DynamicHolder::Import(other);
}

// ---- Files

int BaseEmiter::LoadTable(UChunkFile* file)
{
    int32_t count = 0;
    // The count is checked before the keys and rows are read, so a negative count fails the load
    // here.
    if (!ReadCount(file, count) || !CountAccepted(count)) return -1;
    return ReadKeysAndRows(file, count) ? 0 : -1;
}

bool BaseEmiter::ReadName(UChunkFile* file, std::string& name)
{
    name.clear();
    int32_t length = 0;
    if (!ReadInt(*file, length)) return false;
    // A negative length is the mark WriteName leaves for "no definition", and no array follows it.
    if (length < 0) return true;
    // The name and its terminator fill the array exactly.
    if (length > kMaxNameLength || file->IsArraysFinished() || file->GetCurrentArrayLength() != length + 1) return false;
    std::vector<char> text(size_t(length) + 1);
    if (!file->GetNextArray(text.data(), length + 1)) return false;
    // A zero inside the name is refused too, since LoadPhase1X hands the text on as a C string,
    // which would end there.
    if (text[size_t(length)] != '\0' || std::memchr(text.data(), '\0', size_t(length))) return false;
    name.assign(text.data(), size_t(length));
    return true;
}

void BaseEmiter::WriteName(UChunkFile* file, const std::string& name)
{
    // The link decides, not the text: without an emitted definition RelativeName still turns the
    // empty name into a same-folder prefix, which must not reach the file.
    if (!m_emitted) {
        WriteInt(*file, kNoName);
        return;
    }
    WriteInt(*file, int32_t(name.size()));
    file->WriteArray(name.c_str(), int(name.size()) + 1);
}

int BaseEmiter::LoadPhase1(UChunkFile* file, uint32_t version) { return LoadPhase1X(file, version, nullptr); }

int BaseEmiter::Save(UChunkFile* file, uint32_t version) { return SaveX(file, version, nullptr); }

int BaseEmiter::LoadPhase1X(UChunkFile* file, uint32_t, const char* path)
{
    if (!file || LoadTable(file) != 0) return -1;
    std::string stored;
    if (!ReadName(file, stored)) return -1;
    // The old link is dropped only after table and name have both been read, so a failed load
    // leaves it standing.
    m_emitted = nullptr;
    if (stored.empty()) return 0;
    const std::string name = path ? ResolveName(stored, path) : stored;
    m_emitted = Particle::LoadUnsafe(name.c_str(), false);
    return 0;
}

int BaseEmiter::SaveX(UChunkFile* file, uint32_t, const char* path)
{
    // LoadPhase1X starts at the table, so whoever loads must have consumed this type code
    // beforehand, to know which emitter to make.
    WriteInt(*file, GetTypeID());
    WriteKeysAndRows(file, m_count);
    const std::string name = m_emitted ? m_emitted->GetName() : std::string();
    WriteName(file, path ? RelativeName(name, path) : name);
    if (m_emitted) m_emitted->ParticleSave(nullptr);
    return 0;
}

// Saving "fx\a\spark.ptd" against the path "fx\b\fire.ptd" finds the common part "fx\", counts one
// backslash in the rest of the path and gives "..\a\spark.ptd". Two files in one folder leave no
// backslash to count and get the same-folder prefix.
std::string BaseEmiter::RelativeName(const std::string& name, const std::string& path)
{
    size_t common = 0;
    while (common < name.size() && common < path.size() && name[common] == path[common]) ++common;
    size_t ups = 0;
    for (size_t k = common; k < path.size(); ++k) ups += path[k] == '\\';
    // The tail starts after the last backslash of the name at or before the common prefix's end.
    size_t tailStart = 0;
    if (!name.empty()) {
        // The start is clamped for a name that matches the path to its last character, and testing
        // k before the decrement lets the unsigned index reach 0 without wrapping.
        for (size_t k = std::min(common, name.size() - 1) + 1; k-- > 0;) {
            if (name[k] == '\\') {
                tailStart = k + 1;
                break;
            }
        }
    }
    std::string stored;
    if (ups == 0) stored = kSameFolder;
    for (size_t k = 0; k < ups; ++k) stored += kFolderUp;
    return stored + name.substr(tailStart);
}

// Undoes RelativeName: "..\a\spark.ptd" with "fx\b\fire.ptd" cuts two levels to "fx\" and gives
// "fx\a\spark.ptd". Text with neither prefix is returned unchanged.
std::string BaseEmiter::ResolveName(const std::string& stored, const std::string& path)
{
    size_t levels = 0;
    size_t skip = 0;
    if (stored.compare(0, kSameFolderLength, kSameFolder) == 0 && path.size() > 1) {
        levels = 1;
        skip = kSameFolderLength;
    } else if (stored.size() > 2) {
        // Each match proves three more characters exist, so the next start position never passes
        // the end of the text, where compare would throw.
        size_t groups = 0;
        while (stored.compare(groups * kFolderUpLength, kFolderUpLength, kFolderUp) == 0) ++groups;
        if (groups == 0) return stored;
        // One level removes the path's own file name, and each group removes one folder more.
        levels = 1 + groups;
        skip = groups * kFolderUpLength;
    } else return stored;

    // Keep the path up to and including its levels-th backslash from the end.
    size_t keep = path.size();
    for (size_t level = 0; level < levels; ++level) {
        // The test for zero keeps keep - 1 from wrapping. When the path has fewer folders than the
        // text asks for, nothing of it is kept.
        const size_t slash = keep == 0 ? std::string::npos : path.rfind('\\', keep - 1);
        if (slash == std::string::npos) {
            keep = 0;
            break;
        }
        // Earlier levels cut before the backslash so the next search finds the one further left;
        // the last level keeps it as the separator for the tail.
        keep = slash + (level + 1 == levels ? 1 : 0);
    }
    return path.substr(0, keep) + stored.substr(skip);
}
