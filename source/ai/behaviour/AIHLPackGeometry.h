// AIHLPackGeometry.h: where a pack predator stands relative to the player and where it should go:
// the zone of a point, the aggression view, whether a close attack is possible, and the surround,
// side, front and circle points round the player.
//
// The player is seen through a `PackPlayerView` (position, facing, right vector, field of view),
// the tuning through the pack's block. Distances are compared squared; walls are the path graph's
// 2D line test (no graph: no walls). Points are dropped to the ground under them; the side and the
// front point need ground, the others keep their height without it. The surround point draws its
// spread from `g_global_rnd` (main thread); everything else is pure.
//
// Degenerate input keeps every value finite: no members or no place gives the bot's own position,
// and a point on the player has no direction from it (no side point, no circle points).
#pragma once

#include <array>
#include <cstdint>

#include "ai/behaviour/AIParameterSections.h"
#include "foundation/math/Vector.h"

class AIPathGraph;
class BaseActor;

namespace tvk::pack_geometry {

// The zones of a point round the player.
enum PackZone : int32_t {
    PZ_PROHIBITED = 0,  // inside the attack range, too near
    PZ_ATTACK = 1,      // inside the attack range
    PZ_IN_VIEW = 2,     // within the aggression range, in the player's field of view
    PZ_NEAR = 3,        // beyond the aggression range
    PZ_FAR = 4,         // beyond twice the aggression range
    PZ_UNSEEN = 5,      // within the aggression range, outside the player's field of view
};

struct PackPlayerView {
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    VECTOR3 direction{0.0f, 0.0f, 1.0f};
    VECTOR3 right{1.0f, 0.0f, 0.0f};
    float fov_degrees = 90.0f;
    float cos_fov = 0.0f;
};

// The circle run's way points, in the order they are run.
inline constexpr int32_t kCirclePoints = 5;
struct PackCirclePoint {
    bool valid = false;
    VECTOR3 position{0.0f, 0.0f, 0.0f};
};
using PackCircle = std::array<PackCirclePoint, kCirclePoints>;

PackPlayerView ViewOfPlayer(const BaseActor& player);

PackZone ZoneOf(const VECTOR3& point, const PackPlayerView& view, const AIAnimalPackParams& params);
bool InAggressionView(const VECTOR3& point, const PackPlayerView& view, const AIAnimalPackParams& params);
bool CloseAttackPossible(const VECTOR3& point, const PackPlayerView& view, const AIAnimalPackParams& params,
                         bool attackAllowed, const AIPathGraph* graph);

// The member at `place` of a pack of `members`: the first three (all of a pack under four) share
// the inner ring, the rest the outer one, each in a slot of the player's field of view.
VECTOR3 SurroundPoint(const PackPlayerView& view, const AIAnimalPackParams& params, int32_t members, int32_t place,
                      const VECTOR3& botPosition);
// Out beyond the aggression range, between the bot and its surround point, reachable from both.
bool SidePoint(const VECTOR3& botPosition, const VECTOR3& surround, const PackPlayerView& view,
               const AIAnimalPackParams& params, const AIPathGraph* graph, VECTOR3* out);
// Ahead of the player within the attack range, reachable from the bot and from the player.
bool FrontPoint(const VECTOR3& botPosition, const PackPlayerView& view, const AIAnimalPackParams& params,
                const AIPathGraph* graph, VECTOR3* out);
// Round the player on the bot's side (the other side when none is kept there) to ahead of it;
// every kept point is reachable from the one before. The index of the first kept point, -1 for
// none.
int32_t CirclePoints(const VECTOR3& botPosition, const PackPlayerView& view, const AIAnimalPackParams& params,
                     const AIPathGraph* graph, PackCircle* out);

}  // namespace tvk::pack_geometry
