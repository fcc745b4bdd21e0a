// asAnimation: construction, references, key packing and sampling. Loading is in
// asAnimationLoad.cpp.
#include "anim/asAnimation.h"

#include <cmath>
#include <cstring>

#include "foundation/AtomicOperations.h"
#include "foundation/CRC32.h"
#include "foundation/math/QuatInterpolation.h"

namespace {

// Each scale maps -1..1 onto 0 to twice the scale. With 127, -1 packs to 0, 0 to 127 and 1 to 254,
// and these three unpack exactly; 0.5 gives 190.5, is stored as 190 and comes back as about 0.496.
constexpr float kQuatScale8 = 127.0f;
constexpr float kQuatScale16 = 32767.0f;

// trunc(c * scale + scale) clamped to 0..top (the product truncates toward zero).
uint32_t PackQuatComponent(float c, float scale, float top)
{
    const float value = c * scale + scale;
    if (!(value > 0.0f)) return 0;  // negatives and NaN
    // A component slightly above 1 must not spill into the bits of its neighbour: 1.01 at 8 bits
    // gives about 255.3 and is held at 255.
    if (value >= top) return uint32_t(top);
    return uint32_t(value);
}

}  // namespace

asAnimation::Data::~Data()
{
    for (AnimationEventData* event : events) delete event;
    for (TransitionCategoryTiming* timing : transition_timings) delete timing;
    for (HitCategoryTiming* timing : hit_timings) delete timing;
}

asAnimation::asAnimation(const char* name, uint32_t level, bool delta)
    : Resource(false, 0), m_level(level), m_data(std::make_unique<Data>()), m_delta(delta)
{
    // A null name counts as empty. The CRC is taken from the normalized name, so spellings that
    // differ only in ASCII case or slash direction give the same value.
    const size_t length = name ? std::strlen(name) : 0;
    m_file_name = std::make_unique<char[]>(length + 1);
    NormalizeFileName(name ? name : "", m_file_name.get(), length + 1);
    m_file_name_crc = CalcStringCRC32(m_file_name.get());
}

asAnimation::~asAnimation() = default;

SPtrReference<asAnimation> asAnimation::Create(const char* name, uint32_t level, bool delta, uint32_t groupId)
{
    auto* clip = new asAnimation(name, level, delta);
    clip->m_load_group = groupId;
    // On failure no reference has been handed out yet, so the clip is deleted directly and the
    // caller gets an empty reference. onFinishedLoading runs only after a successful load.
    if (!clip->Load(false)) {
        delete clip;
        return {};
    }
    clip->onFinishedLoading();
    return SPtrReference<asAnimation>(clip);
}

// Sets the load group but neither loads nor calls onFinishedLoading, so the returned clip has no
// keys to sample yet.
SPtrReference<asAnimation> asAnimation::CreateAsync(const char* name, uint32_t level, bool delta, uint32_t groupId)
{
    auto* clip = new asAnimation(name, level, delta);
    clip->m_load_group = groupId;
    return SPtrReference<asAnimation>(clip);
}

void asAnimation::NormalizeFileName(const char* source, char* destination, size_t size)
{
    if (!destination || size == 0) return;
    size_t i = 0;
    // The size includes the terminator: a longer name is cut to size - 1 characters, and a null
    // source gives an empty string.
    for (; source && source[i] && i + 1 < size; ++i) {
        char c = source[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        destination[i] = c == '/' ? '\\' : c;
    }
    destination[i] = '\0';
}

const asAnimation::Node* asAnimation::GetNode(int32_t index) const
{
    return index >= 0 && index < m_data->node_count ? &m_data->nodes[index] : nullptr;
}

const asAnimation::Node* asAnimation::FindNode(uint32_t id) const
{
    int32_t index = -1;
    return m_data->node_index.Find(id, index) ? GetNode(index) : nullptr;
}

bool asAnimation::NodeExists(uint32_t node) const { return FindNode(node) != nullptr; }

// ---- Keys ------------------------------------------------------------------------------------

void asAnimation::PackQuat8(const QUAT& q, uint32_t& word)
{
    // x takes the lowest byte and w the highest, so the identity rotation packs to 0xFE7F7F7F.
    word = PackQuatComponent(q.x, kQuatScale8, 255.0f) | PackQuatComponent(q.y, kQuatScale8, 255.0f) << 8 |
           PackQuatComponent(q.z, kQuatScale8, 255.0f) << 16 | PackQuatComponent(q.w, kQuatScale8, 255.0f) << 24;
}

void asAnimation::UnpackQuat8(uint32_t word, QUAT& q)
{
    const auto c = [word](int shift) { return (float((word >> shift) & 0xFF) - kQuatScale8) / kQuatScale8; };
    q = QUAT(c(0), c(8), c(16), c(24));
}

void asAnimation::PackQuat16(const QUAT& q, uint32_t words[2])
{
    // Two components share a word, the first in the low half. The identity rotation packs to
    // 0x7FFF7FFF and 0xFFFE7FFF.
    words[0] = PackQuatComponent(q.x, kQuatScale16, 65535.0f) | PackQuatComponent(q.y, kQuatScale16, 65535.0f) << 16;
    words[1] = PackQuatComponent(q.z, kQuatScale16, 65535.0f) | PackQuatComponent(q.w, kQuatScale16, 65535.0f) << 16;
}

void asAnimation::UnpackQuat16(const uint32_t words[2], QUAT& q)
{
    const auto c = [](uint32_t value) { return (float(value & 0xFFFF) - kQuatScale16) / kQuatScale16; };
    q = QUAT(c(words[0]), c(words[0] >> 16), c(words[1]), c(words[1] >> 16));
}

int32_t asAnimation::KeyframeSearch(const uint16_t* frames, int32_t count, uint16_t frame)
{
    // Intervals are half open: with keys at frames 0, 10 and 25, frame 10 gives 1 and frame 25
    // gives -1. A returned index has a key after it, and two keys on one frame are never returned
    // as an interval, which keeps the divisor in Interpolate from being zero.
    for (int32_t i = 0; i + 1 < count; ++i)
        if (frames[i] <= frame && frame < frames[i + 1]) return i;
    return -1;
}

void asAnimation::Interpolate(float t0, float t1, float t, const VECTOR3& a, const VECTOR3& b, VECTOR3& out)
{
    // The times t0 and t1 must differ. With 1 and 2 as key times, t = 1.25 moves a quarter of the
    // way from a to b.
    out = a + (b - a) * ((t - t0) / (t1 - t0));
}

void asAnimation::Interpolate(float t0, float t1, float t, const QUAT& a, const QUAT& b, QUAT& out)
{
    mtSlerp(out, a, b, (t - t0) / (t1 - t0));
}

void asAnimation::DecodeRotation(const Node& node, int32_t k, QUAT& out) const
{
    // An 8-bit key fills one word and a 16-bit key two, so 16-bit key 3 starts at word 6.
    if (m_data->rotation_width == kRotationWidth8) UnpackQuat8(node.rotations[k], out);
    else UnpackQuat16(&node.rotations[size_t(k) * 2], out);
}

// ---- Sampling ------------------------------------------------------------------------------------

bool asAnimation::GetPositionAndRotation(uint32_t id, float time, VECTOR3& position, QUAT& rotation) const
{
    const Node* node = FindNode(id);
    // The outputs are left untouched for a node the clip does not have.
    if (!node) return false;
    const Data& d = *m_data;
    // Within the clip every frame lies in a key interval (keys start at 0 and end at the last frame).
    if (!(time > 0.0f)) time = 0.0f;
    if (time > d.length) time = d.length;
    // The truncated frame only selects the key interval; the blend uses the exact time. At 30 fps,
    // 0.35 s is frame 10, and between keys at frames 10 and 20 the factor is 0.05.
    const uint16_t frame = uint16_t(int32_t(time * float(d.fps)));
    const uint16_t last = uint16_t(d.frame_count - 1);

    const int32_t p = node->position_count;
    // A single key has no interval to search, and from the last frame on the final key holds. The
    // node needs at least one position key, since p - 1 is used as an index.
    if (p == 1 || frame >= last) {
        position = node->positions[p - 1];
    } else {
        const int32_t k = KeyframeSearch(node->position_frames.get(), p, frame);
        if (k < 0) {
            position = node->positions[p - 1];
        } else {
            const float t0 = float(node->position_frames[k]) * d.seconds_per_frame;
            const float t1 = float(node->position_frames[k + 1]) * d.seconds_per_frame;
            Interpolate(t0, t1, time, node->positions[k], node->positions[k + 1], position);
        }
    }

    const int32_t r = node->rotation_count;
    // Rotations have their own key frames and count, so the interval found for the position cannot
    // be reused.
    if (r == 1 || frame >= last) {
        DecodeRotation(*node, r - 1, rotation);
    } else {
        const int32_t k = KeyframeSearch(node->rotation_frames.get(), r, frame);
        if (k < 0) {
            DecodeRotation(*node, r - 1, rotation);
        } else {
            // Both keys are unpacked first, because slerp works on quaternions and not on the
            // packed words.
            QUAT a, b;
            DecodeRotation(*node, k, a);
            DecodeRotation(*node, k + 1, b);
            const float t0 = float(node->rotation_frames[k]) * d.seconds_per_frame;
            const float t1 = float(node->rotation_frames[k + 1]) * d.seconds_per_frame;
            Interpolate(t0, t1, time, a, b, rotation);
        }
    }
    return true;
}

// ---- References ------------------------------------------------------------------------------------

void asAnimation::AddReference() { AtomicOperations::IncrementAtomic(&m_references); }

// Passes on the count the atomic decrement returned instead of reading m_references again, which
// another thread may have changed by then.
void asAnimation::RemoveReference() { OnReferenceReleased(AtomicOperations::DecrementAtomic(&m_references)); }

void asAnimation::OnReferenceReleased(int32_t count)
{
    // The clip is handed back at a count of one, not zero, and only when it is marked for
    // destruction on release.
    if (count == 1 && getDestroyOnRelease()) handBack();
}

void asAnimation::SetDestroy(bool destroy)
{
    setDestroyOnRelease(destroy);
    // Handles a count that had already fallen to one before the flag was set, when
    // OnReferenceReleased did nothing and no later release need follow.
    if (destroy && m_references == 1) handBack();
}
