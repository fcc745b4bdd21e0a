// Debug lines: type mask and trap, de-duplication on the exact key, fading and expiry with the
// last line moved into the gap, batches of 8192 lines, and the shapes (circles quantised to
// 1/1024 turn, the edges of a region bounded by planes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "foundation/DebugLines.h"
#include "support/DebugDrawRecorder.h"

using tvk::test::DebugDrawRecorder;

namespace {

constexpr uint32_t kType = 8;  // the one type the initial mask enables
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The line pool and its type mask are global state, so each test resets them before and after. The
// reset also restores the initial mask, which matters after tests that disable or trap types.
class DebugLinesTest : public ::testing::Test {
protected:
    void SetUp() override { tvk::ResetDebugLines(); }
    void TearDown() override { tvk::ResetDebugLines(); }

    static VECTOR3 Start(int32_t line)
    {
        const P3C_VERTEX& v = tvk::DebugLineVertices()[2 * line];
        return VECTOR3(v.x, v.y, v.z);
    }
    static VECTOR3 End(int32_t line)
    {
        const P3C_VERTEX& v = tvk::DebugLineVertices()[2 * line + 1];
        return VECTOR3(v.x, v.y, v.z);
    }
    // Stricter than ==, since 0.0 and -0.0 differ in their bits. It proves that two points are
    // identical, not merely close.
    static bool SameBits(const VECTOR3& a, const VECTOR3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    static uint32_t Alpha(int32_t vertex) { return tvk::DebugLineVertices()[vertex].color >> 24; }
};

TEST_F(DebugLinesTest, TheTypeMaskSelectsTypesModulo32)
{
    const VECTOR3 a(0, 0, 0), b(1, 0, 0);
    DBGLine(a, b, kWhite, kWhite, 1.0f, 0);
    EXPECT_EQ(tvk::DebugLineCount(), 0);
    DBGLine(a, b, kWhite, kWhite, 1.0f, 8);
    // 40 modulo 32 is 8, so this type passes the same mask bit. The different end point keeps it
    // from merging with the line before.
    DBGLine(a, VECTOR3(2, 0, 0), kWhite, kWhite, 1.0f, 40);
    EXPECT_EQ(tvk::DebugLineCount(), 2);

    // 155 modulo 32 is 27, so bit 27 joins the initial bit 8.
    DBGEnableType(155, true);
    EXPECT_EQ(tvk::DebugLineTypeMask(), 0x100u | (1u << 27));
    // Clears bit 8 through its alias 40, so the type 8 line that follows is refused while the two
    // stored lines stay.
    DBGEnableType(40, false);
    DBGLine(a, VECTOR3(3, 0, 0), kWhite, kWhite, 1.0f, 8);
    EXPECT_EQ(tvk::DebugLineCount(), 2);

    // Switching off does two things: it empties the pool and zeroes the mask.
    DBGEnable(false);
    EXPECT_EQ(tvk::DebugLineCount(), 0);
    EXPECT_EQ(tvk::DebugLineTypeMask(), 0u);
    // Switching on enables more than the initial mask, since type 3 now gets through.
    DBGEnable(true);
    DBGLine(a, b, kWhite, kWhite, 1.0f, 3);
    EXPECT_EQ(tvk::DebugLineCount(), 1);
}

TEST_F(DebugLinesTest, TheSameLineIsRefreshedAndAnotherColourIsASecondLine)
{
    const VECTOR3 a(1, 2, 3), b(4, 5, 6);
    DBGLine(a, b, 0xFF102030u, 0x80405060u, 2.0f, kType);
    DBGLineUpdate(1.5f);
    EXPECT_FLOAT_EQ(tvk::DebugLineRemaining(0), 0.5f);
    // The stored colours have already faded by now, yet the line is still recognised, so the key
    // must hold the colours as they were passed. The lifetime is set to 4, not added to the 0.5
    // that was left.
    DBGLine(a, b, 0xFF102030u, 0x80405060u, 4.0f, kType);
    EXPECT_EQ(tvk::DebugLineCount(), 1);
    EXPECT_FLOAT_EQ(tvk::DebugLineRemaining(0), 4.0f);
    // The refreshed rates come from the first alphas: 255 / 4 and 128 / 4 per second.
    DBGLineUpdate(2.0f);
    // Two of four seconds remain: 2 x 63.75 = 127.5, cut to 127, and 2 x 32 = 64 at the other end.
    EXPECT_EQ(Alpha(0), 127u);
    EXPECT_EQ(Alpha(1), 64u);
    EXPECT_EQ(tvk::DebugLineVertices()[0].color & 0xFFFFFFu, 0x102030u);

    // Only the lowest colour byte differs, by one, and that is enough for a separate line.
    DBGLine(a, b, 0xFF102031u, 0x80405060u, 4.0f, kType);
    EXPECT_EQ(tvk::DebugLineCount(), 2);
    EXPECT_TRUE(tvk::DebugLinesConsistent());
}

TEST_F(DebugLinesTest, LinesFadeOverTheirLifetimeAndExpireBelowZero)
{
    DBGLine(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1), 0xFFFFFFFFu, 0xFF00FF00u, 2.0f, kType);
    DBGLineUpdate(1.0f);
    EXPECT_EQ(Alpha(0), 127u);  // floor(1 x 127.5)
    EXPECT_EQ(Alpha(1), 127u);
    EXPECT_EQ(tvk::DebugLineVertices()[1].color & 0xFFFFFFu, 0x00FF00u);
    DBGLineUpdate(1.0f);
    ASSERT_EQ(tvk::DebugLineCount(), 1);  // exactly 0 left: kept
    EXPECT_EQ(Alpha(0), 0u);
    // Expiry needs a remaining time below zero, so the line kept at exactly 0 goes with the next
    // step, however small.
    DBGLineUpdate(0.001f);
    EXPECT_EQ(tvk::DebugLineCount(), 0);

    // Lifetime 0: kept (alpha 0, not an out-of-range conversion of an infinite rate) until time
    // passes.
    DBGLine(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1), 0xFFFFFFFFu, 0x00FFFFFFu, 0.0f, kType);
    // The two ends cover both bad divisions: 255 / 0 would be infinite and 0 / 0 not a number.
    // Each must still come out as alpha 0.
    DBGLineUpdate(0.0f);
    ASSERT_EQ(tvk::DebugLineCount(), 1);
    EXPECT_EQ(Alpha(0), 0u);
    EXPECT_EQ(Alpha(1), 0u);
    DBGLineUpdate(0.016f);
    EXPECT_EQ(tvk::DebugLineCount(), 0);
}

TEST_F(DebugLinesTest, CoordinatesBeyondOneHundredMillionAreIgnored)
{
    // A NaN compares false with everything, so a test for "too large" alone would let it in.
    const float nan = std::nanf("");
    // Floats near 1e8 are 8 apart, so 1.0000001e8 is stored as 100000008, the very next value
    // above the limit. The limit itself is still accepted.
    const struct {
        VECTOR3 start;
        bool kept;
    } cases[] = {
        {VECTOR3(1e8f, 0, 0), true},           {VECTOR3(0, -1e8f, 0), true},
        {VECTOR3(1.0000001e8f, 0, 0), false}, {VECTOR3(0, 0, -1.0000001e8f), false},
        {VECTOR3(nan, 0, 0), false},
    };
    for (const auto& c : cases) {
        tvk::ResetDebugLines();
        DBGLine(c.start, VECTOR3(0, 0, 0), kWhite, kWhite, 1.0f, kType);
        // The same point is tried as the end as well. Swapped ends make a different key, so an
        // accepted point gives two lines.
        DBGLine(VECTOR3(0, 0, 0), c.start, kWhite, kWhite, 1.0f, kType);
        EXPECT_EQ(tvk::DebugLineCount(), c.kept ? 2 : 0) << c.start.x << " " << c.start.y << " " << c.start.z;
    }
}

TEST_F(DebugLinesTest, AnExpiredLineIsReplacedByTheLastAndDuplicatesAreStillFound)
{
    const VECTOR3 o(0, 0, 0);
    DBGLine(o, VECTOR3(1, 0, 0), kWhite, kWhite, 0.5f, kType);
    DBGLine(o, VECTOR3(2, 0, 0), kWhite, kWhite, 5.0f, kType);
    DBGLine(o, VECTOR3(3, 0, 0), kWhite, kWhite, 5.0f, kType);
    DBGLineUpdate(1.0f);
    ASSERT_EQ(tvk::DebugLineCount(), 2);
    // The first line had 0.5 left and expired, so the last one, ending at x = 3, moved into index
    // 0 while index 1 stayed in place.
    EXPECT_EQ(End(0).x, 3.0f);
    EXPECT_EQ(End(1).x, 2.0f);
    EXPECT_TRUE(tvk::DebugLinesConsistent());
    // The moved line has to be found at its new index. A lookup entry still naming index 2 would
    // miss it and add a third line.
    DBGLine(o, VECTOR3(3, 0, 0), kWhite, kWhite, 5.0f, kType);
    DBGLine(o, VECTOR3(2, 0, 0), kWhite, kWhite, 5.0f, kType);
    EXPECT_EQ(tvk::DebugLineCount(), 2);
    EXPECT_FLOAT_EQ(tvk::DebugLineRemaining(0), 5.0f);
}

TEST_F(DebugLinesTest, ManyLinesAgeingAtDifferentRatesKeepTheBucketsExact)
{
    // Enough lines to grow the arrays several times and to fill, drain and shrink bucket lists.
    for (int i = 0; i < 5000; ++i)
        DBGLine(VECTOR3(float(i), 0, 0), VECTOR3(0, float(i % 7), 1), kWhite, kWhite, float(i % 10) + 0.5f, kType);
    ASSERT_EQ(tvk::DebugLineCount(), 5000);
    // Lifetimes are 0.5 to 9.5 with 500 lines each, so every step of one second expires exactly
    // one group: 4500 remain after the first and none after the tenth.
    for (int step = 1; step <= 10; ++step) {
        DBGLineUpdate(1.0f);
        EXPECT_EQ(tvk::DebugLineCount(), 5000 - 500 * step);
        ASSERT_TRUE(tvk::DebugLinesConsistent()) << "after step " << step;
    }
    // The pool is still usable once empty, and clearing frees everything.
    DBGLine(VECTOR3(0, 0, 0), VECTOR3(1, 0, 0), kWhite, kWhite, 1.0f, kType);
    DBGLineClear();
    EXPECT_EQ(tvk::DebugLineCount(), 0);
    EXPECT_EQ(tvk::DebugLineVertices(), nullptr);
}

TEST_F(DebugLinesTest, LinesAreDrawnInBatchesOf8192)
{
    DebugDrawRecorder recorder;
    // The address serves only as a marker to recognise at the recorder; no object stands behind
    // it.
    auto* renderer = reinterpret_cast<Renderer*>(uintptr_t(0x1000));
    DBGLineRender(renderer);
    EXPECT_TRUE(recorder.lines.empty());

    for (int i = 0; i < 8192; ++i) DBGLine(VECTOR3(float(i), 0, 0), VECTOR3(0, 1, 0), kWhite, kWhite, 1.0f, kType);
    DBGLineRender(renderer);
    // A pool of exactly one full batch must not be followed by an empty second draw.
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_EQ(recorder.lines[0].count, 8192u);
    EXPECT_EQ(recorder.lines[0].renderer, renderer);

    recorder.Clear();
    DBGLine(VECTOR3(-1, 0, 0), VECTOR3(0, 1, 0), kWhite, kWhite, 1.0f, kType);
    DBGLineRender(renderer);
    ASSERT_EQ(recorder.lines.size(), 2u);
    EXPECT_EQ(recorder.lines[0].count, 8192u);
    EXPECT_EQ(recorder.lines[1].count, 1u);
    EXPECT_EQ(recorder.lines[0].vertices, tvk::DebugLineVertices());
    // The count is in lines but the pointer moves in vertices, so the second batch starts 2 x 8192
    // = 16384 vertices in.
    EXPECT_EQ(recorder.lines[1].vertices, tvk::DebugLineVertices() + 2 * 8192);
    EXPECT_EQ(recorder.lines[1].vertices[0].x, -1.0f);
}

TEST_F(DebugLinesTest, TheTrapAcceptsOnlyTheTrappedObjectsLines)
{
    const VECTOR3 a(0, 0, 0);
    int x = 0;
    // Each call moves the end point, so no line is dropped as a duplicate and the count shows
    // acceptance alone.
    auto add = [&] { DBGLine(a, VECTOR3(float(++x), 0, 0), kWhite, kWhite, 1.0f, 3); };

    // Starts from a zero mask, so the all-ones mask checked next can only come from setting the
    // trap.
    DBGEnable(false);
    SetTrapID(5);
    EXPECT_EQ(tvk::DebugLineTypeMask(), 0xFFFFFFFFu);
    // The return value tells whether the acting object is the trapped one. While it is not, lines
    // are refused even though the mask has every bit set.
    EXPECT_FALSE(SetActTrappedID(6));
    add();
    EXPECT_EQ(tvk::DebugLineCount(), 0);
    EXPECT_TRUE(SetActTrappedID(5));
    add();
    EXPECT_EQ(tvk::DebugLineCount(), 1);
    EXPECT_FALSE(SetActTrappedID(0xFFFFFFFFu));  // no object acting: accepted, not trapped
    add();
    EXPECT_EQ(tvk::DebugLineCount(), 2);

    SetActTrappedID(6);
    SetTrapID(0xFFFFFFFFu);  // the trap goes, and with it the all-ones mask it set
    EXPECT_EQ(tvk::DebugLineTypeMask(), 0u);
    // The mask is zero again and must be enabled first. Object 6 is still the acting one, but
    // without a trap that no longer blocks its line.
    DBGEnable(true);
    add();
    EXPECT_EQ(tvk::DebugLineCount(), 3);
}

TEST_F(DebugLinesTest, CirclesAreQuantisedToAThousandAndTwentyFourthOfATurn)
{
    const VECTOR3 centre(10, 20, 30);
    const VECTOR3 up(0, 1, 0);  // the fallback axes: u = (1, 0, 0), v = (0, 0, 1)

    DBGCircle(centre, 2.0f, up, 4, kWhite, 1.0f, kType);
    ASSERT_EQ(tvk::DebugLineCount(), 4);
    // With four segments the points lie 256 steps apart, a quarter turn each. The first point is
    // repeated at the end so that the last segment can be checked with i + 1.
    const VECTOR3 expected[5] = {VECTOR3(12, 20, 30), VECTOR3(10, 20, 32), VECTOR3(8, 20, 30), VECTOR3(10, 20, 28),
                                 VECTOR3(12, 20, 30)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(mtDistance(Start(i), expected[i]), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(mtDistance(End(i), expected[i + 1]), 0.0f, 1e-5f) << i;
    }
    // Step 1024 must give exactly the point of step 0, not one that differs by rounding, or the
    // circle would not close.
    EXPECT_TRUE(SameBits(End(3), Start(0)));

    tvk::ResetDebugLines();
    DBGCircle(centre, 2.0f, up, 3, kWhite, 1.0f, kType);
    ASSERT_EQ(tvk::DebugLineCount(), 3);
    EXPECT_TRUE(SameBits(End(2), Start(0)));  // 3 x (1024 / 3) rounds to 1024: closed

    tvk::ResetDebugLines();
    DBGCircle(centre, 2.0f, up, 41, kWhite, 1.0f, kType);
    ASSERT_EQ(tvk::DebugLineCount(), 41);
    EXPECT_FALSE(SameBits(End(40), Start(0)));  // 41 x (1024 / 41) is 1023.99994: k = 1023
    // About 0.0123. The arc and the straight distance differ far less than the tolerance, so
    // either could be compared.
    const float step = 2.0f * 3.14159265358979f / 1024.0f * 2.0f;  // one step at radius 2
    EXPECT_NEAR(mtDistance(End(40), Start(0)), step, 1e-4f);

    // Any other normal: every point at the radius, in the plane perpendicular to it.
    tvk::ResetDebugLines();
    // Its length is about 3.74, not 1, so the points keep radius 2 only if the circle's axes are
    // normalised.
    const VECTOR3 normal(1, 2, 3);
    DBGCircle(centre, 2.0f, normal, 16, kWhite, 1.0f, kType);
    ASSERT_EQ(tvk::DebugLineCount(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(mtDistance(End(i), centre), 2.0f, 1e-4f) << i;
        EXPECT_NEAR(mtDot(End(i) - centre, normal), 0.0f, 1e-4f) << i;
    }

    tvk::ResetDebugLines();
    // A segment count of zero or less adds nothing.
    DBGCircle(centre, 2.0f, up, 0, kWhite, 1.0f, kType);
    DBGCircle(centre, 2.0f, up, -3, kWhite, 1.0f, kType);
    EXPECT_EQ(tvk::DebugLineCount(), 0);
}

TEST_F(DebugLinesTest, ShapesAddTheirLinesInOrder)
{
    const VECTOR3 c(1, 1, 1);
    // The lambdas capture nothing, so they convert to plain function pointers. Two colours double
    // the count because each line is split at the centre: a cross goes from 3 to 6. The sphere is
    // three circles of 8 segments, hence 24.
    const struct {
        const char* name;
        void (*draw)(const VECTOR3&);
        int32_t lines;
        VECTOR3 firstStart, firstEnd;
    } cases[] = {
        {"cross", [](const VECTOR3& p) { DBGCross(p, 2.0f, kWhite, 1.0f, kType); }, 3, VECTOR3(-1, 1, 1),
         VECTOR3(3, 1, 1)},
        {"cross two colours", [](const VECTOR3& p) { DBGCross(p, 2.0f, kWhite, 0xFF000000u, 1.0f, kType); }, 6,
         VECTOR3(1, 1, 1), VECTOR3(3, 1, 1)},
        {"diagonal cross", [](const VECTOR3& p) { DBGQCross(p, 2.0f, kWhite, 1.0f, kType); }, 4, VECTOR3(-1, -1, -1),
         VECTOR3(3, 3, 3)},
        {"diagonal cross two colours",
         [](const VECTOR3& p) { DBGQCross(p, 2.0f, kWhite, 0xFF000000u, 1.0f, kType); }, 8, VECTOR3(1, 1, 1),
         VECTOR3(-1, -1, -1)},
        {"sphere", [](const VECTOR3& p) { DBGLineSphere(p, 1.0f, 8, kWhite, 1.0f, kType); }, 24, VECTOR3(2, 1, 1),
         VECTOR3(1 + std::sqrt(0.5f), 1 + std::sqrt(0.5f), 1)},
        {"box", [](const VECTOR3& p) { DBGBbox(p, VECTOR3(2, 3, 4), kWhite, 1.0f, kType); }, 12, VECTOR3(1, 1, 1),
         VECTOR3(2, 1, 1)},
    };
    for (const auto& shape : cases) {
        tvk::ResetDebugLines();
        shape.draw(c);
        ASSERT_EQ(tvk::DebugLineCount(), shape.lines) << shape.name;
        EXPECT_NEAR(mtDistance(Start(0), shape.firstStart), 0.0f, 1e-5f) << shape.name;
        EXPECT_NEAR(mtDistance(End(0), shape.firstEnd), 0.0f, 1e-5f) << shape.name;
        // A disabled type adds nothing.
        tvk::ResetDebugLines();
        // The reset just before switched the type on again, so it has to be disabled here, and the
        // next round's reset restores it.
        DBGEnableType(kType, false);
        shape.draw(c);
        EXPECT_EQ(tvk::DebugLineCount(), 0) << shape.name;
    }
    // The box's last edge is c3-c7.
    tvk::ResetDebugLines();
    // Read as bits, corner 3 has the larger x and y, and corner 7 adds the larger z.
    DBGBbox(c, VECTOR3(2, 3, 4), kWhite, 1.0f, kType);
    EXPECT_TRUE(SameBits(Start(11), VECTOR3(2, 3, 1)));
    EXPECT_TRUE(SameBits(End(11), VECTOR3(2, 3, 4)));
}

TEST_F(DebugLinesTest, PlanesOfACubeGiveItsTwelveEdges)
{
    // x <= 1, -x <= 1 (x >= -1), and so on: n.x <= d.
    const VECTOR3 normals[6] = {VECTOR3(1, 0, 0),  VECTOR3(-1, 0, 0), VECTOR3(0, 1, 0),
                                VECTOR3(0, -1, 0), VECTOR3(0, 0, 1),  VECTOR3(0, 0, -1)};
    PLANE planes[6];
    for (int i = 0; i < 6; ++i) {
        planes[i].n = normals[i];
        planes[i].d = 1.0f;
    }
    // Six planes make 15 pairs. Three pairs are parallel, which leaves the 12 edges.
    DBGPlanes(planes, 6, kWhite, 1.0f, kType);
    ASSERT_EQ(tvk::DebugLineCount(), 12);
    std::set<std::tuple<int, int, int, int, int, int>> edges;
    for (int i = 0; i < 12; ++i) {
        VECTOR3 a = Start(i), b = End(i);
        for (const VECTOR3& p : {a, b})
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(std::fabs(p[k]), 1.0f, 1e-5f) << "line " << i;
        EXPECT_NEAR(mtDistance(a, b), 2.0f, 1e-5f) << "line " << i;
        // Rounding to whole numbers removes the small errors of the intersection, so equal corners
        // give equal keys.
        auto key = [](const VECTOR3& p) { return std::make_tuple(int(std::lround(p.x)), int(std::lround(p.y)), int(std::lround(p.z))); };
        auto ka = key(a), kb = key(b);
        // Puts the two ends in a fixed order, so an edge drawn in either direction counts as the
        // same one.
        if (kb < ka) std::swap(ka, kb);
        edges.insert(std::tuple_cat(ka, kb));
    }
    // Twelve lines alone could include repeats; twelve distinct keys show that each edge was drawn
    // once.
    EXPECT_EQ(edges.size(), 12u);

    // Two parallel planes alone meet nowhere.
    tvk::ResetDebugLines();
    // The first two planes face +x and -x.
    DBGPlanes(planes, 2, kWhite, 1.0f, kType);
    EXPECT_EQ(tvk::DebugLineCount(), 0);
}

}  // namespace
