// Reads arbitrary bytes as a level file and loads the records of its track objects, splines,
// spline points and shot triggers (every "Object" chunk of those types) through LoadPhase1; each
// record read whole then writes its save state and reads it back.
#include <memory>

#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "foundation/scStream.h"
#include "objects/BaseObject.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"

namespace {

bool IsPathRecord(uint32_t type)
{
    return type == OT_TRACKOBJECT || type == OT_SPLINE || type == OT_SPLINE_CONTROL_POINT ||
           type == OT_SPLINE_SPEED_POINT || type == OT_SPLINE_SYNC_POINT || type == OT_SPLINE_TRIGGER_POINT ||
           type == OT_SPLINE_ROTATION_POINT || type == OT_SHOT_TRIGGER;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    tvk::test::ObjectStatics statics;
    ObjectFactory::getInstance().registerObjects();
    UChunkFile file("fuzz.qew", data, uint32_t(size));
    if (!file.IsValid()) return 0;
    for (bool more = file.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME); more; more = file.OpenNextChunk()) {
        uint32_t type = 0;
        if (!tvk::ReadChunkU32(file, type) || !IsPathRecord(type)) continue;
        std::unique_ptr<BaseObject> object(BaseObject::CreateObjectFromType(type));
        if (!object || object->LoadPhase1(&file, 43) != 0) continue;
        bool saved = false;
        const tvk::test::SavedPart part = tvk::test::SavePart([&](scStream& s) { return object->SaveState(s); }, &saved);
        if (saved) tvk::test::LoadPart(part, [&](scStream& s) { return object->LoadState(s); });
    }
    file.CloseChunk();
    return 0;
}
