/*
 * Checks a serialisation stream made of a byte buffer with a cursor, a string table, an object
 * table and a row of packed flags. Saving writes numbers and 16-bit object references into the
 * caller's buffer; loading first sets the size of a table and then fills its slots as references
 * are restored. References to strings and objects count from 1, with 0 for null. Failing calls
 * matter as much as good ones here: they return false or null, and several checks confirm that the
 * cursor or the table stayed as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/scClass.h"
#include "foundation/scStream.h"

namespace {

// A stream over its own buffer, for writing (readable end 0) or reading given bytes.
struct Buffered {
    // The stream works on a pointer into this vector, so the vector must not be resized once the
    // stream has been set up.
    std::vector<uint8_t> bytes;
    scStream stream;
    explicit Buffered(size_t capacity) : bytes(capacity) { stream.Initialize(bytes.data(), int(capacity), 0); }
    explicit Buffered(std::vector<uint8_t> data) : bytes(std::move(data))
    {
        stream.Initialize(bytes.data(), int(bytes.size()), int(bytes.size()));
    }
};

}  // namespace

TEST(scStream, ReadsAndWritesStopAtTheirLimits)
{
    Buffered w(6);
    // Of the 6 bytes this takes 4. The next double word fails without moving the cursor, which is
    // why the word after it still fits exactly.
    EXPECT_NE(w.stream.WriteDWord(0x04030201u), false);
    EXPECT_FALSE(w.stream.WriteDWord(0));  // 2 bytes left
    EXPECT_EQ(w.stream.GetDataSize(), 4u);
    EXPECT_TRUE(w.stream.WriteWord(0x0605));
    EXPECT_EQ(w.stream.WriteArray("x", 1), nullptr);
    EXPECT_EQ(w.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    Buffered r(w.bytes);
    r.stream.Reset(5);  // only five bytes are readable
    uint32_t d = 0;
    uint16_t word = 0;
    uint8_t b = 0;
    EXPECT_NE(r.stream.ReadDWord(d), nullptr);
    EXPECT_EQ(d, 0x04030201u);
    // Two bytes from position 4 would end at 6, past the readable 5, although the buffer itself
    // holds 6.
    EXPECT_EQ(r.stream.ReadWord(word), nullptr);  // would pass the readable end
    EXPECT_EQ(r.stream.GetDataSize(), 4u);        // nothing consumed
    EXPECT_NE(r.stream.ReadByte(b), nullptr);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(r.stream.ReadByte(b), nullptr);
}

TEST(scStream, InitializeNeverLetsReadsPassTheBuffer)
{
    uint8_t bytes[4] = {};
    scStream s;
    // The readable end is cut down to the capacity. A null buffer or a negative size gives
    // capacity 0, so later reads and writes fail instead of following the pointer.
    s.Initialize(bytes, 4, 1000);
    EXPECT_EQ(s.GetMaxReadDataSize(), 4u);
    s.Initialize(nullptr, 100, 100);
    EXPECT_EQ(s.GetCapacity(), 0u);
    EXPECT_EQ(s.GetMaxReadDataSize(), 0u);
    uint8_t b;
    EXPECT_EQ(s.ReadByte(b), nullptr);
    EXPECT_EQ(s.WriteArray(&b, 1), nullptr);
    s.Initialize(bytes, -5, -5);
    EXPECT_EQ(s.GetCapacity(), 0u);
}

TEST(scStream, SeekStaysWithinTheReadableEndOrTheCapacity)
{
    Buffered r(std::vector<uint8_t>(8));
    r.stream.Reset(5);
    EXPECT_TRUE(r.stream.Seek(5));
    EXPECT_FALSE(r.stream.Seek(6));
    EXPECT_EQ(r.stream.GetDataSize(), 5u);  // unchanged
    r.stream.Reset(0);                      // no readable end: the capacity limits
    EXPECT_TRUE(r.stream.Seek(8));
    EXPECT_FALSE(r.stream.Seek(9));
    scStream empty;
    // Without a buffer even position 0 is refused.
    EXPECT_FALSE(empty.Seek(0));
}

TEST(scStream, PackedWords)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
        uint16_t value;
        uint32_t consumed;
    };
    // A value below 255 takes one byte. The byte 255 announces a full word, low byte first, so
    // 0xFF 0x34 0x12 is 0x1234. When that word is cut short, the marker byte is not consumed
    // either.
    const Case cases[] = {
        {{0xFF, 0x34, 0x12}, true, 0x1234, 3},
        {{0xFE}, true, 254, 1},
        {{0x00}, true, 0, 1},
        {{0xFF, 0x34}, false, 0, 0},
        {{}, false, 0, 0},
    };
    for (const Case& c : cases) {
        Buffered r(c.bytes);
        uint16_t v = 0;
        EXPECT_EQ(r.stream.ReadPackedWord(v) != nullptr, c.ok);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(r.stream.GetDataSize(), c.consumed);
    }
    Buffered w(16);
    // 254 takes one byte, while 255 and 0xFFFF take three each, 7 in all. 255 needs the long form
    // because its single byte is the marker. 0x10000 does not fit in 16 bits and adds nothing.
    for (uint32_t v : {254u, 255u, 0xFFFFu}) EXPECT_TRUE(w.stream.WritePackedWord(v));
    EXPECT_FALSE(w.stream.WritePackedWord(0x10000u));
    EXPECT_EQ(std::vector<uint8_t>(w.bytes.begin(), w.bytes.begin() + w.stream.GetDataSize()),
              (std::vector<uint8_t>{254, 255, 255, 0, 255, 255, 255}));
}

TEST(scStream, FloatsAndDoublesAreLittleEndian)
{
    Buffered w(12);
    EXPECT_TRUE(w.stream.WriteFloat(1.0f));
    EXPECT_TRUE(w.stream.WriteDouble(-2.5));
    // 1.0f is 0x3F800000 and -2.5 is 0xC004000000000000, both stored from the lowest byte up.
    EXPECT_EQ(w.bytes, (std::vector<uint8_t>{0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x04, 0xC0}));
    Buffered r(w.bytes);
    float f = 0;
    double d = 0;
    EXPECT_TRUE(r.stream.ReadFloat(f));
    EXPECT_TRUE(r.stream.ReadDouble(d));
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, -2.5);
    EXPECT_FALSE(r.stream.ReadFloat(f));
}

TEST(scStream, StringTableDeduplicatesOnRequest)
{
    scStream s;
    // Separate std::string objects give equal text at different addresses, so a match between a
    // and b has to come from comparing the characters.
    std::string a = "name", b = "name", c = "Name";
    EXPECT_EQ(s.AddString(nullptr, true), 0u);
    uint32_t first = s.AddString(a.c_str(), true);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(s.AddString(b.c_str(), true), first);  // equal text, other pointer
    EXPECT_EQ(s.AddString(c.c_str(), true), 2u);     // case-sensitive
    EXPECT_EQ(s.AddString(a.c_str(), false), 3u);    // without de-duplication: always new
    EXPECT_EQ(s.AddString(a.c_str(), false), 4u);
    EXPECT_EQ(s.AddString("", true), 5u);
    EXPECT_STREQ(s.GetString(2), "Name");
    EXPECT_EQ(s.GetString(0), nullptr);
    EXPECT_EQ(s.GetString(6), nullptr);
    // Four strings of four letters take 5 bytes each with their terminators, and the empty one
    // takes 1: 21 in all.
    EXPECT_EQ(s.CalcStringsSize(), 5u * 4 + 1);

    std::unique_ptr<char[]> dump;
    uint32_t size = 0;
    ASSERT_TRUE(s.DumpStrings(dump, size));
    ASSERT_EQ(size, 21u);
    // The literal spells out 20 bytes; the twenty-first is its own closing zero, which stands for
    // the empty string.
    EXPECT_EQ(std::memcmp(dump.get(), "name\0Name\0name\0name\0", 21), 0);
}

TEST(scStream, PresizedStringTableIsFilledBySlot)
{
    scStream s;
    s.SetNumStrings(2);
    EXPECT_EQ(s.GetNumStrings(), 2u);
    EXPECT_EQ(s.GetString(1), nullptr);  // not filled yet
    // InsertString counts slots from 0 and GetString counts references from 1, so slot 1 is read
    // back as string 2.
    EXPECT_TRUE(s.InsertString(1, "second"));
    EXPECT_FALSE(s.InsertString(2, "beyond"));
    EXPECT_STREQ(s.GetString(2), "second");
    // Inserted entries take part in de-duplication.
    EXPECT_EQ(s.AddString("second", true), 2u);
}

TEST(scStream, ObjectReferences)
{
    scClass a, b, unknown;
    Buffered w(32);
    EXPECT_FALSE(w.stream.StoreObject(nullptr));
    EXPECT_TRUE(w.stream.StoreObject(&a));
    EXPECT_TRUE(w.stream.StoreObject(&b));
    EXPECT_TRUE(w.stream.StoreObject(&a));  // already known: same index
    EXPECT_EQ(w.stream.GetNumObjects(), 2u);
    EXPECT_TRUE(w.stream.WriteObject(nullptr));
    EXPECT_TRUE(w.stream.WriteObject(&b));
    EXPECT_FALSE(w.stream.WriteObject(&unknown));  // never stored
    EXPECT_EQ(w.stream.GetNumObjects(), 2u);       // and not added
    // Five references of two bytes: a, b, a again, null and b. The refused calls left no bytes
    // behind.
    EXPECT_EQ(std::vector<uint8_t>(w.bytes.begin(), w.bytes.begin() + w.stream.GetDataSize()),
              (std::vector<uint8_t>{1, 0, 2, 0, 1, 0, 0, 0, 2, 0}));

    // Loading: a table of two empty slots.
    scClass a2, b2;
    // The first ten bytes repeat the saved data; the references 3, 2 and 0 after them are there to
    // fail.
    Buffered r(std::vector<uint8_t>{1, 0, 2, 0, 1, 0, 0, 0, 2, 0, 3, 0, 2, 0, 0, 0});
    r.stream.SetNumObjects(2);
    // Starting from a non-null pointer shows that ReadObject itself clears ref for a null
    // reference.
    const scClass* ref = &a;
    EXPECT_TRUE(r.stream.RestoreObject(&a2));
    EXPECT_TRUE(r.stream.RestoreObject(&b2));
    EXPECT_TRUE(r.stream.RestoreObject(&a2));  // the slot already holds it
    EXPECT_TRUE(r.stream.ReadObject(&ref));
    EXPECT_EQ(ref, nullptr);
    EXPECT_TRUE(r.stream.ReadObject(&ref));
    EXPECT_EQ(ref, &b2);
    EXPECT_FALSE(r.stream.ReadObject(&ref));  // index 3: beyond the table
    EXPECT_EQ(ref, nullptr);
    EXPECT_FALSE(r.stream.RestoreObject(&a2));  // slot 2 holds another object
    EXPECT_FALSE(r.stream.RestoreObject(&a2));  // index 0 names no slot
    EXPECT_FALSE(r.stream.ReadObject(&ref));    // the data has ended
    EXPECT_FALSE(r.stream.RestoreObject(nullptr));
}

TEST(scStream, ReferenceToAnUnrestoredSlotFails)
{
    scClass a;
    Buffered r(std::vector<uint8_t>{2, 0, 2, 0});
    r.stream.SetNumObjects(2);
    const scClass* ref = &a;
    // Index 2 is within the table, but nothing has been restored into its slot, so the read fails
    // and does not pass as a null reference.
    EXPECT_FALSE(r.stream.ReadObject(&ref));
    EXPECT_EQ(ref, nullptr);
    EXPECT_TRUE(r.stream.RestoreObject(&a));
    EXPECT_EQ(r.stream.GetObjectA(2), &a);
    EXPECT_EQ(r.stream.GetObjectA(3), nullptr);
}

TEST(scStream, The65536thDistinctObjectCannotBeStored)
{
    std::vector<scClass> objects(65536);
    // Indices have 16 bits and 0 is taken by null, which leaves 65535 objects. After that many
    // stores, 2 of the 131072 bytes are still free, so the refusal below comes from the index
    // limit and not from a full buffer.
    std::vector<uint8_t> buffer(2 * objects.size());
    scStream s;
    s.Initialize(buffer.data(), int(buffer.size()), 0);
    for (size_t i = 0; i + 1 < objects.size(); ++i) ASSERT_TRUE(s.StoreObject(&objects[i])) << i;
    EXPECT_FALSE(s.StoreObject(&objects.back()));
    EXPECT_TRUE(s.WriteObject(&objects[65534]));  // the 65535th is still a valid reference
    EXPECT_FALSE(s.WriteObject(&objects.back()));
}

TEST(scStream, FlagsPackLeastSignificantBitFirst)
{
    // The stream is never given a buffer: flags are kept apart from the byte data.
    scStream w;
    const bool pattern[9] = {true, false, true, true, false, false, false, true, true};
    for (bool f : pattern) w.WriteFlag(f);
    EXPECT_EQ(w.GetFlagCursor(), 9u);
    EXPECT_EQ(w.GetFlagsSize(), 2u);
    // The first eight flags set bits 0, 2, 3 and 7: 1 + 4 + 8 + 128 is 0x8D. The ninth starts a
    // new byte.
    EXPECT_EQ(w.GetFlagsPtr()[0], 0x8D);
    EXPECT_EQ(w.GetFlagsPtr()[1], 0x01);

    scStream r;
    // The flag count has to be set before the bytes are copied in, as it provides the storage and
    // the limit that ReadFlag stops at.
    r.SetNumFlags(9);
    EXPECT_EQ(r.GetNumFlags(), 9u);
    std::memcpy(r.GetFlagsPtr(), w.GetFlagsPtr(), 2);
    for (bool expected : pattern) {
        bool f = !expected;
        ASSERT_TRUE(r.ReadFlag(f));
        EXPECT_EQ(f, expected);
    }
    bool tenth = true;
    EXPECT_FALSE(r.ReadFlag(tenth));
    // A failed read sets the flag to false and does not leave it as it was.
    EXPECT_FALSE(tenth);

    scStream many;  // growth beyond the first block of flag bytes keeps the earlier bits
    for (int i = 0; i < 1000; ++i) many.WriteFlag(i % 3 == 0);
    EXPECT_EQ(many.GetFlagsSize(), 125u);
    // Multiples of 3 below 8 are 0, 3 and 6, giving 1 + 8 + 64, which is 0x49.
    EXPECT_EQ(many.GetFlagsPtr()[0], 0x49);
}

TEST(scStream, RootClassRegistersItselfAndAnswersDefaults)
{
    scClass root;
    EXPECT_FALSE(root.OnEvent("OnEnter", nullptr));
    EXPECT_FALSE(root.IsEventHandled("OnEnter"));
    char name[8] = "keep";
    EXPECT_FALSE(root.GetScriptName(name));
    EXPECT_STREQ(name, "keep");
    EXPECT_TRUE(root.ShouldSave());
    EXPECT_EQ(root.GetProcessCount(), 0);
    EXPECT_EQ(root.GetProcess(0), nullptr);
    EXPECT_EQ(root.GetProcessIndex(nullptr), -1);
    EXPECT_TRUE(root.DynamicType(scClass::TYPE_ID));
    EXPECT_FALSE(root.DynamicType(98));
    EXPECT_STREQ(root.GetClassNameA(), "unknown class");
    // The cast gives null even though the object answers to this TYPE_ID just above, so callers
    // have to expect null for a plain root object.
    EXPECT_EQ(scClass::DynamicCast(&root), nullptr);

    Buffered w(4);
    EXPECT_TRUE(root.SaveState(w.stream));
    EXPECT_EQ(w.stream.GetNumObjects(), 1u);
    Buffered r(w.bytes);
    // The readable end is moved to what was actually written, and the object table needs its one
    // slot before LoadState can register the object there.
    r.stream.Reset(w.stream.GetDataSize());
    r.stream.SetNumObjects(1);
    scClass restored;
    EXPECT_TRUE(restored.LoadState(r.stream));
    EXPECT_EQ(r.stream.GetObjectA(1), &restored);

    // This object is on the heap because scRelease deletes it; the local objects above must not be
    // released that way.
    scClass* owned = new scClass;
    owned->scRelease();  // deletes it (the sanitizer build would report a leak otherwise)
}
