// The network records: compact values, quantised angles, positions and directions, the world
// range, object references, and the session records (`GameInfo`, `DWMatchMakingInfo`, the
// search and its results), each written and read back, and hostile reads refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "net/DWMatchMakingInfo.h"
#include "net/DWMatchmaking.h"
#include "net/GameInfo.h"
#include "net/NetObjectRef.h"
#include "net/NetQuantize.h"
#include "objects/BaseObject.h"
#include "objects/ClipObject.h"
#include "foundation/Unicode.h"
#include "platform/net/NetLog.h"
#include "support/LogCapture.h"

namespace {

// Turns what was written into a buffer to read from. The exact bit count goes along with the
// bytes, so the reader ends where the writer stopped and not at the end of a padded last byte.
// Whether values are type-checked needs no argument, because the header bit carries it.
bdBitBuffer Received(const bdBitBuffer& out) { return bdBitBuffer(out.GetData(), out.GetDataSize(), out.GetWriteBits()); }

// Widens plain characters one for one and adds the terminating zero that the name setters rely on.
// A temporary's `data()` stays valid until the end of the full expression, which is long enough
// for the calls below.
std::vector<wchar16> Wide(const std::string& text)
{
    std::vector<wchar16> wide(text.begin(), text.end());
    wide.push_back(0);
    return wide;
}

// Collects the kit's warnings and errors.
struct KitLog : tvk::net::NetLogSubscriber {
    // A subscription matches by the start of the channel name: "warn" also brings in "warn/MM
    // Info" and "warn/MM Queries", as the expected lines below show.
    KitLog()
    {
        tvk::net::NetLogSubscribe(this, "warn");
        tvk::net::NetLogSubscribe(this, "err");
    }
    // The log knows this object by its address, so the subscriptions have to end before the object
    // does.
    ~KitLog() override { tvk::net::NetLogUnsubscribeAll(this); }
    void Log(const char* channel, const char*, const char*, uint32_t, const char* message) override
    {
        lines.push_back(std::string(channel) + ": " + message);
    }
    std::vector<std::string> lines;
};

// The world range is global state that sets the width of written positions. Resetting it after
// each test keeps one test's range from changing the bit counts of the next.
class NetRecords : public ::testing::Test {
protected:
    void TearDown() override { NetResetWorldRange(); }
};

TEST_F(NetRecords, CompactValuesTakeTheSizeOfTheirValue)
{
    struct Case {
        uint32_t value;
        size_t bits;  // after the header bit, untagged
    };
    // A 2-bit selector comes first, then 8, 16 or 32 bits of value: 255 takes 2 + 8 = 10 and 256
    // takes 2 + 16 = 18. The all-ones value is told by the selector alone, hence 2 bits where its
    // neighbour 0xFFFFFFFE takes 34. The cases sit on both sides of each change of size.
    for (const Case& c : {Case{0, 10}, Case{255, 10}, Case{256, 18}, Case{300, 18}, Case{65535, 18},
                          Case{65536, 34}, Case{0xFFFFFFFEu, 34}, Case{0xFFFFFFFFu, 2}}) {
        bdBitBuffer out(false);
        NetWriteCompactUInt(out, c.value);
        EXPECT_EQ(out.GetWriteBits() - 1, c.bits) << c.value;
        bdBitBuffer in = Received(out);
        uint32_t value = 0;
        EXPECT_TRUE(NetReadCompactUInt(in, value));
        EXPECT_EQ(value, c.value);
    }
    // Type-checked: each part has its tag.
    bdBitBuffer typed(true);
    NetWriteCompactUInt(typed, 300);
    // Selector and value are tagged separately: 5 + 2 for the selector, then 5 + 16 for 300, which
    // makes 28 bits.
    EXPECT_EQ(typed.GetWriteBits() - 1, 5u + 2 + 5 + 16);
}

TEST_F(NetRecords, AnglesWrapAndTakeTenBitsDirectionsEightPerComponent)
{
    bdBitBuffer out(false);
    NetWriteAngle(out, -0.1f);
    EXPECT_EQ(out.GetWriteBits() - 1, 10u);
    bdBitBuffer in = Received(out);
    float angle = 0;
    ASSERT_TRUE(NetReadAngle(in, angle));
    // An angle below zero comes back as its equivalent within one turn: -0.1 reads as about 6.183.
    const float expected = 2.0f * 3.14159265f - 0.1f;
    EXPECT_NEAR(angle, expected, NET_ANGLE_PRECISION / 2 + 1e-5f);
    // Dividing by the precision has to give nearly a whole number, which shows that the angle read
    // lies on the quantisation grid and is not merely close to the one sent.
    const float steps = angle / NET_ANGLE_PRECISION;
    EXPECT_NEAR(steps, std::round(steps), 1e-3f);

    bdBitBuffer dir(false);
    NetWriteUnitVector(dir, VECTOR3(0.6f, -0.8f, 0.0f));
    EXPECT_EQ(dir.GetWriteBits() - 1, 24u);
    bdBitBuffer din = Received(dir);
    VECTOR3 d;
    ASSERT_TRUE(NetReadUnitVector(din, d));
    EXPECT_NEAR(d.x, 0.6f, NetUnitVectorPrecision());
    EXPECT_NEAR(d.y, -0.8f, NetUnitVectorPrecision());
    EXPECT_NEAR(d.z, 0.0f, NetUnitVectorPrecision());
}

TEST_F(NetRecords, TheWorldRangeComesFromTheClipObjectsEnlargedByTwo)
{
    ClipObject box;
    box.SetBoundingVolume(BOUNDING_VOLUME(VECTOR3(0, 0, 0), VECTOR3(100, 20, 100)));
    ClipObject inverted;
    // The maximum x lies below the minimum, so this volume has to be left out. Had it counted, the
    // range would reach down to about -5000 and the expected -2 would fail.
    inverted.SetBoundingVolume(BOUNDING_VOLUME(VECTOR3(0, 0, 0), VECTOR3(-5000, 1, 1)));
    SimpleListDynamic<BaseObject*, 4, 0> objects;
    objects.Add(&box);
    objects.Add(&inverted);
    tvk::test::LogCapture log;
    NetComputeWorldRange(objects);
    EXPECT_FLOAT_EQ(s_world_min.x, -2.0f);
    EXPECT_FLOAT_EQ(s_world_max.y, 22.0f);
    // With the margin of 2 on both sides, x and z run from -2 to 102 and y from -2 to 22. The
    // shorter y range needs fewer steps and so 13 bits instead of 15.
    EXPECT_EQ(GetRangeBits(s_world_min.x, s_world_max.x, NET_POSITION_PRECISION), 15);
    EXPECT_EQ(GetRangeBits(s_world_min.y, s_world_max.y, NET_POSITION_PRECISION), 13);
    EXPECT_EQ(GetRangeBits(s_world_min.z, s_world_max.z, NET_POSITION_PRECISION), 15);
    EXPECT_TRUE(log.contains("   Position: 15, 13, 15"));
    EXPECT_TRUE(log.contains("   Angle: 10"));
    EXPECT_TRUE(log.contains("   Unit vector: 8, 8, 8"));

    bdBitBuffer out(false);
    NetWritePosition(out, VECTOR3(12.3456f, 7.0f, 99.9f));
    // The sum of the three axis widths: 15 + 13 + 15.
    EXPECT_EQ(out.GetWriteBits() - 1, 43u);
    bdBitBuffer in = Received(out);
    VECTOR3 p;
    ASSERT_TRUE(NetReadPosition(in, p));
    // Rounding to the nearest step is off by at most half a step; the small extra allows for float
    // error.
    EXPECT_NEAR(p.x, 12.3456f, NET_POSITION_PRECISION / 2 + 1e-4f);
    EXPECT_NEAR(p.z, 99.9f, NET_POSITION_PRECISION / 2 + 1e-4f);
    box.Destructor();
    inverted.Destructor();
}

TEST_F(NetRecords, WithoutAnyObjectTheRangeIsThePhysicsWorldsExtent)
{
    // Starts from a tiny range, so that the fallback has to replace it and can't pass by finding
    // the range already in place.
    NetSetWorldRange(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1));
    tvk::test::LogCapture log;
    NetComputeWorldRange(SimpleListDynamic<BaseObject*, 4, 0>());
    EXPECT_TRUE(log.contains("Can't determine world range"));
    EXPECT_FLOAT_EQ(s_world_min.x, -NET_FALLBACK_WORLD_EXTENT);
    EXPECT_FLOAT_EQ(s_world_max.z, NET_FALLBACK_WORLD_EXTENT);
    EXPECT_LT(s_world_min.y, s_world_max.y);
}

TEST_F(NetRecords, ReferencesAre17Or33BitsAndResolveThroughTheObjectRegistry)
{
    NetObjectRef by_replica;
    by_replica.SetRaw(true, 513);
    NetObjectRef by_id;
    // 70000 is above 65535, so it comes back whole only if references by id carry more than 16
    // bits.
    by_id.SetRaw(false, 70000);
    for (const NetObjectRef* ref : {&by_replica, &by_id}) {
        bdBitBuffer out(false);
        ref->Write(out);
        // One bit tells the two kinds apart, followed by a 16-bit replica id or a 32-bit object
        // id.
        EXPECT_EQ(out.GetWriteBits() - 1, ref->IsByReplica() ? 17u : 33u);
        bdBitBuffer in = Received(out);
        NetObjectRef read;
        read.Read(in);
        EXPECT_FALSE(in.HasReadError());
        EXPECT_TRUE(read.Equals(*ref));
    }
    // Without a session a reference by replica names nothing.
    EXPECT_EQ(by_replica.Resolve(), nullptr);

    ClipObject object;
    // Giving the object an id is enough for `Resolve` to find it below; the test makes no separate
    // registration call.
    object.SetID(4242);
    NetObjectRef ref;
    ref.Set(&object, true);
    EXPECT_EQ(ref.GetID(), 4242);
    EXPECT_EQ(ref.Resolve(), &object);
    object.SetFlag(BaseObject::FLAG_RUNTIME);
    ref.Set(&object, false);
    EXPECT_EQ(ref.GetID(), 0);  // run-time objects have no stable id
    ref.Set(nullptr, false);
    EXPECT_TRUE(ref.IsNone());
    EXPECT_FALSE(ref.IsResolvable());
    object.Destructor();

    NetObjectRef missing;
    missing.SetRaw(false, 987654);
    tvk::test::LogCapture log;
    // An id that names no object is an ordinary outcome: the result is null and a log line, so
    // callers have to check for null.
    EXPECT_EQ(missing.Resolve(), nullptr);
    EXPECT_TRUE(log.contains("Object 987654 doesn't exist"));
}

TEST_F(NetRecords, GameInfoRoundTripsWithA128ByteHostBlob)
{
    // An empty name, one that fits and one that has to be cut: of the 80 characters 63 are kept,
    // since 128 bytes hold 64 units and the last is the terminator.
    for (const std::string& name : {std::string(""), std::string("Host"), std::string(80, 'h')}) {
        GameInfo info;
        info.title_id = 1;
        info.host_address = {0x7F000001u, 3074};
        info.m_game_mode = 3;
        info.m_free_public_slots = 5;
        info.m_public_slots = 8;
        info.m_map_name_index = 12;
        info.SetMapFile("maps\\demo\\yard.qew");
        info.SetHostName(Wide(name).data());
        for (bool checked : {false, true}) {
            bdBitBuffer out(checked);
            info.serialize(out);
            bdBitBuffer in = Received(out);
            GameInfo read;
            ASSERT_TRUE(read.deserialize(in)) << name;
            EXPECT_EQ(read.title_id, 1u);
            EXPECT_EQ(read.host_address, info.host_address);
            EXPECT_EQ(read.m_game_mode, 3);
            EXPECT_EQ(read.m_free_public_slots, 5);
            EXPECT_EQ(read.m_public_slots, 8);
            EXPECT_EQ(read.m_map_name_index, 12);
            EXPECT_STREQ(read.GetMapFile(), "maps\\demo\\yard.qew");
            const size_t kept = std::min<size_t>(name.size(), 63);
            for (size_t i = 0; i < kept; ++i) EXPECT_EQ(read.GetHostName()[i], wchar16(name[i]));
            EXPECT_EQ(read.GetHostName()[kept], 0);
        }
        // The host blob is 128 bytes whatever the name: the record's size does not change.
        bdBitBuffer a(false), b(false);
        GameInfo empty;
        // Both records get the same map file, so a difference in size could come only from the
        // host name or the other fields.
        empty.SetMapFile("maps\\demo\\yard.qew");
        empty.serialize(a);
        info.serialize(b);
        EXPECT_EQ(a.GetWriteBits(), b.GetWriteBits());
    }
}

TEST_F(NetRecords, AGameInfoWithAnOversizedHostBlobFailsToRead)
{
    GameInfo info;
    bdBitBuffer out(false);
    // The qualified call writes the base part alone. The fields after it are then written by hand
    // in the order `GameInfo` reads them, which allows a 200-byte blob where 128 is the limit.
    info.GameInfoBase::serialize(out);
    out.writeUChar8(1);
    out.writeString("map", 128);
    const std::vector<uint8_t> big(200, 'A');
    out.writeBlob(big.data(), uint32_t(big.size()));
    bdBitBuffer in = Received(out);
    GameInfo read;
    EXPECT_FALSE(read.deserialize(in));
}

TEST_F(NetRecords, ReceivedNamesAreTerminatedWhateverThePeerSent)
{
    // A host-name blob of 128 bytes and a session-name blob of 66, none of them zero.
    const std::vector<uint8_t> full(GameInfo::HOST_NAME_BYTES, 'A');
    bdBitBuffer game(false);
    GameInfo().GameInfoBase::serialize(game);
    game.writeUChar8(1);
    game.writeString("map", 128);
    game.writeBlob(full.data(), uint32_t(full.size()));
    // The remaining fields have to follow in the widths the record expects, or the read would fail
    // for want of bits instead of reaching the name check.
    game.writeChar8(0);
    game.writeChar8(0);
    game.writeInt16(0);
    bdBitBuffer game_in = Received(game);
    GameInfo info;
    ASSERT_TRUE(info.deserialize(game_in));
    // All 64 units arrive non-zero, so a length of 63 means that the reader put a zero in the last
    // one.
    EXPECT_EQ(Unicode::StrLen(info.GetHostName()), int32_t(GameInfo::HOST_NAME_UNITS - 1));

    bdBitBuffer session(false);
    DWMatchMakingInfo().MatchMakingInfoBase::serialize(session);
    session.writeInt32(1);
    session.writeInt32(2);
    // Sends 66 of the 128 bytes, which is 33 units without a zero; the reader has to give up the
    // last and keep 32.
    session.writeBlob(full.data(), DWMatchMakingInfo::SESSION_NAME_MAX_BYTES);
    bdBitBuffer session_in = Received(session);
    DWMatchMakingInfo record;
    ASSERT_TRUE(record.deserialize(session_in));
    // Room for 40 units is more than the record holds, so the length found below is the record's
    // own limit and not this buffer's.
    wchar16 name[40];
    record.getSessionName(name, 40);
    EXPECT_EQ(Unicode::StrLen(name), DWMatchMakingInfo::SESSION_NAME_LENGTH);
}

TEST_F(NetRecords, SessionNamesOf32CharactersStayWholeLongerOnesAreCut)
{
    KitLog kit;
    DWMatchMakingInfo info;
    info.setSessionName(Wide(std::string(32, 'a')).data());
    EXPECT_TRUE(kit.lines.empty());
    info.setSessionName(Wide(std::string(40, 'b')).data());
    ASSERT_EQ(kit.lines.size(), 1u);
    EXPECT_EQ(kit.lines[0], "warn/MM Info: Session name truncated.");
    info.SetGameType(2);
    info.SetMapNameIndex(7);
    bdBitBuffer out(false);
    info.serialize(out);
    // Reads the record field by field, base part first, to get at the size of the name blob: 32
    // characters and a terminator at 2 bytes each are 66 bytes.
    bdBitBuffer probe = Received(out);
    tvk::net::MatchMakingInfoBase base;
    ASSERT_TRUE(base.deserialize(probe));
    int32_t type = 0, index = 0;
    uint32_t blob_size = 0;
    uint8_t blob[128];
    ASSERT_TRUE(probe.readInt32(type) && probe.readInt32(index) && probe.readBlob(blob, sizeof blob, blob_size));
    EXPECT_EQ(blob_size, 66u);

    bdBitBuffer in = Received(out);
    DWMatchMakingInfo read;
    ASSERT_TRUE(read.deserialize(in));
    wchar16 name[40];
    read.getSessionName(name, 40);
    EXPECT_EQ(Unicode::StrLen(name), 32);
    EXPECT_EQ(read.GetMapNameIndex(), 7);
    // The size counts the terminator, so room for 10 units gives 9 characters.
    read.getSessionName(name, 10);
    EXPECT_EQ(Unicode::StrLen(name), 9);
}

// A result stream of records, the `bad`th (if any) with a 68-byte name blob.
bdBitBuffer Results(int count, int bad = -1)
{
    // The game type is set to the record's position, which lets a test see which record ended up
    // in which slot. The default `bad` of -1 matches no position, so the whole stream is
    // well-formed.
    bdBitBuffer out(false);
    for (int i = 0; i < count; ++i) {
        DWMatchMakingInfo info;
        info.SetGameType(i);
        if (i != bad) {
            info.serialize(out);
            continue;
        }
        // Follows the layout of a good record up to the name, whose 68 bytes are one unit more
        // than the 66 allowed.
        info.MatchMakingInfoBase::serialize(out);
        out.writeInt32(i);
        out.writeInt32(0);
        const std::vector<uint8_t> name(68, 'x');
        out.writeBlob(name.data(), 68);
    }
    return Received(out);
}

TEST_F(NetRecords, ResultHoldersKeepWhatFitsAndStopAtABadRecord)
{
    KitLog kit;
    FindSessionsByGameTypeResult result;
    bdBitBuffer thirty = Results(30);
    // Too many results is not a failure: the first 25 are kept, the rest are dropped with a
    // warning, and the call still succeeds.
    EXPECT_TRUE(result.handleResult(30, thirty));
    EXPECT_EQ(result.m_count, 25u);
    EXPECT_EQ(result.m_results[24].GetGameType(), 24);
    ASSERT_EQ(kit.lines.size(), 1u);
    EXPECT_EQ(kit.lines[0], "warn/MM Queries: Received 30 results but can only store 25.");

    bdBitBuffer with_bad = Results(5, 3);
    EXPECT_FALSE(result.handleResult(5, with_bad));
    // Records 0 to 2 stay although the call fails at record 3. The count starts afresh on each
    // call, or it would still include the 25 from before.
    EXPECT_EQ(result.m_count, 3u);

    FindSessionByIDResult by_id;
    bdBitBuffer one = Results(1);
    EXPECT_TRUE(by_id.handleResult(1, one));
    EXPECT_EQ(by_id.m_count, 1u);
    bdBitBuffer none = Results(0);
    EXPECT_TRUE(by_id.handleResult(0, none));
    EXPECT_EQ(by_id.m_count, 0u);

    kit.lines.clear();
    // The warning comes from constructing the search, before any result arrives.
    FindSessionsByGameType search(256, 1, 0x7FFFFFFF, 0x7FFFFFFF);
    ASSERT_EQ(kit.lines.size(), 1u);
    EXPECT_EQ(kit.lines[0], "warn/MM Queries: Results class can only store 25 results, 256 requested.");
}

TEST_F(NetRecords, TheLocalPlayerNameHonoursItsBufferSize)
{
    DWMatchmaking matchmaking;
    wchar16 name[40];
    ASSERT_TRUE(matchmaking.GetLocalPlayerName(name, 40));
    const int length = Unicode::StrLen(name);
    EXPECT_GE(length, 11);  // "Player - 10" .. "Player - 999"
    EXPECT_LE(length, 12);
    wchar16 small[6];
    for (wchar16& c : small) c = 0xAAAA;
    // The size passed is one less than the array, so the last element acts as a guard: 4
    // characters and a terminator fill the 5 units, and the marker after them has to survive.
    ASSERT_TRUE(matchmaking.GetLocalPlayerName(small, 5));
    EXPECT_EQ(Unicode::StrLen(small), 4);
    EXPECT_EQ(small[5], 0xAAAA);  // nothing past the size
    EXPECT_EQ(matchmaking.GetHostName()[0], wchar16('M'));

    auto game = std::make_shared<GameInfo>();
    matchmaking.SetSelectedMPGame(game);
    // Selecting the game that is already selected must not release it. The count of 2 at the end
    // stands for `game` here and the one reference the matchmaking object holds.
    matchmaking.SetSelectedMPGame(matchmaking.GetSelectedMPGame());
    EXPECT_EQ(matchmaking.GetSelectedMPGame(), game);
    EXPECT_EQ(game.use_count(), 2);
}

}  // namespace
