// The emitters made while the game runs (script, engine and dynamic ones) and the save state of
// the listed ones.
#include <cmath>

#include "base/Log.h"
#include "foundation/scStream.h"
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "world/World.h"

namespace {

// Directions this close to vertical (squared horizontal length) take the fixed side axis.
constexpr float kVerticalSq = 1e-6f;

// Both steps can yield null: the factory may make nothing, and the cast by type code may refuse
// the object. The callers in this file test the result before touching it.
Emitter* NewRuntimeEmitter()
{
    BaseObject* object = BaseObject::CreateRuntime(OT_PARTICLE_EMITTER);
    return object ? static_cast<Emitter*>(object->DynamicCast(OT_PARTICLE_EMITTER)) : nullptr;
}

void PutInWorld(Emitter* emitter)
{
    // With no current world the emitter stays outside one, and the creators still return it to
    // their caller.
    if (World* world = World::GetWorld()) world->AddObjectToWorld(emitter, false);
}

// Deactivates, removes from the world and destroys the emitter; its destructor takes it out of
// its list.
void DestroyRuntimeEmitter(Emitter* emitter)
{
    // Order matters: emission stops while the emitter is still in the world, and the world lets go
    // of it before the memory is freed. `Destructor()` is the object's own teardown call, separate
    // from the C++ destructor that `delete` runs.
    emitter->Deactivate();
    if (World* world = World::GetWorld()) world->RemoveObjectFromWorld(emitter, true);
    emitter->Destructor();
    delete emitter;
}

}  // namespace

// Joins the script list at the back before anything is loaded; `StaticLoadState` counts on that
// position when it moves a re-created emitter to its stored index. Returns null only when no
// object could be made; a null name is treated as an empty one.
Emitter* Emitter::CreateParticle(const char* name, bool active)
{
    Emitter* emitter = NewRuntimeEmitter();
    if (!emitter) return nullptr;
    if (emitter->GetID() == NO_ID) emitter->GenerateID();
    s_script_emitters.push_back(emitter);
    // Set before the definition is loaded, because `setParticle` re-activates an emitter that is
    // active. With `active` false the definition is loaded without starting.
    emitter->SetActive(active);
    emitter->SetBaseMatrix(MATRIX4::IdentityMatrix);
    emitter->Initialize();
    emitter->setParticle(baseString(name ? name : ""));
    PutInWorld(emitter);
    return emitter;
}

// Same steps as `CreateParticle`, except that the emitter joins no list and keeps its default
// active state. `ResetEmitters` and the static save and load therefore pass it by, and the
// caller's pointer is the only one handed out here.
Emitter* Emitter::CreateParticleEngine(const char* name, const MATRIX4& matrix)
{
    Emitter* emitter = NewRuntimeEmitter();
    if (!emitter) return nullptr;
    if (emitter->GetID() == NO_ID) emitter->GenerateID();
    emitter->SetBaseMatrix(matrix);
    emitter->Initialize();
    emitter->setParticle(baseString(name ? name : ""));
    PutInWorld(emitter);
    return emitter;
}

MATRIX4 Emitter::StartMatrix(const VECTOR3& position, const VECTOR3& direction)
{
    const VECTOR3 d = Normalize(direction);
    VECTOR3 side(1.0f, 0.0f, 0.0f);
    VECTOR3 up(0.0f, 0.0f, 1.0f);
    // The direction has unit length here, so the limit of 1e-6 means a horizontal part of about
    // 0.001. Below it the division would blow up or give an unstable side, so the fixed axes stay.
    const float horizontalSq = d.x * d.x + d.z * d.z;
    if (horizontalSq > kVerticalSq) {
        // The side is horizontal and at right angles to the direction, scaled to unit length, so
        // the cross product needs no normalising. Direction (0, 0, 1) gives side (1, 0, 0) and up
        // (0, 1, 0).
        side = VECTOR3(d.z, 0.0f, -d.x) * (1.0f / std::sqrt(horizontalSq));
        up = CrossProduct(d, side);
    }
    return MATRIX4(side, up, d, position);
}

Emitter* Emitter::StartEmitter(const VECTOR3* position, const VECTOR3* direction, const char* name)
{
    if (!position || !direction) return nullptr;
    Emitter* emitter = NewRuntimeEmitter();
    if (!emitter) return nullptr;
    // The placement is set before the definition is loaded and activated, so that emission starts
    // at the requested spot and not at the default one.
    emitter->SetCurrentMatrix(StartMatrix(*position, *direction));
    emitter->UpdatePos();
    emitter->setParticle(baseString(name ? name : ""));
    s_dynamic_emitters.push_back(emitter);
    emitter->Initialize();
    emitter->Activate();
    PutInWorld(emitter);
    return emitter;
}

// The step is ignored: being inactive is the sole sign that a particle has run its course. Dropped
// emitters are not deleted here, and `ResetEmitters` no longer reaches them.
void Emitter::AdvanceDynamicEmitters(float)
{
    for (size_t i = 0; i < s_dynamic_emitters.size();) {
        Emitter* emitter = s_dynamic_emitters[i];
        if (emitter->IsActive()) {
            ++i;
            continue;
        }
        emitter->Deactivate();
        emitter->Reset();
        // The index stays put because the next emitter slides into this slot. With A active, B
        // finished and C active, B goes at index 1 and C is looked at there next.
        s_dynamic_emitters.erase(s_dynamic_emitters.begin() + std::ptrdiff_t(i));
    }
}

// Engine emitters are in neither list and survive this call. Afterwards the dynamic list is empty,
// which `StaticLoadState` demands.
void Emitter::ResetEmitters()
{
    // Each destructor takes its emitter out of its list, so the lists shrink from the back.
    while (!s_dynamic_emitters.empty()) DestroyRuntimeEmitter(s_dynamic_emitters.back());
    while (!s_script_emitters.empty()) DestroyRuntimeEmitter(s_script_emitters.back());
    s_dynamic_emitters.shrink_to_fit();
    s_script_emitters.shrink_to_fit();
}

// ---- Save state ----------------------------------------------------------------------------------

bool Emitter::SaveState(scStream& stream)
{
    if (!ClipObject::SaveState(stream)) return false;
    // An emitter suspended for being out of sight is stored as active, so loading starts it again
    // instead of leaving it off for good.
    stream.WriteFlag(m_active || m_suspended);
    // The owner id goes through an unsigned word and back: -1, no owner, is stored as 0xFFFFFFFF
    // and read as -1 again.
    return stream.WriteDWord(uint32_t(m_owner_id));
}

// Reads in exactly the order `SaveState` writes: base state, active flag, owner id. A failure part
// way leaves what was already applied in place.
bool Emitter::LoadState(scStream& stream)
{
    if (!ClipObject::LoadState(stream)) return false;
    bool active = false;
    if (!stream.ReadFlag(active)) return false;
    if (active) InternalActivate();
    else InternalDeactivate();
    uint32_t owner = 0;
    if (!stream.ReadDWord(owner)) return false;
    m_owner_id = int32_t(owner);
    return true;
}

// Script emitters are preceded by id and name so that loading can match or re-create them; dynamic
// ones store their state alone. `StaticLoadState` must change together with this layout.
bool Emitter::StaticSaveState(scStream& stream)
{
    if (!stream.WritePackedWord(uint32_t(s_script_emitters.size()))) return false;
    for (Emitter* emitter : s_script_emitters) {
        if (!stream.WriteDWord(emitter->GetID())) return false;
        if (!stream.WritePackedWord(stream.AddString(emitter->GetFileName(), true))) return false;
        if (!emitter->SaveState(stream)) return false;
    }
    if (!stream.WritePackedWord(uint32_t(s_dynamic_emitters.size()))) return false;
    for (Emitter* emitter : s_dynamic_emitters)
        if (!emitter->SaveState(stream)) return false;
    return true;
}

bool Emitter::StaticLoadState(scStream& stream)
{
    uint16_t count = 0;
    if (!stream.ReadPackedWord(count)) return false;
    for (size_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        uint16_t name_index = 0;
        if (!stream.ReadDWord(id) || !stream.ReadPackedWord(name_index)) return false;
        Emitter* emitter = i < s_script_emitters.size() ? s_script_emitters[i] : nullptr;
        // Emitters are matched by position and id. With only B listed and A, B stored, A is
        // created and put at index 0, which moves B to index 1, where it matches on the next turn.
        if (!emitter || emitter->GetID() != id) {
            const char* name = stream.TranslateStringPtr(stream.GetString(name_index));
            emitter = CreateParticle(name ? name : "", true);
            if (!emitter) return false;
            // The new emitter takes the index the stored one had.
            s_script_emitters.pop_back();
            s_script_emitters.insert(s_script_emitters.begin() + std::ptrdiff_t(std::min(i, s_script_emitters.size())), emitter);
        }
        if (!emitter->LoadState(stream)) return false;
    }
    // A listed emitter that the stream does not know ends up behind the stored ones and makes the
    // sizes differ, so the load fails. With X listed and A stored, the list becomes A, X: two
    // against one.
    if (count != s_script_emitters.size() || !s_dynamic_emitters.empty()) return false;
    uint16_t dynamic = 0;
    if (!stream.ReadPackedWord(dynamic)) return false;
    s_dynamic_emitters.reserve(dynamic);
    for (size_t i = 0; i < dynamic; ++i) {
        Emitter* emitter = new Emitter();
        s_dynamic_emitters.push_back(emitter);
        if (!emitter->LoadState(stream)) {
            // The emitter is already listed at this point; its destructor takes it out again, so
            // no dangling pointer remains.
            delete emitter;
            return false;
        }
    }
    return true;
}
