// AnimationClipWriter.h: the writer of animation clip files (".ani", the format asAnimation reads)
// and of their XML event files, for the tools that author clips, the editor's export and tests.
//
// A clip is described node by node with its keys as frame numbers and values (rotations as unit
// quaternions, packed in the clip's rotation width when written), plus the step records of the
// "step_events" chunk. `CheckClipDescription` says what the reader would refuse (a frame rate of
// 0, a frame count outside 1..65536, a rotation width other than 8 or 16, a node without position
// or rotation keys, frame and value counts that differ, frames that do not start at 0, do not
// ascend strictly, or, for two or more keys, do not end at the last frame); `WriteClipFile` writes
// nothing for such a description.
//
// The event file is the clip's name with its last three characters replaced by "xml": a root
// element "animation_events" holding one "animation_event" element per event, its attributes in
// the order given, a sound event's sound files as the nested "sound" element of "resource"
// elements.
//
// Files are written beside their name and take its place only when whole (the file layer's
// replacing write); the result says whether they did. Names resolve like every engine write (the
// user root).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

class UChunkFile;

namespace tvk {

struct ClipNodeKeys {
    uint32_t id = 0;  // CRC-32 of the node's name
    std::vector<uint16_t> position_frames;
    std::vector<VECTOR3> positions;
    std::vector<uint16_t> rotation_frames;
    std::vector<QUAT> rotations;
};

struct ClipStepRecord {
    uint32_t bind_pin = 0;   // CRC-32 of the pin's node name
    uint32_t step_type = 0;  // CRC-32 of the step type's name
    float time = 0.0f;
};

struct ClipDescription {
    uint32_t header_value = 0;
    uint32_t rotation_width = 16;
    uint32_t fps = 30;
    uint32_t frame_count = 1;
    bool with_scale = false;
    float scale = 1.0f;
    std::vector<ClipNodeKeys> nodes;
    std::vector<ClipStepRecord> steps;
};

struct ClipEventDescription {
    // (name, value) in writing order; "event_type" and "time" among them as the author gives them.
    std::vector<std::pair<std::string, std::string>> attributes;
    // A sound event's sound files.
    std::vector<std::string> sounds;
};

// Why the reader would refuse the clip; empty when it would read it.
std::string CheckClipDescription(const ClipDescription& clip);

// The "header" chunk's arrays: the header record, then the scale when asked for.
void WriteClipHeader(UChunkFile& file, const ClipDescription& clip);
// The position array of a "keyframes" chunk (three floats a key).
void WriteClipPositions(UChunkFile& file, const VECTOR3* positions, size_t count);

bool WriteClipFile(const char* name, const ClipDescription& clip);
// The event file's name of a clip; empty for a name shorter than three characters.
std::string ClipEventFileName(const char* clipName);
bool WriteClipEventFile(const char* clipName, const std::vector<ClipEventDescription>& events);

}  // namespace tvk
