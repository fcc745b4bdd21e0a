// HunterSenseBatch.h: the advance batch (objects/AdvanceBatch.h) of the check points, pickup points
// and cover points. Each of them measures the player every frame, and in nearly every frame the
// step finds nothing to do; the batch keeps what decides that in a row of 32 bytes per point (its
// position, its kind, the squared distance it reacts within, whether it is enabled, whether its
// step has more to do in any case), so a quiet step costs a few loads from one array instead of
// a call and three cache lines of a large object. The row is worked out from the point's matrix,
// Range, flags and enabled bit, and the points write it again whenever one of them changes
// (`Refresh`: the transform tells every write of its matrix, BaseObject every change of the
// enabled bit). A point whose position a script holds (and may write in place, unseen) has its
// position read from its object instead, from then on.
//
// A step is quiet when the point's own AdvanceTime would do nothing but count an enabled check
// point: no local player; a disabled check or pickup point; a check point or pickup point that
// the player is neither in (1.5 units) nor newly within Range of, or a cover point the player is
// outside of and was not inside, that is not the active cover, with no marker. Anything else (an
// event, the active cover, a marker to turn and animate) is the point's own step, at its own turn
// in the world's pass. The after-pass does the check points' count reset for them.
//
// Main thread; one batch for the process, never deleted: a world's entries and the points' keys
// refer to it while any world lives.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/Vector.h"
#include "objects/AdvanceBatch.h"

class CoverScoring;
class HSCheckPoint;
class HSPickup;
class TransformObject;

namespace tvk {

class HunterSenseBatch final : public AdvanceBatch {
public:
    static HunterSenseBatch& Get();

    uint32_t Join(BaseObject& object) override;
    void Leave(uint32_t key) override;
    int32_t AdvanceQuiet(const Entry* entries, int32_t count) override;
    int32_t AfterAdvanceQuiet(const Entry* entries, int32_t count) override;

    // The point's row again from its fields; nothing while the point is in no world's pass.
    void Refresh(const HSCheckPoint& point);
    void Refresh(const HSPickup& point);
    void Refresh(const CoverScoring& point);

    // Off: no step is quiet, the world calls every point's own step (what the tests compare with).
    void SetQuietSteps(bool on) { m_quiet_steps = on; }
    // Points in a world's pass.
    int32_t GetMemberCount() const { return int32_t(m_rows.size() - m_free.size()); }
    // The steps done as quiet ones so far.
    int64_t GetQuietStepCount() const { return m_quiet_step_count; }

private:
    enum class Kind : uint8_t { CheckPoint, Pickup, Cover };

    struct Row {
        const TransformObject* object = nullptr;  // null: a free row
        VECTOR3 position{0.0f, 0.0f, 0.0f};     // the object's, unless `shared`
        // Check and pickup points: Range squared while "OnCloseRange" is still to come, minus
        // infinity once it was sent (never in range again); cover points: (Range + 1.5) squared.
        float reach_squared = 0.0f;
        Kind kind = Kind::CheckPoint;
        // The step has more to do at any distance: a marker to animate or turn, the player inside
        // a cover point.
        bool loud = false;
        bool enabled = false;  // the object's flag word has its disabled bit clear
        bool shared = false;   // a script holds the position: it is read from the object
    };

    // Row `key` takes the values, when the point is in a pass and holds that row.
    void Write(const TransformObject& point, uint32_t key, float reach_squared, bool loud);
    // A new row for the point (a free one again when there is one); its key.
    uint32_t NewRow(const TransformObject& point, Kind kind);
    // The point's position as its step reads it.
    static const VECTOR3& Where(const Row& row);

    std::vector<Row> m_rows;
    std::vector<uint32_t> m_free;
    int32_t m_check_points = 0;  // check points among the members (their after-steps count)
    bool m_quiet_steps = true;
    int64_t m_quiet_step_count = 0;
};

}  // namespace tvk
