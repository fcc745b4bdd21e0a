// EvalFunctionCache.cpp: the key point snapshot that decides whether a run's derived values hold.
#include "scene/EvalFunctionCache.h"

#include <bit>

#include "scene/KeyPointBase.h"

namespace {

EvalFunctionCache::KeyInputs InputsOf(const KeyPointBase* key)
{
    const auto& path = static_cast<const KeyPointPath&>(*key);
    const VECTOR3 position = path.GetTransMatrix().GetTranslation();
    return {key,
            std::bit_cast<uint32_t>(path.GetTime()),
            path.GetFlags(),
            std::bit_cast<uint32_t>(path.GetEditSpeedIn()),
            std::bit_cast<uint32_t>(path.GetEditSpeedOut()),
            std::bit_cast<uint32_t>(position.x),
            std::bit_cast<uint32_t>(position.y),
            std::bit_cast<uint32_t>(position.z)};
}

// The bits in which two snapshots differ; 0 when they are the same. Field by field and without a
// branch: the evaluation checks every key point of every smooth run each frame.
uint64_t Difference(const EvalFunctionCache::KeyInputs& a, const EvalFunctionCache::KeyInputs& b)
{
    const uint32_t fields = (a.time ^ b.time) | (a.flags ^ b.flags) | (a.speed_in ^ b.speed_in) |
                            (a.speed_out ^ b.speed_out) | (a.x ^ b.x) | (a.y ^ b.y) | (a.z ^ b.z);
    return (reinterpret_cast<uintptr_t>(a.key) ^ reinterpret_cast<uintptr_t>(b.key)) | fields;
}

}  // namespace

bool EvalFunctionCache::Holds(KeyPointBase* const* points, int count, bool equalized) const
{
    if (!m_settled || equalized != m_equalized || count < 0 || size_t(count) != m_inputs.size()) return false;
    uint64_t difference = 0;
    for (size_t i = 0; i < m_inputs.size(); ++i) difference |= Difference(InputsOf(points[i]), m_inputs[i]);
    return difference == 0;
}

void EvalFunctionCache::Store(KeyPointBase* const* points, int count, bool equalized, bool settled)
{
    m_inputs.clear();
    for (int i = 0; i < count; ++i) m_inputs.push_back(InputsOf(points[i]));
    m_equalized = equalized;
    m_settled = settled;
}

void EvalFunctionCache::Clear()
{
    m_inputs.clear();
    m_lengths.clear();
    m_settled = false;
}
