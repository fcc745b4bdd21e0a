// HSAnimalSign.h: a hunter-sense animal sign (object type 96): the player walks up to it and
// interacts with it. While enabled it tells its scripts "OnInPoint" every frame the player stands
// within 1.5 units and keeps a reached flag once the player came within Range; it is an
// interaction candidate for the player's controller until the player interacts, which sends
// "OnCloseRange" and reports the sign reached to the rules once until the next `Initialize`.
// While the sign is in the player's interaction range the HUD offers the use prompt.
//
// A disabled sign swallows the controller's "OnInteract" and "OnInInteractiveRange": they reach
// neither its scripts nor the rules.
//
// Main thread (the world's object pass and the controller's events).
#pragma once

#include "actors/BaseHunterSense.h"

class HSAnimalSign : public BaseHunterSense {
public:
    // The use prompt's text id.
    static constexpr uint32_t kUsePromptTextID = 130308;

    HSAnimalSign();
    ~HSAnimalSign() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    bool OnEvent(const char* event, scClass* sender) override;
    bool SaveState(scStream& stream) override;
    // False when the base block or the reached flag cannot be read.
    bool LoadState(scStream& stream) override;
    using BaseObject::SaveState;
    using BaseObject::LoadState;
    const char* getObjTypeName() override { return "HSAnimalSign"; }
    void Activate() override;
    void AdvanceTime(float seconds) override;
    void Initialize() override;
    int GetExpScore() override { return m_score; }

    // ---- Properties
    int getScore() const { return m_score; }
    void setScore(int score) { m_score = score; }
    float getRange() const { return m_range; }
    void setRange(float range) { m_range = range; }
    // The sign's hunter-sense type: its object type.
    int GetHSType() const { return int(GetType()); }
    bool GetReached() const { return (m_flags & kReached) != 0; }

    // Declares the script class "HSAnimalSign" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    static constexpr uint8_t kReached = 0x1;

    float m_range = 1.0f;
    int32_t m_score = 50;
    uint8_t m_flags = 0;
};
