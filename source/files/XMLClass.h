// XMLClass: a whole XML document, the root element itself plus the comments around it.
//
// `Read` parses a text in one pass into nodes and strings carved from the document's own arena,
// so a large document costs a few dozen allocations; `Write` turns the tree back into text in a
// growing string. A text is never read past its end (nor past a zero byte in it), nesting is
// limited to kXmlMaxDepth levels, and a failed read leaves the document empty: a partial tree is
// never kept. Writing a tree and reading the text back gives the same names, attributes, values
// and structure (values are written unescaped, so this holds for every tree the reader can
// produce; an empty value, a value starting with blanks or containing '<', or an attribute value
// holding both kinds of quote cannot be written faithfully).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/XMLArena.h"
#include "files/XMLElement.h"

class XMLClass : public XMLElement {
public:
    // An empty document; a root name (copied) lets a tree be built with the Insert members.
    explicit XMLClass(const char* rootName = nullptr);
    ~XMLClass() override;

    using XMLElement::Read;
    using XMLElement::Write;

    // Parses a document into this object, replacing whatever it held. Returns 0, or an error
    // code | the offset of the failure from the start of the text (offsets past 0xFFFFFF are
    // reported as 0xFFFFFF); on failure the document is left empty. The text ends at its first
    // zero byte, or at its size for the view form.
    virtual uint32_t Read(const char* text, uint32_t flags);
    virtual uint32_t Read(std::string_view text, uint32_t flags);
    // Replaces `text` with the document written as text; returns 0.
    virtual uint32_t Write(std::string& text, uint32_t flags) const;

    // Appends a heap-allocated comment before or after the root; the document takes ownership.
    XMLComment* InsertCommentHead(XMLComment* comment);
    XMLComment* InsertCommentFoot(XMLComment* comment);

    XMLComment* GetFirstHeadComment() const { return m_first_head_comment; }
    XMLComment* GetLastHeadComment() const { return m_last_head_comment; }
    XMLComment* GetFirstFootComment() const { return m_first_foot_comment; }
    XMLComment* GetLastFootComment() const { return m_last_foot_comment; }

private:
    friend class tvk::XMLReader;

    // Deletes the whole tree and the comments and releases the arena.
    void ClearDocument();

    XMLComment* m_first_head_comment = nullptr;
    XMLComment* m_last_head_comment = nullptr;
    XMLComment* m_first_foot_comment = nullptr;
    XMLComment* m_last_foot_comment = nullptr;
    tvk::XMLArena m_storage;
};
