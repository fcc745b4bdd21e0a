/*
 * Steps a pickup point that the batch may skip while the player is too far away to matter. As it
 * has no marker, its row depends only on Range, the close-range flag, the enabled bit and the
 * position, and the code that changes one of these refreshes the row. The score-picked bit shares
 * the flag byte but plays no part in the batch's decision, so SetScorePicked writes no row.
 */
#include "gameplay/objects/HSPickup.h"

#include <new>

#include "actors/ActorGameHost.h"
#include "foundation/scStream.h"
#include "gameplay/objects/HunterSenseBatch.h"
#include "gameplay/objects/HunterSenseReach.h"
#include "gameplay/objects/HunterSenseRules.h"
#include "gameplay/objects/HunterSensePointParts.h"
#include "script/ScriptBinding.h"

HSPickup::HSPickup()
{
    SetType(OT_HS_PICKUP);
    tvk::DeclareRangeAndScore<HSPickup>(GetPropertyTable());
}

HSPickup::~HSPickup() = default;

BaseObject* HSPickup::createNew() { return new (std::nothrow) HSPickup(); }

tvk::AdvanceBatch* HSPickup::GetAdvanceBatch() { return &tvk::HunterSenseBatch::Get(); }

void HSPickup::setRange(float range)
{
    m_range = range;
    tvk::HunterSenseBatch::Get().Refresh(*this);
}

void HSPickup::OnEnabledChanged() { tvk::HunterSenseBatch::Get().Refresh(*this); }
void HSPickup::OnMatrixWritten() { tvk::HunterSenseBatch::Get().Refresh(*this); }
void HSPickup::OnPositionShared() { tvk::HunterSenseBatch::Get().Refresh(*this); }

void HSPickup::SetScorePicked(bool picked)
{
    m_flags = picked ? uint8_t(m_flags | kScorePicked) : uint8_t(m_flags & ~kScorePicked);
}

void HSPickup::Initialize()
{
    CollidableObject::Initialize();
    // Clears only the close-range bit; the score-picked bit in the same byte keeps its value.
    m_flags &= uint8_t(~kCloseRange);
    SetInteractionTime(0.0f);
    SetInteractionRange(m_range);
    tvk::HunterSenseBatch::Get().Refresh(*this);
}

void HSPickup::Activate()
{
    CollidableObject::Activate();
    // The host hears of the point after the base class has activated it; Deactivate sends the
    // matching call in the same order.
    tvk::ActorGameHost::Get().OnHSActivate(this);
    m_flags &= uint8_t(~kCloseRange);
    tvk::HunterSenseBatch::Get().Refresh(*this);
}

void HSPickup::Deactivate()
{
    CollidableObject::Deactivate();
    tvk::ActorGameHost::Get().OnHSDeactivate(this);
}

void HSPickup::AdvanceTime(float)
{
    if (!IsEnabled()) return;
    const tvk::HunterSenseReach reach = tvk::MeasureHunterSenseReach(*this, m_range);
    if (!reach.player) return;
    if (reach.in_point) OnEvent("OnInPoint", nullptr);
    // Being in the point does not exclude this: with Range 2 and the player 1 unit away, 1 is
    // below both 2.25 and 4, so one step sends both events.
    if (reach.in_range && !GetCloseRange()) {
        OnEvent("OnCloseRange", nullptr);
        m_flags |= kCloseRange;
        // Needed only here, as nothing else in the step changes what the row holds.
        tvk::HunterSenseBatch::Get().Refresh(*this);
        if (!GetScorePicked()) {
            SetScorePicked(true);
            tvk::HunterSenseRules::Get().OnHSReached(this);
        }
    }
}

bool HSPickup::SaveState(scStream& stream)
{
    if (!CollidableObject::SaveState(stream)) return false;
    stream.WriteFlag(GetCloseRange());
    return true;
}

bool HSPickup::LoadState(scStream& stream)
{
    if (!CollidableObject::LoadState(stream)) return false;
    // Read after the base block, the order SaveState wrote them in; the row is refreshed even when
    // the read fails, since the base block has been loaded by then.
    const bool read = tvk::ReadFlagBit(stream, m_flags, kCloseRange);
    tvk::HunterSenseBatch::Get().Refresh(*this);
    return read;
}

void HSPickup::DeclareScriptClass() { ScriptBinding<HSPickup>::Register<CollidableObject>("HSPickup"); }
