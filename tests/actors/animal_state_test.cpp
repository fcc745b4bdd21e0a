// Animals' template elements, dropping the item, falling out of the world, the save-state block
// and the script class "Animal".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "actors/AnimalFixture.h"
#include "actors/AnimalRecordSeeds.h"
#include "actors/AnimalSaveSeeds.h"
#include "actors/DamageZoneType.h"
#include "actors/baTemplateManager.h"
#include "files/XMLClass.h"
#include "foundation/scStream.h"
#include "script/ScriptBinding.h"
#include "support/FileRoots.h"
#include "support/SavedPart.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

// Runs animals of the fixture's world through short XML elements, save blocks and Lua calls, and
// checks their state and what the host double records. Template text goes through a small parse
// helper into the animal, so a host item must be registered before an element that names it. Save
// tests write one animal's block, clear the host's spawn list and load the block into another
// animal, so a spawn seen afterwards comes from the load.
class AnimalStateTest : public AnimalFixture {
protected:
    // The element of the text handed to the animal as a template element.
    static void ParseElement(Animal& animal, const char* text)
    {
        XMLClass document;
        const std::string file = std::string("<?xml version=\"1.0\"?>") + text;
        // A fatal assertion leaves just this helper, not the calling test. If the text does not
        // parse, the animal gets no element and the test goes on to its own checks.
        ASSERT_EQ(document.Read(file.c_str(), 0), 0u) << text;
        animal.ParseXMLTemplateElement(&document);
    }
    // An animal whose template drops the known item "Skull".
    ProbedAnimal* AddItemAnimal(uint32_t id, const VECTOR3& at = VECTOR3(0.0f, 0.0f, 0.0f))
    {
        // The item is registered before the element is parsed, since a spawner whose source the
        // host does not know is not taken.
        host.known_items["Skull"] = 1;
        ProbedAnimal* animal = AddAnimal(id, TEAM_NEUTRAL_ENEMY, at);
        ParseElement(*animal, "<item_spawner Source=\"Skull\"/>");
        return animal;
    }
};

// ---- Template -------------------------------------------------------------------------------------

TEST_F(AnimalStateTest, BaseHealthSpansItsRangeByDifficultyAndTheTypeIsNamedWithoutCase)
{
    ProbedAnimal* animal = AddAnimal(10);
    // Difficulty 4 stands for the middle of the range here: 80 + (120 - 80) / 2 = 100, expected
    // for both the base health and the current health.
    animal->SetDifficulty(4);
    ParseElement(*animal, "<properties base_health=\"80;120\" type=\"Predator\"/>");
    EXPECT_FLOAT_EQ(animal->GetBaseHealth(), 100.0f);
    EXPECT_FLOAT_EQ(animal->GetHealth(), 100.0f);
    EXPECT_EQ(animal->GetAnimalType(), ANIMAL_PREDATOR);
    // Starting from ANIMAL_PREDATOR matters: a type name that fell back to a default would show up
    // as a change.
    ParseElement(*animal, "<properties type=\"unicorn\"/>");
    EXPECT_EQ(animal->GetAnimalType(), ANIMAL_PREDATOR) << "an unknown type leaves the type";
}

// A spawner with an unknown source does not use up the animal's one item, so a later one can still
// fill it. Once filled, the item and its attributes stay.
TEST_F(AnimalStateTest, OnlyTheFirstItemSpawnerNamingAKnownItemCounts)
{
    host.known_items["Skull"] = 1;
    host.known_items["Meat"] = 2;
    ProbedAnimal* animal = AddAnimal(10);
    // The element carries a valid-looking score of 3, so a score of 0 afterwards shows that the
    // attributes were skipped together with the unknown source.
    ParseElement(*animal, "<item_spawner Source=\"Nothing\" ItemType=\"weapon\" Score=\"3\"/>");
    EXPECT_EQ(animal->GetItemTemplate(), nullptr);
    EXPECT_EQ(animal->GetItemScore(), 0) << "attributes are read only with a template";
    ParseElement(*animal, "<item_spawner Source=\"Skull\" ItemType=\"skull\" Score=\"25\" Autorotate=\"true\"/>");
    // Meat is known to the host too and is refused just for coming second. Taking its attributes
    // would turn the score from 25 into 5.
    ParseElement(*animal, "<item_spawner Source=\"Meat\" ItemType=\"health\" Score=\"5\"/>");
    // The comparison is by address: the animal must point at the host's own entry for the skull,
    // not at an equal one.
    EXPECT_EQ(animal->GetItemTemplate(), &host.known_items["Skull"]);
    EXPECT_EQ(animal->GetItemType(), 7);
    EXPECT_EQ(animal->GetItemScore(), 25);
    EXPECT_TRUE(animal->GetItemAutorotate());
}

TEST_F(AnimalStateTest, PropertiesChildrenFillScoresSpheresAndSounds)
{
    ProbedAnimal* animal = AddAnimal(10);
    // The raw string keeps quotes and backslashes as they stand, so the paths really hold a single
    // backslash, as in sounds\a.wav.
    ParseElement(*animal, R"(<properties>
        <SCORES default="1" head="2" heart="3"/>
        <damage_sphere_type name="bite" damage="10;20" radius="0.3" hit_effect="blood"/>
        <actor_push_sphere radius="0.8" bone_name="spine"/>
        <die_sounds><resource path="sounds\a.wav"/><resource path="sounds\b.wav"/></die_sounds>
        <random_sounds><resource path="sounds\c.wav" action="moving"/></random_sounds>
    </properties>)");
    EXPECT_EQ(animal->GetScore(ANIMAL_SCORE_DEFAULT), 1.0f);
    EXPECT_EQ(animal->GetScore(ANIMAL_SCORE_HEART), 3.0f);
    // The counts are asserted before the first entry is read, because indexing an empty list would
    // end the run instead of failing the test.
    ASSERT_EQ(animal->GetDamageSphereTypes().GetCount(), 1);
    // The attribute "10;20" is a pair split at the semicolon, and its second half is the upper
    // bound.
    EXPECT_EQ(animal->GetDamageSphereTypes()[0].damage_max, 20.0f);
    ASSERT_EQ(animal->GetPushSpheres().GetCount(), 1);
    EXPECT_EQ(animal->GetDieSoundPaths().GetCount(), 2);
    ASSERT_EQ(animal->GetSounds().GetCount(), 1);
    EXPECT_EQ(animal->GetSounds()[0].action, AnimalSound::MOVING);
}

// ---- Dropping the item and leaving the world ------------------------------------------------------

TEST_F(AnimalStateTest, WithoutAnyDropBoneTheItemFallsWhereTheAnimalStands)
{
    ProbedAnimal* animal = AddItemAnimal(10, VECTOR3(5.0f, 1.0f, 3.0f));
    GiveBody(*animal);  // the figure has none of the head and centre bones
    // One call has to do both jobs: spawn the item at the animal's position and hide the animal.
    // The checks below cover the two separately.
    animal->HideAndDrop();
    ASSERT_EQ(host.spawned.size(), 1u);
    EXPECT_EQ(host.spawned[0].position.x, 5.0f);
    EXPECT_EQ(host.spawned[0].position.y, 1.0f);
    EXPECT_EQ(host.spawned[0].position.z, 3.0f);
    EXPECT_TRUE(animal->GetItemsSpawned());
    EXPECT_TRUE(animal->GetHidden());
}

// The zone of the killing hit decides whether the item drops. The animal has an item, so an empty
// spawn list is due to the brain hit and not to a missing template.
TEST_F(AnimalStateTest, ABrainKillIsHiddenWithoutDroppingItsItem)
{
    ProbedAnimal* animal = AddItemAnimal(10);
    DamageInfo hit;
    // 500 is five times the 100 health an animal of this fixture starts with, so the one hit
    // kills.
    FillHit(hit, nullptr, 500.0f);
    hit.SetSpecialHit(DZT_BRAIN);
    animal->DoDamage(hit);
    // Without this check a hit that failed to kill would let the test pass or fail for the wrong
    // reason.
    ASSERT_TRUE(animal->IsDead());
    animal->HideAndDrop();
    EXPECT_TRUE(host.spawned.empty());
    EXPECT_TRUE(animal->GetHidden());
}

TEST_F(AnimalStateTest, AnAnimalBelowTheWorldIsHiddenAndLosesItsInvincibility)
{
    ProbedAnimal* animal = AddAnimal(10, TEAM_NEUTRAL_ENEMY, VECTOR3(0.0f, -100.5f, 0.0f));
    // Switched on first, so that finding it off after the single time step proves it was cleared.
    animal->SetInvincible(true);
    animal->AdvanceTime(0.1f);
    EXPECT_TRUE(animal->GetHidden());
    EXPECT_FALSE(animal->GetInvincible());
}

// ---- Save state -----------------------------------------------------------------------------------

TEST_F(AnimalStateTest, TheBlockRoundTripsAndADroppedUnpickedItemIsSpawnedAgain)
{
    ProbedAnimal* saved = AddItemAnimal(10);
    saved->SetTeamID(TEAM_ENEMY_FORCE);
    saved->SetInvincible(true);
    // The item is spawned by hand at a known place. The block must carry that position, since z =
    // 3 is looked for after the load.
    saved->SpawnItems(VECTOR3(1.0f, 2.0f, 3.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f));
    // Plain hiding is enough here, as the item is already out. The hidden flag then travels in the
    // block as well.
    saved->Hide();
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return saved->SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);

    // The spawn from the saving animal is removed, so the single entry expected below can come
    // from the load alone.
    host.spawned.clear();
    ProbedAnimal* loaded = AddItemAnimal(11);
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return loaded->LoadState(stream); }));
    EXPECT_EQ(loaded->GetTeamID(), uint32_t(TEAM_ENEMY_FORCE));
    EXPECT_TRUE(loaded->GetInvincible());
    EXPECT_TRUE(loaded->GetHidden());
    EXPECT_TRUE(loaded->GetItemsSpawned());
    ASSERT_EQ(host.spawned.size(), 1u);
    EXPECT_EQ(host.spawned[0].position.z, 3.0f);

    host.spawned.clear();
    // Tries each proper prefix of the data, from empty to one byte short. Loading has to fail for
    // all of them, and the ids from 100 up stay clear of animals 10 and 11.
    for (size_t cut = 0; cut < part.data.size(); ++cut) {
        ProbedAnimal* partial = AddItemAnimal(uint32_t(100 + cut));
        const std::vector<uint8_t> bytes(part.data.begin(), part.data.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(LoadPart(part, bytes, [&](scStream& stream) { return partial->LoadState(stream); })) << cut;
    }
    // This ties down an order in the load: the item may be spawned once the whole block has been
    // read, not as soon as its position is known.
    EXPECT_TRUE(host.spawned.empty()) << "a block cut short leaves no item in the world";
}

TEST_F(AnimalStateTest, AnItemPositionThatIsNotFiniteFailsTheLoad)
{
    ProbedAnimal* saved = AddItemAnimal(10);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Saving accepts the NaN and succeeds, so the refusal has to happen on the reading side.
    saved->SpawnItems(VECTOR3(nan, 0.0f, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f));
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return saved->SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    host.spawned.clear();
    ProbedAnimal* loaded = AddItemAnimal(11);
    EXPECT_FALSE(LoadPart(part, [&](scStream& stream) { return loaded->LoadState(stream); }));
    EXPECT_TRUE(host.spawned.empty()) << "no item is spawned nowhere";
}

TEST(AnimalStateCorpus, TheFuzzCorpusHoldsTheSavedBlocksAndEachLoads)
{
    for (const NamedInput& input : AnimalSaveBlockSeeds()) {
        // The builder's bytes are compared with what the corpus sync returns, so a change of the
        // block's layout shows up here as a difference in the seeds.
        EXPECT_EQ(SyncSeedFile("animal_state", input.name, input.bytes), input.bytes) << input.name;
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(input.bytes.data(), input.bytes.size(), part)) << input.name;
        // Host and world are new for each seed, so spawns do not add up. The host is declared
        // before the world and therefore outlives it when the loop body ends.
        AnimalHostDouble host;
        host.known_items[kSeedItem] = 1;
        ActorTestWorld fixture;
        ProbedAnimal* animal = AddSeedAnimal(fixture, 1, host);
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return animal->LoadState(stream); })) << input.name;
        EXPECT_EQ(animal->GetHidden(), input.name != "deer.bin") << input.name;
        // Of the seeds, deer.bin alone leaves the animal visible and dropped_item.bin alone puts
        // an item into the world.
        EXPECT_EQ(host.spawned.size(), input.name == "dropped_item.bin" ? 1u : 0u) << input.name;
        Animal::ResetAnimalStatics();
    }
}

// The level record gives the animal its editor properties; the fuzz target's corpus holds the
// builder's seeds, and a cut record is refused whole.
TEST(AnimalLevelRecord, TheLevelRecordSetsTheEditorPropertiesAndTheCorpusHoldsTheSeeds)
{
    for (const NamedInput& seed : AnimalRecordFuzzSeeds()) {
        Animal animal;
        const int result = LoadPlacedRecordFile(animal, seed.bytes.data(), seed.bytes.size());
        EXPECT_EQ(SyncSeedFile("animal_record", seed.name, seed.bytes), seed.bytes) << seed.name;
        if (seed.name == "cut.qew") {
            EXPECT_NE(result, 0);
            // 10 is the value a new animal has, while a whole record would set 25.5. Fields read
            // before the cut must therefore not reach the animal.
            EXPECT_EQ(animal.GetShootingRange(), 10.0f) << "nothing of a refused record applies";
            continue;
        }
        ASSERT_EQ(result, 0) << seed.name;
        EXPECT_EQ(animal.getInputType(), INPUT_AI) << seed.name;
        EXPECT_EQ(animal.GetTeamID(), uint32_t(TEAM_ENEMY_FORCE)) << seed.name;
        EXPECT_EQ(animal.GetShootingRange(), 25.5f) << seed.name;
        EXPECT_FALSE(animal.GetHidden()) << seed.name;
        EXPECT_EQ(animal.GetBaseMatrix().GetTranslation().z, 5.0f) << seed.name;
        // The seeds that reach this point are the stag or a wolf record, and this flag picks the
        // expected names for template, rack and age.
        const bool stag = seed.name == "stag.qew";
        EXPECT_STREQ(animal.getXMLTemplate().c_str(), stag ? "deer" : "wolf") << seed.name;
        EXPECT_STREQ(animal.getRack().c_str(), stag ? "royal" : "") << "an empty rack is none";
        EXPECT_STREQ(animal.getAge().c_str(), stag ? "old" : "young") << seed.name;
    }
    Animal::ResetAnimalStatics();
}

// ---- Script ---------------------------------------------------------------------------------------

class AnimalScriptTest : public AnimalFixture {
protected:
    // The base fixture is ready before this body runs, so the animal can be made and published to
    // Lua as the global "animal" that the scripts use.
    AnimalScriptTest()
    {
        animal = AddAnimal(10);
        ScriptBinding<Animal>::Push(state.L(), animal, false);
        lua_setglobal(state.L(), "animal");
    }
    ScriptTestState state;
    ProbedAnimal* animal = nullptr;
};

TEST_F(AnimalScriptTest, ArgumentErrorsRaiseTheirTexts)
{
    // Each case is a script, whether it should succeed, and its error text or result. The last one
    // succeeds and also shows that a score type is matched without regard to case.
    const ScriptCase cases[] = {
        {"animal:GetWeaponHitsCount(1)", false, "Animal::GetWeaponHitsCount: Wrong parameter, expected string!"},
        {"animal:SetScore('head')", false, "Animal::SetScore: Wrong parameter, expected type(string) and score(number)!"},
        {"animal:SetBaseHealth('a')", false, "Animal::SetBaseHealth: Wrong parameter, expected number!"},
        {"animal:TPCLoadAnimations(1)", false, "TPCLoadAnimations: Wrong parameter, expected string!"},
        {"animal:TPCUnloadAnimations()", false, "TPCUnloadAnimations: Wrong parameter, expected string!"},
        {"animal:TPCEnable(true)", false, "TPCEnable: Wrong parameter, expected string, bool!"},
        {"animal:SetDamageSphereCoefficient('x')", false,
         "Animal::SetDamageSphereCoefficient: Wrong parameter, expected number!"},
        {"animal:SetAutoTpcProbability({})", false, "SetAutoTpcProbability: Wrong parameter, expected number!"},
        {"animal:SetHealthModifiers('a', 1)", false,
         "Animal::SetHealthModifiers: Wrong parameter, expected string, number, number!"},
        {"animal:SetScore('HEART', 7) return animal:GetHealth()", true, "100"},
    };
    ExpectScriptCases(state, cases);
    EXPECT_EQ(animal->GetScore(ANIMAL_SCORE_HEART), 7.0f);
    EXPECT_FALSE(state.Run("animal:GetHitsToZoneCount()").ok);
    EXPECT_FALSE(state.Run("animal:SetHealth('a')").ok);
}

// A NaN compares false with everything, so a health of NaN would never count as used up. The
// setters must refuse such numbers and leave the old values.
TEST_F(AnimalScriptTest, NumbersThatAreNotFiniteAreRefused)
{
    // In Lua 0/0 is a NaN and 1/0 an infinity. The four backslashes in the path become two in the
    // Lua source and one in the string.
    const char* calls[] = {
        "animal:SetHealth(0/0)",
        "animal:SetBaseHealth(1/0)",
        "animal:SetHealthModifiers('models\\\\animals\\\\deer\\\\deer_template.xml', 0/0, 1)",
        "animal:SetScore('default', 0/0)",
        "animal:SetDamageSphereCoefficient(-1/0)",
    };
    for (const char* call : calls) EXPECT_FALSE(state.Run(call).ok) << call;
    EXPECT_EQ(animal->GetHealth(), 100.0f);
    EXPECT_EQ(animal->GetBaseHealth(), 100.0f);
    EXPECT_EQ(animal->GetScore(ANIMAL_SCORE_DEFAULT), 10.0f);
    EXPECT_EQ(animal->GetDamageSphereCoefficient(), 1.0f);
    EXPECT_EQ(Animal::GetHealthModifiers().GetCount(), 0);
    // A health the script set still lets the animal die.
    ASSERT_TRUE(state.Run("animal:SetHealth(5)").ok);
    // 6 damage against a health of 5 leaves less than nothing, which has to count as dead.
    DamageInfo hit;
    FillHit(hit, nullptr, 6.0f);
    animal->DoDamage(hit);
    EXPECT_TRUE(animal->IsDead());
}

// ---- Third-person-combat sets ---------------------------------------------------------------------

// A set as the modes' factory makes it from a template's element (its name, enabled flag and VLCH
// marks), and the template CRC the animal gives it.
struct AnimalTPCSet {
    std::string name;
    bool enabled = true;
    bool vlch = false;
    uint32_t template_crc = 0;
};

// The real pointee is an AnimalTPCSet made by the create hook; gpTPCData serves merely as a
// handle. The cast is valid just for pointers that came from that hook.
AnimalTPCSet& AsAnimalSet(gpTPCData* set) { return *reinterpret_cast<AnimalTPCSet*>(set); }
const AnimalTPCSet& AsAnimalSet(const gpTPCData* set) { return *reinterpret_cast<const AnimalTPCSet*>(set); }

class AnimalTPCTest : public AnimalScriptTest {
protected:
    AnimalTPCTest()
    {
        // The sets below name this file. It must exist for them to be accepted, and
        // tpc\missing.xml is left out on purpose.
        roots.data().write("tpc/deer_moves.xml", "<?xml version=\"1.0\"?><parameters/>");
        tvk::TPCDataHooks hooks;
        hooks.create = [](XMLElement* element) -> gpTPCData* {
            auto* set = new AnimalTPCSet();
            // The reader allocates the text, so it is freed here after the copy into the set.
            // Deleting a null pointer does nothing, which covers an element without a name.
            char* name = nullptr;
            if (element->GetAttributeValue("name", name) && name) set->name = name;
            delete[] name;
            element->GetAttributeValue("enabled", set->enabled);
            bool single = false;
            bool multi = false;
            element->GetAttributeValue("vlch_single", single);
            element->GetAttributeValue("vlch_multi", multi);
            set->vlch = single || multi;
            return reinterpret_cast<gpTPCData*>(set);
        };
        // The cast back comes before the delete, so that the destructor of the real type runs and
        // the name string is released.
        hooks.destroy = [](gpTPCData* set) { delete &AsAnimalSet(set); };
        hooks.name = [](const gpTPCData* set) { return AsAnimalSet(set).name.c_str(); };
        hooks.enabled = [](const gpTPCData* set) { return AsAnimalSet(set).enabled; };
        hooks.set_enabled = [](gpTPCData* set, bool on) { AsAnimalSet(set).enabled = on; };
        hooks.template_crc = [](const gpTPCData* set) { return AsAnimalSet(set).template_crc; };
        hooks.vlch = [](const gpTPCData* set) { return AsAnimalSet(set).vlch; };
        hooks.set_template_crc = [](gpTPCData* set, uint32_t crc) { AsAnimalSet(set).template_crc = crc; };
        BaseActor::SetTPCDataHooks(hooks);
        // The path is set before elements are read, because a set is stamped with the CRC of the
        // reading animal's template.
        animal->setXMLTemplate("deer");
    }
    ~AnimalTPCTest() override
    {
        // The auto list is emptied while the hooks are still in place: sets made by this create
        // hook need the matching destroy hook.
        Animal::ResetTPCData();
        BaseActor::SetTPCDataHooks(tvk::TPCDataHooks());
        baTemplateManager::releaseAll();
    }
    // The template's "properties" element with the sets' elements.
    static void ReadSets(Animal& reader, const std::string& sets)
    {
        XMLClass document;
        const std::string file = "<?xml version=\"1.0\"?><properties>" + sets + "</properties>";
        ASSERT_EQ(document.Read(file.c_str(), 0), 0u) << sets;
        reader.ParseXMLTemplateElement(&document);
    }

    FileRoots roots;
};

// The second element differs by case and grip alone, yet the first was for no particular grip and
// so covers it. The third lacks its file and the fourth its name, which leaves one auto set and
// one script set.
TEST_F(AnimalTPCTest, TheTemplatesSetsGoToTheirListsOncePerNameAndGrip)
{
    ReadSets(*animal, "<TPC_base_mode_xml name=\"charge\" file_name=\"tpc\\deer_moves.xml\"/>"
                      "<TPC_base_mode_xml name=\"CHARGE\" file_name=\"tpc\\deer_moves.xml\" grip_type=\"knife\"/>"
                      "<TPC_base_mode_xml name=\"gore\" file_name=\"tpc\\missing.xml\"/>"
                      "<TPC_base_mode_xml file_name=\"tpc\\deer_moves.xml\"/>"
                      "<TPC_script_mode_xml name=\"scripted\" file_name=\"tpc\\deer_moves.xml\"/>");
    ASSERT_EQ(Animal::GetTPCAutoData().GetCount(), 1) << "a name for any grip is taken once; no file, no name: none";
    EXPECT_EQ(AsAnimalSet(Animal::GetTPCAutoData()[0]).name, "charge");
    EXPECT_EQ(AsAnimalSet(Animal::GetTPCAutoData()[0]).template_crc, animal->GetTemplateNameCRC());
    ASSERT_EQ(BaseActor::GetTPCData().GetCount(), 1) << "a script set joins the actors' list";
    EXPECT_EQ(AsAnimalSet(BaseActor::GetTPCData()[0]).name, "scripted");
}

TEST_F(AnimalTPCTest, OnlyEnabledAutoSetsOfTheTemplateThatAreNoVLCHSetsAreDrawn)
{
    ReadSets(*animal, "<TPC_base_mode_xml name=\"single\" file_name=\"tpc\\deer_moves.xml\" vlch_single=\"true\"/>"
                      "<TPC_base_mode_xml name=\"multi\" file_name=\"tpc\\deer_moves.xml\" vlch_multi=\"true\"/>"
                      "<TPC_base_mode_xml name=\"resting\" file_name=\"tpc\\deer_moves.xml\" enabled=\"false\"/>");
    ProbedAnimal* wolf = AddAnimal(11);
    wolf->setXMLTemplate("wolf");
    ReadSets(*wolf, "<TPC_base_mode_xml name=\"lunge\" file_name=\"tpc\\deer_moves.xml\"/>");
    // The auto list is shared by the animals: three sets read by the deer and one by the wolf make
    // four. The draw filters by template, so the deer must not get "lunge".
    ASSERT_EQ(Animal::GetTPCAutoData().GetCount(), 4);
    EXPECT_EQ(animal->GetTPCRandomAutoData(), nullptr) << "only VLCH, disabled or other templates' sets";

    // "TPCEnable" with only a name enables the sets of that name.
    ASSERT_TRUE(state.Run("animal:TPCEnable('RESTING')").ok);
    // The draw is random, so one lucky result proves little. With a single eligible set, all 20
    // draws must return it.
    for (int i = 0; i < 20; ++i) {
        gpTPCData* drawn = animal->GetTPCRandomAutoData();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(AsAnimalSet(drawn).name, "resting");
    }
    // Switching the set off again leaves nothing to draw, so the next script line starts from a
    // disabled set and its effect can be seen.
    ASSERT_TRUE(state.Run("animal:TPCEnable('resting', false)").ok);
    EXPECT_EQ(animal->GetTPCRandomAutoData(), nullptr);
    ASSERT_TRUE(state.Run("animal:TPCEnable('resting', 'not a boolean')").ok);
    EXPECT_NE(animal->GetTPCRandomAutoData(), nullptr) << "a second argument that is no boolean enables";
}

}  // namespace
}  // namespace tvk::test
