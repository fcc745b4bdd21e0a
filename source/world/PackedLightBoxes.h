// PackedLightBoxes: the world lights' boxes side by side, for the closest-light query that runs
// for every renderable outside the cells. Each axis is cut into a few slabs, and each slab keeps a
// bit per light for the lights whose box starts at or before it and for those whose box ends at or
// after it: a query ANDs six words per 64 lights to find the few lights that can meet its box, and
// only those get the exact compare.
//
// The copy is exact while it is current: its owner forgets it whenever the light list or a
// light's registration changes, and the lights' box count (ClipObject::GetLightBoxGeneration)
// marks every change of a light's box. Main thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/math/BoundingVolume.h"

class ClipObject;

class PackedLightBoxes {
public:
    using LightList = SimpleListDynamic<ClipObject*, 4, 0>;

    // Whether the copy still holds the boxes of the list it packed.
    bool IsCurrent() const;
    void Forget() { m_packed = false; }
    // Copies the boxes of the lights the clipper holds, in the list's order.
    void Pack(const LightList& lights);
    // Appends the packed lights whose box meets `box`, in their order: all of them without a
    // box, and a light without a box always.
    void Collect(const BOUNDING_VOLUME* box, LightList& out) const;

private:
    static constexpr int kSlabs = 32;
    static constexpr size_t kLightsPerWord = 64;

    struct Box {
        float min[3], max[3];
    };
    // The slab of a coordinate along one axis. It never decreases as the coordinate grows, so a
    // box that meets a light's box always reaches the light's slabs; NaN falls in slab 0.
    struct Axis {
        float origin = 0.0f;
        float scale = 0.0f;
        int Slab(float value) const
        {
            const float at = (value - origin) * scale;
            return int(std::min(at > 0.0f ? at : 0.0f, float(kSlabs - 1)));
        }
    };

    // The slab of each coordinate of a point along its axis (the fourth is unused).
    void Slabs(const float (&point)[3], int (&slabs)[4]) const;
    void FitAxes();
    void FillSlabs();
    // (Pointers, not element references: with no lights the tables are empty.)
    const uint64_t* StartsBy(int axis, int slab) const { return m_starts_by.data() + (size_t(axis) * kSlabs + size_t(slab)) * m_words; }
    const uint64_t* EndsFrom(int axis, int slab) const { return m_ends_from.data() + (size_t(axis) * kSlabs + size_t(slab)) * m_words; }

    std::vector<ClipObject*> m_lights;
    std::vector<Box> m_boxes;            // one per light; unused for a light without a box
    std::vector<uint64_t> m_unbounded;   // a bit per light without a box
    std::vector<uint64_t> m_starts_by;   // [axis][slab][word]
    std::vector<uint64_t> m_ends_from;   // [axis][slab][word]
    Axis m_axes[3];
    size_t m_words = 0;
    uint32_t m_generation = 0;
    bool m_packed = false;
};
