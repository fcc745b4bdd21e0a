// asAnimationMixer: binding to the mesh and descriptor, the chain, the frame and the queries. The
// play family is in AnimationMixerPlay.cpp, the special table in AnimationMixerSpecial.cpp, the
// script class in AnimationMixerScript.cpp.
#include "anim/asAnimationMixer.h"

#include <cmath>
#include <string_view>

#include "anim/AnimDescManager.h"
#include "anim/MeshFile.h"
#include "anim/MorphBindings.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "anim/asBlenderAnimableObject.h"
#include "anim/asDeltaAnimableObject.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asPinPosAnimableObject.h"
#include "files/MeshFileManager.h"
#include "files/XMLElement.h"
#include "foundation/BuildSwitches.h"
#include "foundation/scStream.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace {

constexpr uint32_t kMixerMeshLevel = 1;

// A watched resource is waited for until its load has ended, well or not.
bool LoadEnded(const ResourceOwner* resource)
{
    return resource->state() == ResourceOwner::State::Loaded || resource->isError();
}

// A missing attribute, an attribute without a value and any text but exactly "true" (so "True" or
// "1" too) all count as false.
bool AttributeIsTrue(const XMLElement& element, const char* name)
{
    const XMLAttribute* attribute = element.GetAttribute(name);
    // The value is tested first because building a string_view from a null pointer is undefined.
    return attribute && attribute->GetValue() && std::string_view(attribute->GetValue()) == "true";
}

}  // namespace

int32_t asAnimationMixer::s_category_indices[kMaxCategoryIndices];

asAnimationMixer::asAnimationMixer() : m_update_slot(this, &asAnimationMixer::resourceUpdated) { ResetMixer(); }

// Only the container and descriptor come from the source: flags, playing state and chain do not.
// The chain is built anew by SetMeshContainer, and since this runs in a constructor, a derived
// class's CreateAnimableObject is not the one called.
asAnimationMixer::asAnimationMixer(asAnimationMixer* source, GeometricObject* owner) : asAnimationMixer()
{
    // Set before the binding, because CreateAnimableObject hands m_owner to the pose it builds.
    m_owner = owner;
    if (!source) return;
    if (source->m_container) SetMeshContainer(source->m_container);
    if (!source->m_descriptor.isNull()) SetAnimationDescriptor(source->m_descriptor);
}

asAnimationMixer::~asAnimationMixer()
{
    if (!m_descriptor.isNull()) {
        m_descriptor->removeUpdateSlot(&m_update_slot);
        m_descriptor.reset();
    }
    // The chain was given the container pointer, so it goes before the container's reference is
    // released.
    DestroyAnimableObject();
    if (m_container) {
        m_container->removeUpdateSlot(&m_update_slot);
        m_container->RemoveReference();
        m_container = nullptr;
    }
}

float asAnimationMixer::WorldTime() { return g_world ? g_world->GetTimeValue() : 0.0f; }

// ---- Waiting for resources ---------------------------------------------------------------------

void asAnimationMixer::IncWaitResourcesCount()
{
    const uint32_t count = (m_flags >> kWaitShift) & kWaitMask;
    // The count sits in bits 4 and 5 of m_flags and stops at 3 instead of carrying into the next
    // bit. For example, 0x12 (sounds on, one wait) becomes 0x22.
    if (count < kWaitMask) m_flags = (m_flags & ~(kWaitMask << kWaitShift)) | ((count + 1) << kWaitShift);
}

void asAnimationMixer::DecWaitResourcesCount()
{
    const uint32_t count = (m_flags >> kWaitShift) & kWaitMask;
    // Without the test for zero, the unsigned subtraction would wrap and set all the flag bits
    // above the count.
    if (count > 0) m_flags = (m_flags & ~(kWaitMask << kWaitShift)) | ((count - 1) << kWaitShift);
}

void asAnimationMixer::ReportLoadState(bool startFromLoaded)
{
    const State own = state();
    const bool waiting = GetWaitResourcesCount() != 0;
    // A Loaded mixer goes back to loading only when the caller asks for it: a new descriptor does,
    // a new container does not. With nothing to wait for, an already Loaded mixer is not reported
    // a second time.
    if (waiting && (own == State::Empty || (startFromLoaded && own == State::Loaded))) onStartLoading();
    else if (!waiting && (own == State::Empty || own == State::Loading)) onFinishedLoading();
}

void asAnimationMixer::resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner)
{
    const bool mesh = owner == m_container;
    if (mesh) {
        // Destroying also resets the mixer, so the playing clips and the master are dropped. The
        // new chain is whatever CreateAnimableObject builds: a delta or blender layer added
        // earlier has to be made again. This comes before the state reports below, so whoever
        // reacts to them finds the new chain.
        DestroyAnimableObject();
        CreateAnimableObject();
    }
    if (type == ResourceOwner::UpdateType::Loaded) {
        DecWaitResourcesCount();
        if (GetWaitResourcesCount() == 0) onFinishedLoading();
    } else {
        IncWaitResourcesCount();
        onFinishedUnloading();
    }
}

// ---- Binding -----------------------------------------------------------------------------------

void asAnimationMixer::SetMeshContainer(MeshContainer* container)
{
    // The chain works on the old container, so it is destroyed while that container is still
    // referenced.
    if (m_chain) DestroyAnimableObject();
    // Taken before the old one is released: the two may be the same container.
    if (container) container->AddReference();
    SwapMeshContainer(container);
    // The chain is built even if the container is still loading; resourceUpdated rebuilds it once
    // the load is reported.
    if (m_container) CreateAnimableObject();
    ReportLoadState(false);
}

void asAnimationMixer::AdoptMeshContainer(MeshContainer* container)
{
    SwapMeshContainer(container);
    ReportLoadState(false);
}

void asAnimationMixer::SwapMeshContainer(MeshContainer* container)
{
    if (m_container) {
        // Only a load still pending is in the wait count. One that was reported loaded was already
        // taken off in resourceUpdated, and a second decrement would cancel the descriptor's wait.
        if (!LoadEnded(m_container)) DecWaitResourcesCount();
        // The slot is removed first, since giving up the reference may be the end of the
        // container.
        m_container->removeUpdateSlot(&m_update_slot);
        m_container->RemoveReference();
    }
    m_container = container;
    if (m_container) {
        m_container->addUpdateSlot(&m_update_slot);
        if (!LoadEnded(m_container)) IncWaitResourcesCount();
    }
}

void asAnimationMixer::SetMesh(MeshFile* mesh)
{
    MeshContainer* container = mesh ? MeshContainer::Create(mesh) : nullptr;
    SetMeshContainer(container);
    // SetMeshContainer took a reference of its own, so the one from Create is given back here.
    if (container) container->RemoveReference();
}

void asAnimationMixer::SetMeshList(MeshContainer::MeshList& meshes)
{
    MeshContainer* container = MeshContainer::Create(meshes, nullptr);
    SetMeshContainer(container);
    if (container) container->RemoveReference();
}

void asAnimationMixer::SetMeshPath(const char* path)
{
    MeshFileManager* meshes = MeshFileManager::getInstance();
    if (!meshes || !path) return;
    // A null mesh from the manager unbinds the current container, whereas a null path has already
    // returned and left it bound.
    SetMesh(g_is_editor_version ? meshes->createAndLoad(path, kMixerMeshLevel) : meshes->loadAsync(path, kMixerMeshLevel, 0));
}

void asAnimationMixer::SetAnimationDescriptor(const SPtrReference<asAnimationDescriptor>& descriptor)
{
    // Besides saving a reload, this protects against a caller passing the mixer's own m_descriptor
    // by reference: the reset below would empty the argument before it is copied.
    if (descriptor.get() == m_descriptor.get()) return;
    if (!m_descriptor.isNull()) {
        if (!LoadEnded(m_descriptor.get())) DecWaitResourcesCount();
        m_descriptor->removeUpdateSlot(&m_update_slot);
        m_descriptor.reset();
    }
    m_descriptor = descriptor;
    if (!m_descriptor.isNull()) {
        // The watch and the wait count are in place before the animations are asked for, so an
        // update raised during that call is heard and finds its wait counted.
        m_descriptor->addUpdateSlot(&m_update_slot);
        if (!LoadEnded(m_descriptor.get())) IncWaitResourcesCount();
        m_descriptor->LoadAllAnimations();
    }
    ReportLoadState(true);
}

void asAnimationMixer::SetAnimationDescriptorPath(const char* path)
{
    AnimDescManager* descriptors = AnimDescManager::getInstance();
    if (!descriptors || !path) return;
    SetAnimationDescriptor(descriptors->create(path));
}

void asAnimationMixer::ParseXMLElement(XMLElement* element)
{
    if (!element) return;
    // An absent attribute turns its flag off rather than leaving it as it was.
    SetHybridAnimable(AttributeIsTrue(*element, "hybrid_animable"));
    SetPinPos(AttributeIsTrue(*element, "pinpos"));
}

// ---- The chain ---------------------------------------------------------------------------------

void asAnimationMixer::CreateAnimableObject()
{
    // An existing chain is kept, so a rebuild has to call DestroyAnimableObject first.
    if (m_chain || !m_container) return;
    asBaseAnimableObject* pose = nullptr;
    // The flag is read only here: changing it later has no effect on a chain already built.
    if (GetPinPos())
        pose = new asPinPosBlenderAnimableObject();
    else
        pose = new asKeyframedAnimableObject();
    pose->SetOwner(m_owner);
    pose->SetMeshContainer(m_container);
    m_chain = pose;
}

void asAnimationMixer::DestroyAnimableObject()
{
    // Must come before the delete, because it removes the clips through the chain.
    ResetMixer();
    delete m_chain;
    m_chain = nullptr;
}

void asAnimationMixer::ResetMixer()
{
    // Clips are removed from the last index down, so no removal can shift one still to be visited.
    if (m_chain)
        for (int32_t i = m_chain->GetAnimationCount() - 1; i >= 0; --i) m_chain->RemoveAnimation(i);
    // The other flags survive a reset: the rebuild needs the pin-position flag, and the wait count
    // belongs to the resources, not to the chain.
    m_flags &= ~kMasterStopOld;
    m_playing_index = m_playing_mode = m_master_index = -1;
    // A negative return time is what CheckSlave and IsFinishingSlave take as no return pending.
    m_blend_start = m_blend_time = m_master_speed = m_master_return_time = m_master_blend_time = -1.0f;
    m_blend_curve_strength = m_master_blend_curve_strength = 0.0f;
}

void asAnimationMixer::InitAnimableObjects()
{
    if (m_chain) m_chain->Initialize();
}

void asAnimationMixer::SetRootMatrix(const MATRIX4& m)
{
    if (!m_chain) return;
    const uint64_t count = MorphBindings::GetChangeCount();
    // The pointer alone is not enough: a new chain may be allocated at the address of a deleted
    // one, and layers may change under the same outermost member. The change count tells these
    // cases apart.
    if (m_root_taker_chain != m_chain || m_root_taker_count != count) {
        m_root_taker = m_chain->GetRootTaker();
        m_root_taker_chain = m_chain;
        m_root_taker_count = count;
    }
    if (m_root_taker) m_root_taker->SetRootMatrix(m);
}

void asAnimationMixer::GetRootMatrix(MATRIX4& m) const
{
    // Without a chain the matrix is left as the caller passed it, so it should hold something
    // sensible beforehand.
    if (!m_chain) return;
    // A ragdoll has no animated root: it stands where its top bone fell.
    if (IsAllDynamicChain()) {
        m.SetTranslation(m_chain->GetTopBonePos());
        return;
    }
    m_chain->GetRootMatrix(m);
}

void asAnimationMixer::SetPinPos(bool on)
{
    // Once there is a chain, only a hybrid mixer may still change the flag, and the change shows
    // at the next CreateAnimableObject.
    if (!GetHybridAnimable() && m_chain) return;
    m_flags = on ? (m_flags | kPinPosFlag) : (m_flags & ~kPinPosFlag);
}

void asAnimationMixer::SetHybridAnimable(bool on)
{
    if (m_chain) return;
    m_flags = on ? (m_flags | kHybridFlag) : (m_flags & ~kHybridFlag);
}

bool asAnimationMixer::MakeDeltaAnimable()
{
    if (!m_chain || GetDeltaMember()) return false;
    // The old chain becomes the source of the new outermost member, so its clips and the playing
    // state carry on.
    m_chain = new asDeltaAnimableObject(m_chain);
    return true;
}

bool asAnimationMixer::MakeBlenderAnimable(int32_t children)
{
    if (GetBlenderMember()) return false;
    // Unlike the delta layer, the blender replaces the chain instead of wrapping it, so playing
    // clips and the master are lost.
    if (m_chain) DestroyAnimableObject();
    auto* blender = new asBlenderAnimableObject();
    blender->SetOwner(m_owner);
    blender->SetMeshContainer(m_container);
    for (int32_t i = 0; i < children; ++i) {
        auto* child = new asKeyframedAnimableObject();
        child->SetOwner(m_owner);
        child->SetMeshContainer(m_container);
        blender->AddAnimable(child);
        // The child is added first because the weight is set by its index. Child 0 starts with the
        // full weight, so the blend begins as that child's pose alone.
        blender->SetAnimableWeight(i, i == 0 ? 1.0f : 0.0f);
    }
    m_chain = blender;
    return true;
}

asDeltaAnimableObject* asAnimationMixer::GetDeltaMember() const
{
    return m_chain ? static_cast<asDeltaAnimableObject*>(m_chain->GetComponent("DeltaAnimation")) : nullptr;
}

asBlenderAnimableObject* asAnimationMixer::GetBlenderMember() const
{
    return m_chain ? static_cast<asBlenderAnimableObject*>(m_chain->GetComponent("Blender")) : nullptr;
}

void asAnimationMixer::SetBlenderTargetWeight(int32_t child, float weight)
{
    if (asBlenderAnimableObject* blender = GetBlenderMember()) blender->SetAnimableWeight(child, weight);
}

float asAnimationMixer::GetBlenderTargetWeight(int32_t child)
{
    asBlenderAnimableObject* blender = GetBlenderMember();
    return blender ? blender->GetAnimableWeight(child) : 0.0f;
}

bool asAnimationMixer::ResetDeltaAnimations()
{
    asDeltaAnimableObject* delta = GetDeltaMember();
    if (!delta) return false;
    delta->RemoveAllDeltaAnimations();
    return true;
}

bool asAnimationMixer::SafeRemoveDeltaAnimations()
{
    asDeltaAnimableObject* delta = GetDeltaMember();
    if (!delta) return false;
    // Nothing is removed yet: UpdateDeltaWeights fades the clips from this time on and then drops
    // them, whereas ResetDeltaAnimations removes them at once.
    delta->SetStopTime(WorldTime());
    return true;
}

// ---- The frame ---------------------------------------------------------------------------------

void asAnimationMixer::AdvanceTime(float dt)
{
    if (!m_chain) return;
    // Comes first so that a master started in this frame has its weight before the chain advances.
    CheckSlave();
    UpdateWeights();
    m_chain->AdvanceTime(dt);
}

void asAnimationMixer::CheckSlave()
{
    if (m_master_return_time < 0.0f || WorldTime() < m_master_return_time) return;
    PlayAnimationExF(m_master_speed, m_master_blend_time, m_master_blend_curve_strength,
                     (m_flags & kMasterStopOld) != 0, AM_MASTER, m_master_index, nullptr, 0.0f, true);
}

float asAnimationMixer::BlendCurve(float c, float s)
{
    // With s = 1, c = 0.25 gives 0.25 * (1 - 0.5) = 0.125 and c = 0.75 gives 0.875. A larger s
    // steepens the middle; as s nears 0 the power vanishes and the curve turns linear. Both halves
    // meet at 0.5.
    if (s > 0.0f) {
        const float e = 1.0f / s;
        c = c < 0.5f ? c * (1.0f - std::pow(1.0f - 2.0f * c, e)) : c + (1.0f - c) * std::pow(2.0f * c - 1.0f, e);
    } else if (s < 0.0f) {
        // With s = -1, c = 0.25 gives 0.25 + 0.25 * 0.5 = 0.375 and c = 0.75 gives 0.625. Here c
        // must already lie in 0 to 1: outside it the base of the power is negative, which can
        // yield a NaN that the final clamp lets through.
        const float e = -1.0f / s;
        c = c < 0.5f ? c + (0.5f - c) * std::pow(2.0f * c, e) : c - (c - 0.5f) * std::pow(2.0f * (1.0f - c), e);
    }
    return c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
}

void asAnimationMixer::UpdateWeights()
{
    if (!m_chain) return;
    const int32_t count = m_chain->GetAnimationCount();
    if (count == 0) return;
    asAnimationInstance* newest = m_chain->GetAnimation(0);
    if (count == 1) {
        // A lone clip has nothing to blend with, so it takes the full weight even in the middle of
        // its blend time.
        newest->SetWeight(1.0f);
        return;
    }
    const float now = WorldTime();
    // Stays 1 when there is no blend time or the blend is over, which makes k 0 and clears out the
    // older clips below.
    float c = 1.0f;
    if (m_blend_time > 0.0f && m_blend_start + m_blend_time > now) {
        c = (now - m_blend_start) / m_blend_time;
        c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
        c = BlendCurve(c, m_blend_curve_strength);
    }
    const float old = newest->GetWeight();
    newest->SetWeight(c);
    // If the weights add up to 1, the older clips share 1 - old, and this factor rescales them to
    // share 1 - c. With weights 0.2, 0.5 and 0.3 and c = 0.6, k is 0.4 / 0.8 = 0.5 and the older
    // ones become 0.25 and 0.15. An old weight of 1 would divide by zero, so it gives 0. The old
    // weight must be read before SetWeight replaces it.
    const float k = old >= 1.0f ? 0.0f : (1.0f - c) / (1.0f - old);
    for (int32_t i = count - 1; i >= 1; --i) {
        asAnimationInstance* instance = m_chain->GetAnimation(i);
        const float w = instance->GetWeight() * k;
        if (w < tvk::kMinBlendWeight) m_chain->RemoveAnimation(i);
        else instance->SetWeight(w);
    }
}

void asAnimationMixer::UpdateDeltaWeights()
{
    asDeltaAnimableObject* delta = GetDeltaMember();
    if (!delta) return;
    const float now = WorldTime();
    for (int32_t i = delta->GetDeltaAnimationCount() - 1; i >= 0; --i) {
        asAnimationInstance* instance = delta->GetDeltaAnimation(i);
        const float p = instance->GetTimePos();
        const float rest = instance->GetLength() - p;
        // For a clip of length 1 the weight is 0.5 at position 0.05, 1 in the middle and about 0.3
        // at 0.97.
        float w = p < kDeltaFade ? p / kDeltaFade : (rest < kDeltaFade ? rest / kDeltaFade : 1.0f);
        bool finished = false;
        if (delta->GetStopTime() > 0.0f) {
            // The stop fade is subtracted from the clip's own fade. With a stop time of 5.0, a
            // clip at full weight is at 0.5 at 5.05 and is removed at about 5.1.
            w -= (now - delta->GetStopTime()) / kDeltaFade;
            if (w <= 0.0f) {
                instance->SetWeight(0.0f);
                finished = true;
            }
        }
        // Past the clip's end the weight is negative; it is not written, and the test below
        // removes the clip.
        if (!finished && w >= 0.0f) instance->SetWeight(w);
        // The check on the rest spares a clip that has just started: at position 0 its weight is
        // also 0, but its end is still far off.
        if (finished || (w < tvk::kMinBlendWeight && rest < kDeltaFade)) delta->RemoveDeltaAnimation(i);
    }
    // Cleared with the last clip, otherwise the next delta clip would be faded out against the old
    // stop time.
    if (delta->GetDeltaAnimationCount() == 0) delta->SetStopTime(0.0f);
}

// ---- Queries -----------------------------------------------------------------------------------

asAnimationInstance* asAnimationMixer::GetPlayingAnimation()
{
    // The index only tells whether something is playing; the newest clip is always the chain's
    // animation 0.
    return m_chain && m_playing_index != -1 ? m_chain->GetAnimation(0) : nullptr;
}

int32_t asAnimationMixer::GetCategoryIndices(int32_t count, va_list names)
{
    if (m_descriptor.isNull() || count <= 0) return 0;
    if (count > kMaxCategoryIndices) count = kMaxCategoryIndices;
    // Names beyond the scratch's 256 entries are ignored. The caller must pass at least as many C
    // strings as its count says, since va_arg cannot check.
    for (int32_t i = 0; i < count; ++i) s_category_indices[i] = m_descriptor->GetCategoryIndex(va_arg(names, const char*));
    return count;
}

bool asAnimationMixer::IsPlayingAnimation(int32_t count, ...)
{
    // Clips of the special table have no descriptor entry and so no categories, hence the upper
    // bound.
    if (!m_chain || m_playing_index < 0 || m_playing_index >= kSpecialBase || m_descriptor.isNull()) return false;
    va_list names;
    va_start(names, count);
    const int32_t translated = GetCategoryIndices(count, names);
    va_end(names);
    // The scratch has to be used at once: the next translation by any mixer overwrites it.
    return m_descriptor->IsInCategories(m_playing_index, translated, s_category_indices);
}

int32_t asAnimationMixer::GetAnimationIndex(int32_t count, ...)
{
    if (m_descriptor.isNull()) return -1;
    va_list names;
    va_start(names, count);
    const int32_t translated = GetCategoryIndices(count, names);
    va_end(names);
    return m_descriptor->GetRandomAnimationIndex(translated, s_category_indices);
}

bool asAnimationMixer::IsPlayingSpecial()
{
    if (m_playing_index == -1) return false;
    if (m_playing_index >= kSpecialBase) return true;
    const asAnimationDescription* d = m_descriptor.isNull() ? nullptr : m_descriptor->GetAnimationDescription(m_playing_index);
    // A missing description counts as not special.
    return d && d->IsSpecial();
}

bool asAnimationMixer::CanPlayHitAndDeath()
{
    if (m_playing_index == -1) return true;
    if (m_playing_index >= kSpecialBase) return false;
    const asAnimationDescription* d = m_descriptor.isNull() ? nullptr : m_descriptor->GetAnimationDescription(m_playing_index);
    // An entry without a description does not block the request; a special one does unless it
    // allows hit and death. Clips of the special table were already refused above.
    return !d || !d->IsSpecial() || d->GetAllowHitAndDeath();
}

bool asAnimationMixer::IsFinishingSlave() const
{
    return m_master_return_time >= 0.0f && WorldTime() >= m_master_return_time;
}

void asAnimationMixer::EnableSounds(bool on) { m_flags = on ? (m_flags | kSoundsEnabled) : (m_flags & ~kSoundsEnabled); }

void asAnimationMixer::StopLastSound()
{
    // While sounds are disabled this stops nothing, not even a sound started earlier. The flag
    // starts cleared, so EnableSounds must have been called.
    if (!(m_flags & kSoundsEnabled) || m_last_sound == tvk::kNone32) return;
    if (SoundController* sounds = SoundController::GetInstance()) sounds->StopSound(m_last_sound);
}

// Only the return time is stored, as a world time. The master's index, speed and blend are not, so
// the master has to be set up again, and before the load, because ResetMixer clears the return
// time.
bool asAnimationMixer::SaveMasterInfo(scStream& stream) { return stream.WriteFloat(m_master_return_time); }

bool asAnimationMixer::LoadMasterInfo(scStream& stream) { return stream.ReadFloat(m_master_return_time); }
