// Noise descriptors read from XML: every attribute the element has, none it lacks, and "ultimate"
// only for "true" in any case.
#include <gtest/gtest.h>

#include <string>

#include "ai/behaviour/NoiseSystem.h"
#include "files/XMLClass.h"
#include "objects/NoiseDescriptorXML.h"

namespace {

// What a caller set before the parse.
NoiseDescriptor CallersDefaults() { return NoiseDescriptor{7.0f, true, 8.0f, 9.0f, 10.0f}; }

// The descriptor comes in by value, so a case changes its own copy. The defaults start with
// ultimate true, which lets a row tell a flag that was written false from one that was left alone.
NoiseDescriptor Parse(const std::string& attributes, NoiseDescriptor noise = CallersDefaults())
{
    XMLClass document;
    const std::string text = "<?xml version=\"1.0\"?><shoot " + attributes + "/>";
    // Zero from Read means the text parsed. EXPECT is used because gtest's ASSERT macros return
    // without a value, which does not compile in a function that returns one.
    EXPECT_EQ(document.Read(text.c_str(), 0), 0u) << text;
    NoiseSystem::ParseXMLElement(&document, &noise);
    return noise;
}

void ExpectDescriptor(const NoiseDescriptor& actual, const NoiseDescriptor& expected, const std::string& what)
{
    // The floats are compared exactly, so the text "0.8" has to read as the same float as the
    // literal 0.8f.
    EXPECT_EQ(actual.duration, expected.duration) << what;
    EXPECT_EQ(actual.ultimate, expected.ultimate) << what;
    EXPECT_EQ(actual.volume, expected.volume) << what;
    EXPECT_EQ(actual.min_range, expected.min_range) << what;
    EXPECT_EQ(actual.max_range, expected.max_range) << what;
}

TEST(NoiseDescriptorXML, AttributesFillTheirFieldsAndAbsentOnesKeepTheCallersValues)
{
    struct Case {
        const char* attributes;
        NoiseDescriptor expected;
    };
    // "yes", "1" and the empty string turn the default true into false, so an ultimate attribute
    // that is present is written whatever it says. "12.5m" gives its leading number 12.5, while
    // "soon" has none and leaves 7. DURATION in capitals does not match, so attribute names are
    // case-sensitive although the value "true" is not.
    const Case cases[] = {
        {"duration=\"1.0\" ultimate=\"false\" volume=\"0.8\" min_range=\"25\" max_range=\"80\"",
         {1.0f, false, 0.8f, 25.0f, 80.0f}},
        {"", {7.0f, true, 8.0f, 9.0f, 10.0f}},
        {"volume=\"3\"", {7.0f, true, 3.0f, 9.0f, 10.0f}},
        {"ultimate=\"TRUE\"", {7.0f, true, 8.0f, 9.0f, 10.0f}},
        {"ultimate=\"tRuE\" duration=\"0.25\"", {0.25f, true, 8.0f, 9.0f, 10.0f}},
        {"ultimate=\"yes\"", {7.0f, false, 8.0f, 9.0f, 10.0f}},
        {"ultimate=\"1\"", {7.0f, false, 8.0f, 9.0f, 10.0f}},
        {"ultimate=\"\"", {7.0f, false, 8.0f, 9.0f, 10.0f}},
        // A number that does not read leaves its field alone.
        {"duration=\"soon\" max_range=\"12.5m\"", {7.0f, true, 8.0f, 9.0f, 12.5f}},
        {"DURATION=\"3\"", {7.0f, true, 8.0f, 9.0f, 10.0f}},
    };
    for (const Case& c : cases) ExpectDescriptor(Parse(c.attributes), c.expected, c.attributes);
}

TEST(NoiseDescriptorXML, AFreshDescriptorMakesNoNoiseUntilItIsGivenADuration)
{
    ExpectDescriptor(Parse("", NoiseDescriptor{}), {0.0f, false, 1.0f, 0.0f, 1.0f}, "fresh");
}

TEST(NoiseDescriptorXML, ANullElementOrDescriptorChangesNothing)
{
    NoiseDescriptor noise = CallersDefaults();
    NoiseSystem::ParseXMLElement(nullptr, &noise);
    ExpectDescriptor(noise, CallersDefaults(), "null element");
    XMLClass document;
    ASSERT_EQ(document.Read("<?xml version=\"1.0\"?><shoot duration=\"2\"/>", 0), 0u);
    NoiseSystem::ParseXMLElement(&document, nullptr);
    // Nothing can be compared without a descriptor, so these two calls pass by returning.
    ParseNoiseDescriptor(&document, nullptr);
}

}  // namespace
