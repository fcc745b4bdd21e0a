/*
 * Checks how an XML document is opened by name through the file layer: from loose files, from an
 * archive member, and when the file is missing or cannot be parsed. The fixture's roots supply the
 * data folder, which has to be filled before an XMLFileObject is asked for its document. The
 * outcome is then judged by GetXML, which is null on failure, and by the captured log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/FileObject.h"
#include "files/XMLFileObject.h"
#include "foundation/CRC32.h"
#include "support/ArchiveBuilder.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"
#include "support/XmlFixtures.h"

namespace {

std::vector<uint8_t> XmlBytes(const std::string& text) { return {text.begin(), text.end()}; }

class XmlFileObjectTest : public ::testing::Test {
protected:
    tvk::test::FileRoots roots;
};

}  // namespace

TEST_F(XmlFileObjectTest, LoadsALooseFileAndKeepsItsNormalisedName)
{
    roots.data().write("Templates/Actors/Soldier.XML", "<?xml version='1.0'?>\n<!--c--><parameters hp='5'><a/></parameters>");
    tvk::test::LogCapture log;
    XMLFileObject file("Templates/actors\\\\SOLDIER.xml", false);
    ASSERT_NE(file.GetXML(), nullptr);
    EXPECT_EQ(tvk::test::DumpXmlDocument(*file.GetXML()), "parameters(hp=\"5\")[a]") << "comments are dropped";
    // The name was given with mixed case, a '/' and a doubled backslash. All three are normalised
    // and the CRC is that of the result, so different spellings of one path lead to the same
    // value.
    EXPECT_STREQ(file.GetFileName(), "templates\\actors\\soldier.xml");
    EXPECT_EQ(file.GetFileNameCRC(), CalcStringCRC32("templates\\actors\\soldier.xml"));
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(XmlFileObjectTest, LoadsAFileThatStartsWithAByteOrderMark)
{
    roots.data().write("Templates/marked.xml", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<page n='\xC3\xA9'/>");
    tvk::test::LogCapture log;
    XMLFileObject file("templates\\marked.xml", false);
    ASSERT_NE(file.GetXML(), nullptr);
    EXPECT_EQ(tvk::test::DumpXmlDocument(*file.GetXML()), "page(n=\"\xC3\xA9\")");
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(XmlFileObjectTest, LoadsAnArchiveMember)
{
    const std::string text = tvk::test::MakeTemplateDocument(40000, 3);
    roots.data().write("01.tvk", tvk::test::BuildArchive({{"maps\\weapons\\wpn_str.xml", XmlBytes(text), true}}));
    ASSERT_EQ(FileObject::AddFileLibrary("01.tvk", 0), 1);
    XMLFileObject file("maps/weapons/wpn_str.xml", false);
    ASSERT_NE(file.GetXML(), nullptr);
    XMLClass expected;
    // The reference tree is parsed straight from the text, so a difference points to the way
    // through the archive and not to the parser.
    ASSERT_EQ(expected.Read(text, 0), 0u);
    std::string why;
    EXPECT_TRUE(tvk::test::XmlDocumentsEqual(*file.GetXML(), expected, &why)) << why;
}

TEST_F(XmlFileObjectTest, MissingFilesAreNullSilentlyAndBrokenOnesAreLogged)
{
    roots.data().write("broken.xml", "<?xml?><a><b></a>");
    roots.data().write("empty.xml", "");
    tvk::test::LogCapture log;
    XMLFileObject missing("nothing\\here.xml", false);
    EXPECT_EQ(missing.GetXML(), nullptr);
    EXPECT_STREQ(missing.GetFileName(), "nothing\\here.xml");
    // Checked before the broken files are opened, so the two messages counted below come from
    // those files alone.
    EXPECT_TRUE(log.messages().empty());

    XMLFileObject broken("Broken.xml", false);
    EXPECT_EQ(broken.GetXML(), nullptr);
    XMLFileObject empty("empty.xml", false);
    EXPECT_EQ(empty.GetXML(), nullptr);
    ASSERT_EQ(log.messages().size(), 2u);
    // The message quotes the name as the caller wrote it, with its capital B, not the normalised
    // one.
    EXPECT_EQ(log.messages()[0].text, "Invalid XML file: 'Broken.xml'");
    EXPECT_EQ(log.messages()[1].text, "Invalid XML file: 'empty.xml'");
}
