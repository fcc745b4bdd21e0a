/*
 * Answers the calls of hit and trigger code from plain fields that a test sets, and records what
 * was asked for in lists and counters. The walker records first and then passes each event, damage
 * report or impulse on to the real base class, so normal behaviour still runs. The scene puts a
 * walker and three triggers together and turns their state into one framed block of bytes, which
 * loads back only into a scene with the same objects in the same order.
 */
#include "support/HitFixtures.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "foundation/scStream.h"
#include "objects/BoxTrigger.h"
#include "objects/DamageZone.h"
#include "objects/RadialTrigger.h"
#include "script/luaParams.h"

namespace tvk::test {

namespace {

// Undoes the cast made in ExtractMaterialProperties; it is valid only for pointers that came from
// there, and null must not be passed.
FakeMaterialProperties& PropertiesOf(MaterialProperties* properties)
{
    return *reinterpret_cast<FakeMaterialProperties*>(properties);
}

// The one sound, particle name and decal materials the fake effects hand out.
int g_sound = 0;
// Two separate ints give the two decal materials different addresses, so a test can tell them
// apart. Only the addresses count; nothing may read them as a Material.
int g_decal_material = 0;
int g_second_decal_material = 0;

}  // namespace

// ---- Effects

bool RecordingHits::GetCurrentCamera(HitCamera& out)
{
    if (!camera_present) return false;
    out = camera;
    return true;
}

bool RecordingHits::AIHit(const VECTOR3&, BaseObject*)
{
    if (!ai) return false;
    calls.push_back("ai");
    return true;
}

// Counts only the calls that hand out a pointer, so a test can compare extracted with released.
MaterialProperties* RecordingHits::ExtractMaterialProperties(const DamageInfo&)
{
    if (!material_of_hit) return nullptr;
    ++extracted;
    return reinterpret_cast<MaterialProperties*>(&material);
}

MaterialProperties* RecordingHits::ExtractMaterialProperties(BaseObject*)
{
    if (!material_of_object) return nullptr;
    ++extracted;
    return reinterpret_cast<MaterialProperties*>(&material);
}

// Counts each call without looking at the pointer, so releasing null would also raise the count.
void RecordingHits::ReleaseMaterialProperties(MaterialProperties*) { ++released; }

float RecordingHits::GetPerforateFactor(MaterialProperties* properties) { return PropertiesOf(properties).perforate; }

Sound* RecordingHits::GetBulletHitSound(MaterialProperties* properties, uint32_t, bool bullet_time)
{
    if (!PropertiesOf(properties).sound) return nullptr;
    calls.push_back(bullet_time ? "bullet time sound" : "sound");
    return reinterpret_cast<Sound*>(&g_sound);
}

const char* RecordingHits::GetHitParticle(MaterialProperties* properties, uint32_t)
{
    return PropertiesOf(properties).particle ? "sparks" : nullptr;
}

// When decals are off, out is left untouched. Equal minimum and maximum sizes leave one possible
// size, 0.5 by default, which keeps results repeatable.
bool RecordingHits::GetDecal(MaterialProperties* properties, uint32_t, HitDecalDefinition& out)
{
    const FakeMaterialProperties& fake = PropertiesOf(properties);
    if (!fake.decal) return false;
    out.material = reinterpret_cast<Material*>(&g_decal_material);
    out.second_material = fake.second_decal ? reinterpret_cast<Material*>(&g_second_decal_material) : nullptr;
    out.min_size = fake.decal_size;
    out.max_size = fake.decal_size;
    out.second_scale = 2.0f;
    return true;
}

void RecordingHits::Play3DSound(Sound*, const VECTOR3&, float, float, float, float) { calls.push_back("play"); }

void RecordingHits::StartEmitter(const VECTOR3&, const VECTOR3&, const char* particle, BaseObject*)
{
    // The name must not be null, since it is built into a string; "sparks" is recorded as
    // "particle sparks".
    calls.push_back(std::string("particle ") + particle);
}

void RecordingHits::InsertDecal(BaseObject*, const HitDecal& decal)
{
    calls.push_back("decal");
    decals.push_back(decal);
}

void RecordingHits::RemoveDecals(RenderableObject*) { calls.push_back("remove decals"); }

// ---- Actors

bool RecordingActors::GetActiveWeaponRateOfFire(ControllableObject*, float& rate)
{
    // Zero still counts as a weapon; only a negative rate means none, and then rate is not
    // written.
    if (rate_of_fire < 0.0f) return false;
    rate = rate_of_fire;
    return true;
}

void RecordingActors::StartPushMove(ControllableObject* actor, const VECTOR3& direction, float value)
{
    pushes.push_back({actor, direction, value});
}

void RecordingActors::PushController(luaParams& params, csBaseController*, tvk::ScriptHandle) { params.PushString("controller"); }

// ---- Walker

bool Walker::OnEvent(const char* event, scClass* sender)
{
    // The name is recorded before the callback runs, so the callback already finds it as the last
    // entry.
    events.push_back(event);
    if (on_event) on_event(event);
    return ControllableObject::OnEvent(event, sender);
}

void Walker::DoDamage(DamageInfo& hit)
{
    // The mask is read before the base class gets the hit, which it may modify. Reports that
    // arrive after destruction are passed on but not recorded.
    if (!GetDestroyed()) damage_masks.push_back(hit.GetMask());
    ControllableObject::DoDamage(hit);
    if (destroy_on_damage) DoDestruct(hit);
}

void Walker::ApplyPointPhysicsImpulse(DamageInfo& hit)
{
    // Point and volumetric impulses share this counter, so it gives their sum and not their kind.
    ++pushes;
    ControllableObject::ApplyPointPhysicsImpulse(hit);
}

void Walker::ApplyVolumetricPhysicsImpulse(DamageInfo& hit)
{
    ++pushes;
    ControllableObject::ApplyVolumetricPhysicsImpulse(hit);
}

bool Walker::AcceptTrigger(BaseTrigger* trigger)
{
    // Class 3 tests bit 8 of the mask. The remainder keeps the shift below 32, where a wider one
    // would be undefined.
    return actor_class < 0 || (trigger->GetClassMask() & (1u << (uint32_t(actor_class) % 32))) != 0;
}

// ---- Scene

TriggerScene::TriggerScene()
{
    // The clipper member is constructed before this body runs, so it is already the current world
    // when the objects are created.
    walker = std::make_unique<Walker>();
    walker->SetID(1);
    triggers.push_back(std::make_unique<BoxTrigger>());
    triggers.push_back(std::make_unique<RadialTrigger>());
    triggers.push_back(std::make_unique<DamageZone>());
    for (size_t i = 0; i < triggers.size(); ++i) {
        // The walker has ID 1, so the triggers get 2, 3 and 4 and no two objects share one.
        triggers[i]->SetID(uint32_t(i) + 2);
        clipper.triggers.push_back(triggers[i].get());
    }
    walker->AdvanceTime(0.0f);  // inside all three
}

TriggerScene::~TriggerScene() = default;

std::vector<BaseObject*> TriggerScene::Objects()
{
    // The triggers first: the walker refers to them, and a reference names an object saved before.
    std::vector<BaseObject*> objects;
    for (auto& trigger : triggers) objects.push_back(trigger.get());
    objects.push_back(walker.get());
    return objects;
}

std::vector<uint8_t> TriggerScene::Save()
{
    // The stream writes into this fixed 64 KiB buffer; if an object fails to save, the result is
    // empty.
    std::vector<uint8_t> data(1 << 16);
    scStream stream;
    stream.Initialize(data.data(), int(data.size()), 0);
    for (BaseObject* object : Objects())
        if (!object->SaveState(stream)) return {};
    ByteWriter out;
    // The counts are known only once all objects are saved, so the frame is put together
    // afterwards in a second buffer.
    out.u16(uint16_t(stream.GetNumObjects()));
    out.u16(uint16_t(stream.GetFlagCursor()));
    out.bytes(stream.GetFlagsPtr(), stream.GetFlagsSize());
    out.bytes(data.data(), stream.GetDataSize());
    return out.buffer();
}

bool TriggerScene::Load(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    uint16_t object_count = 0;
    uint16_t flag_count = 0;
    if (!in.u16(object_count) || !in.u16(flag_count)) return false;
    // Rounds up to whole bytes: 9 flags take 2 bytes. This must match the flag size that Save
    // wrote, or the object data would start at the wrong place.
    const uint32_t flag_bytes = (uint32_t(flag_count) + 7) / 8;
    const uint8_t* flags = in.view(flag_bytes);
    if (!flags) return false;
    // A copy gives the stream writable memory, as the input is const. It is declared before the
    // stream and so outlives it.
    std::vector<uint8_t> rest(data + in.position(), data + size);
    scStream stream;
    stream.Initialize(rest.data(), int(rest.size()), int(rest.size()));
    stream.SetNumObjects(object_count);
    stream.SetNumFlags(flag_count);
    if (flag_bytes) std::memcpy(stream.GetFlagsPtr(), flags, flag_bytes);
    // Objects load one after another, so a false return can leave the earlier ones already
    // changed.
    for (BaseObject* object : Objects())
        if (!object->LoadState(stream)) return false;
    return true;
}

std::vector<NamedInput> TriggerStateSeeds()
{
    std::vector<NamedInput> seeds;
    {
        // Each scene has its own block because its clipper installs itself as the current world
        // and clears that on destruction; overlapping scenes would disturb each other.
        TriggerScene scene;
        seeds.push_back({"inside.bin", scene.Save()});
    }
    {
        TriggerScene scene;
        scene.walker->SetInputType(InputType(INPUT_LOCAL_PLAYER + 300));
        scene.walker->SetDestroyed(true);
        scene.triggers[0]->SetTriggerOnce(true);
        scene.triggers[1]->SetRange(3.5f);
        // The cast is unchecked, so index 2 must stay an object derived from BoxTrigger.
        static_cast<BoxTrigger*>(scene.triggers[2].get())->SetHalfExtents(VECTOR3(2.0f, 3.0f, 4.0f));
        seeds.push_back({"changed.bin", scene.Save()});
    }
    return seeds;
}

}  // namespace tvk::test
