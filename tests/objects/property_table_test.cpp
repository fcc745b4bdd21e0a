// Property tables: shared descriptors, the value-map text forms and the refused entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "objects/OrrimPropertyTable.h"
#include "objects/OrrimPropertyText.h"
#include "support/LogCapture.h"

namespace {

// An object class with one property of every value type, declared the way level-object classes
// declare theirs.
struct Gadget {
    // The initial values matter to the tests: a refused entry has to leave them standing, as the
    // 0.0f checked for an unknown name.
    int8_t s8 = 0;
    uint8_t u8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    float f = 0.0f;
    baseString text;
    VECTOR2 v2{0, 0};
    VECTOR3 v3{0, 0, 0};
    VECTOR4 v4{0, 0, 0, 0};
    COLOR colour;
    bool flag = false;
    QUAT q{0, 0, 0, 1};
    // The table holds the address of its Gadget, set in the constructor, so a Gadget must stay
    // where it was built while its table is in use.
    OrrimPropertyTable table;

    // One registry for all Gadgets: the first one creates the descriptors and later ones receive
    // the same, each adding a reference.
    static tvk::OrrimPropertyRegistry s_registry;
    // Called for a descriptor whose last reference is gone. Taking it out of the registry keeps
    // `Find` from returning it and makes the next declaration create a new one.
    static void ReleaseProperty(OrrimBaseProperty* property) { s_registry.Remove(property); }

    // The field is a template argument, so each instantiation is an ordinary function with no
    // state and can be shared by all objects; the object arrives as the pointer given to `setObj`.
    template <class T, T Gadget::*Field>
    static void Set(void* object, const T* value) { static_cast<Gadget*>(object)->*Field = *value; }
    template <class T, T Gadget::*Field>
    static T Get(void* object) { return static_cast<Gadget*>(object)->*Field; }

    // `T` and `type` are given separately and must agree: a descriptor whose value type does not
    // fit its code is neither read nor written, as the test with the "odd" property shows.
    template <class T, T Gadget::*Field>
    void Declare(const char* name, OrrimPropertyType type)
    {
        s_registry.Declare<T>(table, name, type, &Set<T, Field>, &Get<T, Field>);
    }

    // The names given here are the keys the tests use, and some differ from the field: `i32` is
    // "int", `text` is "string" and `colour` is "color".
    Gadget()
    {
        table.setObj(this);
        Declare<int8_t, &Gadget::s8>("s8", ORRIM_PROPERTY_S8);
        Declare<uint8_t, &Gadget::u8>("u8", ORRIM_PROPERTY_U8);
        Declare<int16_t, &Gadget::s16>("s16", ORRIM_PROPERTY_S16);
        Declare<uint16_t, &Gadget::u16>("u16", ORRIM_PROPERTY_U16);
        Declare<int32_t, &Gadget::i32>("int", ORRIM_PROPERTY_INT);
        Declare<uint32_t, &Gadget::u32>("u32", ORRIM_PROPERTY_U32);
        Declare<float, &Gadget::f>("float", ORRIM_PROPERTY_FLOAT);
        Declare<baseString, &Gadget::text>("string", ORRIM_PROPERTY_STRING);
        Declare<VECTOR2, &Gadget::v2>("vector2", ORRIM_PROPERTY_VECTOR2);
        Declare<VECTOR3, &Gadget::v3>("vector3", ORRIM_PROPERTY_VECTOR3);
        Declare<VECTOR4, &Gadget::v4>("vector4", ORRIM_PROPERTY_VECTOR4);
        Declare<COLOR, &Gadget::colour>("color", ORRIM_PROPERTY_COLOR);
        Declare<bool, &Gadget::flag>("bool", ORRIM_PROPERTY_BOOL);
        Declare<QUAT, &Gadget::q>("quat", ORRIM_PROPERTY_QUAT);
    }
};

tvk::OrrimPropertyRegistry Gadget::s_registry(&Gadget::ReleaseProperty);

// The number of `Declare` calls in the constructor; a property added there needs this raised and
// its name entered in the expected order further down.
constexpr uint32_t kGadgetProperties = 14;

// `type` is the code carried by the value, not looked up from the property, so a test can hand
// over a code that disagrees.
tvk::PropertyValueMap OneValue(const char* name, OrrimPropertyType type, const char* text)
{
    tvk::PropertyValueMap values;
    values.Insert(baseString(name), OrrimPropertyValue{type, baseString(text)});
    return values;
}

// Goes through the table's whole value map, so it shows what the table would write. The marker
// text tells a property that is not listed from one whose text is empty.
std::string TextOf(const OrrimPropertyTable& table, const char* name)
{
    tvk::PropertyValueMap values;
    table.getValueMap(values);
    auto it = values.Find(name);
    return it.IsEnd() ? std::string("<missing>") : std::string(it.GetValue().text.c_str());
}

// Counts releases of descriptors made by hand, outside the registry. It is shared between tests,
// so each one using it sets it to zero first.
int s_released = 0;
void CountRelease(OrrimBaseProperty*) { ++s_released; }

class PropertyTableTest : public ::testing::Test {
protected:
    // The registry is static and would carry descriptors into the next test. The test body's own
    // objects are already destroyed when this runs.
    void TearDown() override { Gadget::s_registry.Reset(); }
};

TEST_F(PropertyTableTest, DescriptorsAreSharedPerClassAndLiveWhileAnObjectHoldsThem)
{
    OrrimBaseProperty* first_descriptor = nullptr;
    {
        Gadget first;
        ASSERT_EQ(Gadget::s_registry.GetCount(), kGadgetProperties);
        // This pointer owns no reference. It may be used only inside the block, while `first`
        // keeps the descriptor alive.
        first_descriptor = Gadget::s_registry.Find("float");
        ASSERT_NE(first_descriptor, nullptr);
        EXPECT_EQ(first_descriptor->GetReferenceCount(), 1);
        {
            Gadget second;
            EXPECT_EQ(Gadget::s_registry.Find("float"), first_descriptor);
            EXPECT_EQ(first_descriptor->GetReferenceCount(), 2);
            EXPECT_EQ(second.table.getCount(), kGadgetProperties);
        }
        EXPECT_EQ(first_descriptor->GetReferenceCount(), 1);
    }
    // The last Gadget took all fourteen descriptors with it: the registry itself holds no
    // reference that would keep them.
    EXPECT_EQ(Gadget::s_registry.GetCount(), 0u);

    Gadget third;
    OrrimBaseProperty* fresh = Gadget::s_registry.Find("float");
    ASSERT_NE(fresh, nullptr);
    // The new descriptor is judged by its count and not compared with the old pointer, since an
    // allocator may hand out the same address again.
    EXPECT_EQ(fresh->GetReferenceCount(), 1);
}

// A declaration finds its descriptor as a lookup by name does, wherever the name lives: a buffer
// that held another name, and a registry emptied in between, get descriptors of their own.
TEST_F(PropertyTableTest, ADeclarationFindsTheDescriptorOfItsNameAsTheRegistryNowHoldsIt)
{
    // Goes directly to the registry so that the name and the table can be chosen freely. No object
    // is set on these tables, which is enough as no value is read or written.
    const auto declare = [](OrrimPropertyTable& table, const char* name) {
        return Gadget::s_registry.Declare<float>(table, name, ORRIM_PROPERTY_FLOAT, &Gadget::Set<float, &Gadget::f>,
                                                 &Gadget::Get<float, &Gadget::f>);
    };
    // One buffer serves for two names. Its address never changes, so a descriptor remembered by
    // the name's address alone would wrongly give alpha for "beta".
    char name[16] = "alpha";
    OrrimPropertyTable first, second, third, fourth;
    OrrimBaseProperty* alpha = declare(first, name);
    // A second table, so that the first keeps its entry and alpha stays referenced during the
    // comparison.
    EXPECT_EQ(declare(second, name), alpha);
    std::strcpy(name, "beta");
    OrrimBaseProperty* beta = declare(third, name);
    EXPECT_NE(beta, alpha);
    EXPECT_EQ(beta->GetName(), baseString("beta"));
    EXPECT_EQ(Gadget::s_registry.GetCount(), 2u);

    Gadget::s_registry.Reset();
    // The buffer and its text are as they were for `beta`, so only the emptied registry can be the
    // reason for a new descriptor.
    OrrimBaseProperty* again = declare(fourth, name);
    EXPECT_NE(again, beta);
    EXPECT_EQ(Gadget::s_registry.Find("beta"), again);
}

TEST_F(PropertyTableTest, ValueTextsParseAndPrintInTheirFixedForms)
{
    // Each text is set into a field and printed from it again, so `printed` shows what the field
    // kept and not the text that was given.
    struct Case {
        const char* property;
        OrrimPropertyType type;
        const char* text;
        const char* printed;
    };
    // Integers take the leading number and wrap to their width: 300 - 256 = 44, 200 - 256 = -56,
    // -40000 + 65536 = 25536. A bool is true for exactly "true". Colours are hexadecimal with or
    // without the prefix and print without leading zeros. Vector parts are separated by commas, so
    // "1 2 3" yields only its first number. Missing parts become 0, except the last of a
    // quaternion, which becomes 1.
    const Case cases[] = {
        {"int", ORRIM_PROPERTY_INT, "12abc", "12"},
        {"int", ORRIM_PROPERTY_INT, "abc", "0"},
        {"int", ORRIM_PROPERTY_INT, "-7", "-7"},
        {"int", ORRIM_PROPERTY_INT, "  42", "42"},
        {"u8", ORRIM_PROPERTY_U8, "300", "44"},
        {"s8", ORRIM_PROPERTY_S8, "200", "-56"},
        {"s16", ORRIM_PROPERTY_S16, "-40000", "25536"},
        {"u16", ORRIM_PROPERTY_U16, "65537", "1"},
        {"u32", ORRIM_PROPERTY_U32, "4294967295", "4294967295"},
        {"u32", ORRIM_PROPERTY_U32, "x", "0"},
        {"bool", ORRIM_PROPERTY_BOOL, "true", "true"},
        {"bool", ORRIM_PROPERTY_BOOL, "TRUE", "false"},
        {"bool", ORRIM_PROPERTY_BOOL, " true", "false"},
        {"bool", ORRIM_PROPERTY_BOOL, "true ", "false"},
        {"float", ORRIM_PROPERTY_FLOAT, "1.5", "1.500000"},
        {"float", ORRIM_PROPERTY_FLOAT, "junk", "0.000000"},
        {"string", ORRIM_PROPERTY_STRING, "any text, kept", "any text, kept"},
        {"color", ORRIM_PROPERTY_COLOR, "0xFF00FF00", "0xFF00FF00"},
        {"color", ORRIM_PROPERTY_COLOR, "80402010", "0x80402010"},
        {"color", ORRIM_PROPERTY_COLOR, "zz", "0x0"},
        {"quat", ORRIM_PROPERTY_QUAT, "1, 2, 3", "1.000000, 2.000000, 3.000000, 1.000000"},
        {"quat", ORRIM_PROPERTY_QUAT, "", "0.000000, 0.000000, 0.000000, 1.000000"},
        {"vector3", ORRIM_PROPERTY_VECTOR3, "1 2 3", "1.000000, 0.000000, 0.000000"},
        {"vector3", ORRIM_PROPERTY_VECTOR3, "1,2,3", "1.000000, 2.000000, 3.000000"},
        {"vector2", ORRIM_PROPERTY_VECTOR2, "0.25, -4", "0.250000, -4.000000"},
        {"vector4", ORRIM_PROPERTY_VECTOR4, "1, 2", "1.000000, 2.000000, 0.000000, 0.000000"},
    };
    for (const Case& c : cases) {
        // A new Gadget for each row, so no row sees a value left by the one before, as several
        // rows set the same property.
        Gadget gadget;
        gadget.table.setValueMap(OneValue(c.property, c.type, c.text));
        EXPECT_EQ(TextOf(gadget.table, c.property), c.printed) << c.property << " <- '" << c.text << "'";
    }
}

TEST_F(PropertyTableTest, ColourTextGivesChannelsInStepsOf255)
{
    Gadget gadget;
    // The bytes from the top are alpha, red, green and blue: FF, 00, FF, 00. Each is divided by
    // 255, so the two ends give exactly 1 and 0 and can be compared without a tolerance.
    gadget.table.setValueMap(OneValue("color", ORRIM_PROPERTY_COLOR, "0xFF00FF00"));
    EXPECT_EQ(gadget.colour.a, 1.0f);
    EXPECT_EQ(gadget.colour.r, 0.0f);
    EXPECT_EQ(gadget.colour.g, 1.0f);
    EXPECT_EQ(gadget.colour.b, 0.0f);
}

TEST_F(PropertyTableTest, ColourChannelsOutsideTheUnitRangeWrapAndNonFiniteOnesPrintAsZero)
{
    struct Case {
        COLOR colour;
        uint32_t value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 7F, 0.25 gives 63.75
    // and so 3F. The constructor takes alpha last, while the value has it in the top byte. As for
    // 1e30, a float of that size has 24 significant bits and lies above 2 to the 99th, so its low
    // eight bits are zero.
    const Case cases[] = {
        {COLOR(0.5f, 0.25f, 1.0f, 1.0f), 0xFF7F3FFFu},
        {COLOR(2.0f, 0.0f, 0.0f, 0.0f), 0x00FE0000u},     // 510 modulo 256
        {COLOR(-1.0f / 255.0f, 0.0f, 0.0f, 0.0f), 0x00FF0000u},  // -1 modulo 256
        {COLOR(nan, inf, -inf, 1e30f), 0x00000000u},  // 1e30 x 255 is a multiple of 256
    };
    for (const Case& c : cases) EXPECT_EQ(tvk::PropertyColorValue(c.colour), c.value) << std::hex << c.value;
}

TEST_F(PropertyTableTest, MismatchedTypeCodeIsLoggedWithBothTypeNamesAndLeavesTheValue)
{
    Gadget gadget;
    // Neither the default 0 nor the offered 7, so a reset field and a converted value would both
    // be noticed.
    gadget.f = 2.5f;
    // Captures from here on and keeps collecting, so the second check below looks for text that
    // the first message does not contain.
    tvk::test::LogCapture log;
    gadget.table.setValueMap(OneValue("float", ORRIM_PROPERTY_INT, "7"));
    EXPECT_EQ(gadget.f, 2.5f);
    EXPECT_TRUE(log.contains("OrrimPropertyTable::setValueMap: Property type and value type differ! (prop name: float, "
                             "val type = int / prop. type = float)"));

    // A code outside the known types still goes through the comparison: it is refused in the same
    // way and named "unknown" in the message.
    gadget.table.setValueMap(OneValue("float", OrrimPropertyType(99), "7"));
    EXPECT_EQ(gadget.f, 2.5f);
    EXPECT_TRUE(log.contains("val type = unknown / prop. type = float"));
}

TEST_F(PropertyTableTest, UnknownNamesAreIgnoredSilently)
{
    Gadget gadget;
    tvk::test::LogCapture log;
    // The code is the right one for the property, so the capital letter alone makes the entry
    // unknown. Names are compared with case here, unlike preset names.
    gadget.table.setValueMap(OneValue("Float", ORRIM_PROPERTY_FLOAT, "3"));
    EXPECT_EQ(gadget.f, 0.0f);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_FALSE(gadget.table.hasProperty("Float"));
    EXPECT_TRUE(gadget.table.hasProperty("float"));
}

TEST_F(PropertyTableTest, EntriesOfOneNameApplyInInsertionOrder)
{
    Gadget gadget;
    tvk::PropertyValueMap values;
    values.Insert(baseString("int"), OrrimPropertyValue{ORRIM_PROPERTY_INT, baseString("1")});
    values.Insert(baseString("int"), OrrimPropertyValue{ORRIM_PROPERTY_INT, baseString("2")});
    // The map keeps both entries under the one name and does not replace the first; the final 2
    // comes from applying 1 and then 2.
    EXPECT_EQ(values.GetCount(), 2u);
    gadget.table.setValueMap(values);
    EXPECT_EQ(gadget.i32, 2);
}

TEST_F(PropertyTableTest, ValueMapListsEveryPropertyInBytewiseNameOrder)
{
    Gadget gadget;
    gadget.f = 1.5f;
    gadget.flag = true;
    tvk::PropertyValueMap values;
    gadget.table.getValueMap(values);
    // Must stop the test on failure, because the loop below indexes `expected` once per entry and
    // the array has exactly this many names.
    ASSERT_EQ(values.GetCount(), kGadgetProperties);
    // Bytewise order compares characters and not numbers: "s16" precedes "s8" because '1' is below
    // '8', and "s8" precedes "string" because digits are below letters.
    const char* expected[] = {"bool", "color", "float", "int", "quat", "s16", "s8", "string",
                              "u16", "u32", "u8", "vector2", "vector3", "vector4"};
    int i = 0;
    for (auto it = values.Begin(); !it.IsEnd(); ++it, ++i) EXPECT_STREQ(it.GetKey().c_str(), expected[i]);
    EXPECT_EQ(values.Find("float").GetValue().type, ORRIM_PROPERTY_FLOAT);
    EXPECT_STREQ(values.Find("float").GetValue().text.c_str(), "1.500000");
    EXPECT_STREQ(values.Find("bool").GetValue().text.c_str(), "true");
}

TEST_F(PropertyTableTest, TextWrittenByTheTableReadsBackToTheSameValues)
{
    // The values are chosen to survive the text exactly: 1.25, -2.5 and 0.5 are exact in binary
    // and need no more than six decimals, and the colour channels are 0 or 1. A channel of 0.5
    // would be written as 127 and come back as 127/255.
    Gadget source;
    source.s8 = -5;
    source.u16 = 65535;
    source.i32 = -123456;
    source.text = "Authority Script";
    source.v3 = VECTOR3(1.25f, -2.5f, 1000.0f);
    source.colour = COLOR(1.0f, 0.0f, 1.0f, 1.0f);
    source.q = QUAT(0.5f, 0.5f, 0.5f, 0.5f);
    tvk::PropertyValueMap values;
    source.table.getValueMap(values);

    // Both Gadgets use the same descriptors, so the values reach this one only because its table
    // passes its own object to the setters.
    Gadget copy;
    copy.table.setValueMap(values);
    EXPECT_EQ(copy.s8, -5);
    EXPECT_EQ(copy.u16, 65535);
    EXPECT_EQ(copy.i32, -123456);
    EXPECT_STREQ(copy.text.c_str(), "Authority Script");
    EXPECT_EQ(copy.v3.x, 1.25f);
    EXPECT_EQ(copy.v3.y, -2.5f);
    EXPECT_EQ(copy.v3.z, 1000.0f);
    EXPECT_EQ(copy.colour.r, 1.0f);
    EXPECT_EQ(copy.colour.g, 0.0f);
    EXPECT_EQ(copy.q.w, 0.5f);
}

TEST_F(PropertyTableTest, HugeFloatsPrintInFull)
{
    Gadget gadget;
    // 3.0e38 lies just below the largest float and has 39 digits before the point. With the point
    // and six decimals that is 46 characters, so four numbers, two minus signs and three
    // separators of two characters come to 192.
    gadget.v4 = VECTOR4(-3.0e38f, 3.0e38f, -3.0e38f, 3.0e38f);
    const std::string text = TextOf(gadget.table, "vector4");
    EXPECT_GT(text.size(), 160u);
    Gadget copy;
    copy.table.setValueMap(OneValue("vector4", ORRIM_PROPERTY_VECTOR4, text.c_str()));
    // The last component is the one checked: it is right only if the text was not cut anywhere
    // before its end.
    EXPECT_EQ(copy.v4.w, 3.0e38f);
}

TEST_F(PropertyTableTest, ReplacingAPropertyReleasesTheReplacedDescriptor)
{
    s_released = 0;
    {
        // The inner block ends the table's life before the last check, which counts the release
        // made by its destructor.
        OrrimPropertyTable table;
        // The reference that comes with `new` passes to the table in `addProperty`, so nothing
        // here releases it. The accessors are empty and no object is set; the test looks at names
        // and types only.
        auto* first = new OrrimProperty<int32_t>("speed", ORRIM_PROPERTY_INT, {});
        first->SetReleaseHook(&CountRelease);
        table.addProperty(first);
        auto* second = new OrrimProperty<float>("speed", ORRIM_PROPERTY_FLOAT, {});
        second->SetReleaseHook(&CountRelease);
        // The same name with another type replaces the entry and does not add one: the first
        // descriptor is released at once, and the table still counts one property.
        table.addProperty(second);
        EXPECT_EQ(s_released, 1);
        EXPECT_EQ(table.getCount(), 1u);
        // The entry now goes by the new descriptor's name (the first one's is gone with it).
        EXPECT_TRUE(table.hasProperty("speed"));
        tvk::PropertyValueMap values;
        table.getValueMap(values);
        ASSERT_EQ(values.GetCount(), 1u);
        // The key is read after the first descriptor has gone, so it would be wrong if the entry
        // still pointed at that one's name.
        EXPECT_STREQ(values.Begin().GetKey().c_str(), "speed");
        EXPECT_EQ(values.Begin().GetValue().type, ORRIM_PROPERTY_FLOAT);
    }
    EXPECT_EQ(s_released, 2);
}

TEST_F(PropertyTableTest, TablesOfTheSameDescriptorsShareTheirNamesYetChangeOnlyTheirOwn)
{
    s_released = 0;
    const auto make = [](const char* name, OrrimPropertyType type) {
        auto* property = new OrrimProperty<int32_t>(name, type, {});
        property->SetReleaseHook(&CountRelease);
        return property;
    };
    OrrimBaseProperty* a = make("a", ORRIM_PROPERTY_INT);
    OrrimBaseProperty* b = make("b", ORRIM_PROPERTY_INT);
    OrrimBaseProperty* c = make("c", ORRIM_PROPERTY_INT);
    // Same name as `b` but another code. The codes print as "S32" and "int", which makes it
    // visible which of the two a table holds.
    OrrimBaseProperty* b2 = make("b", ORRIM_PROPERTY_S32);
    // Writes each entry as name and type name run together, so "aint bS32 " stands for a as int
    // and b as S32.
    const auto types = [](const OrrimPropertyTable& table) {
        tvk::PropertyValueMap values;
        table.getValueMap(values);
        std::string out;
        for (auto it = values.Begin(); !it.IsEnd(); ++it)
            out += std::string(it.GetKey().c_str()) + OrrimPropertyTypeName(it.GetValue().type) + " ";
        return out;
    };
    auto first = std::make_unique<OrrimPropertyTable>();
    auto second = std::make_unique<OrrimPropertyTable>();
    auto third = std::make_unique<OrrimPropertyTable>();
    // Each table takes over one reference per descriptor, as the registry's Declare hands out.
    for (OrrimPropertyTable* table : {first.get(), second.get()}) {
        for (OrrimBaseProperty* p : {a, b}) {
            // `addProperty` takes a reference over and does not add one, so each table needs its
            // own; without this the second table would hold a descriptor it has no claim on.
            p->AddReference();
            table->addProperty(p);
        }
    }
    a->AddReference();
    third->addProperty(a);
    c->AddReference();
    third->addProperty(c);
    first->addProperty(b2);  // the creator's reference of b2
    // From here only the tables hold references. Descriptor a went from 1 to 4 and is back at 3.
    // Descriptor b reached 3, lost one when b2 replaced it in the first table and one here, which
    // leaves 1.
    for (OrrimBaseProperty* p : {a, b, c}) OrrimBaseProperty::Release(p);  // the creators' references
    EXPECT_EQ(s_released, 0);
    EXPECT_EQ(a->GetReferenceCount(), 3);
    EXPECT_EQ(b->GetReferenceCount(), 1) << "only the second table still holds b";
    EXPECT_EQ(types(*first), "aint bS32 ");
    // The second table was filled with the same names as the first, and must still list its own b
    // after the first has exchanged its entry.
    EXPECT_EQ(types(*second), "aint bint ");
    EXPECT_EQ(types(*third), "aint cint ");

    // Drops the only reference to b2 and one of the three to a; the second table must go on
    // listing both names with the first one gone.
    first.reset();
    EXPECT_EQ(s_released, 1) << "b2";
    EXPECT_EQ(types(*second), "aint bint ");
    second.reset();
    EXPECT_EQ(s_released, 2) << "b";
    EXPECT_EQ(types(*third), "aint cint ");
    EXPECT_EQ(a->GetReferenceCount(), 1);
    // The last table held the final references to both a and c, so the count goes up by two.
    third.reset();
    EXPECT_EQ(s_released, 4);
}

TEST_F(PropertyTableTest, ADescriptorWhoseValueTypeDoesNotFitItsCodeIsNeitherReadNorWritten)
{
    OrrimPropertyTable table;
    // The object behind a table can be anything its accessors know how to cast, here a bare float.
    float target = 4.0f;
    table.setObj(&target);
    // A float descriptor wrongly declared with the int code: the int conversion never treats it
    // as an int descriptor.
    auto accessors = OrrimPropertyAccessors<float>::Make(
        [](void* o, const float* v) { *static_cast<float*>(o) = *v; }, [](void* o) { return *static_cast<float*>(o); });
    table.addProperty(new OrrimProperty<float>("odd", ORRIM_PROPERTY_INT, accessors));
    // The value's code equals the property's code, so the comparison of codes lets it through;
    // what stops the write is that the descriptor's value type is not the one the code calls for.
    table.setValueMap(OneValue("odd", ORRIM_PROPERTY_INT, "9"));
    EXPECT_EQ(target, 4.0f);
    tvk::PropertyValueMap values;
    table.getValueMap(values);
    // A property that cannot be read is left out of the map altogether, not listed with an empty
    // text.
    EXPECT_EQ(values.GetCount(), 0u);
}

TEST_F(PropertyTableTest, ValuesGivenByReferenceApplyInTheOrderOfAValueMapHoldingThem)
{
    // Every setter records its value, and each entry's value is its index, so the recording is the
    // order in which the entries were applied.
    const auto record = [](void* o, const int32_t* v) { static_cast<std::vector<int32_t>*>(o)->push_back(*v); };
    // Gives the accessors a getter; these tables are written to and not read.
    const auto read = [](void*) { return int32_t(0); };
    // The first five names are declared below and the sixth is not. They include a pair differing
    // in case, a name that is the beginning of another, and bytes above 0x7F, whose place in the
    // order depends on comparing them as unsigned.
    const char* names[] = {"b", "B", "a", "ab", "\xE9t\xE9", "unknown"};
    struct Case {
        uint32_t count;  // a record's few values, and more than are sorted in place
    };
    for (const Case c : {Case{7}, Case{45}}) {
        std::vector<std::string> texts;
        // All texts are stored before any pointer to them is taken. Growing the vector afterwards
        // would move the strings and leave the pointers in `values` dangling.
        for (uint32_t i = 0; i < c.count; ++i) texts.push_back(std::to_string(i));
        tvk::PropertyValueMap map;
        std::vector<tvk::PropertyValueText> values;
        for (uint32_t i = 0; i < c.count; ++i) {
            // 11 shares no factor with 7 or 45, so `at` takes each index once; with 7 entries it
            // runs 0, 4, 1, 5, 2, 6, 3. Another count must not be a multiple of 11.
            const uint32_t at = (i * 11) % c.count;  // the names out of order, each several times
            const char* name = names[at % 6];
            // Every fifth entry carries the wrong code: refused by both.
            const OrrimPropertyType code = at % 5 == 4 ? ORRIM_PROPERTY_FLOAT : ORRIM_PROPERTY_INT;
            map.InsertMulti(baseString(name), OrrimPropertyValue{code, baseString(texts[at].c_str())});
            // The entry refers to the name and text and holds no copy, whereas the map is given
            // strings of its own. Both receive the entries in the same order.
            values.push_back({name, code, texts[at].c_str()});
        }
        std::vector<int32_t> by_map;
        std::vector<int32_t> by_reference;
        for (std::vector<int32_t>* target : {&by_map, &by_reference}) {
            OrrimPropertyTable table;
            table.setObj(target);
            // Stops at five to leave "unknown" undeclared. The descriptors are made anew for each
            // table, which takes them over, so nothing passes between the two runs.
            for (int n = 0; n < 5; ++n)
                table.addProperty(new OrrimProperty<int32_t>(names[n], ORRIM_PROPERTY_INT,
                                                             OrrimPropertyAccessors<int32_t>::Make(record, read)));
            tvk::test::LogCapture log;
            if (target == &by_map) table.setValueMap(map);
            else table.setValues(values.data(), uint32_t(values.size()));
            // Both ways must report the wrong codes. With 7 entries that is index 4, a float code
            // for a declared int property.
            EXPECT_FALSE(log.messages().empty()) << c.count;
        }
        // Two empty recordings would be equal too, so the comparison below counts only once
        // something has been applied.
        ASSERT_FALSE(by_map.empty()) << c.count;
        EXPECT_EQ(by_reference, by_map) << c.count;
    }
}

}  // namespace

// The suite's name differs from the fixture's because GoogleTest does not allow `TEST` and
// `TEST_F` in one suite. Its registry needs no reset here, as the Gadgets of each round release
// their descriptors.
TEST(PropertyTable, ARecordsValuesSetTheSamePropertiesAsOneLookupEach)
{
    // Records of known names (some twice, in any order), names the table lacks and names that are
    // prefixes or extensions of its own, against the same values applied one lookup at a time in
    // the table's name order (the last of equal names winning).
    struct Candidate {
        const char* name;
        OrrimPropertyType type;
    };
    // The first eight are properties of Gadget with their right codes. The rest are names it
    // lacks: "s" begins several of its names, "intx" extends one, "INT" differs in case, and one
    // is empty.
    const Candidate candidates[] = {{"s8", ORRIM_PROPERTY_S8},       {"u8", ORRIM_PROPERTY_U8},     {"s16", ORRIM_PROPERTY_S16},
                                    {"u16", ORRIM_PROPERTY_U16},     {"int", ORRIM_PROPERTY_INT},   {"u32", ORRIM_PROPERTY_U32},
                                    {"float", ORRIM_PROPERTY_FLOAT}, {"string", ORRIM_PROPERTY_STRING}, {"s", ORRIM_PROPERTY_S8},
                                    {"intx", ORRIM_PROPERTY_INT},    {"INT", ORRIM_PROPERTY_INT},   {"", ORRIM_PROPERTY_INT},
                                    {"zz", ORRIM_PROPERTY_INT},      {"a", ORRIM_PROPERTY_INT}};
    // A fixed seed, with the numbers reduced by remainder and not by a library distribution, gives
    // the same records on every platform, so a failing round can be repeated.
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        const uint32_t count = 1 + random() % 40;  // past the in-place sort's limit too
        // Full size from the start: the entries keep pointers into these strings, which must not
        // move. The sorted copy below points at the same texts.
        std::vector<std::string> texts(count);
        std::vector<tvk::PropertyValueText> values(count);
        for (uint32_t i = 0; i < count; ++i) {
            const Candidate& candidate = candidates[random() % std::size(candidates)];
            // Stays within 0 to 99, which fits even the 8-bit signed field, so no value wraps and
            // hides a difference.
            texts[i] = std::to_string(random() % 100);
            values[i] = {candidate.name, candidate.type, texts[i].c_str()};
        }
        std::vector<tvk::PropertyValueText> sorted = values;
        // The sort must be stable: entries of one name have to keep their order, since the last of
        // them decides the value.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return std::string(a.name) < std::string(b.name); });
        Gadget record, reference;
        record.table.setValues(values.data(), count);
        // One map per entry, so neither the map's order nor the sort inside `setValues` can
        // influence the reference.
        for (const tvk::PropertyValueText& value : sorted) reference.table.setValueMap(OneValue(value.name, value.type, value.text));
        // Covers the eight fields the candidates can reach. As texts they compare in one step, and
        // a failure prints both lists.
        const auto fields = [](const Gadget& g) {
            return std::vector<std::string>{std::to_string(g.s8),  std::to_string(g.u8),  std::to_string(g.s16),
                                            std::to_string(g.u16), std::to_string(g.i32), std::to_string(g.u32),
                                            std::to_string(g.f),   g.text.c_str()};
        };
        ASSERT_EQ(fields(record), fields(reference)) << "round " << round;
    }
}
