// Emitters: the type table, timing, type switches and names relative to their files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ObjectParameter.h"
#include "foundation/RndGen.h"
#include "foundation/math/Vector.h"
#include "particles/Emitters.h"
#include "support/ParticleFixture.h"

namespace {

// Builds an emitter of the given type from text rows. The cells are laid end to end without
// padding, so a row must have exactly ColumnCnt cells or the later ones shift, and a final row of
// null pointers ends the grid. The grid points into the strings of rows, which need to live only
// until SetArrayParameter returns.
std::unique_ptr<BaseEmiter> Made(int code, const std::vector<std::vector<std::string>>& rows)
{
    std::unique_ptr<BaseEmiter> emitter(BaseEmiter::CreateFromType(code));
    emitter->Init();
    std::vector<const char*> grid;
    for (const auto& row : rows)
        for (const auto& cell : row) grid.push_back(cell.c_str());
    for (int c = 0; c < emitter->ColumnCnt(); ++c) grid.push_back(nullptr);
    EXPECT_TRUE(emitter->SetArrayParameter(grid.data()));
    return emitter;
}

// Reads a cell of the first row as text. The buffer has the size a holder cell may need and starts
// zeroed, so a failed read gives an empty string.
std::string EmitterCell(BaseEmiter& emitter, int column)
{
    char text[kHolderCellSize] = {};
    EXPECT_TRUE(emitter.GetArrayElement(0, column, text));
    return text;
}

TEST(EmitterTypes, TheFactoryMakesTheTypesFilesMayName)
{
    // These codes give null, so a caller with a code from outside must check the result before
    // using it.
    for (int code : {18, 19, 20, 22, -1}) EXPECT_EQ(BaseEmiter::CreateFromType(code), nullptr) << code;
    std::unique_ptr<BaseEmiter> real(BaseEmiter::CreateFromType(21));
    EXPECT_STREQ(real->GetName(), "Real rectangular uniform");
    EXPECT_EQ(real->ColumnCnt(), 1 + 2 + 5);
    std::unique_ptr<BaseEmiter> arcHit(BaseEmiter::CreateFromType(16));
    EXPECT_STREQ(arcHit->GetName(), "arc  hit");
    EXPECT_TRUE(arcHit->IsHit());
    EXPECT_STREQ(arcHit->ColumnType(2)->Name(), "emit count");
    // The two editor tables run in parallel, and their index is not the type code: entry 4 is the
    // type with code 21.
    EXPECT_STREQ(BaseEmiter::EditorTypeNames()[4], "Real rectangular uniform");
    EXPECT_EQ(BaseEmiter::EditorTypeCodes()[4], 21);
    EXPECT_STREQ(BaseEmiter::EditorTypeNames()[18], "innerarc hit");

    // The circle types name successors that the holder upgrade drops again.
    std::unique_ptr<BaseEmiter> circle(BaseEmiter::CreateFromType(2));
    // SelfUpgrade takes the pointer by reference and could replace it. An unchanged pointer shows
    // that the circle was kept, and the unique_ptr still owns it.
    Holder* holder = circle.get();
    circle->SelfUpgrade(holder);
    EXPECT_EQ(holder, circle.get());
}

TEST(EmitterTiming, FixedCountsFireForKeysStrictlyInsideAStep)
{
    struct Case {
        const char* what;
        const char* key;
        float from;
        float to;
        int count;
    };
    // Keys are percentages and steps are fractions of the life. Key 50 becomes 0.5, which lies
    // between 0.45 and 0.55, so its count of 3 comes back. A step that starts or ends exactly at
    // 0.5 gives 0. The birth step starts just below zero so that a key at 0 lies inside it.
    const Case cases[] = {
        {"a key at 0 fires at birth", "0", -0.00001f, 0.1f, 3},
        {"a key at 100 percent never fires", "100", 0.9f, 1.0f, 0},
        {"a key at a step's end", "50", 0.4f, 0.5f, 0},
        {"the same key at the next step's start", "50", 0.5f, 0.6f, 0},
        {"a key inside", "50", 0.45f, 0.55f, 3},
    };
    for (const Case& c : cases) {
        auto emitter = Made(4, {{c.key, "3", "0", "0", "0"}});
        // Starts at a value no step contains, so a call that left it unwritten would fail both
        // branches below.
        float at = -1.0f;
        EXPECT_EQ(emitter->GetEmitted(at, c.from, c.to), c.count) << c.what;
        if (c.count) {
            EXPECT_FLOAT_EQ(at, std::stof(c.key) / 100.0f) << c.what;
        } else {
            EXPECT_EQ(at, c.to) << c.what;
        }
    }
}

// The update's walk over a life from 0 to 1: each key it stops at with its count. A walk that
// does not move on stops after a bound, so a repeated stop shows.
std::vector<std::pair<float, int>> WalkKeys(BaseEmiter& emitter)
{
    std::vector<std::pair<float, int>> stops;
    constexpr float kEnd = 1.0f;
    // Starts just below 0 so that a birth key counts. Each round asks for the next key after x and
    // continues from there: keys 50 and 80 give stops at 0.5 and 0.8, then the key stays at 1 and
    // the loop ends.
    for (float x = -0.00001f; kEnd > x && stops.size() < 10;) {
        float key = kEnd;
        const int n = emitter.GetEmitted(key, x, kEnd);
        if (key < kEnd) stops.emplace_back(key, n);
        x = key;
    }
    return stops;
}

TEST(EmitterTiming, RowsAtOneKeyEachEmitOnceAndTheWalkMovesOn)
{
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> rows;
        std::vector<std::pair<float, int>> stops;
    };
    // Rows that share a key are added up in one stop: 1 + 2 + 4 gives 7 at 0.5, followed by 6 at
    // 0.8. A negative count is taken as 0 before adding, so -4 and 3 give 3 and not -1.
    const Case cases[] = {
        {"two rows at one key", {{"50", "2"}, {"50", "3"}}, {{0.5f, 5}}},
        {"three rows at one key, then another key", {{"50", "1"}, {"50", "2"}, {"50", "4"}, {"80", "6"}}, {{0.5f, 7}, {0.8f, 6}}},
        {"rows at the birth key", {{"0", "1"}, {"0", "1"}, {"30", "2"}}, {{0.0f, 2}, {0.3f, 2}}},
        {"a negative count adds nothing", {{"50", "-4"}, {"50", "3"}}, {{0.5f, 3}}},
    };
    for (const Case& c : cases) {
        auto emitter = Made(9, c.rows);
        const std::vector<std::pair<float, int>> stops = WalkKeys(*emitter);
        // An assertion, because the loop below indexes both lists by the same i.
        ASSERT_EQ(stops.size(), c.stops.size()) << c.what;
        for (size_t i = 0; i < stops.size(); ++i) {
            EXPECT_FLOAT_EQ(stops[i].first, c.stops[i].first) << c.what;
            EXPECT_EQ(stops[i].second, c.stops[i].second) << c.what;
        }
    }
}

TEST(EmitterTiming, DensitiesBlendOverAgeAndAreZeroWithoutRows)
{
    auto emitter = Made(1, {{"0", "2", "10", "1", "0", "0"}, {"100", "4", "20", "1", "0", "0"}});
    float space = -1.0f;
    float time = -1.0f;
    // Age 0.5 lies halfway between the rows at 0 and 100 percent: (2 + 4) / 2 = 3 for space and
    // (10 + 20) / 2 = 15 for time.
    emitter->GetDensities(space, time, 0.5f);
    EXPECT_FLOAT_EQ(space, 3.0f);
    EXPECT_FLOAT_EQ(time, 15.0f);
    std::unique_ptr<BaseEmiter> empty(BaseEmiter::CreateFromType(1));
    // Both variables still hold 3 and 15 here, so the zeros prove that an emitter without rows
    // writes its results and does not leave them alone.
    empty->GetDensities(space, time, 0.5f);
    EXPECT_EQ(space, 0.0f);
    EXPECT_EQ(time, 0.0f);
}

TEST(EmitterTypes, ASwitchOfTypeImportsTheMatchingColumns)
{
    auto simple = Made(1, {{"0", "2", "10", "5", "0.5", "0.25"}});
    std::unique_ptr<BaseEmiter> circle(BaseEmiter::CreateFromType(2));
    circle->Init();
    // The circle begins with the same six columns as the simple type, so those values keep their
    // places. The inner diameter has no source column and stays at zero.
    circle->Import(*simple);
    EXPECT_EQ(EmitterCell(*circle, 1), "2.000");
    EXPECT_EQ(EmitterCell(*circle, 3), "5.000");
    EXPECT_EQ(EmitterCell(*circle, 5), "0.250");
    EXPECT_EQ(EmitterCell(*circle, 6), "0.000") << "inner diam";

    std::unique_ptr<BaseEmiter> fixed(BaseEmiter::CreateFromType(4));
    fixed->Init();
    // Columns are matched by what they hold, not by position: the velocity moves from column 3 to
    // column 2, and the emit count stays 0 instead of taking the density 2 that stands in the same
    // place.
    fixed->Import(*simple);
    EXPECT_EQ(EmitterCell(*fixed, 1), "0") << "emit count";
    EXPECT_EQ(EmitterCell(*fixed, 2), "5.000") << "velocity";
}

TEST(EmitterNames, NamesAreStoredRelativeToTheDefinitionsFile)
{
    struct Case {
        const char* name;
        const char* path;
        const char* stored;
    };
    const Case cases[] = {
        {"particles\\smoke\\small", "particles\\fire\\big.ptd", "..\\smoke\\small"},
        {"particles\\fire\\spark", "particles\\fire\\big.ptd", ".\\spark"},
        {"fx\\spark", "particles\\fire\\big.ptd", "..\\..\\fx\\spark"},
        {"spark", "big.ptd", ".\\spark"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BaseEmiter::RelativeName(c.name, c.path), c.stored) << c.name;
        EXPECT_EQ(BaseEmiter::ResolveName(c.stored, c.path), c.name) << c.stored;
    }
    // Without a leading dot part the name counts as complete and is returned as it is, whatever
    // the path.
    EXPECT_EQ(BaseEmiter::ResolveName("plain\\name", "particles\\fire\\big.ptd"), "plain\\name");
    // The path has one folder for three upward steps; the surplus steps are dropped.
    EXPECT_EQ(BaseEmiter::ResolveName("..\\..\\..\\x", "a\\b.ptd"), "x") << "nothing of the path is left";
}

// Reseeds the shared generator and puts a seed from the clock back afterwards.
struct SeededRandom {
    explicit SeededRandom(uint32_t seed) { g_global_rnd.Seed(seed); }
    ~SeededRandom() { g_global_rnd.InitRnd(0); }
};

TEST(EmitterShapes, WithoutSpreadsTheVelocityIsAddedAlongTheMotion)
{
    SeededRandom seeded(5);
    auto simple = Made(1, {{"0", "0", "0", "2", "0", "0"}});
    VECTOR3 velocity(0, 0, 3);
    // The velocity is changed in place: length 3 along z plus the row's 2 gives 5, and with zero
    // spread no sideways part appears.
    simple->SpreadDir(VECTOR3(), velocity, 0.0f);
    EXPECT_NEAR(velocity.z, 5.0f, 1e-6f);
    EXPECT_NEAR(velocity.x, 0.0f, 1e-6f);

    // Straight up uses the fixed frame; the velocity still grows along the motion.
    VECTOR3 up(0, 1, 0);
    simple->SpreadDir(VECTOR3(), up, 0.0f);
    EXPECT_NEAR(up.y, 3.0f, 1e-6f);

    // Has no rows, so both calls must leave the position and the velocity as they came in.
    std::unique_ptr<BaseEmiter> empty(BaseEmiter::CreateFromType(2));
    VECTOR3 pos(1, 2, 3);
    VECTOR3 untouched(0, 0, 1);
    empty->SpreadPos(pos, VECTOR3(0, 0, 1), VECTOR3(1, 0, 0), 0.5f);
    empty->SpreadDir(pos, untouched, 0.5f);
    EXPECT_EQ(pos.x, 1.0f);
    EXPECT_EQ(untouched.z, 1.0f) << "no rows, no change";
}

TEST(EmitterShapes, RingsStayBetweenTheirRadiiAndRectanglesWrapTheirRotation)
{
    SeededRandom seeded(11);
    // Inner 1, outer 2, thickness 0.1, across a motion along x.
    auto circle = Made(2, {{"0", "0", "0", "0", "0", "0", "1", "2", "0.1"}});
    for (int i = 0; i < 50; ++i) {
        VECTOR3 pos(0, 0, 0);
        circle->SpreadPos(pos, VECTOR3(1, 0, 0), VECTOR3(), 0.0f);
        const float across = std::sqrt(pos.y * pos.y + pos.z * pos.z);
        EXPECT_LE(across, 2.0f + 1e-5f);
        EXPECT_GE(across, std::sqrt(0.25f) * 2.0f - 1e-5f);
        EXPECT_LE(std::fabs(pos.x), 0.1f + 1e-6f);
    }
    // An inner diameter beyond the outer one still ends.
    auto capped = Made(2, {{"0", "0", "0", "0", "0", "0", "5", "1", "1"}});
    VECTOR3 pos(0, 0, 0);
    capped->SpreadPos(pos, VECTOR3(1, 0, 0), VECTOR3(), 0.0f);

    // Seeds the generator again on each call, so the same random numbers are drawn and the results
    // can differ through the rotation alone.
    auto offsetFor = [](const char* degrees) {
        g_global_rnd.Seed(3);
        auto rectangle = Made(3, {{"0", "0", "0", "0", "0", "0", "1", "2", degrees}});
        VECTOR3 p(0, 0, 0);
        rectangle->SpreadPos(p, VECTOR3(1, 0, 0), VECTOR3(), 0.0f);
        return p;
    };
    // The rotation is cut to whole steps of a turn and wrapped: 360 falls on the step of 0, 1
    // stays on it too, and -90 meets 270. Equal steps give identical results, which is why the
    // comparisons are exact.
    const VECTOR3 zero = offsetFor("0");
    const VECTOR3 full = offsetFor("360");
    const VECTOR3 one = offsetFor("1");
    EXPECT_EQ(full.y, zero.y);
    EXPECT_EQ(full.z, zero.z);
    EXPECT_EQ(one.z, zero.z) << "one degree is below one step";
    const VECTOR3 minus = offsetFor("-90");
    const VECTOR3 wrapped = offsetFor("270");
    EXPECT_EQ(minus.y, wrapped.y);
    EXPECT_EQ(minus.z, wrapped.z);
}

}  // namespace

namespace {

TEST(EmitterDebugList, ShapesDescribeTheirFirstRow)
{
    const VECTOR3 axes[3] = {VECTOR3(1, 0, 0), VECTOR3(0, 1, 0), VECTOR3(0, 0, 1)};
    struct Case {
        int code;
        std::vector<std::string> row;
        std::vector<int32_t> kinds;
    };
    // The expected kinds fix both the order and the number of records. The two rows of type 1
    // differ in velocity alone: with 3 five more records follow the first, with 0 none do,
    // although the spread is still 0.5.
    const Case cases[] = {
        {0, {"0", "1", "1"}, {VisHelper::AXIS_MARKER}},
        {1, {"0", "0", "0", "3", "0.5", "0"}, {1, 0, 0, 0, 0, 3}},
        {1, {"0", "0", "0", "0", "0.5", "0"}, {1}},
        {2, {"0", "0", "0", "0", "0", "0", "1", "2", "0.5"}, {1, 3, 3, 3}},
        {7, {"0", "0", "0", "3", "0.5", "0.2"}, {1, 0, 0, 0, 0, 3, 3, 5, 5, 5, 5}},
        {21, {"0", "0", "0", "0", "0", "0", "1", "2"}, {1, 2}},
    };
    for (const Case& c : cases) {
        auto emitter = Made(c.code, {c.row});
        VisList list;
        emitter->Visualize(0, VECTOR3(0, 0, 0), axes, list);
        std::vector<int32_t> kinds;
        for (const VisHelper& record : list) kinds.push_back(record.kind);
        EXPECT_EQ(kinds, c.kinds) << "type " << c.code;
    }
    auto spread = Made(1, {{"0", "0", "0", "3", "0.5", "0"}});
    VisList list;
    spread->Visualize(0, VECTOR3(0, 0, 0), axes, list);
    // Record 5 is the circle at the end of the list for type 1. With V = 3, log2(3 + 1) is 2, and
    // 2 times the spread 0.5 gives a radius of 1.
    EXPECT_FLOAT_EQ(list[5].size1, 2.0f * 0.5f) << "the circle's radius is log2(V + 1) x spread";
    EXPECT_EQ(list[0].size3, 0.1f);
}

}  // namespace
