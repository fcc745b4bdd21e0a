// Breakable marks: the first breaking hit swaps in the broken mesh and breaks the part its repeated
// ray finds (or nothing when the ray misses, so the next hit tries again), the "part_00"
// substitute, pieces that carry their children and fly for five seconds, explosions that reach or
// miss a piece, the health of a broken mark, putting the pieces back, emitter pins, and a mesh
// whose parents loop.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "anim/MeshContainer.h"
#include "gameplay/objects/TargetFixture.h"
#include "gameplay/objects/asTargetAnimableObject.h"
#include "materials/RenderableObject.h"
#include "objects/TransformObject.h"
#include "weapons/wsBullet.h"
#include "weapons/wsWeapon.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

// Shoots and blasts marks built from small written meshes, then checks which pieces came off, how
// they fly and what a reset restores. A test picks a marks file through Mark, which adds a new
// target, then hits the mark with Shoot or Blast and reads the result by node name through Node
// and Detached. Time moves only when a test calls AdvanceTime on the mark. Node names are looked
// up in the mesh the mark shows, so the names of the broken mesh are usable only after the swap.
class TargetBreakTest : public ::testing::Test, public TargetWorld {
protected:
    TargetBreakTest()
    {
        files.write("targets/still_handlers.xml",
                    "<?xml version=\"1.0\"?><t><rack start_state=\"wait\"><base/><state name=\"wait\">"
                    "<target_active>true</target_active></state><handler name=\"arm\"/></rack></t>");
        MeshFileDescription whole, broken, looping;
        whole.meshes = {QuadMesh("plate", 3.0f)};
        // The three parts stand in a row at x = -2, 0 and 2, so the x given to Shoot selects the
        // part a ray meets. Their order also fixes the block numbers: 0 is part_00, 1 is part_01,
        // 2 is part_02.
        broken.meshes = {QuadMesh("part_00", 0.5f, VECTOR3(-2, 0, 0)), QuadMesh("part_01", 0.5f),
                         QuadMesh("part_02", 0.5f, VECTOR3(2, 0, 0)), QuadMesh("bolt", 0.1f, VECTOR3(0, 0, 1))};
        // The bolt hangs on part_01, which makes it the piece that must leave and vanish along
        // with its parent.
        broken.meshes[3].parent = "part_01";
        broken.dummies = {Dummy("pin_emit_01", "part_01", VECTOR3(0, 0, 0))};
        looping.meshes = {QuadMesh("loop_part_a", 0.5f), QuadMesh("loop_part_b", 0.5f, VECTOR3(2, 0, 0))};
        // Two separate loops: the two loop parts are each other's parent, and so are the two rings
        // below. Only the first pair has part names, so a walk up from a ring meets no part at
        // all.
        looping.meshes[0].parent = "loop_part_b";
        looping.meshes[1].parent = "loop_part_a";
        looping.meshes.push_back(QuadMesh("ring_x", 0.5f, VECTOR3(4, 0, 0)));
        looping.meshes.push_back(QuadMesh("ring_y", 0.1f, VECTOR3(9, 0, 0)));
        looping.meshes[2].parent = "ring_y";
        looping.meshes[3].parent = "ring_x";
        files.Write("targets/whole.msh", whole);
        files.Write("targets/broken.msh", broken);
        files.Write("targets/looping.msh", looping);
        const char* zones = "<hit_zones><hit_zone mesh_name=\"plate\" score=\"1\"/></hit_zones>";
        // The substitute is written in capitals while the mesh spells it part_02; the tests expect
        // the two to match. The other marks files leave the attribute out.
        files.write("targets/break_marks.xml",
                    std::string("<?xml version=\"1.0\"?><m><target mesh=\"targets\\whole.msh\" "
                                "broken_mesh=\"targets\\broken.msh\" part_00=\"PART_02\">") +
                        zones + "</target></m>");
        files.write("targets/plain_break_marks.xml",
                    std::string("<?xml version=\"1.0\"?><m><target mesh=\"targets\\whole.msh\" "
                                "broken_mesh=\"targets\\broken.msh\">") +
                        zones + "</target></m>");
        files.write("targets/sniper_marks.xml",
                    std::string("<?xml version=\"1.0\"?><m><target mesh=\"targets\\whole.msh\" "
                                "broken_mesh=\"targets\\broken.msh\" sniper_effect=\"true\">") +
                        zones + "</target></m>");
        files.write("targets/whole_marks.xml",
                    std::string("<?xml version=\"1.0\"?><m><target mesh=\"targets\\whole.msh\">") + zones +
                        "</target></m>");
        files.write("targets/loop_marks.xml",
                    "<?xml version=\"1.0\"?><m><target mesh=\"targets\\whole.msh\" "
                    "broken_mesh=\"targets\\looping.msh\"/></m>");
    }

    TargetPartMark& Mark(const char* marks)
    {
        // Each call adds another target and points the member at it, so calls on target concern
        // the latest mark only. The at() calls throw if the handler or the mark was not built.
        target = Add(true, "targets\\still_handlers.xml", marks);
        return *target->GetHandlers().at(0)->GetMarks().at(0);
    }
    // A bullet from above at (x, 0, 0) striking that block of the mesh shown at the time.
    static bool Shoot(TargetPartMark& mark, float x, int32_t block = 0, BaseObject* source = nullptr)
    {
        // The struck block defaults to 0, which is the plate while the mark is whole and part_00
        // once it is broken. The return value is the break flag the hit left in the info, which is
        // not the same as IsBroken: a mark can swap its mesh without losing a piece.
        DamageInfo info;
        if (source) info.SetSource(source);
        info.SetHitId1(block);
        info.SetHitPosition(VECTOR3(x, 0.0f, 0.0f));
        info.SetDirection(VECTOR3(0.0f, -1.0f, 0.0f));
        info.SetImpulse(10.0f);
        info.SetDamage(1.0f);
        mark.PointHit(info, nullptr);
        return info.GetTargetBreak();
    }
    // An explosion of strength 100.
    static void Blast(DamageInfo& blast, const VECTOR3& centre, float radius)
    {
        blast.SetExplosionCenter(centre.x, centre.y, centre.z);
        blast.SetExplosionValueA(100.0f);
        blast.SetExplosionValueB(radius);
    }
    static int32_t Node(TargetPartMark& mark, const char* name)
    {
        // Throws on an unknown name, so a misspelt node ends the test instead of passing -1 on as
        // an index.
        const int32_t node = mark.GetMeshContainer() ? mark.GetMeshContainer()->GetIndex(name) : -1;
        if (node < 0) throw std::runtime_error(std::string("no node ") + name);
        return node;
    }
    static std::string Detached(TargetPartMark& mark)
    {
        // Names come out in the fixed order of this list, not in the order the pieces came off, so
        // part_02 stands before bolt even when the bolt left earlier. The expected strings depend
        // on that order.
        std::string out;
        asTargetAnimableObject* pieces = mark.GetTargetAnimable();
        for (const char* name : {"part_00", "part_01", "part_02", "bolt"})
            if (pieces && pieces->IsPieceDetached(Node(mark, name))) out += std::string(out.empty() ? "" : " ") + name;
        return out;
    }

    Target* target = nullptr;
};

TEST_F(TargetBreakTest, TheFirstHitSwapsTheMeshAndBreaksThePartItsRayFinds)
{
    TargetPartMark& mark = Mark("targets\\break_marks.xml");
    // The hit names block 0, the plate, but x = 0.1 lies just beside the centre of part_01 in the
    // broken mesh. The part is therefore chosen by the ray, not by the struck block.
    EXPECT_TRUE(Shoot(mark, 0.1f));
    ASSERT_TRUE(mark.IsBroken());
    EXPECT_EQ(mark.GetMeshFile(), mark.GetBrokenMesh());
    EXPECT_EQ(Detached(mark), "part_01 bolt") << "the piece carries its child";
    // A debris record exists for a piece that flies by itself; a carried child is detached but has
    // no record of its own.
    const asTargetAnimableObject::Debris* debris = mark.GetTargetAnimable()->GetDebris(Node(mark, "part_01"));
    ASSERT_NE(debris, nullptr);
    EXPECT_FLOAT_EQ(debris->lifetime, 5.0f);
    // The piece is flat (no height): the hit has no offset along y rather than a non-number.
    for (const VECTOR3& v : {debris->velocity, debris->angular_velocity})
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_EQ(mark.GetTargetAnimable()->GetDebris(Node(mark, "bolt")), nullptr) << "carried, not flying alone";
    EXPECT_TRUE(Shoot(mark, 0.1f, 1)) << "a hit on a piece already off still counts as a break";
    EXPECT_EQ(Detached(mark), "part_01 bolt");
    // x is still 0.1, over part_01, yet block 0 decides now: it is part_00, whose substitute
    // part_02 comes off.
    EXPECT_TRUE(Shoot(mark, 0.1f, 0)) << "once broken, the struck block counts as it is: part_00";
    EXPECT_EQ(Detached(mark), "part_01 part_02 bolt");
}

TEST_F(TargetBreakTest, AMissedRepeatRayLeavesTheMarkUnbrokenUntilTheNextHit)
{
    TargetPartMark& mark = Mark("targets\\break_marks.xml");
    // x = 9 is far beyond the outermost part at x = 2, so the repeated ray has nothing to find.
    EXPECT_FALSE(Shoot(mark, 9.0f));
    EXPECT_FALSE(mark.IsBroken());
    EXPECT_EQ(Detached(mark), "");
    EXPECT_TRUE(Shoot(mark, 2.0f));
    EXPECT_TRUE(mark.IsBroken());
    EXPECT_EQ(Detached(mark), "part_02");
}

TEST_F(TargetBreakTest, PartZeroBreaksItsSubstituteOnce)
{
    TargetPartMark& mark = Mark("targets\\break_marks.xml");
    // The ray finds part_00 at x = -2, and part_02 leaves in its place.
    EXPECT_TRUE(Shoot(mark, -2.0f));
    EXPECT_EQ(Detached(mark), "part_02");
    EXPECT_FALSE(Shoot(mark, -2.0f)) << "the substitute is gone already";
    EXPECT_EQ(Detached(mark), "part_02");
    TargetPartMark& plain = Mark("targets\\plain_break_marks.xml");
    EXPECT_FALSE(Shoot(plain, -2.0f)) << "no substitute: part_00 never breaks";
    // The mesh was swapped although no piece left, so the mark is broken while the hit reports no
    // break.
    EXPECT_TRUE(plain.IsBroken());
    EXPECT_EQ(Detached(plain), "");
}

TEST_F(TargetBreakTest, ASniperShotBreaksEveryPartOnItsOwn)
{
    // Same mark, same hit, only the weapon type differs. The sniper rifle takes off all but
    // part_00, each piece flying alone; the plain rifle takes the struck part with its child.
    const struct {
        wsItemType type;
        const char* detached;
        bool carry;
    } cases[] = {{WS_ITEM_SNIPER, "part_01 part_02 bolt", false}, {WS_ITEM_RIFLE, "part_01 bolt", true}};
    for (const auto& c : cases) {
        TargetPartMark& mark = Mark("targets\\sniper_marks.xml");
        // The weapon type reaches the mark through the bullet set as the source of the hit, so
        // both objects have to live until Shoot returns.
        wsWeapon weapon;
        weapon.SetItemType(c.type);
        wsBullet bullet;
        bullet.SetFiringWeapon(&weapon);
        EXPECT_TRUE(Shoot(mark, 0.1f, 0, &bullet)) << c.type;
        EXPECT_EQ(Detached(mark), c.detached) << c.type;
        asTargetAnimableObject& pieces = *mark.GetTargetAnimable();
        EXPECT_EQ(pieces.GetCarrySubParts(), c.carry) << c.type;
        // With the sniper rifle part_02 has a record of its own; with the plain rifle it is still
        // attached and has none.
        EXPECT_EQ(pieces.GetDebris(Node(mark, "part_02")) != nullptr, !c.carry) << "flies by itself: " << c.type;
        // A reset must turn carrying on again, or a later ordinary hit would leave the children
        // behind.
        target->ResetBreakableTarget();
        EXPECT_TRUE(pieces.GetCarrySubParts());
    }
}

TEST_F(TargetBreakTest, AMarkWithoutBrokenMeshNeverBreaks)
{
    TargetPartMark& mark = Mark("targets\\whole_marks.xml");
    EXPECT_FALSE(Shoot(mark, 0.0f));
    DamageInfo blast;
    // The radius of 10 reaches well past the plate, so distance is not what keeps this mark whole.
    Blast(blast, VECTOR3(0.0f, 0.0f, 0.0f), 10.0f);
    mark.VolumetricHit(blast);
    EXPECT_FALSE(blast.GetTargetBreak());
    EXPECT_FALSE(mark.IsBroken());
    EXPECT_EQ(mark.GetTargetAnimable()->HasPieceTable(), false);
}

TEST_F(TargetBreakTest, PiecesFallAndVanishAfterFiveSecondsAndComeBackOnReset)
{
    TargetPartMark& mark = Mark("targets\\break_marks.xml");
    ASSERT_TRUE(Shoot(mark, 0.1f));
    // Counted after the break but before anything is hidden: detached pieces are still drawn. The
    // later drop of 2 is part_01 and the bolt.
    const int32_t blocks = mark.GetPartRenderableObject()->GetRenderBlockCount();
    asTargetAnimableObject& pieces = *mark.GetTargetAnimable();
    const int32_t part = Node(mark, "part_01");
    // Copied as a number, since the record itself changes while the piece falls.
    const float start = pieces.GetDebris(part)->position.y;
    mark.AdvanceTime(1.0f);
    // Only part_02 counts as left, 1 of 4 mesh objects, which gives 25. Neither part_00 nor the
    // bolt adds to the health, though both are among the four; that is why a fully restored mark
    // shows 50 further down.
    EXPECT_EQ(mark.GetHealth(), 25) << "part_02 of four mesh objects is left";
    EXPECT_LT(pieces.GetDebris(part)->position.y, start);
    VECTOR3 flown;
    ASSERT_TRUE(mark.GetAnimableObject()->GetNodePosition(part, &flown));
    EXPECT_LT(flown.y, -1.0f) << "the drawn node follows its record";
    // With the first second this makes exactly 5.0, the whole lifetime. The piece is still shown
    // at the end of that frame, and the short one after it hides the piece.
    for (int i = 0; i < 4; ++i) mark.AdvanceTime(1.0f);
    EXPECT_FALSE(pieces.IsPieceHidden(part)) << "five seconds are not over before this frame";
    mark.AdvanceTime(0.1f);
    EXPECT_TRUE(pieces.IsPieceHidden(part));
    EXPECT_TRUE(pieces.IsPieceHidden(Node(mark, "bolt")));
    EXPECT_EQ(mark.GetPartRenderableObject()->GetRenderBlockCount(), blocks - 2);
    ScriptTestState script;
    // The reset goes through the script binding here; the global called plate is the target, not
    // the mesh block of that name.
    ScriptBinding<Target>::Push(script.L(), target, false);
    lua_setglobal(script.L(), "plate");
    EXPECT_TRUE(script.Run("plate:ResetBreak()").ok);
    // The reset drops the whole piece table rather than clearing single entries, so hidden blocks
    // are drawn again.
    EXPECT_FALSE(pieces.HasPieceTable());
    EXPECT_EQ(mark.GetPartRenderableObject()->GetRenderBlockCount(), blocks);
    EXPECT_EQ(mark.GetMeshFile(), mark.GetBrokenMesh()) << "the broken mesh stays";
    // Position and health are read after one more frame, so they show what the mark computes once
    // the pieces are back.
    mark.AdvanceTime(0.1f);
    ASSERT_TRUE(mark.GetAnimableObject()->GetNodePosition(part, &flown));
    EXPECT_NEAR(flown.y, 0.0f, 1e-5f) << "back at its place";
    EXPECT_EQ(mark.GetHealth(), 50) << "part_01 and part_02";
}

TEST_F(TargetBreakTest, ExplosionsBreakThePartsTheyReach)
{
    TargetPartMark& mark = Mark("targets\\break_marks.xml");
    DamageInfo blast;
    // The centre lies exactly on part_02, so there is no direction from one to the other. The
    // velocity must still come out above zero, which is checked at the end.
    Blast(blast, VECTOR3(2.0f, 0.0f, 0.0f), 1.5f);
    mark.VolumetricHit(blast);
    EXPECT_TRUE(blast.GetTargetBreak());
    EXPECT_TRUE(mark.IsBroken()) << "no ray needed";
    EXPECT_EQ(Detached(mark), "part_02") << "part_01's centre lies 2 away, part_00 never breaks";
    const asTargetAnimableObject::Debris* debris = mark.GetTargetAnimable()->GetDebris(Node(mark, "part_02"));
    ASSERT_NE(debris, nullptr);
    EXPECT_GT(mtLength(debris->velocity), 0.0f);
}

TEST_F(TargetBreakTest, AnExplosionBreaksMorePartsThanAFixedTableHolds)
{
    MeshFileDescription many;
    // The names run from part_100 to part_399, so none is the specially treated part_00. All 300
    // sit at the origin, 1 unit from the blast centre and well inside its radius of 5.
    for (int i = 0; i < 300; ++i) many.meshes.push_back(QuadMesh("part_" + std::to_string(100 + i), 0.1f));
    files.Write("targets/many.msh", many);
    files.write("targets/many_marks.xml",
                "<?xml version=\"1.0\"?><m><target mesh=\"targets\\whole.msh\" broken_mesh=\"targets\\many.msh\"/></m>");
    TargetPartMark& mark = Mark("targets\\many_marks.xml");
    DamageInfo blast;
    Blast(blast, VECTOR3(0.0f, 1.0f, 0.0f), 5.0f);
    mark.VolumetricHit(blast);
    asTargetAnimableObject* pieces = mark.GetTargetAnimable();
    ASSERT_NE(pieces, nullptr);
    int32_t flying = 0;
    // Counts records, not detached pieces, so each part has to fly by itself. The loop takes nodes
    // 0 to 299 as the 300 meshes.
    for (int32_t i = 0; i < 300; ++i) flying += pieces->GetDebris(i) != nullptr;
    EXPECT_EQ(flying, 300);
}

// The particles' side: emitters made for the trails, which remember being stopped.
class TrailEmitter : public TransformObject {
public:
    // Only notes the call, so a test can tell when the trail was stopped while the emitter object
    // is still there to ask.
    void Deactivate() override { stopped = true; }
    bool stopped = false;
};

class TrailParticles : public WorldSeam {
public:
    // Registers itself as the world's seam for as long as it lives. It is a local of the test, so
    // it is uninstalled before the fixture's world is destroyed.
    explicit TrailParticles(World& world) : m_world(world) { Install(this); }
    ~TrailParticles() override { Uninstall(this); }
    BaseObject* CreateParticle(const char* name, bool) override
    {
        auto* emitter = new TrailEmitter();
        emitter->SetType(OT_PARTICLE_EMITTER);
        // IDs count up from 900 with the number already made, which keeps the emitters distinct
        // from one another.
        emitter->SetID(900 + uint32_t(made.size()));
        m_world.AddObjectToWorld(emitter, false);
        made.push_back(emitter);
        // A null name is stored as an empty string, because building a std::string from null is
        // undefined.
        names.emplace_back(name ? name : "");
        return emitter;
    }
    // Plain pointers to emitters that were handed to the world; nothing in this class deletes
    // them.
    std::vector<TrailEmitter*> made;
    std::vector<std::string> names;

private:
    World& m_world;
};

TEST_F(TargetBreakTest, APieceWithAnEmitterPinTrailsTheTargetsParticleUntilItVanishes)
{
    TrailParticles particles(world);
    TargetPartMark& plain = Mark("targets\\break_marks.xml");
    // The piece that leaves here does have an emitter pin, so the missing particle name alone is
    // why no emitter is made.
    ASSERT_TRUE(Shoot(plain, 0.1f));
    EXPECT_TRUE(particles.made.empty()) << "a target without a trail particle";
    TargetPartMark& mark = Mark("targets\\break_marks.xml");
    // Set after Mark, which has just replaced target, and before the first hit, because the trail
    // starts when a piece comes off.
    target->setBrokenTrailParticle(baseString("particles\\demo\\sparks"));
    ASSERT_TRUE(Shoot(mark, 2.0f));
    EXPECT_TRUE(particles.made.empty()) << "part_02 has no emitter pin";
    // The mark already shows the broken mesh, so block 1 is part_01, the piece that owns the pin.
    ASSERT_TRUE(Shoot(mark, 0.1f, 1));
    ASSERT_EQ(particles.made.size(), 1u);
    EXPECT_EQ(particles.names[0], "particles\\demo\\sparks");
    const OBJECT_HEADER* pin = mark.GetMeshContainer()->GetObjectHeader(Node(mark, "pin_emit_01"));
    ASSERT_NE(pin, nullptr);
    // The emitter is bound to the pin under the checksum of the pin's name, not under its node
    // number.
    EXPECT_EQ(mark.GetAnimableObject()->GetBindedObject(pin->nameCRC), particles.made[0]);
    mark.AdvanceTime(4.9f);
    EXPECT_FALSE(particles.made[0]->stopped);
    // 4.9 + 0.2 passes the five seconds, and the extra frame is there because a piece is hidden on
    // the frame after its time has run out.
    mark.AdvanceTime(0.2f);
    mark.AdvanceTime(0.1f);
    EXPECT_TRUE(particles.made[0]->stopped) << "stopped when its piece vanishes";
}

TEST_F(TargetBreakTest, EmitterPinsAreDummyChildrenNamedForIt)
{
    TargetPartMark& mark = Mark("targets\\break_marks.xml");
    // This hit is needed to bring in the broken mesh, whose nodes are looked up next. It takes off
    // part_02, so part_01 reports its pin while still attached.
    ASSERT_TRUE(Shoot(mark, 2.0f));
    EXPECT_EQ(mark.GetEmitterPin(Node(mark, "part_01")), Node(mark, "pin_emit_01"));
    EXPECT_EQ(mark.GetEmitterPin(Node(mark, "part_02")), -1);
    // A node number outside the mesh gives -1, like a piece without a pin.
    EXPECT_EQ(mark.GetEmitterPin(-5), -1);
}

TEST_F(TargetBreakTest, LoopingParentsEndEveryWalk)
{
    TargetPartMark& mark = Mark("targets\\loop_marks.xml");
    // The ray finds ring_x at x = 4. Its parents run ring_y, ring_x, ring_y and so on, so the walk
    // needs a bound other than reaching a root.
    EXPECT_FALSE(Shoot(mark, 4.0f)) << "no part above ring_x: the walk up ends after every object";
    EXPECT_TRUE(mark.IsBroken());
    // Now block 0, loop_part_a, is struck. The result is ignored: what matters here and in the
    // blast and frame below is that the calls return.
    Shoot(mark, 0.0f);
    DamageInfo blast;
    Blast(blast, VECTOR3(0.0f, 0.0f, 0.0f), 10.0f);
    mark.VolumetricHit(blast);
    mark.AdvanceTime(0.1f);
    asTargetAnimableObject* pieces = mark.GetTargetAnimable();
    ASSERT_NE(pieces, nullptr);
    int32_t visited = 0;
    // The walk down from loop_part_a can meet only itself and loop_part_b, so more than two visits
    // would mean a node was visited twice.
    pieces->VisitPieceTree(0, [&](int32_t) { ++visited; });
    EXPECT_LE(visited, 2);
}

}  // namespace
}  // namespace tvk::test
