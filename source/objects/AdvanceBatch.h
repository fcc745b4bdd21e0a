// AdvanceBatch.h: objects of one kind that the world's per-frame pass may step together. Where a
// level keeps thousands of small objects that each measure the player every frame (hunter-sense
// points), one virtual step each costs a call and several cache lines of a large object, while
// the step almost always finds nothing to do. A batch keeps the few fields that decide that in a
// compact table and does a whole run of such quiet steps in one call.
//
// The world keeps membership and order as for any object: an object whose `GetAdvanceBatch`
// names a batch joins it when the world registers it (the key names its row) and leaves it when
// the world's entry goes (unregistered, deleted, or the list freed). In its pass the world hands
// the batch each run of consecutive entries that belong to it (it keeps each run's length, so
// neither side walks the list to find it). A batch does for each quiet member exactly what the
// member's own step would have done and stops at the first member whose step has more to do (an
// event, a call into other code): the world then calls that member's own AdvanceTime or
// AfterAdvanceTime, so every event comes at the member's own turn, as before.
//
// Main thread: the world's registration and pass.
#pragma once

#include <cstdint>

class BaseObject;

namespace tvk {

class AdvanceBatch {
public:
    // A place in the world's pass: the batch of the object there, its key, and how many entries
    // from this one on belong to the same batch (no batch: an object the world steps itself).
    struct Entry {
        AdvanceBatch* batch = nullptr;
        uint32_t key = 0;
        int32_t run = 0;
    };

    virtual ~AdvanceBatch() = default;

    // The object enters the world's pass; the answer is its key.
    virtual uint32_t Join(BaseObject& object) = 0;
    // The entry of that key leaves the world's pass. The object may be half destroyed by now:
    // only the batch's own row is touched.
    virtual void Leave(uint32_t key) = 0;
    // How many of the `count` entries from `entries` on (a run: all of this batch) have quiet
    // steps this frame, done here; 0 when the first entry's step has more to do.
    virtual int32_t AdvanceQuiet(const Entry* entries, int32_t count) = 0;
    // The same for the pass after the frame's physics and AI (AfterAdvanceTime).
    virtual int32_t AfterAdvanceQuiet(const Entry* entries, int32_t count) = 0;
};

}  // namespace tvk
