/*
 * Carries a hit on an object from its arrival through damage and destruction to the physics push,
 * particles, sound and decals. The three hit methods share a pattern: pass the client gate, send
 * the hit's event and run DoDamage unless the object is already destroyed, push the body, and on a
 * server relay the hit to the network. Effects are made through the installed seams and are
 * skipped when there is none. Static members shared by all objects space out sounds and bullet
 * effects and count nested relayed hits and damage receivers.
 */
#include "objects/DestroyableObject.h"

#include <cmath>

#include "foundation/RndGen.h"
#include "foundation/math/MathConstants.h"
#include "foundation/scStream.h"
#include "foundation/SessionManager.h"
#include "objects/ActorSeam.h"
#include "objects/ControllableObject.h"
#include "objects/HitRelay.h"
#include "objects/HitSeam.h"
#include "script/ScriptBinding.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"
#include "world/World.h"

// Shared by all objects, so a sound on one object also holds back the next sound on another.
float DestroyableObject::s_last_hit_time = 0.0f;
float DestroyableObject::s_last_bullet_effect_time = 0.0f;
int DestroyableObject::s_relayed_hits = 0;
int DestroyableObject::s_receiver_depth = 0;

namespace {

// Closer than this the direction to a decal's normal has no horizontal part.
constexpr float kFlatNormal = 0.000001f;
constexpr float kDecalSmallDepth = 0.25f;
constexpr float kDecalProjection = -1.01f;
constexpr uint32_t kDecalKindFlag = 1;
constexpr uint32_t kSecondDecalFlag = 2;

tvk::HitSeam* Effects() { return tvk::HitSeam::Installed(); }
tvk::ActorSeam* Actors() { return tvk::ActorSeam::Installed(); }

float WorldTime()
{
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

// The effects' spacing counts in world time, which starts again with every level and goes back
// with a checkpoint of an earlier time: a last effect "later" than now belongs to another run of
// the clock and holds nothing back (else a level played again stays silent until its clock passes
// the last hit of the one before).
bool SpacingPassed(float now, float last, float interval) { return now < last || now - last > interval; }

bool ViolenceOn()
{
    tvk::HitSeam* seam = Effects();
    // With no seam installed violence counts as on, so nothing is suppressed.
    return !seam || seam->IsViolenceOn();
}

// Releases a material-property set of the seam when it goes.
class PropertiesHold {
public:
    explicit PropertiesHold(MaterialProperties* properties) : m_properties(properties) {}
    ~PropertiesHold()
    {
        // Only a seam hands out a non-null set, so the pointer needs no test here; the seam must
        // stay installed for as long as the set is held.
        if (m_properties) Effects()->ReleaseMaterialProperties(m_properties);
    }
    PropertiesHold(const PropertiesHold&) = delete;
    PropertiesHold& operator=(const PropertiesHold&) = delete;
    MaterialProperties* get() const { return m_properties; }

private:
    MaterialProperties* m_properties;
};

// Counts a scope (a relayed hit, a receiver's damage) for the code it calls.
class Depth {
public:
    // Counting in the constructor and destructor keeps the counter balanced on every way out of
    // the scope, early returns included.
    explicit Depth(int& counter) : m_counter(counter) { ++m_counter; }
    ~Depth() { --m_counter; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

private:
    int& m_counter;
};

}  // namespace

DestroyableObject::DestroyableObject() = default;

DestroyableObject::~DestroyableObject() = default;

void DestroyableObject::Initialize()
{
    // Cleared first, so that whatever the base initialization calls finds an undestroyed object.
    m_destroyed = false;
    CollidableObject::Initialize();
}

void DestroyableObject::ResetStaticEffectCounters()
{
    s_last_hit_time = 0.0f;
    s_last_bullet_effect_time = 0.0f;
}

float DestroyableObject::HitScale(float distance, float radius)
{
    // Full strength inside half the radius, then a straight fall to 0 at the edge. For a radius of
    // 10, distance 4 gives 1, 7.5 gives 0.5 and 10 gives 0. This test also keeps a radius of 0
    // away from the division below.
    if (distance >= radius) return 0.0f;
    if (distance < radius * 0.5f) return 1.0f;
    return (radius - distance) * 2.0f / radius;
}

bool DestroyableObject::HasInnerDamageZones() { return false; }
bool DestroyableObject::IsClientHitEnabled() { return false; }

ControllableObject* DestroyableObject::GetActorSender(DamageInfo& hit)
{
    BaseObject* source = hit.GetSource();
    if (!source) return nullptr;
    if (source->GetType() == OT_ACTOR) return dynamic_cast<ControllableObject*>(source);
    // A bullet is credited to the actor that fired it. Sources other than actors and bullets, such
    // as a damage zone, give null, so callers must expect it.
    if (source->GetType() == OT_BULLET) {
        tvk::ActorSeam* actors = Actors();
        return actors ? actors->GetBulletOwner(source) : nullptr;
    }
    return nullptr;
}

bool DestroyableObject::IsLocalPlayerActor()
{
    if (GetType() != OT_ACTOR) return false;
    auto* self = dynamic_cast<ControllableObject*>(this);
    return self && self->IsLocalPlayerInput();
}

// ---- Destruction and damage ---------------------------------------------------------------------

void DestroyableObject::DoDestruct(DamageInfo& hit)
{
    if (m_destroyed) return;
    // Set before the event, so an "OnDestroy" handler that destroys the object again returns at
    // once instead of recursing.
    m_destroyed = true;
    OnEvent("OnDestroy", hit.GetSource());
}

void DestroyableObject::DoDamage(DamageInfo& hit)
{
    if (m_destroyed) return;
    // Handlers of "OnDamage" may name a receiver to pass the damage on to. Comparing with the one
    // remembered here means only a receiver changed during this event gets it. Nothing is
    // subtracted here; the amount just travels on in the hit.
    BaseObject* remembered = GetReceiver();
    OnEvent("OnDamage", hit.GetSource());
    BaseObject* receiver = GetReceiver();
    // The depth limit ends chains in which objects name each other as receiver and would otherwise
    // recurse without end.
    if (receiver && receiver != remembered && s_receiver_depth < kMaxReceiverDepth) {
        if (auto* destroyable = dynamic_cast<DestroyableObject*>(receiver)) {
            Depth depth(s_receiver_depth);
            destroyable->DoDamage(hit);
        }
    }
    // Cleared after each report, so the next one starts with no receiver.
    SetReceiver(nullptr);
}

void DestroyableObject::Damage(BaseObject* source, float amount)
{
    DamageInfo hit;
    hit.SetSource(source);
    hit.SetDamage(amount);
    // Goes straight to DoDamage: the client gate, "OnHit", the effects and the relay to clients
    // take no part. The hit lives on the stack, so nobody may keep a pointer to it after the call.
    DoDamage(hit);
}

void DestroyableObject::Destruct(BaseObject* source)
{
    DamageInfo hit;
    hit.SetSource(source);
    DoDestruct(hit);
}

// ---- Hits ---------------------------------------------------------------------------------------

bool DestroyableObject::PassesClientGate()
{
    // A client acts on a hit only if the object allows client hits or the hit is being replayed
    // from the server; otherwise it waits for the server's version.
    return !SessionManager::IsClient() || IsClientHitEnabled() || s_relayed_hits > 0;
}

void DestroyableObject::PointHitFromServer(DamageInfo& hit, float* stop)
{
    if (!SessionManager::IsClient()) return;
    // Opens the client gate for this hit and for any hit it causes before returning. A counter,
    // unlike a flag, stays right when relayed hits nest.
    Depth relayed(s_relayed_hits);
    PointHit(hit, stop);
}

void DestroyableObject::VolumetricHitFromServer(DamageInfo& hit)
{
    if (!SessionManager::IsClient()) return;
    Depth relayed(s_relayed_hits);
    VolumetricHit(hit);
}

void DestroyableObject::CloseFightHitFromServer(DamageInfo& hit)
{
    if (!SessionManager::IsClient()) return;
    Depth relayed(s_relayed_hits);
    CloseFightHit(hit);
}

void DestroyableObject::CallOnHitEx(DamageInfo& hit)
{
    luaScriptManager* scripts = luaScriptManager::getInstance();
    luaScript* script = scripts ? scripts->getScript(this) : nullptr;
    if (!script) return;
    int not_found = 0;
    luaParams& params = script->callLuaFunc("Event:OnHitEx", not_found);
    // Arguments are pushed only when the script has the function, but the call is finalized either
    // way to match callLuaFunc.
    if (not_found == 0) {
        params.PushCall(hit.GetSource(), false);
        params.PushCallFloat(hit.GetDamage());
        script->doCall(0);
    }
    script->finalizeCall();
}

void DestroyableObject::PointHit(DamageInfo& hit, float* stop)
{
    if (!PassesClientGate()) return;
    const bool violence = ViolenceOn();
    // With violence off a blood spray hit is dropped whole: no events, no damage and no relay.
    if (!violence && hit.GetHitKind() == DamageInfo::KIND_BLOOD_SPRAY) return;
    tvk::HitSeam* effects_seam = Effects();
    tvk::ActorSeam* actors = Actors();

    bool effects = true;
    ControllableObject* shooter = GetActorSender(hit);
    float rate = 0.0f;
    // Fast AI weapons firing at meshes would flood the view with effects, so these are limited to
    // one per interval. The rate is compared last because the seam call earlier in the condition
    // fills it in. Only the effects are held back; the damage still counts.
    if (shooter && GetType() == OT_MESH && shooter->GetInputType() == INPUT_AI && actors &&
        actors->GetActiveWeaponRateOfFire(shooter, rate) && HitEffectVisible(hit.GetHitPosition()) &&
        rate > kFastRateOfFire) {
        const float now = WorldTime();
        if (SpacingPassed(now, s_last_bullet_effect_time, kFastWeaponEffectInterval)) s_last_bullet_effect_time = now;
        else effects = false;
    }
    // Very weak hits make no effects but still send their events and damage.
    if (hit.GetDamage() <= kNoEffectDamage) effects = false;

    // Read before the damage is dealt, so the hit that destroys the object is still treated as one
    // on a living object and gets its full effects.
    const bool destroyed = m_destroyed;
    const bool actor = GetType() == OT_ACTOR;
    // A destroyed actor is not pushed when violence is off or in multiplayer. With violence on in
    // multiplayer it stays unpushed but still emits particles.
    const bool physics = !(destroyed && actor && (!violence || SessionManager::IsMultiplayer()));
    const bool particles = !(destroyed && !violence && actor);
    const bool decal = !(hit.GetTargetBreak() || (!violence && actor));

    if (!destroyed) {
        OnEvent("OnHit", hit.GetSource());
        CallOnHitEx(hit);
        DoDamage(hit);
        if (effects_seam && hit.Has(DamageInfo::HIT_POSITION)) effects_seam->AIHit(hit.GetHitPosition(), hit.GetSource());
    }
    // When the push is ruled out, the caller's stop value is set to 1 before the material scales
    // it below.
    if (physics && effects) ApplyPointPhysicsImpulse(hit);
    else if (!physics && stop) *stop = 1.0f;
    if (particles && effects) EmitParticles(hit);

    const PropertiesHold properties(effects_seam ? effects_seam->ExtractMaterialProperties(hit) : nullptr);
    if (properties.get()) {
        // The caller must fill in the stop value beforehand, since it is scaled here: a value of 1
        // and a perforation factor of 0.25 leave 0.75.
        if (stop) *stop *= 1.0f - effects_seam->GetPerforateFactor(properties.get());
        const float now = WorldTime();
        if (effects && SpacingPassed(now, s_last_hit_time, kHitSoundInterval)) {
            const bool bullet_time = shooter && actors && actors->IsBulletCamera(shooter);
            if (Sound* sound = effects_seam->GetBulletHitSound(properties.get(), hit.GetHitKind(), bullet_time)) {
                if (hit.Has(DamageInfo::HIT_POSITION))
                    effects_seam->Play3DSound(sound, hit.GetHitPosition(), kHitSoundNear, kHitSoundFar, kHitSoundInit,
                                              kHitSoundStart);
                // Noted only when the material has a sound, so a silent material does not delay
                // the next hit's sound.
                s_last_hit_time = now;
            }
        }
    }
    if (decal && effects) CreateDecal(hit, stop);
    // Objects that allow client hits are left out, because each client already handles those hits
    // itself and a relay would apply them twice.
    if (SessionManager::IsServer() && !IsClientHitEnabled())
        if (tvk::HitRelay* relay = tvk::HitRelay::Installed()) relay->SendPointHit(hit);
}

void DestroyableObject::VolumetricHit(DamageInfo& hit)
{
    if (!PassesClientGate()) return;
    const bool violence = ViolenceOn();
    const bool creature = GetType() == OT_ACTOR || GetType() == OT_ANIMAL;
    // Decided before the damage, so the hit that kills still pushes the body. Unlike in PointHit,
    // animals are restricted here as well as actors.
    const bool physics = !(m_destroyed && creature && (!violence || SessionManager::IsMultiplayer()));
    if (!m_destroyed) {
        OnEvent("OnVolumetricHit", hit.GetSource());
        DoDamage(hit);
    }
    if (physics) ApplyVolumetricPhysicsImpulse(hit);
    if (SessionManager::IsServer() && !IsClientHitEnabled())
        if (tvk::HitRelay* relay = tvk::HitRelay::Installed()) relay->SendVolumetricHit(hit);
}

void DestroyableObject::CloseFightHit(DamageInfo& hit)
{
    if (!PassesClientGate()) return;
    if (!m_destroyed) {
        OnEvent("OnCloseFightHit", hit.GetSource());
        DoDamage(hit);
    }
    // Decided after the damage report, which may have destroyed the object.
    const bool violence = ViolenceOn();
    const bool actor = GetType() == OT_ACTOR;
    if (!(m_destroyed && actor && (!violence || SessionManager::IsMultiplayer()))) PushBodies(hit);
    if (!(m_destroyed && !violence && actor)) EmitParticles(hit);
    if (SessionManager::IsServer() && !IsClientHitEnabled())
        if (tvk::HitRelay* relay = tvk::HitRelay::Installed()) relay->SendCloseFightHit(hit);
}

void DestroyableObject::PushBodies(DamageInfo& hit)
{
    // All four fields are required; a hit lacking one pushes nothing.
    constexpr uint32_t kNeeded =
        DamageInfo::HIT_PART_INDEX | DamageInfo::IMPULSE | DamageInfo::HIT_POSITION | DamageInfo::DIRECTION;
    if (!hit.Has(kNeeded)) return;
    VECTOR3 push = hit.GetDirection();
    // Leaves the strength to the impulse alone: direction (0, 3, 4) with impulse 10 gives a push
    // of (0, 6, 8).
    push.MakeNormalized();
    GetPhySystem()->ApplyPointImpulse(hit.GetHitPartIndex(), push * hit.GetImpulse(), hit.GetHitPosition());
}

void DestroyableObject::ApplyPointPhysicsImpulse(DamageInfo& hit) { PushBodies(hit); }
void DestroyableObject::ApplyVolumetricPhysicsImpulse(DamageInfo& hit) { PushBodies(hit); }

// ---- Effects ------------------------------------------------------------------------------------

bool DestroyableObject::HitEffectVisible(const VECTOR3& point)
{
    tvk::HitSeam* seam = Effects();
    tvk::HitCamera camera;
    if (!seam || !seam->GetCurrentCamera(camera)) return false;
    const VECTOR3 d = point - camera.position;
    const float distance_sq = mtDot(d, d);
    // Squared distances are compared, which saves the square root.
    if (distance_sq > kEffectRange * kEffectRange) return false;
    const float s = std::sin(camera.fov);
    const float c = std::cos(camera.fov);
    const float f = mtDot(d, camera.direction);
    const float r = mtDot(d, camera.right);
    const float u = mtDot(d, camera.up);
    // For a positive cosine, r * c <= f * s means r / f <= tan(fov), without dividing by f. At 45
    // degrees and 10 units ahead, r may be up to 10.
    if (f >= 0.0f && r * c <= f * s && u * c <= f * s) return true;
    // A point that fails the angle test still counts when it is very close to the camera.
    return distance_sq < kEffectCloseRange * kEffectCloseRange;
}

void DestroyableObject::EmitParticles(DamageInfo& hit)
{
    tvk::HitSeam* seam = Effects();
    // The hit must name this very object as the one struck; a hit with no object set emits
    // nothing.
    if (!seam || !hit.Has(DamageInfo::HIT_POSITION | DamageInfo::HIT_NORMAL) || hit.GetHitObject() != this) return;
    if (IsLocalPlayerActor()) return;
    const PropertiesHold properties(seam->ExtractMaterialProperties(hit));
    if (!properties.get()) return;
    const char* particle = seam->GetHitParticle(properties.get(), hit.GetHitKind());
    if (particle && HitEffectVisible(hit.GetHitPosition()))
        seam->StartEmitter(hit.GetHitPosition(), hit.GetHitNormal(), particle, this);
}

void DestroyableObject::CreateDecal(DamageInfo& hit, float*)
{
    tvk::HitSeam* seam = Effects();
    if (!seam) return;
    BaseObject* source = hit.GetSource();
    if (source && source->GetType() == OT_ACTOR) {
        auto* shooter = dynamic_cast<ControllableObject*>(source);
        if (shooter && shooter->GetInputType() == INPUT_AI) return;
    }
    if (GetType() == OT_ACTOR && (IsLocalPlayerActor() || IsHidden())) return;
    constexpr uint32_t kNeeded =
        DamageInfo::HIT_POSITION | DamageInfo::HIT_NORMAL | DamageInfo::HIT_ID2 | DamageInfo::HIT_ID1;
    if (!hit.Has(kNeeded) || !HitEffectVisible(hit.GetHitPosition())) return;
    MaterialProperties* found = seam->ExtractMaterialProperties(hit);
    // Falls back on the object's own material when the hit identifies none. Whichever set is
    // found, the single hold below releases it.
    if (!found) found = seam->ExtractMaterialProperties(this);
    const PropertiesHold properties(found);
    tvk::HitDecalDefinition definition;
    if (!properties.get() || !seam->GetDecal(properties.get(), hit.GetHitKind(), definition)) return;

    // Turned round to point into the surface.
    VECTOR3 n = VECTOR3(0.0f) - hit.GetHitNormal();
    n.MakeNormalized();
    VECTOR3 u(1.0f, 0.0f, 0.0f);
    VECTOR3 v(0.0f, 0.0f, 1.0f);
    const float horizontal = n.x * n.x + n.z * n.z;
    // On a floor or ceiling the horizontal part is almost 0 and dividing by it would fail, so the
    // fixed axes above stay. Otherwise u is horizontal and v is perpendicular to both u and n: n =
    // (0, 0, 1) gives u = (1, 0, 0) and v = (0, 1, 0), an upright decal on a wall.
    if (horizontal > kFlatNormal) {
        const float length = std::sqrt(horizontal);
        u = VECTOR3(n.z / length, 0.0f, -n.x / length);
        v = VECTOR3(n.y * u.z, length, -n.y * u.x);
    }
    const float size = g_global_rnd.FloatRand(definition.min_size, definition.max_size);
    const float angle = definition.random_rotation ? g_global_rnd.FloatRand(-tvk::kPi, tvk::kPi) : 0.0f;
    const float cos_a = std::cos(angle);
    const float sin_a = std::sin(angle);
    tvk::HitDecal decal;
    decal.material = definition.material;
    // Turns the two axes together, so they stay perpendicular. Angle 0 gives v and u unchanged
    // apart from the size.
    decal.axis_a = (v * cos_a - u * sin_a) * size;
    decal.axis_b = (v * sin_a + u * cos_a) * size;
    // Sizes up to 1 share a fixed shallow depth. A size of 2 gives a projection 2.02 long, a size
    // of 0.5 one of 0.2525; the negative factor points it back out of the surface.
    const float depth = size > 1.0f ? size : kDecalSmallDepth;
    decal.projection = n * (kDecalProjection * depth);
    decal.centre = hit.GetHitPosition() + decal.projection * (0.25f * depth);
    decal.lifetime = kDecalLifetime;
    decal.flags = definition.kind_flag ? kDecalKindFlag : 0;
    seam->InsertDecal(this, decal);
    if (definition.second_material) {
        // The second decal reuses the first one's place and projection; only its material, scale
        // and flags differ. The flags were 0 or 1, so adding 2 cannot carry into another bit.
        decal.material = definition.second_material;
        decal.axis_a *= definition.second_scale;
        decal.axis_b *= definition.second_scale;
        decal.flags += kSecondDecalFlag;
        seam->InsertDecal(this, decal);
    }
}

void DestroyableObject::RemoveDecals()
{
    tvk::HitSeam* seam = Effects();
    if (!seam) return;
    SimpleListDynamic<RenderableObject*, 4, 0>& list = s_renderable_object_list;
    // The list is scratch space shared between objects, so leftovers must be cleared before it is
    // filled, and entries may be null.
    list.Clear();
    GetRenderableObjects(&list, false);
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list[i]) seam->RemoveDecals(list[i]);
}

// ---- Save state ---------------------------------------------------------------------------------

bool DestroyableObject::SaveState(scStream& stream)
{
    if (!CollidableObject::SaveState(stream)) return false;
    // Written after the base class's data; LoadState has to read in the same order.
    stream.WriteFlag(m_destroyed);
    return true;
}

bool DestroyableObject::LoadState(scStream& stream)
{
    if (!CollidableObject::LoadState(stream)) return false;
    // Read into a local first, so a failed read leaves the object's own flag alone. The flag is
    // then set without sending "OnDestroy", as the destruction happened before the save.
    bool destroyed = false;
    if (!stream.ReadFlag(destroyed)) return false;
    m_destroyed = destroyed;
    return true;
}

// ---- Script class -------------------------------------------------------------------------------

namespace {
namespace bound {

void GetDestroyed(DestroyableObject& self, luaParams& params) { params.PushBool(self.GetDestroyed()); }
void SetDestroyed(DestroyableObject& self, luaParams& params)
{
    if (!params.IsBoolean(1)) params.Error("DestroyableObject.Destroyed: Wrong parameter! Expected boolean!");
    self.SetDestroyed(params.GetBool(1));
}

void Damage(DestroyableObject& self, luaParams& params)
{
    if (params.GetArgCount() != 2 || !params.IsUserData(1) || !params.IsNumber(2))
        params.Error("DestroyableObject:Damage: Wrong parameters! Expected BaseObject and number!");
    BaseObject* source = params.GetObject<BaseObject>(1);
    self.Damage(source, params.GetFloat(2));
}

void Destruct(DestroyableObject& self, luaParams& params)
{
    if (!params.IsUserData(1)) params.Error("DestroyableObject:Destruct: Wrong parameter! Expected BaseObject!");
    // Sends "OnDestroy" with the given object as sender, or does nothing if the object is already
    // destroyed.
    self.Destruct(params.GetObject<BaseObject>(1));
}

}  // namespace bound
}  // namespace

void DestroyableObject::DeclareScriptClass()
{
    ScriptBinding<DestroyableObject>::Register<CollidableObject>("DestroyableObject")
        .DeclareProperty("Destroyed", &bound::GetDestroyed, &bound::SetDestroyed)
        .DeclareMethod("Damage", &bound::Damage)
        .DeclareMethod("Destruct", &bound::Destruct);
}
