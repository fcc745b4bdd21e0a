/*
 * Converts between a chunk file and prefab and mesh groups in memory. Reading takes two instance
 * totals from the header chunk, then runs the same group loop twice over the object chunk, once
 * per total. Those totals alone mark where prefabs end and meshes begin, so both directions must
 * keep that order. Writing checks the names first, then stores the totals and the groups. A
 * damaged instance discards the whole result, while an unreadable group start only ends its part
 * and keeps what was read.
 */
#include "files/SceneFileFormat.h"

#include <cstring>

#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "base/Log.h"

namespace tvk {

namespace {

constexpr const char kHeaderChunk[] = "header";
constexpr const char kObjectChunk[] = "obj";
constexpr int kHeaderSize = 9;
constexpr uint32_t kChunkId = 0;

// A leading drive prefix: a letter, a colon and a separator.
const char* WithoutDrive(const char* path)
{
    // The tests run left to right, so a short or empty path is never read beyond its terminator.
    // "D:\a\b" yields "a\b", while "D:a" stays whole. The result points into the caller's string.
    const char c = path[0];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return path + 3;
    return path;
}

// Counted and GroupUnreadable both let reading go on to the next part; only Malformed rejects the
// scene.
enum class PartEnd { Counted, GroupUnreadable, Malformed };

// Reads groups into `groups` until `count` instances have been read.
PartEnd ReadPart(UChunkFile& file, uint32_t count, std::vector<SceneGroup>& groups)
{
    char name[kSceneNameMax + 1];
    uint8_t transform[kSceneTransformSize];
    while (count > 0) {
        // `count` runs across groups: with 3 wanted and groups of 2 and 4, the second keeps one
        // instance. A group of zero instances is kept and uses up none of the count.
        uint32_t instances = 0;
        if (!ReadChunkU32(file, instances) || file.GetNextString(name, sizeof name) < 0) return PartEnd::GroupUnreadable;
        SceneGroup& group = groups.emplace_back();
        group.file = name;
        for (uint32_t i = 0; i < instances && count > 0; ++i, --count) {
            if (file.GetNextString(name, sizeof name) < 0 || !file.GetNextArray(transform, kSceneTransformSize))
                return PartEnd::Malformed;
            float v[12];
            for (int k = 0; k < 12; ++k) v[k] = LoadLEFloat(transform + 4 * k);
            SceneInstance& instance = group.instances.emplace_back();
            instance.name = name;
            // Floats 0 to 8 are the three axes and 9 to 11 the position, the row order in which
            // WriteGroups stores them.
            instance.matrix.Set(VECTOR3(v[0], v[1], v[2]), VECTOR3(v[3], v[4], v[5]), VECTOR3(v[6], v[7], v[8]),
                                VECTOR3(v[9], v[10], v[11]));
        }
    }
    return PartEnd::Counted;
}

bool NameFits(const std::string& name, const char* what, std::string& error)
{
    // An embedded zero is refused too, because WriteGroups passes c_str() and the name would be
    // cut there.
    if (name.size() <= kSceneNameMax && name.find('\0') == std::string::npos) return true;
    error = std::string(what) + " '" + name.substr(0, 32) + "...' is longer than " + std::to_string(kSceneNameMax) +
            " characters";
    return false;
}

void WriteGroups(UChunkFile& file, const std::vector<SceneGroup>& groups)
{
    uint8_t transform[kSceneTransformSize];
    for (const SceneGroup& group : groups) {
        WriteChunkU32(file, uint32_t(group.instances.size()));
        file.WriteString(group.file.c_str());
        for (const SceneInstance& instance : group.instances) {
            file.WriteString(instance.name.c_str());
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 3; ++column)
                    StoreLEFloat(transform + 4 * (row * 3 + column), instance.matrix.m[row][column]);
            file.WriteArray(transform, kSceneTransformSize);
        }
    }
}

uint32_t InstanceCount(const std::vector<SceneGroup>& groups)
{
    // Summed in 64 bits and capped, since a 32-bit total could wrap to a small number.
    uint64_t count = 0;
    for (const SceneGroup& group : groups) count += group.instances.size();
    return count > UINT32_MAX ? UINT32_MAX : uint32_t(count);
}

}  // namespace

SceneReadResult ReadSceneChunks(UChunkFile& file, SceneContents& out)
{
    out = SceneContents();
    if (!file.ChunkExists(kHeaderChunk) || !file.ChunkExists(kObjectChunk)) return SceneReadResult::Missing;
    uint8_t header[kHeaderSize];
    if (!file.OpenChunk(kHeaderChunk, UChunkFile::kAnyId, COT_NAME)) return SceneReadResult::Missing;
    const bool header_read = file.GetCurrentArrayLength() >= kHeaderSize && file.GetArray(-1, kHeaderSize, header);
    // Closed before the result is tested, so a short header does not leave the chunk open.
    file.CloseChunk();
    if (!header_read) return SceneReadResult::Malformed;
    const uint32_t prefab_count = LoadLE32(header + 1);
    const uint32_t mesh_count = LoadLE32(header + 5);

    if (!file.OpenChunk(kObjectChunk, UChunkFile::kAnyId, COT_NAME)) return SceneReadResult::Missing;
    PartEnd end = ReadPart(file, prefab_count, out.prefabs);
    if (end != PartEnd::Malformed) end = ReadPart(file, mesh_count, out.meshes);
    file.CloseChunk();
    if (end == PartEnd::Malformed) {
        // Drops the groups read before the damage, so the caller never sees half a scene.
        out = SceneContents();
        _LOG(0, 0, 0, "Scene file '%s' is damaged: an instance does not read whole", file.GetFilename());
        return SceneReadResult::Malformed;
    }
    return SceneReadResult::Read;
}

SceneReadResult ReadSceneFile(const char* path, SceneContents& out)
{
    out = SceneContents();
    if (!path) return SceneReadResult::Missing;
    UChunkFile file(WithoutDrive(path), CFM_READ);
    if (!file.IsValid()) return SceneReadResult::Missing;
    return ReadSceneChunks(file, out);
}

bool WriteSceneFile(UChunkFile& file, const SceneContents& contents, std::string& error)
{
    // Every name is checked before the first chunk is created, so a refused name leaves the file
    // untouched.
    for (const std::vector<SceneGroup>* part : {&contents.prefabs, &contents.meshes}) {
        for (const SceneGroup& group : *part) {
            if (!NameFits(group.file, "file name", error)) return false;
            for (const SceneInstance& instance : group.instances)
                if (!NameFits(instance.name, "instance name", error)) return false;
        }
    }
    // Zero-filled because byte 0 is written but never set.
    uint8_t header[kHeaderSize] = {};
    StoreLE32(header + 1, InstanceCount(contents.prefabs));
    StoreLE32(header + 5, InstanceCount(contents.meshes));
    if (!file.CreateChunk(kHeaderChunk, kChunkId)) {
        error = "the \"header\" chunk cannot be written";
        return false;
    }
    file.WriteArray(header, kHeaderSize);
    if (!file.CloseChunk() || !file.CreateChunk(kObjectChunk, kChunkId)) {
        error = "the \"obj\" chunk cannot be written";
        return false;
    }
    WriteGroups(file, contents.prefabs);
    WriteGroups(file, contents.meshes);
    if (!file.CloseChunk()) {
        error = "the \"obj\" chunk cannot be written";
        return false;
    }
    return true;
}

}  // namespace tvk
