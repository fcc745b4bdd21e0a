// TrackObjectRecord.cpp: the track object's level-file record, which holds its lines.
//
// After the transform object's record: the line count; per line its type, key point count, the
// key points (unique id, kind data, time, type, object id), colour, name, type again, id and
// object id; then, in sections a reader may find missing in older records, the path speeds, every
// key point's flags, the expression values and every line's editor flag. A script key point's
// kind data is its stored name, an array reserved for the editor (written empty) and its Lua
// source, which the reader registers under the key point's script name; a compiled chunk is
// refused. Every count is checked against the arrays present.
#include <string>
#include <vector>

#include "base/Log.h"
#include "files/ChunkFileValues.h"
#include "scene/TrackLine.h"
#include "scene/TrackObject.h"

namespace {

constexpr int kMatrixBytes = 64;
constexpr int kParamBytes = KeyPointParam::VALUE_BYTES;
// A line's arrays without its key points, and the fewest arrays of one key point.
constexpr int kLineArrays = 7;
constexpr int kKeyPointArrays = 4;

bool ReadU8(UChunkFile& file, uint8_t& value) { return file.GetNextArray(&value, 1); }
void WriteU8(UChunkFile& file, uint8_t value) { file.WriteArray(&value, 1); }

bool ReadText(UChunkFile& file, std::string& text)
{
    const int length = file.GetCurrentArrayLength();
    if (length < 0) return false;
    text.assign(size_t(length), '\0');
    if (length == 0) {
        file.SkipNextArray();
        return true;
    }
    if (!file.GetNextArray(text.data(), length)) return false;
    // A stored terminator is not part of the text.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return true;
}

void WriteText(UChunkFile& file, const std::string& text) { file.WriteArray(text.data(), int(text.size())); }

bool ReadFloats(UChunkFile& file, float* values, int count)
{
    std::vector<uint8_t> bytes(size_t(count) * 4);
    if (!file.GetNextArray(bytes.data(), int(bytes.size()))) return false;
    for (int i = 0; i < count; ++i) values[i] = tvk::LoadLEFloat(bytes.data() + i * 4);
    return true;
}

void WriteFloats(UChunkFile& file, const float* values, int count)
{
    std::vector<uint8_t> bytes(size_t(count) * 4);
    for (int i = 0; i < count; ++i) tvk::StoreLEFloat(bytes.data() + i * 4, values[i]);
    file.WriteArray(bytes.data(), int(bytes.size()));
}

// The arrays of the record's chunk: no count may ask for more.
int ArraysLeft(const UChunkFile& file)
{
    return file.IsArraysFinished() ? 0 : file.GetArraysCountInChunk();
}

}  // namespace

struct TrackObjectRecord {
    static bool ReadKeyData(UChunkFile& file, uint8_t line_type, KeyPointBase& key)
    {
        switch (line_type) {
        case TrackLine::TYPE_SCRIPT: {
            auto& script = static_cast<KeyPointScript&>(key);
            std::string name;
            std::string source;
            if (!ReadText(file, name)) return false;
            script.SetName(name.c_str());
            file.SkipNextArray();  // the editor's copy of the resource
            if (!ReadText(file, source)) return false;
            if (!source.empty() && !RegisterScriptSource(script.GetScriptName(), source))
                _LOG(0, 0, 0, "Track object: the code of script key point \"%s\" is not Lua source; not registered",
                     script.GetScriptName().c_str());
            return true;
        }
        case TrackLine::TYPE_PATH: {
            float m[16];
            if (!ReadFloats(file, m, 16)) return false;
            MATRIX4 matrix;
            for (int i = 0; i < 16; ++i) matrix.m[i / 4][i % 4] = m[i];
            static_cast<KeyPointPath&>(key).SetTransMatrix(matrix);
            return true;
        }
        case TrackLine::TYPE_PARAMETER: {
            float v[4];
            if (!ReadFloats(file, v, 4)) return false;
            *static_cast<KeyPointParam&>(key).GetValueColorPtr() = COLOR(v[0], v[1], v[2], v[3]);
            return true;
        }
        default: return true;
        }
    }

    static void WriteKeyData(UChunkFile& file, uint8_t line_type, KeyPointBase& key)
    {
        switch (line_type) {
        case TrackLine::TYPE_SCRIPT: {
            auto& script = static_cast<KeyPointScript&>(key);
            WriteText(file, script.GetName());
            file.WriteArray(nullptr, 0);
            WriteText(file, RegisteredScriptSource(script.GetScriptName()));
            break;
        }
        case TrackLine::TYPE_PATH: {
            const MATRIX4& matrix = static_cast<KeyPointPath&>(key).GetTransMatrix();
            WriteFloats(file, &matrix.m[0][0], 16);
            break;
        }
        case TrackLine::TYPE_PARAMETER: {
            const COLOR& c = static_cast<KeyPointParam&>(key).GetValueColor();
            const float v[4] = {c.r, c.g, c.b, c.a};
            WriteFloats(file, v, 4);
            break;
        }
        default: break;
        }
    }

    static bool ReadLine(UChunkFile& file, TrackObject& track, uint32_t first_fresh_id)
    {
        uint8_t type = 0;
        uint32_t count = 0;
        if (!ReadU8(file, type) || !tvk::ReadChunkU32(file, count)) return false;
        if (int64_t(count) * kKeyPointArrays > int64_t(ArraysLeft(file))) return false;
        auto* line = new TrackLine();
        line->SetType(type);
        track.m_lines.Add(line);
        for (uint32_t i = 0; i < count; ++i) {
            KeyPointBase* key = TrackLine::CreateKeyPoint(type);
            line->AddKeyPoint(key);
            key->SetOwner(&track);
            uint32_t uniq = 0;
            float time = 0.0f;
            uint8_t key_type = 0;
            uint32_t object_id = 0;
            if (!tvk::ReadChunkU32(file, uniq) || !ReadKeyData(file, type, *key) || !tvk::ReadChunkFloat(file, time) ||
                !ReadU8(file, key_type) || !tvk::ReadChunkU32(file, object_id))
                return false;
            if (uniq >= first_fresh_id) key->SetUniqID(uniq);
            key->SetTime(time);
            key->SetType(key_type);
            key->SetObjID(object_id);
        }
        uint32_t color = 0;
        std::string name;
        uint8_t type_again = 0;
        uint32_t id = 0;
        uint32_t object_id = 0;
        if (!tvk::ReadChunkU32(file, color) || !ReadText(file, name) || !ReadU8(file, type_again) ||
            !tvk::ReadChunkU32(file, id) || !tvk::ReadChunkU32(file, object_id))
            return false;
        line->GetDefaultColor(color);
        line->SetName(name.c_str());
        line->SetID(id);
        line->SetTrackObjID(object_id);
        return true;
    }

    // Sections 3 to 6: each may be missing from an older record.
    static void ReadLaterSections(UChunkFile& file, TrackObject& track)
    {
        for (TrackLine* line : track.m_lines) {
            if (!line->IsType(TrackLine::TYPE_PATH)) continue;
            for (KeyPointBase* key : line->GetKeyPoints()) {
                float in = 0.0f;
                float out = 0.0f;
                if (!tvk::ReadChunkFloat(file, in) || !tvk::ReadChunkFloat(file, out)) return;
                static_cast<KeyPointPath*>(key)->SetSpeedIn(in);
                static_cast<KeyPointPath*>(key)->SetSpeedOut(out);
            }
        }
        for (TrackLine* line : track.m_lines) {
            for (KeyPointBase* key : line->GetKeyPoints()) {
                uint8_t flags = 0;
                if (!ReadU8(file, flags)) return;
                key->SetFlags(flags);
            }
        }
        for (TrackLine* line : track.m_lines) {
            if (!line->IsType(TrackLine::TYPE_EXPRESSION)) continue;
            for (KeyPointBase* key : line->GetKeyPoints()) {
                float value = 0.0f;
                if (!tvk::ReadChunkFloat(file, value)) return;
                static_cast<KeyPointExpression*>(key)->SetValue(value);
            }
        }
        for (TrackLine* line : track.m_lines) {
            uint8_t flag = 0;
            if (!ReadU8(file, flag)) return;
            line->SetEditorFlag(flag != 0);
        }
    }
};

int TrackObject::LoadPhase1(UChunkFile* file, uint32_t version)
{
    if (const int result = TransformObject::LoadPhase1(file, version); result != 0) return result;
    DeleteFunctions();
    DeleteTrackLines();
    const uint32_t first_fresh_id = KeyPointBase::GetLastUniqID();
    uint32_t count = 0;
    bool ok = tvk::ReadChunkU32(*file, count) && int64_t(count) * kLineArrays <= int64_t(ArraysLeft(*file));
    for (uint32_t i = 0; ok && i < count; ++i) ok = TrackObjectRecord::ReadLine(*file, *this, first_fresh_id);
    if (!ok) {
        _LOG(0, 0, 0, "Track object record in '%s' refused: its lines do not read whole", file->GetFilename());
        DeleteTrackLines();
        return -1;
    }
    TrackObjectRecord::ReadLaterSections(*file, *this);
    return 0;
}

int TrackObject::Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options)
{
    TransformObject::Save(file, version, options);
    if (!file) return 0;
    tvk::WriteChunkU32(*file, uint32_t(m_lines.GetCount()));
    for (TrackLine* line : m_lines) {
        WriteU8(*file, line->GetType());
        tvk::WriteChunkU32(*file, uint32_t(line->GetKeyPoints().GetCount()));
        for (KeyPointBase* key : line->GetKeyPoints()) {
            tvk::WriteChunkU32(*file, key->GetUniqID());
            TrackObjectRecord::WriteKeyData(*file, line->GetType(), *key);
            tvk::WriteChunkFloat(*file, key->GetTime());
            WriteU8(*file, key->GetType());
            tvk::WriteChunkU32(*file, key->GetObjID());
        }
        tvk::WriteChunkU32(*file, line->SetDefaultColor());
        WriteText(*file, line->GetName());
        WriteU8(*file, line->GetType());
        tvk::WriteChunkU32(*file, line->GetID());
        tvk::WriteChunkU32(*file, line->GetTrackObjID());
    }
    for (TrackLine* line : m_lines) {
        if (!line->IsType(TrackLine::TYPE_PATH)) continue;
        for (KeyPointBase* key : line->GetKeyPoints()) {
            tvk::WriteChunkFloat(*file, static_cast<KeyPointPath*>(key)->GetEditSpeedIn());
            tvk::WriteChunkFloat(*file, static_cast<KeyPointPath*>(key)->GetEditSpeedOut());
        }
    }
    for (TrackLine* line : m_lines)
        for (KeyPointBase* key : line->GetKeyPoints()) WriteU8(*file, key->GetFlags());
    for (TrackLine* line : m_lines) {
        if (!line->IsType(TrackLine::TYPE_EXPRESSION)) continue;
        for (KeyPointBase* key : line->GetKeyPoints())
            tvk::WriteChunkFloat(*file, static_cast<KeyPointExpression*>(key)->GetValue());
    }
    for (TrackLine* line : m_lines) WriteU8(*file, line->GetEditorFlag() ? 1 : 0);
    return 0;
}
