// SceneFrame.h: the bookkeeping of the scene frame that tests reach without a device: reading a
// light's (or mirror's) occlusion record.
#pragma once

#include <cstdint>
#include <functional>

class OcclusionRecords;

namespace tvk {

// The occlusion-query ring the frame hands out to lights and mirrors, one slot each per frame.
inline constexpr uint32_t kQueryRing = 64;

// Reads a visibility record for frame `frame`: the share of its query two frames ago (same frame
// parity) that was seen, through `queryValue` (0 when the query is missing or not ready), or 1 when
// the record has no such query; stamps the record with this frame and the ring's slot, and
// advances the ring. Answers the visibility.
float ReadVisibilityRecord(OcclusionRecords& record, uint32_t frame, uint32_t& ring,
                           const std::function<float(uint32_t)>& queryValue);

}  // namespace tvk
