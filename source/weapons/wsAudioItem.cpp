// wsAudioItem: the message lists, the diary report on pick-up and the script class.
#include "weapons/wsAudioItem.h"

#include <cstdio>

#include "actors/Actor.h"
#include "files/XMLElement.h"
#include "objects/ObjectTypes.h"
#include "script/ScriptBinding.h"
#include "weapons/ItemPickupHost.h"

namespace audio_item {
namespace {

// Keeps the registered audio messages and the ones the player has picked up, and ties them to
// items in the world. This list owns the definitions, while the picked-up list only points at
// them; an item holds just an id and looks its definition up here. Messages are added first, then
// AllMessagesLoaded sizes the second list, and PickUpItem records a pick-up through PickupMessage,
// which also checks for the achievement.
std::vector<std::unique_ptr<wsAudioItem::AudioMessageDef>>& AllMessages()
{
    static std::vector<std::unique_ptr<wsAudioItem::AudioMessageDef>> messages;
    return messages;
}

std::vector<wsAudioItem::AudioMessageDef*>& PickedMessages()
{
    static std::vector<wsAudioItem::AudioMessageDef*> messages;
    return messages;
}

// The definition's position in the registered list; -1 when it is not there.
int32_t IndexOf(const wsAudioItem::AudioMessageDef* def)
{
    // Matches by address, not by id, so the result is the registration position, counted from 0.
    const auto& all = AllMessages();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == def) return int32_t(i);
    return -1;
}

}  // namespace
}  // namespace audio_item

wsAudioItem::wsAudioItem() { SetType(OT_AUDIO_ITEM); }

void wsAudioItem::AdvanceTime(float dt)
{
    if (IsItem()) wsItem::AdvanceTime(dt);
    // The remains of a shot item drop to the ground although they were taken.
    else if (GetFallAfterHit()) AdvanceLying(dt);
}

void wsAudioItem::SwitchToItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor)
{
    wsItem::SwitchToItem(position, rotation, velocity, actor);
    MakeMixerPhysical();
}

void wsAudioItem::ParseXMLElement(XMLElement* root)
{
    if (!root) return;
    uint32_t id = 0;
    root->GetAttributeValue("item_id", id);
    // An id that no registered message has clears the item's message, so the definitions must be
    // registered before items are parsed.
    SetMessage(FindMessage(id));
    wsItem::ParseXMLElement(root);
}

wsAudioItem::AudioMessageDef* wsAudioItem::GetMessageDef() const
{
    // Looked up on each call instead of kept as a pointer, so after DestroyMessageList the item
    // gets null and not a dangling address. The separate flag lets 0 serve as a real id.
    return m_has_message ? FindMessage(m_message_id) : nullptr;
}

void wsAudioItem::SetMessage(const AudioMessageDef* def)
{
    m_has_message = def != nullptr;
    m_message_id = def ? def->id : 0;
}

bool wsAudioItem::PickUpItem(Actor* actor)
{
    const bool taken = wsItem::PickUpItem(actor);
    AudioMessageDef* def = GetMessageDef();
    // The base result is returned but not tested: a local player's attempt records the message
    // even if the base class refused the item.
    if (!actor || !actor->IsLocalPlayerInput() || !def) return taken;
    tvk::ItemPickupHost& host = tvk::ItemPickupHost::Get();
    const int32_t index = audio_item::IndexOf(def);
    if (host.HasRules() && index >= 0) {
        char text[16];
        // The rules receive the registration position as text, so the third registered message is
        // sent as "2". An int32_t index needs at most 10 digits and a terminator, which fits in 16
        // bytes.
        std::snprintf(text, sizeof text, "%d", index);
        host.SetAttribute("HunterDiaryPlay", text);
    }
    PickupMessage(def);
    return taken;
}

// ---- The message lists ---------------------------------------------------------------------------

void wsAudioItem::AddMessage(std::unique_ptr<AudioMessageDef> def)
{
    // Ids have to be unique. FindMessage returns the first match, and two definitions sharing an
    // id count as one pick-up: of 3 registered, at most 2 could be picked up and
    // AllMessagesPickedUp would stay false.
    if (def) audio_item::AllMessages().push_back(std::move(def));
}

// Call after the last AddMessage. Since an id is picked up at most once, this capacity is enough
// for the whole game.
void wsAudioItem::AllMessagesLoaded() { audio_item::PickedMessages().reserve(audio_item::AllMessages().size()); }

int32_t wsAudioItem::GetMessagesCount() { return int32_t(audio_item::AllMessages().size()); }

int32_t wsAudioItem::GetPickupedMessagesCount() { return int32_t(audio_item::PickedMessages().size()); }

wsAudioItem::AudioMessageDef* wsAudioItem::GetMessageA(int32_t index)
{
    const auto& all = audio_item::AllMessages();
    return index >= 0 && size_t(index) < all.size() ? all[size_t(index)].get() : nullptr;
}

wsAudioItem::AudioMessageDef* wsAudioItem::FindMessage(uint32_t id)
{
    for (const auto& def : audio_item::AllMessages())
        if (def->id == id) return def.get();
    return nullptr;
}

bool wsAudioItem::IsPickuped(uint32_t id)
{
    for (const AudioMessageDef* def : audio_item::PickedMessages())
        if (def->id == id) return true;
    return false;
}

void wsAudioItem::PickupMessage(AudioMessageDef* def)
{
    if (!def) return;
    // Refusing duplicates keeps the two list sizes comparable, which is all that
    // AllMessagesPickedUp looks at.
    if (!IsPickuped(def->id)) audio_item::PickedMessages().push_back(def);
    tvk::ItemPickupHost& host = tvk::ItemPickupHost::Get();
    if (AllMessagesPickedUp() && host.HasAchievements()) host.CompleteAchievement(kAllMessagesAchievement);
}

// Compares sizes only, so it is also true while both lists are empty.
bool wsAudioItem::AllMessagesPickedUp() { return audio_item::AllMessages().size() == audio_item::PickedMessages().size(); }

void wsAudioItem::ResetPickupedMessages() { audio_item::PickedMessages().clear(); }

void wsAudioItem::DestroyMessageList()
{
    // The picked-up list only points into the registered one: it goes first.
    audio_item::PickedMessages().clear();
    // clear() keeps the capacity; this asks for the memory back as well.
    audio_item::PickedMessages().shrink_to_fit();
    audio_item::AllMessages().clear();
    audio_item::AllMessages().shrink_to_fit();
}

// ---- The script class ----------------------------------------------------------------------------

void wsAudioItem::scSetMessage(luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("wsAudioItem::scAddMessage wrong param! Expected int.");
    // An unknown id leaves the current message in place, unlike ParseXMLElement, which clears it.
    if (AudioMessageDef* def = FindMessage(uint32_t(params.GetInt(1)))) SetMessage(def);
}

void wsAudioItem::DeclareScriptClass()
{
    ScriptBinding<wsAudioItem>::Register<wsItem>("wsAudioItem").DeclareMethod("scSetMessage", &wsAudioItem::scSetMessage);
}
