// The templates of the collectable and utility items: each makes items of its class.
#include "weapons/wsCollectableTemplates.h"

#include <new>

#include "weapons/wsAudioItem.h"
#include "weapons/wsFlashlight.h"
#include "weapons/wsHealthPack.h"

// Each pair below ties one template class to the item class it makes, and must agree with the
// GetItemType of that template. Allocation does not throw: when memory runs out both functions
// return null, so their callers have to check the result.
wsItem* wsHealthPackTemplate::CreateItemInternal() { return new (std::nothrow) wsHealthPack(); }
wsItemTemplate* wsHealthPackTemplate::CreateInstance() { return new (std::nothrow) wsHealthPackTemplate(); }

wsItem* wsSkullTemplate::CreateItemInternal() { return new (std::nothrow) wsSkull(); }
wsItemTemplate* wsSkullTemplate::CreateInstance() { return new (std::nothrow) wsSkullTemplate(); }

wsItem* wsAudioItemTemplate::CreateItemInternal() { return new (std::nothrow) wsAudioItem(); }
wsItemTemplate* wsAudioItemTemplate::CreateInstance() { return new (std::nothrow) wsAudioItemTemplate(); }

wsItem* wsFlashlightTemplate::CreateItemInternal() { return new (std::nothrow) wsFlashlight(); }
wsItemTemplate* wsFlashlightTemplate::CreateInstance() { return new (std::nothrow) wsFlashlightTemplate(); }
