/*
 * Steps a check point and keeps its batch row matching its fields. The batch decides from that row
 * alone whether AdvanceTime may be skipped, so each method here that changes Range or the
 * close-range flag ends with a Refresh, and the On... hooks do the same for marker, enabled bit
 * and position. AdvanceTime handles the frames in which there is something to send or animate, and
 * its count of enabled points must agree with the one the batch keeps for skipped steps.
 */
#include "gameplay/objects/HSCheckPoint.h"

#include <new>

#include "actors/ActorProperties.h"
#include "foundation/scStream.h"
#include "gameplay/objects/HunterSenseBatch.h"
#include "gameplay/objects/HunterSenseReach.h"
#include "gameplay/objects/HunterSenseRules.h"
#include "gameplay/objects/HunterSensePointParts.h"
#include "script/ScriptBinding.h"

HSCheckPoint::HSCheckPoint()
{
    SetType(OT_HS_CHECK_POINT);
    tvk::DeclareRangeAndScore<HSCheckPoint>(GetPropertyTable());
    // The accessors receive the object as a void pointer to its BaseObject part, so the cast goes
    // through BaseObject first; casting straight to HSCheckPoint could give a wrong address.
    tvk::HunterSensePointRegistry<HSCheckPoint>().Declare<int32_t>(
        GetPropertyTable(), "Type", ORRIM_PROPERTY_INT,
        [](void* o, const int32_t* v) { static_cast<HSCheckPoint*>(static_cast<BaseObject*>(o))->setType(*v); },
        [](void* o) { return int32_t(static_cast<HSCheckPoint*>(static_cast<BaseObject*>(o))->getType()); });
}

HSCheckPoint::~HSCheckPoint() = default;

BaseObject* HSCheckPoint::createNew() { return new (std::nothrow) HSCheckPoint(); }

tvk::AdvanceBatch* HSCheckPoint::GetAdvanceBatch() { return &tvk::HunterSenseBatch::Get(); }

void HSCheckPoint::setRange(float range)
{
    m_range = range;
    // Without this the batch would go on comparing with the old square: after Range grows from 2
    // to 4, a player 3 units away (9) would still be tested against 4 instead of 16, and the step
    // skipped.
    tvk::HunterSenseBatch::Get().Refresh(*this);
}

// A point with a marker is never skipped, so gaining or losing one changes the row.
void HSCheckPoint::OnMarkerChanged() { tvk::HunterSenseBatch::Get().Refresh(*this); }

void HSCheckPoint::OnEnabledChanged() { tvk::HunterSenseBatch::Get().Refresh(*this); }
void HSCheckPoint::OnMatrixWritten() { tvk::HunterSenseBatch::Get().Refresh(*this); }
void HSCheckPoint::OnPositionShared() { tvk::HunterSenseBatch::Get().Refresh(*this); }

void HSCheckPoint::Initialize()
{
    BaseHunterSense::Initialize();
    m_flags &= uint8_t(~kCloseRange);
    tvk::HunterSenseBatch::Get().Refresh(*this);
}

void HSCheckPoint::Activate()
{
    BaseHunterSense::Activate();
    m_flags &= uint8_t(~kCloseRange);
    tvk::HunterSenseBatch::Get().Refresh(*this);
}

void HSCheckPoint::AdvanceTime(float seconds)
{
    if (IsEnabled()) {
        // Measured once, before any event, so both tests below use the same player position even
        // if a script moves something meanwhile.
        const tvk::HunterSenseReach reach = tvk::MeasureHunterSenseReach(*this, m_range);
        if (reach.player) {
            if (reach.in_point) {
                OnEvent("OnInPoint", nullptr);
            } else if (ActorProperties* player = ActorProperties::getPlayerAP(); player && player->IsTurnedOnHS()) {
                Update(seconds);
            }
            // The flag limits the event to one per activation; the score test inside is separate,
            // so a reactivated point can send the event again without a second report.
            if (reach.in_range && !GetCloseRange()) {
                OnEvent("OnCloseRange", nullptr);
                m_flags |= kCloseRange;
                if (!GetScorePicked()) {
                    SetScorePicked(true);
                    tvk::HunterSenseRules::Get().OnHSReached(this);
                }
            }
        }
    }
    // A script may have disabled the point during its events.
    if (IsEnabled()) ++s_activeHSCount;
    // Once the close-range flag is set, this write lets the batch skip later steps although the
    // player is still in range.
    tvk::HunterSenseBatch::Get().Refresh(*this);
}

void HSCheckPoint::AfterAdvanceTime()
{
    BaseHunterSense::AfterAdvanceTime();
    s_activeHSCount = 0;
}

bool HSCheckPoint::SaveState(scStream& stream)
{
    if (!BaseHunterSense::SaveState(stream)) return false;
    stream.WriteFlag(GetCloseRange());
    return true;
}

bool HSCheckPoint::LoadState(scStream& stream)
{
    if (!BaseHunterSense::LoadState(stream)) return false;
    const bool read = tvk::ReadFlagBit(stream, m_flags, kCloseRange);
    tvk::HunterSenseBatch::Get().Refresh(*this);
    return read;
}

void HSCheckPoint::DeclareScriptClass() { ScriptBinding<HSCheckPoint>::Register<BaseHunterSense>("HSCheckPoint"); }
