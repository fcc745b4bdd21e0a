/*
 * Exercises the XML reader, the tree, the writer and typed access to attributes on texts held in
 * memory. Reading a document returns 0, or an error code packed together with the byte offset of
 * the fault, and the resulting tree is compared through a compact dump of the form
 * name(attributes){text}[children]. The writer tests turn trees into text and read them back. The
 * attribute tests start each output from a known value to see whether a failed conversion left it
 * alone. The platform tests choose resources by the global g_saving_platform, which a scope object
 * sets and restores.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "files/FileObject.h"
#include "files/XMLClass.h"
#include "foundation/math/Vector.h"
#include "support/XmlFixtures.h"

using tvk::test::DumpXml;
using tvk::test::DumpXmlDocument;

namespace {

// The text in a heap block of exactly its size, without a terminator, so that the sanitizers
// catch any read past its end.
struct ExactText {
    // An empty text still gets a block of one byte, while size stays 0, so the view built from it
    // is empty as well.
    explicit ExactText(const std::string& text) : size(text.size()), bytes(new char[text.size() ? text.size() : 1])
    {
        std::memcpy(bytes.get(), text.data(), text.size());
    }
    // Borrows the block, so the view may be used only while this ExactText lives.
    std::string_view view() const { return {bytes.get(), size}; }
    size_t size;
    std::unique_ptr<char[]> bytes;
};

uint32_t ReadExact(XMLClass& document, const std::string& text, uint32_t flags)
{
    // The copy is freed on return, before the caller looks at the document. The tree therefore has
    // to own its strings: one that pointed into the text would be read after the block is gone.
    ExactText exact(text);
    return document.Read(exact.view(), flags);
}

}  // namespace

TEST(XmlReader, AcceptsTheDialectAndBuildsTheTree)
{
    struct Case {
        const char* what;
        // A std::string, since one text holds a zero byte and needs an explicit length: 7 bytes of
        // declaration, 4 of root element, the zero byte and 5 of junk make the 17 passed.
        std::string text;
        uint32_t flags;
        // The expected dump. Blanks before a text are skipped and those after it are kept, so "
        // two words \t" yields "two words \t", while an element that holds nothing but blanks has
        // no value.
        const char* tree;
    };
    const Case cases[] = {
        {"declaration with version and encoding in single quotes",
         "<?xml version='1.0' encoding='utf-8'?><a/>", 0, "a"},
        {"blanks before the declaration and between items", " \t\r\n<?xml?>\n\n<a  x = \"1\"\ty='2' />\n", 0,
         "a(x=\"1\" y=\"2\")"},
        {"closing name differs from the opening name", "<?xml?><a><b></c></d>", 0, "a[b]"},
        {"closing tag with blanks inside", "<?xml?><a></  a  >", 0, "a"},
        {"empty forms have no value", "<?xml?><r><a/><b></b><c> \n </c></r>", 0, "r[a b c]"},
        {"text runs to the next '<' with trailing blanks", "<?xml?><a>  two words \t</a>", 0, "a{two words \t}"},
        {"UTF-8 text arrives whole", "<?xml?><s>\xC3\x89t\xC3\xA9</s>", 0, "s{\xC3\x89t\xC3\xA9}"},
        {"UTF-8 text of three-byte characters", "<?xml?><s>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</s>", 0,
         "s{\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E}"},
        {"UTF-8 in values and comments", "<?xml?><a v='\xC3\xA9'><!--\xC3\xA9--></a>", tvk::kXmlKeepComments,
         "a(v=\"\xC3\xA9\")[<!--\xC3\xA9-->]"},
        {"control bytes are blanks", "<?xml?>\x01<a\x02x='1'\x1f/>", 0, "a(x=\"1\")"},
        {"references are taken literally", "<?xml?><a v=\"&amp;&#65;\">&lt;b&gt;</a>", 0, "a(v=\"&amp;&#65;\"){&lt;b&gt;}"},
        {"a value may hold the other quote", "<?xml?><a v='say \"hi\"' w=\"it's\"/>", 0,
         "a(v=\"say \"hi\"\" w=\"it's\")"},
        {"names take letters, digits and '_'", "<?xml?><_a1 b_2='x'><C3/></_a1>", 0, "_a1(b_2=\"x\")[C3]"},
        {"names are case-sensitive", "<?xml?><A><a/></A>", 0, "A[a]"},
        {"comments are dropped without the flag", "<?xml?><!--h--><a><!--in--><b/></a><!--f-->", 0, "a[b]"},
        {"comments are kept with the flag", "<?xml?><!--h1--> <!--h2--><a><!--in--><b/><!---->\n</a> <!--f-->",
         tvk::kXmlKeepComments, "<!--h1--> <!--h2--> a[<!--in--> b <!---->] <!--f-->"},
        {"a comment may hold '<' and dashes", "<?xml?><a><!-- <b> -- x ---></a>", tvk::kXmlKeepComments,
         "a[<!-- <b> -- x --->]"},
        {"a zero byte ends the text", std::string("<?xml?><a/>\0<junk", 17), 0, "a"},
        {"a leading UTF-8 byte-order mark is skipped", "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><a/>", 0,
         "a"},
        {"a byte-order mark and blanks", "\xEF\xBB\xBF \r\n<?xml?>\n<a x='1'/>", 0, "a(x=\"1\")"},
        {"a byte-order mark in text is text", "<?xml?><s>\xEF\xBB\xBFx</s>", 0, "s{\xEF\xBB\xBFx}"},
    };
    for (const Case& c : cases) {
        XMLClass document;
        // Stops at the first text that is refused, because there would be no tree to compare.
        ASSERT_EQ(ReadExact(document, c.text, c.flags), 0u) << c.what;
        EXPECT_EQ(DumpXmlDocument(document), c.tree) << c.what;
    }
}

TEST(XmlReader, ReportsErrorCodesWithOffsets)
{
    struct Case {
        const char* what;
        std::string text;
        uint32_t code;
        // Counted in bytes from the start of the text, a byte-order mark included. A comment,
        // quote or declaration left open is reported where it opens, as with the quote at 14 in
        // the case "closing quote missing". An element never closed is reported where the text
        // ends: 7 bytes of declaration and 3 of opening tag give 10.
        uint32_t offset;
    };
    // The byte-order mark is recognised at offset 0 and nowhere else: after a blank it is refused
    // at 1, a second one at 3, and one cut to two bytes at 0. Bytes of 128 and above do not count
    // as blanks, although control bytes do.
    const Case cases[] = {
        {"empty text", "", tvk::kXmlErrorNoDeclaration, 0},
        {"no declaration", "  <a/>", tvk::kXmlErrorNoDeclaration, 2},
        {"declaration not closed", " <?xml version='1.0'><a/>", tvk::kXmlErrorDeclarationOpen, 1},
        {"no root", "<?xml?>  ", tvk::kXmlErrorNotClosed, 9},
        {"text instead of a root", "<?xml?>text", tvk::kXmlErrorNotClosed, 7},
        {"closing tag instead of a root", "<?xml?></a>", tvk::kXmlErrorNotClosed, 7},
        {"text and a child element", "<?xml?><a>text<b/></a>", tvk::kXmlErrorNotClosed, 14},
        {"text after the last child", "<?xml?><a><b/>text</a>", tvk::kXmlErrorNotClosed, 14},
        {"a comment after text", "<?xml?><a>t<!--c--></a>", tvk::kXmlErrorNotClosed, 11},
        {"element never closed", "<?xml?><a>", tvk::kXmlErrorNotClosed, 10},
        {"text never closed", "<?xml?><a>text", tvk::kXmlErrorNotClosed, 14},
        {"'-' in an element name stops the attributes", "<?xml?><a-b/>", tvk::kXmlErrorTagNotClosed, 9},
        {"':' in an element name", "<?xml?><a:b/>", tvk::kXmlErrorTagNotClosed, 9},
        {"tag cut after an attribute", "<?xml?><a x='1'", tvk::kXmlErrorTagNotClosed, 15},
        {"junk in a closing tag", "<?xml?><a></a x>", tvk::kXmlErrorTagNotClosed, 14},
        {"second root element", "<?xml?><a/> <b/>", tvk::kXmlErrorAfterRoot, 12},
        {"text after the root", "<?xml?><a/>junk", tvk::kXmlErrorAfterRoot, 11},
        {"closing tag after the root", "<?xml?><a/></a>", tvk::kXmlErrorAfterRoot, 11},
        {"head comment not closed", "<?xml?><!-- x", tvk::kXmlErrorCommentOpen, 7},
        {"child comment not closed", "<?xml?><a><!-- x --</a>", tvk::kXmlErrorCommentOpen, 10},
        {"foot comment not closed", "<?xml?><a/><!--", tvk::kXmlErrorCommentOpen, 11},
        {"root name starts with a digit", "<?xml?><1a/>", tvk::kXmlErrorBadName, 8},
        {"'<' at the very end", "<?xml?><", tvk::kXmlErrorBadName, 8},
        {"child name starts with '.'", "<?xml?><a><.b/></a>", tvk::kXmlErrorBadName, 11},
        {"not a comment", "<?xml?><a><!x/></a>", tvk::kXmlErrorBadName, 11},
        {"closing name missing", "<?xml?><a></ >", tvk::kXmlErrorBadName, 13},
        {"a byte of 128 or above is no blank between attributes", "<?xml?><a\xC2\xA0x='1'/>", tvk::kXmlErrorTagNotClosed, 9},
        {"nor before the root", "<?xml?>\xC2\xA0<a/>", tvk::kXmlErrorNotClosed, 7},
        {"'=' missing", "<?xml?><a x/>", tvk::kXmlErrorNoEquals, 11},
        {"'=' missing at the end", "<?xml?><a x", tvk::kXmlErrorNoEquals, 11},
        {"value not quoted", "<?xml?><a x=1/>", tvk::kXmlErrorNoQuote, 12},
        {"closing quote missing", "<?xml?><a x = 'v/>", tvk::kXmlErrorQuoteOpen, 14},
        {"closing quote of the other kind", "<?xml?><a x=\"v'/>", tvk::kXmlErrorQuoteOpen, 12},
        {"a zero byte cuts the element", std::string("<?xml?><a>\0</a>", 15), tvk::kXmlErrorNotClosed, 10},
        {"a byte-order mark alone", "\xEF\xBB\xBF", tvk::kXmlErrorNoDeclaration, 3},
        {"a byte-order mark after blanks", " \xEF\xBB\xBF<?xml?><a/>", tvk::kXmlErrorNoDeclaration, 1},
        {"a second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF<?xml?><a/>", tvk::kXmlErrorNoDeclaration, 3},
        {"a byte-order mark cut short", "\xEF\xBB<?xml?><a/>", tvk::kXmlErrorNoDeclaration, 0},
        {"a byte-order mark before the root", "<?xml?>\xEF\xBB\xBF<a/>", tvk::kXmlErrorNotClosed, 7},
    };
    for (const Case& c : cases) {
        XMLClass document;
        // One number carries both parts. The two helpers take it apart, and the failure message
        // prints it whole in hexadecimal.
        uint32_t result = ReadExact(document, c.text, 0);
        EXPECT_EQ(tvk::XmlErrorCode(result), c.code) << c.what << std::hex << " got 0x" << result;
        EXPECT_EQ(tvk::XmlErrorOffset(result), c.offset) << c.what;
    }
}

TEST(XmlReader, LimitsNestingDepth)
{
    XMLClass document;
    // The two documents lie on either side of the limit: an argument of kXmlMaxDepth - 1 is
    // accepted, and one more is refused.
    EXPECT_EQ(document.Read(tvk::test::MakeDeepDocument(tvk::kXmlMaxDepth - 1), 0), 0u);
    std::string too_deep = tvk::test::MakeDeepDocument(tvk::kXmlMaxDepth);
    uint32_t result = document.Read(too_deep, 0);
    EXPECT_EQ(tvk::XmlErrorCode(result), tvk::kXmlErrorTooDeep);
    // The offset names the element that is one level too deep: "<e>" repeated, after the declaration.
    EXPECT_EQ(tvk::XmlErrorOffset(result), too_deep.find("<e>") + 3 * tvk::kXmlMaxDepth + 1);
    // Far deeper input fails the same way instead of exhausting the stack.
    EXPECT_EQ(tvk::XmlErrorCode(document.Read(tvk::test::MakeDeepDocument(200000), 0)), tvk::kXmlErrorTooDeep);
}

TEST(XmlReader, EveryTruncationFailsCleanlyWithinTheText)
{
    const std::string body =
        "<?xml version=\"1.0\"?>\n<!--head-->\n<root name=\"r\" v='1'>\n\t<a x=\"1\">text</a>\n"
        "\t<!-- c -->\n\t<b><c/></b>\n</root>";
    // The line break before the foot comment accounts for the second of the two cuts skipped
    // below. One byte further the text ends in '<' and has to fail again.
    const std::string text = body + "\n<!--foot-->";
    for (size_t length = 0; length < text.size(); ++length) {
        // Cutting right after the root, or after the blank that follows it, leaves a whole document.
        if (length == body.size() || length == body.size() + 1) continue;
        XMLClass document;
        // Comments are kept so that the head comment and the comment child are built too, and have
        // to be discarded when a later cut makes the read fail.
        uint32_t result = ReadExact(document, text.substr(0, length), tvk::kXmlKeepComments);
        EXPECT_NE(result, 0u) << "cut at " << length;
        // An offset equal to length is allowed: it points at the place where the text ended too
        // early.
        EXPECT_LE(tvk::XmlErrorOffset(result), length) << "cut at " << length;
        EXPECT_EQ(document.GetName(), nullptr) << "a failed read keeps no partial tree, cut at " << length;
        EXPECT_EQ(document.GetFirstElement(), nullptr);
        EXPECT_EQ(document.GetFirstHeadComment(), nullptr);
    }
}

TEST(XmlReader, ReadingReplacesTheDocument)
{
    XMLClass document;
    ASSERT_EQ(document.Read("<?xml?><!--h--><a><b/></a>", tvk::kXmlKeepComments), 0u);
    // A node inserted by hand belongs to the document like a parsed one, so the next Read has to
    // remove it too.
    document.InsertElement(new XMLElement("added"));
    ASSERT_EQ(document.Read("<?xml?><z/>", 0), 0u);
    EXPECT_EQ(DumpXmlDocument(document), "z");
    // The failure comes after a head comment and the opening tag of the root. The document ends up
    // empty: neither the new parts nor the earlier tree remain.
    EXPECT_NE(document.Read("<?xml?><!--h--><z><", tvk::kXmlKeepComments), 0u);
    EXPECT_EQ(document.GetName(), nullptr);
    EXPECT_EQ(document.GetFirstElement(), nullptr);
    EXPECT_EQ(document.GetFirstHeadComment(), nullptr);
}

TEST(XmlReader, HandInsertedNodesMixWithReadNodes)
{
    XMLClass document;
    ASSERT_EQ(document.Read("<?xml?><a><b x='1'/></a>", 0), 0u);
    XMLElement* b = document.GetElement("b");
    ASSERT_NE(b, nullptr);
    // Inserting hands the node over: the test does not delete it, the tree does.
    b->InsertAttribute(new XMLAttribute("y", "2"));
    // InsertElement returns the inserted node, which lets c receive a child of its own. A comment
    // inside an element goes into the same child list as elements do, whereas the foot comment has
    // its own insert method.
    XMLElement* c = b->InsertElement(new XMLElement("c", "text"));
    c->InsertElement(new XMLComment("note"));
    document.InsertCommentFoot(new XMLComment("end"));
    EXPECT_EQ(DumpXmlDocument(document), "a[b(x=\"1\" y=\"2\")[c{text}[<!--note-->]]] <!--end-->");
    // Destroying the document frees both kinds of node (checked by the sanitizer build).
}

// These Read methods take the cursor by reference and leave it just after what they consumed, so a
// caller can go on from there. An element is read from its name, with the '<' already passed, but
// a comment from the '<' itself. The result here equals the bare error code, and the cursor shows
// the position.
TEST(XmlReader, RecursivePartsReadFromACursor)
{
    const char* text = "a x='1'><b/></a> rest";
    const char* cursor = text;
    XMLElement element;
    EXPECT_EQ(element.Read(cursor, 0, 0), 0u);
    EXPECT_EQ(DumpXml(element), "a(x=\"1\")[b]");
    EXPECT_STREQ(cursor, " rest");

    const char* attribute_text = "key = \"v\" tail";
    cursor = attribute_text;
    XMLAttribute attribute;
    EXPECT_EQ(attribute.Read(cursor, 0, 0), 0u);
    EXPECT_STREQ(attribute.GetName(), "key");
    EXPECT_STREQ(attribute.GetValue(), "v");
    EXPECT_STREQ(cursor, " tail");

    const char* comment_text = "<!-- hi -->x";
    cursor = comment_text;
    XMLComment comment;
    EXPECT_EQ(comment.Read(cursor, 0, 0), 0u);
    EXPECT_STREQ(comment.GetValue(), " hi ");
    EXPECT_STREQ(cursor, "x");

    const char* broken = "a><b></a";
    cursor = broken;
    // The closing tag lacks its '>', so the cursor stops at the end of the text. The element still
    // held the tree of the first read, and the failure clears that as well.
    EXPECT_EQ(element.Read(cursor, 0, 0), tvk::kXmlErrorTagNotClosed);
    EXPECT_EQ(cursor, broken + std::strlen(broken));
    EXPECT_EQ(element.GetName(), nullptr);
    // The depth argument counts towards the nesting limit.
    cursor = text;
    // The element a sits at the last permitted level; its child b would be one deeper and is
    // refused.
    EXPECT_EQ(element.Read(cursor, 0, tvk::kXmlMaxDepth - 1), tvk::kXmlErrorTooDeep);
}

TEST(XmlTree, LookupsFindByExactNameAfterAStart)
{
    XMLClass document;
    ASSERT_EQ(document.Read("<?xml?><r a='1' b='2' a='3'><x/><!--x--><y/><x n='2'/><X/></r>", tvk::kXmlKeepComments),
              0u);
    XMLAttribute* first = document.GetAttribute("a");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetValue(), "1");
    // The second argument is the starting point and is itself left out of the search, so passing
    // in the last hit walks through equal names: "1", then "3", then null.
    XMLAttribute* second = document.GetAttribute("a", first);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetValue(), "3");
    EXPECT_EQ(document.GetAttribute("a", second), nullptr);
    EXPECT_EQ(document.GetAttribute("A"), nullptr);
    EXPECT_EQ(document.GetLastAttribute(), second);

    XMLElement* x = document.GetElement("x");
    ASSERT_NE(x, nullptr);
    XMLElement* x2 = document.GetElement("x", x);
    ASSERT_NE(x2, nullptr);
    EXPECT_NE(x2->GetAttribute("n"), nullptr);
    EXPECT_EQ(document.GetElement("x", x2), nullptr);
    EXPECT_STREQ(document.GetLastElement()->GetName(), "X");
    // The comment child is in the list but has no name, so lookups pass over it.
    EXPECT_EQ(x->GetNextElement()->GetName(), nullptr);
    // The comment's text is the very name looked up above, so a lookup that compared values as
    // well as names would have stopped here.
    EXPECT_STREQ(x->GetNextElement()->GetValue(), "x");
}

namespace {

// templates(name="t" version="2")[item(name="gun" say='a "b"'){text} empty group[leaf(x="1")] <!--c-->]
// with the comments "head" before and "foot" after the root.
std::unique_ptr<XMLClass> BuildSmallTree()
{
    auto document = std::make_unique<XMLClass>("templates");
    document->InsertAttribute(new XMLAttribute("name", "t"));
    document->InsertAttribute(new XMLAttribute("version", "2"));
    XMLElement* item = document->InsertElement(new XMLElement("item", "text"));
    item->InsertAttribute(new XMLAttribute("name", "gun"));
    // The double quotes inside this value make the writer put single quotes around it, and the
    // reader has to bring it back unchanged.
    item->InsertAttribute(new XMLAttribute("say", "a \"b\""));
    document->InsertElement(new XMLElement("empty"));
    XMLElement* group = document->InsertElement(new XMLElement("group"));
    group->InsertElement(new XMLElement("leaf"))->InsertAttribute(new XMLAttribute("x", "1"));
    document->InsertElement(new XMLComment("c"));
    document->InsertCommentHead(new XMLComment("head"));
    document->InsertCommentFoot(new XMLComment("foot"));
    return document;
}

}  // namespace

TEST(XmlWriter, LaysOutTagsAttributesAndValues)
{
    auto document = BuildSmallTree();
    std::string text = "previous content is replaced";
    EXPECT_EQ(document->Write(text, 0), 0u);
    // With flags 0 the tree's three comments are left out. Attributes after the first stand on
    // their own lines, one tab deeper than the tag. An element without text or children is closed
    // on a line of its own, and then even its first attribute starts a new line, as leaf shows.
    // Text is set one level deeper with the closing tag directly behind it, because the reader
    // would count blanks after the text as part of it.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\"?>\n"
              "<templates name=\"t\"\n"
              "\tversion=\"2\">\n"
              "\t<item name=\"gun\"\n"
              "\t\tsay='a \"b\"'>\n"
              "\t\ttext</item>\n"
              "\t<empty\n"
              "\t/>\n"
              "\t<group>\n"
              "\t\t<leaf\n"
              "\t\t\tx=\"1\"\n"
              "\t\t/>\n"
              "\t</group>\n"
              "</templates>\n");
}

TEST(XmlWriter, WritesCommentsAndSpacingOnRequest)
{
    auto document = BuildSmallTree();
    std::string text;
    document->Write(text, tvk::kXmlWriteComments | tvk::kXmlWriteSpacing);
    // Spacing adds empty lines around elements and comments. The child comment c is indented by
    // two tabs, one more than the elements beside it, while the head and foot comments have no
    // indentation.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\"?>\n"
              "\n<!--head-->\n"
              "\n"
              "<templates name=\"t\"\n"
              "\tversion=\"2\">\n"
              "\n\t<item name=\"gun\"\n"
              "\t\tsay='a \"b\"'>\n"
              "\t\ttext</item>\n"
              "\n"
              "\n\t<empty\n"
              "\t/>\n"
              "\n"
              "\n\t<group>\n"
              "\n\t\t<leaf\n"
              "\t\t\tx=\"1\"\n"
              "\t\t/>\n"
              "\n"
              "\t</group>\n"
              "\n"
              "\n\t\t<!--c-->\n"
              "\n"
              "</templates>\n"
              "\n<!--foot-->\n");
    // Comments alone, without spacing: head and foot comments start at column 0.
    document->Write(text, tvk::kXmlWriteComments);
    // The declaration line takes 22 characters and the head comment with its line break 12,
    // together 34. The foot comment line takes 12 as well.
    EXPECT_EQ(text.substr(0, 34), "<?xml version=\"1.0\"?>\n<!--head-->\n");
    EXPECT_EQ(text.substr(text.size() - 12), "<!--foot-->\n");
}

TEST(XmlWriter, TreesSurviveWritingAndReadingBack)
{
    struct Case {
        const char* what;
        // Read and write flags go in pairs: comments last through the round trip when the reader
        // keeps them and the writer puts them out.
        uint32_t read_flags;
        uint32_t write_flags;
    };
    const Case cases[] = {
        {"plain", 0, 0},
        {"with spacing", 0, tvk::kXmlWriteSpacing},
        {"with comments", tvk::kXmlKeepComments, tvk::kXmlWriteComments},
        {"with comments and spacing", tvk::kXmlKeepComments, tvk::kXmlWriteComments | tvk::kXmlWriteSpacing},
    };
    const std::string source = tvk::test::MakeTemplateDocument(64 * 1024, 7);
    for (const Case& c : cases) {
        XMLClass original;
        ASSERT_EQ(original.Read(source, c.read_flags), 0u) << c.what;
        std::string text;
        original.Write(text, c.write_flags);
        XMLClass copy;
        ASSERT_EQ(copy.Read(text, c.read_flags), 0u) << c.what;
        std::string why;
        // Trees are compared and not texts, since the writer's layout need not match that of the
        // source.
        EXPECT_TRUE(tvk::test::XmlDocumentsEqual(original, copy, &why)) << c.what << ": " << why;
    }

    // A tree built by hand (the comments are left out: the plain writer drops them).
    auto built = BuildSmallTree();
    std::string text;
    built->Write(text, tvk::kXmlWriteComments);
    XMLClass copy;
    ASSERT_EQ(copy.Read(text, tvk::kXmlKeepComments), 0u);
    std::string why;
    EXPECT_TRUE(tvk::test::XmlDocumentsEqual(*built, copy, &why)) << why;
    // The literal dump checks the copy independently of the comparison above, including the value
    // with double quotes that was written between single ones.
    EXPECT_EQ(DumpXmlDocument(copy),
              "<!--head--> templates(name=\"t\" version=\"2\")[item(name=\"gun\" say=\"a \"b\"\"){text} empty "
              "group[leaf(x=\"1\")] <!--c-->] <!--foot-->");
}

namespace {

// An element "e" holding the attribute v="value" (or no attribute for a null value).
std::unique_ptr<XMLElement> ElementWith(const char* value)
{
    auto element = std::make_unique<XMLElement>("e");
    // Null and "" are different cases: the first makes an element without the attribute, the
    // second an element whose attribute is empty.
    if (value) element->InsertAttribute(new XMLAttribute("v", value));
    return element;
}

}  // namespace

struct NumberCase {
    const char* value;  // null: no attribute
    bool ok;
    // A double holds each int and uint32_t value exactly, so one table type serves all three
    // number types, even for 4000000000, which a 32-bit int could not hold.
    double number;  // the number read when ok
};

// Reads each case's value into a T that starts at 99: it holds the number when the read
// succeeds and stays 99 otherwise.
template <class T>
void ExpectNumbers(std::initializer_list<NumberCase> cases)
{
    for (const NumberCase& c : cases) {
        T value = T(99);
        EXPECT_EQ(ElementWith(c.value)->GetAttributeValue("v", value), c.ok) << (c.value ? c.value : "(missing)");
        EXPECT_EQ(value, c.ok ? T(c.number) : T(99)) << (c.value ? c.value : "(missing)");
    }
}

TEST(XmlAttributes, NumbersReadLikeScanf)
{
    // Leading blanks are skipped and reading stops at the first character that does not fit, so "
    // -2e3x" gives -2000. Text without a number at its start is a failure.
    ExpectNumbers<float>({{"1.5", true, 1.5}, {" -2e3x", true, -2000.0}, {"abc", false, 0}, {"", false, 0},
                          {nullptr, false, 0}});
    ExpectNumbers<int>({{"42", true, 42}, {"-7 apples", true, -7}, {"+3", true, 3}, {"x1", false, 0},
                        {nullptr, false, 0}});
    // A negative number wraps modulo 2^32, so "-1" becomes 4294967295. Digits are read as decimal:
    // "0x10" gives 0, because reading stops at the x.
    ExpectNumbers<uint32_t>({{"4000000000", true, 4000000000.0}, {"-1", true, 4294967295.0}, {"0x10", true, 0},
                             {"", false, 0}});
}

TEST(XmlAttributes, BoolIsTrueOnlyForTheWordTrue)
{
    struct Case {
        const char* value;
        bool found;
        bool result;
    };
    const Case cases[] = {
        {"true", true, true}, {"TRUE", true, true}, {"True", true, true}, {"1", true, false},
        {"yes", true, false}, {"true ", true, false}, {"", true, false}, {nullptr, false, true},
    };
    for (const Case& c : cases) {
        // Starting from true separates the outcomes: "1" has to write false over it, while a
        // missing attribute leaves it true. The returned bool tells whether the attribute exists,
        // not whether its text was a sensible word.
        bool value = true;
        EXPECT_EQ(ElementWith(c.value)->GetAttributeValue("v", value), c.found) << (c.value ? c.value : "(missing)");
        EXPECT_EQ(value, c.result) << (c.value ? c.value : "(missing)");
    }
}

TEST(XmlAttributes, TextIsAFreshCopy)
{
    auto element = ElementWith("hello");
    char* copy = nullptr;
    ASSERT_TRUE(element->GetAttributeValue("v", copy));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "hello");
    // The text arrives in a new array and not as the attribute's own string, so the caller has to
    // free it with delete[].
    EXPECT_NE(copy, element->GetAttribute("v")->GetValue());
    delete[] copy;
    char* untouched = nullptr;
    EXPECT_FALSE(element->GetAttributeValue("missing", untouched));
    EXPECT_EQ(untouched, nullptr);
}

TEST(XmlAttributes, WordTablesMatchWithoutCase)
{
    // The same words in two forms: this one is passed with a count, the other ends at its null
    // entry.
    const char* counted[] = {"none", "Walk", "run"};
    const char* terminated[] = {"none", "Walk", "run", nullptr};
    struct Case {
        const char* value;
        int index;  // -1: no match, the output stays untouched
    };
    // The whole word has to match: "runs" begins with "run" and still fails. Index 0 is a hit like
    // the others, so a caller must go by the returned bool and not by the index.
    const Case cases[] = {{"walk", 1}, {"RUN", 2}, {"none", 0}, {"runs", -1}, {"", -1}, {nullptr, -1}};
    for (const Case& c : cases) {
        auto element = ElementWith(c.value);
        int index = 77;
        EXPECT_EQ(element->GetAttributeValue("v", index, counted, 3), c.index >= 0);
        EXPECT_EQ(index, c.index >= 0 ? c.index : 77);
        uint32_t index32 = 77;
        EXPECT_EQ(element->GetAttributeValue("v", index32, terminated), c.index >= 0);
        EXPECT_EQ(index32, c.index >= 0 ? uint32_t(c.index) : 77u);
    }
    // The count limits the counted form.
    int index = 77;
    // With a count of 2, the entry "run" at index 2 is out of reach.
    EXPECT_FALSE(ElementWith("run")->GetAttributeValue("v", index, counted, 2));
}

TEST(XmlAttributes, RangesTakeOneOrTwoNumbers)
{
    struct Case {
        const char* value;
        bool ok;
        float min, max;
    };
    // A single number fills both ends, so "-2" gives the range from -2 to -2. A blank may stand
    // before a number but not before the ';', which is why "3 ;5" fails while " 3; 5" passes.
    const Case cases[] = {
        {"1.5;4", true, 1.5f, 4.0f}, {"-2", true, -2.0f, -2.0f}, {" 3; 5", true, 3.0f, 5.0f}, {"3 ;5", false, 9, 9},
        {"3;x", false, 9, 9},        {"3;", false, 9, 9},         {"x", false, 9, 9},
        {nullptr, false, 9, 9},
    };
    for (const Case& c : cases) {
        // Both outputs start at 9. In "3;x" the first number can be read, yet neither output may
        // change once the second one fails.
        float min = 9, max = 9;
        EXPECT_EQ(ElementWith(c.value)->GetAttributeRange("v", min, max), c.ok) << (c.value ? c.value : "(missing)");
        EXPECT_FLOAT_EQ(min, c.min);
        EXPECT_FLOAT_EQ(max, c.max);
    }
}

TEST(XmlAttributes, FlagsSetTheBitOfTheFirstEntryEachWordBeginsWith)
{
    // Entry i stands for bit i. The order matters: the word "friendly" begins with FRIEND, which
    // comes first, so it sets bit 0 and not bit 3 of FRIENDLY.
    const char* table[] = {"FRIEND", "ENEMY", "NEUTRAL", "FRIENDLY", nullptr};
    struct Case {
        const char* value;
        uint32_t flags;
    };
    // In "(friendly neutral)" the words set bit 0 and bit 2, 1 + 4 = 0x5. A word has to contain
    // the whole entry at its start, so ENEMY_X matches ENEMY, but ENEM matches nothing.
    // Parentheses and blanks separate words, and unknown words are passed over.
    const Case cases[] = {
        {"FRIEND ENEMY", 0x3},      {"(friendly neutral)", 0x5},  {"  enemy\tunknown\n", 0x2},
        {"(", 0},                    {"", 0},                      {"ENEMY_X", 0x2},
        {"ENEM", 0},                 {"neutral(x)", 0x4},
    };
    for (const Case& c : cases) {
        // All bits start set, so an expected 0 shows that old bits are cleared. An attribute that
        // is present but names no known flag still counts as success.
        uint32_t flags = 0xFFFFFFFF;
        EXPECT_TRUE(ElementWith(c.value)->GetAttributeFlags("v", flags, table)) << c.value;
        EXPECT_EQ(flags, c.flags) << c.value;
    }
    uint32_t flags = 0x55;
    EXPECT_FALSE(ElementWith(nullptr)->GetAttributeFlags("v", flags, table));
    EXPECT_EQ(flags, 0x55u);

    // A word longer than 999 characters reads as several words.
    std::string long_word(999, 'x');
    long_word += "ENEMY";
    // The first 999 characters begin with "xx" and set bit 2. The remaining "ENEMY" is taken as a
    // word of its own and sets bit 1, together 0x6.
    const char* x_table[] = {"FRIEND", "ENEMY", "xx", nullptr};
    flags = 0;
    EXPECT_TRUE(ElementWith(long_word.c_str())->GetAttributeFlags("v", flags, x_table));
    EXPECT_EQ(flags, 0x6u);
}

TEST(XmlAttributes, VectorsNeedEveryComponent)
{
    struct Case {
        const char* value;
        bool ok3, ok2;
    };
    // Commas separate the components; semicolons do not. "1,2.5" is enough for a VECTOR2 and too
    // short for a VECTOR3, while from "1,2.5,-3" the VECTOR2 takes the first two numbers and
    // ignores the third.
    const Case cases[] = {
        {"1,2.5,-3", true, true}, {" 1, 2.5, -3", true, true}, {"1,2.5", false, true},
        {"1;2;3", false, false},   {"1", false, false},          {nullptr, false, false},
    };
    for (const Case& c : cases) {
        auto element = ElementWith(c.value);
        VECTOR3 v3(9, 9, 9);
        EXPECT_EQ(element->GetAttributeValue("v", v3), c.ok3) << (c.value ? c.value : "(missing)");
        if (c.ok3) {
            EXPECT_EQ(v3.x, 1.0f);
            EXPECT_EQ(v3.y, 2.5f);
            EXPECT_EQ(v3.z, -3.0f);
        } else {
            EXPECT_TRUE(v3.x == 9 && v3.y == 9 && v3.z == 9) << "a partial read leaves the vector unchanged";
        }
        VECTOR2 v2(9, 9);
        EXPECT_EQ(element->GetAttributeValue("v", v2), c.ok2) << (c.value ? c.value : "(missing)");
        EXPECT_EQ(v2.x, c.ok2 ? 1.0f : 9.0f);
        EXPECT_EQ(v2.y, c.ok2 ? 2.5f : 9.0f);
    }
}

TEST(XmlPlatforms, WordsSelectPlatforms)
{
    struct Case {
        const char* value;
        const char* platforms;  // one character per platform 0..4: '1' passes
    };
    // The words are searched for inside the text, with regard to case: "small" passes on all five
    // platforms because it contains "all", "PC" passes on none, and "xbox" falls short of
    // "xbox360". Several words add up: "nextgen" stands for platforms 0, 1 and 3, and "nextgen
    // ps2" adds platform 2.
    const Case cases[] = {
        {"all", "11111"},      {"pc", "10000"},   {"xbox360", "01000"},   {"ps2", "00100"},
        {"ps3", "00010"},      {"wii", "00001"},  {"nextgen", "11010"},   {"pc wii", "10001"},
        {"PC", "00000"},       {"small", "11111"}, {"xbox", "00000"},     {"", "00000"},
        {"nextgen ps2", "11110"},
    };
    for (const Case& c : cases)
        for (uint32_t platform = 0; platform < 5; ++platform)
            EXPECT_EQ(tvk::XmlPlatformMatches(c.value, platform), c.platforms[platform] == '1')
                << "\"" << c.value << "\" on platform " << platform;
}

namespace {

// Sets the saving platform for one scope.
class SavingPlatform {
public:
    // Remembers the value it replaces, so nested scopes unwind in turn: after an inner block for
    // platform 4 inside one for platform 0, the global is 0 again.
    explicit SavingPlatform(uint32_t platform) : m_previous(g_saving_platform) { g_saving_platform = platform; }
    ~SavingPlatform() { g_saving_platform = m_previous; }

private:
    uint32_t m_previous;
};

// The first steps element mixes the cases a walk has to handle: a child that is no resource,
// resources with and without a platform, and one without a path. A second element of the same name
// follows, and its resource must not appear in the walk.
const char kSounds[] =
    "<?xml?><actor>"
    "<steps><other path='o.wav'/><resource path='all.wav' platform='all'/><resource path='plain.wav'/>"
    "<resource platform='pc'/><resource path='wii.wav' platform='wii'/><resource path='next.wav' platform='nextgen'/>"
    "</steps><steps><resource path='second.wav'/></steps><empty/></actor>";

// The paths GetResourcePath walks for `name`, "-" for a resource without a path.
std::string WalkResources(const XMLElement& root, const char* name)
{
    std::string walked;
    XMLElement* iterator = nullptr;
    // Bounds the loop in case the iterator never comes back to null; 16 is more than the resources
    // in kSounds.
    for (int guard = 0; guard < 16; ++guard) {
        // The iterator is input and output at once: null starts the walk, and each call moves it
        // on to the next matching resource. Null afterwards means the end, so a null path with a
        // set iterator is a resource that has no path.
        const char* path = root.GetResourcePath(name, iterator);
        if (!iterator) {
            EXPECT_EQ(path, nullptr);
            break;
        }
        walked += std::string(walked.empty() ? "" : " ") + (path ? path : "-");
    }
    return walked;
}

}  // namespace

TEST(XmlPlatforms, ResourceWalkSkipsOtherPlatforms)
{
    XMLClass document;
    ASSERT_EQ(document.Read(kSounds, 0), 0u);
    const SavingPlatform pc(0);
    // The root carries no platform attribute, and such an element passes.
    EXPECT_TRUE(document.IsElementOfCorrectPlatform());
    // On platform 0 wii.wav is passed over. The "-" is the pc resource without a path, which the
    // walk still visits.
    EXPECT_EQ(WalkResources(document, "steps"), "all.wav plain.wav - next.wav");
    {
        const SavingPlatform wii(4);
        // Platform 4 does not belong to nextgen, so next.wav drops out along with the pc resource.
        EXPECT_EQ(WalkResources(document, "steps"), "all.wav plain.wav wii.wav");
    }
    {
        const SavingPlatform ps2(2);
        EXPECT_EQ(WalkResources(document, "steps"), "all.wav plain.wav");
    }
    // An element without resources and an element that does not exist look the same to the caller:
    // the walk ends at the first call.
    EXPECT_EQ(WalkResources(document, "empty"), "");
    EXPECT_EQ(WalkResources(document, "missing"), "");

    // Gives the path of the first matching resource without the need for an iterator, and null
    // when the element is empty or absent.
    EXPECT_STREQ(document.GetResourceFilename("steps"), "all.wav");
    EXPECT_EQ(document.GetResourceFilename("empty"), nullptr);
    EXPECT_EQ(document.GetResourceFilename("missing"), nullptr);
}
