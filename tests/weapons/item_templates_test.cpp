// Item templates: the registry by normalised name and CRC, the creator table by root name, the
// prototype and items made from a template, and the refusal of paths the registry cannot hold.
#include <gtest/gtest.h>

#include <string>

#include "files/XMLElement.h"
#include "foundation/CRC32.h"
#include "objects/ObjectTypes.h"
#include "support/FileRoots.h"
#include "support/ItemFixtures.h"
#include "support/LogCapture.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"

namespace tvk::test {
namespace {

// A template class of the test's own that makes items of kind 7 (as the skull template does).
class KindSevenTemplate final : public wsItemTemplate {
public:
    // A static function with no arguments, so that its address can be put in the creator table.
    // The registry takes over the new template, and DestroyAll clears it.
    static wsItemTemplate* Create() { return new KindSevenTemplate(); }
    // Overriding the kind alone is enough to recognise in a test which creator ran; loading and
    // parsing stay those of the base class.
    ItemType GetItemType() override { return ITEM_TYPE_SKULL; }
};

class ItemTemplatesTest : public ::testing::Test {
protected:
    // The registry and the creator table are static and outlive a test, so both are emptied here,
    // even after a failed assertion. The destructor body runs before the members go, so the file
    // roots still exist while the templates are destroyed.
    ~ItemTemplatesTest() override
    {
        wsItemTemplate::DestroyAll();
        wsItemTemplate::ResetCreators();
    }

    void Write(const std::string& relative, const std::string& root)
    {
        // Every file written here has the type pistol, so a test can tell a parsed item from one
        // left at its defaults.
        roots.data().write(relative, ItemXml(root, "type=\"pistol\""));
    }

    FileRoots roots;
};

TEST_F(ItemTemplatesTest, SpellingsThatNormaliseAlikeFindOneTemplate)
{
    Write("models/items/box.xml", "item");
    // Capitals are lowered, giving the stored name models\items\box.xml; this is the form that the
    // name and its CRC are checked against.
    wsItemTemplate* first = wsItemTemplate::CreateTemplate("Models\\Items\\Box.xml");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "models\\items\\box.xml");
    EXPECT_EQ(first->GetNameCRC(), CalcStringCRC32("models\\items\\box.xml"));
    // Forward slashes become backslashes and a doubled backslash becomes one, so all three
    // spellings end in the same name and return the existing template instead of loading the file
    // again.
    for (const char* path : {"models/items/box.xml", "MODELS\\\\ITEMS\\\\BOX.XML", "models\\items\\box.xml"})
        EXPECT_EQ(wsItemTemplate::CreateTemplate(path), first) << path;
    EXPECT_EQ(wsItemTemplate::GetTemplateCount(), 1);

    // Three backslashes keep two: another name, so another template of the same file.
    wsItemTemplate* second = wsItemTemplate::CreateTemplate("models\\\\\\items\\box.xml");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_STREQ(second->GetName(), "models\\\\items\\box.xml");
    EXPECT_EQ(wsItemTemplate::CreateTemplate("models\\\\\\items\\box.xml"), second) << "and found again by it";
    EXPECT_EQ(wsItemTemplate::GetTemplateCount(), 2);
}

TEST_F(ItemTemplatesTest, TheRootNameChoosesTheCreatorExactly)
{
    // Two roots share one creator, which shows that the table is keyed by the root name and not by
    // the function.
    ASSERT_TRUE(wsItemTemplate::RegisterCreator("skull", &KindSevenTemplate::Create));
    ASSERT_TRUE(wsItemTemplate::RegisterCreator("experience_item", &KindSevenTemplate::Create));
    struct Case {
        const char* root;
        bool made;
        ItemType kind;
    } const cases[] = {
        {"item", true, ITEM_TYPE_ITEM},
        {"skull", true, ITEM_TYPE_SKULL},
        {"experience_item", true, ITEM_TYPE_SKULL},
        {"Item", false, ITEM_TYPE_ITEM},    // names compare with case
        {"items", false, ITEM_TYPE_ITEM},   // and whole
        {"bullet", false, ITEM_TYPE_ITEM},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each file has a name of its own: names compare without case, roots with it.
        const std::string path = "models/roots/file" + std::to_string(index++) + ".xml";
        Write(path, c.root);
        // The registry keeps growing through the loop, so each case is judged by the change in the
        // count: one more for a known root, none for an unknown one.
        const int before = wsItemTemplate::GetTemplateCount();
        wsItemTemplate* made = wsItemTemplate::CreateTemplate(path.c_str());
        EXPECT_EQ(made != nullptr, c.made) << c.root;
        EXPECT_EQ(wsItemTemplate::GetTemplateCount(), before + (c.made ? 1 : 0)) << c.root;
        if (!made) continue;
        // The template's own kind comes from its class, whereas the prototype's item type two
        // checks below comes from the type key of the file. The two share a method name but are
        // different enumerations.
        EXPECT_EQ(made->GetItemType(), c.kind) << c.root;
        ASSERT_NE(made->GetPrototype(), nullptr) << c.root;
        EXPECT_EQ(made->GetPrototype()->GetItemTemplate(), made);
        EXPECT_EQ(made->GetPrototype()->GetItemType(), WS_ITEM_PISTOL) << "the prototype is parsed";
        EXPECT_EQ(made->GetPrototype()->GetType(), uint32_t(OT_ITEM));
    }
}

TEST_F(ItemTemplatesTest, FilesThatDoNotParseMakeNoTemplate)
{
    // The item element is left open, so the text has a valid start and fails at its end.
    roots.data().write("models/bad/broken.xml", "<?xml version=\"1.0\"?>\n<item type=\"pistol\">\n");
    roots.data().write("models/bad/empty.xml", "");
    // The cast gives the null entry the type const char*, without which the list would have no
    // single element type to deduce.
    for (const char* path : {"models/bad/broken.xml", "models/bad/empty.xml", "models/bad/missing.xml", (const char*)nullptr})
        EXPECT_EQ(wsItemTemplate::CreateTemplate(path), nullptr) << (path ? path : "null");
    EXPECT_EQ(wsItemTemplate::GetTemplateCount(), 0);
}

TEST_F(ItemTemplatesTest, LookUpByNameOrCrcAndRemoveKeepsTheOrder)
{
    const char* names[] = {"models\\i\\a.xml", "models\\i\\b.xml", "models\\i\\c.xml", "models\\i\\d.xml"};
    for (const char* name : names) {
        std::string relative(name);
        for (char& c : relative)
            if (c == '\\') c = '/';
        Write(relative, "item");
        ASSERT_NE(wsItemTemplate::CreateTemplate(name), nullptr);
    }
    // Indexes follow the order of creation, so b is at 1 and c at 2.
    EXPECT_EQ(wsItemTemplate::Get("models\\i\\b.xml"), wsItemTemplate::GetTemplate(1));
    EXPECT_EQ(wsItemTemplate::Get(CalcStringCRC32("models\\i\\c.xml")), wsItemTemplate::GetTemplate(2));
    // Unlike CreateTemplate, Get does not normalise: a caller has to pass the stored spelling or
    // its CRC.
    EXPECT_EQ(wsItemTemplate::Get("models/i/b.xml"), nullptr) << "names are found as stored";
    EXPECT_EQ(wsItemTemplate::Get(0u), nullptr);

    // The two middle entries are removed, one by name and one by CRC, so that a and d move
    // together and take the indexes 0 and 1.
    EXPECT_TRUE(wsItemTemplate::Remove("models\\i\\b.xml"));
    EXPECT_TRUE(wsItemTemplate::Remove(CalcStringCRC32("models\\i\\c.xml")));
    // A second removal of the same name reports false and leaves the count alone, as does a CRC of
    // 0.
    EXPECT_FALSE(wsItemTemplate::Remove("models\\i\\b.xml"));
    EXPECT_FALSE(wsItemTemplate::Remove(0u));
    ASSERT_EQ(wsItemTemplate::GetTemplateCount(), 2);
    EXPECT_STREQ(wsItemTemplate::GetTemplate(0)->GetName(), names[0]);
    EXPECT_STREQ(wsItemTemplate::GetTemplate(1)->GetName(), names[3]);

    wsItemTemplate::DestroyAll();
    EXPECT_EQ(wsItemTemplate::GetTemplateCount(), 0);
    EXPECT_EQ(wsItemTemplate::Get("models\\i\\a.xml"), nullptr);
}

TEST_F(ItemTemplatesTest, ItemsMadeFromATemplateCarryItsNameAndKeys)
{
    Write("models/items/box.xml", "item");
    wsItemTemplate* made = wsItemTemplate::CreateTemplate("models\\items\\box.xml");
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetXML(), nullptr);
    EXPECT_STREQ(made->GetXML()->GetName(), "item");
    // The caller owns the item made from the template. As a local it is destroyed before the
    // fixture's destructor frees the template that it points to.
    std::unique_ptr<wsItem> item(made->CreateItem(nullptr, false));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemTemplate(), made);
    EXPECT_EQ(item->GetItemCRC(), made->GetNameCRC());
    EXPECT_STREQ(item->GetItemName(), "models\\items\\box.xml");
    EXPECT_EQ(item->GetItemType(), WS_ITEM_PISTOL);
    EXPECT_EQ(item->GetOwnerActor(), nullptr);
    EXPECT_EQ(item->GetInputType(), InputType(0)) << "no owner actor: input type 0";
    // The prototype cannot be used to identify its template by CRC; the template's own name CRC,
    // or an item made from it, has to be asked.
    EXPECT_EQ(made->GetPrototype()->GetItemCRC(), 0u) << "the prototype was made before the name was known";
}

// Paths are never cut: a path longer than the registry holds would otherwise load the file its
// first 259 characters name, and a path of fewer than 4 characters names no item file.
TEST_F(ItemTemplatesTest, PathsOutsideTheirLengthsAreRefusedNotCut)
{
    // A 259-character path of folders of 50 characters and a file.
    std::string relative;
    while (relative.size() < 200) relative += std::string(49, 'f') + "/";
    relative += std::string(259 - relative.size() - 4, 'n') + ".xml";
    ASSERT_EQ(relative.size(), wsItemTemplate::kMaxPathLength);
    Write(relative, "item");
    // The same name with one more character ends in "xml" + "x": its first 259 characters are the file above.
    const std::string longer = relative + "x";
    // The file really exists, so the refusal of its 3-character path comes from the length and not
    // from a missing file.
    roots.data().write("a.x", ItemXml("item"));

    LogCapture log;
    EXPECT_EQ(wsItemTemplate::CreateTemplate(longer.c_str()), nullptr);
    EXPECT_TRUE(log.contains("Item template path refused (260 characters")) << "the refusal is logged";
    EXPECT_EQ(wsItemTemplate::CreateTemplate("a.x"), nullptr);
    EXPECT_TRUE(log.contains("Item template path refused (3 characters"));
    EXPECT_EQ(wsItemTemplate::GetTemplateCount(), 0) << "nothing was loaded under a cut name";
    // Tried last, after the count of 0 was checked, because this path at the exact limit does add
    // a template.
    EXPECT_NE(wsItemTemplate::CreateTemplate(relative.c_str()), nullptr) << "259 characters are held";
}

TEST_F(ItemTemplatesTest, RegisteringACreatorReplacesTheOneOfItsRoot)
{
    EXPECT_FALSE(wsItemTemplate::RegisterCreator(nullptr, &KindSevenTemplate::Create));
    EXPECT_FALSE(wsItemTemplate::RegisterCreator("item", nullptr));
    // The refused calls left the table alone: the built-in creator is still in place for the item
    // root.
    EXPECT_EQ(wsItemTemplate::FindCreator("item"), &wsItemTemplate::CreateInstance);
    ASSERT_TRUE(wsItemTemplate::RegisterCreator("item", &KindSevenTemplate::Create));
    EXPECT_EQ(wsItemTemplate::FindCreator("item"), &KindSevenTemplate::Create);
    wsItemTemplate::ResetCreators();
    // A reset brings the built-in entry back instead of leaving the table empty, so plain items
    // can still be made afterwards.
    EXPECT_EQ(wsItemTemplate::FindCreator("item"), &wsItemTemplate::CreateInstance);
    EXPECT_EQ(wsItemTemplate::FindCreator(nullptr), nullptr);
}

}  // namespace
}  // namespace tvk::test
