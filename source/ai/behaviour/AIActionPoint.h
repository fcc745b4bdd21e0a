// AIActionPoint.h: the action point that level designers place (`AIActionPoint`, object type 5,
// script class "AIActionPoint").
//
// Over the action point base it answers the alerted and nervous bot events with its own handling,
// loads its animation with the point when "Dynamic load" is set, switches an animal user's leg IK
// and IK body rotation off while it is there, tells the AI entity searches what it may be used for
// ("Usage": 1 escape, 2 attack) and the path graph whether it is a node ("Pathgraph connection").
//
// The point may name an animation-tree file ("Animation XML"; "*.xml", the editor's empty choice,
// and the empty text name none; AIActionPointTree.h): its animations then follow one another by
// the tree's choices, react to the damage and inner-zone hits the user's character takes since
// the node started, an animal user's health and the player's hits, and a script may ask for a
// node by name. A point with a tree is finished when the tree has ended. Parsed files are shared
// by all points until the next map load (`ReleaseXmlAll`); a file that does not load, whose root
// is not "animation_tree", or whose nodes nest deeper than AITreeNode::kMaxDepth leaves the point
// without tree (logged).
//
// After a load the third update puts the user's character back where it stood and how it faced
// when the game was saved, and plays the saved tree node again from the saved time. A record that
// carries tree state for a point whose file gives it no tree fails the load.
//
// Files: AIActionPoint.cpp (use, save), AIActionPointScript.cpp (properties and script classes),
// AIActionPointTreeFile.cpp (reading the tree), AIActionPointTreeStep.cpp (walking it, hits).
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/behaviour/AIActionPointBase.h"
#include "ai/behaviour/AIActionPointTree.h"
#include "ai/navigation/PathGraphConnected.h"

class XMLClass;
class XMLFileObject;

class AIActionPoint : public AIActionPointBase, public tvk::PathGraphConnected {
public:
    // What the AI entity searches may use the point for.
    enum EAIActionPointUsage : int32_t { AIAPU_NONE = 0, AIAPU_ESCAPE = 1, AIAPU_ATTACK = 2 };
    // Updates after a load at which the user's character is put back.
    static constexpr int32_t kRestoreDelay = 3;
    // The "Animation XML" text by which the editor says "none".
    static constexpr const char* kNoAnimXml = "*.xml";
    // Seconds after the start or a load before a node animation may count as finished.
    static constexpr float kNodeTime = 0.1f;
    // Tree nodes visited in one update at most.
    static constexpr int32_t kTreePasses = 3;

    AIActionPoint();
    ~AIActionPoint() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "AIActionPoint"; }
    void AdvanceTime(float dt) override;
    // The base record; whether tree state follows (a tree, a user and a controller) and then the
    // tree, the pending damage, the node time and the playing time; with a user, the character's
    // position and yaw.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;

    // ---- The point's operations
    void InitializeFromAI(AIBot* bot) override;
    void ResetBot() override;
    // Both start the tree again from its root.
    void Enter(AIBot* bot, AIPointBase* from, eMoveDirectionType direction) override;
    void Spawn(AIBot* bot) override;
    // No tree node plays and the action is finished.
    bool IsFinished() override { return !m_current_node && m_action_state == kActionFinished; }
    // A spawned user starts in the root's first child, unblended.
    void PlayEnterAnimation() override;
    // Without tree animations those of the base; with them, every tree animation.
    void LoadAnimation() override;
    void DestroyAnimation() override;
    bool IsAnimationLoaded() override;
    // Kind 2: "Alert"; kind 32: "Nervous"; others as the point base.
    EAIPointEventHandling GetEventHandling(uint8_t kind) override;
    bool IsDynamicLoad() override { return m_dynamic_load; }

    // ---- The animation tree
    // Builds the tree of "Animation XML" (loading its animations on the controller); the old tree
    // goes first. No name, no controller or no file: no tree.
    void ParseXMLAnims(csControllerActor* controller);
    // The parsed file of that name, from the cache or loaded into it; null when it does not load.
    static XMLClass* GetXMLClass(const char* name);
    static XMLClass* CreateNewXml(const char* name);
    static void ReleaseXmlAll();
    static int32_t GetXmlCacheCount() { return int32_t(s_xml_anims_list.size()); }
    AITreeNode* CreateTreeNode();
    AITreeAnimation* GetTreeAnimation(const char* name) const;
    // The current node's animation name, "---" without one.
    const char* GetActiveTreeAnimationName() const;
    // The first node (in creation order) whose animation, or whose own name, is `name` (any case).
    void EnableAnimation(const char* name, bool on);
    void EnableNode(const char* name, bool on);
    void EnableAllNodes(bool on);
    // The first node of that name (any case), null when none.
    AITreeNode* FindTreeNode(const char* name) const;
    void RequestTreeNode(AITreeNode* node) { m_requested_node = node; }
    // A hit on the user's character: damage, and an inner zone's hit count by the zone's parameters.
    void PointHitActor(BaseActor* hit, float damage, const VECTOR3& position, BaseActor* attacker, uint32_t zone);

    AITreeNode* GetRootNode() const { return m_root_node; }
    AITreeNode* GetCurrentNode() const { return m_current_node; }
    AITreeNode* GetRequestedNode() const { return m_requested_node; }
    int32_t GetTreeNodeCount() const { return int32_t(m_tree_nodes.size()); }
    int32_t GetTreeAnimationCount() const { return int32_t(m_tree_animations.size()); }
    const AITreeZoneHits& GetZoneHits() const { return m_zone_hits; }
    float GetReceivedDamage() const { return m_received_damage; }
    float GetNodeTime() const { return m_node_time; }

    int32_t GetRestoreCountdown() const { return m_restore_countdown; }
    const VECTOR3& GetSavedPosition() const { return m_saved_position; }
    float GetSavedYaw() const { return m_saved_yaw; }

    // ---- Properties
    int32_t getAlertHandling() const { return m_alert_handling; }
    int32_t getEventAlert() const { return m_alert_handling; }
    void setAlertHandling(const int32_t& value) { m_alert_handling = value; }
    int32_t getNervousHandling() const { return m_nervous_handling; }
    void setNervousHandling(const int32_t& value) { m_nervous_handling = value; }
    bool getDynamicLoad() const { return m_dynamic_load; }
    void setDynamicLoad(const bool& on) { m_dynamic_load = on; }
    bool IsPathgraphConnection() const override { return m_pathgraph_connection; }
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
    void FreeTree();
    // The saved placement and tree node, once the countdown ends.
    void AdvanceRestore();
    // One step of the tree (at most kTreePasses nodes).
    void AdvanceTree(float dt);
    // Plays a node's animation and shows and hides its zones; false for a node without one.
    bool StartNode(AITreeNode& node, class Animal* animal);
    void ClearHitBookkeeping();
    bool SaveTree(scStream& stream);
    bool LoadTree(scStream& stream);

    int32_t m_alert_handling = AIPEH_NEXT_POINT;
    int32_t m_nervous_handling = AIPEH_NEXT_POINT;
    bool m_dynamic_load = false;
    bool m_pathgraph_connection = false;
    bool m_ik_off = false;
    int32_t m_usage = AIAPU_NONE;
    bool m_ik_body_rotation_off = false;
    baseString m_anim_xml;
    AITreeZoneHits m_zone_hits;
    float m_received_damage = 0.0f;
    float m_node_time = kNodeTime;
    int32_t m_restore_countdown = 0;
    VECTOR3 m_saved_position{0.0f, 0.0f, 0.0f};
    float m_saved_yaw = 0.0f;
    float m_saved_animation_time = 0.0f;
    AITreeNode* m_restore_node = nullptr;
    AITreeNode* m_current_node = nullptr;
    AITreeNode* m_root_node = nullptr;
    AITreeNode* m_requested_node = nullptr;
    std::vector<std::unique_ptr<AITreeAnimation>> m_tree_animations;
    std::vector<std::unique_ptr<AITreeNode>> m_tree_nodes;

    static std::vector<std::unique_ptr<XMLFileObject>> s_xml_anims_list;
};
