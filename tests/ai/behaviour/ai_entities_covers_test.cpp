// The AI entities' covers and action points: the grid and its order, the useful covers, the cover
// searches and their filters, the influence map and its stamp, the best attacking point and the
// escape points tried in their interleaved order.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ai/behaviour/CoverFixture.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

// Copies the list into a vector so that EXPECT_EQ compares the indices together with their order
// and prints both lists when they differ.
std::vector<int> Listed(const AIEntitiesFunctions::CoverList& list) { return {list.begin(), list.end()}; }

// Catches console output for one test. It installs itself as the game flow seam and its destructor
// installs null, so two of them must not overlap: the end of one would also take away the other.
// Each text is copied into lines, so the caller's buffer may go after the call.
class ConsoleLog : public GameFlowSeam {
public:
    ConsoleLog() { GameFlowSeam::Install(this); }
    ~ConsoleLog() override { GameFlowSeam::Install(nullptr); }
    void ConsolePrint(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

TEST(AIEntitiesCovers, TheGridSpansTheCoversInEightMetreCellsAndIsVisitedRowByRow)
{
    // The first filing has no covers. The width must be 0, and both searches must come back
    // empty-handed (an untouched list, and -1) instead of working out a cell of a grid that does
    // not exist.
    CoverWorld w;
    w.File();
    AIEntitiesFunctions& e = w.Entities();
    EXPECT_EQ(e.GetGridWidth(), 0) << "no covers, no grid";
    AIEntitiesFunctions::CoverList found;
    e.CoverFindInRadius(-1, VECTOR3(0.0f), 100.0f, &found, false);
    EXPECT_TRUE(found.IsEmpty());
    EXPECT_EQ(e.CoverFindAnyNearest(VECTOR3(0.0f), 100.0f), -1);

    // In list order: a (cell 2, 0), b (cell 0, 2), c (cell 0, 0).
    FrontCover* a = w.AddCover(VECTOR3(17.0f, 0.0f, 3.0f));
    FrontCover* b = w.AddCover(VECTOR3(0.0f, 0.0f, 20.0f));
    FrontCover* c = w.AddCover(VECTOR3(1.0f, 0.0f, 1.0f));
    w.File();
    ASSERT_EQ(e.GetCoversCount(), 3);
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_EQ(b->GetIndex(), 1);
    EXPECT_EQ(c->GetIndex(), 2);
    // The origin is the smallest x and z over all covers, here taken from two different ones: x 0
    // from b and z 1 from c. Cells follow from it: a lies at (17 - 0) / 8 = 2.1, column 2, and b
    // at (20 - 1) / 8 = 2.4, row 2, so three columns and three rows are needed.
    EXPECT_EQ(e.GetGridOrigin().x, 0.0f);
    EXPECT_EQ(e.GetGridOrigin().z, 1.0f);
    EXPECT_EQ(e.GetGridWidth(), 3);
    EXPECT_EQ(e.GetGridDepth(), 3);

    // All three covers are in reach, with squared distances of 106 for a, 208 for b and 98 for c
    // against 900. The visit starts at row 0, column 0, where c lies, and the first cover within
    // the radius ends the search.
    EXPECT_EQ(e.CoverFindAnyNearest(VECTOR3(8.0f, 0.0f, 8.0f), 30.0f), 2) << "the first in grid order";
    // Cover a is exactly 0.5 m away, so the radius includes its edge.
    EXPECT_EQ(e.CoverFindAnyNearest(VECTOR3(17.0f, 0.0f, 3.5f), 0.5f), 0);
    EXPECT_EQ(e.CoverFindAnyNearest(VECTOR3(17.0f, 2.0f, 3.0f), 1.0f), -1) << "the radius is three-dimensional";
    e.CoverFindInRadius(-1, VECTOR3(8.0f, 0.0f, 8.0f), 30.0f, &found, false);
    // Row 0 holds c in column 0 and a in column 2, and row 2 holds b, which gives 2, 0, 1. The
    // filing order would have been 0, 1, 2.
    EXPECT_EQ(Listed(found), (std::vector<int>{2, 0, 1}));

    // Far, huge and broken positions are clamped to the grid's edge cells.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Converting a float this large to an int is undefined in C++, so the cell has to be clamped.
    // The clamped cell is still searched, but no cover lies within 1 m of the real position.
    EXPECT_EQ(e.CoverFindAnyNearest(VECTOR3(1e30f, 0.0f, -1e30f), 1.0f), -1);
    // A comparison with NaN is false, so no cover counts as within even this enormous radius.
    EXPECT_EQ(e.CoverFindAnyNearest(VECTOR3(nan, nan, nan), 1e30f), -1);
    // The position is 40 m west of the grid and is clamped to column 0. Cover b, at exactly 40 m,
    // is found because the distance is measured from the position itself and not from the clamped
    // cell.
    EXPECT_EQ(e.CoverFindAnyNearest(VECTOR3(-40.0f, 0.0f, 20.0f), 40.0f), 1);
    e.Reset();
    EXPECT_EQ(e.GetGridWidth(), 0);
    EXPECT_EQ(e.GetCoversCount(), 0);
}

// Each cover keeps up to four others, sorted by squared distance, that protect against fire coming
// from it. In this row the covers that qualify are those at a lower x, at least a metre away.
TEST(AIEntitiesCovers, ACoverKeepsTheFourNearestThatProtectAgainstFireFromItSorted)
{
    CoverWorld w;
    // Listed far first, so that nearer protectors must replace kept ones.
    FrontCover* covers[7];
    const float xs[7] = {0.0f, 2.0f, 6.0f, 4.0f, 8.0f, 10.0f, 9.5f};
    for (int i = 0; i < 7; ++i) covers[i] = w.AddCover(VECTOR3(xs[i], 0.0f, 0.0f));
    w.File();
    // Cover 5 (x 10): x 0, 2, 6, 4 and 8 protect against it (9.5 is less than a metre behind).
    const int expected[4] = {4, 2, 3, 1};
    // Squared distances from x 10: 8 gives 4, 6 gives 16, 4 gives 36 and 2 gives 64. Cover 0, at
    // 100, is the fifth candidate; it is listed first, so it has to give up its slot once four
    // nearer ones are known.
    const float distances[4] = {4.0f, 16.0f, 36.0f, 64.0f};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(covers[5]->GetUsefulCoverIndex(slot), expected[slot]) << slot;
        EXPECT_EQ(covers[5]->GetUsefulCoverDistance(slot), distances[slot]) << slot;
    }
    // Cover 1 stands at x 2 and has just cover 0 on its lower side, so one slot is filled and the
    // next reads -1. Code that walks the slots can therefore stop at the first -1.
    EXPECT_EQ(covers[1]->GetUsefulCoverIndex(0), 0);
    EXPECT_EQ(covers[1]->GetUsefulCoverIndex(1), -1) << "empty slots stay last";
    EXPECT_EQ(covers[0]->GetUsefulCoverIndex(0), -1) << "nothing protects against the first";
}

// The bot at the lattice's origin, its enemy far along +x; covers 4 m (the nearest), 6 m and
// 8 m away, in that list order.
struct BestCoverCase {
    const char* what;
    // Alters the otherwise identical scene before it is filed. It gets the world, the searching
    // bot and the three covers, and usually spoils the nearest cover.
    std::function<void(CoverWorld&, AIBot&, FrontCover** covers)> change;
    // The reach in square metres: 400 is 20 m, and 15 falls just short of the nearest cover's 16.
    float max_distance_sq;
    // Index of the cover that must be chosen, in the order the covers were added, or -1 for none.
    int expected;
};

TEST(AIEntitiesCovers, TheBestCoverIsTheCheapestUsableOneThatProtectsAgainstTheThreat)
{
    // Untouched, the covers cost their squared distances 16, 36 and 64. Most cases rule out cover
    // 0, so that 1 wins. The penalty only raises its price: 16 + 1.5 x 20 = 46, more than 36. The
    // zone round x 7 holds x 6 and x 8 but not x 4. The two player cases bracket the limit:
    // exactly 2 m excludes the cover, 2.05 m does not.
    const BestCoverCase kCases[] = {
        {"the nearest", [](CoverWorld&, AIBot&, FrontCover**) {}, 400.0f, 0},
        {"beyond the reach", [](CoverWorld&, AIBot&, FrontCover**) {}, 15.0f, -1},
        {"locked by another", [](CoverWorld&, AIBot&, FrontCover** c) { c[0]->SetLock(7); }, 400.0f, 1},
        {"locked by the bot alone", [](CoverWorld&, AIBot& bot, FrontCover** c) { c[0]->SetLock(bot.GetIndex()); },
         400.0f, 0},
        {"disabled", [](CoverWorld&, AIBot&, FrontCover** c) { c[0]->Disable(); }, 400.0f, 1},
        {"not for free bots", [](CoverWorld&, AIBot&, FrontCover** c) { c[0]->setCanUseFreeAI(false); }, 400.0f,
         1},
        {"the last used", [](CoverWorld&, AIBot& bot, FrontCover**) { bot.SetLastUsedCover(0); }, 400.0f, 1},
        {"bad for the bot", [](CoverWorld&, AIBot& bot, FrontCover**) { bot.CoverAddBad(0); }, 400.0f, 1},
        {"a penalty of 1.5 s", [](CoverWorld&, AIBot&, FrontCover** c) { c[0]->AddPenaltyTime(1.5f); }, 400.0f, 1},
        {"the player 2 m from it",
         [](CoverWorld& w, AIBot&, FrontCover**) { w.AddEnemyPlayer(VECTOR3(4.0f, 0.0f, 2.0f)); }, 400.0f, 1},
        {"the player just over 2 m from it",
         [](CoverWorld& w, AIBot&, FrontCover**) { w.AddEnemyPlayer(VECTOR3(4.0f, 0.0f, 2.05f)); }, 400.0f, 0},
        {"an enemy bot within its range",
         [](CoverWorld& w, AIBot&, FrontCover**) {
             // This bot stands about 3.2 m from cover 0 (square root of 10) and 4.2 m from cover 1
             // (square root of 18), so it spoils the first and leaves the second usable.
             w.AddBot(90, VECTOR3(3.0f, 0.0f, 3.0f)).GetActor()->SetTeamID(TEAM_PLAYER_FORCE);
         },
         400.0f, 1},
        {"a friendly bot within its range",
         [](CoverWorld& w, AIBot&, FrontCover**) {
             // The same place as in the case before with the other team, which shows that it is
             // the hostility and not the mere presence of a bot that rules a cover out.
             w.AddBot(90, VECTOR3(3.0f, 0.0f, 3.0f)).GetActor()->SetTeamID(TEAM_ENEMY_FORCE);
         },
         400.0f, 0},
        {"outside the zone",
         [](CoverWorld& w, AIBot& bot, FrontCover**) { bot.SetZone(w.AddZone(VECTOR3(7.0f, 0.0f, 0.0f), 1.5f)); },
         400.0f, 1},
        {"not protecting", [](CoverWorld&, AIBot&, FrontCover** c) { c[0]->protects = false; }, 400.0f, 1},
    };
    for (const BestCoverCase& c : kCases) {
        // Every case gets a world of its own, because locks, penalties, bad covers and added
        // characters would otherwise carry over into the next one.
        CoverWorld w;
        AIBot& bot = w.AddSoldier(VECTOR3(0.0f));
        FrontCover* covers[3] = {w.AddCover(VECTOR3(4.0f, 0.0f, 0.0f)), w.AddCover(VECTOR3(6.0f, 0.0f, 0.0f)),
                                 w.AddCover(VECTOR3(8.0f, 0.0f, 0.0f))};
        // The change comes before File, so that bots, players and zones it adds are filed together
        // with the covers. Cases that name cover 0 by index can do so this early because indices
        // follow the order of adding.
        c.change(w, bot, covers);
        w.File();
        // Starts below zero, so a search that finds a cover but writes no cost fails the check
        // further down.
        float cost = -1.0f;
        const int found =
            w.Entities().CoverFindBest(bot.GetIndex(), VECTOR3(29.5f, 0.0f, 0.0f), bot.GetZone(), c.max_distance_sq, &cost);
        EXPECT_EQ(found, c.expected) << c.what;
        if (found >= 0) {
            EXPECT_GT(cost, 0.0f) << c.what;
        }
    }
    // The cost written is the best one: the squared way plus 20 per penalty second.
    CoverWorld w;
    AIBot& bot = w.AddSoldier(VECTOR3(0.0f));
    FrontCover* cover = w.AddCover(VECTOR3(4.0f, 0.0f, 0.0f));
    cover->AddPenaltyTime(0.5f);
    w.File();
    float cost = 0.0f;
    EXPECT_EQ(w.Entities().CoverFindBest(bot.GetIndex(), VECTOR3(29.5f, 0.0f, 0.0f), nullptr, 400.0f, &cost), 0);
    // The way is 4 m, squared 16, and half a second of penalty adds 0.5 x 20 = 10.
    EXPECT_FLOAT_EQ(cost, 26.0f);
    // An index past the bots must be answered with -1 before anything is looked up through it.
    EXPECT_EQ(w.Entities().CoverFindBest(bot.GetIndex() + 5, VECTOR3(29.5f, 0.0f, 0.0f), nullptr, 400.0f, &cost), -1)
        << "no such bot";
}

// The search walks the useful covers stored for the threat's cover, so File must have built those
// lists first. It takes the bot, its present cover, the threat's cover, a zone, the squared reach
// and the place for the squared way.
TEST(AIEntitiesCovers, ABetterCoverIsAUsefulCoverOfTheThreatsCoverNearerTheThreat)
{
    CoverWorld w;
    AIBot& bot = w.AddSoldier(VECTOR3(0.0f));
    // The threat holds cover 4 (x 10); its useful covers are, nearest first, x 8, 6, 4, 2.
    FrontCover* covers[5];
    // Covers 0 to 3 stand at x 0, 2, 4 and 6. The list of cover 4 at x 10 is therefore 3, 2, 1, 0,
    // with squared distances of 16, 36, 64 and 100.
    for (int i = 0; i < 4; ++i) covers[i] = w.AddCover(VECTOR3(2.0f * float(i), 0.0f, 0.0f));
    covers[4] = w.AddCover(VECTOR3(10.0f, 0.0f, 0.0f));
    w.File();
    AIEntitiesFunctions& e = w.Entities();
    float distance = 0.0f;
    EXPECT_EQ(e.CoverFindBetter(bot.GetIndex(), 0, 4, nullptr, 100.0f, &distance), 3);
    // The value written is the squared way to the new cover, from x 0 to x 6, and not the 16
    // between that cover and the threat.
    EXPECT_EQ(distance, 36.0f);
    // Cover 3 costs 36, beyond a reach of 30, so the next in the list is taken: cover 2 at 4 m,
    // squared 16.
    EXPECT_EQ(e.CoverFindBetter(bot.GetIndex(), 0, 4, nullptr, 30.0f, &distance), 2) << "within the reach";
    EXPECT_EQ(e.CoverFindBetter(bot.GetIndex(), 3, 4, nullptr, 100.0f, &distance), -1)
        << "from x 6 none is nearer the threat";
    // With cover 3 locked by another bot and cover 2 bad for this one, the walk goes on to cover 1
    // at x 2.
    covers[3]->SetLock(9);
    bot.CoverAddBad(2);
    EXPECT_EQ(e.CoverFindBetter(bot.GetIndex(), 0, 4, nullptr, 100.0f, &distance), 1);
    // The player stands 1 m from cover 1 and so rules it out. What remains is cover 0, the bot's
    // present one, which brings it no nearer to the threat.
    w.AddEnemyPlayer(VECTOR3(2.0f, 0.0f, 1.0f));
    EXPECT_EQ(e.CoverFindBetter(bot.GetIndex(), 0, 4, nullptr, 100.0f, &distance), -1) << "the player beside it";
    EXPECT_EQ(e.CoverFindBetter(bot.GetIndex(), 0, 40, nullptr, 100.0f, &distance), -1) << "no such cover";
}

TEST(AIEntitiesCovers, CoversInARadiusSkipTheLastUsedOneForABotAndLockedOnesWhenAsked)
{
    CoverWorld w;
    AIBot& bot = w.AddSoldier(VECTOR3(0.0f));
    for (int i = 0; i < 4; ++i) w.AddCover(VECTOR3(2.0f * float(i), 0.0f, 0.0f));
    w.File();
    AIEntitiesFunctions& e = w.Entities();
    bot.SetLastUsedCover(1);
    e.GetCover(2)->SetLock(5);
    AIEntitiesFunctions::CoverList list;
    // Without a bot (-1) and with locks ignored, neither the last used cover 1 nor the locked
    // cover 2 is dropped. Cover 2 at exactly 4 m is still inside, and cover 3 at 6 m is not.
    e.CoverFindInRadius(-1, VECTOR3(0.0f), 4.0f, &list, false);
    EXPECT_EQ(Listed(list), (std::vector<int>{0, 1, 2}));
    list.Clear();
    // Now cover 1 falls out as the bot's last used one and cover 2 because bot 5 holds its lock,
    // which leaves cover 0.
    e.CoverFindInRadius(bot.GetIndex(), VECTOR3(0.0f), 4.0f, &list, true);
    EXPECT_EQ(Listed(list), (std::vector<int>{0}));

    // Locks by list: indices no cover has are passed over.
    list.Clear();
    // Four covers exist, so 4 is the first index past the end, -1 lies below the start and 99 is
    // far off. They stand among good ones to show that a bad index does not end the walk.
    for (int index : {0, 3, -1, 4, 99}) list.Add(index);
    e.PointsLock(bot.GetIndex(), list);
    EXPECT_TRUE(e.GetCover(0)->IsLockOnly(bot.GetIndex()));
    EXPECT_TRUE(e.GetCover(3)->IsLockOnly(bot.GetIndex()));
    e.PointsUnlock(bot.GetIndex(), list);
    EXPECT_FALSE(e.GetCover(0)->IsLocked());
    EXPECT_FALSE(e.GetCover(3)->IsLocked());
}

// Influence is stored with the stamp of the round that wrote it and reads as 0 under any other
// stamp, so a new round need not clear the covers. Bots hostile to the player add, the player and
// bots on the player's side subtract.
TEST(AIEntitiesCovers, TheInfluenceMapStampsCoversRoundBotsAndThePlayerAndItsStampWraps)
{
    CoverWorld w;
    w.AddEnemyPlayer(VECTOR3(18.0f, 0.0f, 0.0f));
    AIBot& soldier = w.AddSoldier(VECTOR3(0.0f));
    AIBot& friendly = w.AddBot(91, VECTOR3(0.0f, 0.0f, 10.0f));
    friendly.GetActor()->SetTeamID(TEAM_PLAYER_FORCE);
    AIBot& hidden = w.AddSoldier(VECTOR3(0.0f, 0.0f, 10.0f));
    hidden.GetActor()->SetHidden(true);
    // The distances keep the sources apart. Soldier and friend are 10 m from each other, where the
    // influence has dropped to nothing, and the player is 12 m or more from the covers round them.
    FrontCover* by_soldier = w.AddCover(VECTOR3(0.0f));
    FrontCover* six_off = w.AddCover(VECTOR3(6.0f, 0.0f, 0.0f));
    FrontCover* by_friend = w.AddCover(VECTOR3(0.0f, 0.0f, 10.0f));
    FrontCover* by_player = w.AddCover(VECTOR3(15.0f, 0.0f, 0.0f));
    FrontCover* locked = w.AddCover(VECTOR3(1.0f, 0.0f, 0.0f));
    FrontCover* far = w.AddCover(VECTOR3(40.0f, 0.0f, 40.0f));
    w.File();
    locked->SetLock(8);
    AIEntitiesFunctions& e = w.Entities();
    ASSERT_EQ(e.GetInfluenceStamp(), 1);
    e.UpdateInfluenceMap();
    const uint16_t stamp = e.GetInfluenceStamp();
    EXPECT_EQ(stamp, 2);
    EXPECT_EQ(by_soldier->GetInfluence(stamp), 64) << "a bot hostile to the player, beside it";
    // The expected values fit a share of 1 - d x d / 100. At 6 m that is 0.64, and 64 x 0.64 =
    // 40.96 becomes 40; at 3 m from the player it is 0.91, and 58.24 becomes 58 with a minus sign.
    EXPECT_EQ(six_off->GetInfluence(stamp), 40) << "64 x 0.64, truncated";
    EXPECT_EQ(by_friend->GetInfluence(stamp), -64) << "a bot of the player's side; the hidden one adds nothing";
    EXPECT_EQ(by_player->GetInfluence(stamp), -58) << "the player, 3 m off";
    // This cover is 1 m from the soldier and would get about 63 if it were not locked.
    EXPECT_EQ(locked->GetInfluence(stamp), 0) << "locked covers take no bot's influence";
    EXPECT_EQ(far->GetInfluence(stamp), 0);
    soldier.GetActor()->SetHidden(true);

    // From 65535 the stamp wraps to 1 and no cover keeps a value of the round that last used 1.
    far->SetInfluence(30, 1);
    e.SetInfluenceStamp(0xFFFF);
    e.UpdateInfluenceMap();
    EXPECT_EQ(e.GetInfluenceStamp(), 1);
    EXPECT_EQ(far->GetInfluence(1), 0);
    EXPECT_EQ(by_soldier->GetInfluence(1), 0) << "its soldier hidden now";
    EXPECT_EQ(by_player->GetInfluence(1), -58);
}

// The usage filter, locks, disabling and the zone are applied before points are compared. The
// escape point is the closest to the target, 1 m from it, and still does not compete for an
// attack.
TEST(AIEntitiesActionPoints, TheBestAttackingPointWeighsTheTargetTenfoldAndTheFirstOfEqualsWins)
{
    CoverWorld w;
    const VECTOR3 from(0.0f), target(10.0f, 0.0f, 0.0f);
    AIActionPoint* escape = w.AddActionPoint(VECTOR3(9.0f, 0.0f, 0.0f), AIActionPoint::AIAPU_ESCAPE);
    AIActionPoint* left = w.AddActionPoint(VECTOR3(5.0f, 0.0f, 3.0f), AIActionPoint::AIAPU_ATTACK);
    AIActionPoint* right = w.AddActionPoint(VECTOR3(5.0f, 0.0f, -3.0f), AIActionPoint::AIAPU_ATTACK);
    AIActionPoint* back = w.AddActionPoint(VECTOR3(-1.0f, 0.0f, 0.0f), AIActionPoint::AIAPU_ATTACK);
    w.File();
    AIEntitiesFunctions& e = w.Entities();
    EXPECT_EQ(e.GetActionPointsCount(), 4);
    // Left and right are the same distance from bot and target (square root of 34), so the order
    // of filing decides. The point behind the bot is 1 m from it but 11 m from the target, and the
    // target's tenfold weight puts it last.
    EXPECT_EQ(e.GetBestAttackingActionPoint(from, target, nullptr, AIActionPoint::AIAPU_ATTACK), left);
    left->SetLock(3);
    EXPECT_EQ(e.GetBestAttackingActionPoint(from, target, nullptr, AIActionPoint::AIAPU_ATTACK), right);
    right->Disable();
    EXPECT_EQ(e.GetBestAttackingActionPoint(from, target, nullptr, AIActionPoint::AIAPU_ATTACK), back);
    AIZone* zone = w.AddZone(VECTOR3(9.0f, 0.0f, 0.0f), 2.0f);
    // The zone round x 9 reaches from 7 to 11. The one attack point still usable lies at x -1, so
    // the answer is null; asking for an escape in the same zone finds the point at x 9.
    EXPECT_EQ(e.GetBestAttackingActionPoint(from, target, zone, AIActionPoint::AIAPU_ATTACK), nullptr);
    EXPECT_EQ(e.GetBestAttackingActionPoint(from, target, zone, AIActionPoint::AIAPU_ESCAPE), escape);
}

TEST(AIEntitiesActionPoints, EscapePointsAreTriedFiveApartAndEachUnreachableOneIsReported)
{
    CoverWorld w;
    ConsoleLog console;
    // From the lattice's east edge, the threat west: nearness decides the order of the nearest
    // escape. The best lies off the graph; the next five run north and south in turn.
    const VECTOR3 from(20.0f, 0.0f, 4.0f), threat(0.0f, 0.0f, 4.0f);
    AIActionPoint* off_graph = w.AddActionPoint(VECTOR3(26.0f, 0.0f, 4.0f), AIActionPoint::AIAPU_ESCAPE);
    std::vector<AIActionPoint*> sorted = {off_graph};
    // Measured from z 4 these lie 2.9, 3.5, 4, 4.5, 4.8 and 5.5 m away, so the vector is already
    // in the order the search ranks them and its subscripts can be read as ranks.
    for (float z : {6.9f, 0.5f, 8.0f, -0.5f, 8.8f, -1.5f})
        sorted.push_back(w.AddActionPoint(VECTOR3(20.0f, 0.0f, z), AIActionPoint::AIAPU_ESCAPE));
    AIActionPoint* also_off = w.AddActionPoint(VECTOR3(20.0f, 0.0f, 22.0f), AIActionPoint::AIAPU_ESCAPE);
    w.File();
    AIEntitiesFunctions& e = w.Entities();
    const VECTOR3 facing(1.0f, 0.0f, 0.0f);
    // Rank 0 has no path. The next try is rank 5, at z 8.8, and not rank 1 close by, so that a
    // blocked neighbourhood does not use up the tries one after another. Rank 5 is reachable and
    // ends the search.
    EXPECT_EQ(e.GetBestEscapeActionPoint(from, threat, nullptr, AIActionPoint::AIAPU_ESCAPE, true, facing), sorted[5])
        << "tried 0 then 5, not 1";
    // Two lines make one report, so just one point failed before the answer. ASSERT is needed
    // because the lines are indexed below.
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0], "#800Error: cannot find path to escape action point (ID=" +
                                    std::to_string(off_graph->GetID()) + ")!");
    EXPECT_EQ(console.lines[1], "         [20.00,0.00,4.00] -> [26.00,0.00,4.00]");

    // None reachable: null, each reported; a single candidate needs no path.
    console.lines.clear();
    // Starts at 1 to leave the unreachable best point enabled. Together with the one at z 22 that
    // makes two candidates, both off the graph, hence two reports of two lines.
    for (size_t i = 1; i < sorted.size(); ++i) sorted[i]->Disable();
    EXPECT_EQ(e.GetBestEscapeActionPoint(from, threat, nullptr, AIActionPoint::AIAPU_ESCAPE, true, facing), nullptr);
    EXPECT_EQ(console.lines.size(), 4u);
    also_off->Disable();
    // With one candidate left there is nothing to choose between, and it is returned without a
    // path search. A caller can therefore receive a point that no path leads to.
    EXPECT_EQ(e.GetBestEscapeActionPoint(from, threat, nullptr, AIActionPoint::AIAPU_ESCAPE, true, facing), off_graph);
}

TEST(AIEntitiesActionPoints, AnEscapeLeadsAwayFromTheThreatOrAlongTheFacingWhenTheThreatStandsOnTheBot)
{
    CoverWorld w;
    const VECTOR3 from(8.0f, 0.0f, 4.0f);
    AIActionPoint* east = w.AddActionPoint(VECTOR3(20.0f, 0.0f, 4.0f), AIActionPoint::AIAPU_ESCAPE);
    AIActionPoint* west = w.AddActionPoint(VECTOR3(6.0f, 0.0f, 4.0f), AIActionPoint::AIAPU_ESCAPE);
    w.File();
    AIEntitiesFunctions& e = w.Entities();
    const VECTOR3 east_facing(1.0f, 0.0f, 0.0f), west_facing(-1.0f, 0.0f, 0.0f);
    // East is 12 m off and west 2 m, but west lies towards the threat. The facing passed in points
    // west and must have no effect while the threat gives a direction of its own.
    EXPECT_EQ(e.GetBestEscapeActionPoint(from, VECTOR3(0.0f, 0.0f, 4.0f), nullptr, AIActionPoint::AIAPU_ESCAPE, false,
                                         west_facing),
              east)
        << "away from a threat in the west";
    EXPECT_EQ(e.GetBestEscapeActionPoint(from, VECTOR3(0.0f, 0.0f, 4.0f), nullptr, AIActionPoint::AIAPU_ESCAPE, true,
                                         west_facing),
              west)
        << "the nearest escape counts nearness first";
    // The threat on the bot: the way it faces, though the other point is nearer.
    EXPECT_EQ(e.GetBestEscapeActionPoint(from, from, nullptr, AIActionPoint::AIAPU_ESCAPE, false, east_facing), east);
    EXPECT_EQ(e.GetBestEscapeActionPoint(from, from, nullptr, AIActionPoint::AIAPU_ESCAPE, false, west_facing), west);
}

}  // namespace
}  // namespace tvk::test
