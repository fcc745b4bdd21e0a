// asAnimation.h: an animation clip (`asAnimation`): per node (bone or dummy) of a skeleton, keyed
// positions and quantised rotations at a fixed frame rate, a list of timed events and two lists of
// category timings. A shared, reference-counted resource made only by the animation manager
// (files/AnimationManager.h), which caches clips by name.
//
// The clip file (".ani") is a chunk file: "header" {u32 header value, u32 rotation width (8 or 16),
// u32 frames per second, u32 frame count} with an optional f32 scale array; one "keyframes" chunk
// per node {u32 node id (CRC-32 of its name), P positions (3 x f32), R rotations (4 or 8 bytes), P
// and R u16 frame numbers}; an optional "step_events" chunk of 12-byte arrays {u32 bind pin, u32
// step type, f32 time}. The events are read from the XML file of the same name ending in "xml"
// (AnimationEvent.h); step events come first. The writer is AnimationClipWriter.h.
//
// The reader treats the file as outside input: a file whose header is not whole, whose frame rate is
// 0 or frame count below 1, or any of whose nodes has no position or no rotation keys, arrays that
// are not whole records, frame arrays that do not match their key counts, frames that do not ascend
// strictly, a first key not at frame 0, or a last key of a track of two or more keys not at frame
// count - 1, is refused whole. A track of one key holds that key for every time. Positions that are
// not finite become the origin.
//
// Sampling (`GetPositionAndRotation`) clamps the time to [0, length], so the key search always
// finds its interval; rotations stay packed and are decoded per sample.
//
// A delta clip (asked for by descriptors) has its keys made relative to the first ones at load:
// positions p[k] - p[0] and rotations d[k] with q[0] (x) d[k] = q[k] (Hamilton's product; with the
// engine's product in application order, mtQuatMultiply(d[k], q[0]) = q[k]), so that the delta
// object's mtQuatMultiply(delta, relative) puts a pose at the first key back onto the clip's keys.
//
// Loading: `Create` reads at once on the calling thread; an asynchronous load reads into a
// separate clip (marked with the clone flag) on the loader's I/O task, and the finalize step moves
// its data into the shared clip on the main thread (`MoveAnimationData`). A load that fails leaves
// the clip in the error state and still tells its observers that its load has ended, so nothing
// waits for it forever; it has no nodes and every sample answers false.
//
// References: atomic; the manager holds one. A clip marked destroy-on-release goes back to the
// manager when its count falls to 1. All other fields are written only while the clip is not
// shared yet or on the main thread.
#pragma once

#include <atomic>
#include <memory>

#include "anim/AnimationEvent.h"
#include "files/Resource.h"
#include "files/SPtrReference.h"
#include "foundation/SimpleList.h"
#include "foundation/UHashTable.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

struct rmAsyncJob;

class asAnimation : public Resource {
public:
    static constexpr uint32_t kNodeBuckets = 63;
    static constexpr uint32_t kRotationWidth8 = 8;
    static constexpr uint32_t kRotationWidth16 = 16;
    // The memory a clip counts for each event beside its file size.
    static constexpr uint32_t kEventMemory = 112;

    // One node's tracks. Rotation keys are packed: one 32-bit word a key at 8 bits per component,
    // two at 16.
    struct Node {
        uint32_t id = 0;
        int32_t position_count = 0;
        int32_t rotation_count = 0;
        std::unique_ptr<VECTOR3[]> positions;
        std::unique_ptr<uint32_t[]> rotations;
        std::unique_ptr<uint16_t[]> position_frames;
        std::unique_ptr<uint16_t[]> rotation_frames;
    };

    using EventList = SimpleListDynamic<AnimationEventData*, 4, 0>;
    using TransitionTimingList = SimpleListDynamic<TransitionCategoryTiming*, 4, 0>;
    using HitTimingList = SimpleListDynamic<HitCategoryTiming*, 4, 0>;

    // ---- Creation (the animation manager's)
    // Loads at once (load group 0); null when the file cannot be read.
    static SPtrReference<asAnimation> Create(const char* name, uint32_t level, bool delta, uint32_t groupId);
    // Not loaded yet.
    static SPtrReference<asAnimation> CreateAsync(const char* name, uint32_t level, bool delta, uint32_t groupId);
    // The load job's body (the loader's I/O task) and finalize step (main thread; it releases the
    // job's reference).
    static void DoLoadAnimationAsync(rmAsyncJob* job);
    static void DoFinalizeAnimationAsyncLoad(rmAsyncJob* job);

    // The name normalised (lower case, '\' separators), its CRC-32, the level and the delta flag;
    // nothing is read.
    asAnimation(const char* name, uint32_t level, bool delta);
    ~asAnimation() override;
    asAnimation(const asAnimation&) = delete;
    asAnimation& operator=(const asAnimation&) = delete;

    // Reads the clip file and its event file into this clip (replacing nothing: it is fresh); the
    // event sounds are loaded asynchronously with `async`. False, the clip left empty, when the clip
    // file cannot be read or breaks the format.
    bool Load(bool async);
    // Takes over everything `Load` filled from the loaded clip, which keeps only its name.
    void MoveAnimationData(asAnimation& loaded);

    // ---- Queries
    // False (outputs untouched) when the clip has no track of the node.
    bool GetPositionAndRotation(uint32_t node, float time, VECTOR3& position, QUAT& rotation) const;
    bool NodeExists(uint32_t node) const;
    const char* GetFileName() const { return m_file_name.get(); }
    uint32_t GetFileNameCRC() const { return m_file_name_crc; }
    uint32_t GetLevel() const { return m_level; }
    float GetAnimationLength() const { return m_data->length; }
    int32_t GetFrameCount() const { return m_data->frame_count; }
    uint32_t GetFramesPerSecond() const { return m_data->fps; }
    uint32_t GetRotationWidth() const { return m_data->rotation_width; }
    uint32_t GetHeaderValue() const { return m_data->header_value; }
    float GetScale() const { return m_data->scale; }
    bool IsDelta() const { return m_delta; }
    uint32_t GetLoadGroup() const { return m_load_group; }
    int32_t GetNodeCount() const { return m_data->node_count; }
    const Node* GetNode(int32_t index) const;
    const EventList& GetEvents() const { return m_data->events; }
    const TransitionTimingList& GetTransitionCategoryTimings() const { return m_data->transition_timings; }
    const HitTimingList& GetHitCategoryTimings() const { return m_data->hit_timings; }

    // Copies, lower-cases and turns every '/' into '\'.
    static void NormalizeFileName(const char* source, char* destination, size_t size);

    // ---- Key helpers
    static void PackQuat8(const QUAT& q, uint32_t& word);
    static void UnpackQuat8(uint32_t word, QUAT& q);
    static void PackQuat16(const QUAT& q, uint32_t words[2]);
    static void UnpackQuat16(const uint32_t words[2], QUAT& q);
    // The first i with frames[i] <= frame < frames[i + 1], scanning i = 0 .. count - 2; -1 when none.
    static int32_t KeyframeSearch(const uint16_t* frames, int32_t count, uint16_t frame);
    static void Interpolate(float t0, float t1, float t, const VECTOR3& a, const VECTOR3& b, VECTOR3& out);
    static void Interpolate(float t0, float t1, float t, const QUAT& a, const QUAT& b, QUAT& out);
    // Decodes rotation key k of a node in this clip's width.
    void DecodeRotation(const Node& node, int32_t k, QUAT& out) const;

    // ---- References
    volatile int32_t* GetReferenceCountPtr() { return &m_references; }
    int32_t GetReferenceCount() const { return m_references; }
    void AddReference();
    void RemoveReference();
    // The release rule: marked destroy-on-release and only the manager's reference left.
    void OnReferenceReleased(int32_t count);
    void SetDestroy(bool destroy);
    bool GetAnimToDestroy() const { return getDestroyOnRelease(); }
    void DestroyAsync() { handBack(); }

    // The running total of what loaded clips count (file size plus kEventMemory per event).
    static uint32_t GetMemoryTotal() { return s_memory_total.load(); }

private:
    // Everything a load fills, moved as one piece.
    struct Data {
        int32_t frame_count = 0;
        float length = 0.0f;
        uint32_t fps = 0;
        float seconds_per_frame = 0.0f;
        float scale = 1.0f;
        uint32_t header_value = 0;
        uint32_t rotation_width = kRotationWidth16;
        int32_t node_count = 0;
        std::unique_ptr<Node[]> nodes;
        UHashTable<kNodeBuckets, int32_t> node_index;
        EventList events;
        TransitionTimingList transition_timings;
        HitTimingList hit_timings;

        Data() = default;
        ~Data();
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
    };

    bool ReadClipFile(Data& data, uint32_t& size);
    void ReadEventFile(Data& data, bool async);
    void MakeDelta(Data& data);
    const Node* FindNode(uint32_t id) const;

    friend class CEditorAnimation;

    std::unique_ptr<char[]> m_file_name;
    uint32_t m_file_name_crc = 0;
    uint32_t m_level = 0;
    std::unique_ptr<Data> m_data;
    volatile int32_t m_references = 0;
    bool m_delta = false;
    uint32_t m_load_group = 0;

    static inline std::atomic<uint32_t> s_memory_total{0};
};
