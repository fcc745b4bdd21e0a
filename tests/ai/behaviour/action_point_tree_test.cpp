// Action points' animation trees: reading the file (dropped animations, unlinked nodes, a wrong
// root, nesting too deep, the shared cache), the two choices (the repeat rule, weights 100 and 0,
// negative weights, health and hit-zone conditions), the tree played on a bot (the enter
// animation, the end of a tree, a reaction, a script's request), the hits a point counts, the
// script methods and their errors, and the tree's save record with its restore after a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "actors/DamageZoneType.h"
#include "actors/DamageZones.h"
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIActionPointTree.h"
#include "ai/behaviour/SpawnerFixture.h"
#include "ai/behaviour/PointUseFixture.h"
#include "ai/navigation/AIActionPointStages.h"
#include "anim/asAnimationInstance.h"
#include "script/ScriptBinding.h"
#include "support/LogCapture.h"
#include "support/SavedPart.h"
#include "support/ScriptCases.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

// Build uses this name unless it is given another. A second point that names the file shares the
// tree parsed first, so a test that needs a different tree beside the first one passes its own
// file name.
constexpr const char* kTreeFile = "ai/trees/test.xml";

// An "anim" element of the clip anims/ai/<name>.ani.
std::string TreeAnim(const std::string& name, const std::string& inner = "")
{
    // The path has to match the folder and extension the fixture writes its clips under. A name
    // with no such clip, like "missing", gives an element that is well formed but whose animation
    // cannot load. `inner` follows the resource element and carries the zone elements.
    return "<anim anim_name=\"" + name + "\"><resource path=\"anims/ai/" + name + ".ani\"/>" + inner + "</anim>";
}

// `root` is a parameter only so that a test can write a document whose outer element is wrong. The
// rest of the document stays valid, which leaves the root's name as the one reason for the
// failure.
std::string TreeDocument(const std::string& anims, const std::string& nodes, const char* root = "animation_tree")
{
    return std::string("<?xml version=\"1.0\"?><") + root + ">" + anims + "<nodes>" + nodes + "</nodes></" + root +
           ">";
}

// A character whose hit zones 0x10 and 0x11 are the heart's, 0x20 no organ.
class ZonedCharacter : public TestActor {
public:
    // Only the heart is marked as an inner zone. `skin` keeps its defaults, so zone 0x20 has
    // parameters and yet counts for no organ.
    ZonedCharacter()
    {
        heart.inner = true;
        heart.inner_zone_type = DZT_HEART;
    }
    const DamageZonesParams* GetDamageZoneParams(uint32_t zone) override
    {
        // Two zone numbers share one set of parameters, which lets a test check that hits are
        // gathered by organ type and not by zone number. Any zone other than these three has no
        // parameters.
        if (zone == 0x10 || zone == 0x11) return &heart;
        return zone == 0x20 ? &skin : nullptr;
    }
    DamageZonesParams heart;
    DamageZonesParams skin;
};

// Fixture with one bot in a rig and one action point placed in its world. Tests write a tree as
// text, have Build parse it through the bot's controller, then either ask the nodes for choices
// directly or let the bot use the point and step the rig. Points that tests declare themselves are
// destroyed before the fixture's destructor releases the shared data.
class ActionPointTreeTest : public ::testing::Test {
protected:
    ActionPointTreeTest()
    {
        // The clips must exist before a tree is parsed, because an animation whose clip cannot be
        // loaded is dropped together with the nodes that use it.
        for (const char* clip : {"left", "right", "flinch", "limp"}) rig.anim.WriteClip(std::string("anims/ai/") + clip + ".ani", AIClip(31));
        point.setActions(1);
        PlacePoint(point, 1.0f, 1.0f, 0.0f);
    }
    ~ActionPointTreeTest() override
    {
        // Parsed trees are cached for all points together and outlast a single point. Without the
        // release, the next test that builds kTreeFile with other text would be handed this test's
        // tree.
        AIActionPoint::ReleaseXmlAll();
        AIActionPointStages::Destroy();
    }

    // The point with the tree file of that text, read through the bot's controller.
    void Build(AIActionPoint& target, const std::string& text, const char* file = kTreeFile)
    {
        // The order matters: the file must be written and the point must know its name before the
        // parse. The text counts only if the name is not cached yet; otherwise the point gets the
        // tree that was parsed earlier.
        rig.anim.WriteText(file, text);
        target.SetAnimXMLFileName(file);
        target.ParseXMLAnims(&rig.AI());
        rig.anim.settle();
    }
    // at() throws when the child is not there, so a tree with too few nodes fails the test instead
    // of reading past the end.
    AITreeNode* Child(AITreeNode* node, size_t i) { return node->GetChildren().at(i); }
    // Draws the next child `count` times and lists the names, with "-" where nothing could be
    // chosen. A node remembers its last choice for the repeat rule, so the result depends on the
    // order of the draws and on any made before.
    std::vector<std::string> Draws(AITreeNode* node, int count)
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            AITreeNode* chosen = node->ChooseChild();
            names.push_back(chosen ? chosen->GetName() : "-");
        }
        return names;
    }

    // Declared before the point, so that the point is destroyed first, while the bot and its world
    // still exist.
    PointUseRig rig;
    UsePoint<AIActionPoint> point;
};

TEST_F(ActionPointTreeTest, AnimationsThatCannotLoadAreDroppedAndTheirNodesLeftOut)
{
    // Five anim elements, of which only "left" is complete: "bare" has no resource, "pathless" has
    // a resource without a path, "missing" names a clip that was not written, and the last has a
    // good path but no anim_name. Nodes b and c refer to dropped animations, so of the three nodes
    // only a is linked under the root.
    Build(point, TreeDocument(TreeAnim("left", "<hit_inner_zone name=\"heart\" count=\"2\"/><show_inner_zone name=\"lungs\" "
                                   "adrenalin=\"true\"/><hide_inner_zone name=\"eye\"/><hide_inner_zone/>") +
                          "<anim anim_name=\"bare\"/>"
                          "<anim anim_name=\"pathless\"><resource/></anim>" +
                          TreeAnim("missing") + "<!-- a comment --><anim><resource path=\"anims/ai/right.ani\"/></anim>",
                      "<node name=\"a\" anim_name=\"left\"/><node name=\"b\" anim_name=\"missing\"/>"
                      "<node name=\"c\" anim_name=\"bare\"/>"));
    ASSERT_EQ(point.GetTreeAnimationCount(), 1);
    AITreeAnimation* left = point.GetTreeAnimation("left");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(point.GetTreeAnimation("LEFT"), nullptr) << "animations are found by their exact name";
    EXPECT_GT(left->GetAnimationIndex(), 0);
    ASSERT_EQ(left->GetHitZones().size(), 1u);
    EXPECT_EQ(left->GetHitZones()[0].type, DZT_HEART);
    EXPECT_EQ(left->GetHitZones()[0].count, 2);
    ASSERT_EQ(left->GetZonesToShow().size(), 1u);
    EXPECT_EQ(left->GetZonesToShow()[0].type, DZT_LUNGS);
    EXPECT_TRUE(left->GetZonesToShow()[0].adrenalin);
    ASSERT_EQ(left->GetZonesToHide().size(), 1u) << "a zone without name is skipped";
    EXPECT_FALSE(left->GetZonesToHide()[0].adrenalin);

    ASSERT_NE(point.GetRootNode(), nullptr);
    EXPECT_EQ(point.GetCurrentNode(), point.GetRootNode());
    ASSERT_EQ(point.GetRootNode()->GetChildren().size(), 1u);
    EXPECT_EQ(Child(point.GetRootNode(), 0)->GetName(), "a");
}

TEST_F(ActionPointTreeTest, AWrongRootOrAMissingFileLeavesNoTreeAndIsTriedAgain)
{
    LogCapture log;
    // The extra letter in "animation_trees" is the only thing wrong here. The failed document must
    // not enter the cache, or the second point below, which uses the same file name, would not get
    // the corrected text.
    Build(point, TreeDocument(TreeAnim("left"), "<node anim_name=\"left\"/>", "animation_trees"));
    EXPECT_EQ(point.GetRootNode(), nullptr);
    EXPECT_EQ(point.GetTreeAnimationCount(), 0);
    EXPECT_TRUE(log.contains("AIActionPoint xml load failed: \"ai/trees/test.xml\""));
    EXPECT_EQ(AIActionPoint::GetXmlCacheCount(), 0);

    // The next point that names the file reads it again.
    UsePoint<AIActionPoint> second;
    Build(second, TreeDocument(TreeAnim("left"), "<node anim_name=\"left\"/>"));
    EXPECT_NE(second.GetRootNode(), nullptr);
    EXPECT_EQ(AIActionPoint::GetXmlCacheCount(), 1);
    // A third point shares the parsed file, even named another way.
    UsePoint<AIActionPoint> third;
    // Only the name is set, without Build, so no new file is written. The name differs from
    // kTreeFile in its case and its slashes, yet the cache still holds one entry after the parse.
    third.SetAnimXMLFileName("AI\\Trees\\TEST.xml");
    third.ParseXMLAnims(&rig.AI());
    EXPECT_NE(third.GetRootNode(), nullptr);
    EXPECT_EQ(AIActionPoint::GetXmlCacheCount(), 1);
    AIActionPoint::ReleaseXmlAll();
    EXPECT_EQ(AIActionPoint::GetXmlCacheCount(), 0);

    // No controller, or the editor's empty choice: no tree.
    third.ParseXMLAnims(nullptr);
    // This point had a tree before, so a parse that cannot go ahead leaves it with none instead of
    // with the old one.
    EXPECT_EQ(third.GetRootNode(), nullptr);
    third.SetAnimXMLFileName("*.xml");
    third.ParseXMLAnims(&rig.AI());
    EXPECT_EQ(third.GetRootNode(), nullptr);
}

// The cache compares names up to 255 characters: a file named that long is read and shared, a
// longer name is refused even where its file exists.
TEST_F(ActionPointTreeTest, TreeFileNamesLongerThanTheCacheComparesAreRefused)
{
    // The lengths add up as 9 for "ai/trees/", then 101 for each folder with its slash, which
    // makes 211. With 40 letters and ".xml" the whole is 255 characters, and with 41 letters it is
    // 256, one too many.
    const std::string folders = "ai/trees/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/";
    const std::string longest = folders + std::string(40, 'c') + ".xml";
    const std::string longer = folders + std::string(41, 'c') + ".xml";
    ASSERT_EQ(longest.size(), 255u);
    const std::string tree = TreeDocument(TreeAnim("left"), "<node anim_name=\"left\"/>");
    Build(point, tree, longest.c_str());
    EXPECT_NE(point.GetRootNode(), nullptr);
    UsePoint<AIActionPoint> same;
    Build(same, tree, longest.c_str());
    EXPECT_NE(same.GetRootNode(), nullptr);
    EXPECT_EQ(AIActionPoint::GetXmlCacheCount(), 1);

    LogCapture log;
    UsePoint<AIActionPoint> refused;
    // The tree text is the one that loaded above and Build does write the file, so the length of
    // the name is the only difference. The cache count staying at 1 shows that the refused name
    // leaves no entry.
    Build(refused, tree, longer.c_str());
    EXPECT_EQ(refused.GetRootNode(), nullptr);
    EXPECT_EQ(AIActionPoint::GetXmlCacheCount(), 1);
    EXPECT_TRUE(log.contains("AIActionPoint xml name longer than 255 characters refused"));
}

// "node" elements nested `levels` deep under "nodes".
std::string NestedNodes(int levels)
{
    std::string text;
    // All the opening tags come first and then as many closing tags, so each node is the single
    // child of the one before it.
    for (int i = 0; i < levels; ++i) text += "<node anim_name=\"left\">";
    for (int i = 0; i < levels; ++i) text += "</node>";
    return text;
}

TEST_F(ActionPointTreeTest, NodesNestedPastThirtyTwoLevelsFailTheTree)
{
    // The limit itself is still allowed. The 32 nested nodes and the root make 33, hence the + 1
    // in the count.
    Build(point, TreeDocument(TreeAnim("left"), NestedNodes(AITreeNode::kMaxDepth)));
    ASSERT_NE(point.GetRootNode(), nullptr);
    EXPECT_EQ(point.GetTreeNodeCount(), AITreeNode::kMaxDepth + 1);

    LogCapture log;
    UsePoint<AIActionPoint> deep;
    // One level more fails the whole tree and not just the deepest node: root, current node and
    // count are all empty. The separate file name keeps the point from sharing the tree that was
    // cached above.
    Build(deep, TreeDocument(TreeAnim("left"), NestedNodes(AITreeNode::kMaxDepth + 1)), "ai/trees/deep.xml");
    EXPECT_EQ(deep.GetRootNode(), nullptr);
    EXPECT_EQ(deep.GetCurrentNode(), nullptr);
    EXPECT_EQ(deep.GetTreeNodeCount(), 0);
    EXPECT_TRUE(log.contains("nested deeper than 32 levels"));
}

TEST_F(ActionPointTreeTest, WeightsOfOneHundredAndZeroAlternateAndASingleChildRepeats)
{
    Build(point, TreeDocument(TreeAnim("left") + TreeAnim("right"),
                      "<node name=\"L\" anim_name=\"left\" probability=\"100\"><node name=\"only\" "
                      "anim_name=\"right\"/></node><node name=\"R\" anim_name=\"right\" probability=\"0\"/>"));
    AITreeNode* root = point.GetRootNode();
    // The first draw can only give L, which holds all of the weight. The repeat rule then bars L,
    // and R is taken although its weight is 0, after which R is barred in turn. A child without
    // siblings is exempt from the rule, as the next check shows.
    EXPECT_EQ(Draws(root, 6), (std::vector<std::string>{"L", "R", "L", "R", "L", "R"}));
    EXPECT_EQ(Draws(Child(root, 0), 3), (std::vector<std::string>{"only", "only", "only"}));
    EXPECT_EQ(Child(root, 1)->ChooseChild(), nullptr) << "no children";
}

TEST_F(ActionPointTreeTest, ANegativeWeightCountsAsNothingAndWeightsAddUpPast32Bits)
{
    // If the negative weight were added as it stands, the sum would be -100 + 100 = 0 and P would
    // have no advantage. Counted as nothing, it leaves P with 100 of 100 for the first draw.
    Build(point, TreeDocument(TreeAnim("left") + TreeAnim("right"),
                      "<node name=\"N\" anim_name=\"left\" probability=\"-100\"/>"
                      "<node name=\"P\" anim_name=\"right\" probability=\"100\"/>"));
    // As with weights 0 and 100: the positive one, then the repeat rule passes to the other.
    EXPECT_EQ(Draws(point.GetRootNode(), 4), (std::vector<std::string>{"P", "N", "P", "N"}));

    // Weights that add up past 32 bits: the 31-bit draw lands beyond the first child's weight of 1
    // (a sum that wrapped round would leave only the first child drawable).
    UsePoint<AIActionPoint> heavy;
    // The sum is 1 + 2147483647 + 2147483647 = 4294967295, more than a signed 32-bit integer can
    // hold. A 31-bit draw is at most 2147483647, which falls within B's share and cannot reach C.
    // Only one draw is checked, because the repeat rule would bar B from the second.
    Build(heavy, TreeDocument(TreeAnim("left") + TreeAnim("right"),
                              "<node name=\"A\" anim_name=\"left\" probability=\"1\"/>"
                              "<node name=\"B\" anim_name=\"right\" probability=\"2147483647\"/>"
                              "<node name=\"C\" anim_name=\"right\" probability=\"2147483647\"/>"),
          "ai/trees/heavy.xml");
    EXPECT_EQ(Draws(heavy.GetRootNode(), 1), (std::vector<std::string>{"B"}));
}

TEST_F(ActionPointTreeTest, ReactionsNeedTheirConditionAndPlainChoicesSkipThem)
{
    // Each child but "idle" has one condition of its own. The condition of "heart" comes from its
    // animation's hit_inner_zone element, the others from attributes of the node. Plain draws pass
    // over those four, so "idle" is the only candidate and may repeat.
    Build(point, TreeDocument(TreeAnim("left") + TreeAnim("flinch", "<hit_inner_zone name=\"heart\" count=\"2\"/>") + TreeAnim("limp"),
                      "<node name=\"idle\" anim_name=\"left\"/>"
                      "<node name=\"weak\" anim_name=\"limp\" health_percent=\"25\"/>"
                      "<node name=\"heart\" anim_name=\"flinch\"/>"
                      "<node name=\"hurt\" anim_name=\"left\" received_damage=\"10\"/>"
                      "<node name=\"spotted\" anim_name=\"left\" player_hit_count=\"2\"/>"));
    AITreeNode* root = point.GetRootNode();
    EXPECT_EQ(Draws(root, 3), (std::vector<std::string>{"idle", "idle", "idle"}));
    EXPECT_FLOAT_EQ(Child(root, 1)->GetHealthFraction(), 0.25f);

    // One call of ChooseReactionChild with the node it should return, where "-" stands for none. A
    // health of -1 keeps the health condition out of play: although it is below 0.25, it does not
    // select "weak".
    struct Case {
        float damage;
        AITreeZoneHits hits;
        float health;
        int32_t player_hits;
        const char* expected;
    };
    // The rows sit on both sides of each limit. Health matches at the limit or below (0.25 does,
    // 0.26 does not), and zone hits and player hits match once they reach their count. Damage has
    // to exceed its limit, so 10.0 selects nothing and 10.5 selects "hurt". Hits on another organ
    // do not count towards the heart's two.
    const Case cases[] = {
        {0.0f, {}, 0.25f, 0, "weak"},
        {0.0f, {}, 0.26f, 0, "-"},
        {0.0f, {}, -1.0f, 0, "-"},
        {0.0f, {{DZT_HEART, 1}}, -1.0f, 0, "-"},
        {0.0f, {{DZT_LUNGS, 2}}, -1.0f, 0, "-"},
        {0.0f, {{DZT_HEART, 2}}, -1.0f, 0, "heart"},
        {10.0f, {}, -1.0f, 0, "-"},
        {10.5f, {}, -1.0f, 0, "hurt"},
        {0.0f, {}, -1.0f, 1, "-"},
        {0.0f, {}, -1.0f, 2, "spotted"},
    };
    for (const Case& c : cases) {
        AITreeNode* chosen = root->ChooseReactionChild(c.damage, c.hits, c.health, c.player_hits);
        EXPECT_EQ(chosen ? chosen->GetName() : "-", c.expected) << c.damage << " " << c.health << " " << c.player_hits;
    }
    // Nodes are enabled and disabled by name without regard to case. A health of 0.1 would select
    // "weak" if it were still enabled.
    point.EnableNode("WEAK", false);
    EXPECT_EQ(root->ChooseReactionChild(0.0f, {}, 0.1f, 0), nullptr) << "a disabled node is never chosen";
}

TEST_F(ActionPointTreeTest, TheDemoTreeLooksLeftThenRightAndFlinchesAtDamage)
{
    // The demo tree is read from the source folder and compared byte for byte with the committed
    // fuzz seed, so an edit to look_around.xml has to be copied to the seed as well.
    const std::vector<uint8_t> bytes = ReadWholeFile(SourceDir() / "data/ai/trees/look_around.xml");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(CommittedSeed("action_point_tree", "look_around.xml"), bytes) << "the fuzz seed is the demo tree";
    // These three clips are the ones the demo tree plays. Without them its animations would be
    // dropped and the count of 3 below would fail.
    for (const char* clip : {"anim/actors/idle.ani", "anim/actors/salute.ani", "anim/actors/hit_legs.ani"})
        rig.anim.WriteClip(clip, AIClip(31));
    Build(point, std::string(bytes.begin(), bytes.end()), "ai/trees/look_around.xml");
    ASSERT_EQ(point.GetTreeAnimationCount(), 3);
    AITreeNode* root = point.GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Draws(root, 4), (std::vector<std::string>{"left", "right", "left", "right"}));
    for (AITreeNode* look : root->GetChildren()) {
        EXPECT_EQ(look->ChooseChild(), nullptr) << "nothing follows a look but a reaction";
        // Damage of 10 starts nothing and 15 starts the flinch, so the demo tree's limit must stay
        // within that range for these checks to hold.
        EXPECT_EQ(look->ChooseReactionChild(10.0f, {}, -1.0f, 0), nullptr);
        AITreeNode* flinch = look->ChooseReactionChild(15.0f, {}, -1.0f, 0);
        ASSERT_NE(flinch, nullptr);
        EXPECT_EQ(flinch->GetAnimation()->GetName(), "flinch");
        EXPECT_TRUE(flinch->GetStartImmediately());
    }
}

TEST_F(ActionPointTreeTest, APointCountsDamageAndInnerZoneHitsOfItsUser)
{
    ZonedCharacter character;
    const VECTOR3 at(0.0f, 0.0f, 0.0f);
    // The damage adds up to 5 + 2 + 1 + 4 = 12, whichever zone was hit and even with no actor
    // given. Zones 0x10 and 0x11 both resolve to the heart and so become one entry with a count of
    // 2.
    point.PointHitActor(&character, 5.0f, at, nullptr, 0x10);
    point.PointHitActor(&character, 2.0f, at, nullptr, 0x20);
    point.PointHitActor(&character, 1.0f, at, nullptr, 0x11);
    point.PointHitActor(nullptr, 4.0f, at, nullptr, 0);
    EXPECT_FLOAT_EQ(point.GetReceivedDamage(), 12.0f);
    ASSERT_EQ(point.GetZoneHits().size(), 1u) << "a zone that is no organ adds only damage";
    EXPECT_EQ(point.GetZoneHits()[0].type, DZT_HEART);
    EXPECT_EQ(point.GetZoneHits()[0].count, 2);
}

TEST_F(ActionPointTreeTest, ASpawnedBotPlaysTheTreeToItsEnd)
{
    Build(point, TreeDocument(TreeAnim("left") + TreeAnim("right"),
                      "<node name=\"L\" anim_name=\"left\" animation_offset=\"0.5\"><node name=\"R\" "
                      "anim_name=\"right\"/></node>"));
    point.InitializeFromAI(&rig.bot);
    rig.anim.settle();
    point.Spawn(&rig.bot);
    EXPECT_STREQ(point.GetActiveTreeAnimationName(), "left") << "the enter animation is the root's child";
    EXPECT_TRUE(rig.AI().IsPlayingSpecial());
    // The node's animation_offset of 0.5 is a start time in seconds, so the clip is already half a
    // second in when it begins.
    EXPECT_NEAR(rig.PlayingTime(), 0.5f, 0.05f);
    EXPECT_FALSE(point.IsFinished());

    // Only changes of the active name are recorded. "---" is the name reported when no tree
    // animation is active, and the limit of 90 steps stops the loop if the tree fails to end.
    std::vector<std::string> played;
    for (int i = 0; i < 90 && !point.IsFinished(); ++i) {
        rig.Step(point);
        const std::string name = point.GetActiveTreeAnimationName();
        if (played.empty() || played.back() != name) played.push_back(name);
    }
    EXPECT_EQ(played, (std::vector<std::string>{"left", "right", "---"}));
    EXPECT_TRUE(point.IsFinished());
    // Two animations play, but one start event is expected against two finish events: the enter
    // animation chosen at the spawn does not raise a start as well.
    EXPECT_EQ(std::count(point.events.begin(), point.events.end(), "OnTreeAnimationStart"), 1);
    EXPECT_EQ(std::count(point.events.begin(), point.events.end(), "OnTreeAnimationFinish"), 2);
    point.ResetBot();
}

// A bot that walks in plays the tree once it stands on the point: its first animation is not
// started on the way, where the end of the walk (which puts the character into the point's stage)
// would cut it short. The second walk in finds the tree's node time run out by the first use.
TEST_F(ActionPointTreeTest, ABotWalkingInPlaysTheTreesFirstAnimationOnThePoint)
{
    // Weights of 100 and 0 make the two looks alternate. The loop below tells one look from the
    // next only by its name, so two equal looks in a row would be counted as one long look.
    Build(point, TreeDocument(TreeAnim("left") + TreeAnim("right"),
                      "<node name=\"L\" anim_name=\"left\" probability=\"100\"/>"
                      "<node name=\"R\" anim_name=\"right\" probability=\"0\"/>"));
    // Walked in, without an enter transition; looping, so the tree goes on after a look.
    point.setUseEnter(false);
    point.setLoop(true);
    point.InitializeFromAI(&rig.bot);
    rig.anim.settle();
    for (int walk = 0; walk < 2; ++walk) {
        SCOPED_TRACE(walk);
        rig.Place(-1.0f, 1.0f, 0.0f);
        point.Enter(&rig.bot, nullptr, MDT_FORWARD);
        // The looks played on the point, each with the steps it lasted.
        std::vector<std::pair<std::string, int>> looks;
        // The loop ends as soon as a second look appears, so only the first look's step count
        // covers its whole length. Which of the two comes first is not checked.
        for (int i = 0; i < 150 && looks.size() < 2; ++i) {
            rig.Step(point);
            const std::string name = point.GetActiveTreeAnimationName();
            if (!point.IsInPosition()) {
                EXPECT_EQ(name, "---") << "nothing of the tree on the way";
                continue;
            }
            if (name == "---") continue;
            if (looks.empty() || looks.back().first != name) looks.push_back({name, 0});
            ++looks.back().second;
        }
        ASSERT_EQ(looks.size(), 2u);
        EXPECT_GE(looks[0].second * PointUseRig::kStep, 0.8f) << "the first look plays through: " << looks[0].first;
        point.ResetBot();
        // The bot finishes the look it was in before it walks in again.
        for (int i = 0; i < 90 && rig.AI().IsPlayingSpecial(); ++i) rig.Step(point);
    }
}

TEST_F(ActionPointTreeTest, DamageStartsAnImmediateReactionAndARequestInterrupts)
{
    // R is disabled so that the looping tree has only L to choose at the top level, which makes
    // the first animation certain.
    Build(point, TreeDocument(TreeAnim("left") + TreeAnim("flinch") + TreeAnim("right"),
                      "<node name=\"L\" anim_name=\"left\"><node name=\"F\" anim_name=\"flinch\" "
                      "received_damage=\"10\" start_immediately=\"true\"/></node>"
                      "<node name=\"R\" anim_name=\"right\" enabled=\"false\"/>"));
    point.setLoop(true);
    point.InitializeFromAI(&rig.bot);
    point.Spawn(&rig.bot);
    rig.Step(point);
    ASSERT_STREQ(point.GetActiveTreeAnimationName(), "left");
    // 15 is above the node's limit of 10, and start_immediately lets the reaction cut into the
    // running look at the next step instead of waiting for its end.
    point.PointHitActor(nullptr, 15.0f, VECTOR3(0.0f, 0.0f, 0.0f), nullptr, 0);
    rig.Step(point);
    EXPECT_STREQ(point.GetActiveTreeAnimationName(), "flinch") << "before the look has ended";
    EXPECT_FLOAT_EQ(point.GetReceivedDamage(), 0.0f) << "cleared for the new node";

    // L is not a child of the node now playing, so this shows that a request can jump to any place
    // in the tree. It is used up when it plays, which is why none is left afterwards.
    point.RequestTreeNode(point.FindTreeNode("l"));
    rig.Step(point);
    EXPECT_STREQ(point.GetActiveTreeAnimationName(), "left") << "a request plays at the next update";
    EXPECT_EQ(point.GetRequestedNode(), nullptr);
    point.ResetBot();
}

TEST_F(ActionPointTreeTest, ScriptsSwitchAndRequestNodesAndNameWhatIsWrong)
{
    Build(point, TreeDocument(TreeAnim("left") + TreeAnim("right"),
                      "<node name=\"Look\" anim_name=\"left\"/><node name=\"Turn\" anim_name=\"right\"/>"));
    ScriptTestState state;
    ScriptBinding<AIActionPoint>::Push(state.L(), &point, false);
    lua_setglobal(state.L(), "point");
    // The cases run in order on the same point and build on each other: "turn" is disabled in one,
    // and the next must enable all nodes before the same request succeeds. The messages start with
    // shorter names than the script methods, such as "EnableAnimation" for EnableTreeAnimation,
    // and scripts that match on the text depend on that.
    static const ScriptCase kCases[] = {
        {"return point:GetActiveTreeAnimationName()", true, "---"},
        {"point:EnableTreeAnimation()", false, "EnableAnimation: Wrong parameters! Expected string param!"},
        {"point:DisableTreeAnimation({})", false, "DisableAnimation: Wrong parameters! Expected string param!"},
        {"point:EnableTreeNode(true)", false, "EnableNode: Wrong parameters! Expected string param!"},
        {"point:DisableTreeNode()", false, "DisableNode: Wrong parameters! Expected string param!"},
        {"point:PlayTreeNode()", false, "PlayTreeNode: Wrong parameters! Expected string param!"},
        {"point:PlayTreeNode('nowhere')", false, "PlayTreeNode: Node not found."},
        {"point:DisableTreeNode('turn') point:PlayTreeNode('TURN')", false,
         "PlayTreeNode: Node is disabled, cannot play animation."},
        {"point:EnableAllTreeNodes() point:PlayTreeNode('TURN')", true, ""},
        {"point:DisableTreeAnimation('LEFT') point:DisableAllTreeAnimations() point:EnableAllTreeAnimations()", true,
         ""},
    };
    ExpectScriptCases(state, kCases);
    // The request made by the earlier case is still waiting, because the point has not been
    // updated since.
    EXPECT_EQ(point.GetRequestedNode(), point.FindTreeNode("turn"));
    // Disabling an animation switches off the nodes that play it, here "look", and leaves "turn"
    // alone. Scripts may write the animation's name in any case, unlike GetTreeAnimation, which
    // wants it exact.
    static const ScriptCase kByAnimation[] = {{"point:DisableTreeAnimation('LEFT')", true, ""}};
    ExpectScriptCases(state, kByAnimation);
    EXPECT_FALSE(point.FindTreeNode("look")->IsEnabled());
    EXPECT_TRUE(point.FindTreeNode("turn")->IsEnabled());
}

TEST_F(ActionPointTreeTest, TheTreeRecordLoadsBackByteForByteAndFailsWhenCut)
{
    Build(point, TreeDocument(TreeAnim("left") + TreeAnim("right"),
                      "<node name=\"L\" anim_name=\"left\"><node name=\"R\" anim_name=\"right\"/></node>"
                      "<node name=\"X\" anim_name=\"right\"/>"));
    AITreeNode* root = point.GetRootNode();
    point.EnableNode("x", false);
    bool ok = false;
    const SavedPart saved =
        SavePart([&](scStream& s) { return root->SaveState(s, point.FindTreeNode("r")); }, &ok);
    ASSERT_TRUE(ok);

    UsePoint<AIActionPoint> other;
    // The record holds the state of the nodes and not the tree itself, so the second point must
    // have parsed the same tree before it can load. The file written by Build is used again.
    other.SetAnimXMLFileName(kTreeFile);
    other.ParseXMLAnims(&rig.AI());
    AITreeNode* current = nullptr;
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return other.GetRootNode()->LoadState(s, &current); }));
    EXPECT_EQ(current, other.FindTreeNode("R"));
    EXPECT_FALSE(other.FindTreeNode("X")->IsEnabled());
    EXPECT_EQ(SavePart([&](scStream& s) { return other.GetRootNode()->SaveState(s, current); }).flags, saved.flags);

    // Four nodes, two flags each: any fewer fails.
    for (uint32_t flags = 0; flags < 8; ++flags) {
        SavedPart cut = saved;
        cut.flag_count = flags;
        // Rounds up to whole bytes: no flags need no byte, and 1 to 7 flags need one. The count is
        // lowered too, since the byte alone would still hold all eight flags.
        cut.flags.resize((flags + 7) / 8);
        AITreeNode* ignored = nullptr;
        EXPECT_FALSE(LoadPart(cut, [&](scStream& s) { return other.GetRootNode()->LoadState(s, &ignored); }))
            << flags;
    }
}

TEST_F(ActionPointTreeTest, AfterALoadTheThirdUpdatePlaysTheSavedNodeFromTheSavedTime)
{
    const std::string text = TreeDocument(TreeAnim("left") + TreeAnim("right"),
                                  "<node name=\"L\" anim_name=\"left\"><node name=\"R\" anim_name=\"right\"/></node>");
    Build(point, text);
    point.SetID(50);
    point.InitializeFromAI(&rig.bot);
    point.Spawn(&rig.bot);
    for (int i = 0; i < 40 && std::string(point.GetActiveTreeAnimationName()) != "right"; ++i) rig.Step(point);
    ASSERT_STREQ(point.GetActiveTreeAnimationName(), "right");
    // Plays on well into the clip, so that a restore from the saved time can be told from one that
    // starts the clip again at 0.
    for (int i = 0; i < 12; ++i) rig.Step(point);
    const float time = rig.PlayingTime();
    ASSERT_GT(time, 0.2f);
    // Puts the bot at a position and heading of its own just before the save. It is moved to zero
    // after the load, so the values checked at the end can only come from the record.
    rig.Place(1.5f, 1.25f, 0.5f);
    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return point.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    // The committed seed must equal the record this test produces, so a change to the save format
    // or to the steps above shows up here too.
    EXPECT_EQ(SyncSeedFile("action_point_state", "tree_in_use.bin", EncodeSavedPart(saved)), EncodeSavedPart(saved));
    point.ResetBot();

    UsePoint<AIActionPoint> loaded;
    loaded.SetID(50);
    Build(loaded, text);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_EQ(loaded.GetBot(), &rig.bot);
    // The current node is known right after the load, but its animation does not start until the
    // countdown has run out: 1 is left after two updates and 0 after the third.
    EXPECT_EQ(loaded.GetCurrentNode(), loaded.FindTreeNode("R"));
    rig.Place(0.0f, 0.0f, 0.0f);
    loaded.AdvanceTime(PointUseRig::kStep);
    loaded.AdvanceTime(PointUseRig::kStep);
    EXPECT_EQ(loaded.GetRestoreCountdown(), 1) << "not before the third update";
    loaded.AdvanceTime(PointUseRig::kStep);
    EXPECT_EQ(loaded.GetRestoreCountdown(), 0);
    EXPECT_STREQ(loaded.GetActiveTreeAnimationName(), "right");
    EXPECT_NEAR(rig.PlayingTime(), time, 0.01f);
    EXPECT_NEAR(rig.AI().GetPosition().x, 1.5f, 0.01f);
    EXPECT_NEAR(rig.AI().GetYaw(), 0.5f, 0.01f);

    // Tries each length short of the full data while the flags stay whole, so a cut at any byte
    // has to be noticed by the load. Every attempt gets a fresh point, so nothing is carried over
    // from the one before.
    for (size_t size = 0; size < saved.data.size(); ++size) {
        UsePoint<AIActionPoint> cut;
        cut.SetID(50);
        cut.SetAnimXMLFileName(kTreeFile);
        cut.ParseXMLAnims(&rig.AI());
        const std::vector<uint8_t> data(saved.data.begin(), saved.data.begin() + long(size));
        EXPECT_FALSE(LoadPart(saved, data, [&](scStream& s) { return cut.LoadState(s); })) << size;
    }
    loaded.ResetBot();
}

// The manager's start hands every placed action, animation and cover point its first bot (the
// action point reads its tree through that bot's character).
class RecordingPoint : public AIActionPoint {
public:
    // Records the call without passing it on to the base class, so no tree is read and the list
    // shows exactly which bots were handed over and how often.
    void InitializeFromAI(AIBot* bot) override { bots.push_back(bot); }
    std::vector<AIBot*> bots;
};

TEST(AIManagerPoints, TheManagersStartGivesEachPlacedPointItsFirstBot)
{
    SpawnerRig rig;
    rig.AddPlayer(1, VECTOR3(0.0f, 0.0f, 0.0f));
    rig.AddSoldiers(2);
    for (BotCharacter* soldier : rig.soldiers) soldier->SetAIXMLTemplate(0);
    auto* point = new RecordingPoint();
    point->SetID(40);
    rig.world.AddObjectToWorld(point, true);
    // The soldiers and the point must be in the world before this call, because the start is what
    // hands out the bots. Of the two soldiers' bots, the point gets only the first, and only once.
    rig.rig.ai.Initialize();
    ASSERT_TRUE(rig.rig.ai.IsRunning());
    ASSERT_EQ(point->bots.size(), 1u);
    EXPECT_EQ(point->bots[0], rig.rig.ai.GetBot(0));
}

TEST(AIManagerPoints, HitsOnABotsCharacterReachItsActionPoint)
{
    BotWorld rig;
    AIBot& bot = rig.AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));
    AIActionPoint point;
    bot.SetBaseActionPoint(&point);
    const VECTOR3 at(0.0f, 0.0f, 0.0f);
    // Both kinds of hit arrive at the point through the bot that owns the character, and their
    // damage adds up to 5 + 2 = 7.
    rig.rig.ai.PointHitActor(bot.GetActor(), 5.0f, at, nullptr, 0x1234);
    rig.rig.ai.VolumetricHitActor(bot.GetActor(), 2.0f, at, nullptr);
    EXPECT_FLOAT_EQ(point.GetReceivedDamage(), 7.0f);
    // The point is declared after the rig and so is destroyed before it. The bot has to let go of
    // it first, or it would be left with a pointer to a dead object.
    bot.SetBaseActionPoint(nullptr);
}

}  // namespace
}  // namespace tvk::test
