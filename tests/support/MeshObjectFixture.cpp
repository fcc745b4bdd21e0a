/*
 * Builds the two kinds of bytes a Mesh loads, level-file records and save states, and runs such
 * bytes through a Mesh. Each kind has a builder and a loader that must agree: a record's version
 * travels in its chunk id, and a state starts with a flag count and the packed flags. The seed
 * lists go through the same builders, so a change of layout has to be made on both sides.
 */
#include "support/MeshObjectFixture.h"

#include <cstring>

#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "scene/Mesh.h"
#include "support/LevelFixture.h"

namespace tvk::test {

std::vector<std::vector<uint8_t>> MeshRecordArrays(uint32_t version, const std::vector<std::vector<uint8_t>>& grass)
{
    ObjectRecord record;
    record.type = OT_MESH;
    record.id = 5;
    record.name = "crate";
    record.with_properties = version > 36;
    std::vector<std::vector<uint8_t>> arrays = ObjectRecordArrays(record);
    std::vector<uint8_t> matrix(64, 0);
    // Element i * 5 is on the diagonal, so the ones land at byte offsets 0, 20, 40 and 60 and the
    // matrix is the identity.
    for (int i = 0; i < 4; ++i) StoreLEFloat(matrix.data() + 4 * (i * 5), 1.0f);
    arrays.push_back(matrix);
    arrays.insert(arrays.end(), grass.begin(), grass.end());
    return arrays;
}

std::vector<uint8_t> MeshRecordFile(uint32_t version, const std::vector<std::vector<uint8_t>>& grass)
{
    // The id holds the distance from the first mesh version, so `version` must not be below it.
    // The type array comes first because the loader reads it before handing the file to the mesh.
    ChunkContent chunk{"Object", version - kFirstMeshRecordVersion, {U32Array(OT_MESH)}};
    for (auto& array : MeshRecordArrays(version, grass)) chunk.arrays.push_back(array);
    return LevelFile({chunk});
}

std::vector<std::vector<uint8_t>> GrassBlock(uint32_t version, const std::string& name, const std::string& mask)
{
    std::vector<std::vector<uint8_t>> arrays;
    if (version < Mesh::kGrassNamesVersion) return arrays;
    for (int slot = 0; slot < Mesh::kGrassSlots; ++slot) {
        const std::string own = slot == 0 ? name : "";
        const std::string own_mask = slot == 0 ? mask : "";
        // At exactly this version each slot is a bare string, even when empty. Later versions
        // write a presence byte and add the string only when that byte is 1; masks follow the same
        // pattern from their own version on.
        if (version == Mesh::kGrassNamesVersion) {
            arrays.push_back(StringArray(own));
            continue;
        }
        arrays.push_back({uint8_t(own.empty() ? 0 : 1)});
        if (!own.empty()) arrays.push_back(StringArray(own));
        if (version < Mesh::kGrassMasksVersion) continue;
        arrays.push_back({uint8_t(own_mask.empty() ? 0 : 1)});
        if (!own_mask.empty()) arrays.push_back(StringArray(own_mask));
    }
    return arrays;
}

int LoadMeshRecordFile(Mesh& mesh, const uint8_t* data, size_t size)
{
    UChunkFile file("mesh.qew", data, uint32_t(size));
    // -100 means no usable file or "Object" chunk and -101 an unreadable type; other results come
    // from LoadPhase1.
    if (!file.IsValid() || !file.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME)) return -100;
    uint8_t type[4];
    if (!file.GetNextArray(type, sizeof type)) return -101;
    // The modulo folds whatever id the input holds into four consecutive versions.
    return mesh.LoadPhase1(&file, kFirstMeshRecordVersion + file.GetChunkID() % 4);
}

bool LoadMeshStateInput(Mesh& mesh, const uint8_t* data, size_t size)
{
    if (size < 1) return false;
    const uint32_t flag_count = data[0];
    // Flags are packed eight to a byte, rounded up: 9 flags take 2 bytes.
    const size_t flag_bytes = (flag_count + 7) / 8;
    if (size < 1 + flag_bytes) return false;
    // The stream takes a writable pointer, so it works on a copy of the constant input.
    std::vector<uint8_t> buffer(data + 1 + flag_bytes, data + size);
    scStream stream;
    stream.SetNumStrings(2);
    for (uint32_t i = 0; i < 2; ++i) stream.InsertString(i, kMeshStateStrings[i]);
    stream.Initialize(buffer.empty() ? nullptr : buffer.data(), int(buffer.size()), int(buffer.size()));
    // The mesh stores itself in the stream's object table.
    stream.SetNumObjects(1);
    stream.SetNumFlags(flag_count);
    if (flag_bytes > 0) std::memcpy(stream.GetFlagsPtr(), data + 1, flag_bytes);
    // A state counts as loaded only when the mesh has also consumed every data byte.
    return mesh.LoadState(stream) && stream.GetDataSize() == buffer.size();
}

std::vector<uint8_t> MeshStateInput(const std::vector<uint8_t>& flags, uint32_t flag_count,
                                    const std::vector<uint8_t>& bytes)
{
    // The count is stored in one byte, so it must not exceed 255, and `flags` must hold at least
    // the rounded-up number of bytes.
    std::vector<uint8_t> input{uint8_t(flag_count)};
    input.insert(input.end(), flags.begin(), flags.begin() + long((flag_count + 7) / 8));
    input.insert(input.end(), bytes.begin(), bytes.end());
    return input;
}

std::vector<NamedInput> MeshRecordFuzzSeeds()
{
    std::vector<NamedInput> seeds;
    for (uint32_t version = 38; version <= 41; ++version)
        seeds.push_back({"v" + std::to_string(version) + ".qew",
                         MeshRecordFile(version, GrassBlock(version, "meadow", "masks\\meadow.tga"))});
    auto cut = GrassBlock(41, "meadow", "masks\\meadow.tga");
    // Dropping the last array makes the record end inside its grass block.
    cut.pop_back();
    seeds.push_back({"cut.qew", MeshRecordFile(41, cut)});
    return seeds;
}

namespace {

// The save state of a mesh without chain of the motion type, with or without a clip record.
std::vector<uint8_t> StateSeed(uint32_t motion, bool clip, bool wide_index)
{
    std::vector<uint8_t> bytes(256);
    scStream stream;
    stream.Initialize(bytes.data(), int(bytes.size()), 0);
    Mesh mesh;
    mesh.SetMotion(motion);
    mesh.SaveState(stream);
    // The names of the strings the mesh's base parts entered would have to precede the clips'.
    if (stream.GetNumStrings() != 0 || stream.GetNumObjects() != 1) return {};
    std::vector<uint8_t> flags(stream.GetFlagsPtr(), stream.GetFlagsPtr() + stream.GetFlagsSize());
    uint32_t flag_count = stream.GetFlagCursor();
    std::vector<uint8_t> data(bytes.begin(), bytes.begin() + stream.GetDataSize());
    if (clip) {
        // The clip-present flag (the last one written) set, then the clip record.
        flags.resize((flag_count + 2 + 7) / 8, 0);
        // With a flag_count of 8, the present flag is bit 7 of byte 0 and the looping flag bit 0
        // of byte 1, which is why the vector was grown first.
        flags[(flag_count - 1) / 8] |= uint8_t(1u << ((flag_count - 1) % 8));
        flags[flag_count / 8] |= uint8_t(1u << (flag_count % 8));  // looping
        ++flag_count;
        // The wide form is 255 and then a 16-bit index, low byte first, here 2; the short form is
        // the index itself.
        if (wide_index) data.insert(data.end(), {255, 2, 0});
        else data.push_back(1);
        uint8_t floats[8];
        StoreLEFloat(floats, 0.5f);
        StoreLEFloat(floats + 4, 1.5f);
        data.insert(data.end(), floats, floats + 8);
    }
    return MeshStateInput(flags, flag_count, data);
}

}  // namespace

std::vector<NamedInput> MeshStateFuzzSeeds()
{
    // Held until the function returns, so it is in place while StateSeed makes and saves its
    // meshes.
    ObjectStatics statics;
    return {{"fixed.bin", StateSeed(0, false, false)},
            {"dynamic.bin", StateSeed(2, false, false)},
            {"clip.bin", StateSeed(3, true, false)},
            {"wide_index.bin", StateSeed(1, true, true)}};
}

}  // namespace tvk::test
