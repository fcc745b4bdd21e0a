/*
 * Plugs the game core into the shooting targets, the world and the deferred renderer through small
 * adapters with static lifetime. Reports of accuracy and score are logged and passed to
 * `GameCore::gdiface`, the end of a world frees the marks' shared hit maps, and a question about a
 * part's hole texture goes to the part itself. InstallTargetLinks registers the adapters, and
 * RemoveTargetLinks takes out those still in place.
 */
#include "core/TargetLinks.h"

#include "base/Log.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "gameplay/objects/TargetPartMark.h"
#include "gameplay/objects/TargetRules.h"
#include "render/scene/TargetPartTextures.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class RulesTargets final : public TargetRules {
public:
    void AddTargetAccuracy(int32_t player, float accuracy) override
    {
        LOG("targets: AddTargetAccuracy(%d, %.2f)", player, accuracy);
        // The interface pointer is read at the moment of the report, so a rules object set after
        // installation is still reached; without one the report ends in the log.
        if (GameCore::gdiface) GameCore::gdiface->AddTargetAccuracy(player, accuracy);
    }
    void AddTargetScore(int32_t player, int32_t score, int32_t bonus_a, int32_t bonus_b, const VECTOR3& position,
                        uint32_t part, uint32_t flags) override
    {
        LOG("targets: AddTargetScore(%d, %d, %d, %d, %.3f %.3f %.3f, part %u, flags 0x%x)", player, score, bonus_a,
            bonus_b, position.x, position.y, position.z, part, flags);
        if (GameCore::gdiface) GameCore::gdiface->AddTargetScore(player, score, bonus_a, bonus_b, position, part, flags);
    }
};

RulesTargets s_rules_targets;

// The marks' shared hit maps belong to the level: they go with the world.
class TargetWorld final : public WorldSeam {
public:
    void OnWorldDestroyed(bool) override { TargetPartMark::ReleaseHitmaps(); }
};

TargetWorld s_target_world;

// The deferred pass draws a paper mark's holes from its hole texture.
class TargetTextures final : public TargetPartSeam {
public:
    int32_t GetAlphaTextureID(GeometricObject& part) override
    {
        auto* target_part = dynamic_cast<TargetPart*>(&part);
        // An object that is not a TargetPart gets -1 instead of a texture id.
        return target_part ? target_part->GetAlphaTextureID() : -1;
    }
};

TargetTextures s_target_textures;

}  // namespace

void InstallTargetLinks()
{
    // An implementation installed earlier keeps its place. The world seam has no such check:
    // WorldLinks.cpp registers its own object there too.
    if (!TargetRules::Installed()) TargetRules::Install(&s_rules_targets);
    WorldSeam::Install(&s_target_world);
    if (!TargetPartSeam::Installed()) TargetPartSeam::Install(&s_target_textures);
}

void RemoveTargetLinks()
{
    // Cleared only while it still points here, so another implementation survives the removal.
    if (TargetRules::Installed() == &s_rules_targets) TargetRules::Install(nullptr);
    WorldSeam::Uninstall(&s_target_world);
    if (TargetPartSeam::Installed() == &s_target_textures) TargetPartSeam::Install(nullptr);
}

}  // namespace tvk
