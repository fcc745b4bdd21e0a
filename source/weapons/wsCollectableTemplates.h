// wsCollectableTemplates.h: the templates of the collectable and utility items: "health" makes
// health packs, "skull" and "experience_item" skulls, "back_story_item" audio items and
// "flashlight" flashlights (each the item registry's creator for its roots). They add nothing to
// the item template but the class they make and their `ItemType`.
//
// A networked flashlight is registered for replication by the network layer once it exists; the
// others are never replicated. Main thread.
#pragma once

#include "weapons/wsItemTemplate.h"

class wsHealthPackTemplate : public wsItemTemplate {
public:
    ItemType GetItemType() override { return ITEM_TYPE_HEALTH_PACK; }
    wsItem* CreateItemInternal() override;
    static wsItemTemplate* CreateInstance();
};

class wsSkullTemplate : public wsItemTemplate {
public:
    ItemType GetItemType() override { return ITEM_TYPE_SKULL; }
    wsItem* CreateItemInternal() override;
    static wsItemTemplate* CreateInstance();
};

class wsAudioItemTemplate : public wsItemTemplate {
public:
    ItemType GetItemType() override { return ITEM_TYPE_AUDIO_ITEM; }
    wsItem* CreateItemInternal() override;
    static wsItemTemplate* CreateInstance();
};

class wsFlashlightTemplate : public wsItemTemplate {
public:
    ItemType GetItemType() override { return ITEM_TYPE_FLASHLIGHT; }
    wsItem* CreateItemInternal() override;
    static wsItemTemplate* CreateInstance();
};
