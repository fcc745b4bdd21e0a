/*
 * Checks a clip description and writes it as a chunk file, and writes the clip's events as an XML
 * file. `WriteClipFile` validates first, then writes a "header" chunk, one "keyframes" chunk per
 * node and, when there are steps, a "step_events" chunk. Numbers are stored byte by byte in
 * little-endian order, so the files do not depend on the host. Failures are gathered along the way
 * and decide at the end whether the file is closed normally or abandoned.
 */
#include "anim/AnimationClipWriter.h"

#include <string>

#include "anim/asAnimation.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "files/XMLClass.h"
#include "base/ByteOrder.h"

namespace tvk {
namespace {

// The reader's rules of one track; empty when it holds.
std::string CheckClipTrack(const char* kind, const std::vector<uint16_t>& frames, size_t values, uint32_t frameCount)
{
    // The order of the tests matters: `frames[0]` and `frames.back()` below need at least one key.
    if (frames.empty()) return std::string("no ") + kind + " keys";
    if (frames.size() != values) return std::string(kind) + " frames and keys differ in number";
    if (frames[0] != 0) return std::string("the first ") + kind + " key is not at frame 0";
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i] <= frames[i - 1]) return std::string(kind) + " frames do not ascend";
    // With a frame count of 30 the last of several keys must sit at 29. A single key has only to
    // be at frame 0, whatever the clip's length.
    if (frames.size() > 1 && uint32_t(frames.back()) != frameCount - 1)
        return std::string("the last ") + kind + " key is not at the last frame " + std::to_string(frameCount - 1);
    return {};
}

}  // namespace

std::string CheckClipDescription(const ClipDescription& clip)
{
    if (clip.fps == 0) return "a frame rate of 0";
    // Key frames are 16-bit numbers, so the highest is 65535 and a clip can have at most 65536
    // frames.
    if (clip.frame_count < 1 || clip.frame_count > 0x10000u) return "a frame count outside 1..65536";
    if (clip.rotation_width != 8 && clip.rotation_width != 16) return "a rotation width other than 8 or 16";
    for (size_t n = 0; n < clip.nodes.size(); ++n) {
        const ClipNodeKeys& node = clip.nodes[n];
        // The first problem found ends the check: rotations are looked at only when the positions
        // hold, and later nodes only when this one does.
        std::string problem = CheckClipTrack("position", node.position_frames, node.positions.size(), clip.frame_count);
        if (problem.empty())
            problem = CheckClipTrack("rotation", node.rotation_frames, node.rotations.size(), clip.frame_count);
        if (!problem.empty()) return "node " + std::to_string(n) + ": " + problem;
    }
    return {};
}

void WriteClipHeader(UChunkFile& file, const ClipDescription& clip)
{
    // Four 32-bit values at offsets 0, 4, 8 and 12; the optional scale follows as a separate array
    // of 4 bytes.
    uint8_t header[16];
    StoreLE32(header, clip.header_value);
    StoreLE32(header + 4, clip.rotation_width);
    StoreLE32(header + 8, clip.fps);
    StoreLE32(header + 12, clip.frame_count);
    file.WriteArray(header, sizeof header);
    if (!clip.with_scale) return;
    uint8_t scale[4];
    StoreLEFloat(scale, clip.scale);
    file.WriteArray(scale, sizeof scale);
}

void WriteClipPositions(UChunkFile& file, const VECTOR3* positions, size_t count)
{
    // Each key takes 12 bytes, so key 2 starts at byte 24. With a count of 0 the loop never
    // indexes the empty buffer.
    std::vector<uint8_t> bytes(count * 12);
    for (size_t k = 0; k < count; ++k) {
        StoreLEFloat(&bytes[k * 12], positions[k].x);
        StoreLEFloat(&bytes[k * 12 + 4], positions[k].y);
        StoreLEFloat(&bytes[k * 12 + 8], positions[k].z);
    }
    file.WriteArray(bytes.data(), int(bytes.size()));
}

namespace {

void WriteClipFrames(UChunkFile& file, const std::vector<uint16_t>& frames)
{
    std::vector<uint8_t> bytes(frames.size() * 2);
    for (size_t k = 0; k < frames.size(); ++k) StoreLE16(&bytes[k * 2], frames[k]);
    file.WriteArray(bytes.data(), int(bytes.size()));
}

// A width of 8 packs a quaternion into one 32-bit word and any other width into two, so ten keys
// take 40 or 80 bytes. `CheckClipDescription` has already limited the width to 8 or 16.
void WriteClipRotations(UChunkFile& file, const std::vector<QUAT>& rotations, uint32_t width)
{
    std::vector<uint8_t> bytes;
    for (const QUAT& q : rotations) {
        uint32_t words[2] = {0, 0};
        int count = 1;
        if (width == 8) {
            asAnimation::PackQuat8(q, words[0]);
        } else {
            asAnimation::PackQuat16(q, words);
            count = 2;
        }
        for (int w = 0; w < count; ++w) {
            const size_t at = bytes.size();
            bytes.resize(at + 4);
            StoreLE32(&bytes[at], words[w]);
        }
    }
    file.WriteArray(bytes.data(), int(bytes.size()));
}

}  // namespace

bool WriteClipFile(const char* name, const ClipDescription& clip)
{
    // The check runs before the path is made or the file opened, so a refused description leaves
    // nothing on disk.
    if (!name || !CheckClipDescription(clip).empty()) return false;
    FileObject::CreatePathRecursive(name, true);
    UChunkFile file(name, CFM_WRITE);
    if (!file.IsValid()) return false;
    bool ok = file.CreateChunk("header", 0);
    WriteClipHeader(file, clip);
    // The call stands left of `&&`, so the chunk is closed even after an earlier failure, while
    // `ok` still remembers that failure.
    ok = file.CloseChunk() && ok;
    for (const ClipNodeKeys& node : clip.nodes) {
        ok = file.CreateChunk("keyframes", 0) && ok;
        uint8_t id[4];
        StoreLE32(id, node.id);
        file.WriteArray(id, sizeof id);
        // The order within the chunk is fixed: node id, positions, rotations, position frames,
        // rotation frames. Both value arrays come before both frame arrays.
        WriteClipPositions(file, node.positions.data(), node.positions.size());
        WriteClipRotations(file, node.rotations, clip.rotation_width);
        WriteClipFrames(file, node.position_frames);
        WriteClipFrames(file, node.rotation_frames);
        ok = file.CloseChunk() && ok;
    }
    // A clip without steps gets no "step_events" chunk at all, not an empty one.
    if (!clip.steps.empty()) {
        ok = file.CreateChunk("step_events", 0) && ok;
        for (const ClipStepRecord& step : clip.steps) {
            uint8_t record[12];
            StoreLE32(record, step.bind_pin);
            StoreLE32(record + 4, step.step_type);
            StoreLEFloat(record + 8, step.time);
            file.WriteArray(record, sizeof record);
        }
        ok = file.CloseChunk() && ok;
    }
    // After any failed chunk call the file is closed the hard way and the result is false; only a
    // whole file reaches `CloseChunkFile`.
    if (!ok) {
        file.HardCloseFile();
        return false;
    }
    return file.CloseChunkFile();
}

std::string ClipEventFileName(const char* clipName)
{
    std::string name = clipName ? clipName : "";
    // The replacement needs three characters to work on: "walk.ani" becomes "walk.xml", while "ab"
    // gives an empty name, which `WriteClipEventFile` refuses.
    if (name.size() < 3) return {};
    name.replace(name.size() - 3, 3, "xml");
    return name;
}

bool WriteClipEventFile(const char* clipName, const std::vector<ClipEventDescription>& events)
{
    const std::string name = ClipEventFileName(clipName);
    if (name.empty()) return false;
    XMLClass document("animation_events");
    for (const ClipEventDescription& event : events) {
        // The element is filled first and then handed to the document; nothing in this function
        // deletes it.
        auto* element = new XMLElement("animation_event");
        for (const auto& [attribute, value] : event.attributes)
            element->InsertAttribute(new XMLAttribute(attribute.c_str(), value.c_str()));
        if (!event.sounds.empty()) {
            XMLElement* sound = element->InsertElement(new XMLElement("sound"));
            for (const std::string& path : event.sounds)
                sound->InsertElement(new XMLElement("resource"))->InsertAttribute(new XMLAttribute("path", path.c_str()));
        }
        document.InsertElement(element);
    }
    std::string text;
    document.Write(text, 0);
    FileObject::CreatePathRecursive(name.c_str(), true);
    FileObject out(name.c_str(), FOM_WRITE);
    if (!out.IsValid()) return false;
    // A short write counts as a failure. The result is kept until after `Close`, which runs either
    // way and must succeed too.
    const bool written = out.Write(text.data(), uint32_t(text.size())) == int(text.size());
    return out.Close() && written;
}

}  // namespace tvk
