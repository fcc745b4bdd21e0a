// The talk file and track file readers and writers of TalkSystem, and its voice archives.
#include <cctype>
#include <cstdio>
#include <cstring>

#include <strings.h>

#include "base/Log.h"
#include "files/DefFileObject.h"
#include "files/FileObject.h"
#include "files/SoundManager.h"
#include "files/UChunkFile.h"
#include "foundation/CRC32.h"
#include "foundation/MTL.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundLock.h"
#include "dialogue/TalkSeam.h"
#include "dialogue/TalkSystem.h"

namespace {

constexpr const char* kSection = "TalkSystem";
// Command names are compared without regard to case when read, and written by Save in this
// spelling.
constexpr const char* kPhonemeTrack = "PhonemeTrack";
constexpr const char* kExpressionTrack = "ExpressionTrack";
constexpr const char* kGestureTrack = "GestureTrack";
constexpr const char* kAudioTrack = "AudioTrack";
constexpr const char* kExpression = "Expression";
constexpr const char* kAudioLength = "AudioLength";
constexpr const char* kVoicesFolder = "voices";
constexpr const char* kArchiveExtension = ".fs";
constexpr const char* kEnglishFolder = "\\eng\\";
// A voice path containing this text anywhere keeps its English folder in every language.
constexpr const char* kKeepsEnglish = "aliens";
// Archive names keep this many characters of the voice folder.
constexpr size_t kArchiveFolderLength = 8;
// Voices are level sounds in the "Dialog" category.
constexpr uint32_t kVoiceLifetime = Sound::LIFETIME_LEVEL;
constexpr uint32_t kDialogCategory = 512;
// Length of "\eng\" with both separators; a language folder of any other length is not
// substituted.
constexpr size_t kLanguageFolderLength = 5;

std::string Lower(const char* text)
{
    std::string out(text ? text : "");
    // The cast to uint8_t matters: std::tolower is undefined for negative values, which a signed
    // char gives for bytes above 127.
    for (char& c : out) c = char(std::tolower(uint8_t(c)));
    return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether this thread may not open files now (game mode, and no exemption).
bool FileOpeningForbidden()
{
    // Outside game mode, or while an exemption is counted, any thread may open files. In game mode
    // only the allowed thread may, and an id of 0 allows none.
    if (!FileObject::s_game_mode || FileObject::s_exemptions != 0) return false;
    const uint32_t allowed = FileObject::s_allowed_thread_id;
    return allowed == 0 || allowed != MTL::GetCurrentThreadId();
}

}  // namespace

// Maps "Data\Voices\Crypt_Level\a.qts" to "data\voices\crypt_le.fs": the path is lower-cased, the
// folder after "voices" cut to 8 characters, and the rest dropped. An empty result means no
// archive belongs to the path.
std::string TalkSystem::VoiceArchiveOf(const char* path)
{
    const std::string lower = Lower(path);
    const size_t voices = lower.find(kVoicesFolder);
    if (voices == std::string::npos) return {};
    size_t at = voices + std::strlen(kVoicesFolder);
    // Only the first "voices" in the path is looked at, and a separator must follow it directly,
    // so "voices2\a\b.qts" has no archive.
    if (at >= lower.size() || !IsSeparator(lower[at])) return {};
    const size_t folder = ++at;
    while (at < lower.size() && !IsSeparator(lower[at])) {
        if (lower[at] == '.') return {};  // a file directly in "voices"
        ++at;
    }
    // Rejects a path that ends inside the folder name, and an empty folder name between two
    // separators.
    if (at == lower.size() || at == folder) return {};
    return lower.substr(0, folder + std::min(at - folder, kArchiveFolderLength)) + kArchiveExtension;
}

// Mounts an archive only if it is not open yet, so it can be called before every read.
void TalkSystem::LoadFileLibrary(const char* path)
{
    const std::string archive = VoiceArchiveOf(path);
    if (!archive.empty() && !FileObject::FileLibraryOpened(archive.c_str()))
        FileObject::AddFileLibrary(archive.c_str(), 0);
}

// With the language folder "\ger\", "Sound\ENG\a.wav" becomes "sound\ger\a.wav". Only the first
// "\eng\" is replaced, and a path without one comes back merely lower-cased.
std::string TalkSystem::LanguageVoicePath(const char* name)
{
    std::string path = Lower(name);
    const char* language = tvk::TalkSeam::LanguageDir();
    if (path.find(kKeepsEnglish) != std::string::npos || std::strlen(language) != kLanguageFolderLength) return path;
    const size_t english = path.find(kEnglishFolder);
    if (english != std::string::npos) path.replace(english, kLanguageFolderLength, language);
    return path;
}

// ---- Clearing -----------------------------------------------------------------------------------

void TalkSystem::NewTrack(uint32_t mask)
{
    for (uint32_t bit : {MASK_PHONEME, MASK_EXPRESSION, MASK_GESTURE}) {
        if (!(mask & bit)) continue;
        int count = 0;
        Track* tracks = GroupTracks(bit, count);
        for (int i = 0; i < count; ++i) {
            tracks[i].RemoveAllKeyPoints();
            tracks[i].SetAnimableObject(nullptr);
        }
        // The name goes with the key points, so Save writes no command for an emptied group.
        GroupFile(bit)->clear();
    }
    if (mask & MASK_AUDIO) {
        // The sound is released by name, so this must happen before the name is cleared.
        if (!m_audio_file.empty())
            if (SoundController* sounds = SoundController::GetInstance()) sounds->ForceReleaseSound(m_audio_file.c_str());
        m_audio_file.clear();
        DeleteVoice();
    }
}

void TalkSystem::New()
{
    NewTrack(MASK_ALL);
    // Without a file name AdvanceTime no longer ends the talk by its length.
    m_talk_file.clear();
    m_playing = false;
    m_expression_index = -1;
    m_expression_weight = 0.0f;
    // A reused talk must not keep the last talk's length in a talk file that gives none.
    m_language_audio_length = 0.0f;
    m_2d_voice = false;
}

// ---- Reading ------------------------------------------------------------------------------------

bool TalkSystem::Load(const char* path) { return LoadWithAudio(path, s_load_audio); }

bool TalkSystem::LoadWithAudio(const char* path, bool loadAudio)
{
    // Every way out leaves the talk ready: a dialogue waits for that, whatever the outcome.
    if (!path || !*path) {
        m_file_exists = false;
        m_ready = true;
        return false;
    }
    if (FileOpeningForbidden()) {
        _LOG(0, 0, 0, "File opening is forbidden in game mode : file = %s", path);
        m_file_exists = false;
        m_ready = true;
        return false;
    }
    // The talk file itself may lie in the voice archive, so the archive is mounted before the file
    // is opened.
    LoadFileLibrary(path);
    // The name is only written when it changes: the main thread reads it while a task loads.
    if (m_talk_file != path) {
        m_talk_file = path;
        m_talk_file_key = CalcStringCRC32(path);
    }
    DefFileObject file(path, false);
    if (!file.IsValid()) {
        m_file_exists = false;
        m_ready = true;
        return false;
    }
    // Resets the fields one by one instead of calling New, which would also clear the file name
    // stored just above.
    NewTrack(MASK_ALL);
    m_playing = false;
    m_expression_index = -1;
    m_expression_weight = 0.0f;
    m_language_audio_length = 0.0f;
    m_2d_voice = false;
    const bool read = ReadTalkFile(file, loadAudio);
    if (!read) {
        // A damaged file: nothing of it stays.
        NewTrack(MASK_ALL);
        m_expression_index = -1;
        m_expression_weight = 0.0f;
        m_language_audio_length = 0.0f;
    }
    // Set even when reading failed, so callers can tell a damaged file from a missing one. m_ready
    // is written last: a main thread that sees it true also sees the finished result.
    m_file_exists = true;
    m_ready = true;
    return read;
}

bool TalkSystem::ReadTalkFile(DefFileObject& file, bool loadAudio)
{
    // A file without the section is a valid but empty talk, not a damaged one.
    if (!file.OpenSection(kSection)) return true;
    char lengthCommand[32];
    const char* language = tvk::TalkSeam::LanguageDir();
    // Skips the folder's leading separator and takes three letters, so "\ger\" looks for
    // "gerAudioLength". Lengths given for other languages match no command and are ignored.
    std::snprintf(lengthCommand, sizeof lengthCommand, "%.3s%s", language[0] ? language + 1 : language, kAudioLength);
    struct TrackCommand {
        const char* name;
        uint32_t mask;
    };
    constexpr TrackCommand kTracks[] = {
        {kPhonemeTrack, MASK_PHONEME}, {kExpressionTrack, MASK_EXPRESSION}, {kGestureTrack, MASK_GESTURE}};
    // Commands take effect in file order. A second command for the same group replaces the first,
    // because LoadTracks clears the group before reading.
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        bool handled = false;
        for (const TrackCommand& track : kTracks) {
            if (strcasecmp(command, track.name) != 0) continue;
            handled = true;
            char name[PATH_SIZE];
            // Returning false abandons the whole talk, and LoadWithAudio then clears what earlier
            // commands loaded. A track file that is simply missing does not count as a failure.
            if (!file.GetCommandParam(DFO_STRING, 0, name) || !LoadTracks(name, track.mask, loadAudio)) return false;
        }
        if (handled) continue;
        if (strcasecmp(command, kAudioTrack) == 0) {
            char name[PATH_SIZE];
            if (!file.GetCommandParam(DFO_STRING, 0, name)) return false;
            SoundManager::ModifyPlatformExtension(name);
            if (!LoadTracks(name, MASK_AUDIO, loadAudio)) return false;
        } else if (strcasecmp(command, kExpression) == 0) {
            char expression[64];
            const int index = file.GetCommandParam(DFO_STRING, 0, expression) ? tvk::FindTalkExpression(expression) : -1;
            // An unknown expression name leaves the index as it was, while the weight is still
            // read below.
            if (index >= 0) m_expression_index = index;
            file.GetCommandParam(DFO_FLOAT, 1, m_expression_weight);
        } else if (strcasecmp(command, lengthCommand) == 0) {
            file.GetCommandParam(DFO_FLOAT, 0, m_language_audio_length);
        }
    }
    return true;
}

bool TalkSystem::LoadTrack(const char* file, uint32_t mask) { return LoadTracks(file, mask, s_load_audio); }

bool TalkSystem::LoadTracks(const char* file, uint32_t mask, bool loadAudio)
{
    // Clears first, so the groups in the mask are empty even when the name is then refused. The
    // longest accepted name has 259 characters, leaving room for the terminator.
    NewTrack(mask);
    if (!file || std::strlen(file) >= PATH_SIZE) return false;
    LoadFileLibrary(file);
    for (uint32_t bit : {MASK_PHONEME, MASK_EXPRESSION, MASK_GESTURE}) {
        if (!(mask & bit)) continue;
        if (!LoadGroup(file, bit)) {
            // One unreadable group empties all track groups in the mask. The voice is left out
            // because it was cleared above and is loaded only after the groups succeed.
            NewTrack(mask & ~MASK_AUDIO);
            return false;
        }
    }
    // The voice's outcome is not part of the result: a talk whose voice fails to load counts as
    // loaded and plays silently.
    if ((mask & MASK_AUDIO) && loadAudio) LoadVoice(file);
    return true;
}

bool TalkSystem::LoadGroup(const char* file, uint32_t bit)
{
    // A group whose file is missing stays empty; a file that is there must read whole.
    if (!FileObject::FileExists(file, 0xFFFFFFFFu, 0xFFFFFFFFu)) return true;
    UChunkFile chunks(file, CFM_READ);
    if (!chunks.IsValid()) return false;
    int count = 0;
    Track* tracks = GroupTracks(bit, count);
    // The group decides how many chunks must be present: 2 for phonemes, 3 for expressions, 2 for
    // gestures. The file name is recorded only after the last one has been read.
    for (int i = 0; i < count; ++i)
        if (!tracks[i].Load(&chunks, i)) return false;
    *GroupFile(bit) = file;
    return true;
}

void TalkSystem::LoadVoice(const char* name)
{
    const std::string path = LanguageVoicePath(name);
    // Held across the load, so that no deletion of the level's sounds comes between the handle's
    // making and its holder.
    const tvk::SoundGuard hold;
    SoundController* sounds = SoundController::GetInstance();
    Sound* voice = sounds ? sounds->LoadSound(path.c_str(), kVoiceLifetime, kDialogCategory) : nullptr;
    m_voice = voice;
    // Gives the sound the address of m_voice so that it can null the pointer when it is deleted
    // from elsewhere; DeleteVoice depends on this.
    if (voice) voice->SetHolder(&m_voice);
    // Stores the converted path, not the name from the talk file, because ForceReleaseSound is
    // later called with it. It is kept even if the sound did not load, so Save still writes the
    // command.
    m_audio_file = path;
}

// ---- Writing ------------------------------------------------------------------------------------

bool TalkSystem::SaveTrack(const char* file, uint32_t mask)
{
    if (!file || !*file) return false;
    bool ok = true;
    for (uint32_t bit : {MASK_PHONEME, MASK_EXPRESSION, MASK_GESTURE}) {
        if (!(mask & bit)) continue;
        FileObject::CreatePathRecursive(file, true);
        UChunkFile chunks(file, CFM_WRITE);
        int count = 0;
        Track* tracks = GroupTracks(bit, count);
        bool written = chunks.IsValid();
        for (int i = 0; written && i < count; ++i) written = tracks[i].Save(&chunks, i);
        // The file is closed normally only if every track was written; after a failure it goes
        // through HardCloseFile instead.
        if (written)
            written = chunks.CloseChunkFile();
        else
            chunks.HardCloseFile();
        ok = ok && written;
        // The argument may point into the group's own string, as GetPhonemeFile returns it, so the
        // text is copied before that string is assigned.
        const std::string name = file;
        *GroupFile(bit) = name;
    }
    return ok;
}

bool TalkSystem::Save(const char* path)
{
    if (!path || !*path) return false;
    FileObject::CreatePathRecursive(path, true);
    DefFileObject file(path, true);
    if (!file.IsValid()) return false;
    // Removes the old section, so commands for groups that are now empty do not survive from an
    // earlier save.
    file.DeleteSection(kSection);
    bool ok = file.CreateSection(kSection);
    struct TrackCommand {
        const char* name;
        uint32_t mask;
    };
    constexpr TrackCommand kTracks[] = {
        {kExpressionTrack, MASK_EXPRESSION}, {kGestureTrack, MASK_GESTURE}, {kPhonemeTrack, MASK_PHONEME}};
    for (const TrackCommand& track : kTracks) {
        // A copy, because SaveTrack assigns to the same group string while it is still using the
        // name passed in.
        const std::string name = *GroupFile(track.mask);
        if (name.empty()) continue;
        // The call stands before "&& ok", so later groups are still written after one fails and
        // the failure is kept in the result.
        ok = SaveTrack(name.c_str(), track.mask) && ok;
        ok = file.CreateCommandParam(kSection, track.name, DFO_STRING, 0, name.c_str()) && ok;
    }
    if (!m_audio_file.empty())
        ok = file.CreateCommandParam(kSection, kAudioTrack, DFO_STRING, 0, m_audio_file.c_str()) && ok;
    if (const char* expression = tvk::TalkExpressionName(m_expression_index)) {
        ok = file.CreateCommandParam(kSection, kExpression, DFO_STRING, 0, expression) && ok;
        ok = file.CreateCommandParam(kSection, kExpression, DFO_FLOAT, 1, &m_expression_weight) && ok;
    }
    // Close is called first for the same reason: the file is closed even if an earlier step
    // failed.
    return file.Close() && ok;
}
