// ItemSpawnerHost.h: what the item and decoy spawners ask of the game core above them: the title's
// rules (events, statistics, the hunter-sense lists) and the game state that decides which item
// types may be spawned.
//
// With nothing installed, or without the title's interface, every call answers as a game without
// rules would: no event is taken, no statistic kept, no object highlighted, every item type
// allowed. `Install(nullptr)` removes the host; the installer keeps it alive. Main thread.
#pragma once

#include "base/Types.h"
#include "foundation/SimpleList.h"

class ClipObject;
class asAnimationMixer;

namespace tvk {

class ItemSpawnerHost {
public:
    using HighlightedList = SimpleListDynamic<ClipObject*, 4, 0>;
    using DecoyList = SimpleListDynamic<asAnimationMixer*, 4, 0>;

    virtual ~ItemSpawnerHost() = default;

    // Whether the title installed its rules at all.
    virtual bool HasRules() { return false; }
    virtual bool OnEvent(const char* /*name*/, void* /*data*/) { return false; }
    virtual bool AddStat(const char* /*name*/, int32_t /*value*/) { return false; }
    // The title's objects highlighted in hunter sense, or null.
    virtual HighlightedList* GetObjectListHighlightedInHunterSense() { return nullptr; }
    virtual void SetFakeHunterSenseObjectList(DecoyList* /*list*/) {}
    // Whether the game state that is about to run (the prepared one, else the active one unless a
    // stream is being created) lets items of the template type be spawned.
    virtual bool IsItemTypeAllowed(int32_t /*type*/) { return true; }

    static void Install(ItemSpawnerHost* host) { s_installed = host; }
    static ItemSpawnerHost& Get()
    {
        static ItemSpawnerHost neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static ItemSpawnerHost* s_installed = nullptr;
};

}  // namespace tvk
