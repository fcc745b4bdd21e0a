// The dialogue system without talk files: line and part timing, line ids, skipping, events, the
// script class, and the save state.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "actors/ActorGameHost.h"
#include "actors/ActorTestWorld.h"
#include "dialogue/DialogSystem.h"
#include "dialogue/DialogText.h"
#include "dialogue/DialogFixtures.h"
#include "dialogue/DialogSaveSeeds.h"
#include "dialogue/TalkSystem.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/ScriptFixture.h"

using namespace tvk::test;

namespace {

// Stands for no id in three places: a next id that ends the conversation, an unused slot among a
// choice's eight options, and the text id that a script's -1 arrives as.
constexpr uint32_t kNone = DialogReplic::NO_ID;

std::u16string U(const char16_t* text) { return text; }

// Advances in steps of 0.1 s for `seconds`.
void Advance(DialogSystem& dialog, float seconds)
{
    // Adding 0.5 before the cast rounds the step count to the nearest whole number. Seconds times
    // ten can fall just below it in float, and a plain cast would then drop a step: 28.99 would
    // give 28 steps instead of 29.
    for (int i = 0; i < int(seconds * 10.0f + 0.5f); ++i) dialog.AdvanceTime(0.1f);
}

// The order of the members matters: they are destroyed in reverse, so the dialogue goes first,
// while the listener it may still point to and the text library are alive. GoogleTest builds a
// fresh fixture for each test, so no lines or recorded events carry over.
class DialogSystemTest : public ::testing::Test {
protected:
    void TearDown() override { TalkSystem::ResetStatics(); }

    DialogLibrary library;
    DialogListener listener;
    DialogSystem dialog;
};

}  // namespace

// ---- Text timing -------------------------------------------------------------------------------

TEST(DialogText, LineAndPartLengthsComeFromTheTextOrItsPrefixes)
{
    struct Case {
        const char* what;
        std::u16string text;
        float line;
        std::u16string first;
        float part;
        bool more;
    };
    // The two sides of the least length: 100 characters give 1 + 0.05 x 100 = 6 s, while 20 give 1
    // + 0.05 x 20 = 2 s, which is raised to 3 s.
    const std::u16string hundred(100, u'a'), twenty(20, u'b');
    // In the text with both prefixes, [4.5] sets the line to 4.5 s and {2} the first part to 2 s,
    // and neither belongs to the part's text. A part's prefix does not change the line: {1.5}Alone
    // still lasts the least 3 s. A prefix that is unclosed or not a finite number stays in the
    // text as plain characters.
    const Case cases[] = {
        {"100 characters", hundred, 6.0f, hundred, tvk::kDialogNoPartEnd, false},
        {"20 characters: the least", twenty, 3.0f, twenty, tvk::kDialogNoPartEnd, false},
        {"both prefixes", U(u"[4.5]{2}One.{BR}{BR}Two."), 4.5f, U(u"One."), 2.0f, true},
        {"a separator without prefixes", twenty + U(u"{BR}{BR}x"), 3.0f + 0.0f, twenty, 3.0f, true},
        {"a part's own length only", U(u"{1.5}Alone"), 3.0f, U(u"Alone"), 1.5f, false},
        {"a prefix that never closes is text", U(u"[4.5 and on"), 3.0f, U(u"[4.5 and on"), tvk::kDialogNoPartEnd,
         false},
        {"no finite length is a prefix", U(u"[nan]{inf}Hi"), 3.0f, U(u"[nan]{inf}Hi"), tvk::kDialogNoPartEnd, false},
        {"nor is a part's", U(u"{inf}Hi"), 3.0f, U(u"{inf}Hi"), tvk::kDialogNoPartEnd, false},
        {"one {BR} is no separator", U(u"A{BR}B"), 3.0f, U(u"A{BR}B"), tvk::kDialogNoPartEnd, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* text = reinterpret_cast<const wchar16*>(c.text.c_str());
        const tvk::DialogTextLine line = tvk::ReadDialogLine(text);
        EXPECT_FLOAT_EQ(line.time, c.line);
        EXPECT_EQ(c.text.substr(line.first.start, line.first.length), c.first);
        EXPECT_FLOAT_EQ(line.first.time, c.part);
        // next is 0 when nothing follows. That cannot be mistaken for a real offset, since a later
        // part has at least a separator before it.
        EXPECT_EQ(line.first.next != 0, c.more);
    }
}

TEST(DialogText, ALongPartIsCutToItsBufferAndTheLastPartEndsTheText)
{
    const std::u16string text = std::u16string(600, u'x') + u"{BR}{BR}{2}tail";
    const auto* chars = reinterpret_cast<const wchar16*>(text.c_str());
    const tvk::DialogTextPart first = tvk::ReadDialogPart(chars, 0);
    // One place more than kDialogPartMax for the closing zero. The cut happens in the copy alone:
    // the time of the part as read still counts all 600 characters.
    wchar16 out[tvk::kDialogPartMax + 1];
    tvk::CopyDialogPart(chars, first, out);
    EXPECT_EQ(tvk::DialogTextLength(out), tvk::kDialogPartMax);
    EXPECT_FLOAT_EQ(first.time, 31.0f);  // 1 + 0.05 x 600
    const tvk::DialogTextPart last = tvk::ReadDialogPart(chars, first.next);
    // The tail starts at offset 611: 600 letters, 8 characters of separator and 3 of the {2}
    // prefix.
    EXPECT_EQ(text.substr(last.start, last.length), u"tail");
    EXPECT_EQ(last.next, 0u);
    EXPECT_FLOAT_EQ(last.time, 2.0f);
}

// ---- Lines --------------------------------------------------------------------------------------

TEST_F(DialogSystemTest, SubtitleLinesLastByTheirTextLength)
{
    ASSERT_TRUE(library.loaded);
    const struct {
        uint32_t text;
        float seconds;
    } cases[] = {{kText100, 6.0f}, {kText20, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        dialog.Reset();
        dialog.AddNonInteractiveReplic(nullptr, c.text, "", false, false);
        dialog.Start(0, &listener);
        EXPECT_FLOAT_EQ(dialog.GetReplicTimeLeft(), c.seconds);
        // For the 6 s line this stops at 5.8 s, and the next advance reaches 6.1 s. Staying clear
        // of the exact end absorbs the rounding of the many 0.1 s steps.
        Advance(dialog, c.seconds - 0.2f);
        EXPECT_TRUE(dialog.IsActive());
        Advance(dialog, 0.3f);
        EXPECT_FALSE(dialog.IsActive());
    }
}

TEST_F(DialogSystemTest, TwoTimedPartsShowAtTheirTimesAndTheLineEndsOnItsOwn)
{
    dialog.AddNonInteractiveReplic(&listener, kTextTwoParts, "", false, false);
    dialog.Start(0, &listener);
    EXPECT_EQ(dialog.GetShownPart(), u"Over here.");
    Advance(dialog, 1.9f);
    EXPECT_EQ(dialog.GetShownPart(), u"Over here.");
    Advance(dialog, 0.2f);
    EXPECT_EQ(dialog.GetShownPart(), u"Quickly now.");
    // The clock stands at 2.1 s here, so this reaches 4.4 s, just short of the line's 4.5 s, and
    // the two steps after it reach 4.6 s. The second part has no length of its own and does not
    // hold the line longer.
    Advance(dialog, 2.3f);
    EXPECT_TRUE(dialog.IsActive());
    Advance(dialog, 0.2f);
    EXPECT_FALSE(dialog.IsActive());
    // The last non-interactive line ends the dialogue and empties it.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"On_", "OnEndDialog"}));
    EXPECT_TRUE(dialog.GetReplics().empty());
}

TEST_F(DialogSystemTest, IdsSharingABucketStayReachableAndAnIdAddedAgainNamesTheNewerLine)
{
    EXPECT_EQ(DialogSystem::ReplicIdHash::BucketOf(7), DialogSystem::ReplicIdHash::BucketOf(18));
    dialog.AddReplic(7, nullptr, kText20, "", 18, false);
    dialog.AddReplic(18, nullptr, kText20, "", kNone, false);
    EXPECT_EQ(dialog.GetReplicIdHash().BucketSize(7), 2);
    EXPECT_EQ(dialog.GetReplicIdHash().Find(7), 0);
    EXPECT_EQ(dialog.GetReplicIdHash().Find(18), 1);
    // The new line takes index 2 and the older one stays in the list at index 0, but the hash
    // entry for id 7 is redirected instead of joined by another: the bucket still holds two.
    dialog.AddReplic(7, nullptr, kText100, "", kNone, false);
    EXPECT_EQ(dialog.GetReplicIdHash().Find(7), 2);
    EXPECT_EQ(dialog.GetReplicIdHash().BucketSize(7), 2);
    dialog.Start(7, &listener);
    EXPECT_FLOAT_EQ(dialog.GetReplicTimeLeft(), 6.0f);
}

TEST_F(DialogSystemTest, ConversationLinesFollowTheirNextIdsAndMinusOneEndsTheDialogue)
{
    dialog.AddReplic(7, nullptr, kText20, "", 18, false);
    dialog.AddReplic(18, nullptr, kText20, "", kNone, false);
    dialog.Start(7, &listener);
    Advance(dialog, 3.1f);
    EXPECT_EQ(dialog.GetCurrentReplic(), 1);
    Advance(dialog, 3.1f);
    EXPECT_FALSE(dialog.IsActive());
    EXPECT_EQ(listener.events, (std::vector<std::string>{"On_", "On_", "OnEndDialog"}));
    EXPECT_EQ(dialog.GetReplics().size(), 2u) << "conversation lines stay until Reset";
}

TEST_F(DialogSystemTest, AnIdNoLineHasStartsNothing)
{
    dialog.AddReplic(7, nullptr, kText20, "", kNone, false);
    // A start that finds no line must not keep the listener either, or the advance below could
    // send it events for a dialogue that never ran.
    dialog.Start(8, &listener);
    EXPECT_FALSE(dialog.IsActive());
    EXPECT_EQ(dialog.GetCurrentReplic(), -1);
    EXPECT_EQ(dialog.GetListener(), nullptr);
    dialog.AdvanceTime(5.0f);
    EXPECT_TRUE(listener.events.empty());
    // A next id that no line has ends the dialogue.
    dialog.AddReplic(9, nullptr, kText20, "", 99, false);
    dialog.Start(9, &listener);
    Advance(dialog, 3.1f);
    EXPECT_FALSE(dialog.IsActive());
    EXPECT_EQ(listener.events.back(), "OnEndDialog");
}

TEST_F(DialogSystemTest, SkippingEndsOnlySkippableNonCutsceneLines)
{
    dialog.AddNonInteractiveReplic(nullptr, kText100, "", false, false);
    dialog.AddNonInteractiveReplic(nullptr, kText100, "", true, true);
    dialog.Start(0, &listener);
    EXPECT_FALSE(dialog.CanSkipReplic()) << "added without the skippable flag";
    dialog.SkipReplic();
    dialog.AdvanceTime(0.01f);
    EXPECT_EQ(dialog.GetCurrentReplic(), 1);
    EXPECT_TRUE(dialog.CanSkipReplic());
    EXPECT_EQ(dialog.GetReplics()[1].kind, DialogReplic::PDA);

    dialog.CutsceneReplic(nullptr, kText100, "");
    EXPECT_TRUE(dialog.IsCutsceneMode());
    dialog.SkipReplic();
    dialog.AdvanceTime(0.01f);
    EXPECT_TRUE(dialog.IsActive()) << "a cut-scene line is not skipped";
    // 6 s less the advance of 0.01 s: the skip request left the cut-scene line's clock alone.
    EXPECT_FLOAT_EQ(dialog.GetReplicTimeLeft(), 5.99f);
}

TEST_F(DialogSystemTest, EndEventsNameTheSoundWithUnderscoresAndWarnOnlyWhenExpected)
{
    DialogReplic line;
    line.sound = "demo\\yard\\line";
    EXPECT_EQ(DialogSystem::LineEndEvent(line), "On_demo_yard_line");
    line.sound.clear();
    EXPECT_EQ(DialogSystem::LineEndEvent(line), "On_");

    // The listener still records each event but reports it as not handled, while the line below is
    // added with its event expected. The dialogue has to run to its end all the same.
    listener.handles = false;
    dialog.AddReplic(1, &listener, kText20, "", kNone, true);
    dialog.Start(1, &listener);
    Advance(dialog, 3.1f);
    EXPECT_EQ(listener.senders.front(), &listener) << "a line's end comes from its speaker";
    EXPECT_EQ(listener.senders.back(), nullptr);
}

TEST_F(DialogSystemTest, ChoicesKeepTheirOptionsAndNeverEndByThemselves)
{
    // Gaps are closed up: slots 0, 2, 3 and 6 hold ids, so the stored options are 1, 3, 4 and 7,
    // and index 3 is the last of them.
    const uint32_t options[8] = {1, kNone, 3, 4, kNone, kNone, 7, kNone};
    dialog.AddChoice(5, options);
    const DialogReplic& choice = dialog.GetReplics()[0];
    ASSERT_EQ(choice.options.GetCount(), 4);
    EXPECT_EQ(choice.options[3], 7u);
    dialog.Start(5, &listener);
    // Well beyond the 6 s of the 100-character line. A choice is added without a text or a length,
    // so no clock runs out on it.
    Advance(dialog, 20.0f);
    EXPECT_TRUE(dialog.IsActive());
    EXPECT_TRUE(dialog.GetShownPart().empty());
}

TEST_F(DialogSystemTest, ResetEndsTheDialogueAndForgetsItsLines)
{
    dialog.AddReplic(1, nullptr, kText20, "", kNone, false);
    dialog.Start(1, &listener);
    dialog.Reset();
    EXPECT_FALSE(dialog.IsActive());
    EXPECT_EQ(listener.events, (std::vector<std::string>{"OnEndDialog"}));
    EXPECT_TRUE(dialog.GetReplics().empty());
    // The lines and the id hash have to be emptied together; a leftover entry would point at an
    // index that no longer exists.
    EXPECT_EQ(dialog.GetReplicIdHash().Find(1), -1);
    EXPECT_EQ(dialog.GetListener(), nullptr);
    dialog.Start(1, &listener);
    EXPECT_FALSE(dialog.IsActive()) << "no lines, nothing to start";
}

// ---- Speakers -----------------------------------------------------------------------------------

TEST_F(DialogSystemTest, ADeletedSpeakerLeavesTheDialogueBeforeItIsGone)
{
    ActorTestWorld fixture;
    auto* speaker = static_cast<Actor*>(Actor::createNew());
    auto* other = static_cast<Actor*>(Actor::createNew());
    dialog.AddNonInteractiveReplic(speaker, kText100, "", false, false);
    dialog.AddNonInteractiveReplic(other, kText100, "", false, false);
    dialog.Start(0, &listener);
    ASSERT_EQ(dialog.GetActorList().GetCount(), 2);

    // The speaker of a later line goes: the dialogue goes on without it.
    dialog.OnActorDestroy(other);
    delete other;
    EXPECT_EQ(dialog.GetActorList().GetCount(), 1);
    EXPECT_EQ(dialog.GetReplics()[1].speaker, nullptr);
    EXPECT_TRUE(dialog.IsActive());
    dialog.AdvanceTime(0.1f);

    // The current speaker goes: the dialogue ends.
    dialog.OnActorDestroy(speaker);
    delete speaker;
    EXPECT_EQ(dialog.GetActorList().GetCount(), 0);
    EXPECT_FALSE(dialog.IsActive());
    // The order counts: first the end, then the reason for it. There is no On_, because the line
    // was cut off and did not finish.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"OnEndDialog", "OnSpeakerDead"}));
    // The talk system has its own pointer to the speaker, which must be dropped along with the
    // entry in the actor list.
    EXPECT_EQ(dialog.GetTalkSystem()->GetOwner(), nullptr);
    dialog.AdvanceTime(0.1f);
}

TEST_F(DialogSystemTest, TheActorsDestructorTellsTheGameHost)
{
    struct Host : tvk::ActorGameHost {
        void OnActorDestroy(ControllableObject* actor) override { gone.push_back(actor); }
        std::vector<ControllableObject*> gone;
    } host;
    tvk::ActorGameHost::Install(&host);
    ActorTestWorld fixture;
    BaseObject* actor = Actor::createNew();
    delete actor;
    // Uninstalled before the checks: a failing ASSERT_EQ leaves the test at once, and the host is
    // a local that must not stay installed after it.
    tvk::ActorGameHost::Install(nullptr);
    ASSERT_EQ(host.gone.size(), 1u);
    EXPECT_EQ(host.gone[0], actor);
}

// ---- Script class -------------------------------------------------------------------------------

TEST_F(DialogSystemTest, TheScriptClassChecksItsArgumentsWithItsOwnTexts)
{
    tvk::RunStaticRegistrations();
    ScriptRuntime runtime;
    ScriptBinding<DialogSystem>::Push(runtime.state(), &dialog, false);
    lua_setglobal(runtime.state(), "dialog");
    ScriptBinding<TransformObject>::Push(runtime.state(), &listener, false);
    lua_setglobal(runtime.state(), "thing");
    // A world's look-up hands objects to scripts as BaseObjects.
    ScriptBinding<BaseObject>::Push(runtime.state(), &listener, false);
    lua_setglobal(runtime.state(), "found");
    // Pairs a script with the text Eval gives back for it, an error message or a returned value.
    // The refused calls cover missing arguments, a number in place of an object and a number in
    // place of a Boolean. Messages are compared letter for letter, so spellings such as
    // TranformObject have to match the script class.
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"dialog:AddReplic(1, thing, 502, 'a', -1)",
         "error: DialogSystem:AddReplic: Wrong params! Expected Integer, TransformObject, String, Integer, Boolean!"},
        {"dialog:AddReplic(1, 5, 502, 'a', -1, true)",
         "error: DialogSystem:AddReplic: Wrong params! Expected Integer, TransformObject, String, Integer, Boolean!"},
        {"dialog:AddNonInteractiveReplic(thing, 502, 'a', 1)",
         "error: DialogSystem:AddNonInteractiveReplic: Wrong params! Expected TranformObject, Integer, String, "
         "optional Boolean, optional Boolean!"},
        {"dialog:AddChoice(1, 2, 3)",
         "error: DialogSystem:AddChoice: Wrong params! Expected Integer, Integer, Integer, Integer, Integer, Integer, "
         "Integer, Integer and Integer!"},
        {"dialog:Start(1)", "error: DialogSystem:Start: Wrong params! Expected Integer and BaseObject!"},
        {"dialog:CutsceneReplic(thing, 1)",
         "error: DialogSystem:CutsceneReplic: Wrong params! Expected TranformObject, Integer, String!"},
        {"return dialog:IsActive()", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(runtime.Eval(c.code), c.result);
    }
    EXPECT_TRUE(dialog.GetReplics().empty()) << "a refused call adds nothing";

    EXPECT_EQ(runtime.Eval("dialog:AddNonInteractiveReplic(thing, 502, '', true) "
                           "dialog:AddNonInteractiveReplic(thing, 502, '', false, true) "
                           "dialog:AddReplic(7, found, -1, '', -1, true) "
                           "dialog:Start(7, thing) return dialog:IsActive(), dialog:IsTalkSystemReady()"),
              "true,true");
    ASSERT_EQ(dialog.GetReplics().size(), 3u);
    EXPECT_EQ(dialog.GetReplics()[0].kind, DialogReplic::PDA);
    EXPECT_TRUE(dialog.GetReplics()[1].skippable);
    EXPECT_EQ(dialog.GetReplics()[2].text_id, kNone);
    EXPECT_EQ(dialog.GetReplics()[2].speaker, &listener);
    EXPECT_EQ(runtime.Eval("dialog:EndDialog() return dialog:IsActive()"), "false");
}

// ---- Save state ---------------------------------------------------------------------------------

TEST_F(DialogSystemTest, ASavedDialogueResumesItsLine)
{
    DialogStream out;
    dialog.AddReplic(7, nullptr, kTextTwoParts, "demo\\line", 18, true);
    dialog.AddReplic(18, nullptr, kText20, "", kNone, false);
    const uint32_t options[8] = {1, 2, kNone, kNone, kNone, kNone, kNone, kNone};
    dialog.AddChoice(30, options);
    // Starts on the second line, so a load that merely fell back to the first would show. Listener
    // and speakers are null, so the state refers to no objects.
    dialog.Start(18, nullptr);
    Advance(dialog, 1.0f);
    ASSERT_TRUE(dialog.SaveState(out.stream));
    const uint32_t size = out.Written();

    dialog.Reset();
    out.Rewind(size);
    ASSERT_TRUE(dialog.LoadState(out.stream));
    EXPECT_EQ(out.stream.GetDataSize(), size) << "the load reads exactly what the save wrote";
    EXPECT_TRUE(dialog.IsActive());
    ASSERT_EQ(dialog.GetReplics().size(), 3u);
    EXPECT_EQ(dialog.GetReplics()[0].sound, "demo\\line");
    EXPECT_TRUE(dialog.GetReplics()[0].event_expected);
    EXPECT_EQ(dialog.GetReplics()[2].options.GetCount(), 2);
    EXPECT_EQ(dialog.GetReplicIdHash().Find(18), 1);
    EXPECT_EQ(dialog.GetCurrentReplic(), 1);
    // The next advance shows the line again.
    dialog.AdvanceTime(0.1f);
    // 3.0 less 0.1: the line restarts with its full length. Carrying on from the saved moment
    // would give 1.9 s.
    EXPECT_FLOAT_EQ(dialog.GetReplicTimeLeft(), 2.9f);
    Advance(dialog, 3.0f);
    EXPECT_FALSE(dialog.IsActive());

    // An inactive dialogue saves its flag alone, and loading it leaves the dialogue empty.
    DialogStream idle;
    ASSERT_TRUE(dialog.SaveState(idle.stream));
    dialog.AddReplic(1, nullptr, kText20, "", kNone, false);
    idle.Rewind(idle.Written());
    ASSERT_TRUE(dialog.LoadState(idle.stream));
    EXPECT_TRUE(dialog.GetReplics().empty());
}

TEST_F(DialogSystemTest, ADamagedOrCutSaveStateFailsAndChangesNothing)
{
    dialog.AddReplic(7, nullptr, kText20, "demo\\line", kNone, false);
    const uint32_t options[8] = {1, 2, kNone, kNone, kNone, kNone, kNone, kNone};
    dialog.AddChoice(30, options);
    dialog.Start(7, nullptr);
    DialogStream out;
    ASSERT_TRUE(dialog.SaveState(out.stream));
    const uint32_t size = out.Written();
    const std::vector<uint8_t> saved(out.buffer.begin(), out.buffer.begin() + size);

    // Byte offsets: the object's index 0, listener 2, current line 4, next part 8, times and music
    // volume 12, line count 24, the first line's kind 25.
    constexpr size_t kCurrent = 4, kCount = 24, kKind = 25;
    const auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> image = saved;
        std::copy(bytes.begin(), bytes.end(), image.begin() + long(at));
        return image;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> image;
    } cases[] = {
        {"a current line past the lines", with(kCurrent, {2, 0, 0, 0})},
        {"a current line below -1", with(kCurrent, {0xFE, 0xFF, 0xFF, 0xFF})},
        {"an unknown line kind", with(kKind, {4})},
        {"more lines than bytes", with(kCount, {0xFF, 0xFF, 0xFF})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::copy(c.image.begin(), c.image.end(), out.buffer.begin());
        out.Rewind(size);
        EXPECT_FALSE(dialog.LoadState(out.stream));
        // The dialogue is not reset between cases, so a load that wrote its fields before checking
        // them would show up here or spoil the following case.
        EXPECT_EQ(dialog.GetReplics().size(), 2u) << "nothing of the dialogue changes";
        EXPECT_EQ(dialog.GetCurrentReplic(), 0);
    }
    std::copy(saved.begin(), saved.end(), out.buffer.begin());
    // Tries each shorter length from 0 to size - 1, so that the data runs out at each possible
    // byte.
    for (uint32_t cut = 0; cut < size; ++cut) {
        SCOPED_TRACE(cut);
        out.Rewind(cut);
        EXPECT_FALSE(dialog.LoadState(out.stream));
    }
    out.Rewind(size);
    EXPECT_TRUE(dialog.LoadState(out.stream));
}

TEST(DialogStateCorpus, TheFuzzCorpusHoldsTheSavedStatesAndEachLoads)
{
    for (const NamedInput& input : DialogSaveSeeds()) {
        EXPECT_EQ(SyncSeedFile("dialog_state", input.name, input.bytes), input.bytes) << input.name;
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(input.bytes.data(), input.bytes.size(), part)) << input.name;
        DialogSystem dialog;
        EXPECT_TRUE(LoadPart(part, [&](scStream& stream) { return dialog.LoadState(stream); })) << input.name;
    }
    // This test uses no fixture, so the static talk state is cleared by hand.
    TalkSystem::ResetStatics();
}
