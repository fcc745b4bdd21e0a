// wsHealthPack.h: the health pack, which heals the local player that takes it, and the skull (also
// the experience item), a collectable that only counts.
//
// A local player at full health refuses a pack unless the pack forces its pick-up; other actors
// take packs without healing. Neither class keeps a save state of its own. While a pack lies in the
// world it runs the item's update; once taken it stands still, except the remains of a shot pack
// with "fall_after_hit", which fall to the ground. Main thread.
#pragma once

#include "weapons/wsItem.h"

class wsHealthPack : public wsItem {
public:
    static constexpr float kDefaultHealth = 999.0f;
    // The hardest difficulty heals with this part of the pack.
    static constexpr int32_t kHardDifficulty = 2;
    static constexpr float kHardDifficultyFactor = 0.6f;
    // The level statistic of health packs taken.
    static constexpr int32_t kHealthPacksStat = 22;

    wsHealthPack();

    const char* getObjTypeName() override { return "wsHealthPack"; }
    bool SaveState(scStream&) override { return true; }
    bool LoadState(scStream&) override { return true; }
    using wsItem::SaveState;
    void AdvanceTime(float dt) override;
    void SwitchToItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor) override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;
    // Reads "health" and then the item keys.
    void ParseXMLElement(XMLElement* root) override;
    bool PickUpItem(Actor* actor) override;

    float GetHealthAmount() const { return m_health; }
    void SetHealthAmount(float health) { m_health = health; }

    static void DeclareScriptClass();

private:
    float m_health = kDefaultHealth;
};

class wsSkull : public wsHealthPack {
public:
    wsSkull();

    const char* getObjTypeName() override { return "wsSkull"; }
    // Only counts: the plain item's pick-up (and never a log line).
    bool PickUpItem(Actor* actor) override { return wsItem::PickUpItem(actor); }

    static void DeclareScriptClass();
};
