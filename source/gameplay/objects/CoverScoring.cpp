/*
 * Runs a cover point that measures the local player each step and drives scripts, rules, AI alert
 * and marker from the result. The Score is looked up in a small class table for the marker mesh
 * and the experience value. Initialize picks the mesh and clears the flags; AdvanceTime then
 * compares the squared distance, fires enter and leave events and claims or gives up the shared
 * active pointer. The static getters read that pointer through LiveActive, which drops a disabled
 * point. Changes to Range, matrix, marker or inside flag end in a Refresh of the hunter-sense
 * batch.
 */
#include "gameplay/objects/CoverScoring.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "ai/behaviour/AIAlert.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/MeshFile.h"
#include "files/MeshFileManager.h"
#include "foundation/BuildSwitches.h"
#include "foundation/math/Matrix.h"
#include "foundation/scStream.h"
#include "gameplay/objects/HunterSenseBatch.h"
#include "gameplay/objects/HunterSenseRules.h"
#include "materials/RenderableObject.h"
#include "objects/ControllableObject.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"
#include "world/InternalReset.h"
#include "world/World.h"

namespace {

// Declared ahead because the registry takes this function's address while the function's body uses
// the registry.
void ReleaseCoverProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_cover_registry{&ReleaseCoverProperty};
void ReleaseCoverProperty(OrrimBaseProperty* property) { s_cover_registry.Remove(property); }

// The pointer goes back through BaseObject before the downcast, so it must have been a BaseObject
// pointer when it became void*.
CoverScoring& AsCover(void* object) { return *static_cast<CoverScoring*>(static_cast<BaseObject*>(object)); }

// Cover classes: the Score, its marker mesh and its experience value.
struct CoverClass {
    int score;
    const char* marker;
    int experience;
};
constexpr CoverClass kCoverClasses[] = {
    {110, "Models/gui/Meshes/cover_01.msh", 10},
    {120, "Models/gui/Meshes/cover_02.msh", 20},
    {130, "Models/gui/Meshes/cover_03.msh", 30},
    {150, "Models/gui/Meshes/cover_04.msh", 50},
};

// Matches exactly, with no rounding to a neighbour: 120 finds the second class, 125 gives null.
// Callers must handle null.
const CoverClass* ClassOfScore(int score)
{
    for (const CoverClass& c : kCoverClasses)
        if (c.score == score) return &c;
    return nullptr;
}

constexpr float kPi = 3.1415927f;
// The mesh level and load group of the marker.
constexpr uint32_t kMarkerLevel = 1;
constexpr uint32_t kMarkerGroup = 0;

}  // namespace

CoverScoring::CoverScoring()
{
    SetType(OT_COVER_SCORING);
    OrrimPropertyTable& table = GetPropertyTable();
    auto& r = s_cover_registry;
    r.Declare<baseString>(
        table, "Score", ORRIM_PROPERTY_STRING, [](void* o, const baseString* v) { AsCover(o).setScore(*v); },
        [](void* o) { return AsCover(o).getScore(); });
    // The accessors go through the public setters, so a Range written as a property also refreshes
    // the batch row.
    r.Declare<float>(
        table, "Range", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCover(o).setRange(*v); },
        [](void* o) { return AsCover(o).getRange(); });
    r.Declare<float>(
        table, "Nervous range add", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { AsCover(o).setNervousRange_add(*v); },
        [](void* o) { return AsCover(o).getNervousRange_add(); });
    r.Declare<float>(
        table, "Nervous range mul", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { AsCover(o).setNervousRange_mul(*v); },
        [](void* o) { return AsCover(o).getNervousRange_mul(); });
    r.Declare<float>(
        table, "Alerted range add", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { AsCover(o).setAlertedRange_add(*v); },
        [](void* o) { return AsCover(o).getAlertedRange_add(); });
    // The level files name this property without its first letter.
    r.Declare<float>(
        table, "lerted range mul", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { AsCover(o).setAlertedRange_mul(*v); },
        [](void* o) { return AsCover(o).getAlertedRange_mul(); });
}

// Clears the shared pointer when it names this point, so the static getters never reach a
// destroyed object.
CoverScoring::~CoverScoring()
{
    if (s_active_cover_scoring == this) s_active_cover_scoring = nullptr;
}

BaseObject* CoverScoring::createNew() { return new (std::nothrow) CoverScoring(); }

tvk::AdvanceBatch* CoverScoring::GetAdvanceBatch() { return &tvk::HunterSenseBatch::Get(); }

// The value is stored before Refresh, which is handed nothing but the point itself.
void CoverScoring::setRange(float range)
{
    m_range = range;
    tvk::HunterSenseBatch::Get().Refresh(*this);
}

void CoverScoring::OnMarkerChanged() { tvk::HunterSenseBatch::Get().Refresh(*this); }
void CoverScoring::OnMatrixWritten() { tvk::HunterSenseBatch::Get().Refresh(*this); }
void CoverScoring::OnPositionShared() { tvk::HunterSenseBatch::Get().Refresh(*this); }

// sscanf stops at the first character that is no digit, so "120abc" sets 120. The marker is chosen
// in Initialize, so a Score set later shows its mesh only after the next one.
void CoverScoring::setScore(const baseString& text)
{
    int score = 0;
    if (text.c_str() && std::sscanf(text.c_str(), "%d", &score) == 1) m_score = score;
}

baseString CoverScoring::getScore() const
{
    // The longest 32-bit value, "-2147483648", needs 12 bytes with its terminator, so 16 are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_score);
    return baseString(text);
}

const char* CoverScoring::MarkerMeshOfScore(int score)
{
    const CoverClass* c = ClassOfScore(score);
    return c ? c->marker : "";
}

int CoverScoring::GetExpScore()
{
    const CoverClass* c = ClassOfScore(m_score);
    return c ? c->experience : 0;
}

void CoverScoring::Initialize()
{
    // During an internal world reset the marker keeps the mesh it has, and only the state below is
    // reset.
    if (!g_world_internal_reset) {
        const char* marker = MarkerMeshOfScore(m_score);
        MeshFileManager* meshes = MeshFileManager::getInstance();
        MeshFile* mesh = nullptr;
        // A Score outside the classes gives "", so no load is tried and the mesh is set to null.
        // The editor uses the direct load, the game the asynchronous one.
        if (meshes && *marker)
            mesh = g_is_editor_version ? meshes->createAndLoad(marker, kMarkerLevel)
                                       : meshes->loadAsync(marker, kMarkerLevel, kMarkerGroup);
        SetMeshFile(mesh);
    }
    // Clearing the inside flag fires no "OnLeave"; a player still standing here gets "OnEnter"
    // again on the next step.
    m_reached = false;
    m_inside = false;
    BaseHunterSense::Initialize();
    tvk::HunterSenseBatch::Get().Refresh(*this);
}

void CoverScoring::AdvanceTime(float seconds)
{
    World* world = GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    // Without a player nothing below runs, so the inside flag and the active pointer stay as they
    // were.
    if (!player) return;
    // The limit is squared to avoid a root: Range 1 gives 2.5 * 2.5 = 6.25. The test is strict, so
    // a player exactly 2.5 away is outside.
    if (IsInside(GetPosition(), player->GetPosition(), InsideSquared(m_range))) {
        // The old flag is tested before it is set, so the event fires on the crossing and not on
        // each step inside.
        if (!m_inside) OnEvent("OnEnter", player);
        m_inside = true;
        // The picked flag is set before the rules are told, and it keeps later steps from
        // reporting the point again.
        if (!GetScorePicked()) {
            SetScorePicked(true);
            tvk::HunterSenseRules::Get().OnHSReached(this);
        }
        m_reached = true;
        if (AIAlert* alert = AIAlert::GetInstance()) alert->Alert_SetCoverScoring();
        s_active_cover_scoring = this;
    } else {
        // Gives up the pointer only if it is this point's own; another point the player stands in
        // may have claimed it.
        if (s_active_cover_scoring == this) s_active_cover_scoring = nullptr;
        if (m_inside) OnEvent("OnLeave", player);
        m_inside = false;
    }
    tvk::HunterSenseBatch::Get().Refresh(*this);
    UpdateRotation(player->GetPosition());
    Update(seconds);
    // Scaling comes after the turn and the Update, and mesh 0 must exist before its matrix is
    // read.
    RenderableObject* marker = GetAnimable() ? GetAnimable()->GetRenderableObject() : nullptr;
    if (marker && marker->GetMeshCount() > 0) {
        // Diagonal (Range, Range, Range, Range); the product keeps the marker's own translation.
        MATRIX4 scale(VECTOR3(m_range, 0.0f, 0.0f), VECTOR3(0.0f, m_range, 0.0f), VECTOR3(0.0f, 0.0f, m_range),
                      VECTOR3(0.0f, 0.0f, 0.0f));
        scale.m[3][3] = m_range;
        MATRIX4 scaled;
        mtMultiplyRT(scale, marker->GetMeshMatrix(0), scaled);
        marker->SetMeshMatrix(0, scaled);
    }
}

void CoverScoring::UpdateRotation(const VECTOR3& target)
{
    if (!GetAnimable()) return;
    const VECTOR3 position = GetPosition();
    // atan2 of x over z gives the heading to the target, and the half turn is taken off: a target
    // straight along +z gives -pi, one along +x gives -pi/2.
    const float yaw = std::atan2(target.x - position.x, target.z - position.z) - kPi;
    MATRIX4 matrix = GetCurrentMatrix();
    matrix.SetRotationY(yaw);
    matrix.SetTranslation(position);
    SetCurrentMatrix(matrix);
}

CoverScoring* CoverScoring::LiveActive()
{
    if (s_active_cover_scoring && !s_active_cover_scoring->IsEnabled()) s_active_cover_scoring = nullptr;
    return s_active_cover_scoring;
}

// The multiplier is Score / 100, so 150 gives 1.5; with no active point it is the neutral 1.
float CoverScoring::GetActiveCoverScoringMul()
{
    CoverScoring* active = LiveActive();
    return active ? active->GetScoreMulti() : 1.0f;
}

int CoverScoring::GetActiveCoverScoringScore()
{
    CoverScoring* active = LiveActive();
    return active ? active->GetScore() : 0;
}

bool CoverScoring::SaveState(scStream& stream)
{
    if (!BaseHunterSense::SaveState(stream)) return false;
    stream.WriteFlag(m_reached);
    return true;
}

bool CoverScoring::LoadState(scStream& stream)
{
    if (!BaseHunterSense::LoadState(stream)) return false;
    // Read into a local first, so a failed read leaves the reached flag unchanged. The read order
    // must match SaveState.
    bool reached = false;
    if (!stream.ReadFlag(reached)) return false;
    m_reached = reached;
    return true;
}

void CoverScoring::DeclareScriptClass() { ScriptBinding<CoverScoring>::Register<BaseHunterSense>("CoverScoring"); }
