// ActorProperties_SPBase: the spread of AI shots around the actor: a miss lands on a ring around
// it, a hit in one of five cells of its body, each cell at most twice before all have been used
// twice.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "actors/ActorController.h"
#include "actors/ActorProperties_SPBase.h"
#include "actors/BaseActor.h"
#include "foundation/RndGen.h"

void ActorProperties_SPBase::UpdateShootDispersion(float miss, VECTOR3& aim, const VECTOR3& /*forward*/,
                                                   const VECTOR3& right, const VECTOR3& up)
{
    ActorController* controller = m_owner ? m_owner->GetControllerActor() : nullptr;
    const float width = controller ? controller->GetWidth() : 0.0f;
    const float height = controller ? controller->GetHeight() : 0.0f;
    RndGenMersenne& rnd = g_global_rnd;
    aim = aim - up * (height * 0.5f);
    if (miss != 0.0f) {
        const float angle = rnd.FloatRand(-std::numbers::pi_v<float>, std::numbers::pi_v<float>);
        const float radius = rnd.FloatRand(0.7f * height, 2.5f);
        aim = aim + right * (std::cos(angle) * radius) + up * (std::sin(angle) * radius);
        return;
    }
    // Each cell at most twice before all five have been used twice.
    const auto draw = [&]() { return int32_t((rnd.Rand() & 0x7FFFFFFFu) % kDispersionCells); };
    int32_t cell = draw();
    if (m_dispersion_counters[cell] >= 2) {
        const int32_t* free = std::find_if(std::begin(m_dispersion_counters), std::end(m_dispersion_counters),
                                           [](int32_t used) { return used < 2; });
        if (free != std::end(m_dispersion_counters)) {
            cell = int32_t(free - m_dispersion_counters);
        } else {
            std::fill(std::begin(m_dispersion_counters), std::end(m_dispersion_counters), 0);
            cell = draw();
        }
    }
    ++m_dispersion_counters[cell];
    struct Cell {
        float x0, x1, y0, y1;
    };
    static constexpr Cell kCells[kDispersionCells] = {
        {-0.2f, 0.2f, 0.2f, 0.5f}, {-0.4f, -0.2f, -0.2f, 0.2f}, {-0.2f, 0.2f, -0.2f, 0.2f},
        {0.2f, 0.4f, -0.2f, 0.2f}, {-0.2f, 0.2f, -0.5f, -0.2f},
    };
    const Cell& range = kCells[cell];
    aim = aim + right * (width * rnd.FloatRand(range.x0, range.x1)) + up * (height * rnd.FloatRand(range.y0, range.y1));
}
