/*
 * Holds a document as a root element with separate comment lists before and after it. Reading
 * empties the document, lets the reader fill it from the arena and empties it again on an error.
 * Writing emits the declaration, head comments, root and foot comments in that order, with the
 * root's children writing themselves recursively.
 */
#include "files/XMLClass.h"

#include <cstring>

#include "files/XMLReader.h"

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>\n";
// Head and foot comments are written at this depth, so that their depth + 1 tabs put them at
// column 0.
constexpr int kOutsideRootDepth = -1;

}  // namespace

XMLClass::XMLClass(const char* rootName) : XMLElement(rootName) {}

// The base destructor runs only after m_storage is gone, so the tree has to be emptied here, while
// the arena still exists.
XMLClass::~XMLClass() { ClearDocument(); }

void XMLClass::ClearDocument()
{
    // A read document lets go of its tree here; the arena releases it below.
    Clear();
    for (XMLComment* list : {m_first_head_comment, m_first_foot_comment}) {
        for (XMLElement* comment = list; comment;) {
            XMLElement* next = comment->GetNextElement();
            // Inserted comments are not handed to the arena as inserted elements are, so heap ones
            // are deleted here.
            DestroyNode(comment);
            comment = next;
        }
    }
    m_first_head_comment = m_last_head_comment = nullptr;
    m_first_foot_comment = m_last_foot_comment = nullptr;
    // Cleared only after Clear, which uses it to tell arena strings from heap strings.
    m_arena = nullptr;
    m_storage.Reset();
}

uint32_t XMLClass::Read(const char* text, uint32_t flags)
{
    return Read(std::string_view(text ? text : ""), flags);
}

uint32_t XMLClass::Read(std::string_view text, uint32_t flags)
{
    // The text must not point into this document's own strings, which are released before parsing
    // starts.
    ClearDocument();
    tvk::XMLReader reader(text.data(), text.size(), flags, &m_storage);
    uint32_t result = reader.ReadDocument(*this);
    if (result) ClearDocument();
    return result;
}

XMLComment* XMLClass::InsertCommentHead(XMLComment* comment)
{
    if (comment) LinkLast(m_first_head_comment, m_last_head_comment, comment);
    return comment;
}

XMLComment* XMLClass::InsertCommentFoot(XMLComment* comment)
{
    if (comment) LinkLast(m_first_foot_comment, m_last_foot_comment, comment);
    return comment;
}

uint32_t XMLClass::Write(std::string& text, uint32_t flags) const
{
    const bool spacing = flags & tvk::kXmlWriteSpacing;
    text.assign(kDeclaration);
    for (const XMLElement* comment = m_first_head_comment; comment; comment = comment->GetNextElement())
        comment->Write(text, flags, kOutsideRootDepth);
    if (spacing) text += '\n';

    // Unlike other elements, the root gets a closing tag even when empty: a root "a" gives "<a>",
    // a line break and "</a>".
    WriteTagOpen(text, flags, 0);
    text += ">\n";
    if (m_value) {
        text += '\t';
        text += m_value;
    } else {
        for (const XMLElement* child = m_first_child; child; child = child->GetNextElement()) {
            if (!IsWritten(child, flags)) continue;
            child->Write(text, flags, 1);
            if (spacing) text += '\n';
        }
    }
    text += "</";
    if (m_name) text += m_name;
    text += ">\n";

    for (const XMLElement* comment = m_first_foot_comment; comment; comment = comment->GetNextElement())
        comment->Write(text, flags, kOutsideRootDepth);
    return 0;
}
