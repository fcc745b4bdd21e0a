// Target.h: a shooting target (`Target`, object type 107, script class "Target"), assembled from
// two XML files named by its properties: the handler file ("Handler XML") gives the base mesh, the
// named states and the handlers; the mark file ("Target XML") gives the marks the handlers carry.
//
// The target owns its states for its whole life, and its handlers and marks until its first
// advance, when it hands them to the world as level objects of their own; from then on the world
// advances, draws and deletes them. Whenever the target lets go of its states (reloading a file, a
// world reset, its destruction) every handler it made forgets its current and start state and its
// owner first, so a handler the world still holds never reaches a deleted state or target.
//
// A target does nothing until it is active (AutoActivate, Activate, Deactivate). Every state change
// of a handler is sent to the target's script as the handler's event, with the shooter's actor
// when a scoring hit caused it.
//
// Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/baseString.h"
#include "foundation/math/Color.h"
#include "gameplay/objects/TargetPart.h"

class TargetPartHandler;
class TargetPartMark;
class TargetState;
class XMLElement;
class luaParams;

class Target : public TargetPart {
public:
    using StateMap = std::map<std::string, std::unique_ptr<TargetState>>;

    Target();
    ~Target() override;

    static BaseObject* createNew();

    // ---- TargetPart and its chain
    const char* getObjTypeName() override { return "Target"; }
    void AdvanceTime(float dt) override;
    void Initialize() override;
    void Reset() override;
    void Show() override;
    void Hide() override;
    void SetMatrix(const MATRIX4& matrix) override;

    // ---- Properties
    bool getAutoActive() const { return m_auto_activate; }
    void setAutoActive(const bool& on) { m_auto_activate = on; }
    baseString getHandlerXmlFilePath() const { return m_handler_file; }
    void setHandlerXmlFilePath(const baseString& path);
    baseString getTargetXmlFilePath() const { return m_mark_file; }
    void setTargetXmlFilePath(const baseString& path);
    baseString getBrokenTrailParticle() const { return m_broken_trail_particle; }
    void setBrokenTrailParticle(const baseString& name);

    bool IsActive() const { return IsPartActive(); }
    TargetState* GetDefaultStartState() const { return m_default_start_state; }
    const StateMap& GetStates() const { return m_states; }
    // The state of that name; null for none (or a null name).
    TargetState* FindState(const char* name) const;
    bool OwnsState(const TargetState* state) const;
    const COLOR& GetTimerColor() const { return m_timer_color; }
    void SetTimerColor(const COLOR& color) { m_timer_color = color; }
    const std::vector<TargetPartHandler*>& GetHandlers() const { return m_handlers; }
    bool ArePartsInWorld() const { return m_parts_in_world; }
    // A handler going away (the world may delete a handler before its target).
    void ForgetHandler(TargetPartHandler* handler);

    // The readers of the two files over parsed documents (the file loaders below open the files):
    // false, and nothing changed, when a required element is missing.
    bool ReadBase(const XMLElement& root);
    bool ReadHandlers(const XMLElement& root);
    bool ReadMarks(const XMLElement& root);

    void TargetsReset();
    void ResetBreakableTarget();

    // Declares the script class "Target" and its property table's entries.
    static void DeclareScriptClass();

protected:
    bool LoadBase(const baseString& path);
    bool LoadHandler(const baseString& path);
    bool LoadMark(const baseString& path);
    void DestroyParts();

private:
    void DeclareProperties();
    void DeleteStates();
    void ReloadParts(bool with_marks);

    std::vector<TargetPartHandler*> m_handlers;
    StateMap m_states;
    bool m_parts_in_world = false;
    TargetState* m_default_start_state = nullptr;
    bool m_auto_activate = false;
    COLOR m_timer_color{1.0f, 1.0f, 1.0f, 1.0f};
    baseString m_handler_file;
    baseString m_mark_file;
    baseString m_broken_trail_particle;
};
