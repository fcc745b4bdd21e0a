// OcclusionRecords.h: what the renderer keeps on a scene object whose visibility it measures with
// occlusion queries (coronas, point and spot lights): the measured visibility and, for each of the
// two query slots, the frame the query was issued in and the query used. Loading an object's save
// state starts them again: visibility 0, every record "none".
#pragma once

#include <cstdint>

class OcclusionRecords {
public:
    // A record the renderer has not written.
    static constexpr uint32_t NO_QUERY = 0xCDCDCDCDu;

    float GetRenderVisibility() const { return m_render_visibility; }
    void SetRenderVisibility(float visibility) { m_render_visibility = visibility; }
    // Slots other than 0 and 1 hold nothing: reading one answers NO_QUERY, writing one is ignored
    // (folding it onto a real slot would overwrite a query the renderer is still waiting for).
    uint32_t GetOcclusionQueryFrame(int32_t slot) const { return IsSlot(slot) ? m_query_frames[slot] : NO_QUERY; }
    void SetOcclusionQueryFrame(int32_t slot, uint32_t frame)
    {
        if (IsSlot(slot)) m_query_frames[slot] = frame;
    }
    uint32_t GetOcclusionQueryIndex(int32_t slot) const { return IsSlot(slot) ? m_query_indices[slot] : NO_QUERY; }
    void SetOcclusionQueryIndex(int32_t slot, uint32_t index)
    {
        if (IsSlot(slot)) m_query_indices[slot] = index;
    }

protected:
    void ResetOcclusionRecords()
    {
        m_render_visibility = 0.0f;
        m_query_frames[0] = m_query_frames[1] = NO_QUERY;
        m_query_indices[0] = m_query_indices[1] = NO_QUERY;
    }

private:
    static constexpr int32_t SLOT_COUNT = 2;
    static bool IsSlot(int32_t slot) { return slot >= 0 && slot < SLOT_COUNT; }

    float m_render_visibility = 0.0f;
    uint32_t m_query_frames[SLOT_COUNT] = {NO_QUERY, NO_QUERY};
    uint32_t m_query_indices[SLOT_COUNT] = {NO_QUERY, NO_QUERY};
};
