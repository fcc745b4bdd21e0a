// XMLReader: the single-pass parser behind every XML `Read`.
//
// It walks a text once, bounded by its size and by the first zero byte (whichever comes first),
// and builds the tree as it goes: with an arena, nodes and strings are carved from it; without
// one, each is allocated on the heap. Every node is linked into its parent before it is filled,
// so after a failure everything created so far is still owned by the tree being read. Element
// nesting is limited to kXmlMaxDepth levels.
#pragma once

#include <cstddef>

#include "files/XMLElement.h"

namespace tvk {

// Internal to the library: hidden, so that its calls stay direct and can be inlined.
class __attribute__((visibility("hidden"))) XMLReader {
public:
    // `arena` may be null: nodes and strings then go on the heap.
    XMLReader(const char* text, size_t size, uint32_t flags, XMLArena* arena);

    // The whole document into `document` (empty): 0, or an error code | the offset of the failure.
    // A UTF-8 byte-order mark at the first byte is skipped.
    uint32_t ReadDocument(XMLClass& document);
    // One element into `element` (empty); the cursor is on its name (checked). 0 or an error code.
    uint32_t ReadElement(XMLElement& element, int depth);
    // One attribute into `attribute` (empty); the cursor is on its name. 0 or an error code.
    uint32_t ReadAttribute(XMLAttribute& attribute);
    // One comment; the cursor is on "<!--". Its text goes into `comment` unless that is null.
    uint32_t ReadComment(XMLComment* comment);

    const char* Cursor() const { return m_cursor; }
    size_t Offset() const { return size_t(m_cursor - m_begin); }

private:
    bool AtEnd() const { return m_cursor == m_end; }
    bool At(char c) const { return m_cursor != m_end && *m_cursor == c; }
    bool At(char c0, char c1) const { return m_end - m_cursor >= 2 && m_cursor[0] == c0 && m_cursor[1] == c1; }
    bool AtComment() const
    {
        return m_end - m_cursor >= 4 && m_cursor[0] == '<' && m_cursor[1] == '!' && m_cursor[2] == '-' &&
               m_cursor[3] == '-';
    }
    // '<' not followed by '/' (the end counts as "not '/'").
    bool AtOpeningTag() const { return At('<') && (m_cursor + 1 == m_end || m_cursor[1] != '/'); }
    bool AtNameStart() const;
    void SkipBlanks();
    void SkipName();

    // Reads the children (comments and elements) of `parent` until a "</" or anything else.
    uint32_t ReadChildren(XMLElement& parent, int depth);
    // A comment at the cursor: a new node in `made` when comments are kept, else skipped (null).
    uint32_t ReadCommentNode(XMLComment*& made);
    // Finds the end of the comment at the cursor (the "-->"), or null when it is not closed.
    const char* FindCommentEnd() const;

    template <class Node> Node* NewNode();
    char* NewString(const char* begin, const char* end);

    const char* m_begin;
    const char* m_end;
    const char* m_cursor;
    uint32_t m_flags;
    XMLArena* m_arena;
};

}  // namespace tvk
