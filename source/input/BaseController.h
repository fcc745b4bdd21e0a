// BaseController.h: the root of every controller (`csBaseController`): actions read by name.
//
// Code that reacts to the player's keys asks by action name ("Fire", "Accept" ...), never by key.
// A controller holds one key-binding set (input/KeyBindings.h) per control schema, in load order,
// and answers the current state of an action as a float from the local keyboard and mouse through
// the game core's input interface (tvk::GuiHost): by the key type of the request or, with
// `KeyTypeFromBinding`, of the binding (1 or 0 for the key types, the axis x 1000 for the
// relative axes, 0 for the absolute ones).
//
// On the server, a remote player's object reads its actions from its client's user command
// (input/NetworkInput.h, input/UserCommand.h) instead, once the mask and the set are checked.
//
// The schema of a read is the multiplayer schema while a multiplayer session runs, else the
// single-player schema (plus 3 for a shooting gallery when the controller has six sets or more).
// A missing set, a masked controller or an unbound action reads 0; key types and key indices read
// -1. The sets belong to the key-binding cache. Main thread.
#pragma once

#include <vector>

#include "base/Types.h"
#include "foundation/scClass.h"
#include "input/KeyBindings.h"

class ControllableObject;
class XMLElement;
class luaParams;

class csBaseController : public scClass {
public:
    // Input masks (also the bits of the actors' and weapons' input masks).
    static constexpr uint32_t MI_NONE = 0;
    static constexpr uint32_t MI_WEAPON = 1;
    static constexpr uint32_t MI_TRANSLATION = 2;
    static constexpr uint32_t MI_ROTATION = 4;
    static constexpr uint32_t MI_LOOK_X = 8;
    static constexpr uint32_t MI_LOOK_Y = 16;
    static constexpr uint32_t MI_LOOK = 24;
    static constexpr uint32_t MI_WEAPON_CHANGE = 32;
    static constexpr uint32_t MI_WEAPON_AIM = 64;
    static constexpr uint32_t MI_WEAPON_SHOOT = 128;
    static constexpr uint32_t MI_WEAPON_RELOAD = 256;
    static constexpr uint32_t MI_TURN_180 = 512;
    static constexpr uint32_t MI_AUTOFRAME = 1024;
    static constexpr uint32_t MI_HUNTER_SENSE = 2048;
    static constexpr uint32_t MI_ALL = 4095;
    // The first player input type of a controllable object (types 3..6 are slots 0..3).
    static constexpr int32_t kFirstPlayerInputType = 3;
    static constexpr int32_t kPlayerSlots = 4;
    // The schema shift of a shooting gallery, and the sets it needs.
    static constexpr int32_t kGallerySchemaShift = 3;
    static constexpr int32_t kGallerySets = 6;
    // The range of the relative axes as actions read them.
    static constexpr float kAxisScale = 1000.0f;

    csBaseController() = default;
    ~csBaseController() override = default;

    virtual void Initialize(ControllableObject* object);
    virtual void AdvanceTime(float) {}
    virtual void AfterAdvanceTime() {}
    virtual void Reset() {}
    // Appends the cached set of the file and section (null included: the schema then reads 0).
    virtual void LoadBindings(const char* file, const char* section);
    virtual void OverwriteBindingsWithProfile() {}
    virtual float GetActionState(const char* action, eKeyType type);
    virtual void SetMaskInput(bool mask) { m_mask_input = mask; }
    // Loads the sets of every "bindings" child with both "def" and "section", in order.
    virtual void ParseXMLElement(XMLElement* element);

    // Declares the script class "csBaseController" (the engine's registration table runs it).
    static void DeclareScriptClass();
    // "LoadBindings"(file, section).
    void scLoadBindings(luaParams& params);

    // -1 when masked, the set is missing or the action is not bound.
    eKeyType GetActionKeyType(const char* action) const;
    // The key bound to the action in the set of the current schema; -1 when none.
    int32_t GetKeyIndex(const char* action) const;
    int32_t GetActionSchemaNumber() const;
    // Values outside 0 .. sets-1 are ignored; an accepted one calls OverwriteBindingsWithProfile.
    void SetActiveSchema(int32_t schema);
    void SetActiveSchemaMP(int32_t schema);
    // The player slot's entries of the game core's schema tables.
    void UpdateActiveSchema();
    // Stored in the input interface (nothing reads it on this platform).
    void SetSouthPaw(bool on);
    // No light gun on this platform.
    bool GetIsGun() const { return false; }

    bool GetMaskInput() const { return m_mask_input; }
    bool GetFrameMaskInput() const { return m_frame_mask_input; }
    void SetFrameMaskInput(bool mask) { m_frame_mask_input = mask; }
    int32_t GetActiveSchema() const { return m_active_schema; }
    int32_t GetActiveSchemaMP() const { return m_active_schema_mp; }
    int32_t GetSchemasCount() const { return int32_t(m_bindings.size()); }
    csKeyBindings* GetBindings(int32_t schema) const;
    ControllableObject* GetControlledObject() const { return m_object; }
    // The controlled object's player slot, or the controller's own without an object.
    int32_t GetPlayerSlot() const;
    void SetPlayerSlot(int32_t slot) { m_player_slot = slot; }

protected:
    bool m_mask_input = false;
    bool m_frame_mask_input = false;
    int32_t m_active_schema = 0;
    int32_t m_active_schema_mp = 0;
    int32_t m_player_slot = 0;
    std::vector<csKeyBindings*> m_bindings;
    ControllableObject* m_object = nullptr;
};
