// AIActionPoint.h: the action point that level designers place (`AIActionPoint`, object type 5,
// script class "AIActionPoint").
//
// Over the action point base it answers the alerted and nervous bot events with its own handling,
// loads its animation with the point when "Dynamic load" is set, switches an animal user's leg IK
// and IK body rotation off while it is there, tells the AI entity searches what it may be used for
// ("Usage": 1 escape, 2 attack) and the path graph whether it is a node ("Pathgraph connection").
// After a load with a user, the third update puts the user's character back where it stood and
// how it faced when the game was saved.
//
// The point names an animation-tree file ("Animation XML"; "*.xml", the editor's empty choice, and
// the empty text name none); the tree itself and its state are not part of this class, so a saved
// record that carries tree state is refused.
//
// Files: AIActionPoint.cpp, AIActionPointScript.cpp (properties and script classes). Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIActionPointBase.h"

class AIActionPoint : public AIActionPointBase {
public:
    // What the AI entity searches may use the point for.
    enum EAIActionPointUsage : int32_t { AIAPU_NONE = 0, AIAPU_ESCAPE = 1, AIAPU_ATTACK = 2 };
    // Updates after a load at which the user's character is put back.
    static constexpr int32_t kRestoreDelay = 3;
    // The "Animation XML" text by which the editor says "none".
    static constexpr const char* kNoAnimXml = "*.xml";

    AIActionPoint();
    ~AIActionPoint() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "AIActionPoint"; }
    void AdvanceTime(float dt) override;
    // The base record; whether tree state follows (never, here); with a user, the character's
    // position and yaw.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;

    // ---- The point's operations
    void InitializeFromAI(AIBot* bot) override;
    void ResetBot() override;
    // Kind 2: "Alert"; kind 32: "Nervous"; others as the point base.
    EAIPointEventHandling GetEventHandling(uint8_t kind) override;
    bool IsDynamicLoad() override { return m_dynamic_load; }

    int32_t GetRestoreCountdown() const { return m_restore_countdown; }
    const VECTOR3& GetSavedPosition() const { return m_saved_position; }
    float GetSavedYaw() const { return m_saved_yaw; }

    // ---- Properties
    int32_t getAlertHandling() const { return m_alert_handling; }
    void setAlertHandling(const int32_t& value) { m_alert_handling = value; }
    int32_t getNervousHandling() const { return m_nervous_handling; }
    void setNervousHandling(const int32_t& value) { m_nervous_handling = value; }
    bool getDynamicLoad() const { return m_dynamic_load; }
    void setDynamicLoad(const bool& on) { m_dynamic_load = on; }
    bool IsPathgraphConnection() const { return m_pathgraph_connection; }
    bool getPathgraphConnection() const { return m_pathgraph_connection; }
    void setPathgraphConnection(const bool& on) { m_pathgraph_connection = on; }
    bool getIkDisable() const { return m_ik_off; }
    void setIkDisable(const bool& on) { m_ik_off = on; }
    bool getIkBodyRotDisable() const { return m_ik_body_rotation_off; }
    void setIkBodyRotDisable(const bool& on) { m_ik_body_rotation_off = on; }
    int32_t GetUsage() const { return m_usage; }
    int32_t getUsage() const { return m_usage; }
    void setUsage(const int32_t& usage) { m_usage = usage; }
    // A text other than "" and exactly "*.xml" is kept; anything else names no file.
    void SetAnimXMLFileName(const char* name);
    const char* GetAnimXMLFileName() const { return m_anim_xml.empty() ? nullptr : m_anim_xml.c_str(); }
    baseString getAnimXML() const { return m_anim_xml; }
    void setAnimXML(const baseString& name) { SetAnimXMLFileName(name.c_str()); }

    // Declares the script class "AIActionPoint" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    void DeclareActionPointProperties();
    // The user's mixer when the user is an animal; null otherwise.
    class asActorAnimationMixer* AnimalMixer() const;

    int32_t m_alert_handling = AIPEH_NEXT_POINT;
    int32_t m_nervous_handling = AIPEH_NEXT_POINT;
    bool m_dynamic_load = false;
    bool m_pathgraph_connection = false;
    bool m_ik_off = false;
    int32_t m_usage = AIAPU_NONE;
    bool m_ik_body_rotation_off = false;
    baseString m_anim_xml;
    int32_t m_restore_countdown = 0;
    VECTOR3 m_saved_position{0.0f, 0.0f, 0.0f};
    float m_saved_yaw = 0.0f;
};
