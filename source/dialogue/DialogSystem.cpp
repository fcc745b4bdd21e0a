/*
 * Runs a dialogue as a list of lines with one current index, moved on by a per-frame call.
 * Starting a line sets two clocks from its text, one for the whole line and one for the part on
 * show, and begins loading its talk file; later frames poll that load, start the sound, stretch
 * the line clock to the sound's length and count both down. When the line clock runs out, the
 * listener hears of it and the next line follows, by id for spoken lines and by position for
 * subtitle and PDA lines. Listener calls can reset the dialogue from inside, so state is checked
 * again after them. Cut-scene lines share this path but can play through a separate talk system.
 */
#include "dialogue/DialogSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "actors/hud/ActorHud.h"
#include "anim/asAbstractAnimableObject.h"
#include "base/Log.h"
#include "dialogue/DialogText.h"
#include "dialogue/TalkSystem.h"
#include "files/FileObject.h"
#include "files/TextDatabase.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "foundation/math/Quaternion.h"
#include "gui/Gui.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "sound/SoundController.h"
#include "world/World.h"

// Picks how a cut-scene line gets its sound in ShowReplic: true loads the file into the dialogue's
// own talk system, false asks TalkSystem::Get for one.
bool DialogSystem::s_load_cutscene_audio = false;

namespace {

constexpr const char* kDialogVoicesFolder = "sounds\\voices";
constexpr const char* kDialogTalkExtension = ".qts";
constexpr const char* kDialogHeadBone = "head";
constexpr uint32_t kSkipHintText = 33;
// Added to the height of the speaker's position when no head bone can be read, so that the camera
// does not aim at the position itself.
constexpr float kHeadRaise = 100.0f;
// Both look points lie this far from the camera, so the turn does not depend on how far away the
// speaker stands.
constexpr float kLookDistance = 4.0f;
// Units per second along the straight line between the look points. With a unit camera direction
// they are at most 8 apart (opposite sides of a radius of 4), so a turn takes about a second at
// most.
constexpr float kLookSpeed = 8.0f;

// Null for a null object as well as for one of another type, so callers can pass a line's speaker
// unchecked.
Actor* AsActor(BaseObject* object)
{
    return object && object->GetType() == OT_ACTOR ? dynamic_cast<Actor*>(object) : nullptr;
}

Actor* LocalPlayer() { return g_world ? dynamic_cast<Actor*>(g_world->GetLocalPlayer()) : nullptr; }

// The HUD's pages go with the GUI, which the game takes down before its world: a world that is
// being destroyed (or a game without a GUI) shows nothing.
ActorHud* LocalHud()
{
    if (!g_gui || World::IsDestructing()) return nullptr;
    Actor* player = LocalPlayer();
    ActorProperties* properties = player ? player->GetActorProperties() : nullptr;
    return properties ? properties->GetHud() : nullptr;
}

// The talk file of a line's sound name.
std::string TalkPath(const std::string& sound)
{
    // A name that begins with a slash gets no second one: both "a\b" and "\a\b" give
    // "sounds\voices\a\b.qts".
    std::string path = kDialogVoicesFolder;
    if (sound[0] != '\\' && sound[0] != '/') path += '\\';
    return path + sound + kDialogTalkExtension;
}

// Stops at `length` or at the first zero, whichever comes first; a character of 128 or above
// becomes '?'. Used for the log and for the skip hint.
std::string Ascii(const wchar16* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length && text[i]; ++i) out += text[i] < 128 ? char(text[i]) : '?';
    return out;
}

// A zero vector stays zero instead of dividing by zero; ProcessHeadTurning can pass one when both
// look points are the same.
VECTOR3 Normalized(const VECTOR3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? VECTOR3(v.x / length, v.y / length, v.z / length) : VECTOR3(0.0f, 0.0f, 0.0f);
}

}  // namespace

// ---- Line ids ----------------------------------------------------------------------------------

void DialogSystem::ReplicIdHash::Add(uint32_t id, int index)
{
    // Ids 3 and 14 both fall into bucket 3 (14 % 11), so the id itself is compared as well. When
    // an id is added again, the older line stays in the list but can no longer be reached by id.
    std::vector<Node>& bucket = m_buckets[BucketOf(id)];
    for (Node& node : bucket)
        if (node.id == id) {
            node.index = index;
            return;
        }
    bucket.push_back({index, id});
}

int DialogSystem::ReplicIdHash::Find(uint32_t id) const
{
    for (const Node& node : m_buckets[BucketOf(id)])
        if (node.id == id) return node.index;
    return -1;
}

void DialogSystem::ReplicIdHash::Clear()
{
    for (std::vector<Node>& bucket : m_buckets) bucket.clear();
}

// ---- Life --------------------------------------------------------------------------------------

DialogSystem::DialogSystem() : m_part_time_left(tvk::kDialogNoPartEnd), m_talk_system(std::make_unique<TalkSystem>()) {}

DialogSystem::~DialogSystem()
{
    m_talk_system->Stop(false);
    m_talk_system->New();
    // No listener hears the end of a dialogue that the game core takes down with it.
    m_listener = nullptr;
    Reset();
}

// ---- Building ----------------------------------------------------------------------------------

void DialogSystem::AddLine(DialogReplic&& line)
{
    // The line is stored first, because the hash keeps its index. Adding may move the whole
    // vector, so no reference to a line may be held across this call. An actor with several lines
    // enters the actor list once; AnySpeakerDead goes through that list.
    m_lines.push_back(std::move(line));
    const DialogReplic& added = m_lines.back();
    m_id_hash.Add(added.id, int(m_lines.size()) - 1);
    if (Actor* actor = AsActor(added.speaker); actor && m_actors.Find(actor) < 0) m_actors.Add(actor);
}

void DialogSystem::AddReplic(uint32_t id, TransformObject* speaker, uint32_t textId, const char* sound,
                             uint32_t nextId, bool eventExpected)
{
    DialogReplic line;
    line.kind = DialogReplic::SPOKEN;
    line.id = id;
    line.text_id = textId;
    line.speaker = speaker;
    line.sound = sound ? sound : "";
    line.next_id = nextId;
    line.event_expected = eventExpected;
    AddLine(std::move(line));
}

void DialogSystem::AddNonInteractiveReplic(TransformObject* speaker, uint32_t textId, const char* sound, bool pda,
                                           bool skippable)
{
    DialogReplic line;
    line.kind = pda ? DialogReplic::PDA : DialogReplic::SUBTITLES;
    // The id is the line's own index: in a dialogue built only this way the first line is 0 and
    // the second is 1, so Start(0, ...) begins at the top. Among spoken lines such an id can take
    // over an equal one added earlier.
    line.id = uint32_t(m_lines.size());
    line.text_id = textId;
    line.speaker = speaker;
    line.sound = sound ? sound : "";
    line.next_id = DialogReplic::NON_INTERACTIVE;
    line.skippable = skippable;
    AddLine(std::move(line));
}

void DialogSystem::AddChoice(uint32_t id, const uint32_t (&options)[8])
{
    DialogReplic line;
    line.kind = DialogReplic::CHOICE;
    line.id = id;
    for (uint32_t option : options)
        if (option != DialogReplic::NO_ID) line.options.Add(option);
    AddLine(std::move(line));
}

// ---- Running -----------------------------------------------------------------------------------

void DialogSystem::TakeMusicVolume()
{
    if (SoundController* sounds = SoundController::GetInstance()) m_start_music_volume = sounds->GetGlobalMusicVolume();
}

// On success the listener is replaced and the line shown at once. A choice has nothing to show and
// just becomes the current line.
void DialogSystem::Start(uint32_t id, BaseObject* listener)
{
    if (m_lines.empty()) return;
    // An id that no line has starts nothing: the dialogue stays as it was.
    const int index = m_id_hash.Find(id);
    if (index < 0) return;
    TakeMusicVolume();
    m_active = true;
    m_listener = listener;
    m_current = index;
    if (m_lines[size_t(index)].kind != DialogReplic::CHOICE) ShowReplic();
}

void DialogSystem::CutsceneReplic(TransformObject* speaker, uint32_t textId, const char* sound)
{
    // Reset comes first: it ends a running dialogue, whose listener still hears "OnEndDialog", and
    // it clears the cut-scene flag, which therefore has to be set after it. The flag must be set
    // before ShowReplic, which chooses the way of loading by it.
    Reset();
    m_cutscene_mode = true;
    AddNonInteractiveReplic(speaker, textId, sound, false, false);
    TakeMusicVolume();
    m_active = true;
    m_listener = nullptr;
    m_current = 0;
    ShowReplic();
}

// Ends nothing itself: with the clock at zero, the next AdvanceTime that gets past the talk goes
// below zero and calls EndReplic, so the usual events are sent. It does not look at `skippable`;
// CanSkipReplic answers that.
void DialogSystem::SkipReplic()
{
    if (m_cutscene_mode) return;
    m_line_time_left = 0.0f;
    m_part_time_left = tvk::kDialogNoPartEnd;
}

bool DialogSystem::CanSkipReplic() const
{
    return m_active && m_current >= 0 && size_t(m_current) < m_lines.size() && m_lines[size_t(m_current)].skippable;
}

bool DialogSystem::IsTalkSystemReady() const { return m_talk_system->IsReady(); }

// EndDialog leaves the current index alone, so this can still name the last speaker after the end,
// until Reset. Null also stands for a line that the camera speaks.
TransformObject* DialogSystem::GetCurrentSpeaker() const
{
    return m_current >= 0 && size_t(m_current) < m_lines.size() ? m_lines[size_t(m_current)].speaker : nullptr;
}

// ---- Showing a line ----------------------------------------------------------------------------

void DialogSystem::ShowPart(const DialogReplic& line, const wchar16* text, size_t start, size_t length)
{
    wchar16 part[tvk::kDialogPartMax + 1];
    tvk::DialogTextPart shown;
    shown.start = start;
    shown.length = length;
    tvk::CopyDialogPart(text, shown, part);
    // The part is recorded before the kind and the HUD are looked at, so GetShownPart also answers
    // for spoken lines, which stop at the next check, and when there is no HUD.
    m_shown_part.assign(reinterpret_cast<const char16_t*>(part));
    if (line.kind == DialogReplic::SPOKEN) return;
    LOG("dialogue: line %d shows \"%s\" %s", m_current, Ascii(part, tvk::kDialogPartMax).c_str(),
        line.kind == DialogReplic::PDA ? "on the PDA" : "as subtitles");
    ActorHud* hud = LocalHud();
    if (!hud) return;
    if (line.kind == DialogReplic::SUBTITLES) hud->Subtitles_SetTextUNICODE(part, true);
    else if (line.kind == DialogReplic::PDA) hud->PDA_SetTextUNICODE(part, true);
}

void DialogSystem::HidePart(const DialogReplic& line)
{
    m_shown_part.clear();
    ActorHud* hud = LocalHud();
    if (!hud) return;
    if (line.kind == DialogReplic::SUBTITLES) hud->Subtitles_Hide();
    else if (line.kind == DialogReplic::PDA) hud->PDA_Hide();
}

void DialogSystem::ShowReplic()
{
    const DialogReplic& line = m_lines[size_t(m_current)];
    if (line.text_id != DialogReplic::NO_ID) {
        const wchar16* text = TextDatabase::GetText(line.text_id);
        // Gives the time of the whole line together with its first part; where the following part
        // begins is kept in m_next_part for ShowReplicPart.
        const tvk::DialogTextLine timing = tvk::ReadDialogLine(text);
        m_line_time_left = timing.time;
        m_next_part = int(timing.first.next);
        m_part_time_left = timing.first.time;
        LOG("dialogue: line %d (text %u) starts, %.2f s", m_current, line.text_id, double(m_line_time_left));
        ShowPart(line, text, timing.first.start, timing.first.length);
    }
    if (line.sound.empty()) return;
    const std::string path = TalkPath(line.sound);
    TransformObject* speaker = line.speaker;
    if (!speaker && g_world) speaker = g_world->GetCurrentCamera();
    // The camera turns only for a spoken line of another actor, not for the player's own lines,
    // subtitles or PDA messages.
    if (AsActor(speaker) && speaker != LocalPlayer() && line.kind == DialogReplic::SPOKEN) LookAtActor(speaker);
    m_talk_system->SetOwner(speaker);
    if (!m_cutscene_mode) {
        // Returns before the file is there; AdvanceTalk polls the load and starts the sound in a
        // later frame.
        m_talk_system->AsyncLoad(path.c_str());
        return;
    }
    m_cutscene_talk_system = nullptr;
    if (s_load_cutscene_audio) {
        // The inner braces end the exemption before the lock is released. m_cutscene_talk_system
        // stays null on this path, so AdvanceTalk starts the sound from the dialogue's own talk
        // system.
        FileObject::Lock(true);
        {
            const FileObject::GameModeExemption loose;
            m_talk_system->Load(path.c_str());
        }
        FileObject::Lock(false);
        return;
    }
    m_cutscene_talk_system = TalkSystem::Get(path.c_str());
    if (!m_cutscene_talk_system) return;
    m_cutscene_talk_system->SetOwner(speaker);
    m_cutscene_talk_system->Start(false);
    // The longer of text and sound decides: 3 s of text with 5.5 s of sound keeps the line for 5.5
    // s.
    m_line_time_left = std::max(m_line_time_left, m_cutscene_talk_system->GetLength());
}

void DialogSystem::ShowReplicPart()
{
    const DialogReplic& line = m_lines[size_t(m_current)];
    if (line.text_id == DialogReplic::NO_ID) return;
    const wchar16* text = TextDatabase::GetText(line.text_id);
    // The text may have changed since the part was read (another language): never past its end.
    if (size_t(m_next_part) > tvk::DialogTextLength(text)) {
        m_next_part = 0;
        m_part_time_left = tvk::kDialogNoPartEnd;
        return;
    }
    const tvk::DialogTextPart part = tvk::ReadDialogPart(text, size_t(m_next_part));
    m_next_part = int(part.next);
    // The new time replaces the old rather than being added to it: with 0.01 s left and a frame of
    // 0.03 s, a following part of 2 s still gets its full 2 s, not 1.98.
    m_part_time_left = part.time;
    ShowPart(line, text, part.start, part.length);
}

// ---- The frame ---------------------------------------------------------------------------------

void DialogSystem::AdvanceTime(float dt)
{
    if (!m_active || m_current < 0 || size_t(m_current) >= m_lines.size()) return;
    // Done before the rest of the frame, so that the talk and the clocks below work on a line that
    // has been set up. The flag is cleared first, so it happens once.
    if (m_show_pending) {
        m_show_pending = false;
        if (m_lines[size_t(m_current)].kind != DialogReplic::CHOICE) ShowReplic();
    }
    ProcessHeadTurning(dt);
    const DialogReplic& line = m_lines[size_t(m_current)];
    // A choice has no clock and stays current from frame to frame; only a dead speaker ends it
    // here, and unlike below an AI actor counts too.
    if (line.kind == DialogReplic::CHOICE) {
        if (AnySpeakerDead(false)) {
            // The listener hears "OnEndDialog" first and "OnSpeakerDead" second. If its first
            // handler resets the dialogue, SendEvent finds no listener and the second event is
            // dropped.
            BaseObject* listener = m_listener;
            EndDialog();
            if (listener) SendEvent("OnSpeakerDead", nullptr, false);
        }
        return;
    }
    // The hint is given to the HUD again each frame while a skippable line is current, even while
    // its sound is still loading.
    if (line.skippable)
        if (ActorHud* hud = LocalHud()) {
            const wchar16* name = TextDatabase::GetText(kSkipHintText);
            const std::string hint = "{Interact} - " + Ascii(name, tvk::DialogTextLength(name));
            hud->SkipInfo_SetTextASCII(hint.c_str(), false);
        }
    // Neither clock runs while the sound loads, so a slow load takes nothing from the line's time.
    if (!AdvanceTalk(dt)) return;
    if (AnySpeakerDead(true)) {
        EndDialog();
        SendEvent("OnSpeakerDead", nullptr, false);
        return;
    }
    m_line_time_left -= dt;
    // The line's end is tested before the part's, and the frame stops there: EndReplic may have
    // moved to another line or emptied the list, which leaves `line` invalid. With 0.02 s left, a
    // frame of 0.03 s ends the line.
    if (m_line_time_left < 0.0f) {
        EndReplic();
        return;
    }
    m_part_time_left -= dt;
    if (m_part_time_left < 0.0f) ShowReplicPart();
}

// False when the frame ends at the talk (loading, or just started).
bool DialogSystem::AdvanceTalk(float dt)
{
    const DialogReplic& line = m_lines[size_t(m_current)];
    // Asked again each frame, because a line without a speaker follows the world's current camera,
    // which may change while the line plays.
    const auto owner = [&]() { return line.speaker || !g_world ? line.speaker : g_world->GetCurrentCamera(); };
    if (m_cutscene_mode && m_cutscene_talk_system) {
        if (m_cutscene_talk_system->IsPlaying()) {
            m_cutscene_talk_system->SetOwner(owner());
            m_cutscene_talk_system->AdvanceTime(dt);
        }
        // True even when the sound is over, so that the line clock goes on and ends the line.
        return true;
    }
    TalkSystem& talk = *m_talk_system;
    if (talk.IsPlaying()) {
        talk.SetOwner(owner());
        talk.AdvanceTime(dt);
        return true;
    }
    if (!talk.IsReady()) {
        // Polled: the loading task is moved along and its end collected.
        talk.AdvanceTime(0.0f);
        return false;
    }
    // Without a talk file the line simply runs on its text time.
    if (!talk.FileExists()) return true;
    // A paused world holds back the start of a loaded sound, and the false answer holds the clocks
    // with it.
    if (g_world && g_world->IsPaused()) return false;
    talk.Start(line.kind == DialogReplic::PDA);
    m_line_time_left = std::max(m_line_time_left, talk.GetLength());
    LOG("dialogue: line %d plays \"%s\", %.2f s", m_current, talk.GetTalkSystemFile() ? talk.GetTalkSystemFile() : "",
        double(m_line_time_left));
    return false;
}

// Reads the actors directly, which relies on OnActorDestroy having taken deleted ones off the
// list. In multiplayer a death does not end a dialogue this way.
bool DialogSystem::AnySpeakerDead(bool skipAI)
{
    if (SessionManager::IsMultiplayer()) return false;
    for (Actor* actor : m_actors) {
        if (!actor->GetDestroyed()) continue;
        if (skipAI && actor->GetInputType() == INPUT_AI) continue;
        return true;
    }
    return false;
}

// May be called twice in a row, as when EndReplic goes on to EndDialog: the second call finds the
// cut-scene pointer null or the talk no longer playing. In cut-scene mode the dialogue's own talk
// system is left to Reset.
void DialogSystem::StopTalk()
{
    if (m_cutscene_mode) {
        if (m_cutscene_talk_system) {
            if (m_cutscene_talk_system->IsPlaying()) m_cutscene_talk_system->Stop(false);
            TalkSystem::Destroy(m_cutscene_talk_system);
            m_cutscene_talk_system = nullptr;
        }
        return;
    }
    if (m_talk_system->IsPlaying()) m_talk_system->Stop(false);
    m_talk_system->New();
}

void DialogSystem::EndReplic()
{
    // The old sound is stopped before the listener is told, so that a line started by its handler
    // is not cut off here.
    StopTalk();
    const DialogReplic& line = m_lines[size_t(m_current)];
    LOG("dialogue: line %d ends", m_current);
    if (m_listener) {
        // The name is built as a separate string because the handler may reset the dialogue and
        // destroy the line while the event is still being handled.
        const std::string event = LineEndEvent(line);
        SendEvent(event.c_str(), line.speaker, line.event_expected);
    }
    m_line_time_left = 0.0f;
    m_part_time_left = tvk::kDialogNoPartEnd;
    // The listener may have reset or restarted the dialogue.
    if (!m_active || m_current < 0 || size_t(m_current) >= m_lines.size()) return;
    // Fetched again, since the handler may have changed the list and left the earlier reference
    // invalid.
    const DialogReplic& ended = m_lines[size_t(m_current)];
    if (ended.kind == DialogReplic::SUBTITLES || ended.kind == DialogReplic::PDA) {
        HidePart(ended);
        // These kinds run in the order they were added: of three lines, index 1 goes on to 2, and
        // index 2 ends the dialogue. Reset then empties the list, whereas the end of a spoken
        // chain keeps its lines.
        if (size_t(m_current) + 1 >= m_lines.size()) {
            EndDialog();
            Reset();
            return;
        }
        ++m_current;
    } else {
        // "No next line" and an id that no line has both come out as -1 and end the dialogue.
        const int next = ended.next_id == DialogReplic::NO_ID ? -1 : m_id_hash.Find(ended.next_id);
        if (next < 0) {
            EndDialog();
            return;
        }
        m_current = next;
    }
    if (m_lines[size_t(m_current)].kind != DialogReplic::CHOICE) ShowReplic();
}

void DialogSystem::EndDialog()
{
    StopTalk();
    // Cleared before the event goes out, so that a handler calling Reset does not come back into
    // EndDialog. The lines, the current index and the listener are kept; the next step needs the
    // index to hide the right page.
    m_active = false;
    if (m_current >= 0 && size_t(m_current) < m_lines.size()) HidePart(m_lines[size_t(m_current)]);
    LOG("dialogue: ends");
    if (m_listener) SendEvent("OnEndDialog", nullptr, false);
}

void DialogSystem::Reset()
{
    // A talk system whose loading task still runs is handed to the trash instead of being reused.
    // A new one takes its place at once, because StopTalk and the queries use the pointer without
    // a null check.
    if (m_talk_system->IsThreadActive()) {
        TalkSystem::AddToTrash(m_talk_system.release());
        m_talk_system = std::make_unique<TalkSystem>();
    } else {
        m_talk_system->Stop(false);
        m_talk_system->New();
    }
    // Has to come before the clearing below: EndDialog needs the current line to hide its text,
    // the cut-scene flag to release the right talk system, and the listener to report the end.
    if (m_active) EndDialog();
    m_lines.clear();
    m_id_hash.Clear();
    m_actors.Clear();
    m_cutscene_mode = false;
    m_active = false;
    m_head_turning = false;
    m_show_pending = false;
    m_listener = nullptr;
    m_current = -1;
    m_next_part = 0;
    m_shown_part.clear();
}

void DialogSystem::OnActorDestroy(Actor* actor)
{
    if (!actor) return;
    if (m_listener == actor) {
        Reset();
        return;
    }
    // The talk's owner is checked too, because it can be an actor that is not on the list, such as
    // one set from outside through GetTalkSystem.
    if (m_actors.Find(actor) < 0 && m_talk_system->GetOwner() != actor) return;
    m_actors.Remove(actor);
    // Noted before the loop below clears the speaker pointers; after it GetCurrentSpeaker would
    // answer null.
    const bool speaking = GetCurrentSpeaker() == actor;
    for (DialogReplic& line : m_lines)
        if (line.speaker == actor) line.speaker = nullptr;
    if (m_talk_system->GetOwner() == actor) m_talk_system->SetOwner(nullptr);
    if (m_cutscene_talk_system && m_cutscene_talk_system->GetOwner() == actor) m_cutscene_talk_system->SetOwner(nullptr);
    // A line cannot go on without its speaker; the rest of the dialogue would speak for nobody.
    if (m_active && speaking) {
        EndDialog();
        SendEvent("OnSpeakerDead", nullptr, false);
    }
}

// The sound "m01\guard_1" gives "On_m01_guard_1"; forward slashes stay as they are.
std::string DialogSystem::LineEndEvent(const DialogReplic& line)
{
    std::string event = "On_" + line.sound;
    std::replace(event.begin(), event.end(), '\\', '_');
    return event;
}

void DialogSystem::SendEvent(const char* name, BaseObject* sender, bool expected)
{
    if (!m_listener) return;
    const bool handled = m_listener->OnEvent(name, sender);
    // An unhandled event is logged only for a line added with `eventExpected`; otherwise it passes
    // silently.
    if (!handled && expected) LOG("Dialog event handler(%s)not defined!\n", name);
}

// ---- Camera --------------------------------------------------------------------------------------

void DialogSystem::LookAtActor(TransformObject* speaker)
{
    Actor* player = LocalPlayer();
    Camera* camera = player ? player->GetCamera() : nullptr;
    if (!camera) return;
    VECTOR3 target = speaker->GetPosition();
    target.y += kHeadRaise;
    if (asAbstractAnimableObject* animable = speaker->GetAnimableObject()) {
        VECTOR3 head;
        QUAT rotation;
        // The bone's position replaces the raised one only when the bone is found.
        if (animable->GetAffineParts(CalcStringCRC32(kDialogHeadBone), &head, &rotation)) target = head;
    }
    const VECTOR3 c = camera->GetPosition();
    const VECTOR3 d = camera->GetDirection();
    // The target is pulled in to the fixed distance: a head 40 units away gives a point 4 units
    // from the camera in the same direction. Both points are taken once, here, and do not follow a
    // speaker who walks on.
    const VECTOR3 toward = Normalized(VECTOR3(target.x - c.x, target.y - c.y, target.z - c.z));
    m_target_look = VECTOR3(c.x + kLookDistance * toward.x, c.y + kLookDistance * toward.y, c.z + kLookDistance * toward.z);
    m_current_look = VECTOR3(c.x + kLookDistance * d.x, c.y + kLookDistance * d.y, c.z + kLookDistance * d.z);
    m_head_turning = true;
}

void DialogSystem::ProcessHeadTurning(float dt)
{
    if (!m_head_turning) return;
    const VECTOR3 rest(m_target_look.x - m_current_look.x, m_target_look.y - m_current_look.y,
                       m_target_look.z - m_current_look.z);
    const float remaining = std::sqrt(rest.x * rest.x + rest.y * rest.y + rest.z * rest.z);
    const VECTOR3 direction = Normalized(rest);
    const float step = kLookSpeed * dt;
    // A step that would overshoot lands exactly on the target and ends the turn: a frame of 0.05 s
    // moves 0.4, so with 0.3 left the point snaps. The camera is still aimed below in that last
    // frame.
    if (step > remaining) {
        m_current_look = m_target_look;
        m_head_turning = false;
    } else {
        m_current_look = VECTOR3(m_current_look.x + direction.x * step, m_current_look.y + direction.y * step,
                                 m_current_look.z + direction.z * step);
    }
    Actor* player = LocalPlayer();
    if (Camera* camera = player ? player->GetCamera() : nullptr) camera->LookAt(m_current_look);
}
