// SceneDescription.cpp: the spline and track-object statements of level descriptions.
#include "scene/SceneDescription.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "objects/ObjectTypes.h"
#include "scene/EvalFunction.h"
#include "scene/KeyPointBase.h"
#include "scene/Spline.h"
#include "scene/SplinePoints.h"
#include "scene/TrackLine.h"
#include "scene/TrackObject.h"

namespace tvk {

namespace {

using Words = std::vector<std::string>;

// Accepts plain decimal only. The first-digit test refuses what strtoull would take, a sign or
// leading blanks, so "-1" cannot wrap round to a huge value. errno is cleared beforehand because
// strtoull sets it on overflow but never resets it. "12x" fails on the leftover character and
// "4294967296" on the 32-bit limit; value is left untouched on failure.
bool ParseU32(const std::string& word, uint32_t& value)
{
    if (word.empty() || word[0] < '0' || word[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(word.c_str(), &end, 10);
    if (errno || *end || parsed > 0xFFFFFFFFull) return false;
    value = uint32_t(parsed);
    return true;
}

// The size test comes before any word is read, so callers may pass a first that lies too near the
// end and simply get false. When a later word is bad, out already holds the numbers before it.
bool ParseFloats(const Words& words, size_t first, size_t count, float* out)
{
    if (first + count > words.size()) return false;
    for (size_t i = 0; i < count; ++i)
        if (!ParseDescriptionNumber(words[first + i], out[i])) return false;
    return true;
}

// A line type by number or by name.
bool ParseLineType(const std::string& word, uint8_t& type)
{
    static const struct {
        const char* name;
        uint8_t type;
    } kNames[] = {{"script", TrackLine::TYPE_SCRIPT},       {"object", TrackLine::TYPE_OBJECT},
                  {"path", TrackLine::TYPE_PATH},           {"parameter", TrackLine::TYPE_PARAMETER},
                  {"camera", TrackLine::TYPE_CAMERA_SWITCH}, {"material", TrackLine::TYPE_MATERIAL},
                  {"expression", TrackLine::TYPE_EXPRESSION}};
    for (const auto& entry : kNames)
        if (word == entry.name) {
            type = entry.type;
            return true;
        }
    // A number counts only when the table holds it. The comparison is made at 32 bits, so a type
    // plus 256 is refused instead of being cut down to a valid one.
    uint32_t number = 0;
    if (!ParseU32(word, number)) return false;
    for (const auto& entry : kNames)
        if (number == entry.type) {
            type = entry.type;
            return true;
        }
    return false;
}

// An interpolation by its index or by its name in the table.
bool ParseFunction(const std::string& word, uint8_t& function)
{
    // The position in the table is the stored value, so reordering EvalFunctionsList changes what
    // a numeric interpolation means. Names are tried first.
    for (int i = 0; i < EvalFunction::FUNCTION_COUNT; ++i)
        if (word == EvalFunctionsList[i].name) {
            function = uint8_t(i);
            return true;
        }
    uint32_t number = 0;
    if (!ParseU32(word, number) || number >= uint32_t(EvalFunction::FUNCTION_COUNT)) return false;
    function = uint8_t(number);
    return true;
}

// Reads the statements of one object in order. The only state carried from one statement to the
// next is the open line and the line number for messages, so a reader serves a single object and
// Finish must follow the last Apply.
class StatementReader {
public:
    StatementReader(BaseObject& object, std::string& error) : m_object(object), m_error(error) {}

    // Dispatches on the first word, which must exist: w[0] is read without a test for an empty
    // statement.
    bool Apply(const ObjectStatementSource& statement)
    {
        m_line = statement.line;
        const Words& w = statement.words;
        const std::string& keyword = w[0];
        if (keyword == "points") return Points(w);
        if (keyword == "handles") return Handles(w);
        if (keyword == "segment") return Segment(w);
        if (keyword == "line") return Line(w);
        if (keyword == "key") return Key(w, statement.text);
        if (keyword == "endline") return EndLine(w);
        return Fail("unknown statement '" + keyword + "' inside an object");
    }

    // The message carries the number of the last statement applied, since nothing has moved m_line
    // since then.
    bool Finish()
    {
        if (m_open_line) return Fail("line without endline");
        return true;
    }

private:
    // Returns false so that a handler can report and leave in one return statement.
    bool Fail(const std::string& what)
    {
        m_error = "line " + std::to_string(m_line) + ": " + what;
        return false;
    }
    bool NotTaken(const char* keyword)
    {
        return Fail(std::string(keyword) + " is not taken by class '" + m_object.getObjTypeName() + "'");
    }

    // Replaces the spline's list instead of extending it, so a second points statement discards
    // the ids of the first. The ids are only checked as numbers; whether such objects exist is not
    // tested. Id 0 is refused.
    bool Points(const Words& w)
    {
        auto* spline = dynamic_cast<Spline*>(&m_object);
        if (!spline) return NotTaken("points");
        if (w.size() < 2) return Fail("points takes object ids");
        SimpleListDynamic<uint32_t, 4, 0>& ids = spline->GetPointIds();
        ids.Clear();
        for (size_t i = 1; i < w.size(); ++i) {
            uint32_t id = 0;
            if (!ParseU32(w[i], id) || id == 0) return Fail("bad point id '" + w[i] + "'");
            ids.Add(id);
        }
        return true;
    }

    bool Handles(const Words& w)
    {
        auto* point = dynamic_cast<spControlPoint*>(&m_object);
        if (!point) return NotTaken("handles");
        float v[6];
        // Seven words are the keyword and its six numbers; the size is tested for equality so that
        // surplus words fail too.
        if (w.size() != 7 || !ParseFloats(w, 1, 6, v)) return Fail("handles takes six numbers");
        point->SetHandles(VECTOR3(v[0], v[1], v[2]), VECTOR3(v[3], v[4], v[5]));
        return true;
    }

    bool Segment(const Words& w)
    {
        auto* point = dynamic_cast<spChildPoint*>(&m_object);
        if (!point) return NotTaken("segment");
        uint32_t index = 0;
        float parameter = 0.0f;
        // The setter takes a signed index, so anything above the largest int32_t is refused before
        // the cast.
        if (w.size() != 3 || !ParseU32(w[1], index) || index > 0x7FFFFFFFu || !ParseDescriptionNumber(w[2], parameter))
            return Fail("segment takes an index and a parameter");
        point->SetSegmentIndex(int32_t(index));
        point->SetSegmentParameter(parameter);
        return true;
    }

    // Builds the line completely before the track sees it: until release the unique_ptr owns it,
    // and any early return frees it and leaves the track unchanged.
    bool Line(const Words& w)
    {
        auto* track = dynamic_cast<TrackObject*>(&m_object);
        if (!track) return NotTaken("line");
        if (m_open_line) return Fail("line inside a line (endline missing)");
        uint8_t type = 0;
        if (w.size() < 2 || !ParseLineType(w[1], type)) return Fail("line takes a line type");
        auto line = std::make_unique<TrackLine>();
        line->SetType(type);
        // The id is the number of lines already there, so the first line gets 0 and the next 1. It
        // has to be read before AddTrackLine raises the count.
        line->SetID(uint32_t(track->GetTrackLines().GetCount()));
        // Options come in pairs of word and value: in "line path object 12 name N" i stands at 2
        // and then at 4. A bad object id falls through to the "unexpected" message.
        for (size_t i = 2; i < w.size(); i += 2) {
            if (i + 1 >= w.size()) return Fail("'" + w[i] + "' takes a value");
            uint32_t id = 0;
            if (w[i] == "object" && ParseU32(w[i + 1], id)) line->SetTrackObjID(id);
            else if (w[i] == "name") line->SetName(w[i + 1].c_str());
            else return Fail("unexpected '" + w[i] + "' in a line");
        }
        // The raw pointer is kept before release empties the unique_ptr; later key statements add
        // to the line through it.
        m_open_line = line.get();
        track->AddTrackLine(line.release());
        return true;
    }

    // Adds one key point to the open line. The key belongs to the unique_ptr until every field has
    // been accepted, so a faulty statement adds no half-filled key.
    bool Key(const Words& w, const std::string& text)
    {
        if (!m_open_line) return Fail("key outside a line");
        float time = 0.0f;
        if (w.size() < 2 || !ParseDescriptionNumber(w[1], time) || time < 0.0f) return Fail("key takes a time");
        const uint8_t line_type = m_open_line->GetType();
        // The line's type decides which key class is created. The static_casts below rely on this,
        // which is why each type-specific field also tests line_type.
        std::unique_ptr<KeyPointBase> key(TrackLine::CreateKeyPoint(line_type));
        key->SetTime(time);
        // The cast holds because m_open_line is set only after Line has found the object to be a
        // TrackObject.
        key->SetOwner(static_cast<TrackObject*>(&m_object));
        // Each branch moves i past its own words: 2 for a single value, 3 for speed, 17 for
        // matrix.
        for (size_t i = 2; i < w.size();) {
            const std::string& field = w[i];
            uint32_t number = 0;
            // The name must be the last word of the statement, as in "key 0 script N", where i is
            // 2 and the size 4.
            if (field == "script" && i + 2 == w.size() && line_type == TrackLine::TYPE_SCRIPT) {
                auto& script = static_cast<KeyPointScript&>(*key);
                script.SetName(w[i + 1].c_str());
                // The source is registered under the name the key itself reports, so SetName has
                // to come first.
                if (!RegisterScriptSource(script.GetScriptName(), text))
                    return Fail("the script of key point \"" + w[i + 1] + "\" cannot be registered");
                i += 2;
            } else if (field == "object" && i + 1 < w.size() && ParseU32(w[i + 1], number)) {
                key->SetObjID(number);
                i += 2;
            } else if (field == "type" && i + 1 < w.size()) {
                uint8_t function = 0;
                if (!ParseFunction(w[i + 1], function)) return Fail("unknown interpolation '" + w[i + 1] + "'");
                key->SetType(function);
                i += 2;
            } else if (field == "flags" && i + 1 < w.size() && ParseU32(w[i + 1], number) && number <= 0xFF) {
                key->SetFlags(uint8_t(number));
                i += 2;
            } else if (field == "matrix" && line_type == TrackLine::TYPE_PATH) {
                float m[16];
                if (!ParseFloats(w, i + 1, 16, m)) return Fail("matrix takes 16 numbers");
                MATRIX4 matrix;
                // The numbers fill the matrix row by row: k = 6 lands in m[1][2].
                for (int k = 0; k < 16; ++k) matrix.m[k / 4][k % 4] = m[k];
                static_cast<KeyPointPath&>(*key).SetTransMatrix(matrix);
                i += 17;
            } else if (field == "speed" && line_type == TrackLine::TYPE_PATH) {
                float speeds[2];
                if (!ParseFloats(w, i + 1, 2, speeds)) return Fail("speed takes two numbers");
                static_cast<KeyPointPath&>(*key).SetSpeedIn(speeds[0]);
                static_cast<KeyPointPath&>(*key).SetSpeedOut(speeds[1]);
                i += 3;
            } else if (field == "value" && line_type == TrackLine::TYPE_PARAMETER) {
                float value = 0.0f;
                if (!ParseFloats(w, i + 1, 1, &value)) return Fail("value takes a number");
                static_cast<KeyPointParam&>(*key).SetValueFloat(value);
                i += 2;
            } else {
                return Fail("unexpected '" + field + "' in a key of a line of type " + std::to_string(line_type));
            }
        }
        // Catches both a script key without the script field and one whose name is empty.
        if (line_type == TrackLine::TYPE_SCRIPT && static_cast<KeyPointScript&>(*key).GetName()[0] == '\0')
            return Fail("a script key point takes script \"NAME\"");
        m_open_line->AddKeyPoint(key.release());
        return true;
    }

    // Only forgets the pointer; the line has belonged to the track since Line added it.
    bool EndLine(const Words& w)
    {
        if (w.size() != 1) return Fail("endline takes nothing");
        if (!m_open_line) return Fail("endline without a line");
        m_open_line = nullptr;
        return true;
    }

    BaseObject& m_object;
    std::string& m_error;
    int m_line = 0;
    // Null outside a line. It does not own the line.
    TrackLine* m_open_line = nullptr;
};

}  // namespace

// Stops at the first statement that fails; what earlier statements set on the object stays set.
bool ApplySceneStatements(BaseObject& object, const std::vector<ObjectStatementSource>& statements, std::string& error)
{
    StatementReader reader(object, error);
    for (const ObjectStatementSource& statement : statements)
        if (!reader.Apply(statement)) return false;
    return reader.Finish();
}

// The list has to agree with the keywords Apply compares: one named only here would end as an
// unknown statement.
void InstallSceneDescriptionStatements()
{
    SetObjectStatements({"points", "handles", "segment", "line", "key", "endline"}, &ApplySceneStatements);
}

}  // namespace tvk
