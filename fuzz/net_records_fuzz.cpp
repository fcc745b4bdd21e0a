// Fuzz target: received network records. The first byte chooses the record (object reference,
// compact value, quantised position, angle and direction, GameInfo, DWMatchMakingInfo, a search
// result of many records); the rest is the bit buffer. Reads fail cleanly and names read stay
// terminated.
#include <cstdlib>

#include "foundation/Unicode.h"
#include "net/DWMatchMakingInfo.h"
#include "net/GameInfo.h"
#include "net/NetObjectRef.h"
#include "net/NetQuantize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 20000) return 0;
    bdBitBuffer buffer(data + 1, size - 1);
    switch (data[0] % 6) {
    case 0: {
        NetObjectRef ref;
        ref.Read(buffer);
        break;
    }
    case 1: {
        uint32_t value = 0;
        while (NetReadCompactUInt(buffer, value)) {
        }
        break;
    }
    case 2: {
        VECTOR3 v;
        float angle;
        NetReadPosition(buffer, v);
        NetReadAngle(buffer, angle);
        NetReadUnitVector(buffer, v);
        break;
    }
    case 3: {
        GameInfo info;
        info.deserialize(buffer);
        if (Unicode::StrLen(info.GetHostName()) >= int32_t(GameInfo::HOST_NAME_UNITS)) std::abort();
        break;
    }
    case 4: {
        FindSessionByIDResult result;
        result.handleResult(1, buffer);
        wchar16 name[40];
        result.m_result.getSessionName(name, 40);
        if (Unicode::StrLen(name) > DWMatchMakingInfo::SESSION_NAME_LENGTH) std::abort();
        break;
    }
    default: {
        FindSessionsByGameTypeResult result;
        result.handleResult(data[0], buffer);
        if (result.m_count > FindSessionsByGameTypeResult::MAX_RESULTS) std::abort();
        break;
    }
    }
    return 0;
}
