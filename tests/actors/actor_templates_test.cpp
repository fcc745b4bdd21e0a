// Template files: the cache (one entry per normalised path, only "parameters" documents, emptied
// by releaseAll, bounded paths) and the parse driver (conditional sections by control kind and
// session, nesting bound, what goes to the mixer, the controller and the class), and the demo
// templates read through both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/DamageZones.h"
#include "actors/TemplateSections.h"
#include "actors/baTemplateManager.h"
#include "files/XMLClass.h"
#include "foundation/SessionManager.h"
#include "platform/PathResolver.h"
#include "support/ActorFiles.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"

namespace tvk::test {
namespace {

// Records what the driver hands over: "mixer:<id>", "controller:<id>", or "<name>:<id>" for class
// elements, where id is the element's "id" attribute.
class RecordingTemplateReader final : public TemplateElementReader {
public:
    // The kind is fixed when the reader is made, so a test can try any control kind, valid or not,
    // without building an actor.
    explicit RecordingTemplateReader(int32_t kind) : m_kind(kind) {}
    int32_t TemplateControlKind() const override { return m_kind; }
    void ReadMixerElement(XMLElement& element) override { Record("mixer", element); }
    void ReadControllerElement(XMLElement& element) override { Record("controller", element); }
    // A class element is recorded under its own name, in the document's spelling, so "Mixer:4" in
    // a result means the element did not go to the mixer reader.
    void ReadClassElement(XMLElement& element) override { Record(element.GetName(), element); }

    // Filled in step with elements: the same index in both lists speaks of the same element, in
    // the order the driver handed them over.
    std::vector<std::string> read;
    // Borrowed pointers into the parsed document. They can still be followed after
    // ParseTemplateFile returns because the template cache keeps the document, so don't use them
    // after a releaseAll.
    std::vector<XMLElement*> elements;

private:
    void Record(const char* kind, XMLElement& element)
    {
        // An element without an "id" is still recorded, with nothing after the colon, so an
        // unexpected call shows up in a comparison instead of vanishing.
        const XMLAttribute* id = element.GetAttribute("id");
        read.push_back(std::string(kind) + ":" + (id ? id->GetValue() : ""));
        elements.push_back(&element);
    }
    int32_t m_kind;
};

// The session for a block of a test; single player again when it goes.
class SessionScope {
public:
    // The session type is held statically by SessionManager, not by an object the test owns, so
    // what is set here is seen by all code that runs until the scope ends.
    explicit SessionScope(bool multiplayer)
    {
        SessionManager::SetSessionType(multiplayer ? SessionManager::SESSION_SERVER : SessionManager::SESSION_NONE);
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the block early, so a
    // multiplayer session cannot leak into the next case or test.
    ~SessionScope() { SessionManager::ResetSessionType(); }
    // A copy would reset the session when it went, while the first scope still counted on it.
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;
};

// Each id names the section around the item, so a list of ids shows which sections were opened.
// The last item sits in a player section inside an ai section and needs both to apply: kinds 1 and
// 2 each open only one of them, and just kind 0 reads it.
constexpr const char* kSectionsTemplate = R"(<?xml version="1.0"?>
<parameters>
  <item id="top"/>
  <player><item id="player"/></player>
  <ai><item id="ai"/></ai>
  <singleplayer><item id="sp"/></singleplayer>
  <multiplayer><item id="mp"/></multiplayer>
  <localplayer><item id="local"/></localplayer>
  <remoteplayer><item id="remote"/></remoteplayer>
  <ai><player><item id="ai+player"/></player></ai>
</parameters>
)";

class ActorTemplatesTest : public ::testing::Test {
protected:
    // The resolver is invalidated after the write so that a path looked up earlier is resolved
    // afresh. This matters for t/missing.xml, which is asked for first and written afterwards.
    void Write(const std::string& relative, const std::string& text) const
    {
        roots.data().write(relative, text);
        platform::PathResolver::Invalidate();
    }
    // Parses the file with a fresh reader inside its own session and returns what was handed over.
    // The document comes through the cache, so a second call for the same path sees the first
    // call's text unless releaseAll came between. A failed parse is reported but does not stop the
    // test; the list so far is returned.
    std::vector<std::string> Read(const char* path, int32_t kind, bool multiplayer) const
    {
        SessionScope session(multiplayer);
        RecordingTemplateReader reader(kind);
        EXPECT_TRUE(ParseTemplateFile(path, reader)) << path;
        return reader.read;
    }

    // Declared before caches and therefore destroyed after it: the caches scope ends while the
    // file roots still stand.
    FileRoots roots;
    ActorCachesScope caches;
};

TEST_F(ActorTemplatesTest, SectionsApplyByControlKindAndSession)
{
    // Written once and read by all the rows below. The cached document is the same each time, so
    // the differing results show that conditions are applied at each parse and not when the file
    // is loaded.
    Write("t/sections.xml", kSectionsTemplate);
    using Items = std::vector<std::string>;
    // The session picks between singleplayer and multiplayer for all kinds. The kind picks the
    // rest: 1 opens player and remoteplayer, 3 to 6 open player and localplayer, 2 opens ai and
    // leaves both localplayer and remoteplayer open, and 0 filters by session alone.
    struct Case {
        int32_t kind;
        bool multiplayer;
        Items read;
    } const cases[] = {
        {0, false, {"item:top", "item:player", "item:ai", "item:sp", "item:local", "item:remote", "item:ai+player"}},
        {0, true, {"item:top", "item:player", "item:ai", "item:mp", "item:local", "item:remote", "item:ai+player"}},
        {1, false, {"item:top", "item:player", "item:sp", "item:remote"}},
        {1, true, {"item:top", "item:player", "item:mp", "item:remote"}},
        {2, false, {"item:top", "item:ai", "item:sp", "item:local", "item:remote"}},
        {2, true, {"item:top", "item:ai", "item:mp", "item:local", "item:remote"}},
        {3, false, {"item:top", "item:player", "item:sp", "item:local"}},
        {3, true, {"item:top", "item:player", "item:mp", "item:local"}},
        {4, false, {"item:top", "item:player", "item:sp", "item:local"}},
        {4, true, {"item:top", "item:player", "item:mp", "item:local"}},
        {5, false, {"item:top", "item:player", "item:sp", "item:local"}},
        {5, true, {"item:top", "item:player", "item:mp", "item:local"}},
        {6, false, {"item:top", "item:player", "item:sp", "item:local"}},
        {6, true, {"item:top", "item:player", "item:mp", "item:local"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read("t/sections.xml", c.kind, c.multiplayer), c.read) << "kind " << c.kind << (c.multiplayer ? " multiplayer" : " single player");
}

TEST_F(ActorTemplatesTest, ConditionBitsFollowTheControlKind)
{
    // Set beside the sections test, the bits read as 1 player, 2 ai, 4 single player, 8
    // multiplayer, 16 remote and 32 local. A group with no bit set filters nothing: kind 2 has
    // neither 16 nor 32 and reads both localplayer and remoteplayer. Kinds outside the known
    // range, 7 and -1, get the session bit alone, as kind 0 does.
    struct Case {
        int32_t kind;
        uint32_t single_player;
    } const cases[] = {{0, 4}, {1, 1 | 4 | 16}, {2, 2 | 4}, {3, 1 | 4 | 32}, {6, 1 | 4 | 32}, {7, 4}, {-1, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(TemplateConditionBits(c.kind, false), c.single_player) << c.kind;
        // Multiplayer swaps bit 4 for bit 8 and leaves the others as they were. For kind 3 that is
        // 1 + 4 + 32 = 37 in single player and 1 + 8 + 32 = 41 in multiplayer.
        EXPECT_EQ(TemplateConditionBits(c.kind, true), (c.single_player & ~4u) | 8u) << c.kind;
    }
}

TEST_F(ActorTemplatesTest, MixerAndControllerGoToTheirReadersAndOtherNamesToTheClassInDocumentOrder)
{
    // Case decides here. "Player" and "Mixer" are handed to the class as whole elements, so the
    // item inside "Player" is not reported by itself. The lower-case "player" is a section, open
    // for kind 3, and its children are sorted to the readers just as those of the root are.
    Write("t/handlers.xml", R"(<?xml version="1.0"?>
<parameters>
  <mixer id="1"/>
  <Player id="2"><item id="inside"/></Player>
  <controller id="3"/>
  <Mixer id="4"/>
  <player><mixer id="5"/><properties id="6"/></player>
  <properties id="7"/>
</parameters>
)");
    const std::vector<std::string> expected = {"mixer:1", "Player:2", "controller:3", "Mixer:4", "mixer:5", "properties:6", "properties:7"};
    EXPECT_EQ(Read("t/handlers.xml", 3, false), expected) << "\"Player\" is a class element: names match exactly";
}

TEST_F(ActorTemplatesTest, OnlyDocumentsRootedInParametersAreKept)
{
    // Well-formed XML whose root differs from "parameters" only in its capital letter, so the
    // refusal comes from the name check. The next file closes its tags in the wrong order and
    // fails in the XML parser instead.
    Write("t/capital.xml", "<?xml version=\"1.0\"?>\n<Parameters><item/></Parameters>\n");
    Write("t/broken.xml", "<?xml version=\"1.0\"?>\n<parameters><item></parameters>\n");
    LogCapture log;
    // Three different causes, a wrong root, malformed text and a file that does not exist, give
    // the caller the same answer: a null document and one form of log line carrying the path as it
    // was passed in.
    for (const char* path : {"t/capital.xml", "t/broken.xml", "t/missing.xml"}) {
        EXPECT_EQ(baTemplateManager::getXMLClass(path), nullptr) << path;
        EXPECT_TRUE(log.contains(std::string("Actor/Animal xml load failed: \"") + path + "\"")) << path;
    }
    // None of the failures left an entry behind, not even an empty one.
    EXPECT_EQ(baTemplateManager::getCount(), 0);
    RecordingTemplateReader reader(0);
    // When there is no document the driver returns false before it calls the reader, so a class
    // keeps whatever values it had.
    EXPECT_FALSE(ParseTemplateFile("t/capital.xml", reader));
    EXPECT_TRUE(reader.read.empty());
    // A null path is a plain failure for the driver, not a precondition the caller has to check.
    EXPECT_FALSE(ParseTemplateFile(nullptr, reader));

    // The path that failed above now has a file. A cache that stored the failure would go on
    // answering null here.
    Write("t/missing.xml", kSectionsTemplate);
    EXPECT_NE(baTemplateManager::getXMLClass("t/missing.xml"), nullptr) << "a failed file is not remembered";
}

TEST_F(ActorTemplatesTest, TwoSpellingsOfAPathShareOneEntry)
{
    WriteDemoActorFiles(roots.data());
    XMLClass* root = baTemplateManager::getXMLClass(kDemoSoldierTemplate);
    ASSERT_NE(root, nullptr);
    // Comparing pointers shows that the very same document is shared, not an equal one parsed
    // twice. This spelling differs in letter case only.
    EXPECT_EQ(baTemplateManager::getXMLClass("Models/Actors/Soldier/SOLDIER_template.XML"), root);
    // After C++ escaping this path holds a doubled backslash after "models" and single ones
    // further on, so separators are both unified and collapsed before the look-up.
    EXPECT_EQ(baTemplateManager::getXMLClass("models\\\\actors\\soldier\\soldier_template.xml"), root);
    EXPECT_EQ(baTemplateManager::getCount(), 1);
    // A second file gets its own entry. Without this check a cache that returned one document for
    // any path would pass the lines above.
    EXPECT_NE(baTemplateManager::getXMLClass(kDemoPlayerTemplate), root);
    EXPECT_EQ(baTemplateManager::getCount(), 2);
}

TEST_F(ActorTemplatesTest, ReleaseAllMakesTheNextLookUpReadTheFileAgain)
{
    Write("t/changing.xml", "<?xml version=\"1.0\"?>\n<parameters><item id=\"old\"/></parameters>\n");
    ASSERT_NE(baTemplateManager::getXMLClass("t/changing.xml"), nullptr);
    // The file changes on disk while its document is cached, so the next Read can only give "old"
    // if it did not go back to the file.
    Write("t/changing.xml", "<?xml version=\"1.0\"?>\n<parameters><item id=\"new\"/></parameters>\n");
    EXPECT_EQ(Read("t/changing.xml", 0, false), std::vector<std::string>{"item:old"}) << "cached until released";
    baTemplateManager::releaseAll();
    EXPECT_EQ(baTemplateManager::getCount(), 0);
    // Read fills the cache again by itself, which is why the count is 1 afterwards without a
    // direct getXMLClass call.
    EXPECT_EQ(Read("t/changing.xml", 0, false), std::vector<std::string>{"item:new"});
    EXPECT_EQ(baTemplateManager::getCount(), 1);
    baTemplateManager::releaseAll();
    // The second call finds an empty cache and must do no harm, as clean-up code may run more than
    // once.
    baTemplateManager::releaseAll();
    EXPECT_EQ(baTemplateManager::getCount(), 0);
}

// The cache takes paths of up to 255 characters; a longer one is refused and logged, never cut
// or copied past the end of the path buffer.
TEST_F(ActorTemplatesTest, PathsOverTheBoundAreRefusedAndLogged)
{
    // The folder takes 121 characters and the extension 4, so the middle is filled with length -
    // 125. For 255 that is 130 and the sum is 121 + 130 + 4 = 255. Splitting the length over a
    // folder and a file keeps each single name short enough for common file systems, which limit
    // one name to about 255 characters. The length must be at least 125, or the subtraction wraps
    // round.
    const auto path_of_length = [](size_t length) {
        const std::string folder = std::string(120, 'a') + "/";
        return folder + std::string(length - folder.size() - 4, 'b') + ".xml";
    };
    // All three files really exist, so a null answer below is due to the length and not to a
    // missing file.
    for (size_t length : {size_t(255), size_t(256), size_t(300)}) Write(path_of_length(length), kSectionsTemplate);
    LogCapture log;
    EXPECT_NE(baTemplateManager::getXMLClass(path_of_length(255).c_str()), nullptr);
    EXPECT_EQ(baTemplateManager::getXMLClass(path_of_length(256).c_str()), nullptr);
    EXPECT_EQ(baTemplateManager::getXMLClass(path_of_length(300).c_str()), nullptr);
    EXPECT_TRUE(log.contains("Actor/Animal xml path too long (256 characters)"));
    EXPECT_TRUE(log.contains("Actor/Animal xml path too long (300 characters)"));
    // Only the 255-character path was stored; the refused ones take no entry.
    EXPECT_EQ(baTemplateManager::getCount(), 1);
}

// Sections nest at most 32 deep; a deeper one is skipped with a log line, its siblings are read.
TEST_F(ActorTemplatesTest, SectionsNestAtMostThirtyTwoDeep)
{
    // Wraps one item in the given number of player sections and uses the depth as its id.
    // nested(2) gives two opening tags, the item with id 2 and two closing tags.
    const auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<player>";
            close = "</player>" + close;
        }
        return open + "<item id=\"" + std::to_string(depth) + "\"/>" + close;
    };
    // Kind 0 opens all the player sections, so depth alone decides what is read. The root does not
    // count: 32 sections inside it are still entered. In the second block the 33rd section is
    // skipped together with its item, so "item:33" is absent, and reading goes on with the sibling
    // after it.
    Write("t/deep.xml", "<?xml version=\"1.0\"?>\n<parameters>" + nested(32) + nested(33) + "<item id=\"after\"/></parameters>\n");
    LogCapture log;
    EXPECT_EQ(Read("t/deep.xml", 0, false), (std::vector<std::string>{"item:32", "item:after"}));
    EXPECT_TRUE(log.contains("conditional section \"player\" nested deeper than 32 skipped"));
}

TEST_F(ActorTemplatesTest, TheDemoTemplatesReadByKindAndSessionThroughTheCache)
{
    WriteDemoActorFiles(roots.data());
    // Reduces a parse to the raw attribute texts the demo templates vary: base_health of
    // "properties" and pinpos of "mixer", in document order. Elements without these attributes add
    // nothing. The element pointers are followed after the parse has returned, which works because
    // the cache still owns the document.
    const auto health_readings = [&](const char* path, int32_t kind, bool multiplayer) {
        SessionScope session(multiplayer);
        RecordingTemplateReader reader(kind);
        EXPECT_TRUE(ParseTemplateFile(path, reader));
        std::vector<std::string> values;
        for (XMLElement* element : reader.elements) {
            const XMLAttribute* health = element->GetAttribute("base_health");
            if (std::string(element->GetName()) == "properties" && health) values.push_back(health->GetValue());
            const XMLAttribute* pinpos = element->GetAttribute("pinpos");
            if (std::string(element->GetName()) == "mixer" && pinpos) values.push_back(std::string("pinpos ") + pinpos->GetValue());
        }
        return values;
    };
    using Values = std::vector<std::string>;
    // Values stand in the order the reader meets them, the unconditional ones first. Neighbouring
    // rows single out a section: for the player file in multiplayer, kind 1 gets a second pinpos
    // that kind 4 does not, which places it under a remote player's condition. The soldier's 120
    // appears for kind 2 only in multiplayer.
    struct Case {
        const char* path;
        int32_t kind;
        bool multiplayer;
        Values values;
    } const cases[] = {
        {kDemoSoldierTemplate, 2, false, {"pinpos false", "100"}},
        {kDemoSoldierTemplate, 2, true, {"pinpos false", "100", "120", "100", "pinpos false"}},
        {kDemoSoldierTemplate, 3, false, {"pinpos false", "100", "150"}},
        {kDemoSoldierTemplate, 1, true, {"pinpos false", "100", "150", "100", "pinpos false"}},
        {kDemoPlayerTemplate, 3, false, {"pinpos false", "200", "250"}},
        {kDemoPlayerTemplate, 1, false, {"pinpos false", "200"}},
        {kDemoPlayerTemplate, 1, true, {"pinpos false", "200", "100", "pinpos false"}},
        {kDemoPlayerTemplate, 4, true, {"pinpos false", "200", "100"}},
        {kDemoPlayerTemplate, 2, false, {"pinpos false", "200", "100"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(health_readings(c.path, c.kind, c.multiplayer), c.values) << c.path << " kind " << c.kind;
    // Nine rows were read from two files, so the other seven parses used a cached document.
    EXPECT_EQ(baTemplateManager::getCount(), 2) << "each file parsed once";

    // The elements later readers take: the mesh, the animations, the dead-body budget, the tables.
    XMLClass* soldier = baTemplateManager::getXMLClass(kDemoSoldierTemplate);
    ASSERT_NE(soldier, nullptr);
    // These look-ups go straight to the document's root and not through the driver, so they find
    // only elements that stand outside any conditional section.
    for (const char* name : {"mesh_file", "animation_descriptor"}) {
        XMLElement* element = soldier->GetElement(name);
        ASSERT_NE(element, nullptr) << name;
        ASSERT_NE(element->GetElement("resource"), nullptr) << name;
        EXPECT_NE(element->GetElement("resource")->GetAttribute("path"), nullptr) << name;
    }
    int max_count = 0;
    ASSERT_NE(soldier->GetElement("dead_body"), nullptr);
    // GetAttributeValue converts the text into the int passed in and reports whether it could, so
    // the call itself is checked as well as the number.
    EXPECT_TRUE(soldier->GetElement("dead_body")->GetAttributeValue("dead_body_max_count", max_count));
    EXPECT_EQ(max_count, 2);
    XMLElement* zones = soldier->GetElement("properties")->GetElement("damage_zones");
    ASSERT_NE(zones, nullptr);
    // The zone table is named by two attributes, the definition file and the section within it. A
    // non-null result shows that the pair in the template leads to a table that loads.
    EXPECT_NE(DamageZones::Get(zones->GetAttribute("def")->GetValue(), zones->GetAttribute("section")->GetValue()), nullptr);
}

TEST_F(ActorTemplatesTest, ATemplatesFileLivesInAFolderOfItsName)
{
    // The name is used twice, as the folder and as the start of the file name, and is put in lower
    // case both times. Forward slashes in the root become backslashes, as the second line shows.
    // Only text is built; neither file has been written here.
    EXPECT_EQ(TemplateFilePath("models\\actors\\", "Soldier"), "models\\actors\\soldier\\soldier_template.xml");
    EXPECT_EQ(TemplateFilePath("models/animals/", "deer"), "models\\animals\\deer\\deer_template.xml");
}

}  // namespace
}  // namespace tvk::test
