// wsAudioItem.h: the back-story item: taking it plays a recorded message through the game rules
// and counts it among the collected messages.
//
// Message definitions are registered in one list that owns them; a second list keeps those
// already picked up. When the two lists hold the same number of definitions every message has
// been found and the achievement completes. An item keeps its message's id, not the definition:
// destroying the list deletes definitions while items still name them, and a lookup by id then
// simply finds none. The item keeps no save state. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "weapons/wsItem.h"

class luaParams;

class wsAudioItem : public wsItem {
public:
    // A registered message: its id and the one array it owns.
    struct AudioMessageDef {
        uint32_t id = 0;
        std::vector<uint8_t> data;
    };

    static constexpr int32_t kAllMessagesAchievement = 12;

    wsAudioItem();

    const char* getObjTypeName() override { return "wsAudioItem"; }
    bool SaveState(scStream&) override { return true; }
    bool LoadState(scStream&) override { return true; }
    using wsItem::SaveState;
    void AdvanceTime(float dt) override;
    void SwitchToItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor) override;
    // Reads "item_id" (0 when missing): the first registered message of that id, or none.
    void ParseXMLElement(XMLElement* root) override;
    bool PickUpItem(Actor* actor) override;

    // The item's message while a registered definition has its id; null otherwise.
    AudioMessageDef* GetMessageDef() const;
    void SetMessage(const AudioMessageDef* def);
    bool HasMessage() const { return m_has_message; }
    uint32_t GetMessageId() const { return m_message_id; }

    // ---- The message lists
    // Appends a definition; the list owns it (null is ignored).
    static void AddMessage(std::unique_ptr<AudioMessageDef> def);
    // Room in the picked-up list for every registered definition.
    static void AllMessagesLoaded();
    static int32_t GetMessagesCount();
    // The definition at the index; null outside the list.
    static AudioMessageDef* GetMessageA(int32_t index);
    // The first definition with the id; null when none.
    static AudioMessageDef* FindMessage(uint32_t id);
    static bool IsPickuped(uint32_t id);
    // Counts the definition as picked up (once per id) and completes the achievement when every
    // registered message is.
    static void PickupMessage(AudioMessageDef* def);
    static bool AllMessagesPickedUp();
    static int32_t GetPickupedMessagesCount();
    // A new game: nothing picked up yet.
    static void ResetPickupedMessages();
    // Deletes every definition and empties both lists.
    static void DestroyMessageList();

    static void DeclareScriptClass();

private:
    void scSetMessage(luaParams& params);

    uint32_t m_message_id = 0;
    bool m_has_message = false;
};
