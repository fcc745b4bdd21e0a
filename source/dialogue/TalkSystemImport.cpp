// The phoneme import of TalkSystem: a lip-sync analysis's timing text becomes key points of the
// two phoneme tracks.
#include <cstring>

#include <strings.h>

#include "files/FileObject.h"
#include "files/ReadWholeFile.h"
#include "scene/TrackKeyPoints.h"
#include "dialogue/TalkSystem.h"

namespace {

// The label of a silence in the analysis.
constexpr const char* kSilence = "X";

WORD_INFO* NewSilence(const tvk::PhonemeRecord& record)
{
    auto* silence = new WORD_INFO;
    silence->start = record.start;
    silence->end = record.end;
    return silence;
}

}  // namespace

// Replaces the contents of both phoneme tracks with the file's phonemes. The tracks are cleared
// before the file is opened, so a file that can't be opened returns false and leaves both empty.
bool TalkSystem::ImportPhonemes(const char* file, SimpleListDynamic<WORD_INFO*, 4, 0>* words,
                                SimpleListDynamic<WORD_INFO*, 4, 0>* silences)
{
    for (Track& track : m_phoneme_tracks) track.RemoveAllKeyPoints();
    FileObject input(file, FOM_READ);
    if (!input.IsValid()) return false;
    const std::vector<uint8_t> bytes = tvk::ReadWholeFile(input);
    tvk::PhonemeText text;
    // A false result here doesn't stop the import: whatever records the parser delivered still
    // become key points, and the caller learns of it only from the return value.
    const bool whole = tvk::ParsePhonemeText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), text);
    int next = 0;
    for (const tvk::PhonemeRecord& record : text.phonemes) {
        const char* target = tvk::TalkPhonemeMorphTarget(record.label);
        if (!target) {
            // A label without a morph target makes no key point; it is reported only if it is the
            // silence label and the caller passed a list.
            if (silences && strcasecmp(record.label, kSilence) == 0) silences->Add(NewSilence(record));
            continue;
        }
        auto* key = new MorphKeyPoint;
        key->SetMorphTarget(target);
        key->SetReferenceMesh(tvk::kTalkHeadMesh);
        key->SetStartTime(record.start);
        for (const TIME_POINT& point : record.curve) key->AddTimePoint(point);
        m_phoneme_tracks[next].AddKeyPoint(key);
        // Successive key points alternate between the two tracks. Skipped records don't flip the
        // index: target, silence, target, target go to tracks 0, none, 1, 0.
        next ^= 1;
    }
    if (words)
        for (const WORD_INFO& word : text.words) words->Add(new WORD_INFO(word));
    return whole;
}
