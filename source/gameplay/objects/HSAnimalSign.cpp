/*
 * Runs an interactable sign from two sides. The per-frame step measures the player, sends the
 * in-point event, sets the reached flag and files the sign's box in the world's cells. Interaction
 * comes separately through OnEvent, which sends the close-range event itself and reports to the
 * rules without looking at the reached flag. An interaction replaces the interaction time that
 * Initialize set to 0, and Activate does not put it back.
 */
#include "gameplay/objects/HSAnimalSign.h"

#include <new>
#include <strings.h>

#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "actors/hud/ActorHud.h"
#include "foundation/scStream.h"
#include "gameplay/objects/HunterSenseReach.h"
#include "gameplay/objects/HunterSenseRules.h"
#include "gameplay/objects/HunterSensePointParts.h"
#include "script/ScriptBinding.h"
#include "world/World.h"

HSAnimalSign::HSAnimalSign()
{
    SetType(OT_HS_ANIMAL_SIGN);
    tvk::DeclareRangeAndScore<HSAnimalSign>(GetPropertyTable());
}

HSAnimalSign::~HSAnimalSign() = default;

BaseObject* HSAnimalSign::createNew() { return new (std::nothrow) HSAnimalSign(); }

void HSAnimalSign::Initialize()
{
    BaseHunterSense::Initialize();
    SetInteractionTime(0.0f);
    m_flags &= uint8_t(~kReached);
    SetInteractionRange(m_range);
}

void HSAnimalSign::Activate()
{
    BaseHunterSense::Activate();
    m_flags &= uint8_t(~kReached);
}

void HSAnimalSign::AdvanceTime(float)
{
    if (!IsEnabled()) return;
    const tvk::HunterSenseReach reach = tvk::MeasureHunterSenseReach(*this, m_range);
    if (!reach.player) return;
    if (reach.in_point) OnEvent("OnInPoint", nullptr);
    // Walking away does not clear the bit: it stays until Initialize, Activate or a loaded state
    // writes it.
    if (reach.in_range) m_flags |= kReached;
    // The box extends Range to each side of the current position: Range 2 at (10, 0, 5) spans (8,
    // -2, 3) to (12, 2, 7).
    const VECTOR3 extent(m_range, m_range, m_range);
    SetBoundingVolume(BOUNDING_VOLUME(GetPosition() - extent, GetPosition() + extent));
    AssignObjectToCells(false);
}

bool HSAnimalSign::OnEvent(const char* event, scClass* sender)
{
    const bool interact = event && strcasecmp(event, "OnInteract") == 0;
    const bool in_range = event && strcasecmp(event, "OnInInteractiveRange") == 0;
    if ((interact || in_range) && !IsEnabled()) return true;
    if (interact) {
        // Passes through this same method, matches neither name tested above, and so reaches the
        // base class before "OnInteract" itself does.
        OnEvent("OnCloseRange", nullptr);
        // No longer an interaction candidate: a second interaction cannot happen.
        SetInteractionTime(NO_INTERACTION_TIME);
        if (!GetScorePicked()) {
            SetScorePicked(true);
            tvk::HunterSenseRules::Get().OnHSReached(this);
        }
    } else if (in_range) {
        World* world = GetWorld();
        auto* player = dynamic_cast<BaseActor*>(world ? world->GetLocalPlayer() : nullptr);
        ActorProperties* properties = player ? player->GetActorProperties() : nullptr;
        ActorHud* hud = properties ? properties->GetHud() : nullptr;
        // Set only while no use info shows, so a text already on display is not replaced.
        if (hud && !hud->UseInfo_IsVisible()) hud->UseInfo_SetTextID(kUsePromptTextID);
    }
    return BaseHunterSense::OnEvent(event, sender);
}

bool HSAnimalSign::SaveState(scStream& stream)
{
    if (!BaseHunterSense::SaveState(stream)) return false;
    stream.WriteFlag(GetReached());
    return true;
}

bool HSAnimalSign::LoadState(scStream& stream)
{
    if (!BaseHunterSense::LoadState(stream)) return false;
    return tvk::ReadFlagBit(stream, m_flags, kReached);
}

void HSAnimalSign::DeclareScriptClass() { ScriptBinding<HSAnimalSign>::Register<BaseHunterSense>("HSAnimalSign"); }
