// Reads arbitrary bytes as "scripts\hit_effects.xml": the types it gives are all started by a hit
// and run until they end.
#include <string_view>

#include "files/XMLClass.h"
#include "objects/DamageInfo.h"
#include "particles/EffectManager.h"
#include "particles/HitEffectManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLClass document;
    if (document.Read(std::string_view(reinterpret_cast<const char*>(data), size), 0) == 0) {
        HitEffectManager& hits = *HitEffectManager::GetInstance();
        hits.ParseXmlElement(&document);
        DamageInfo hit;
        for (const auto& type : hits.GetTypes()) hits.AddHitEffect(type->key, hit);
        for (int frame = 0; frame < 20 && !hits.GetRunning().empty(); ++frame) {
            hits.AdvanceTime(0.1f);
            EffectManager::GetInstance()->AdvanceTime(0.1f);
        }
    }
    HitEffectManager::DeleteInstance();
    EffectManager::DeleteInstance();
    return 0;
}
