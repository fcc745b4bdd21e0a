/*
 * Parses the XML dialect by recursive descent, with one cursor moving forward over a bounded text.
 * The document reader checks the declaration, gathers comments around the root and hands the root
 * to the element reader, which alternates with the child reader for each nesting level. Each step
 * returns 0 or a bare error code and leaves the cursor where it stopped; only the document reader
 * adds the offset. Helpers that test the cursor check the end first, so the text needs no
 * terminator. Nodes and strings come from the arena if there is one, otherwise from the heap.
 */
#include "files/XMLReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "files/XMLArena.h"
#include "files/XMLClass.h"

namespace tvk {

namespace {

// Character classes of the dialect. Blanks are the ASCII bytes 1 to 32 (zero never reaches the
// tables: it ends the text); bytes of 128 and above are text, so UTF-8 arrives whole. Names are
// ASCII letters, digits and '_', starting with a letter or '_'.
enum : uint8_t { kBlank = 1, kNameStart = 2, kNameChar = 4 };

constexpr std::array<uint8_t, 256> MakeClasses()
{
    std::array<uint8_t, 256> classes{};
    for (int c = 1; c < 256; ++c) {
        if (c <= 32) classes[c] |= kBlank;
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (letter) classes[c] |= kNameStart | kNameChar;
        if (c >= '0' && c <= '9') classes[c] |= kNameChar;
    }
    return classes;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

// The cast matters where char is signed: a byte of 128 or more would otherwise become a negative
// index.
inline bool Is(char c, uint8_t cls) { return (kClasses[uint8_t(c)] & cls) != 0; }

const char kEmptyText[] = "";
const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The first `c` in [from, end), or null.
inline const char* FindByte(const char* from, const char* end, char c)
{
    return static_cast<const char*>(std::memchr(from, c, size_t(end - from)));
}

}  // namespace

XMLReader::XMLReader(const char* text, size_t size, uint32_t flags, XMLArena* arena)
    : m_flags(flags), m_arena(arena)
{
    // A null text becomes an empty one, so the pointer comparisons and subtractions below work on
    // a real array.
    if (!text) {
        text = kEmptyText;
        size = 0;
    }
    // A zero byte ends the text wherever it is, as the terminator of a C string would.
    const void* zero = size ? std::memchr(text, 0, size) : nullptr;
    m_begin = m_cursor = text;
    m_end = zero ? static_cast<const char*>(zero) : text + size;
}

inline bool XMLReader::AtNameStart() const { return m_cursor != m_end && Is(*m_cursor, kNameStart); }

inline void XMLReader::SkipBlanks()
{
    while (m_cursor != m_end && Is(*m_cursor, kBlank)) ++m_cursor;
}

inline void XMLReader::SkipName()
{
    while (m_cursor != m_end && Is(*m_cursor, kNameChar)) ++m_cursor;
}

template <class Node>
inline Node* XMLReader::NewNode()
{
    // A heap node keeps its null m_arena, which marks it as one to be deleted by its owner; an
    // arena node must carry its arena so that nobody deletes it singly.
    if (!m_arena) return new Node();
    Node* node = new (m_arena->Allocate(sizeof(Node), alignof(Node))) Node();
    node->m_arena = m_arena;
    return node;
}

// An empty range still yields a terminated string, so an attribute written as a="" has the value
// "" and not null.
inline char* XMLReader::NewString(const char* begin, const char* end)
{
    size_t length = size_t(end - begin);
    if (m_arena) return m_arena->CopyString(begin, length);
    char* copy = new char[length + 1];
    std::memcpy(copy, begin, length);
    copy[length] = '\0';
    return copy;
}

// The cursor must already be on "<!--". The search starts behind those four characters, so "<!-->"
// does not count as closed.
const char* XMLReader::FindCommentEnd() const
{
    const char* text = m_cursor + 4;
    return static_cast<const char*>(memmem(text, size_t(m_end - text), "-->", 3));
}

uint32_t XMLReader::ReadDocument(XMLClass& document)
{
    // The offset is capped at 0xFFFFFF so that it cannot spill into the code bits: a bad name at
    // offset 20 gives 0x7000014. A skipped byte-order mark counts towards the offset.
    auto fail = [this](uint32_t code) {
        return code | uint32_t(std::min<size_t>(Offset(), kXmlErrorOffsetMask));
    };

    // Editors and XML writers often start a UTF-8 file with the byte-order mark; anywhere else
    // those bytes are text.
    if (m_end - m_cursor >= 3 && std::memcmp(m_cursor, kByteOrderMark, 3) == 0) m_cursor += 3;
    SkipBlanks();
    if (m_end - m_cursor < 5 || std::memcmp(m_cursor, "<?xml", 5) != 0) return fail(kXmlErrorNoDeclaration);
    const char* after = m_cursor + 5;
    const void* close = memmem(after, size_t(m_end - after), "?>", 2);
    if (!close) return fail(kXmlErrorDeclarationOpen);
    m_cursor = static_cast<const char*>(close) + 2;
    SkipBlanks();

    bool have_root = false;
    while (!have_root && AtOpeningTag()) {
        // Comments must be tested first because "<!--" also passes as an opening tag. Any other
        // "<!" goes on to ReadElement and fails there as a bad name.
        if (AtComment()) {
            XMLComment* comment;
            if (uint32_t code = ReadCommentNode(comment)) return fail(code);
            if (comment) document.InsertCommentHead(comment);
            SkipBlanks();
            continue;
        }
        ++m_cursor;
        // Set before the root is read, because its strings come from the arena even if reading
        // then fails.
        document.m_arena = m_arena;
        if (uint32_t code = ReadElement(document, 0)) return fail(code);
        have_root = true;
    }
    if (!have_root) return fail(kXmlErrorNotClosed);

    SkipBlanks();
    while (AtComment()) {
        XMLComment* comment;
        if (uint32_t code = ReadCommentNode(comment)) return fail(code);
        if (comment) document.InsertCommentFoot(comment);
        SkipBlanks();
    }
    return AtEnd() ? 0 : fail(kXmlErrorAfterRoot);
}

uint32_t XMLReader::ReadElement(XMLElement& element, int depth)
{
    if (!AtNameStart()) return kXmlErrorBadName;
    // The root has depth 0, so depths 0 to 255 are accepted and the 257th nested level fails
    // before it recurses further.
    if (depth >= kXmlMaxDepth) return kXmlErrorTooDeep;
    const char* name = m_cursor;
    SkipName();
    element.m_name = NewString(name, m_cursor);
    SkipBlanks();

    // Blanks between attributes are optional, and repeated names are all kept in order;
    // GetAttribute then finds the first.
    while (AtNameStart()) {
        XMLAttribute* attribute = NewNode<XMLAttribute>();
        // Linked before it is filled, so the element owns it even when reading it fails.
        XMLElement::LinkLast(element.m_first_attribute, element.m_last_attribute, attribute);
        if (uint32_t code = ReadAttribute(*attribute)) return code;
        SkipBlanks();
    }

    if (At('/', '>')) {
        m_cursor += 2;
        return 0;
    }
    if (!At('>')) return kXmlErrorTagNotClosed;
    ++m_cursor;
    SkipBlanks();

    // Leading blanks are already skipped but trailing ones stay: "<a> hi </a>" gives "hi ". For
    // "<a></a>" the child reader returns at once and the value stays null. Text followed by a
    // child element stops at its '<' and fails the "</" test below.
    if (!AtEnd() && *m_cursor != '<') {
        const char* text = m_cursor;
        const char* next = FindByte(text, m_end, '<');
        m_cursor = next ? next : m_end;
        element.m_value = NewString(text, m_cursor);
    } else if (uint32_t code = ReadChildren(element, depth)) {
        return code;
    }

    // The closing name is not compared with the opening one.
    if (!At('<', '/')) return kXmlErrorNotClosed;
    m_cursor += 2;
    SkipBlanks();
    if (!AtNameStart()) return kXmlErrorBadName;
    SkipName();
    SkipBlanks();
    if (!At('>')) return kXmlErrorTagNotClosed;
    ++m_cursor;
    return 0;
}

// Returns 0 on anything that is not an opening tag, including stray text or the end; the caller's
// test for "</" turns those into an error.
uint32_t XMLReader::ReadChildren(XMLElement& parent, int depth)
{
    while (AtOpeningTag()) {
        if (AtComment()) {
            XMLComment* comment;
            if (uint32_t code = ReadCommentNode(comment)) return code;
            if (comment) XMLElement::LinkLast(parent.m_first_child, parent.m_last_child, static_cast<XMLElement*>(comment));
        } else {
            ++m_cursor;
            // Linked before it is read, so the parent owns it even when reading it fails.
            XMLElement* child = NewNode<XMLElement>();
            XMLElement::LinkLast(parent.m_first_child, parent.m_last_child, child);
            if (uint32_t code = ReadElement(*child, depth + 1)) return code;
        }
        SkipBlanks();
    }
    return 0;
}

uint32_t XMLReader::ReadAttribute(XMLAttribute& attribute)
{
    if (!AtNameStart()) return kXmlErrorBadName;
    const char* name = m_cursor;
    SkipName();
    attribute.m_name = NewString(name, m_cursor);
    SkipBlanks();
    if (!At('=')) return kXmlErrorNoEquals;
    ++m_cursor;
    SkipBlanks();
    if (!At('"') && !At('\'')) return kXmlErrorNoQuote;
    const char* value = m_cursor + 1;
    // Only the quote character that opened the value closes it, so the other kind may appear
    // inside, as may '<', '>' and line breaks.
    const char* close = FindByte(value, m_end, *m_cursor);
    // The cursor is still on the opening quote here, so the reported offset points to it and not
    // to the end of the text.
    if (!close) return kXmlErrorQuoteOpen;
    attribute.m_value = NewString(value, close);
    m_cursor = close + 1;
    return 0;
}

uint32_t XMLReader::ReadComment(XMLComment* comment)
{
    if (!AtComment()) return kXmlErrorBadName;
    const char* end = FindCommentEnd();
    if (!end) return kXmlErrorCommentOpen;
    if (comment) comment->m_value = NewString(m_cursor + 4, end);
    m_cursor = end + 3;
    return 0;
}

uint32_t XMLReader::ReadCommentNode(XMLComment*& made)
{
    made = nullptr;
    if (!(m_flags & kXmlKeepComments)) return ReadComment(nullptr);
    // Checked before the node is made, because the caller links a comment only after success; a
    // heap node created for an unclosed comment would have no owner.
    if (!FindCommentEnd()) return kXmlErrorCommentOpen;
    made = NewNode<XMLComment>();
    return ReadComment(made);
}

}  // namespace tvk
