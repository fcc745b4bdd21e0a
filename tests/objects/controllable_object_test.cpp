// Controllable objects: their state in the world and the frame, their input type, the triggers
// they are inside in the save state (300 of them, and references that are no triggers), the
// script class, and the trigger-state fuzz corpus.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/scStream.h"
#include "objects/BoxTrigger.h"
#include "objects/RadialTrigger.h"
#include "support/HitFixtures.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"
#include "support/ScriptCases.h"
#include "world/World.h"

// Heap allocations are counted while a test asks (the engine's lists allocate through new[]).
namespace {
std::atomic<bool> g_count_allocations{false};
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t size)
{
    if (g_count_allocations) ++g_allocations;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void Release(void* block) { std::free(block); }
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }

namespace tvk::test {
namespace {

// Saves or loads the objects in order (each after the objects it refers to).
SavedPart SaveAll(const std::vector<BaseObject*>& order, bool* ok)
{
    return SavePart(
        [&](scStream& stream) {
            for (BaseObject* object : order)
                if (!object->SaveState(stream)) return false;
            return true;
        },
        ok);
}

bool LoadAll(const SavedPart& part, const std::vector<uint8_t>& data, const std::vector<BaseObject*>& order)
{
    return LoadPart(part, data, [&](scStream& stream) {
        for (BaseObject* object : order)
            if (!object->LoadState(stream)) return false;
        return true;
    });
}

TEST(ControllableObject, InitializeJoinsTheFrameAndTheWorldCarriesItsBodies)
{
    ObjectStatics statics;
    World world(true);
    auto* walker = new Walker();
    walker->SetID(1);
    EXPECT_EQ(walker->GetInputType(), INPUT_AI);
    walker->Initialize();
    EXPECT_TRUE(world.IsObjectInAdvanceTime(walker));
    world.AddObjectToWorld(walker, false);
    EXPECT_TRUE(walker->GetPhySystem()->IsInWorld());
    world.RemoveObjectFromWorld(walker, true);
    EXPECT_FALSE(walker->GetPhySystem()->IsInWorld());
    walker->MoveTo(VECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(walker->GetCenterPosition().y, 2.0f) << "its position";

    PropertyValueMap values;
    values.Insert(baseString("ActorInput"), OrrimPropertyValue{ORRIM_PROPERTY_INT, baseString("4")});
    walker->setPropertiesValueMap(values);
    EXPECT_EQ(walker->getInputType(), 4);
    EXPECT_TRUE(walker->IsLocalPlayerInput());
    delete walker;
}

TEST(ControllableObject, TheTriggerCheckOfEveryFrameTakesNoMemory)
{
    // The walker stands where none of the triggers of its cells reaches: each frame's check walks
    // the candidates and finds nothing to do, with the room it made in the first frames.
    ObjectStatics statics;
    TriggerClipper clipper;
    std::vector<std::unique_ptr<BoxTrigger>> triggers;
    for (int i = 0; i < 8; ++i) {
        triggers.push_back(std::make_unique<BoxTrigger>());
        clipper.triggers.push_back(triggers.back().get());
    }
    Walker walker;
    walker.MoveTo(VECTOR3(1000.0f, 0.0f, 0.0f));
    for (int frame = 0; frame < 2; ++frame) walker.AdvanceTime(0.0f);
    g_allocations = 0;
    g_count_allocations = true;
    for (int frame = 0; frame < 100; ++frame) walker.AdvanceTime(0.0f);
    g_count_allocations = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_TRUE(walker.GetTriggersInside().IsEmpty());
}

// A box trigger that runs a callback when an object enters it.
class EnteredTrigger : public BoxTrigger {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        if (on_enter && std::string(event) == "OnEnter") on_enter();
        return BoxTrigger::OnEvent(event, sender);
    }
    std::function<void()> on_enter;
};

TEST(ControllableObject, ACheckRunByAnEventOfAnotherCheckLeavesItsCandidatesWhole)
{
    // Entering the first trigger checks another walker, whose cells hold no triggers: the first
    // walker still enters the second trigger of its own cells.
    ObjectStatics statics;
    TriggerClipper clipper;
    EnteredTrigger first;
    EnteredTrigger second;
    Walker walker;
    Walker other;
    other.MoveTo(VECTOR3(1000.0f, 0.0f, 0.0f));
    first.on_enter = [&] {
        clipper.triggers.clear();
        other.AdvanceTime(0.0f);
        first.on_enter = nullptr;
    };
    clipper.triggers = {&first, &second};
    walker.AdvanceTime(0.0f);
    ASSERT_EQ(walker.GetTriggersInside().GetCount(), 2);
    EXPECT_EQ(walker.GetTriggersInside()[0], &first);
    EXPECT_EQ(walker.GetTriggersInside()[1], &second);
    EXPECT_TRUE(other.GetTriggersInside().IsEmpty());
}

TEST(ControllableObject, ThreeHundredTriggersRoundTripInTheSaveState)
{
    ObjectStatics statics;
    TriggerClipper clipper;
    std::vector<std::unique_ptr<BoxTrigger>> triggers;
    for (int i = 0; i < 300; ++i) {
        triggers.push_back(std::make_unique<BoxTrigger>());
        triggers.back()->SetID(uint32_t(i) + 10);
        clipper.triggers.push_back(triggers.back().get());
    }
    Walker walker;
    walker.SetID(1);
    walker.SetInputType(InputType(INPUT_LOCAL_PLAYER + 1));
    walker.AdvanceTime(0.0f);
    ASSERT_EQ(walker.GetTriggersInside().GetCount(), 300);

    std::vector<BaseObject*> order;
    for (auto& trigger : triggers) order.push_back(trigger.get());
    order.push_back(&walker);
    bool ok = false;
    const SavedPart image = SaveAll(order, &ok);
    ASSERT_TRUE(ok);
    // The walker's tail: the input type (one byte), the count as 255 and 300 in 16 bits, then 300
    // two-byte references.
    const uint8_t* count = image.data.data() + image.data.size() - 600 - 3;
    EXPECT_EQ(count[-1], INPUT_LOCAL_PLAYER + 1);
    EXPECT_EQ(count[0], 255);
    EXPECT_EQ(count[1] | (count[2] << 8), 300);

    walker.Reset();
    walker.SetInputType(INPUT_AI);
    EXPECT_TRUE(walker.GetTriggersInside().IsEmpty());
    ASSERT_TRUE(LoadAll(image, image.data, order));
    ASSERT_EQ(walker.GetTriggersInside().GetCount(), 300);
    EXPECT_EQ(walker.GetTriggersInside()[299], triggers[299].get());
    EXPECT_EQ(walker.GetInputType(), INPUT_LOCAL_PLAYER + 1);
    for (size_t readable : {size_t(0), image.data.size() - 1, image.data.size() - 600})
        EXPECT_FALSE(LoadAll(image, std::vector<uint8_t>(image.data.begin(), image.data.begin() + long(readable)), order))
            << readable;

    // A trigger that is not in the stream's object table fails the save.
    ASSERT_TRUE(LoadAll(image, image.data, order));
    order.erase(order.begin());
    SaveAll(order, &ok);
    EXPECT_FALSE(ok);
}

TEST(ControllableObject, AReferenceThatIsNoTriggerFailsTheLoad)
{
    ObjectStatics statics;
    TriggerClipper clipper;
    RadialTrigger trigger;
    trigger.SetID(2);
    clipper.triggers = {&trigger};
    Walker walker;
    walker.SetID(1);
    walker.AdvanceTime(0.0f);
    bool ok = false;
    SavedPart image = SaveAll({&trigger, &walker}, &ok);
    ASSERT_TRUE(ok);

    // Loaded with an object of another class in the trigger's slot.
    Walker impostor;
    Walker reader;
    EXPECT_FALSE(LoadAll(image, image.data, {&impostor, &reader}));
    EXPECT_TRUE(reader.GetTriggersInside().IsEmpty());
    reader.AdvanceTime(0.0f);  // and nothing dangerous is left behind

    // A null reference (index 0) is no trigger either.
    image.data[image.data.size() - 2] = 0;
    image.data[image.data.size() - 1] = 0;
    RadialTrigger fresh;
    Walker other;
    EXPECT_FALSE(LoadAll(image, image.data, {&fresh, &other}));
}

TEST(ControllableObject, TheControllerIsNilWithoutOne)
{
    ObjectStatics statics;
    ScriptTestState state;
    Walker walker;
    ScriptBinding<ControllableObject>::Push(state.L(), &walker, false);
    lua_setglobal(state.L(), "walker");
    EXPECT_EQ(state.Run("return walker.Controller").text, "nil");
    RecordingActors actors;
    EXPECT_EQ(state.Run("return walker.Controller").text, "nil");
    walker.SetController(reinterpret_cast<csBaseController*>(&walker));
    EXPECT_EQ(state.Run("return walker.Controller").text, "controller");
    EXPECT_FALSE(state.Run("walker.Controller = 1").ok);
    EXPECT_EQ(state.Run("walker.Destroyed = true return walker.Destroyed").text, "true");
    EXPECT_TRUE(walker.events.empty()) << "the property sends no event";
    EXPECT_EQ(state.Run("walker.Destroyed = 1").text, "DestroyableObject.Destroyed: Wrong parameter! Expected boolean!");
    EXPECT_EQ(state.Run("walker:Damage(walker)").text, "DestroyableObject:Damage: Wrong parameters! Expected BaseObject and number!");
    EXPECT_EQ(state.Run("walker:Destruct(1)").text, "DestroyableObject:Destruct: Wrong parameter! Expected BaseObject!");
}

TEST(TriggerState, TheSceneRoundTripsAndTheFuzzCorpusHoldsTheBuildersStates)
{
    ObjectStatics statics;
    for (const NamedInput& seed : TriggerStateSeeds()) {
        ASSERT_FALSE(seed.bytes.empty()) << seed.name;
        EXPECT_EQ(SyncSeedFile("trigger_state", seed.name, seed.bytes), seed.bytes) << seed.name;
        TriggerScene scene;
        scene.walker->Reset();
        EXPECT_TRUE(scene.Load(seed.bytes.data(), seed.bytes.size())) << seed.name;
        EXPECT_EQ(scene.walker->GetTriggersInside().GetCount(), 3) << seed.name;
    }
}

}  // namespace
}  // namespace tvk::test
