// PackedLightBoxes: the world lights' boxes side by side, for the closest-light query that runs
// for every renderable outside the cells: one pass of plain compares over the packed bounds
// instead of a virtual box fetch and a branchy test per light.
//
// The copy is exact while it is current: its owner forgets it whenever the light list or a
// light's registration changes, and the lights' box count (ClipObject::GetLightBoxGeneration)
// marks every change of a light's box. Main thread.
#pragma once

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
    void Collect(const BOUNDING_VOLUME* box, LightList& out);

private:
    // Four lights side by side; the lanes past the last light hold NaN bounds, which meet nothing.
    struct Group {
        float min_x[4], min_y[4], min_z[4], max_x[4], max_y[4], max_z[4];
        uint32_t unbounded = 0;  // a bit for each lane whose light has no box
    };

    std::vector<ClipObject*> m_lights;
    std::vector<Group> m_groups;
    uint32_t m_generation = 0;
    bool m_packed = false;
};
