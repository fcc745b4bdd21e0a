/*
 * Implements the nodes of the tree: attributes, elements and comments, chained as sibling lists
 * under their parent. A node's arena pointer decides ownership throughout: without one, its
 * strings and children are deleted with it, and with one they are merely unlinked and left for the
 * arena to release. Reading clears the node, runs a reader over the text and passes back the
 * cursor; writing appends to one string, each element calling its children one level deeper.
 */
#include "files/XMLElement.h"

#include <cstring>

#include "files/XMLArena.h"
#include "files/XMLReader.h"

namespace {

char* CopyText(const char* text)
{
    // Null stays null rather than becoming "", because writing treats a missing name or value
    // differently from an empty one.
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

void AppendText(std::string& out, const char* text)
{
    if (text) out += text;
}

void AppendTabs(std::string& out, int count)
{
    // The check keeps a negative count from turning into a huge size_t.
    if (count > 0) out.append(size_t(count), '\t');
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// XMLAttribute

XMLAttribute::XMLAttribute(const char* name, const char* value) : m_name(CopyText(name)), m_value(CopyText(value)) {}

XMLAttribute::~XMLAttribute() { ClearStrings(); }

void XMLAttribute::ClearStrings()
{
    if (!m_arena) {
        delete[] m_name;
        delete[] m_value;
    }
    m_name = m_value = nullptr;
}

uint32_t XMLAttribute::Read(const char*& cursor, uint32_t flags, int)
{
    ClearStrings();
    if (!cursor) return tvk::kXmlErrorBadName;
    tvk::XMLReader reader(cursor, std::strlen(cursor), flags, m_arena);
    uint32_t code = reader.ReadAttribute(*this);
    // The cursor moves to where the reader stopped even on failure, when the strings are dropped.
    cursor = reader.Cursor();
    if (code) ClearStrings();
    return code;
}

uint32_t XMLAttribute::Write(std::string& text, uint32_t, int depth) const
{
    // The "name" attribute stays on the tag's line; every other one gets a line of its own.
    if (m_name && std::strcmp(m_name, "name") == 0) {
        text += ' ';
    } else {
        text += '\n';
        AppendTabs(text, depth + 1);
    }
    AppendText(text, m_name);
    text += '=';
    // A value holding a double quote is wrapped in single quotes, as values are written unescaped:
    // say "hi" becomes 'say "hi"'.
    char quote = (m_value && std::strchr(m_value, '"')) ? '\'' : '"';
    text += quote;
    AppendText(text, m_value);
    text += quote;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// XMLElement

XMLElement::XMLElement(const char* name, const char* value) : m_name(CopyText(name)), m_value(CopyText(value)) {}

XMLElement::~XMLElement() { Clear(); }

void XMLElement::DestroyNode(XMLElement* node)
{
    if (!node->m_arena) delete node;
}

// Deleting a child runs its own Clear, so the recursion goes as deep as the tree. The node keeps
// its arena pointer and its link to the next sibling, so it can be refilled in place.
void XMLElement::Clear()
{
    if (!m_arena) {
        for (XMLAttribute* attribute = m_first_attribute; attribute;) {
            XMLAttribute* next = attribute->m_next;
            // A heap element may hold arena attributes, which must not be passed to delete.
            if (!attribute->m_arena) delete attribute;
            attribute = next;
        }
        for (XMLElement* child = m_first_child; child;) {
            XMLElement* next = child->m_next;
            DestroyNode(child);
            child = next;
        }
        delete[] m_name;
        delete[] m_value;
    }
    m_name = m_value = nullptr;
    m_first_attribute = m_last_attribute = nullptr;
    m_first_child = m_last_child = nullptr;
}

uint32_t XMLElement::Read(const char*& cursor, uint32_t flags, int depth)
{
    Clear();
    if (!cursor) return tvk::kXmlErrorBadName;
    tvk::XMLReader reader(cursor, std::strlen(cursor), flags, m_arena);
    uint32_t code = reader.ReadElement(*this, depth);
    cursor = reader.Cursor();
    if (code) Clear();
    return code;
}

// Clear on an arena element deletes no children, so a heap node placed under one is handed to the
// arena, which deletes it on Reset. The caller must not delete such a node or insert it twice, as
// each insertion registers another delete.
template <class Node>
void XMLElement::AdoptIntoArena(Node* node) const
{
    if (m_arena && !node->m_arena) m_arena->Adopt(node, [](void* adopted) { delete static_cast<Node*>(adopted); });
}

XMLAttribute* XMLElement::InsertAttribute(XMLAttribute* attribute)
{
    if (!attribute) return nullptr;
    AdoptIntoArena(attribute);
    LinkLast(m_first_attribute, m_last_attribute, attribute);
    return attribute;
}

XMLElement* XMLElement::InsertElement(XMLElement* element)
{
    if (!element) return nullptr;
    AdoptIntoArena(element);
    LinkLast(m_first_child, m_last_child, element);
    return element;
}

XMLAttribute* XMLElement::GetAttribute(const char* name, XMLAttribute* after) const
{
    if (!name) return nullptr;
    // Passing the previous match as `after` resumes behind it, so repeated calls visit all
    // attributes of one name. `after` is not checked to belong to this element.
    for (XMLAttribute* attribute = after ? after->m_next : m_first_attribute; attribute; attribute = attribute->m_next)
        if (attribute->m_name && std::strcmp(attribute->m_name, name) == 0) return attribute;
    return nullptr;
}

XMLElement* XMLElement::GetElement(const char* name, XMLElement* after) const
{
    if (!name) return nullptr;
    for (XMLElement* child = after ? after->m_next : m_first_child; child; child = child->m_next)
        if (child->m_name && std::strcmp(child->m_name, name) == 0) return child;
    return nullptr;
}

bool XMLElement::IsWritten(const XMLElement* child, uint32_t flags)
{
    // A child without a name counts as a comment.
    return child->m_name || (flags & tvk::kXmlWriteComments);
}

// Leaves the tag unclosed, so that the caller can choose between "/>" and ">".
void XMLElement::WriteTagOpen(std::string& text, uint32_t flags, int depth) const
{
    text += '<';
    AppendText(text, m_name);
    for (const XMLAttribute* attribute = m_first_attribute; attribute; attribute = attribute->m_next)
        attribute->Write(text, flags, depth);
}

uint32_t XMLElement::Write(std::string& text, uint32_t flags, int depth) const
{
    const bool spacing = flags & tvk::kXmlWriteSpacing;
    if (spacing) text += '\n';
    AppendTabs(text, depth);
    WriteTagOpen(text, flags, depth);
    // An empty but non-null value does not count as missing and takes the long form below.
    if (!m_value && !m_first_child) {
        text += '\n';
        AppendTabs(text, depth);
        text += "/>\n";
        return 0;
    }
    text += ">\n";
    // A value wins over children, which are then not written. The closing tag follows it directly:
    // "b" with value "1" at depth 1 gives a tab and "<b>", then two tabs and "1</b>".
    if (m_value) {
        AppendTabs(text, depth + 1);
        text += m_value;
    } else {
        for (const XMLElement* child = m_first_child; child; child = child->m_next) {
            // Skipped here rather than left to the comment's own check, so that a suppressed
            // comment leaves no blank line when spacing is on.
            if (!IsWritten(child, flags)) continue;
            child->Write(text, flags, depth + 1);
            if (spacing) text += '\n';
        }
        AppendTabs(text, depth);
    }
    text += "</";
    AppendText(text, m_name);
    text += ">\n";
    return 0;
}

// ---------------------------------------------------------------------------------------------
// XMLComment

XMLComment::XMLComment(const char* text) : XMLElement(nullptr, text) {}

uint32_t XMLComment::Read(const char*& cursor, uint32_t flags, int)
{
    Clear();
    if (!cursor) return tvk::kXmlErrorBadName;
    tvk::XMLReader reader(cursor, std::strlen(cursor), flags, m_arena);
    uint32_t code = reader.ReadComment(this);
    cursor = reader.Cursor();
    if (code) Clear();
    return code;
}

uint32_t XMLComment::Write(std::string& text, uint32_t flags, int depth) const
{
    // Still needed although parents filter their children, because the document writes its head
    // and foot comments without that filter.
    if (!(flags & tvk::kXmlWriteComments)) return 0;
    if (flags & tvk::kXmlWriteSpacing) text += '\n';
    // A comment sits one tab deeper than its sibling elements; the depth of -1 used outside the
    // root gives no tabs.
    AppendTabs(text, depth + 1);
    text += "<!--";
    AppendText(text, m_value);
    text += "-->\n";
    return 0;
}
