// The mesh's block of a checkpoint: its flags, motion type, whether its bodies were awake and the
// clip it was playing. Saves are outside input: every read is checked, and a short stream fails
// the load at that point.
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "files/AnimationManager.h"
#include "foundation/BuildSwitches.h"
#include "foundation/scStream.h"
#include "scene/Mesh.h"

namespace {

// A string-table index: one byte below 255, else 255 and the index in two bytes.
constexpr uint32_t kShortIndexLimit = 255;
// Clip indices from 0 to 65535 can be saved; SaveState fails on anything larger.
constexpr uint32_t kIndexLimit = 0x10000;

// Index 254 is written as the single byte 254, while 255 and 300 become the byte 255 followed by
// the word 255 or 300. The caller must already have checked the index against kIndexLimit, because
// the cast to 16 bits drops higher bits silently.
bool WriteClipIndex(scStream& stream, uint32_t index)
{
    if (index < kShortIndexLimit) return stream.WriteByte(uint8_t(index));
    return stream.WriteByte(uint8_t(kShortIndexLimit)) && stream.WriteWord(uint16_t(index));
}

// The inverse of WriteClipIndex: a first byte of 255 is never an index itself, only the sign that
// a word follows. The output is assigned only when the read succeeds.
bool ReadClipIndex(scStream& stream, uint32_t& index)
{
    uint8_t first = 0;
    if (!stream.ReadByte(first)) return false;
    if (first < kShortIndexLimit) {
        index = first;
        return true;
    }
    uint16_t wide = 0;
    if (!stream.ReadWord(wide)) return false;
    index = wide;
    return true;
}

// The stream has no marker for the dynamic block, so saving and loading must both decide by this
// one test. Changing it shifts everything read after the block.
bool HasDynamicBlock(uint32_t motion) { return motion == Mesh::M_STATIC || motion == Mesh::M_DYNAMIC; }

}  // namespace

bool Mesh::SaveDynamicState(scStream& stream)
{
    // Two zero placeholders keep the awake flag at the offset where LoadDynamicState expects it.
    if (!stream.WriteDWord(0) || !stream.WriteDWord(0)) return false;
    stream.WriteFlag(GetPhySystem()->IsActive(-1));
    return true;
}

bool Mesh::LoadDynamicState(scStream& stream)
{
    uint32_t unused = 0;
    if (!stream.ReadDWord(unused) || !stream.ReadDWord(unused)) return false;
    bool awake = false;
    if (!stream.ReadFlag(awake)) return false;
    // Only a set flag acts; a cleared one leaves the bodies as they already are.
    if (awake) GetPhySystem()->Activate(-1);
    return true;
}

bool Mesh::SaveState(scStream& stream)
{
    if (!DestroyableObject::SaveState(stream)) return false;
    if (!stream.WriteDWord(m_flags) || !stream.WriteDWord(GetMotion())) return false;
    if (HasDynamicBlock(GetMotion()) && !SaveDynamicState(stream)) return false;
    asAnimationInstance* clip = m_animable ? m_animable->GetAnimation(0) : nullptr;
    stream.WriteFlag(clip != nullptr);
    if (!clip) return true;
    const double length = clip->GetLength();
    // The position is saved as a fraction of the clip: 3 seconds into a clip of 12 gives 0.25. A
    // clip of no length saves 0 instead of dividing by zero.
    const float position = length > 0.0 ? float(double(clip->GetTimePos()) / length) : 0.0f;
    const uint32_t index = stream.AddString(m_animation_file.c_str(), true);
    // This must come before WriteClipIndex, where index 65536 would be cut to 0 and name another
    // string.
    if (index >= kIndexLimit) return false;
    if (!WriteClipIndex(stream, index) || !stream.WriteFloat(position) || !stream.WriteFloat(m_time_scale)) return false;
    stream.WriteFlag(m_looping);
    return true;
}

bool Mesh::LoadState(scStream& stream)
{
    if (!DestroyableObject::LoadState(stream)) return false;
    uint32_t flags = 0;
    uint32_t motion = 0;
    if (!stream.ReadDWord(flags)) return false;
    SetFlags(flags);
    if (!stream.ReadDWord(motion)) return false;
    if (motion != GetMotion()) SetMotion(motion);
    // The test uses the motion read from the stream, not GetMotion(), because the saved value
    // decided whether the block was written.
    if (HasDynamicBlock(motion) && !LoadDynamicState(stream)) return false;
    PutRestoredRagdollBack();
    bool has_clip = false;
    if (!stream.ReadFlag(has_clip)) return false;
    if (has_clip) {
        uint32_t index = 0;
        float phase = 0.0f;
        float scale = 1.0f;
        bool looping = true;
        if (!ReadClipIndex(stream, index)) return false;
        const char* name = stream.GetString(index);
        // Index 0 may come without a string and then stands for an empty name, which loads no
        // clip. A missing string at any other index fails the load.
        if (!name && index != 0) return false;
        // Everything is read into locals first, so a stream that ends here leaves the mesh's own
        // clip settings untouched.
        if (!stream.ReadFloat(phase) || !stream.ReadFloat(scale) || !stream.ReadFlag(looping)) return false;
        m_phase = phase;
        m_time_scale = scale;
        m_looping = looping;
        m_animation_file = name ? stream.TranslateStringPtr(name) : "";
        if (!m_load_resources || !m_animable) return true;
        AnimationManager* clips = AnimationManager::getInstance();
        SPtrReference<asAnimation> reference;
        if (clips && !m_animation_file.empty())
            reference = g_is_editor_version ? clips->load(m_animation_file.c_str(), 1, false)
                                            : clips->loadAsync(m_animation_file.c_str(), 1, 0, false);
        // With no manager, an empty name or no clip returned, the animations already on the mesh
        // stay in place.
        if (!reference) return true;
        auto* instance = new asAnimationInstance(reference, m_looping);
        instance->SetOwner(this);
        instance->SetSpeed(m_time_scale);
        // Turns the saved fraction back into a time: 0.25 of a clip of length 12 is 3.
        instance->SetTimePos(instance->GetLength() * m_phase);
        // The restored clip replaces what was playing instead of joining it.
        m_animable->RemoveAllAnimations();
        m_animable->InsertNewAnimation(instance);
    }
    Update(0.0f);
    // The flags were set before the motion change, the ragdoll and the update ran; setting them
    // again makes the saved value stand whatever those steps did to it.
    SetFlags(flags);
    if (m_post_load_refresh || m_pending_load || m_pending_unload) RegisterForAdvance();
    return true;
}
