// Hunter-sense objects: present (drawn, advanced) only while active, the title told of each
// change, the mesh's chain rebuilt when its container reports an update, and the script class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/ActorGameHost.h"
#include "actors/BaseHunterSense.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "materials/RenderableObject.h"
#include "script/ScriptBinding.h"
#include "support/LevelFixture.h"
#include "support/MathExpect.h"
#include "support/MeshFixture.h"
#include "support/ScriptCases.h"
#include "world/InternalReset.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// A hunter-sense object of the tests' own: the subclasses name their mesh file.
class TestHunterSense : public BaseHunterSense {
public:
    // The last script case prints the object as BaseHunterSense, so this name must not leak into
    // what the script binding reports.
    const char* getObjTypeName() override { return "TestHunterSense"; }
    using BaseHunterSense::GetAnimable;
    using BaseHunterSense::SetMeshFile;
    using BaseHunterSense::Update;
};

// Installs itself as the game host for as long as it lives. The destructor installs null and does
// not bring back an earlier host, so two of these must not overlap.
class RecordingSenseHost : public ActorGameHost {
public:
    RecordingSenseHost() { Install(this); }
    ~RecordingSenseHost() override { Install(nullptr); }
    void OnHSActivate(GeometricObject* object) override { calls.push_back({"activate", object}); }
    void OnHSDeactivate(GeometricObject* object) override { calls.push_back({"deactivate", object}); }

    struct Call {
        std::string what;
        GeometricObject* object;
    };
    // Kept in the order the calls came in; the test reads the entries by index.
    std::vector<Call> calls;
};

// Members are destroyed in reverse order, so the host is uninstalled first, then the world goes,
// and the mesh files go last. The object under test is a local of each test body and is gone
// before any of them.
class HunterSenseTest : public ::testing::Test {
protected:
    // Runs once the members below are built, so the world and the host already exist when the mesh
    // is loaded. A fatal assertion cannot be used in a constructor, so each test that needs the
    // mesh checks it for null itself.
    HunterSenseTest()
    {
        MeshFileDescription sign;
        sign.meshes = {QuadMesh("sign", 0.5f)};
        files.Write("models/sign.msh", sign);
        mesh = files.Load("models\\sign.msh");
    }

    // Starts from a fresh list on each call, so the count is what the object adds now and not a
    // running total.
    int Drawn(TestHunterSense& object)
    {
        SimpleListDynamic<RenderableObject*, 4, 0> drawn;
        object.GetRenderableObjects(&drawn, true);
        return drawn.GetCount();
    }

    MeshFixture files;
    MeshFile* mesh = nullptr;
    ObjectStatics statics;
    World world{true};
    RecordingSenseHost host;
};

TEST_F(HunterSenseTest, AnInactiveObjectDrawsNothingAndIsNotAdvanced)
{
    ASSERT_NE(mesh, nullptr);
    TestHunterSense sign;
    sign.SetMeshFile(mesh);
    // Set before Initialize, so that the false read afterwards shows a reset and not just a
    // default.
    sign.SetScorePicked(true);
    sign.Initialize();
    ASSERT_NE(sign.GetAnimable(), nullptr) << "the mesh is loaded";
    EXPECT_FALSE(sign.IsEnabled()) << "a new object starts hidden";
    EXPECT_FALSE(sign.GetScorePicked()) << "initialisation clears the collected score";
    EXPECT_EQ(Drawn(sign), 0);
    EXPECT_FALSE(world.IsObjectInAdvanceTime(&sign));

    sign.Activate();
    EXPECT_TRUE(sign.IsEnabled());
    EXPECT_GT(Drawn(sign), 0);
    EXPECT_TRUE(world.IsObjectInAdvanceTime(&sign));

    sign.Deactivate();
    EXPECT_FALSE(sign.IsEnabled());
    EXPECT_EQ(Drawn(sign), 0);
    EXPECT_FALSE(world.IsObjectInAdvanceTime(&sign));

    // Exactly two: the hiding done by Initialize must not be reported as a deactivation. The fatal
    // check also guards the indexing below.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].what, "activate");
    EXPECT_EQ(host.calls[1].what, "deactivate");
    for (const RecordingSenseHost::Call& call : host.calls) EXPECT_EQ(call.object, &sign);
    EXPECT_EQ(sign.GetExpScore(), 0);
}

TEST_F(HunterSenseTest, WithoutAMeshOnlyTheTransformMoves)
{
    TestHunterSense sign;
    sign.Initialize();
    EXPECT_EQ(sign.GetAnimable(), nullptr);
    sign.Activate();
    EXPECT_EQ(Drawn(sign), 0);
    sign.SetBaseMatrix(TranslationMatrix(VECTOR3(1.0f, 2.0f, 3.0f)));
    ExpectNear(sign.GetPosition(), VECTOR3(1.0f, 2.0f, 3.0f));
    // Differs from the base matrix's position in every coordinate, so a position left over from
    // the call before would fail.
    sign.SetCurrentMatrix(TranslationMatrix(VECTOR3(4.0f, 5.0f, 6.0f)));
    ExpectNear(sign.GetPosition(), VECTOR3(4.0f, 5.0f, 6.0f));
    // Advancing without a chain must be harmless and must not create one.
    sign.Update(0.1f);
    EXPECT_EQ(sign.GetAnimable(), nullptr);
    sign.Deactivate();
}

TEST_F(HunterSenseTest, TheMatrixMovesTheChainAndWhatItDraws)
{
    ASSERT_NE(mesh, nullptr);
    TestHunterSense sign;
    sign.SetMeshFile(mesh);
    sign.Initialize();
    sign.Activate();
    ASSERT_NE(sign.GetAnimable(), nullptr);
    // Fetched once, before the loop: the same renderable must follow both moves, so setting a
    // matrix has to move the existing chain and not replace it.
    RenderableObject* drawn = sign.GetAnimable()->GetRenderableObject();
    ASSERT_NE(drawn, nullptr);
    struct Case {
        const char* what;
        bool base;
        VECTOR3 at;
    } const cases[] = {{"the base matrix", true, VECTOR3(3.0f, 1.0f, -2.0f)},
                       {"the current matrix", false, VECTOR3(-4.0f, 0.5f, 6.0f)}};
    for (const Case& c : cases) {
        if (c.base) sign.SetBaseMatrix(TranslationMatrix(c.at));
        else sign.SetCurrentMatrix(TranslationMatrix(c.at));
        MATRIX4 root;
        ASSERT_TRUE(sign.GetAnimable()->GetRootMatrix(root)) << c.what;
        ExpectNear(root.GetTranslation(), c.at);
        ExpectNear(drawn->GetRootPosition(), c.at);
    }
    sign.Deactivate();
}

TEST_F(HunterSenseTest, TheWorldsInternalResetBuildsNoChain)
{
    ASSERT_NE(mesh, nullptr);
    TestHunterSense sign;
    sign.SetMeshFile(mesh);
    // A process-wide flag, raised just around Initialize and lowered before the first check, since
    // a failed fatal check would return with it still set and spoil later tests.
    g_world_internal_reset = true;
    sign.Initialize();
    g_world_internal_reset = false;
    EXPECT_EQ(sign.GetAnimable(), nullptr);
    EXPECT_FALSE(sign.IsEnabled()) << "hidden all the same";
}

TEST_F(HunterSenseTest, AContainerUpdateReplacesTheChainAtTheObjectsMatrix)
{
    ASSERT_NE(mesh, nullptr);
    // The test holds a reference of its own until the end, so the container can still be asked for
    // its listeners after the object has gone.
    MeshContainer* container = MeshContainer::Create(mesh);
    ASSERT_NE(container, nullptr);
    // Counted before the object exists, so the checks are relative: one more while it lives, the
    // same number again afterwards.
    const int32_t listeners = container->getUpdateSlotCount();
    {
        TestHunterSense sign;
        sign.SetMeshFile(mesh);
        // Set before Initialize, so the first chain must already be built at (2, 0, -1) and not at
        // the origin.
        sign.SetCurrentMatrix(TranslationMatrix(VECTOR3(2.0f, 0.0f, -1.0f)));
        sign.Initialize();
        ASSERT_NE(sign.GetAnimable(), nullptr);
        EXPECT_EQ(sign.GetAnimable()->GetMeshContainer(), container) << "the shared container";
        EXPECT_EQ(container->getUpdateSlotCount(), listeners + 1);
        MATRIX4 root;
        ASSERT_TRUE(sign.GetAnimable()->GetRootMatrix(root));
        ExpectNear(root.GetTranslation(), VECTOR3(2.0f, 0.0f, -1.0f));

        // The old chain is moved away; the rebuilt one stands at the object's matrix again.
        sign.GetAnimable()->SetRootMatrix(TranslationMatrix(VECTOR3(9.0f)));
        // The second pass shows that the object still listens after a rebuild. A rebuild that
        // joined again without leaving would give listeners + 2.
        for (int update = 0; update < 2; ++update) {
            container->onFinishedLoading();
            // Asked for again after each update, because the rebuild replaces the chain and an
            // earlier pointer would be stale.
            ASSERT_NE(sign.GetAnimable(), nullptr) << update;
            EXPECT_EQ(sign.GetAnimable()->GetMeshContainer(), container) << update;
            ASSERT_TRUE(sign.GetAnimable()->GetRootMatrix(root)) << update;
            ExpectNear(root.GetTranslation(), VECTOR3(2.0f, 0.0f, -1.0f));
            ExpectNear(sign.GetPosition(), VECTOR3(2.0f, 0.0f, -1.0f));
            EXPECT_EQ(container->getUpdateSlotCount(), listeners + 1) << "listening once: " << update;
        }
    }
    EXPECT_EQ(container->getUpdateSlotCount(), listeners) << "the object left the signal when it went";
    container->RemoveReference();
}

TEST_F(HunterSenseTest, TheScriptClassIsACollidableObjectWithNothingOfItsOwn)
{
    // Declared before the script state, so it outlives the state whose global refers to it.
    TestHunterSense sign;
    ScriptTestState state;
    ScriptBinding<BaseHunterSense>::Push(state.L(), &sign, false);
    lua_setglobal(state.L(), "sign");
    // Each case is a script, whether it should succeed, and the result or error text expected. The
    // score members exist in C++ but must be unknown to scripts.
    static const ScriptCase kCases[] = {
        {"sign.InteractionTime = 2 return sign.InteractionTime", true, "2"},
        {"sign:SuspendCollision() sign:ResumeCollision() return 1", true, "1"},
        {"return sign.ScorePicked", false, "indexDispatcher: error - unknown index (ScorePicked)."},
        {"return sign:GetExpScore()", false, "indexDispatcher: error - unknown index (GetExpScore)."},
        {"return tostring(sign)", true, "BaseHunterSense"},
    };
    ExpectScriptCases(state, kCases);
}

}  // namespace
}  // namespace tvk::test
