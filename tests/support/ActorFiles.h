// ActorFiles: the demo actor files (templates and the zone and category tables under
// data/models) in a test's data root, and a hold on the actor caches.
#pragma once

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace tvk::test {

// The demo files as the engine names them.
inline constexpr const char* kDemoDamageZonesFile = "models\\actors\\damage_zones.def";
inline constexpr const char* kDemoBulletCategoriesFile = "models\\actors\\bullet_categories.def";
inline constexpr const char* kDemoSoldierTemplate = "models\\actors\\soldier\\soldier_template.xml";
inline constexpr const char* kDemoPlayerTemplate = "models\\actors\\player\\player_template.xml";

// The source of a demo actor file (data/models/<relative>), as text.
std::string DemoActorFileText(const std::string& relative);
// Copies every demo actor file below `root`, where the build puts them ("Models/...").
void WriteDemoActorFiles(const TempDir& root);

// The seeds of the weapon-list fuzz target (fuzz/corpus/weapons_def/): the demo "weapons.def", and
// a list of odd commands (any case, paths without folders or extension, other commands, empty
// parameters, an empty sound section).
std::vector<NamedInput> WeaponsDefFuzzSeeds();

// Empties the zone, category and template caches when made and when it goes, so that no test sees
// another's tables.
class ActorCachesScope {
public:
    ActorCachesScope() { Clear(); }
    ~ActorCachesScope() { Clear(); }
    ActorCachesScope(const ActorCachesScope&) = delete;
    ActorCachesScope& operator=(const ActorCachesScope&) = delete;

private:
    static void Clear();
};

}  // namespace tvk::test
