// Animation descriptors and the two animation managers: definition files and their entries,
// categories and picks, sounds files, loads at once and through the loader, references.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "anim/AnimDescManager.h"
#include "anim/asAnimationDescriptor.h"
#include "foundation/RndGen.h"
#include "sound/Sound.h"
#include "support/AnimFixture.h"
#include "support/SoundFixtures.h"

namespace tvk::test {
namespace {

// Writes definition files as text, has descriptors read them and checks the entries, categories
// and random picks that result, then the lifetime of clips and descriptors in their managers.
// Creating a descriptor only registers its name; a load call reads the file, and the descriptor
// counts as loaded once its clips have arrived, which settle() waits for. Picks draw from the
// shared generator g_global_rnd, so tests that expect particular picks seed it first and follow it
// with a second generator. Asynchronous loads and destroy jobs take effect only as the fixture
// runs the loader and its frames.
ClipDescription TwoFrameClip()
{
    ClipDescription clip;
    clip.frame_count = 2;
    clip.nodes = {KeyedNode("root", {0, 1}, {VECTOR3(0, 0, 0), VECTOR3(0, 1, 0)},
                            {QUAT(0, 0, 0, 1), QUAT(0, 0, 0, 1)})};
    return clip;
}

// Shares one set of clip files and short ways to read a definition. The handles a test keeps in
// its body are released before the fixture, and with it the managers, is torn down.
class DescriptorTest : public ::testing::Test {
protected:
    DescriptorTest()
    {
        // Only these three clips exist on disk. A test that needs a clip that cannot be found
        // names some other file.
        for (const char* clip : {"anims/walk.ani", "anims/idle.ani", "anims/wave.ani"}) fixture.WriteClip(clip, TwoFrameClip());
    }
    // A descriptor of the file, read at once; its clips finish loading unless `settle` is false.
    SPtrReference<asAnimationDescriptor> Read(const char* name, const std::string& text, bool settle = true)
    {
        fixture.WriteText(name, text);
        // create() only registers the descriptor under its name; the file is read by
        // LoadAllAnimations, so the text has to be written before that.
        SPtrReference<asAnimationDescriptor> descriptor = descriptors().create(name);
        descriptor->LoadAllAnimations();
        if (settle) {
            // EXPECT and not ASSERT, because an ASSERT returns without a value and this function
            // has to return the descriptor.
            EXPECT_TRUE(fixture.settle());
        }
        return descriptor;
    }
    // An entry stores its categories as indices into the descriptor's table; this turns them into
    // names in the entry's own order. The entry has to exist, as the pointer is not checked.
    std::vector<std::string> CategoryNames(const asAnimationDescriptor& d, int32_t entry)
    {
        std::vector<std::string> names;
        const asAnimationDescription* e = d.GetAnimationDescription(entry);
        for (int32_t c : e->categories) names.emplace_back(d.GetCategories()[c].name);
        return names;
    }
    AnimDescManager& descriptors() { return *fixture.managers.descriptors; }
    AnimationManager& clips() { return *fixture.managers.clips; }

    AnimFixture fixture;
};

// One file command with alternatives becomes several entries, one per combination, that share a
// clip. The descriptor must wait for that clip once and not once per entry.
TEST_F(DescriptorTest, AlternativesExpandLikeAnOdometerSharingOneClipAndOneWait)
{
    // Not settled, so the checks below can see the descriptor while it still waits for its clip.
    SPtrReference<asAnimationDescriptor> d = Read("anims/walker.def",
                                                  "#animation\n{\nfile = anims/walk.ani\ncategories = walk|run, Left|RIGHT\n"
                                                  "speed = 1.5\nstop_old = yes\n}\n",
                                                  false);
    ASSERT_EQ(d->GetAnimationCount(), 4);
    // The first group turns fastest: entry = first choice + 2 * second choice, so walk with right
    // is 0 + 2 * 1 = 2. Names are kept in lower case whatever the file says.
    const std::vector<std::vector<std::string>> expected = {{"walk", "left"}, {"run", "left"}, {"walk", "right"}, {"run", "right"}};
    for (int32_t e = 0; e < 4; ++e) {
        EXPECT_EQ(CategoryNames(*d, e), expected[size_t(e)]) << e;
        EXPECT_EQ(d->GetAnimationDescription(e)->clip.get(), d->GetAnimationDescription(0)->clip.get());
        EXPECT_EQ(d->GetAnimationDescription(e)->speed, 1.5f);
        EXPECT_TRUE(d->GetAnimationDescription(e)->GetStopOld());
    }
    asAnimation* clip = d->GetAnimationDescription(0)->clip.get();
    EXPECT_TRUE(d->isLoading());
    // Four entries but one clip: counting per entry would leave the descriptor waiting for
    // arrivals that never come.
    EXPECT_EQ(d->GetPendingLoads(), 1) << "one clip to wait for";
    EXPECT_EQ(clip->getUpdateSlotCount(), 1) << "one observer";
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(d->state(), ResourceOwner::State::Loaded);
    EXPECT_EQ(d->GetPendingLoads(), 0);
    EXPECT_EQ(clip->getUpdateSlotCount(), 0) << "the descriptor stops listening once its clip is in";

    EXPECT_EQ(d->GetCategoryIndex("Walk"), d->GetCategoryIndex("walk"));
    EXPECT_EQ(d->GetCategoryIndex("swim"), -1);
    EXPECT_EQ(d->GetCategoryIndex(nullptr), -1);
    const int32_t walkRight[2] = {d->GetCategoryIndex("walk"), d->GetCategoryIndex("right")};
    // Entry 2 is the only one with both categories, so the result is fixed whatever number the
    // generator gives.
    EXPECT_EQ(d->GetRandomAnimationIndex(2, walkRight), 2);
    EXPECT_TRUE(d->IsInCategories(3, 1, &walkRight[1]));
    EXPECT_FALSE(d->IsInCategories(0, 2, walkRight));
    int32_t out[8], found = -1;
    // The 8 is the room in the output array. The matches come in entry order, and the element
    // after the last match is set to -1.
    d->GetAnimationIndices(8, found, out, 1, &walkRight[1]);
    ASSERT_EQ(found, 2);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], -1);
    // The count is one past the last valid category index. Such an index matches no entry, so the
    // pick gives -1 and the list comes back empty.
    const int32_t outside = d->GetCategoriesCount();
    EXPECT_EQ(d->GetRandomAnimationIndex(1, &outside), -1);
    d->GetAnimationIndices(8, found, out, 1, &outside);
    EXPECT_EQ(found, 0);
}

// Membership answers exactly what each entry's category list holds, whatever is asked: every
// entry against every category, pairs, a repeated category, and indices outside the descriptor.
TEST_F(DescriptorTest, MembershipMatchesEachEntrysCategoryList)
{
    SPtrReference<asAnimationDescriptor> d = Read("anims/members.def",
                                                  "#animation\n{\nfile = anims/walk.ani\ncategories = walk|run, left|right\n"
                                                  "file = anims/idle.ani\ncategories = idle\n}\n");
    const int32_t categories = d->GetCategoriesCount();
    ASSERT_EQ(categories, 5);
    // The yardstick is a plain search of the entry's own list, which does not depend on the masks.
    const auto listed = [&](int32_t entry, int32_t c) {
        return d->GetAnimationDescription(entry)->categories.Find(c) >= 0;
    };
    for (int32_t e = 0; e < d->GetAnimationCount(); ++e)
        for (int32_t a = -1; a <= categories; ++a) {
            // a runs from -1 to the category count, so both ends lie just outside the table. The
            // range is tested before the search on purpose.
            EXPECT_EQ(d->IsInCategories(e, 1, &a), a >= 0 && a < categories && listed(e, a)) << e << " " << a;
            for (int32_t b = 0; b < categories; ++b) {
                const int32_t pair[2] = {a, b};
                // An entry with fewer categories than are asked for never matches, even if the
                // same one is asked for twice. Entry 0, walk and left, does match walk with walk,
                // since it has two categories and both lookups succeed.
                const bool two = d->GetAnimationDescription(e)->GetCategoryCount() >= 2;
                EXPECT_EQ(d->IsInCategories(e, 2, pair), two && a >= 0 && a < categories && listed(e, a) && listed(e, b))
                    << e << " " << a << " " << b;
            }
        }
    const int32_t idle = d->GetCategoryIndex("idle");
    const int32_t twice[2] = {idle, idle};
    EXPECT_FALSE(d->IsInCategories(4, 2, twice)) << "an entry of one category never holds two";
    // Beyond the 128 bits of the masks, so it must be turned away before it is used as a bit
    // number.
    const int32_t far = 200;
    EXPECT_FALSE(d->IsInCategories(0, 1, &far));
    // The entry index is one past the last entry here; the category itself is valid.
    EXPECT_FALSE(d->IsInCategories(d->GetAnimationCount(), 1, &idle));
}

// A category set answers as the list it was gathered from: membership, and the pick with the same
// draws from the shared generator, for pairs and triples with repeats, none (-1) and indices beyond
// the descriptor and beyond the masks.
TEST_F(DescriptorTest, ACategorySetAnswersAsItsList)
{
    SPtrReference<asAnimationDescriptor> d = Read("anims/sets.def",
                                                  "#animation\n{\nfile = anims/walk.ani\ncategories = walk|run, left|right\n"
                                                  "file = anims/idle.ani\ncategories = idle\n}\n");
    // 0 to 4 are the real categories and the count, 5, is the first unused one. 64 is the first
    // bit of the second mask word, 127 its last, and 128 and 200 have no bit at all.
    const std::vector<int32_t> values = {-1, 0, 1, 2, 3, 4, d->GetCategoriesCount(), 64, 127, 128, 200};
    for (int32_t size = 0; size <= 3; ++size) {
        // Positions in values, stepped like an odometer, so each combination of the given size
        // comes up once: 1 + 11 + 121 + 1331 = 1464 lists over the four sizes.
        std::vector<size_t> at(size_t(size), 0);
        for (bool more = true; more;) {
            std::vector<int32_t> list;
            asCategorySet set;
            for (size_t i : at) {
                list.push_back(values[i]);
                set.Add(values[i]);
            }
            // An empty vector may return a null data pointer, so a size of 0 is passed with a
            // valid address instead.
            const int32_t* data = list.empty() ? values.data() : list.data();
            for (int32_t e = -1; e <= d->GetAnimationCount(); ++e)
                EXPECT_EQ(d->IsInCategories(e, set), d->IsInCategories(e, size, data)) << e << " of " << ::testing::PrintToString(list);
            g_global_rnd.Seed(77u);
            const int32_t fromList = d->GetRandomAnimationIndex(size, data);
            // The number drawn after the pick shows how far the pick moved the generator. Equal
            // picks alone would not reveal that one form draws more numbers than the other.
            const uint32_t afterList = g_global_rnd.Rand();
            g_global_rnd.Seed(77u);
            EXPECT_EQ(d->GetRandomAnimationIndex(set), fromList) << ::testing::PrintToString(list);
            EXPECT_EQ(g_global_rnd.Rand(), afterList) << "the same draws for " << ::testing::PrintToString(list);
            more = false;
            // Moves the first position on; if it runs past the end it returns to 0 and the next
            // one moves. When the last wraps too, more stays false and the loop ends. With size 0
            // this loop has no pass, so the empty list is tested once.
            for (size_t i = 0; i < at.size() && !more; ++i) {
                more = ++at[i] < values.size();
                if (!more) at[i] = 0;
            }
        }
    }
}

// Puts the commands of a definition file into one text, with switches in several spellings,
// indices out of range and entries that have to be dropped.
TEST_F(DescriptorTest, EntryCommandsPhaseSpeedsAndFlags)
{
    SPtrReference<asAnimationDescriptor> d = Read(
        "anims/all.def",
        "#phase_speeds\n{\nspeed_min = 12, 3, 1.5\nspeed_opt = 0, -2, 1.0\nspeed_max = 2, 11, 4\nSPEED_MIN = 1, 1, 9\n}\n"
        "#Animations\n{\nfile = anims/idle.ani\ncategories = Special, idle\nBLEND_TIME = 0.3\nloop_hit = false, 4, 5\n"
        "node_crc = Head\ndelta_anim = on\npine_pos = true\nallow_hit_and_death = yes\nuser_number = 7\n"
        "file = anims/wave.ani\ncategories = idle\nloop_hit = true, 4, 5\nsteps_in_events = YES\n"
        "file = anims/missing.ani\ncategories = idle\nfile = anims/walk.ani\n}\n"
        "#other\n{\nfile = anims/walk.ani\ncategories = other\n}\n");
    const auto& min = d->GetMovePhaseSpeedsMin();
    // The first number counts phases from 1 and the second is used as the index itself: 12, 3
    // lands in [9][3]. Numbers out of range are clamped: 0, -2 gives [0][0] and 2, 11 gives
    // [1][9].
    EXPECT_EQ(min[9][3], 1.5f) << "twelve phases clamp to ten";
    EXPECT_EQ(d->GetMovePhaseSpeedsOpt()[0][0], 1.0f);
    EXPECT_EQ(d->GetMovePhaseSpeedsMax()[1][9], 4.0f);
    EXPECT_EQ(min[0][1], 0.0f) << "command names of the phase table are exact";
    // The text names four files in this section. The two dropped entries take no index, so wave
    // follows idle directly.
    ASSERT_EQ(d->GetAnimationCount(), 2) << "a missing clip and an entry without categories are left out";
    const asAnimationDescription& idle = *d->GetAnimationDescription(0);
    EXPECT_TRUE(idle.IsSpecial());
    EXPECT_EQ(idle.blend_time, 0.3f);
    EXPECT_FALSE(idle.GetLoopHit());
    EXPECT_EQ(idle.loop_hit_value1, 0.0f) << "loop_hit false keeps the values 0";
    EXPECT_EQ(idle.node_crc, NodeId("Head"));
    EXPECT_TRUE(idle.GetDelta());
    // The entry's switch is passed on to the clip when it is loaded. A clip is shared by name, so
    // its first load settles this for other users too.
    EXPECT_TRUE(idle.clip->IsDelta());
    // The command is spelled pine_pos in definition files, and that spelling sets what GetPinPos
    // returns.
    EXPECT_TRUE(idle.GetPinPos());
    EXPECT_TRUE(idle.GetAllowHitAndDeath());
    EXPECT_EQ(idle.user_number, 7);
    const asAnimationDescription& wave = *d->GetAnimationDescription(1);
    EXPECT_FALSE(wave.IsSpecial());
    EXPECT_TRUE(wave.GetLoopHit());
    EXPECT_EQ(wave.loop_hit_value2, 5.0f);
    EXPECT_TRUE(wave.GetStepsInEvents());
    EXPECT_EQ(wave.blend_time, 0.1f) << "each entry starts fresh";
    // Only special and idle: both entries share idle, and the section named other is not read, so
    // its category does not appear.
    EXPECT_EQ(d->GetCategoriesCount(), 2);
}

// Movement clips count their phases (steps); recover and block clips name two time windows.
TEST_F(DescriptorTest, PhaseCountAndWindows)
{
    SPtrReference<asAnimationDescriptor> d =
        Read("anims/phases.def", "#animation\n{\nfile = anims/walk.ani\ncategories = walk\nPhase_Count = 4\n"
                                 "window1 = 0.1, 0.4\nwindow2 = 0.5\n"
                                 "file = anims/idle.ani\ncategories = idle\n}\n");
    ASSERT_EQ(d->GetAnimationCount(), 2);
    const asAnimationDescription& walk = *d->GetAnimationDescription(0);
    EXPECT_EQ(walk.phase_count, 4);
    EXPECT_EQ(walk.window1[0], 0.1f);
    EXPECT_EQ(walk.window1[1], 0.4f);
    EXPECT_EQ(walk.window2[0], 0.5f);
    EXPECT_EQ(walk.window2[1], 0.0f) << "a missing parameter keeps the value";
    // A field added to the description has to be carried over by its copy constructor too, which
    // this checks for the phase count and the windows.
    const asAnimationDescription copy(walk);
    EXPECT_EQ(copy.phase_count, 4);
    EXPECT_EQ(copy.window1[1], 0.4f);
    const asAnimationDescription& idle = *d->GetAnimationDescription(1);
    EXPECT_EQ(idle.phase_count, 0);
    EXPECT_EQ(idle.window1[0], 0.0f);
}

// A descriptor holds 128 categories: an entry that would need a 129th is left out whole (the masks
// have no bit for it) and the entries before it keep theirs.
TEST_F(DescriptorTest, AHundredAndTwentyNinthCategoryIsRefused)
{
    std::string text = "#animation\n{\n";
    // Categories c0 to c128, one per entry; the last of them is the 129th.
    for (int c = 0; c < 129; ++c) text += "file = anims/walk.ani\ncategories = c" + std::to_string(c) + "\n";
    text += "file = anims/idle.ani\ncategories = c0, c127\n}\n";
    SPtrReference<asAnimationDescriptor> d = Read("anims/many.def", text);
    EXPECT_EQ(d->GetCategoriesCount(), 128);
    // 128 entries from the loop and the final one. The refused entry takes no index, so the idle
    // entry stands at 128, and it fits because its two categories exist already.
    ASSERT_EQ(d->GetAnimationCount(), 129);
    EXPECT_EQ(CategoryNames(*d, 127), std::vector<std::string>{"c127"});
    EXPECT_EQ(CategoryNames(*d, 128), (std::vector<std::string>{"c0", "c127"}));
    const int32_t last = d->GetCategoryIndex("c127");
    EXPECT_EQ(last, 127);
    uint64_t first = 0, second = 0;
    ASSERT_TRUE(d->BuildCategoryMask(1, &last, first, second));
    // Category 127 is bit 127 - 64 = 63 of the second word; the first word holds categories 0 to
    // 63.
    EXPECT_EQ(second, uint64_t(1) << 63);
    EXPECT_EQ(d->GetAnimationDescription(127)->mask[1], uint64_t(1) << 63);
}

// Picks count their candidates: any number of entries can be drawn from.
TEST_F(DescriptorTest, RandomPicksReachEveryCandidateBeyondTwoThousand)
{
    std::string text = "#animation\n{\n";
    for (int e = 0; e < 3000; ++e) text += "file = anims/walk.ani\ncategories = all\n";
    text += "file = anims/idle.ani\ncategories = other\n}\n";
    SPtrReference<asAnimationDescriptor> d = Read("anims/crowd.def", text);
    ASSERT_EQ(d->GetAnimationCount(), 3001);
    const int32_t all = d->GetCategoryIndex("all");
    // A fixed seed makes the 200 draws the same in each run.
    g_global_rnd.Seed(5489u);
    int32_t highest = -1;
    for (int draw = 0; draw < 200; ++draw) {
        const int32_t pick = d->GetRandomAnimationIndex(1, &all);
        ASSERT_GE(pick, 0);
        ASSERT_LT(pick, 3000);
        highest = pick > highest ? pick : highest;
    }
    // With even picks, the chance that 200 draws all stay below 2048 of 3000 is about 1 in 10^33,
    // so a failure here points to a limit on the candidates and not to bad luck.
    EXPECT_GE(highest, 2048);
    EXPECT_GE(d->GetRandomAnimationIndex(0, &all), 0) << "no category: every entry";
}

// A pick is the generator's next number modulo the count of candidates, taken as an index into
// the candidates in entry order, with one number drawn: candidates among the first and beyond the
// first 64, between entries of another category, as seeded runs expect.
TEST_F(DescriptorTest, RandomPicksAreTheDrawnIndexIntoTheCandidatesInOrder)
{
    std::string text = "#animation\n{\n";
    std::vector<int32_t> candidates;
    for (int e = 0; e < 200; ++e) {
        // Each third entry, starting with 0, belongs to the other category. That leaves 133
        // candidates out of 200: 1, 2, 4, 5, 7 and so on, so a candidate's position differs from
        // its entry index.
        const bool candidate = e % 3 != 0;
        text += std::string("file = anims/walk.ani\ncategories = ") + (candidate ? "pick" : "other") + "\n";
        if (candidate) candidates.push_back(e);
    }
    text += "}\n";
    SPtrReference<asAnimationDescriptor> d = Read("anims/mixed.def", text);
    ASSERT_EQ(d->GetAnimationCount(), 200);
    const int32_t pick = d->GetCategoryIndex("pick");
    g_global_rnd.Seed(7u);
    std::set<int32_t> seen;
    for (int draw = 0; draw < 400; ++draw) {
        // A copy of the shared generator taken before the pick foretells the number the pick will
        // draw without disturbing it.
        RndGenMersenne expected = g_global_rnd;
        // A drawn number of 134, for instance, gives 134 % 133 = 1, the second candidate, which is
        // entry 2.
        const int32_t want = candidates[expected.Rand() % uint32_t(candidates.size())];
        ASSERT_EQ(d->GetRandomAnimationIndex(1, &pick), want) << "draw " << draw;
        // Both generators must now stand at the same place, so the pick drew exactly one number.
        // This check draws from the shared generator as well, which is harmless because the copy
        // is made anew in each pass.
        ASSERT_EQ(g_global_rnd.Rand(), expected.Rand()) << "one number drawn, draw " << draw;
        seen.insert(want);
    }
    // candidates[64] is entry 97, so at least one pick has to come from further on than that.
    EXPECT_GT(*seen.rbegin(), candidates[64]) << "picks beyond the first 64 candidates";
}

// A set's candidates are remembered between draws; entries added later join the set, and each draw
// is the one the shared generator's next number picks among the set's entries in order.
TEST_F(DescriptorTest, PicksFollowEntriesAddedAfterTheirSetWasDrawnFrom)
{
    SPtrReference<asAnimationDescriptor> d = Read(
        "anims/grow.def", "#animation\n{\nfile = anims/walk.ani\ncategories = walk\nfile = anims/idle.ani\ncategories = idle\n}\n");
    const int32_t walk = d->GetCategoryIndex("walk");
    // This draw matters for what follows: it makes the descriptor remember the candidates of walk,
    // a list that has to be renewed when entries are added.
    EXPECT_EQ(d->GetRandomAnimationIndex(1, &walk), 0);
    fixture.WriteText("anims/more.def", "#animation\n{\nfile = anims/wave.ani\ncategories = walk\n}\n");
    // Adds to the entries already there: the new one gets index 2 and falls into the existing
    // category walk.
    d->LoadAnimations("anims/more.def", 0, "more");
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(d->GetAnimationCount(), 3);
    const int32_t walkers[2] = {0, 2};
    // Seeded after the first pick, so whatever that pick drew does not count. From here both
    // generators move in step, one number per draw.
    g_global_rnd.Seed(77u);
    RndGenMersenne reference(77u);
    std::set<int32_t> seen;
    for (int draw = 0; draw < 40; ++draw) {
        const int32_t pick = d->GetRandomAnimationIndex(1, &walk);
        EXPECT_EQ(pick, walkers[reference.Rand() % 2u]) << draw;
        seen.insert(pick);
    }
    // Entry 2 can only turn up if the remembered candidates were brought up to date.
    EXPECT_EQ(seen, (std::set<int32_t>{0, 2}));
}

// A clip that fails to load ends the descriptor's wait like one that loads: its entry stays (the
// indices keep their meaning) and the descriptor becomes ready.
TEST_F(DescriptorTest, AClipThatFailsCountsAsArrived)
{
    fixture.WriteText("anims/broken.ani", "not a chunk file");
    SPtrReference<asAnimationDescriptor> d = Read(
        "anims/broken.def", "#animation\n{\nfile = anims/broken.ani\ncategories = idle\nfile = anims/walk.ani\ncategories = walk\n}\n");
    ASSERT_EQ(d->GetAnimationCount(), 2);
    // The clip object exists and reports an error, so code that plays an entry has to check the
    // clip's state. A file that cannot be found is treated differently: its entry is left out.
    EXPECT_TRUE(d->GetAnimationDescription(0)->clip->isError());
    EXPECT_EQ(d->state(), ResourceOwner::State::Loaded);
    EXPECT_EQ(d->GetPendingLoads(), 0);
}

// Requests the load twice and expects one job; the entries, their clips and the state appear only
// once the loader has finished.
TEST_F(DescriptorTest, AnAsynchronousLoadQueuesOneJobAndFillsTheDescriptorWhenFinalised)
{
    fixture.WriteText("anims/async.def", "#animation\n{\nfile = anims/walk.ani\ncategories = walk\n}\n");
    SPtrReference<asAnimationDescriptor> d = descriptors().create("anims/async.def");
    d->LoadAllAnimationsAsync(0);
    d->LoadAllAnimationsAsync(0);
    EXPECT_EQ(fixture.loader().getQueuedJobCount(0), 1);
    EXPECT_TRUE(d->isLoading());
    EXPECT_EQ(d->GetAnimationCount(), 0) << "the entries arrive with the finalize step";
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(d->state(), ResourceOwner::State::Loaded);
    ASSERT_EQ(d->GetAnimationCount(), 1);
    EXPECT_EQ(d->GetAnimationDescription(0)->clip->state(), ResourceOwner::State::Loaded);
    // Asked before the category exists. The answer -1 must not be remembered, or the last check of
    // this test would still get it.
    EXPECT_EQ(d->GetCategoryIndex("Wave"), -1);
    // A second file adds entries to the loaded descriptor; a category asked for before it came is
    // found after.
    fixture.WriteText("anims/more.def", "#animation\n{\nfile = anims/wave.ani\ncategories = wave|walk\n}\n");
    d->LoadAnimationsAsync("anims/more.def", 0, "more");
    ASSERT_TRUE(fixture.settle());
    // The entry of the first file and two from the alternatives wave|walk. The category walk keeps
    // index 0 and wave takes the next, so indices handed out earlier stay valid.
    EXPECT_EQ(d->GetAnimationCount(), 3);
    EXPECT_EQ(d->GetCategoryIndex("walk"), 0);
    EXPECT_EQ(d->GetCategoryIndex("WAVE"), 1);
}

// Actors of one template share a descriptor and each queues a load job for it, besides the one
// request of its animations: the jobs without a file bring nothing and keep the entries.
TEST_F(DescriptorTest, LoadJobsWithoutAFileKeepTheEntriesOfTheJobThatReadTheFile)
{
    fixture.WriteText("anims/shared.def", "#animation\n{\nfile = anims/walk.ani\ncategories = walk\n}\n");
    SPtrReference<asAnimationDescriptor> d = descriptors().create("anims/shared.def");
    for (int actor = 0; actor < 3; ++actor) {
        descriptors().loadAsync(d, 0);
        d->LoadAllAnimationsAsync(0);
    }
    // Each of the three loadAsync calls queues a job, while LoadAllAnimationsAsync queues one for
    // the first call only: 3 + 1 = 4.
    EXPECT_EQ(fixture.loader().getQueuedJobCount(0), 4);
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(d->state(), ResourceOwner::State::Loaded);
    // One entry: the other three jobs neither clear the list nor read the file again.
    ASSERT_EQ(d->GetAnimationCount(), 1);
    EXPECT_EQ(d->GetCategoryIndex("walk"), 0);
}

// The sounds file: "file" and "categories" choose the entries that the following "sound" commands
// give a sound (in the category named after it, or 8); a "sound" before any filter does nothing.
TEST(DescriptorSounds, TheSoundsFileGivesEntriesTheirSoundsByClipOrCategory)
{
    SoundRig rig;
    // Declared after the rig, so it is destroyed before the loader it was given.
    ClipManagers managers(*rig.harness().loader);
    for (const char* clip : {"anims/walk.ani", "anims/idle.ani"}) ASSERT_TRUE(WriteClipFile(clip, TwoFrameClip()));
    rig.Write("sounds/step.xbw", ToneWaveFile(0.1f, 1, 22050));
    rig.Write("sounds/sigh.xbw", ToneWaveFile(0.1f, 1, 22050, 220.0f));
    // The entries are 0 walk, 1 run and 2 idle; the first two share one clip.
    rig.WriteText("anims/sounded.def",
                  "#animation\n{\nfile = anims/walk.ani\ncategories = walk|run\nfile = anims/idle.ani\ncategories = idle\n}\n");
    // The first sound has no filter before it and goes nowhere. The file filter then picks idle,
    // whatever the case of the path, and the categories filter replaces it, so the last sound goes
    // to run alone.
    rig.WriteText("anims/sounded_snd.def", "#sounds\n{\nsound = sounds/sigh.xbw\nfile = ANIMS/IDLE.ANI\n"
                                           "sound = sounds/sigh.xbw\ncategories = run\nsound = sounds/step.xbw, Step\n}\n");
    SPtrReference<asAnimationDescriptor> d = managers.descriptors->create("anims/sounded.def");
    // Asked for before the entries exist: the request is kept and the sounds are given out when
    // the animations have been read.
    EXPECT_TRUE(d->LoadAllSoundsAsync("anims/sounded_snd.def"));
    EXPECT_FALSE(d->LoadAllSoundsAsync("anims/other_snd.def")) << "sounds are asked for once";
    d->LoadAllAnimations();
    ASSERT_TRUE(rig.WaitUntil([&] { return d->state() == ResourceOwner::State::Loaded; }));
    ASSERT_EQ(d->GetAnimationCount(), 3);
    // Walk stays silent although it plays the same clip as run, because a sound belongs to the
    // entry and not to the clip.
    EXPECT_EQ(d->GetAnimationDescription(0)->sound, nullptr) << "walk";
    ASSERT_NE(d->GetAnimationDescription(1)->sound, nullptr) << "run";
    EXPECT_EQ(d->GetAnimationDescription(1)->sound->GetCategory(), 2u) << "the category \"Step\"";
    ASSERT_NE(d->GetAnimationDescription(2)->sound, nullptr) << "idle";
    EXPECT_EQ(d->GetAnimationDescription(2)->sound->GetCategory(), 8u);
    // The handle goes first, so that destroyAll finds nothing in use; a descriptor still held
    // would live on past it. Both happen while the rig, which carries the sounds, still exists.
    d.reset();
    managers.descriptors->destroyAll();
}

// ---- The managers -----------------------------------------------------------------------------

TEST_F(DescriptorTest, ClipNamesAreOneClipAndNoneAniIsNoClip)
{
    fixture.WriteClip("animations/walk.ani", TwoFrameClip());
    const SPtrReference<asAnimation> walk = clips().load("Animations/Walk.ANI", 1, false);
    ASSERT_FALSE(walk.isNull());
    // Upper case and backslashes are only other spellings of the same name, so no second clip is
    // loaded.
    EXPECT_EQ(clips().load("animations\\walk.ani", 1, false).get(), walk.get());
    // The name none.ani stands for no clip in any case of letters, and a name of 300 characters is
    // too long. Both give a null reference.
    EXPECT_TRUE(clips().load("NONE.ani", 1, false).isNull());
    EXPECT_TRUE(clips().load(std::string(300, 'a').c_str(), 1, false).isNull());
}

// Follows two ways for a clip to go: marked and then released by its last holder, or dropped with
// its level.
TEST_F(DescriptorTest, ClipsMarkedForDestructionGoThroughADestroyJobAndLevelTwoOutlivesLevelOne)
{
    fixture.WriteClip("gui/fade.ani", TwoFrameClip());
    SPtrReference<asAnimation> walk = clips().load("anims/walk.ani", 1, false);
    const SPtrReference<asAnimation> fade = clips().load("gui/fade.ani", 2, false);
    // The mark alone deletes nothing. Releasing the last handle is what queues the destroy job, so
    // the mark has to be set before the release.
    walk->SetDestroy(true);
    walk.reset();
    EXPECT_EQ(fixture.loader().getDestroyJobCount(), 1);
    ASSERT_TRUE(fixture.settle());
    fixture.meshes.materials.harness.frames(2);
    EXPECT_TRUE(clips().get("anims/walk.ani", false).isNull());
    // The returned handle is dropped at once, so only the manager keeps this clip, as something of
    // level 1 for destroyLevel to remove.
    clips().load("anims/idle.ani", 1, false);
    clips().destroyLevel(1);
    // Only fade is left, because it was loaded at level 2 and level 1 was destroyed.
    EXPECT_EQ(clips().getCount(), 1);
    EXPECT_EQ(clips().get("gui/fade.ani", false).get(), fade.get());
}

// The longest name taken has 259 characters. Creating a name again returns the same descriptor and
// clears its destroy mark, so one that is about to go can be taken back.
TEST_F(DescriptorTest, DescriptorNamesThatDoNotFitAreRefusedAndCreatingAgainTakesTheMarkAway)
{
    EXPECT_TRUE(descriptors().create(std::string(260, 'd').c_str()).isNull());
    EXPECT_FALSE(descriptors().create(std::string(259, 'd').c_str()).isNull());
    SPtrReference<asAnimationDescriptor> d = descriptors().create("Anims/Walker.DEF");
    // Names are stored in lower case with backslashes, which is why the lookups below find the
    // descriptor under either kind of slash.
    EXPECT_STREQ(d->GetFileName(), "anims\\walker.def");
    d->SetDescToDestroy(true, false);
    EXPECT_EQ(descriptors().create("anims\\walker.def").get(), d.get());
    EXPECT_FALSE(d->GetDescToDestroy());
    EXPECT_EQ(descriptors().get("anims/walker.def").get(), d.get());
}

// The name leaves the manager as soon as the last handle goes, while the object itself waits for a
// destroy job that runs within the next frames.
TEST_F(DescriptorTest, ADescriptorReleasedWhileMarkedIsDeletedByItsDestroyJob)
{
    SPtrReference<asAnimationDescriptor> d = descriptors().create("anims/gone.def");
    d->SetDescToDestroy(true, false);
    d.reset();
    EXPECT_EQ(descriptors().getCount(), 0);
    EXPECT_EQ(fixture.loader().getDestroyJobCount(), 1);
    fixture.meshes.materials.harness.frames(2);
    EXPECT_EQ(fixture.loader().getDestroyJobCount(), 0);
}

// `destroyAll` with a descriptor still held elsewhere: the holder keeps a live descriptor, which
// goes when it lets go.
TEST_F(DescriptorTest, DestroyAllOrphansADescriptorStillInUseUntilItsLastRelease)
{
    SPtrReference<asAnimationDescriptor> held =
        Read("anims/held.def", "#animation\n{\nfile = anims/walk.ani\ncategories = walk\n}\n");
    // Nobody keeps this handle, so destroyAll can delete that descriptor outright. The retired
    // count of 1 below is therefore the held one alone.
    descriptors().create("anims/other.def");
    descriptors().destroyAll();
    EXPECT_EQ(descriptors().getCount(), 0);
    EXPECT_EQ(descriptors().getRetiredCount(), 1);
    ASSERT_EQ(held->GetAnimationCount(), 1);
    EXPECT_EQ(held->GetAnimationDescription(0)->clip->state(), ResourceOwner::State::Loaded);
    // The retired descriptor no longer owns its name, so two descriptors of one name can exist
    // until the holder lets go.
    EXPECT_TRUE(descriptors().create("anims/held.def").get() != held.get()) << "a new one takes the name";
    held.reset();
    EXPECT_EQ(descriptors().getRetiredCount(), 0);
    fixture.meshes.materials.harness.frames(2);
}

// The descriptor fuzz target's corpus: the demo figure's descriptor and sounds file, and an odometer.
TEST(DescriptorFuzz, TheCorpusHoldsTheBuildersFiles)
{
    // Each seed file must match the bytes its builder makes now, so a change to the builders
    // cannot leave an outdated corpus unnoticed.
    for (const NamedInput& seed : DescriptorFuzzSeeds())
        EXPECT_EQ(SyncSeedFile("anim_desc", seed.name, seed.bytes), seed.bytes) << seed.name;
}

}  // namespace
}  // namespace tvk::test
