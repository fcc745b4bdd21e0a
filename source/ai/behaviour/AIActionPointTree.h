// AIActionPointTree.h: the animation tree of an action point: the animations its file lists
// (`AITreeAnimation`) and the nodes that decide which animation follows which (`AITreeNode`), at
// random by weight or as a reaction to hits, damage, the character's health and the player's hits.
//
// The action point reads the file (AIActionPointTreeFile.cpp), owns every animation and every node
// (the root included) and walks the tree each step (AIActionPointTreeStep.cpp). A node refers to
// its animation and its children without owning them.
//
// Choices: the candidates among a node's children are the enabled ones that pass the choice's test
// (plain: no reaction condition at all; reaction: any condition met). One is drawn by weight; a
// child is not drawn twice in a row while there are at least two candidates. The weights are
// outside input: a negative one counts as 0 and the sum is taken in 64 bits, so no file makes it
// overflow or go negative.
//
// The save record of a tree is two flags per node in pre-order (enabled, current); it only fits
// the tree built from the same file, and a record that ends early fails the load.
//
// Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AIActionPoint;
class XMLElement;
class csControllerActor;
class scStream;

// {inner-zone type, count}: a hit-zone condition of an animation, or the hits a point counted.
struct AITreeZoneCount {
    int32_t type = 0;
    int32_t count = 0;
};
using AITreeZoneHits = std::vector<AITreeZoneCount>;

// An inner zone an animation shows or hides when it starts.
struct AITreeZoneShow {
    int32_t type = 0;
    bool adrenalin = false;
};

class AITreeAnimation {
public:
    // Reads one "anim" element: it needs an "anim_name" and a "resource" child with a non-empty
    // "path". A dynamic animation keeps the path and is resolved when it plays; another is loaded
    // on the controller now, and fails when the controller cannot load it.
    bool ParseXML(const XMLElement& anim, csControllerActor* controller, bool dynamic);

    // The special-animation index; a dynamic animation without one looks it up by path (0 while
    // it is not loaded).
    int32_t GetAnimationIndex();
    bool LoadAnimation();
    bool DestroyAnimation();
    bool IsAnimationLoaded();

    const std::string& GetName() const { return m_name; }
    const std::string& GetPath() const { return m_path; }
    bool IsDynamic() const { return m_dynamic; }
    int32_t GetShowZone() const { return m_show_zone; }
    int32_t GetHideZone() const { return m_hide_zone; }
    const AITreeZoneHits& GetHitZones() const { return m_hit_zones; }
    const std::vector<AITreeZoneShow>& GetZonesToShow() const { return m_zones_to_show; }
    const std::vector<AITreeZoneShow>& GetZonesToHide() const { return m_zones_to_hide; }

private:
    int32_t m_index = 0;
    std::string m_name;
    std::string m_path;
    bool m_dynamic = false;
    int32_t m_show_zone = 0;
    int32_t m_hide_zone = 0;
    AITreeZoneHits m_hit_zones;
    std::vector<AITreeZoneShow> m_zones_to_show;
    std::vector<AITreeZoneShow> m_zones_to_hide;
};

class AITreeNode {
public:
    static constexpr int32_t kDefaultProbability = 100;
    // Nodes nested deeper than this below "nodes" fail the whole tree.
    static constexpr int32_t kMaxDepth = 32;

    virtual ~AITreeNode() = default;
    // Pre-order: the enabled flag and whether the node is `current`, then the children.
    virtual bool SaveState(scStream& stream, const AITreeNode* current) const;
    // The same walk; `current` becomes the node whose current flag is set (null when none is).
    virtual bool LoadState(scStream& stream, AITreeNode** current);

    // The attributes of one "node" element (each only when present).
    void ParseXML(const XMLElement& node);
    // Builds the children from the "node" elements below `parent`, nodes made by the point; a node
    // whose "anim_name" names no animation of the point is left out. `depth` is this node's depth
    // (the root's is 0); false when the nesting goes deeper than kMaxDepth.
    bool ParseChildNodes(const XMLElement& parent, AIActionPoint& point, int32_t depth = 0);

    // The plain choice among the children without reaction conditions; null when there is none.
    AITreeNode* ChooseChild();
    // The reaction choice among the children whose condition the pending damage, zone hits,
    // health fraction or player hits meet. A health below 0 is no health (a character that is
    // not an animal) and meets no health condition.
    AITreeNode* ChooseReactionChild(float damage, const AITreeZoneHits& hits, float health, int32_t playerHits);
    // The node has a reaction condition (damage, health, player hits, or hit zones on its animation).
    bool IsReaction() const;

    AITreeAnimation* GetAnimation() const { return m_animation; }
    void SetAnimation(AITreeAnimation* animation) { m_animation = animation; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    int32_t GetProbability() const { return m_probability; }
    float GetReceivedDamage() const { return m_received_damage; }
    const std::string& GetName() const { return m_name; }
    bool GetStartImmediately() const { return m_start_immediately; }
    float GetHealthFraction() const { return m_health_fraction; }
    int32_t GetPlayerHitCount() const { return m_player_hit_count; }
    int32_t GetLastChild() const { return m_last_child; }
    float GetAnimationOffset() const { return m_animation_offset; }
    float GetAnimationSpeed() const { return m_animation_speed; }
    const std::vector<AITreeNode*>& GetChildren() const { return m_children; }

private:
    // The weighted draw among the children that `candidate` admits.
    template <class Test>
    AITreeNode* ChooseWeighted(Test candidate);
    bool MeetsReaction(float damage, const AITreeZoneHits& hits, float health, int32_t playerHits) const;

    AITreeAnimation* m_animation = nullptr;
    bool m_enabled = true;
    int32_t m_probability = kDefaultProbability;
    float m_received_damage = 0.0f;
    std::string m_name;
    bool m_start_immediately = false;
    float m_health_fraction = 0.0f;
    int32_t m_player_hit_count = 0;
    int32_t m_last_child = -1;
    float m_animation_offset = 0.0f;
    float m_animation_speed = 1.0f;
    std::vector<AITreeNode*> m_children;
};
