/*
 * Builds a shooting target from its two XML files and keeps its parts in step with it. Setting a
 * path drops the old parts and reads base, states and handlers, then the marks if the mark path
 * was the one set. The first advance with a world hands handlers and marks over to it, and
 * m_parts_in_world records who must delete them from then on. Handlers point at states owned here,
 * so they are made to forget them before the states are deleted.
 */
#include "gameplay/objects/Target.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/Log.h"
#include "files/XMLFileObject.h"
#include "gameplay/objects/TargetPartHandler.h"
#include "gameplay/objects/TargetPartMark.h"
#include "gameplay/objects/TargetState.h"
#include "gameplay/objects/TargetXml.h"
#include "particles/Particle.h"
#include "world/World.h"

namespace tgx = tvk::targets;

Target::Target() { DeclareProperties(); }

Target::~Target() { DestroyParts(); }

BaseObject* Target::createNew() { return new (std::nothrow) Target(); }

// ---- Properties

void Target::setHandlerXmlFilePath(const baseString& path)
{
    m_handler_file = path;
    ReloadParts(false);
}

void Target::setTargetXmlFilePath(const baseString& path)
{
    m_mark_file = path;
    ReloadParts(true);
}

// Marks hang on handlers, so the handler file is read again even when only the mark path changed.
// Setting the handler path loads no marks, which is why the mark path has to be set after it.
void Target::ReloadParts(bool with_marks)
{
    // The base comes before the handlers because ReadBase deletes all states, which would strip
    // handlers already loaded of theirs. If the base fails, the handlers are not tried.
    DestroyParts();
    if (!LoadBase(m_handler_file) || !LoadHandler(m_handler_file))
        LOG("Target '%s': handler file \"%s\" not loaded", GetName(), m_handler_file.c_str());
    if (with_marks && !LoadMark(m_mark_file))
        LOG("Target '%s': mark file \"%s\" not loaded", GetName(), m_mark_file.c_str());
}

void Target::setBrokenTrailParticle(const baseString& name)
{
    m_broken_trail_particle = name;
    if (!name.empty()) Particle::Load(name.c_str(), 0);
}

// ---- States

TargetState* Target::FindState(const char* name) const
{
    if (!name) return nullptr;
    auto found = m_states.find(name);
    return found == m_states.end() ? nullptr : found->second.get();
}

// Reads the state's owner and name, so the pointer must still be live. The lookup by name then
// confirms that this very object is in the map, not merely one with an equal name.
bool Target::OwnsState(const TargetState* state) const
{
    return state && state->Owner == this && FindState(state->Name.c_str()) == state;
}

void Target::DeleteStates()
{
    // Handlers the world holds outlive this call: none of them may keep a state deleted here.
    for (TargetPartHandler* handler : m_handlers) handler->ForgetStates();
    m_default_start_state = nullptr;
    m_states.clear();
}

// ---- Files

namespace target_files {

// The handler file's required "rack" with its "base"; null when either is missing.
XMLElement* RackOf(const XMLElement& root, bool need_base)
{
    XMLElement* rack = root.GetElement("rack");
    if (!rack || (need_base && !rack->GetElement("base"))) return nullptr;
    return rack;
}

}  // namespace target_files

// A missing rack or base returns before anything is touched. A base without a mesh, or with one
// that fails to load, does not fail the read: the states are still taken.
bool Target::ReadBase(const XMLElement& root)
{
    XMLElement* rack = target_files::RackOf(root, true);
    if (!rack) return false;
    XMLElement* base = rack->GetElement("base");
    if (const char* mesh = tgx::Attribute(*base, "mesh"); mesh && LoadMesh(mesh)) BuildMeshObjects(nullptr);
    SetMountingMatrix(MATRIX4::IdentityMatrix);
    DeleteStates();
    // The element that made each state: a later state of a name already taken gives it nothing.
    std::map<TargetState*, XMLElement*> made_by;
    for (XMLElement* e = tgx::NextChild(*rack, "state"); e; e = tgx::NextChild(*rack, "state", e)) {
        const char* name = tgx::Attribute(*e, "name");
        if (!name || m_states.count(name)) continue;
        auto state = std::make_unique<TargetState>();
        state->Name = name;
        state->Owner = this;
        state->ReadValues(*e);
        // The raw pointer stays valid after the move below, since only the ownership changes hands
        // and the state itself does not move.
        made_by[state.get()] = e;
        m_states.emplace(name, std::move(state));
    }
    // Links are resolved in a second pass, once all states exist, so a state may name one further
    // down the file or itself. An unknown name leaves a null link.
    for (auto& [state, element] : made_by) {
        if (XMLElement* next = element->GetElement("next_state")) state->NextState = FindState(next->GetValue());
        if (XMLElement* hit = element->GetElement("on_hit_state")) state->OnHitState = FindState(hit->GetValue());
    }
    m_default_start_state = FindState(tgx::Attribute(*rack, "start_state"));
    RefreshPlacement(0.0f);
    return true;
}

bool Target::ReadHandlers(const XMLElement& root)
{
    XMLElement* rack = target_files::RackOf(root, false);
    if (!rack) return false;
    m_handlers.clear();
    for (XMLElement* e = tgx::NextChild(*rack, "handler"); e; e = tgx::NextChild(*rack, "handler", e)) {
        auto* handler = new TargetPartHandler();
        // Set before Load, so the handler already knows its target while it reads its element.
        handler->SetOwner(this);
        handler->Load(e);
        m_handlers.push_back(handler);
    }
    RefreshPlacement(0.0f);
    return true;
}

bool Target::ReadMarks(const XMLElement& root)
{
    // Without a handler there is nothing to carry a mark, and front() below needs a non-empty
    // list.
    if (m_handlers.empty()) return false;
    for (XMLElement* e = tgx::NextChild(root, "target"); e; e = tgx::NextChild(root, "target", e)) {
        const char* wanted = tgx::Attribute(*e, "handler");
        if (!wanted) wanted = "";
        // The first handler is the fallback for a name that matches none. With handlers "a" and
        // "b", a mark asking for "c" lands on "a". If several share the name, the last one wins,
        // as the loop runs to the end.
        TargetPartHandler* carrier = m_handlers.front();
        for (TargetPartHandler* handler : m_handlers)
            if (std::strcmp(handler->GetHandlerName().c_str(), wanted) == 0) carrier = handler;
        auto* mark = new TargetPartMark();
        mark->SetHandler(carrier);
        mark->LoadPart(e);
        carrier->AddMark(mark);
    }
    RefreshPlacement(0.0f);
    return true;
}

namespace target_files {

// The parsed file, or null (logged by the reader) when it is missing or malformed.
std::unique_ptr<XMLFileObject> OpenXml(const baseString& path)
{
    if (path.empty()) return nullptr;
    auto file = std::make_unique<XMLFileObject>(path.c_str(), false);
    if (!file->GetXML()) return nullptr;
    return file;
}

}  // namespace target_files

bool Target::LoadBase(const baseString& path)
{
    std::unique_ptr<XMLFileObject> file = target_files::OpenXml(path);
    return file && ReadBase(*file->GetXML());
}

bool Target::LoadHandler(const baseString& path)
{
    std::unique_ptr<XMLFileObject> file = target_files::OpenXml(path);
    return file && ReadHandlers(*file->GetXML());
}

bool Target::LoadMark(const baseString& path)
{
    if (m_handlers.empty()) return false;
    std::unique_ptr<XMLFileObject> file = target_files::OpenXml(path);
    return file && ReadMarks(*file->GetXML());
}

// Serves both lifetimes of the parts: before the hand-over they are unlinked and deleted,
// afterwards only unlinked.
void Target::DestroyParts()
{
    // Unlinked before they go, so that no destructor reaches back into a list being walked.
    std::vector<TargetPartHandler*> handlers;
    handlers.swap(m_handlers);
    for (TargetPartHandler* handler : handlers) {
        handler->ForgetStates();
        handler->SetOwner(nullptr);
    }
    // Once the world holds the parts it deletes them, and deleting them here as well would free
    // them twice.
    if (!m_parts_in_world) {
        for (TargetPartHandler* handler : handlers) {
            std::vector<TargetPartMark*> marks;
            marks.swap(handler->GetMarks());
            for (TargetPartMark* mark : marks) {
                mark->SetHandler(nullptr);
                delete mark;
            }
            delete handler;
        }
    }
    // The handler list is empty by now, so DeleteStates reaches no handler; that is why each was
    // told to forget its states above.
    DeleteStates();
}

// Does nothing for a handler not in the list, as when DestroyParts has already emptied it.
void Target::ForgetHandler(TargetPartHandler* handler)
{
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
}

// ---- Life

void Target::TargetsReset()
{
    for (TargetPartHandler* handler : m_handlers) handler->ResetToStartState();
    RefreshPlacement(0.0f);
}

void Target::ResetBreakableTarget()
{
    for (TargetPartHandler* handler : m_handlers)
        for (TargetPartMark* mark : handler->GetMarks()) mark->ResetBreak();
}

void Target::Initialize()
{
    TargetPart::Initialize();
    if (m_auto_activate) TargetPart::Activate();
    TargetsReset();
    const MATRIX4 placement = GetCurrentMatrix();
    SetCurrentMatrix(placement);
}

void Target::AdvanceTime(float dt)
{
    World* world = GetWorld();
    // Without a world the hand-over simply waits for a later advance.
    if (!m_parts_in_world && world) {
        const MATRIX4 placement = GetCurrentMatrix();
        auto hand_over = [&](TargetPart* part) {
            part->GenerateID();
            world->AddObjectToWorld(part, false);
            // The qualified call runs TargetPart's own Initialize even where the part's class
            // overrides it.
            part->TargetPart::Initialize();
            part->SetCurrentMatrix(placement);
            // Parts join in the target's present state: an inactive target hands over parts
            // without activating them.
            if (IsActive()) part->Activate();
        };
        for (TargetPartHandler* handler : m_handlers) {
            hand_over(handler);
            for (TargetPartMark* mark : handler->GetMarks()) hand_over(mark);
        }
        m_parts_in_world = true;
    }
    TargetPart::AdvanceTime(dt);
}

void Target::Reset()
{
    TargetPart::Reset();
    if (m_auto_activate) TargetPart::Activate();
    else TargetPart::Deactivate();
    // Must precede clearing the flag: DestroyParts reads it to tell whether the parts are the
    // world's, and would otherwise delete objects the world still holds.
    DestroyParts();
    m_parts_in_world = false;
    TargetsReset();
}

// The same matrix goes to the target, its handlers and their marks, and each then updates from it,
// so the whole assembly moves together.
void Target::SetMatrix(const MATRIX4& matrix)
{
    TargetPart::SetMatrix(matrix);
    UpdateMatrix();
    for (TargetPartHandler* handler : m_handlers) {
        handler->SetCurrentMatrix(matrix);
        handler->UpdateMatrix();
        for (TargetPartMark* mark : handler->GetMarks()) {
            mark->SetCurrentMatrix(matrix);
            mark->UpdateMatrix();
        }
    }
}

// Passed to the handlers only; marks are not told from here, and the same holds for Hide.
void Target::Show()
{
    TargetPart::Show();
    for (TargetPartHandler* handler : m_handlers) handler->Show();
}

void Target::Hide()
{
    TargetPart::Hide();
    for (TargetPartHandler* handler : m_handlers) handler->Hide();
}
