// asAnimation: reading the clip file and its event file, delta clips, and the load job.
#include <cmath>
#include <cstring>

#include "anim/asAnimation.h"
#include "files/StreamManager.h"
#include "files/UChunkFile.h"
#include "files/XMLFileObject.h"
#include "files/rmAsyncJob.h"
#include "files/ResourceJobs.h"
#include "base/ByteOrder.h"
#include "base/Log.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Scalar.h"

namespace {

// Builds a clip's data from a chunked binary file and an optional XML file beside it. Load fills a
// fresh Data block and installs it only after the binary file was read successfully, so a failed
// load keeps the earlier data; the XML part adds events and timings and cannot make the load fail.
// In the job path, DoLoadAnimationAsync loads into a separate asAnimation and passes it through
// the job's param1 to DoFinalizeAnimationAsyncLoad, which moves the data into the waiting clip.
// MakeDelta relies on the reader having refused nodes without position or rotation keys.
constexpr const char* kClipHeaderChunk = "header";
constexpr const char* kClipKeyframesChunk = "keyframes";
constexpr const char* kClipStepEventsChunk = "step_events";
constexpr int kClipHeaderSize = 16;
constexpr int kClipScaleSize = 4;
constexpr int kClipNodeIdSize = 4;
constexpr int kClipPositionSize = 12;
constexpr int kClipFrameSize = 2;
constexpr int kClipStepEventSize = 12;
constexpr int kClipKeyframeArrays = 5;
// Status words of the load job.
constexpr uint32_t kClipJobDone = 0;
// Set when the job starts and left standing on failure; the finalise step takes anything but
// kClipJobDone as a failed load.
constexpr uint32_t kClipJobWorking = 2;

// The bytes of array `index` of the current chunk; false when it cannot be read whole.
bool ReadClipArray(UChunkFile& file, int index, std::vector<uint8_t>& bytes)
{
    const int length = file.GetArrayLength(index);
    if (length < 0) return false;
    bytes.resize(size_t(length));
    return file.GetArray(index, bytes.data(), length);
}

// Frames start at 0 and ascend strictly; two or more end at the last frame.
bool ClipFramesValid(const uint16_t* frames, int32_t count, int32_t frameCount)
{
    // A lone key needs only frame 0. In a clip of 10 frames, 0, 4, 9 passes, while 0, 4, 8 fails
    // because the last key must sit on frame 9.
    if (count < 1 || frames[0] != 0) return false;
    for (int32_t i = 1; i < count; ++i)
        if (frames[i] <= frames[i - 1]) return false;
    return count == 1 || int32_t(frames[count - 1]) == frameCount - 1;
}

// There must be exactly one frame number per key: 3 keys need an array of 6 bytes, and any other
// size fails the load.
bool ReadClipFrames(UChunkFile& file, int index, int32_t count, std::unique_ptr<uint16_t[]>& frames)
{
    std::vector<uint8_t> bytes;
    if (!ReadClipArray(file, index, bytes) || bytes.size() != size_t(count) * kClipFrameSize) return false;
    frames = std::make_unique<uint16_t[]>(size_t(count));
    for (int32_t i = 0; i < count; ++i) frames[i] = tvk::LoadLE16(&bytes[size_t(i) * kClipFrameSize]);
    return true;
}

const char* ClipThreadName() { return tvk::LoaderThreadName(); }

}  // namespace

// Works on a local Data block and moves it into m_data as the last step, so an early return leaves
// the clip unchanged and frees the partial block. Delta conversion has to come after the keys are
// read and before the block is installed.
bool asAnimation::Load(bool async)
{
    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(GetFileName());
    auto data = std::make_unique<Data>();
    uint32_t size = 0;
    if (!ReadClipFile(*data, size)) return false;
    if (m_delta) MakeDelta(*data);
    ReadEventFile(*data, async);
    setSize(size);
    // The event count includes both the step events of the clip file and the XML events, so this
    // has to follow ReadEventFile.
    s_memory_total += size + kEventMemory * uint32_t(data->events.GetCount());
    m_data = std::move(data);
    return true;
}

// Reads the header, then one keyframes chunk per node, then the optional step events. False means
// the block may be partly filled and must be dropped, as Load does. All numbers are stored
// little-endian and go through the LoadLE helpers, so the host's byte order does not matter.
bool asAnimation::ReadClipFile(Data& d, uint32_t& size)
{
    UChunkFile file(GetFileName(), CFM_READ);
    if (!file.IsValid()) return false;
    size = file.GetTotalSize();

    uint8_t header[kClipHeaderSize];
    if (!file.OpenChunk(kClipHeaderChunk, UChunkFile::kAnyId, COT_NAME) || !file.GetNextArray(header, kClipHeaderSize)) return false;
    d.header_value = tvk::LoadLE32(header);
    // Any stored width other than kRotationWidth8 is read as the 16-bit form.
    d.rotation_width = tvk::LoadLE32(header + 4) == kRotationWidth8 ? kRotationWidth8 : kRotationWidth16;
    d.fps = tvk::LoadLE32(header + 8);
    const uint32_t frames = tvk::LoadLE32(header + 12);
    // Key frames are 16-bit numbers: a clip has at most 65,536 frames.
    if (d.fps == 0 || frames < 1 || frames > 0x10000u) return false;
    d.frame_count = int32_t(frames);
    d.seconds_per_frame = 1.0f / float(d.fps);
    // The scale is an optional second array of the header; without it d.scale keeps its default.
    if (file.GetArraysCountInChunk() > 1) {
        uint8_t scale[kClipScaleSize];
        if (!file.GetNextArray(scale, kClipScaleSize)) return false;
        d.scale = tvk::LoadLEFloat(scale);
    }
    // Time runs between frames, so 31 frames at 30 per second last 30 / 30 = 1 second, and a
    // single frame has length 0.
    d.length = float(d.frame_count - 1) * d.seconds_per_frame;
    file.CloseChunk();

    const int nodes = file.GetChunkTypeCount(kClipKeyframesChunk, UChunkFile::kAnyId);
    d.node_count = nodes > 0 ? nodes : 0;
    // At least one element is allocated, so the pointer is valid even for a clip without nodes.
    d.nodes = std::make_unique<Node[]>(size_t(d.node_count > 0 ? d.node_count : 1));
    // A packed rotation takes 4 bytes in the narrow form and 8 in the wide one, that is one or two
    // 32-bit words per key.
    const int rotationSize = d.rotation_width == kRotationWidth8 ? 4 : 8;
    const int wordsPerKey = rotationSize / 4;
    std::vector<uint8_t> bytes;
    for (int32_t n = 0; n < d.node_count; ++n) {
        // The first chunk is found by name; the later ones continue from it, so no other chunk may
        // be opened inside this loop.
        const bool open = n == 0 ? file.OpenChunk(kClipKeyframesChunk, UChunkFile::kAnyId, COT_NAME) : file.OpenNextChunk();
        if (!open || file.GetArraysCountInChunk() < kClipKeyframeArrays) return false;
        Node& node = d.nodes[n];
        uint8_t id[kClipNodeIdSize];
        if (!file.GetArray(0, id, kClipNodeIdSize)) return false;
        node.id = tvk::LoadLE32(id);

        // An empty array is refused as well as a broken one, which guarantees a key 0. The size
        // has to be a multiple of 12: 36 bytes are 3 keys, 40 fail.
        if (!ReadClipArray(file, 1, bytes) || bytes.empty() || bytes.size() % kClipPositionSize != 0) return false;
        node.position_count = int32_t(bytes.size() / kClipPositionSize);
        node.positions = std::make_unique<VECTOR3[]>(size_t(node.position_count));
        for (int32_t k = 0; k < node.position_count; ++k) {
            const uint8_t* p = &bytes[size_t(k) * kClipPositionSize];
            node.positions[k] = VECTOR3(tvk::LoadLEFloat(p), tvk::LoadLEFloat(p + 4), tvk::LoadLEFloat(p + 8));
            // A key that is not a finite point becomes the origin.
            const VECTOR3& v = node.positions[k];
            if (!mtIsValid(v.x) || !mtIsValid(v.y) || !mtIsValid(v.z)) node.positions[k] = VECTOR3(0.0f, 0.0f, 0.0f);
        }

        if (!ReadClipArray(file, 2, bytes) || bytes.empty() || bytes.size() % size_t(rotationSize) != 0) return false;
        node.rotation_count = int32_t(bytes.size() / size_t(rotationSize));
        node.rotations = std::make_unique<uint32_t[]>(size_t(node.rotation_count) * size_t(wordsPerKey));
        // Rotations stay packed and only their byte order is settled here; wide keys take two
        // consecutive words, so key k starts at word 2k.
        for (size_t w = 0; w < size_t(node.rotation_count) * size_t(wordsPerKey); ++w)
            node.rotations[w] = tvk::LoadLE32(&bytes[w * 4]);

        // The key counts come from the arrays read above, and the frame arrays have to match them.
        if (!ReadClipFrames(file, 3, node.position_count, node.position_frames) ||
            !ReadClipFrames(file, 4, node.rotation_count, node.rotation_frames))
            return false;
        if (!ClipFramesValid(node.position_frames.get(), node.position_count, d.frame_count) ||
            !ClipFramesValid(node.rotation_frames.get(), node.rotation_count, d.frame_count))
            return false;
        // A node id that occurs twice names the later record.
        d.node_index.Set(node.id, n);
    }
    file.CloseChunk();

    // A clip without this chunk is valid and simply has no step events from it.
    if (file.OpenChunk(kClipStepEventsChunk, UChunkFile::kAnyId, COT_NAME)) {
        const int count = file.GetArraysCountInChunk();
        for (int i = 0; i < count; ++i) {
            uint8_t record[kClipStepEventSize];
            // Read before the event is allocated, so a short record returns without leaving an
            // unowned object.
            if (!file.GetArray(i, record, kClipStepEventSize)) return false;
            auto* step = new AnimationEventData();
            step->type = AET_STEP;
            step->bind_pin = tvk::LoadLE32(record);
            step->step_type = tvk::LoadLE32(record + 4);
            step->time = tvk::LoadLEFloat(record + 8);
            // Step events come first in the list and XML events are appended after them; this
            // order gives the indices used by the processed bits of the instances.
            d.events.Add(step);
        }
        file.CloseChunk();
    }
    return true;
}

// Derives the name by swapping the last three characters, so "walk.abc" becomes "walk.xml". A name
// that is too short or a file without XML just leaves the lists as they are, and unknown elements
// are passed over.
void asAnimation::ReadEventFile(Data& d, bool async)
{
    const size_t length = std::strlen(GetFileName());
    if (length < 3) return;
    std::string name(GetFileName());
    name.replace(length - 3, 3, "xml");
    XMLFileObject file(name.c_str(), false);
    const XMLClass* root = file.GetXML();
    if (!root) return;
    // Sounds named by the events are given the same async choice and load group as the clip.
    const tvk::EventSoundLoad sounds{async, m_load_group};
    for (const XMLElement* element = root->GetFirstElement(); element; element = element->GetNextElement()) {
        const char* kind = element->GetName();
        if (!kind) continue;
        if (std::strcmp(kind, "animation_event") == 0) {
            auto* event = new AnimationEventData();
            tvk::ReadAnimationEvent(*element, sounds, *event);
            d.events.Add(event);
        } else if (std::strcmp(kind, "transition_category_timing") == 0) {
            auto* timing = new TransitionCategoryTiming();
            tvk::ReadTransitionCategoryTiming(*element, *timing);
            d.transition_timings.Add(timing);
        } else if (std::strcmp(kind, "hit_category_timing") == 0) {
            auto* timing = new HitCategoryTiming();
            tvk::ReadHitCategoryTiming(*element, *timing);
            d.hit_timings.Add(timing);
        }
    }
}

// Rewrites every key as its difference from the node's first key, in place. Key 0 is the reference
// for all the others, so it is overwritten only after they are done, with a zero offset and the
// identity rotation.
void asAnimation::MakeDelta(Data& d)
{
    for (int32_t n = 0; n < d.node_count; ++n) {
        Node& node = d.nodes[n];
        // With first key (1, 0, 0), a key at (3, 0, 0) becomes (2, 0, 0).
        for (int32_t k = 1; k < node.position_count; ++k) node.positions[k] = node.positions[k] - node.positions[0];
        node.positions[0] = VECTOR3(0.0f, 0.0f, 0.0f);

        const bool narrow = d.rotation_width == kRotationWidth8;
        // Both helpers hide the key width: a narrow key is one word, a wide key k the two words
        // from 2k on.
        const auto decode = [&](int32_t k, QUAT& q) {
            if (narrow) UnpackQuat8(node.rotations[k], q);
            else UnpackQuat16(&node.rotations[size_t(k) * 2], q);
        };
        const auto encode = [&](int32_t k, const QUAT& q) {
            if (narrow) PackQuat8(q, node.rotations[k]);
            else PackQuat16(q, &node.rotations[size_t(k) * 2]);
        };
        QUAT first;
        decode(0, first);
        // Negating the vector part inverts the rotation only for a unit quaternion, which the
        // packed keys are taken to be.
        const QUAT inverse(-first.x, -first.y, -first.z, first.w);
        for (int32_t k = 1; k < node.rotation_count; ++k) {
            QUAT key, delta;
            decode(k, key);
            // The key rotation followed by the inverse of the first: first (x) delta = key.
            mtQuatMultiply(delta, key, inverse);
            encode(k, delta);
        }
        encode(0, QUAT(0.0f, 0.0f, 0.0f, 1.0f));
    }
}

// Takes over the data, delta flag and size of the loaded object and leaves it a fresh empty block,
// so it still holds a Data object until it is deleted.
void asAnimation::MoveAnimationData(asAnimation& loaded)
{
    m_data = std::move(loaded.m_data);
    loaded.m_data = std::make_unique<Data>();
    m_delta = loaded.m_delta;
    setSize(loaded.getSize());
}

// ---- The load job ----------------------------------------------------------------------------------

void asAnimation::DoLoadAnimationAsync(rmAsyncJob* job)
{
    // The failed state is set up first: working status and no result. Only a complete load changes
    // both.
    job->status = kClipJobWorking;
    job->param1 = 0;
    auto* clip = static_cast<asAnimation*>(job->getOwner());
    // The work goes into a separate object with the same name, level and delta setting, so the
    // clip's own data stays untouched until the finalise step.
    auto* loaded = new asAnimation(clip->GetFileName(), clip->m_level, clip->m_delta);
    loaded->m_load_group = clip->m_load_group;
    loaded->SetCloneFlag(true);
    if (!loaded->Load(true)) {
        delete loaded;
        LOG("animation: \"%s\" could not be read (on %s)", clip->GetFileName(), ClipThreadName());
        return;
    }
    job->status = kClipJobDone;
    // Ownership of the loaded object passes to the job here; the finalise step takes it back and
    // deletes it.
    job->param1 = reinterpret_cast<uintptr_t>(loaded);
    LOG("animation: \"%s\" built on %s", clip->GetFileName(), ClipThreadName());
}

// Runs after the load step and settles the clip either way. The param is cleared once the pointer
// is taken, so the job no longer refers to an object about to be deleted.
void asAnimation::DoFinalizeAnimationAsyncLoad(rmAsyncJob* job)
{
    auto* clip = static_cast<asAnimation*>(job->getOwner());
    auto* loaded = reinterpret_cast<asAnimation*>(job->param1);
    job->param1 = 0;
    if (job->status != kClipJobDone || !loaded) {
        // Whoever waits for the clip counts it as arrived: it plays as the rest pose.
        clip->onFailedLoading();
    } else {
        clip->MoveAnimationData(*loaded);
        LOG("animation: \"%s\" finalised on %s, %d nodes, %d events", clip->GetFileName(), ClipThreadName(),
            clip->GetNodeCount(), clip->GetEvents().GetCount());
        // Comes after the move, so whatever reacts to the finished load finds the new nodes and
        // events in place.
        clip->onFinishedLoading();
    }
    // Null after a failed load, which delete accepts; otherwise only the emptied shell is left to
    // free.
    delete loaded;
    // The job's reference goes last: the clip may be handed back to the manager here.
    clip->RemoveReference();
}
