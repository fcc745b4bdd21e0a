// The emitter level object: its definition and data block, the frame's feeding of its zone,
// visibility and suspension, the run-time populations with their save state, the level record
// and the script class.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "files/UChunkFile.h"
#include "foundation/scStream.h"
#include "objects/ObjectFactory.h"
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "particles/ParticleRenderUnit.h"
#include "platform/PathResolver.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/ChunkFileBuilder.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/MaterialFixture.h"
#include "support/MathExpect.h"
#include "support/ParticleFixture.h"
#include "support/ScriptFixture.h"
#include "world/Cell.h"
#include "world/InternalReset.h"
#include "world/WorldSeam.h"

namespace {

using tvk::test::ParticleStatics;

// Both names belong to definitions the fixture builds in memory. No file stands behind them until
// a test writes one, as the reload test does with SaveAll.
constexpr char kRootName[] = "particles\\test\\root";
constexpr char kEmptyName[] = "particles\\test\\empty";

// Gives the tests one definition with a real record and one without data. Emitters declared inside
// a test are destroyed before the fixture's own destructor runs, while the object and particle
// statics still exist.
class EmitterObjectTest : public ::testing::Test {
protected:
    EmitterObjectTest()
    {
        ObjectFactory::getInstance().registerObjects();
        // A root of 40-byte records (one emitter of nothing) and a definition with no data.
        Particle* root = Particle::CreateParticle();
        root->SetName(kRootName);
        tvk::test::AddEmitter(*root, 0, nullptr, {{"0", "1", "1"}});
        // Runs while the root is the sole definition made here; the empty one is created
        // afterwards and does not pass through this call.
        Particle::ComputeFlags(false);
        Particle::CreateParticle()->SetName(kEmptyName);
    }
    // The body runs before the members are destroyed, so emitters that a test left in the static
    // dynamic and script lists are reset while the statics they rely on are still there.
    ~EmitterObjectTest() override { Emitter::ResetEmitters(); }

    // A placed emitter of the root, initialised at the position.
    std::unique_ptr<Emitter> Placed(const char* name = kRootName, VECTOR3 at = VECTOR3(1, 2, 3))
    {
        // The order matters. A definition named before Initialize starts nothing, so the position
        // is already in place when Initialize starts the emitter, which is active by default. With
        // Initialize first, naming the definition would start it at once, at the old position.
        auto emitter = std::make_unique<Emitter>();
        emitter->Setparticle(name);
        emitter->SetPosition(at);
        emitter->Initialize();
        return emitter;
    }

    // Declared first, so it is constructed before the particle statics and destroyed after them.
    tvk::test::ObjectStatics objects;
    ParticleStatics particles;
};

}  // namespace

// The data block has three states: a real record, kNoData for an active emitter whose definition
// stores nothing, and null when nothing is running. kNoData is not null, so a null check alone
// does not prove there is a record to read.
TEST_F(EmitterObjectTest, ADefinitionWithoutDataActivatesWithTheSentinel)
{
    auto emitter = Placed(kEmptyName);
    EXPECT_TRUE(emitter->IsActive());
    EXPECT_EQ(emitter->GetDataBlock(), Emitter::kNoData);
    // A running emitter has a zone id of at least 1, and -1 stands for no zone. The assertion
    // comes first because the id is passed on to GetZoneState.
    ASSERT_GE(emitter->GetZoneID(), 1);
    EXPECT_EQ(Particle::GetZoneState(emitter->GetZoneID()), EmitZone::SHOWN);
    emitter->AdvanceTime(0.1f);
    EXPECT_TRUE(emitter->IsActive()) << "nothing is advanced for the sentinel";
    emitter->Kill();
    EXPECT_EQ(emitter->GetDataBlock(), nullptr);
    EXPECT_EQ(emitter->GetZoneID(), -1);
}

TEST_F(EmitterObjectTest, ActivationEmitsTheRootIntoAZoneAtThePosition)
{
    auto emitter = Placed();
    ASSERT_NE(emitter->GetParticle(), nullptr);
    ASSERT_NE(emitter->GetDataBlock(), nullptr);
    EXPECT_NE(emitter->GetDataBlock(), Emitter::kNoData);
    // The zone id is not an index: FindZone turns the id into the index that GetIndexZone takes.
    const EmitZone* zone = Particle::GetIndexZone(Particle::FindZone(emitter->GetZoneID()));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->parent, emitter.get());
    EXPECT_EQ(zone->position.y, 2.0f);

    // Deactivate stops the emission but keeps the zone, whereas Kill gives up the zone and the
    // data block together.
    emitter->Deactivate();
    EXPECT_FALSE(emitter->IsActive());
    EXPECT_GE(emitter->GetZoneID(), 1) << "the zone stays while its particles play out";
}

TEST_F(EmitterObjectTest, AMovedEmitterTakesItsRootWithItEvenWithoutAVelocity)
{
    // The root's records hold a position but no velocity (nothing in the definition moves them):
    // the driven root is put at its emitter's new place, where its children are born.
    auto emitter = Placed();
    const Particle::RecordLayout& layout = emitter->GetParticle()->Layout();
    // Layout offsets are places inside the record, and a negative one means the record has no such
    // field. The two assertions hold the test to its premise: should the root ever gain a
    // velocity, it would no longer cover this case.
    ASSERT_GE(layout.position, 0);
    ASSERT_LT(layout.velocity, 0);
    const VECTOR3 to(-3.0f, 0.0f, 3.0f), up(0.0f, 1.0f, 0.0f);
    emitter->SetPositionAndDirection(&to, &up);
    emitter->AdvanceTime(0.05f);
    VECTOR3 at;
    // The record is a raw byte block, so the position is copied out at its offset. Exact
    // comparison is right here because the new place is taken over as it is, not reached by
    // integrating a velocity.
    std::memcpy(&at, emitter->GetDataBlock() + layout.position, sizeof at);
    EXPECT_EQ(at.x, -3.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 3.0f);
}

TEST_F(EmitterObjectTest, ATinyStepFeedsTheZoneButAdvancesNothing)
{
    auto emitter = Placed();
    // Takes a copy of the whole root record, GetDataSize bytes long, so that a change in whichever
    // field shows up in the comparisons below.
    const std::vector<char> before(emitter->GetDataBlock(), emitter->GetDataBlock() + emitter->GetParticle()->GetDataSize());
    // Changes both the axes and the place, from (1, 2, 3) to (5, 6, 7), so the zone and the root
    // record each have something to follow.
    emitter->SetCurrentMatrix(MATRIX4(VECTOR3(0, 1, 0), VECTOR3(0, 0, 1), VECTOR3(1, 0, 0), VECTOR3(5, 6, 7)));
    emitter->AdvanceTime(1e-7f);
    const std::vector<char> after(emitter->GetDataBlock(), emitter->GetDataBlock() + emitter->GetParticle()->GetDataSize());
    EXPECT_EQ(before, after) << "the root particle did not move";
    const EmitZone* zone = Particle::GetIndexZone(Particle::FindZone(emitter->GetZoneID()));
    EXPECT_EQ(zone->position.x, 5.0f) << "the zone follows all the same";

    // The matrix has not been set again since the tiny step, so the change in the record comes
    // from the change still waiting to be applied.
    emitter->AdvanceTime(0.05f);
    const std::vector<char> moved(emitter->GetDataBlock(), emitter->GetDataBlock() + emitter->GetParticle()->GetDataSize());
    EXPECT_NE(before, moved) << "a real step turns the root with its emitter";
}

TEST_F(EmitterObjectTest, AnEmitterOutOfSightIsSuspendedAndComesBackWhenSeen)
{
    Cell cell;
    auto emitter = Placed();
    // Visibility is judged through the cells in this list; the one cell here is then switched to
    // not visible.
    emitter->GetCellList().Add(&cell);
    cell.SetVisible(false);
    emitter->AdvanceTime(0.05f);  // the first frame consumes the "seen" mark
    EXPECT_TRUE(emitter->IsActive());
    // The second frame finds neither a fresh "seen" mark nor a visible cell, so the emitter is
    // suspended and its zone is given up. Suspension therefore comes one frame after the last
    // sighting.
    emitter->AdvanceTime(0.05f);
    EXPECT_TRUE(emitter->IsSuspended());
    EXPECT_EQ(emitter->GetZoneID(), -1) << "killed while out of sight";

    // Being seen restarts the emitter within this call, without waiting for another AdvanceTime,
    // and it has a zone again at once.
    emitter->Visible(true);
    EXPECT_FALSE(emitter->IsSuspended());
    EXPECT_TRUE(emitter->IsActive());
    EXPECT_GE(emitter->GetZoneID(), 1);

    auto persistent = Placed();
    // With the persistent flag the same two unseen frames hide the zone instead of killing it, so
    // its state can still be read through a valid id.
    persistent->setPersistent(true);
    persistent->GetCellList().Add(&cell);
    persistent->AdvanceTime(0.05f);
    persistent->AdvanceTime(0.05f);
    EXPECT_FALSE(persistent->IsSuspended());
    EXPECT_EQ(Particle::GetZoneState(persistent->GetZoneID()), EmitZone::HIDDEN) << "hidden, still emitting";
    // The cell is a local of this test, so it is taken out of both lists before the locals are
    // torn down.
    emitter->GetCellList().Clear();
    persistent->GetCellList().Clear();
}

// Initialize uses the flag twice: it decides whether to start, and it is the value Reset returns
// to. Here the flag is true at Initialize, false after SetActive and true again after Reset. The
// zone stays at -1 even so, because Reset restores the flag without starting the emitter.
TEST_F(EmitterObjectTest, ActiveBeforeInitializeOnlyStores)
{
    Emitter emitter;
    emitter.SetActive(false);
    emitter.Setparticle(kRootName);
    emitter.SetActive(true);
    EXPECT_EQ(emitter.GetZoneID(), -1) << "not initialised: nothing starts";
    emitter.Initialize();
    EXPECT_GE(emitter.GetZoneID(), 1);
    emitter.SetActive(false);
    EXPECT_FALSE(emitter.IsActive());
    emitter.Reset();
    EXPECT_TRUE(emitter.IsActive()) << "the reset restores the flag of the initialisation";
    EXPECT_EQ(emitter.GetZoneID(), -1);
}

// The game's hunter-sense list as an emitter offers itself to it and withdraws.
class EmitterHunterSense : public tvk::GameFlowSeam {
public:
    EmitterHunterSense() { tvk::GameFlowSeam::Install(this); }
    // Withdraws the seam only while it is still the installed one, so an instance installed later
    // is not removed by mistake.
    ~EmitterHunterSense() override
    {
        if (tvk::GameFlowSeam::Installed() == this) tvk::GameFlowSeam::Install(nullptr);
    }
    // Keeps the calls in order. The recorded pointers serve for comparison alone, as the last
    // check runs after its emitter has been destroyed.
    void HighlightInHunterSense(ClipObject* object, bool on) override { calls.emplace_back(object, on); }
    std::vector<std::pair<ClipObject*, bool>> calls;
};

TEST_F(EmitterObjectTest, AnEmitterIsOfferedToTheHunterSenseListAtInitializeAndWithdrawnAtResetAndDestruction)
{
    EmitterHunterSense hunter_sense;
    using Calls = std::vector<std::pair<ClipObject*, bool>>;
    auto emitter = std::make_unique<Emitter>();
    emitter->Initialize();
    EXPECT_EQ(hunter_sense.calls, (Calls{{emitter.get(), true}}));
    emitter->Reset();
    EXPECT_EQ(hunter_sense.calls, (Calls{{emitter.get(), true}, {emitter.get(), false}}));

    // With this global set, neither Initialize nor Reset reports, so the count stays at the two
    // earlier calls. It is cleared before the destructor is tested, whose withdrawal is expected
    // with the flag off.
    g_world_internal_reset = true;
    emitter->Initialize();
    emitter->Reset();
    g_world_internal_reset = false;
    EXPECT_EQ(hunter_sense.calls.size(), 2u) << "an internal reset leaves the list alone";

    hunter_sense.calls.clear();
    // Saved because emitter.get() is null after the reset of the pointer. The emitter had already
    // been withdrawn by its own Reset, yet the destructor is expected to report once more.
    Emitter* gone = emitter.get();
    emitter.reset();
    EXPECT_EQ(hunter_sense.calls, (Calls{{gone, false}})) << "the destructor withdraws it";
}

TEST_F(EmitterObjectTest, ADefinitionNamedBeforeInitializeStartsNothingUntilThen)
{
    Emitter emitter;
    // A new emitter is active by default, so the missing zone below comes from the missing
    // Initialize and not from the flag.
    ASSERT_TRUE(emitter.GetActive());
    emitter.Setparticle(kRootName);
    EXPECT_EQ(emitter.GetZoneID(), -1) << "a level load names the definition before the objects are initialised";
    EXPECT_TRUE(emitter.GetActive());
    emitter.Initialize();
    EXPECT_GE(emitter.GetZoneID(), 1);
}

TEST_F(EmitterObjectTest, NamingADefinitionThatCannotLoadKeepsTheEmitterActive)
{
    Emitter emitter;
    // A failed load leaves the name stored and the definition pointer null, so a caller must check
    // GetParticle and not the file name.
    emitter.Setparticle("particles\\test\\missing");
    EXPECT_STREQ(emitter.GetFileName(), "particles\\test\\missing");
    EXPECT_EQ(emitter.GetParticle(), nullptr);
    EXPECT_TRUE(emitter.GetActive()) << "the flag a level file saves stays as the designer set it";
    emitter.Initialize();
    EXPECT_EQ(emitter.GetZoneID(), -1) << "nothing to emit";
    // The emitter is initialised and still active, so naming a definition that loads starts it at
    // once, without a second Initialize.
    emitter.Setparticle(kRootName);
    EXPECT_TRUE(emitter.IsActive());
    EXPECT_GE(emitter.GetZoneID(), 1);
}

TEST_F(EmitterObjectTest, AnEmitterLoadsItsDestroyedDefinitionAgain)
{
    tvk::test::FileRoots roots;
    // Writes the fixture's definitions under the test's file roots. Without these files there
    // would be nothing to load the root from after UnLoad.
    ASSERT_TRUE(tvk::test::SaveAll());
    auto emitter = Placed();
    Particle* first = emitter->GetParticle();
    ASSERT_NE(first, nullptr);
    // From here on first points to a destroyed definition. The check that follows compares names,
    // since the address of the new definition proves nothing.
    Particle::UnLoad(first);
    ASSERT_NE(emitter->GetParticle(), nullptr) << "loaded again from its file";
    EXPECT_STREQ(emitter->GetParticle()->GetName(), kRootName);
    EXPECT_EQ(emitter->GetDataBlock(), nullptr) << "the old record went with its definition";

    Particle::Armageddon();
    EXPECT_EQ(emitter->GetParticle(), nullptr) << "while every definition goes, none is loaded";
    emitter->AdvanceTime(0.1f);  // nothing to advance, nothing freed twice
}

TEST_F(EmitterObjectTest, AnUpwardStartGivesTheFixedAxes)
{
    // The direction has length 2 but the resulting Z axis is (0, 1, 0), so it is normalised.
    // Straight up, the side axis (d.z, 0, -d.x) would be zero, which is why this case takes fixed
    // axes.
    const MATRIX4 up = Emitter::StartMatrix(VECTOR3(4, 5, 6), VECTOR3(0, 2, 0));
    tvk::test::ExpectExact(up.GetXVector(), VECTOR3(1, 0, 0));
    tvk::test::ExpectExact(up.GetYVector(), VECTOR3(0, 0, 1));
    tvk::test::ExpectExact(up.GetZVector(), VECTOR3(0, 1, 0));
    tvk::test::ExpectExact(up.GetTranslation(), VECTOR3(4, 5, 6));
    // For d = (1, 0, 0) the side axis (d.z, 0, -d.x) is (0, 0, -1), and its z is read from the
    // first matrix row, the X axis.
    const MATRIX4 side = Emitter::StartMatrix(VECTOR3(0, 0, 0), VECTOR3(1, 0, 0));
    EXPECT_NEAR(side.m[0][2], -1.0f, 1e-6f) << "side axis (d.z, 0, -d.x)";
}

TEST_F(EmitterObjectTest, DynamicEmittersLeaveTheirListWhenTheyStop)
{
    const VECTOR3 at(0, 0, 0);
    const VECTOR3 up(0, 1, 0);
    Emitter* emitter = Emitter::StartEmitter(&at, &up, kRootName);
    ASSERT_NE(emitter, nullptr);
    EXPECT_TRUE(emitter->IsActive());
    Emitter::AdvanceDynamicEmitters(0.05f);
    EXPECT_EQ(Emitter::GetDynamicEmitters().size(), 1u) << "still emitting";
    emitter->Deactivate();
    // The advance takes the stopped emitter out of the list and gives up its zone, which
    // Deactivate alone would have kept. It does not delete the emitter, so the pointer can still
    // be used below.
    Emitter::AdvanceDynamicEmitters(0.05f);
    EXPECT_TRUE(Emitter::GetDynamicEmitters().empty());
    EXPECT_EQ(emitter->GetZoneID(), -1);
    delete emitter;  // not in a world: nothing else owns it
}

TEST_F(EmitterObjectTest, ScriptEmittersSaveAPackedCountAndLoadBack)
{
    // 300 is more than one byte can hold, which forces the long form of the count. Even indices
    // are created active and odd ones inactive, so emitter 1 is saved as inactive.
    for (int i = 0; i < 300; ++i) ASSERT_NE(Emitter::CreateParticle(kRootName, i % 2 == 0), nullptr);
    std::vector<uint8_t> buffer(64 * 1024);
    scStream out;
    out.Initialize(buffer.data(), int(buffer.size()), 0);
    ASSERT_TRUE(Emitter::StaticSaveState(out));
    // 255 marks the long form, and the low byte of the count comes first: 300 is stored as 255,
    // 44, 1, and 44 + 1 * 256 gives 300 back.
    EXPECT_EQ(buffer[0], 255);
    EXPECT_EQ(buffer[1] | (buffer[2] << 8), 300) << "255, then the count as 16 bits";

    // The same emitters read back in place; a block read while dynamic emitters exist fails.
    Emitter::GetScriptEmitters()[1]->SetActive(true);
    // The flags are held by the stream and not in the byte buffer. A reader over the same bytes
    // therefore needs the object count, the flag count and the flags themselves handed over, or
    // the saved active states would be lost.
    scStream in;
    in.Initialize(buffer.data(), int(buffer.size()), int(out.GetDataSize()));
    in.SetNumObjects(out.GetNumObjects());
    in.SetNumFlags(out.GetFlagCursor());
    std::copy(out.GetFlagsPtr(), out.GetFlagsPtr() + out.GetFlagsSize(), in.GetFlagsPtr());
    ASSERT_TRUE(Emitter::StaticLoadState(in));
    EXPECT_EQ(Emitter::GetScriptEmitters().size(), 300u);
    EXPECT_FALSE(Emitter::GetScriptEmitters()[1]->IsActive()) << "the saved flag came back";

    const VECTOR3 at(0, 0, 0);
    const VECTOR3 up(0, 1, 0);
    // Stays in the dynamic list to the end of the test, as the refusal depends on it; the
    // fixture's destructor resets it.
    ASSERT_NE(Emitter::StartEmitter(&at, &up, kRootName), nullptr);
    scStream again;
    again.Initialize(buffer.data(), int(buffer.size()), int(out.GetDataSize()));
    again.SetNumObjects(out.GetNumObjects());
    again.SetNumFlags(out.GetFlagCursor());
    EXPECT_FALSE(Emitter::StaticLoadState(again));
}

// The demo weapons' muzzle flashes as the build made them, played as a shot plays them: started on
// the after-advance step of one frame, their tongues are born on the next frame's object pass, drawn
// that frame (textured, lit, around the muzzle and ahead of it, following it when the shot's kick
// moves it), faded out the frame after and gone the next.
TEST(DemoMuzzleFlash, TheTonguesAreDrawnAtTheMuzzleTheFrameAfterTheStartAndFadeAtOnce)
{
    namespace fs = std::filesystem;
    constexpr float kStep = 1.0f / 30.0f;
    struct Case {
        const char* flash;
        const char* tongue;
        int tongues;
    };
    const Case cases[] = {{"muzzle_rifle", "flash_rifle", 6}, {"muzzle_pistol", "flash_pistol", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flash);
        // The fixtures are made anew for each case and declared before the emitter, so the emitter
        // is destroyed first and no definition carries over from rifle to pistol.
        tvk::test::MaterialFixture materials;
        tvk::test::ObjectStatics objects;
        ParticleStatics particles;
        ObjectFactory::getInstance().registerObjects();
        const fs::path demo = tvk::test::BinaryDir() / "demo_data";
        const fs::path data = materials.harness.roots.data().path();
        fs::create_directories(data / "particles/weapons");
        fs::create_directories(data / "textures/particles");
        for (const char* name : {c.flash, c.tongue})
            fs::copy_file(demo / "particles/weapons" / (std::string(name) + ".ptd"), data / "particles/weapons" / (std::string(name) + ".ptd"));
        fs::copy_file(demo / "textures/particles/muzzle_flash.dds", data / "textures/particles/muzzle_flash.dds");
        // The files were copied after the roots were set up, so whatever the resolver holds about
        // them must be dropped before the definitions are looked up.
        tvk::platform::PathResolver::Invalidate();

        const VECTOR3 muzzle(1.0f, 1.5f, 2.0f), ahead(0.0f, 0.0f, 1.0f);
        Emitter emitter;
        emitter.Setparticle((std::string("particles\\weapons\\") + c.flash).c_str());
        ASSERT_NE(emitter.GetParticle(), nullptr);
        // Set before Initialize, because that call starts the active emitter at the matrix it has
        // at that moment.
        emitter.SetMatrix(Emitter::StartMatrix(muzzle, ahead));
        emitter.Initialize();  // active: the start
        ASSERT_TRUE(emitter.IsActive());
        // Plays one frame in the game's order: object pass, new matrix, UpdatePos, particle
        // advance, drawing. The matrix comes after AdvanceTime so that a kick in the same frame
        // reaches the particles through UpdatePos. objectPass is false for the frame of the start,
        // whose object pass is already over.
        const auto frame = [&](bool objectPass, const VECTOR3& at) {
            if (objectPass) emitter.AdvanceTime(kStep);
            emitter.SetMatrix(Emitter::StartMatrix(at, ahead));
            emitter.UpdatePos();
            Particle::AdvanceTimeForAll(kStep);
            // Renews the "seen" mark that the next AdvanceTime consumes.
            emitter.Visible(true);
            std::vector<ParticleRenderUnit> units(size_t(Particle::GetAllParticleRenderSize()));
            // The first size is room for the largest possible result; ComputeAllFaces returns how
            // many units it wrote. The argument is evaluated before resize runs, so the pointer is
            // still valid while the units are filled.
            units.resize(size_t(Particle::ComputeAllFaces(units.data(), VECTOR3(1.0f, 1.6f, 1.2f))));
            return units;
        };
        EXPECT_TRUE(frame(false, muzzle).empty()) << "the frame of the start: the root alone, not drawn";

        // The kick lifts the muzzle before the frame is drawn.
        const VECTOR3 kicked = muzzle + VECTOR3(0.0f, 0.05f, 0.0f);
        const std::vector<ParticleRenderUnit> drawn = frame(true, kicked);
        // An assertion, since the loop below would pass without checking a thing if no unit were
        // drawn.
        ASSERT_EQ(int(drawn.size()), c.tongues);
        for (const ParticleRenderUnit& unit : drawn) {
            EXPECT_NE(unit.texture, nullptr) << "a unit the pass draws";
            // The mask drops the top byte, and the other three are compared as one number in which
            // the highest counts most: 0x300000 passes, 0x100000 does not.
            EXPECT_GT(unit.colour & 0x00FFFFFFu, 0x00202020u) << std::hex << unit.colour << ": bright, not faded out";
            // Corners 0 and 2 lie opposite each other, so their midpoint is the centre of the
            // unit, and the distance between them, checked below, is its diagonal.
            const VECTOR3 centre = (unit.corner0 + unit.corner2) * 0.5f;
            EXPECT_LT(mtDistance(centre, kicked), 0.2f) << "at the kicked muzzle";
            EXPECT_GT(mtDot(centre - kicked, ahead), 0.0f) << "thrown forward";
            EXPECT_LT(mtDistance(unit.corner0, unit.corner2), 0.4f) << "a flash, not a fireball";
        }
        // The frame after, what is left has all but faded out.
        for (const ParticleRenderUnit& unit : frame(true, kicked))
            for (int shift : {0, 8, 16}) EXPECT_LT((unit.colour >> shift) & 0xFFu, 0x40u) << std::hex << unit.colour;
        EXPECT_TRUE(frame(true, kicked).empty()) << "and gone the frame after that";
    }
}

TEST_F(EmitterObjectTest, TheLevelRecordRoundTripsAndRefusesBadNames)
{
    tvk::test::FileRoots roots;
    Emitter source;
    source.SetID(12);
    source.Setparticle(kRootName);
    {
        // The inner scope ends the writing file before the same name is opened for reading.
        UChunkFile file("emitter.qew", CFM_WRITE);
        ASSERT_TRUE(file.CreateChunk("Object", 0));
        source.Save(&file, 43, nullptr);
        ASSERT_TRUE(file.CloseChunk());
        ASSERT_TRUE(file.CloseChunkFile());
    }
    // The source outlives the save, so it gives up its id before the copy loads the record that
    // carries it.
    source.SetID(BaseObject::NO_ID);
    {
        UChunkFile file("emitter.qew", CFM_READ);
        ASSERT_TRUE(file.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME));
        Emitter copy;
        ASSERT_EQ(copy.LoadPhase1(&file, 43), 0);
        EXPECT_STREQ(copy.GetFileName(), kRootName);
        EXPECT_NE(copy.GetParticle(), nullptr);
    }

    // Name length, then the name's array: what a record may hold.
    const struct {
        // The array must hold length + 1 bytes and end in zero: "fire" has length 4 and needs 5
        // bytes. A length of -1 means no name and is accepted without an array, while -7 is
        // refused.
        int32_t length;
        std::vector<uint8_t> name;  // empty: no array
        int result;
    } cases[] = {
        {-1, {}, 0},
        {4, {'f', 'i', 'r', 'e', 0}, 0},
        {4, {'f', 'i', 'r', 'e'}, -1},        // one byte short: no terminator
        {4, {'f', 'i', 'r', 'e', 'x'}, -1},   // the terminator is not zero
        {300, std::vector<uint8_t>(301, 'a'), -1},
        {-7, {}, -1},
        {8, {}, -1},
    };
    for (const auto& c : cases) {
        tvk::test::ObjectRecord record;
        record.type = OT_PARTICLE_EMITTER;
        record.id = 40;
        // The arrays are laid out in the order of the record: the object's own, the matrix, the
        // name length, then the name if there is one.
        std::vector<std::vector<uint8_t>> arrays = tvk::test::ObjectRecordArrays(record);
        arrays.push_back(std::vector<uint8_t>(TransformObject::MATRIX_RECORD_SIZE, 0));
        // The cast keeps the bit pattern, so -1 is written as 0xFFFFFFFF and is -1 again when read
        // as a signed number.
        arrays.push_back(tvk::test::U32Array(uint32_t(c.length)));
        if (!c.name.empty()) arrays.push_back(c.name);
        const std::vector<uint8_t> image = tvk::test::LevelFile({tvk::test::ChunkContent{"Object", 0, arrays}});
        UChunkFile file("record.qew", image.data(), uint32_t(image.size()));
        ASSERT_TRUE(file.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME));
        Emitter object;
        EXPECT_EQ(object.LoadPhase1(&file, 43), c.result) << c.length;
    }
}

TEST_F(EmitterObjectTest, ScriptMembersCheckTheirArguments)
{
    tvk::RunStaticRegistrations();
    tvk::test::ScriptRuntime runtime;
    auto emitter = Placed();
    ScriptBinding<Emitter>::Push(runtime.state(), emitter.get(), false);
    lua_setglobal(runtime.state(), "em");
    // Eval joins several results with commas and gives an error as text after "error: ". The cases
    // share one emitter and run in order, so the first must read the untouched values before later
    // ones change them.
    const struct {
        const char* code;
        const char* answer;
    } cases[] = {
        {"return em.particle, em.Active, em.FirstPerson, em.Owner", "particles\\test\\root,true,false,nil"},
        {"em.particle = {}", "error: Emitter.particle: Wrong param! Expected string!"},
        {"em.Active = 1", "error: Emitter.Active: Wrong param! Expected boolean!"},
        {"em.FirstPerson = 'yes'", "error: Emitter.FirstPerson: Wrong param! Expected boolean!"},
        {"em.Owner = 3", "error: Emitter.Owner: Wrong param! Expected BaseObject!"},
        {"em:SetPositionAndDirection(VECTOR3:new(0,0,0))",
         "error: Emitter:SetPositionAndDirection: Wrong params! Expected VECTOR3 and VECTOR3!"},
        {"em.Active = false return em.Active", "false"},
        {"em:SetPositionAndDirection(VECTOR3:new(1,2,3), VECTOR3:new(0,0,1)) return em.Position.y", "2"},
        {"em:Kill() return em.Active", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(runtime.Eval(c.code), c.answer) << c.code;
}

namespace {

TEST(EmitterFuzzSeeds, FollowTheFixtureAndLoad)
{
    // An empty list means the stored seeds agree with what the fixture builds now.
    EXPECT_EQ(tvk::test::SyncFuzzSeeds("emitter_record", tvk::test::EmitterRecordSeeds()), std::vector<std::string>{});
    const std::vector<tvk::test::NamedFile> states = tvk::test::EmitterStateSeeds();
    EXPECT_EQ(tvk::test::SyncFuzzSeeds("emitter_state", states), std::vector<std::string>{});
    tvk::test::ObjectStatics objects;
    ParticleStatics particles;
    ObjectFactory::getInstance().registerObjects();
    for (const auto& seed : states) {
        EXPECT_TRUE(tvk::test::LoadEmitterState(seed.bytes.data(), seed.bytes.size())) << seed.name;
        // Clears what the seed loaded, so the next one starts without emitters; a load is refused
        // while dynamic ones exist.
        Emitter::ResetEmitters();
    }
}

}  // namespace
