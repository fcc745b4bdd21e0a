// The fur-vector export: a mesh file rewritten with the current fur vectors of its skinned meshes.
#include <cstdlib>
#include <strings.h>

#include "anim/MeshFile.h"
#include "anim/MeshFormat.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"

namespace {

using tvk::mesh_format::kHeaderSize;
using tvk::mesh_format::kFurBytes;

constexpr int kRecordArray = 0;
constexpr int kFurArray = 8;
constexpr size_t kFlagsBAt = 82;

void CopyArray(UChunkFile& from, UChunkFile& to, int index)
{
    int length = 0;
    void* bytes = from.GetArrayAlloc(index, &length);
    to.WriteArray(bytes, length > 0 ? length : 0);
    std::free(bytes);
}

}  // namespace

bool MeshFile::ExportFurVectors(const char* target)
{
    const char* output = target ? target : GetFileName();
    // The source is read whole before anything is written, so the output may be its own name: the
    // rewrite takes the name only once it is complete.
    UChunkFile source(GetFileName(), CFM_READ);
    uint8_t header[kHeaderSize];
    if (!source.IsValid() || !source.OpenChunk("header", UChunkFile::kAnyId, COT_NAME) ||
        !source.GetNextArray(header, kHeaderSize))
        return false;
    const int32_t rigid = tvk::LoadLE16(header + 1), skinned = tvk::LoadLE16(header + 3);
    if (rigid + skinned != m_mesh_count) return false;
    FileObject::CreatePathRecursive(output, true);
    UChunkFile out(output, CFM_WRITE);
    if (!out.IsValid()) return false;
    int32_t meshIndex = 0;
    bool written = true;
    for (bool more = source.OpenChunk(nullptr, UChunkFile::kAnyId, COT_ALL); more; more = source.OpenNextChunk()) {
        out.CreateChunk(source.GetChunkName(), source.GetChunkID());
        const int arrays = source.GetArraysCountInChunk();
        const bool isMesh = strcasecmp(source.GetChunkName(), "mesh") == 0;
        const int32_t object = isMesh ? meshIndex++ : -1;
        const OBJECT_HEADER* header = object >= rigid ? GetObjectHeader(object) : nullptr;
        if (!header || !(header->flagsB & kObjectFlagFur)) {
            for (int a = 0; a < arrays; ++a) CopyArray(source, out, a);
            written = out.CloseChunk();
            if (!written) break;
            continue;
        }
        const RENDER_BLOCK* block = m_geometry->GetRenderBlock(object);
        const bool hasFur = block && block->furVectors && block->furCount >= block->vertexCount;
        for (int a = 0; a < arrays; ++a) {
            if (a == kRecordArray && !hasFur) {
                // Without fur vectors the record stops announcing them.
                int length = 0;
                void* bytes = source.GetArrayAlloc(a, &length);
                if (bytes && size_t(length) > kFlagsBAt + 1) {
                    auto* record = static_cast<uint8_t*>(bytes);
                    tvk::StoreLE16(record + kFlagsBAt, uint16_t(tvk::LoadLE16(record + kFlagsBAt) & ~kObjectFlagFur));
                }
                out.WriteArray(bytes, length > 0 ? length : 0);
                std::free(bytes);
            } else if (a == kFurArray) {
                if (hasFur) out.WriteArray(block->furVectors, int(size_t(block->vertexCount) * kFurBytes));
            } else {
                CopyArray(source, out, a);
            }
        }
        written = out.CloseChunk();
        if (!written) break;
    }
    if (!written) {
        // A chunk could not be written: the rewrite is abandoned, the old file stays.
        out.HardCloseFile();
        return false;
    }
    return out.CloseChunkFile();
}
