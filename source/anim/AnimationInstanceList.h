// AnimationInstanceList.h: the clip instances a chain member owns (`tvk::AnimationInstanceList`),
// the newest at index 0. Indices outside the list are ignored (null); the list deletes what it
// holds.
//
// Main thread.
#pragma once

#include <utility>

#include "anim/asAnimationInstance.h"
#include "foundation/SimpleList.h"

namespace tvk {

class AnimationInstanceList {
public:
    AnimationInstanceList() = default;
    ~AnimationInstanceList() { RemoveAll(); }
    AnimationInstanceList(const AnimationInstanceList&) = delete;
    AnimationInstanceList& operator=(const AnimationInstanceList&) = delete;

    // Takes ownership; null is ignored.
    void InsertFront(asAnimationInstance* instance)
    {
        if (instance) m_instances.Insert(0, instance);
    }
    void Remove(int32_t index)
    {
        if (index < 0 || index >= m_instances.GetCount()) return;
        asAnimationInstance* instance = m_instances[index];
        m_instances.RemoveAt(index);
        delete instance;
    }
    void RemoveAll()
    {
        // Taken out first: nothing finds an instance listed while it is deleted.
        SimpleListDynamic<asAnimationInstance*, 4, 0> instances = std::move(m_instances);
        for (asAnimationInstance* instance : instances) delete instance;
    }
    asAnimationInstance* Get(int32_t index) const
    {
        return index >= 0 && index < m_instances.GetCount() ? m_instances[index] : nullptr;
    }
    int32_t Count() const { return m_instances.GetCount(); }
    // Each instance advances, in list order (by index: an event may insert another in front).
    void AdvanceAll(float dt)
    {
        for (int32_t i = 0; i < m_instances.GetCount(); ++i) m_instances[i]->AdvanceTime(dt);
    }
    const asAnimationInstance* const* begin() const { return m_instances.begin(); }
    const asAnimationInstance* const* end() const { return m_instances.end(); }

private:
    SimpleListDynamic<asAnimationInstance*, 4, 0> m_instances;
};

}  // namespace tvk
