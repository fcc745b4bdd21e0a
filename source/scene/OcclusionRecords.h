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
    uint32_t GetOcclusionQueryFrame(int32_t slot) const { return m_query_frames[slot & 1]; }
    void SetOcclusionQueryFrame(int32_t slot, uint32_t frame) { m_query_frames[slot & 1] = frame; }
    uint32_t GetOcclusionQueryIndex(int32_t slot) const { return m_query_indices[slot & 1]; }
    void SetOcclusionQueryIndex(int32_t slot, uint32_t index) { m_query_indices[slot & 1] = index; }

protected:
    void ResetOcclusionRecords()
    {
        m_render_visibility = 0.0f;
        m_query_frames[0] = m_query_frames[1] = NO_QUERY;
        m_query_indices[0] = m_query_indices[1] = NO_QUERY;
    }

private:
    float m_render_visibility = 0.0f;
    uint32_t m_query_frames[2] = {NO_QUERY, NO_QUERY};
    uint32_t m_query_indices[2] = {NO_QUERY, NO_QUERY};
};
