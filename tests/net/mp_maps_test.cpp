// The multiplayer map list: files numbered and maps given running ids, removal by file, reset,
// lookups by mode (without case), name index and normalised path, and names too long for the
// game states' path buffers refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/MPMapsManager.h"
#include "support/FileRoots.h"

namespace {

// Separators and letter case differ between entries, so path lookups have something to normalise.
// Index 1 appears under two modes, and the `Other` line yields no map: the file gives ids 0, 1 and
// 2.
const char* kFirst =
    "#Names\n{\nAddName = 1, \"Yard\";\nAddName = 2, \"Dock\";\n}\n"
    "#Maps\n{\nAddMap = 1, DM, \"maps\\demo\\yard.qew\";\nAddMap = 2, TDM, \"maps/Dock.qew\";\n"
    "AddMap = 1, LONGMODETAG, \"maps\\x.qew\";\nOther = 1;\n}\n";
// Repeats index 2 with the mode in lower case, so a "tdm" lookup has to gather maps from both
// files.
const char* kSecond = "#Maps\n{\nAddMap = 2, tdm, \"maps\\two.qew\";\n}\n";

class MPMaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        roots.data().write("Maps/Multiplayer/Maps.def", kFirst);
        roots.data().write("second.def", kSecond);
    }
    // A null mode selects the maps of all modes; the ids keep the order in which `GetMaps` lists
    // them.
    std::vector<uint32_t> Ids(const char* mode) const
    {
        std::vector<MPMapItem*> maps;
        manager.GetMaps(mode, maps);
        std::vector<uint32_t> ids;
        for (MPMapItem* map : maps) ids.push_back(map->id);
        return ids;
    }
    tvk::test::FileRoots roots;
    MPMapsManager manager;
};

TEST_F(MPMaps, TwoFilesNumberTheirMapsOnAndRemovalKeepsTheOthers)
{
    EXPECT_EQ(manager.AddMapDef("Maps/Multiplayer/Maps.def", nullptr), 0);
    EXPECT_EQ(manager.AddMapDef("second.def", nullptr), 1);
    // A file that can't be opened takes no number: the next successful add, after the reset below,
    // gets 2.
    EXPECT_EQ(manager.AddMapDef("missing.def", nullptr), -1);
    EXPECT_EQ(Ids(nullptr), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Ids("tdm"), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(manager.GetMapItem(3)->def_file, 1);
    EXPECT_STREQ(manager.GetMapItem(2)->game_mode, "LONGMOD");  // nine characters keep seven
    EXPECT_STREQ(manager.GetMapName(2), "Dock");
    EXPECT_EQ(manager.GetDriveName(2), nullptr);

    manager.RemoveDefFileMaps(0);
    EXPECT_EQ(Ids(nullptr), (std::vector<uint32_t>{3}));
    EXPECT_STREQ(manager.GetMapName(1), "Yard");  // names stay

    manager.Reset();
    EXPECT_EQ(manager.GetMapsCount(), 0);
    // The reset empties the list but restarts neither count: files 0 and 1 and ids 0 to 3 are used
    // up, so this file is 2 and its map 4.
    EXPECT_EQ(manager.AddMapDef("second.def", "D"), 2);
    EXPECT_EQ(Ids(nullptr), (std::vector<uint32_t>{4}));
}

TEST_F(MPMaps, LookupsByNameIndexAndByNormalisedPath)
{
    manager.AddMapDef("Maps/Multiplayer/Maps.def", "DVD");
    EXPECT_EQ(manager.GetMapID("dm", 1), 0u);
    // Index 2 is listed under TDM, so asking for it under DM finds nothing.
    EXPECT_EQ(manager.GetMapID("DM", 2), MPMapsManager::NO_MAP);
    EXPECT_EQ(manager.GetMapID("DM", "MAPS/DEMO/YARD.QEW"), 0u);
    EXPECT_EQ(manager.GetMapID("TDM", "maps\\dock.qew"), 1u);
    EXPECT_EQ(manager.GetMapID("CTF", "maps\\dock.qew"), MPMapsManager::NO_MAP);
    EXPECT_STREQ(manager.GetDriveName(1), "DVD");
    manager.SetSelectedMap(1);
    EXPECT_EQ(manager.GetSelectedMap(), manager.GetMapItem(1));
}

TEST_F(MPMaps, NamesLongerThanThePathBuffersAreRefused)
{
    const std::string long_name(300, 'a');
    roots.data().write("long.def", "#Maps\n{\nAddMap = 1, DM, \"" + long_name + "\";\nAddMap = 1, DM, \"ok.qew\";\n}\n");
    EXPECT_EQ(manager.AddMapDef("long.def", nullptr), 0);
    // The refused entry takes no id, so the good one after it gets 0.
    ASSERT_EQ(manager.GetMapsCount(), 1);
    EXPECT_EQ(manager.GetMapItem(0)->map_file, "ok.qew");
    EXPECT_EQ(manager.GetMapID("DM", long_name.c_str()), MPMapsManager::NO_MAP);
    // Given as the drive name, the same 300 characters refuse the whole file, "ok.qew" included.
    EXPECT_EQ(manager.AddMapDef("long.def", long_name.c_str()), -1);
    EXPECT_EQ(manager.GetMapsCount(), 1);
}

}  // namespace
