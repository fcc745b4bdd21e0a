// FrameIndexMemo.h: node indices a layer looks up by name key during one frame
// (`tvk::FrameIndexMemo`). Within a frame the pose's container neither loads nor changes, so each
// key's index is looked up once between `Start` and `Stop` (a key whose slot another took is looked
// up again); outside them every lookup goes to the container.
#pragma once

#include <cstdint>

namespace tvk {

class FrameIndexMemo {
public:
    void Start()
    {
        // A frame's stamp is never 0 (off), nor one a slot may still hold from before a wrap.
        if (++m_stamp == 0) {
            for (Slot& slot : m_slots) slot.stamp = 0;
            m_stamp = 1;
        }
        m_frame = m_stamp;
    }
    void Stop() { m_frame = 0; }

    // The index of `key`, from `lookup(key)` the first time in a frame (or again when another key
    // took its slot).
    template <class Lookup>
    int32_t Get(uint32_t key, const Lookup& lookup)
    {
        if (m_frame == 0) return lookup(key);
        // Name CRCs spread over their low bits.
        Slot& slot = m_slots[key & (kSlots - 1)];
        if (slot.stamp != m_frame || slot.key != key) slot = Slot{key, lookup(key), m_frame};
        return slot.index;
    }

private:
    struct Slot {
        uint32_t key = 0;
        int32_t index = -1;
        uint32_t stamp = 0;
    };
    static constexpr uint32_t kSlots = 16;
    Slot m_slots[kSlots];
    uint32_t m_stamp = 0;
    uint32_t m_frame = 0;
};

}  // namespace tvk
