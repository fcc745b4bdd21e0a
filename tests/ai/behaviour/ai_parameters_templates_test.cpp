// Actor and animal templates hand their "ai_parameters" files to the AI's parameter sets through
// the game core's link: the demo soldier, deer and wolf get sets of their own, read at their
// difficulty; without the link, or without the file, a character keeps its index and no file is
// read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actors/Actor.h"
#include "actors/ActorSkin.h"
#include "actors/Animal.h"
#include "actors/TemplateSections.h"
#include "actors/baTemplateManager.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "core/AIParameterLinks.h"
#include "foundation/CRC32.h"
#include "platform/PathResolver.h"
#include "support/ActorFiles.h"
#include "support/FileRoots.h"

namespace tvk::test {
namespace {

class AIParametersTemplatesTest : public ::testing::Test {
protected:
    AIParametersTemplatesTest()
    {
        WriteDemoActorFiles(roots.data());
        const std::filesystem::path ai = SourceDir() / "data" / "ai";
        for (const char* name : {"human_soldier.xml", "deer.xml", "wolf.xml"})
            roots.data().write(std::string("ai/") + name, ReadWholeFile(ai / name));
        platform::PathResolver::Invalidate();
        AIXMLParameters::ResetGlobal();
    }
    ~AIParametersTemplatesTest() override
    {
        RemoveAIParameterLinks();
        AIXMLParameters::ResetGlobal();
        ActorSkin::DestroyAll();
        Animal::ResetAnimalStatics();
    }

    // The set an animal of the demo's kind reads at the difficulty; null when it got none.
    const AIXMLTemplateParams* AnimalSet(const char* kind, int32_t difficulty)
    {
        Animal animal;
        animal.SetDifficulty(difficulty);
        animal.setXMLTemplate(kind);
        animal.ParseXMLTemplate();
        const int32_t index = animal.GetAIXMLTemplate();
        if (index < 1) return nullptr;
        return &AIXMLParameters::Global().GetTemplate(index);
    }

    FileRoots roots;
    ActorCachesScope caches;
};

TEST_F(AIParametersTemplatesTest, TheDemoAnimalsReadTheirFilesAtTheirDifficulty)
{
    InstallAIParameterLinks();
    const AIXMLTemplateParams* deer = AnimalSet("deer", 4);
    ASSERT_NE(deer, nullptr);
    EXPECT_EQ(deer->name, "ai\\deer.xml");
    EXPECT_EQ(deer->difficulty, 4);
    EXPECT_EQ(deer->moods[AIMOOD_CALM].module_type, AIHL_ANIMAL_DEER_CALM);
    EXPECT_EQ(deer->moods[AIMOOD_NERVOUS].module_type, AIHL_ANIMAL_DEER_NERVOUS);
    EXPECT_EQ(deer->moods[AIMOOD_ALERTED].module_type, AIHL_ANIMAL_DEER_ALERTED);
    ASSERT_NE(deer->moods[AIMOOD_CALM].animal_deer_calm, nullptr);
    EXPECT_FLOAT_EQ(deer->moods[AIMOOD_CALM].animal_deer_calm->idle_min_time, 3.0f) << "4;2 at difficulty 4";
    EXPECT_NE(deer->moods[AIMOOD_CALM].idle, nullptr);
    EXPECT_NE(deer->moods[AIMOOD_CALM].random_path, nullptr);
    EXPECT_FLOAT_EQ(deer->main.noise_range_nervous, 20.0f) << "15;25 at difficulty 4";

    const AIXMLTemplateParams* wolf = AnimalSet("wolf", 8);
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(wolf->name, "ai\\wolf.xml");
    const AIMoodParams& alerted = wolf->moods[AIMOOD_ALERTED];
    EXPECT_EQ(alerted.module_type, AIHL_ANIMAL_PACK);
    ASSERT_NE(alerted.animal_pack, nullptr);
    EXPECT_FLOAT_EQ(alerted.animal_pack->time_between_attacks_min, 1.5f);
    ASSERT_NE(alerted.close_fight_animal, nullptr);
    EXPECT_EQ(alerted.close_fight_animal->on_hit[0].attack, CalcStringCRC32("bite"));
    EXPECT_EQ(alerted.close_fight_animal->on_hit[1].attack, 0u);
    ASSERT_NE(alerted.siege_animal, nullptr);
    EXPECT_FLOAT_EQ(alerted.siege_animal->range, 9.0f);
    ASSERT_NE(alerted.circling_animal, nullptr);
    // The open-space attack leaps by name: the wolf's own clip, not a shared one.
    ASSERT_NE(alerted.attack_open_space_animal, nullptr);
    EXPECT_EQ(alerted.attack_open_space_animal->attack_animation, "anim\\animals\\wolf\\leap.ani");
    EXPECT_NE(alerted.path, nullptr);
    EXPECT_EQ(wolf->moods[AIMOOD_CALM].module_type, AIHL_ANIMAL_PREDATOR_CALM);
    EXPECT_EQ(AIXMLParameters::Global().GetCount(), 3) << "a set for each animal read";
}

TEST_F(AIParametersTemplatesTest, AnAIDrivenSoldierReadsHisFile)
{
    InstallAIParameterLinks();
    XMLClass* root = baTemplateManager::getXMLClass(kDemoSoldierTemplate);
    ASSERT_NE(root, nullptr);
    Actor soldier;
    soldier.setInputType(kControlKindAI);
    soldier.SetDifficulty(0);
    soldier.ParseXMLTemplateElement(root, kTemplateMaskAll);
    const int32_t index = soldier.GetAIXMLTemplate();
    ASSERT_GE(index, 1);
    const AIXMLTemplateParams& set = AIXMLParameters::Global().GetTemplate(index);
    EXPECT_EQ(set.name, "ai\\human_soldier.xml");
    EXPECT_EQ(set.moods[AIMOOD_SCRIPT].module_type, AIHL_SCRIPT);
    ASSERT_NE(set.moods[AIMOOD_SCRIPT].path, nullptr);
    EXPECT_FALSE(set.moods[AIMOOD_SCRIPT].path->deflections_allowed);
    // Every mood of the soldier is the script mood: he works at the points his level links him to.
    for (int32_t mood : {AIMOOD_CALM, AIMOOD_NERVOUS, AIMOOD_ALERTED})
        EXPECT_EQ(set.moods[mood].module_type, AIHL_SCRIPT) << mood;
    EXPECT_EQ(set.main.default_movement, 1);
    EXPECT_FLOAT_EQ(set.main.noise_range_nervous, 18.0f);
    // A calm soldier idling turns by the shared quarter-turn clips.
    ASSERT_NE(set.moods[AIMOOD_CALM].idle, nullptr);
    EXPECT_EQ(set.moods[AIMOOD_CALM].idle->anim_turn_left90, "Animations\\stage2\\S2_turn_90L_stand.ANI");
    EXPECT_EQ(set.moods[AIMOOD_CALM].idle->anim_turn_right90, "Animations\\stage2\\S2_turn_90R_stand.ANI");

    // The file sits in the template's "ai" section: a player's soldier body reads none.
    Actor player;
    player.setInputType(kControlKindFirstLocalPlayer);
    player.ParseXMLTemplateElement(root, kTemplateMaskAll);
    EXPECT_EQ(player.GetAIXMLTemplate(), -1);
}

TEST_F(AIParametersTemplatesTest, WithoutTheLinkNoFileIsRead)
{
    Animal animal;
    animal.SetAIXMLTemplate(0);
    animal.setXMLTemplate("deer");
    animal.ParseXMLTemplate();
    EXPECT_EQ(animal.GetAIXMLTemplate(), 0) << "the AI's defaults";
    EXPECT_EQ(baTemplateManager::getCount(), 1) << "the template alone";
}

TEST_F(AIParametersTemplatesTest, AMissingOrForeignFileMakesNoSet)
{
    InstallAIParameterLinks();
    roots.data().write("ai/foreign.xml", std::string("<?xml version=\"1.0\"?>\n<ai><main/></ai>\n"));
    platform::PathResolver::Invalidate();
    for (const char* file : {"ai\\missing.xml", "ai\\foreign.xml"}) {
        const auto document = std::make_unique<XMLClass>();
        const std::string text = std::string("<?xml version=\"1.0\"?>\n<parameters><ai_parameters file=\"") + file +
                                 "\"/><ai_parameters/></parameters>\n";
        ASSERT_EQ(document->Read(text.c_str(), 0), 0u);
        Animal animal;
        animal.SetAIXMLTemplate(0);
        for (XMLElement* element = document->GetFirstElement(); element; element = element->GetNextElement())
            animal.ParseXMLTemplateElement(element);
        EXPECT_EQ(animal.GetAIXMLTemplate(), 0) << file;
    }
    EXPECT_EQ(AIXMLParameters::Global().GetCount(), 1);
}

}  // namespace
}  // namespace tvk::test
