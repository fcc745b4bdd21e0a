// The mesh's level-file record: the transform object's record, then the grass block (from
// version 39 on). Every read is checked; a grass block that does not read whole fails the record.
#include "files/UChunkFile.h"
#include "base/Log.h"
#include "scene/Mesh.h"

namespace {

// One presence byte; false when the record has no such array.
bool ReadPresence(UChunkFile* file, bool& present)
{
    uint8_t byte = 0;
    if (!file->GetNextArray(&byte, 1)) return false;
    present = byte != 0;
    return true;
}

bool ReadBoundedString(UChunkFile* file, std::string& out)
{
    char buffer[Mesh::kNameBuffer];
    if (file->GetNextString(buffer, int(sizeof buffer)) < 0) return false;
    out = buffer;
    return true;
}

}  // namespace

int Mesh::LoadPhase1(UChunkFile* file, uint32_t version)
{
    if (const int result = DestroyableObject::LoadPhase1(file, version); result != 0) return result;
    if (version < kGrassNamesVersion) return 0;
    if (!LoadGrassBlock(file, version)) {
        _LOG(0, 0, 0, "Mesh record in '%s' skipped: its grass block does not read whole", file->GetFilename());
        return -1;
    }
    return 0;
}

bool Mesh::LoadGrassBlock(UChunkFile* file, uint32_t version)
{
    for (int slot = 0; slot < kGrassSlots; ++slot) {
        std::string name;
        std::string mask;
        bool present = true;
        if (version >= kGrassPresenceVersion && !ReadPresence(file, present)) return false;
        if (present && !ReadBoundedString(file, name)) return false;
        if (version >= kGrassMasksVersion) {
            bool has_mask = false;
            if (!ReadPresence(file, has_mask)) return false;
            if (has_mask && !ReadBoundedString(file, mask)) return false;
        }
        SetGrassName(slot, name.c_str());
        SetGrassMaskFile(slot, mask.c_str());
    }
    return true;
}

int Mesh::LoadPhase2()
{
    BaseObject::LoadPhase2();
    const MATRIX4 placement = GetCurrentMatrix();
    SetBaseMatrix(placement);
    // Every object of the level exists now, so the slots can find their collections.
    updateGrass();
    return 0;
}

int Mesh::Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options)
{
    DestroyableObject::Save(file, version, options);
    if (!file) return 0;
    for (int slot = 0; slot < kGrassSlots; ++slot) {
        const char* name = GetGrassName(slot);
        const char* mask = GetGrassMaskFile(slot);
        const uint8_t has_name = name[0] ? 1 : 0;
        const uint8_t has_mask = mask[0] ? 1 : 0;
        file->WriteArray(&has_name, 1);
        if (has_name) file->WriteString(name);
        file->WriteArray(&has_mask, 1);
        if (has_mask) file->WriteString(mask);
    }
    return 0;
}
