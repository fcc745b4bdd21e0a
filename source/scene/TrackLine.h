// TrackLine.h: the lines of a track object and their activated key points.
//
// A line targets one level object by id and holds key points of one kind in time order: script
// calls (type 1), an object line naming what the lines below it animate (2), a path (3), a float
// parameter (4), camera switches (5), a material line (7), facial expressions (8). Script and
// camera-switch key points are activated one by one when the track time reaches them; path and
// parameter key points are evaluated in runs (EvalFunction.h).
//
// A script key point's code is Lua source registered as a script file under its script name (its
// own name, or "[KeyPointScript - <unique id>]"); the track object gives it a script instance at
// level start, and activating it runs "Script:Main".
//
// Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/SimpleList.h"
#include "objects/OrrimPropertyTable.h"
#include "scene/EvalFunctionCache.h"
#include "scene/KeyPointBase.h"

class BaseObject;
class luaScript;
class scStream;

class KeyPointScript : public KeyPointBase {
public:
    static constexpr const char* CLASS_NAME = "KeyPointScript";

    KeyPointScript() = default;
    // The copy starts unnamed; the source's registered code is registered again under the copy's
    // own script name.
    KeyPointScript(const KeyPointScript& other);
    KeyPointScript& operator=(const KeyPointScript&) = delete;
    ~KeyPointScript() override = default;

    static KeyPointScript* Create() { return new KeyPointScript(); }
    // The script class "KeyPointScript" (parent "KeyPointBase", no members).
    static void DeclareScriptClass();
    KeyPointBase* CreateNewCopy() const override { return new KeyPointScript(*this); }
    bool IsActivable() override { return m_script != nullptr; }
    // Runs "Script:Main".
    void Activate() override;
    // The name when it is set, else "[KeyPointScript - <unique id>]".
    bool GetScriptName(char* buffer) const override;
    std::string GetScriptName() const;

    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name) { m_name = name ? name : ""; }
    luaScript* GetScript() const { return m_script; }
    void SetScript(luaScript* script) { m_script = script; }

private:
    std::string m_name;
    luaScript* m_script = nullptr;  // the track object's
};

// Switches the world's current camera to its object, or hands the view back when that is not a
// camera.
class KeyPointCameraSwitch : public KeyPointBase {
public:
    KeyPointBase* CreateNewCopy() const override { return new KeyPointCameraSwitch(*this); }
    bool IsActivable() override { return true; }
    void Activate() override;
};

class TrackLine {
public:
    enum Type : uint8_t {
        TYPE_SCRIPT = 1,
        TYPE_OBJECT = 2,
        TYPE_PATH = 3,
        TYPE_PARAMETER = 4,
        TYPE_CAMERA_SWITCH = 5,
        TYPE_MATERIAL = 7,
        TYPE_EXPRESSION = 8,
    };
    static constexpr uint32_t NO_ID = 0xFFFFFFFFu;
    static constexpr uint8_t MATERIAL_MARKER = 7;

    TrackLine() = default;
    TrackLine(const TrackLine& other);
    TrackLine& operator=(const TrackLine&) = delete;
    virtual ~TrackLine();
    virtual TrackLine* CreateNewCopy() const { return new TrackLine(*this); }

    // A new key point of the kind this line's type holds.
    static KeyPointBase* CreateKeyPoint(uint8_t line_type);

    // Deletes every key point and the talk system.
    void Reset();
    SimpleListDynamic<KeyPointBase*, 4, 0>& GetKeyPoints() { return m_key_points; }
    const SimpleListDynamic<KeyPointBase*, 4, 0>& GetKeyPoints() const { return m_key_points; }
    // Takes ownership.
    void AddKeyPoint(KeyPointBase* key)
    {
        m_key_points.Add(key);
        KeyPointBase::CountEdit();
    }
    uint32_t GetMaxKeyObjID() const;

    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name)
    {
        m_name = name ? name : "";
        m_property_slot = {};
    }
    // The float property a parameter line's name found on its object (looked up again when the
    // object's properties are no longer the ones it was found in); a copy finds its own.
    OrrimPropertyTable::FloatSlot& PropertySlot() { return m_property_slot; }
    // The exported names are crossed: the getter's name stores, the setter's returns.
    void GetDefaultColor(uint32_t color) { m_color = color; }
    uint32_t SetDefaultColor() const { return m_color; }
    uint8_t GetType() const { return m_type; }
    void SetType(uint8_t type) { m_type = type; }
    bool IsType(uint8_t type) const { return m_type == type; }
    bool IsParent() const { return m_type == TYPE_OBJECT || m_type == TYPE_MATERIAL; }
    bool IsChild() const { return m_type == TYPE_PATH || m_type == TYPE_PARAMETER || m_type == TYPE_EXPRESSION; }
    uint32_t GetID() const { return m_id; }
    void SetID(uint32_t id) { m_id = id; }
    uint32_t GetTrackObjID() const { return m_object_id; }
    void SetTrackObjID(uint32_t id) { m_object_id = id; }
    BaseObject* GetTrackObject() const;
    int32_t GetCursor() const { return m_cursor; }
    void SetCursor(int32_t cursor) { m_cursor = cursor; }
    int32_t GetValueType() const { return m_value_type; }
    void SetValueType(int32_t type) { m_value_type = type; }
    bool GetTransformFlag() const { return m_transform; }
    void SetTransformFlag(bool on) { m_transform = on; }
    bool GetEditorFlag() const { return m_editor_flag; }
    void SetEditorFlag(bool on) { m_editor_flag = on; }
    uint8_t GetMaterialMarker() const { return m_material_marker; }
    void SetMaterialMarker(uint8_t marker) { m_material_marker = marker; }
    bool HasTalkSystem() const { return m_talk; }
    void SetTalkSystem(bool built) { m_talk = built; }
    void* GetGuiControl() const { return m_gui_control; }
    void SetGuiControl(void* control) { m_gui_control = control; }
    KeyPointBase* GetEditKey() const { return m_edit_key; }
    void SetEditKey(KeyPointBase* key) { m_edit_key = key; }

    // What the evaluation of the run starting at key point `first` derived, kept for the run's
    // next evaluation function (a copy of the line starts without).
    EvalFunctionCache& RunCache(int32_t first) { return m_run_caches[first]; }

    // Key point count (a count prefix), each key point's state, the cursor. Loading fails unless
    // the stored count is the line's present count.
    bool SaveState(scStream& stream);
    bool LoadState(scStream& stream);

private:
    SimpleListDynamic<KeyPointBase*, 4, 0> m_key_points;
    std::string m_name;
    uint32_t m_color = 0;
    uint8_t m_type = 0;
    uint32_t m_id = NO_ID;
    uint32_t m_object_id = NO_ID;
    int32_t m_cursor = 0;
    int32_t m_value_type = -1;
    bool m_transform = false;
    void* m_gui_control = nullptr;
    bool m_editor_flag = true;
    KeyPointBase* m_edit_key = nullptr;
    uint8_t m_material_marker = 0;
    // A talk system was built for this expression line (the dialogue subsystem keeps it).
    bool m_talk = false;
    std::map<int32_t, EvalFunctionCache> m_run_caches;
    OrrimPropertyTable::FloatSlot m_property_slot;
};

// The script file registered under the name: its bytes; empty when none.
std::string RegisteredScriptSource(const std::string& name);
// Registers Lua source under the name; false (nothing registered) for a compiled chunk (first
// byte 0x1B) or when no script file source is there.
bool RegisterScriptSource(const std::string& name, const std::string& source);
