// Geometry.h: the geometric tests in one include: overlaps, ray and segment intersections,
// triangle tests, plane-set clipping and occlusion, and the quantised box searches.
#pragma once

#include "foundation/math/BoxSearch.h"
#include "foundation/math/Clip.h"
#include "foundation/math/Intersect.h"
#include "foundation/math/TriangleTests.h"
