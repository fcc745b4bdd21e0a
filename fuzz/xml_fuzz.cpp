// Fuzz target of the XML reader: any bytes, not zero-terminated, must read without crashing or
// reading past the input; a failure reports an offset inside the input and keeps no tree; a
// document that reads must write back to text that reads to the same tree.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/XMLClass.h"
#include "support/XmlFixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    XMLClass document;
    uint32_t result = document.Read(text, tvk::kXmlKeepComments);
    if (result != 0) {
        if (tvk::XmlErrorOffset(result) > size || document.GetName() || document.GetFirstElement() ||
            document.GetFirstHeadComment()) {
            std::fprintf(stderr, "failed read: bad offset or partial tree (0x%x)\n", result);
            std::abort();
        }
        return 0;
    }

    uint32_t write_flags = tvk::kXmlWriteComments | ((size & 1) ? tvk::kXmlWriteSpacing : 0);
    std::string written;
    document.Write(written, write_flags);
    XMLClass again;
    std::string why;
    if (again.Read(written, tvk::kXmlKeepComments) != 0 || !tvk::test::XmlDocumentsEqual(document, again, &why)) {
        std::fprintf(stderr, "round trip changed the tree: %s\n", why.c_str());
        std::abort();
    }

    // The accessors on whatever the root holds.
    float number = 0;
    float low = 0, high = 0;
    uint32_t flags = 0;
    const char* table[] = {"a", "B", "", nullptr};
    for (const XMLAttribute* a = document.GetFirstAttribute(); a; a = a->GetNextAttribute()) {
        document.GetAttributeValue(a->GetName(), number);
        document.GetAttributeRange(a->GetName(), low, high);
        document.GetAttributeFlags(a->GetName(), flags, table);
    }
    return 0;
}
