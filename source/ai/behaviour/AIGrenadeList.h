// AIGrenadeList.h: the grenades in flight that the bots may flee (`AIGrenadeList`), a member of the
// AI manager.
//
// A thrower (the grenade weapon mode, a script) registers a grenade with its fuse time; each AI step
// follows it and measures its velocity from how far it moved, and it leaves the list when its fuse
// has burnt. A bot asks where the nearest grenade that has burnt half its fuse will explode.
//
// The grenade objects belong to the world, which may delete one before its fuse has burnt (a
// script removing it, a level change). The list therefore holds each one with its liveness handle
// and drops it as soon as the handle reads dead; a dead grenade is never read, counted or
// predicted.
//
// Not saved: the grenades of a checkpoint are the world's bullets, not the AI's. Main thread.
#pragma once

#include <cstdint>

#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"
#include "script/ScriptHandle.h"

class TransformObject;

class AIGrenadeList {
public:
    // A grenade starts counted as this old: the throw itself took that long.
    static constexpr float kStartElapsed = 0.1f;
    // It counts as moving (and its velocity is measured) once it moved farther than this.
    static constexpr float kMoveSq = 0.01f;
    // Only grenades whose explosion lies nearer than this to the asking position are answered.
    static constexpr float kNearSq = 64.0f;

    struct Record {
        TransformObject* grenade = nullptr;
        tvk::ScriptHandle handle;
        float elapsed = kStartElapsed;
        float fuse = 0.0f;
        VECTOR3 last{0.0f, 0.0f, 0.0f};
        VECTOR3 velocity{0.0f, 0.0f, 0.0f};
    };

    // Null is ignored.
    void Add(TransformObject* grenade, float fuse);
    // Ages each grenade by the step; burnt and deleted ones leave (the last takes the freed place,
    // so the order is not kept); a moving one's velocity is measured.
    void Update(float step);
    // At least one live grenade is held.
    bool IsAny() const;
    // The predicted explosion point (where the grenade will be when its fuse burns out) of the last
    // live grenade, in list order, that has burnt at least half its fuse and will explode within
    // 8 m of the position; false when there is none.
    bool GetNearest(const VECTOR3& position, VECTOR3* explosion) const;
    void Clear() { m_records.Free(); }

    int32_t GetCount() const { return m_records.GetCount(); }
    const Record& Get(int32_t i) const { return m_records[i]; }

private:
    static bool IsAlive(const Record& record);

    SimpleListDynamic<Record, 4, 0> m_records;
};
