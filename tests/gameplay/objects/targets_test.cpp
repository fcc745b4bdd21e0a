// Shooting targets assembled from handler and mark files: what the files give (states resolved in a
// second pass, the first of two equal names, marks placed on their handlers), malformed files that
// fail the load, a scoring hit reported to the rules with the shooter's player slot, the state the
// hit switches to and the event the target's script receives, linear and spring motion, a target
// reset while the world holds its handlers, the saved block, and target positions.
#include <gtest/gtest.h>

#include <cmath>

#include "files/UChunkFile.h"
#include "files/XMLClass.h"
#include "gameplay/objects/BirdPoint.h"
#include "gameplay/objects/BirdSpawner.h"
#include "gameplay/objects/TargetFixture.h"
#include "gameplay/objects/TargetPosition.h"
#include "objects/ObjectFactory.h"
#include "objects/OrrimPropertyType.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

// Loads whole targets into a world and follows a hit from the mark through its handler's current
// state to the rules and the script event. Add builds a target from a handler file and a mark
// file, State finds a state by name and Shoot delivers a hit; the fixture's rules object and
// RecordedTarget keep what was reported. Scoring depends on the current state, so tests enter
// "wait" or "swing", or let the rise end, before they shoot. Handlers are mostly advanced by hand
// with chosen times, which makes state changes predictable. Later tests cover lifetime, saving,
// pins and the range's data and level records.
class TargetTest : public ::testing::Test, public TargetWorld {};

TargetPartMark& MarkOf(Target& target, size_t handler, size_t mark)
{
    // The indices are not checked, so a caller must know that its files gave that handler and that
    // mark.
    return *target.GetHandlers()[handler]->GetMarks()[mark];
}

TEST_F(TargetTest, TheFilesGiveStatesHandlersAndMarks)
{
    RecordedTarget* t = Add();
    ASSERT_EQ(t->GetStates().size(), 4u) << "a state without a name is skipped, a taken name too";
    TargetState* up = State(*t, "up");
    ASSERT_NE(up, nullptr);
    EXPECT_FLOAT_EQ(up->Duration, 0.5f) << "the first state of a name is kept";
    EXPECT_EQ(up->NextState, State(*t, "wait")) << "a state named before it exists resolves";
    // The flags tell a value written in the file from a default, which the vector alone could not
    // show.
    EXPECT_TRUE(up->StartPosGiven && up->EndPosGiven);
    EXPECT_FALSE(up->StartRotGiven);
    EXPECT_TRUE(State(*t, "wait")->TargetActive) << "\"true\" in any case";
    EXPECT_EQ(State(*t, "wait")->OnHitState, State(*t, "down"));
    EXPECT_EQ(State(*t, "down")->NextState, nullptr) << "an unknown name";
    EXPECT_FLOAT_EQ(State(*t, "down")->EndPos.y, -1.0f);
    const TargetState* swing = State(*t, "swing");
    EXPECT_EQ(swing->AnimType, TargetState::TARGET_HANDLER_ANIM_TYPE_DYNAMIC);
    EXPECT_FLOAT_EQ(swing->SpringTilt.x, 1.5f);
    EXPECT_FLOAT_EQ(swing->Gravity.y, -9.81f);
    EXPECT_EQ(t->GetDefaultStartState(), up);

    ASSERT_EQ(t->GetHandlers().size(), 2u);
    TargetPartHandler* arm = t->GetHandlers()[0];
    TargetPartHandler* paper = t->GetHandlers()[1];
    EXPECT_EQ(arm->GetEventName(), baseString("OnStateChange"));
    EXPECT_EQ(arm->GetStartState(), up) << "the rack's start state";
    EXPECT_EQ(paper->GetEventName(), baseString("OnPaper"));
    EXPECT_EQ(paper->GetStartState(), State(*t, "wait"));
    ASSERT_EQ(arm->GetMarks().size(), 2u) << "a mark naming no handler lands on the first";
    ASSERT_EQ(paper->GetMarks().size(), 1u);
    EXPECT_TRUE(paper->GetMarks()[0]->IsAutoaimed());
    const TargetPartMark& mark = MarkOf(*t, 0, 0);
    // Compare the paper mark of the demo data, 0x12: the shared bit 0x02 stands for good, 0x20 for
    // metal and 0x10 for paper.
    EXPECT_EQ(mark.GetFlags(), 0x22u) << "good and metal";
    EXPECT_TRUE(mark.GetDestroyable());
    ASSERT_EQ(mark.GetZonesByName().size(), 2u) << "a taken name and a zone without score are skipped";
    const TargetHitZone& centre = mark.GetZonesByName().at("centre");
    EXPECT_EQ(centre.score, 10);
    EXPECT_EQ(centre.accuracy, 90);
    EXPECT_EQ(centre.part, TargetHitZone::HEAD);
    EXPECT_EQ(mark.GetZonesByName().at("ring").part, TargetHitZone::NONE);

    // Initialising entered each handler's start state once, with no object.
    EXPECT_EQ(t->events, (std::vector<std::string>{"OnStateChange", "OnPaper"}));
    EXPECT_EQ(t->senders, (std::vector<scClass*>{nullptr, nullptr}));
    EXPECT_EQ(arm->GetCurrentState(), up);

    // Marks hang on handlers, so rebuilding the handlers drops them until a mark file is read
    // again.
    t->setHandlerXmlFilePath("targets\\plate_handlers.xml");
    EXPECT_EQ(t->GetHandlers().size(), 2u);
    EXPECT_TRUE(t->GetHandlers()[0]->GetMarks().empty()) << "the handler file alone gives no marks";
}

// A level applies the properties by name: "Handler XML" comes before "Target XML".
TEST_F(TargetTest, ThePropertiesALevelSetsRebuildTheTarget)
{
    RecordedTarget* source = Add(true);
    source->setBrokenTrailParticle("");
    tvk::PropertyValueMap values;
    source->getPropertiesValueMap(values);
    // The copy never enters a world or goes through Add, so all it holds comes from the property
    // values.
    Target copy;
    copy.setPropertiesValueMap(values);
    EXPECT_TRUE(copy.getAutoActive());
    EXPECT_STREQ(copy.getTargetXmlFilePath().c_str(), "targets\\plate_marks.xml");
    ASSERT_EQ(copy.GetHandlers().size(), 2u);
    // These marks also prove the order in which the properties were applied: a mark file read
    // before the handlers would have been refused.
    EXPECT_EQ(copy.GetHandlers()[0]->GetMarks().size(), 2u);
    EXPECT_EQ(copy.GetStates().size(), 4u);
}

TEST_F(TargetTest, MalformedOrIncompleteFilesFailTheirLoad)
{
    RecordedTarget* broken = Add(true, "targets\\broken.xml", "targets\\plate_marks.xml");
    EXPECT_TRUE(broken->GetStates().empty());
    EXPECT_TRUE(broken->GetHandlers().empty()) << "no handler, so the mark file is refused too";

    // The handler file was read before the bad mark file, and its handlers stay.
    RecordedTarget* no_marks = Add(true, "targets\\plate_handlers.xml", "targets\\broken_marks.xml");
    EXPECT_EQ(no_marks->GetHandlers().size(), 2u);
    EXPECT_TRUE(no_marks->GetHandlers()[0]->GetMarks().empty());

    // ReadBase and ReadHandlers judge the same document separately. In the second row the missing
    // base fails the first call while the second still succeeds, since a rack is there.
    const struct {
        const char* text;
        bool base, handlers;
    } cases[] = {
        {"<?xml version=\"1.0\"?><t><rack><base/><state name=\"a\"/></rack></t>", true, true},
        {"<?xml version=\"1.0\"?><t><rack><state name=\"a\"/></rack></t>", false, true},  // no base
        {"<?xml version=\"1.0\"?><t><other/></t>", false, false},                          // no rack
    };
    for (const auto& c : cases) {
        XMLClass doc;
        // Zero means that the text parsed, so a refusal below comes from missing elements and not
        // from bad XML.
        ASSERT_EQ(doc.Read(c.text, 0), 0u) << c.text;
        Target target;
        EXPECT_EQ(target.ReadBase(doc), c.base) << c.text;
        EXPECT_EQ(target.GetStates().size(), c.base ? 1u : 0u) << "a failed read changes nothing";
        // A rack without a single handler element still counts as read, and that is why ReadMarks
        // is refused in all three rows.
        EXPECT_EQ(target.ReadHandlers(doc), c.handlers) << c.text;
        EXPECT_FALSE(target.ReadMarks(doc)) << "no handler to carry marks";
    }
}

TEST_F(TargetTest, AScoringHitReportsToTheRulesSwitchesTheStateAndTellsTheScript)
{
    RecordedTarget* t = Add();
    t->AdvanceTime(0.1f);
    ASSERT_TRUE(t->ArePartsInWorld());
    TargetPartHandler* arm = t->GetHandlers()[0];
    EXPECT_TRUE(arm->IsInWorld());
    EXPECT_TRUE(world.IsObjectInAdvanceTime(arm));
    // The state "up" lasts 0.5 s, so 0.6 s carries the handler into its next state "wait", where a
    // hit can score.
    arm->AdvanceTime(0.6f);
    ASSERT_EQ(arm->GetCurrentState(), State(*t, "wait")) << "the rise ended after its duration";

    // The offset of 1 from the first local player becomes player slot 1 in the reports below.
    ControllableObject* shooter = Shooter(ControllableObject::kFirstLocalPlayer + 1);
    TargetPartMark& mark = MarkOf(*t, 0, 0);
    Shoot(mark, shooter);
    ASSERT_EQ(rules.accuracies.size(), 1u);
    EXPECT_EQ(rules.accuracies[0].first, 1);
    // The rules receive the accuracy as a fraction: the zone's 90 arrives as 0.9, while the mark
    // itself keeps 90.
    EXPECT_FLOAT_EQ(rules.accuracies[0].second, 0.9f);
    ASSERT_EQ(rules.scores.size(), 1u);
    const RecordingTargetRules::ScoreReport& s = rules.scores[0];
    EXPECT_EQ(s.player, 1);
    // Zones are kept sorted by name, and "centre" comes before "ring", which gives 10.
    EXPECT_EQ(s.score, 10) << "the zone of the smallest name, for a hit that names no block";
    EXPECT_EQ(s.bonus_a, 0);
    EXPECT_EQ(s.bonus_b, 0);
    EXPECT_FLOAT_EQ(s.position.y, 1.0f);
    EXPECT_EQ(s.part, uint32_t(TargetHitZone::HEAD));
    EXPECT_EQ(s.flags, 0x22u);
    EXPECT_FLOAT_EQ(mark.GetBestAccuracy(), 90.0f);
    // The mark remembers a first score for each player slot, so slot 1 is asked here.
    EXPECT_EQ(mark.GetFirstScore(1), 10);
    EXPECT_TRUE(mark.GetDestroyed());
    // "down" is the state that "wait" names as its OnHitState.
    EXPECT_EQ(arm->GetCurrentState(), State(*t, "down"));
    EXPECT_EQ(t->events.back(), "OnStateChange");
    EXPECT_EQ(t->senders.back(), shooter) << "the script learns who hit the mark";

    Shoot(mark, shooter);
    EXPECT_EQ(rules.scores.size(), 1u) << "a destroyed mark does not score";

    // A penalty state negates the score; entering an active state restored the mark.
    State(*t, "wait")->Penalty = true;
    // The mark was destroyed by the first hit, so without entering an active state again the next
    // shot could not score.
    arm->SetState(State(*t, "wait"), nullptr);
    EXPECT_FALSE(mark.GetDestroyed());
    EXPECT_EQ(mark.GetFirstScore(1), TargetPartMark::kNoScore);
    Shoot(mark, shooter);
    ASSERT_EQ(rules.scores.size(), 2u);
    EXPECT_EQ(rules.scores[1].score, -10);
}

TEST_F(TargetTest, HitsCountForTheShootersPlayerSlotAndOthersForSlotZero)
{
    // Local players map to the slot of their offset, up to 3. The offset 4 lies beyond the slots
    // and falls back to 0, as do remote players, AI and a hit without a shooter.
    const struct {
        int32_t input_type;  // 0: a hit without shooter
        int slot;
    } cases[] = {
        {0, 0}, {INPUT_REMOTE_PLAYER, 0}, {INPUT_AI, 0}, {INPUT_LOCAL_PLAYER, 0},
        {INPUT_LOCAL_PLAYER + 1, 1}, {INPUT_LOCAL_PLAYER + 3, 3}, {INPUT_LOCAL_PLAYER + 4, 0},
    };
    RecordedTarget* t = Add();
    TargetPartHandler* arm = t->GetHandlers()[0];
    TargetPartMark& mark = MarkOf(*t, 0, 0);
    for (const auto& c : cases) {
        // Entering "wait" again restores the mark and clears its first scores, so no row sees what
        // an earlier one left behind.
        arm->SetState(State(*t, "wait"), nullptr);
        Shoot(mark, c.input_type ? Shooter(c.input_type) : nullptr);
        ASSERT_FALSE(rules.scores.empty());
        EXPECT_EQ(rules.scores.back().player, c.slot) << "input type " << c.input_type;
        // The other slots are checked as well, so a score booked twice or under the wrong player
        // would be noticed.
        for (int slot = 0; slot < TargetPartMark::kPlayerSlots; ++slot)
            EXPECT_EQ(mark.GetFirstScore(slot), slot == c.slot ? 10 : TargetPartMark::kNoScore)
                << "input type " << c.input_type << ", slot " << slot;
    }
}

TEST_F(TargetTest, HandlersMoveOnlyWhileTheTargetIsActive)
{
    // The argument false turns automatic activation off, so the handler waits for the Activate
    // call below.
    RecordedTarget* t = Add(false);
    TargetPartHandler* arm = t->GetHandlers()[0];
    arm->AdvanceTime(0.25f);
    EXPECT_EQ(arm->GetElapsed(), 0.0f) << "an inactive target's handlers stand still";
    t->Activate();
    arm->AdvanceTime(0.25f);
    EXPECT_NEAR(arm->GetMotionMatrix().GetTranslation().y, -0.5f, 1e-5f) << "half way from -1 to 0";
    // The target stands at the origin, so the handler's world position equals its own motion.
    EXPECT_NEAR(arm->GetWorldMatrix().GetTranslation().y, -0.5f, 1e-5f);
    EXPECT_NEAR(MarkOf(*t, 0, 0).GetWorldMatrix().GetTranslation().y, -0.5f, 1e-5f) << "the marks ride along";
    // Together with the 0.25 s before, this makes 0.55 s, just past the 0.5 s of the rise.
    arm->AdvanceTime(0.3f);
    EXPECT_EQ(arm->GetCurrentState(), State(*t, "wait"));

    // "down" names a missing next state: at its end the handler is left without one.
    arm->SetState(State(*t, "down"), nullptr);
    arm->AdvanceTime(1.1f);
    EXPECT_EQ(arm->GetCurrentState(), nullptr);
    // The value is remembered instead of assumed, since the check is that it no longer changes,
    // whatever it was when the state ended.
    const float elapsed = arm->GetElapsed();
    arm->AdvanceTime(1.0f);
    EXPECT_EQ(arm->GetElapsed(), elapsed) << "without a state nothing runs";
}

TEST_F(TargetTest, AKnockedOverSpringScoresAndFallsIntoItsOnHitState)
{
    RecordedTarget* t = Add();
    TargetPartHandler* arm = t->GetHandlers()[0];
    TargetPartMark& mark = MarkOf(*t, 0, 0);
    arm->SetState(State(*t, "swing"), nullptr);
    // At world time 0 the mark's last hit (time 0) is less than 0.9 s ago: the push is 1000.
    Shoot(mark, Shooter(INPUT_LOCAL_PLAYER));
    EXPECT_FLOAT_EQ(arm->GetSpringVelocity(), 1000.0f);
    // The score is reported by the hit itself, before the spring has been advanced at all.
    ASSERT_EQ(rules.scores.size(), 1u);
    EXPECT_EQ(rules.scores[0].score, 10) << "the slot's first score";
    EXPECT_TRUE(mark.GetDestroyed());
    // The spring moves when the handler is advanced, so the change to "down" is read after this
    // step and not straight after the shot.
    arm->AdvanceTime(0.1f);
    EXPECT_EQ(arm->GetCurrentState(), State(*t, "down")) << "the spring went past 0.99";
}

TEST_F(TargetTest, TheKnockOverTestOfEverySpringStrength)
{
    // The reach follows from the velocity times velocity / strength, times 0.5 and 0.1. For 10 and
    // 200 that is 10 * 0.05 * 0.5 * 0.1 = 0.025, which stays up; for 1000 it is 1000 * 5 * 0.5 *
    // 0.1 = 250, which goes over. A strength of zero would divide by zero, and a negative one
    // would give a negative reach that looks like no push, so both count as knocked over.
    const struct {
        float strength, velocity;
        bool over;
    } cases[] = {
        {200.0f, 10.0f, false},   // 10 * 0.05 * 0.5 * 0.1
        {200.0f, 1000.0f, true},  // 250
        {0.0f, 0.0f, true},       // no resistance: not 0/0
        {-5.0f, 10.0f, true},     // not a negative reach
    };
    // A bare handler without target or state is enough, because the test needs just the velocity
    // set here and the strength passed in.
    TargetPartHandler handler;
    for (const auto& c : cases) {
        handler.SetSpringVelocity(c.velocity);
        EXPECT_EQ(handler.IsKnockedOver(c.strength), c.over) << c.strength << ", " << c.velocity;
    }
    // Without resistance the spring goes over at the first hit.
    RecordedTarget* t = Add();
    TargetPartHandler* arm = t->GetHandlers()[0];
    State(*t, "swing")->SpringStrength = -1.0f;
    arm->SetState(State(*t, "swing"), nullptr);
    // The last argument is 0, so the score can't be owed to a strong hit.
    Shoot(MarkOf(*t, 0, 0), nullptr, 0.0f);
    EXPECT_EQ(rules.scores.size(), 1u);
}

TEST_F(TargetTest, AResetLeavesTheWorldsHandlersWithoutStatesOrTarget)
{
    RecordedTarget* t = Add();
    // The target is advanced so that its handlers and marks are in the world before the reset;
    // this is the case where they outlive the target's lists.
    t->AdvanceTime(0.1f);
    // The pointers are taken before the reset, since the target's list is empty afterwards.
    TargetPartHandler* arm = t->GetHandlers()[0];
    TargetPartMark* mark = arm->GetMarks()[0];
    ASSERT_NE(arm->GetCurrentState(), nullptr);
    t->Reset();
    EXPECT_TRUE(t->GetStates().empty());
    EXPECT_TRUE(t->GetHandlers().empty());
    EXPECT_FALSE(t->ArePartsInWorld());
    // The reset deletes the states while the handler lives on, so each pointer it had to a state
    // or to the target must be cleared.
    EXPECT_EQ(arm->GetCurrentState(), nullptr);
    EXPECT_EQ(arm->GetStartState(), nullptr);
    EXPECT_EQ(arm->GetOwner(), nullptr);
    // The world may still advance the handler and pass on hits after the reset; both calls must do
    // nothing without a state.
    arm->AdvanceTime(1.0f);
    Shoot(*mark, nullptr);
    EXPECT_TRUE(rules.scores.empty()) << "a handler without state lets no mark score";
    EXPECT_TRUE(arm->IsInWorld()) << "the world still owns it";
}

TEST_F(TargetTest, TheWorldMayDeleteHandlersAndMarksBeforeTheirTarget)
{
    RecordedTarget* t = Add();
    t->AdvanceTime(0.1f);
    TargetPartHandler* arm = t->GetHandlers()[0];
    TargetPartMark* first = arm->GetMarks()[0];
    TargetPartMark* second = arm->GetMarks()[1];
    // The object leaves the world before it is deleted, so that the world keeps no pointer to it.
    world.RemoveObjectFromWorld(first, false);
    delete first;
    // Deleting a mark takes it out of its handler's list, which leaves the second mark as the sole
    // entry.
    ASSERT_EQ(arm->GetMarks(), std::vector<TargetPartMark*>{second});
    world.RemoveObjectFromWorld(arm, false);
    delete arm;
    // The deleted handler has likewise left the target's list, and the remaining entry is the
    // paper's handler.
    EXPECT_EQ(t->GetHandlers().size(), 1u);
    // The second mark outlives its handler, so its back pointer must be null before the shot below
    // uses it.
    EXPECT_EQ(second->GetHandler(), nullptr);
    Shoot(*second, nullptr);
    EXPECT_TRUE(rules.scores.empty()) << "a mark without handler does not score";
    // The reset now meets a target that has lost some of its parts and must not touch the deleted
    // ones.
    t->Reset();
    EXPECT_TRUE(t->GetHandlers().empty());
}

TEST_F(TargetTest, TheSavedBlockReadsBackToTheSameBytes)
{
    RecordedTarget* t = Add();
    t->SetDestroyed(true);
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& s) { return t->SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    // The flag is set back before loading, so the value true afterwards can only come from the
    // saved block.
    t->SetDestroyed(false);
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return t->LoadState(s); }));
    EXPECT_TRUE(t->GetDestroyed());
    const SavedPart again = SavePart([&](scStream& s) { return t->SaveState(s); }, &ok);
    EXPECT_EQ(again.data, part.data);
    // One byte short is enough to test truncation: the load must report failure instead of
    // accepting a partial block.
    std::vector<uint8_t> cut(part.data.begin(), part.data.end() - 1);
    Target other;
    EXPECT_FALSE(LoadPart(part, cut, [&](scStream& s) { return other.LoadState(s); }));
    EXPECT_FALSE(TargetPartMark().ShouldSave()) << "marks and handlers come from the files again";
    EXPECT_FALSE(TargetPartHandler().ShouldSave());
}

// The arm's pin sits on the base's pin 2 up, the face's pin on the arm's tip: both move with the
// target's placement.
TEST_F(TargetTest, PinsPutHandlersOnTheBaseAndMarksOnTheirHandlers)
{
    RecordedTarget* t = Add(true, "targets\\pinned_handlers.xml", "targets\\pinned_marks.xml");
    ASSERT_NE(t->GetMeshFile(), nullptr);
    ASSERT_EQ(t->GetHandlers().size(), 1u);
    TargetPartHandler* arm = t->GetHandlers()[0];
    ASSERT_NE(arm->GetMeshFile(), nullptr);
    ASSERT_EQ(arm->GetMarks().size(), 1u);
    MATRIX4 placement = MATRIX4::IdentityMatrix;
    // The shift of 10 along x separates the target's placement from the offsets of the pins, which
    // lie near zero on that axis.
    placement.SetTranslation(VECTOR3(10.0f, 0.0f, 0.0f));
    t->SetCurrentMatrix(placement);
    const VECTOR3 handler_at = arm->GetWorldMatrix().GetTranslation();
    EXPECT_NEAR(handler_at.x, 10.0f, 1e-5f);
    EXPECT_NEAR(handler_at.y, 1.5f, 1e-5f);
    // Without the placement, the mark stands at (-0.2, 2.5, 0) and the handler at (0, 1.5), so the
    // mark sits 1 higher and 0.2 to the side.
    const VECTOR3 mark_at = arm->GetMarks()[0]->GetWorldMatrix().GetTranslation();
    EXPECT_NEAR(mark_at.x, 9.8f, 1e-5f);
    EXPECT_NEAR(mark_at.y, 2.5f, 1e-5f);
    EXPECT_NEAR(mark_at.z, 0.0f, 1e-5f);
}

TEST_F(TargetTest, TheDemoDatasPaperAndPlate)
{
    // These are the range's own files, so an edit to their states, marks or flags has to be
    // matched here.
    RecordedTarget* paper = Add(true, "targets\\range_paper_handler.xml", "targets\\range_paper.xml");
    ASSERT_EQ(paper->GetHandlers().size(), 1u);
    ASSERT_EQ(paper->GetStates().size(), 2u);
    EXPECT_EQ(State(*paper, "up")->NextState, State(*paper, "wait"));
    EXPECT_TRUE(State(*paper, "wait")->TargetActive);
    EXPECT_EQ(State(*paper, "wait")->OnHitState, nullptr) << "holes do not knock the paper down";
    ASSERT_EQ(paper->GetHandlers()[0]->GetMarks().size(), 1u);
    EXPECT_EQ(MarkOf(*paper, 0, 0).GetFlags(), 0x12u) << "good and paper";

    RecordedTarget* plate = Add(true, "targets\\range_plate_handler.xml", "targets\\range_plate.xml");
    ASSERT_EQ(plate->GetStates().size(), 4u);
    EXPECT_EQ(State(*plate, "swing")->AnimType, TargetState::TARGET_HANDLER_ANIM_TYPE_DYNAMIC);
    TargetPartHandler* handler = plate->GetHandlers()[0];
    // The step of 0.6 s takes the plate through its rise into "wait", as with the test's own
    // files.
    handler->AdvanceTime(0.6f);
    ASSERT_EQ(handler->GetCurrentState(), State(*plate, "wait"));
    Shoot(MarkOf(*plate, 0, 0), Shooter(INPUT_LOCAL_PLAYER));
    ASSERT_EQ(rules.scores.size(), 1u);
    EXPECT_EQ(rules.scores[0].score, 10);
    // Unlike the paper, the plate names an OnHitState, so one scoring hit is enough to bring it
    // down.
    EXPECT_EQ(handler->GetCurrentState(), State(*plate, "down"));
}

// The range's files seed the fuzz targets: each target's handler and mark files (target_files: the
// handler file, a zero byte, the mark file), read as that target reads them, and the paper's hit
// map and hole decal as tvk-tex writes them (tga), which load as a hit map and an image.
TEST_F(TargetTest, TheRangeFilesSeedTheFuzzTargets)
{
    const struct {
        const char* name;
        size_t states, marks;
    } cases[] = {{"range_paper", 2, 1}, {"range_plate", 4, 1}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> handlers = ReadWholeFile(SourceDir() / "data/targets" / (std::string(c.name) + "_handler.xml"));
        const std::vector<uint8_t> marks = ReadWholeFile(SourceDir() / "data/targets" / (std::string(c.name) + ".xml"));
        ASSERT_FALSE(handlers.empty() || marks.empty()) << c.name;
        std::vector<uint8_t> bytes = handlers;
        // XML text can't contain a zero byte, so the first one marks the end of the handler file
        // without any length field.
        bytes.push_back(0);
        bytes.insert(bytes.end(), marks.begin(), marks.end());
        // The seed is compared byte for byte with what the data files give now, so the two can't
        // drift apart unnoticed.
        ASSERT_EQ(SyncSeedFile("target_files", std::string(c.name) + ".xml", bytes), bytes) << c.name;

        XMLClass handler_file, mark_file;
        ASSERT_EQ(handler_file.Read(std::string_view(reinterpret_cast<const char*>(handlers.data()), handlers.size()), 0), 0);
        ASSERT_EQ(mark_file.Read(std::string_view(reinterpret_cast<const char*>(marks.data()), marks.size()), 0), 0);
        auto* target = new Target();
        target->SetID(next_id++);
        // The order matters: the base gives the states, the handlers refer to them, and marks are
        // refused while there is no handler.
        ASSERT_TRUE(target->ReadBase(handler_file)) << c.name;
        EXPECT_TRUE(target->ReadHandlers(handler_file)) << c.name;
        EXPECT_TRUE(target->ReadMarks(mark_file)) << c.name;
        // The files are read before the target joins the world, which takes it over from here.
        world.AddObjectToWorld(target, false);
        EXPECT_EQ(target->GetStates().size(), c.states) << c.name;
        ASSERT_EQ(target->GetHandlers().size(), 1u) << c.name;
        EXPECT_EQ(target->GetHandlers()[0]->GetMarks().size(), c.marks) << c.name;
    }

    // The committed images are put among the fixture's files, so they load by path like a game
    // file.
    files.Write("targets/seed_hitmap.tga", CommittedSeed("tga", "range_paper_hitmap.tga"));
    files.Write("targets/seed_hole.tga", CommittedSeed("tga", "range_bullet_hole.tga"));
    files.write("targets/seed_marks.xml",
                "<?xml version=\"1.0\"?><m><target handler=\"arm\" hitmap=\"targets\\seed_hitmap.tga\"><hit_zones>"
                "<hit_zone hitmap_value=\"30\" score=\"10\"/><hit_zone hitmap_value=\"20\" score=\"5\"/>"
                "<hit_zone hitmap_value=\"10\" score=\"1\"/></hit_zones></target></m>");
    RecordedTarget* paper = Add(true, "targets\\plate_handlers.xml", "targets\\seed_marks.xml");
    const TargetPartMark& mark = MarkOf(*paper, 0, 0);
    EXPECT_TRUE(mark.HasHitMap());
    // Zones are keyed by value only with a usable hit map, so this count also confirms that the
    // image was accepted.
    EXPECT_EQ(mark.GetZonesByValue().size(), 3u);
    TGAClass hole;
    ASSERT_EQ(hole.LoadImageA("targets\\seed_hole.tga"), TGAClass::TGA_OK);
    TGAInfoStruct info;
    ASSERT_EQ(hole.GetImageInfo(&info), TGAClass::TGA_OK);
    // The decal has the same image type that hit maps need, though it is loaded here as a plain
    // image.
    EXPECT_EQ(info.imageType, TargetPartMark::kGreyscaleImage);
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.height, 16);
}

// The level records of the range's targets and the woods' crows (the demo levels' own, made into a
// level by tvk-mkqew) seed the fuzz target level_engine: they load as their classes.
TEST(RangeLevelSeed, TheRecordsLoadAsTheirClasses)
{
    const std::vector<uint8_t> bytes = CommittedSeed("level_engine", "range_birds.qew");
    ASSERT_FALSE(bytes.empty());
    // Declared ahead of the world, and therefore destroyed after it.
    ObjectStatics statics;
    // Loading creates objects from the types named in the records, so the classes must be
    // registered before World::Load runs.
    ObjectFactory::getInstance().registerObjects();
    UChunkFile file("maps/fuzz/range_birds.qew", bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(file.IsValid());
    World world(true);
    world.Load(&file, ReadLevelVersion(&file), nullptr);
    // The numbers are the IDs stored in the level's records. A missing object and an object of
    // another class both give null here.
    EXPECT_NE(dynamic_cast<TargetPosition*>(BaseObject::GetObjectFromID(430)), nullptr);
    for (uint32_t id : {431u, 432u}) {
        auto* target = dynamic_cast<Target*>(BaseObject::GetObjectFromID(id));
        ASSERT_NE(target, nullptr) << id;
        EXPECT_TRUE(target->getAutoActive()) << id;
    }
    auto* spawner = dynamic_cast<BirdSpawner*>(BaseObject::GetObjectFromID(140));
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->GetSource(), baseString("birds\\crow.xml"));
    for (uint32_t id : {141u, 142u, 143u}) EXPECT_NE(dynamic_cast<BirdPoint*>(BaseObject::GetObjectFromID(id)), nullptr) << id;
}

TEST_F(TargetTest, TargetPositionsFromTheFactoryAndAtRunTime)
{
    ObjectFactory::getInstance().registerObjects();
    // This object is in no world, so the test owns it and the unique_ptr deletes it.
    std::unique_ptr<BaseObject> placed(BaseObject::CreateObjectFromType(OT_TARGET_POSITION));
    ASSERT_NE(dynamic_cast<TargetPosition*>(placed.get()), nullptr);
    EXPECT_STREQ(placed->getObjTypeName(), "TargetPosition");
    EXPECT_TRUE(placed->ShouldSave());
    std::unique_ptr<BaseObject> target(BaseObject::CreateObjectFromType(OT_TARGET));
    ASSERT_NE(dynamic_cast<Target*>(target.get()), nullptr);
    EXPECT_STREQ(target->getObjTypeName(), "Target");

    MATRIX4 at = MATRIX4::IdentityMatrix;
    at.SetTranslation(VECTOR3(1.0f, 2.0f, 3.0f));
    // The new position has already joined the world when the call returns, so it is held by a
    // plain pointer and not deleted here.
    TargetPosition* made = TargetPosition::CreateTargetPositionEngine(at);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsInWorld());
    // The value uint32_t(-1) stands for no ID, so the position must have been given a real one.
    EXPECT_NE(made->GetID(), uint32_t(-1));
    EXPECT_FALSE(made->ShouldSave()) << "run-time positions stay out of saved games";
    EXPECT_FLOAT_EQ(made->GetCurrentMatrix().GetTranslation().z, 3.0f);
}

}  // namespace
}  // namespace tvk::test
