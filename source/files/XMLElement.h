// XMLElement.h: the nodes of the engine's XML trees (attributes, elements, comments).
//
// The engine reads a small XML dialect: one declaration, elements with attributes holding either
// text or child elements, and comments. No entity references, CDATA, processing instructions or
// mixed content; text and values are taken literally. A tree is built once, by reading a
// document (`XMLClass`) or with the `Insert` members, and is owned by its root: an element owns
// its attributes and children. Nodes are never removed one by one.
//
// Every node owns its name and value. Nodes made by reading a document live, with their strings,
// in that document's arena (see XMLArena.h) and are released with it at once, without a walk
// over the tree; nodes made with `new` own heap copies and their heap children. The two kinds may
// be mixed: a node inserted by hand below a read node is handed to the document's arena, which
// deletes it with the document.
//
// Reading functions return 0 or one of the error codes below; a document-level read adds the
// offset of the failure in the low 24 bits. Reading never goes past the given text and stops at
// a zero byte as at the end of the text.
#pragma once

#include <string>

#include "base/Types.h"

class XMLElement;
class XMLClass;
struct VECTOR2;
struct VECTOR3;

namespace tvk {

class XMLArena;
class XMLReader;

// Error codes of the reader (0 is success). A document-level read returns code | offset.
inline constexpr uint32_t kXmlErrorNoDeclaration = 0x1000000;      // no "<?xml" after the blanks
inline constexpr uint32_t kXmlErrorDeclarationOpen = 0x2000000;    // declaration not closed by "?>"
inline constexpr uint32_t kXmlErrorNotClosed = 0x3000000;          // no root, or "</" missing where required
inline constexpr uint32_t kXmlErrorTagNotClosed = 0x4000000;       // '>' expected after attributes or closing name
inline constexpr uint32_t kXmlErrorAfterRoot = 0x5000000;          // more than comments after the root
inline constexpr uint32_t kXmlErrorCommentOpen = 0x6000000;        // comment not closed by "-->"
inline constexpr uint32_t kXmlErrorBadName = 0x7000000;            // a name does not start with a letter or '_'
inline constexpr uint32_t kXmlErrorNoEquals = 0x8000000;           // '=' missing after an attribute name
inline constexpr uint32_t kXmlErrorNoQuote = 0x9000000;            // attribute value not quoted
inline constexpr uint32_t kXmlErrorQuoteOpen = 0xA000000;          // closing quote missing
inline constexpr uint32_t kXmlErrorTooDeep = 0xB000000;            // elements nested deeper than kXmlMaxDepth

inline constexpr uint32_t kXmlErrorCodeMask = 0xFF000000;
inline constexpr uint32_t kXmlErrorOffsetMask = 0x00FFFFFF;

// Nesting limit of the reader: the root is at depth 0, so a document may nest this many levels of
// elements. Deeper documents fail with kXmlErrorTooDeep instead of exhausting the stack.
inline constexpr int kXmlMaxDepth = 256;

// Flags of reading and writing.
inline constexpr uint32_t kXmlKeepComments = 1;   // reading: keep comments in the tree
inline constexpr uint32_t kXmlWriteComments = 2;  // writing: write the comments of the tree
inline constexpr uint32_t kXmlWriteSpacing = 4;   // writing: blank lines between elements

inline uint32_t XmlErrorCode(uint32_t result) { return result & kXmlErrorCodeMask; }
inline uint32_t XmlErrorOffset(uint32_t result) { return result & kXmlErrorOffsetMask; }

// The platform numbers of platform attributes: 0 PC, 1 Xbox 360, 2 PS2, 3 PS3, 4 Wii.
// True when a "platform" attribute value admits `platform` (see IsElementOfCorrectPlatform).
bool XmlPlatformMatches(const char* value, uint32_t platform);

}  // namespace tvk

// One attribute: a name and a value, both owned; attributes of an element form a list.
class XMLAttribute {
public:
    XMLAttribute() = default;
    // Copies both texts (either may be null).
    XMLAttribute(const char* name, const char* value);
    virtual ~XMLAttribute();
    XMLAttribute(const XMLAttribute&) = delete;
    XMLAttribute& operator=(const XMLAttribute&) = delete;

    const char* GetName() const { return m_name; }
    const char* GetValue() const { return m_value; }
    XMLAttribute* GetNextAttribute() const { return m_next; }

    // Reads `name = "value"` at the cursor (which is on the name) from a zero-terminated text into
    // this attribute, which must be empty. Returns 0 or an error code; the cursor is left where
    // reading stopped.
    virtual uint32_t Read(const char*& cursor, uint32_t flags, int depth);
    // Appends the attribute as it appears in a tag of an element at `depth`.
    virtual uint32_t Write(std::string& text, uint32_t flags, int depth) const;

private:
    friend class XMLElement;
    friend class tvk::XMLReader;

    // Frees heap-owned strings; the attribute is empty afterwards.
    void ClearStrings();

    char* m_name = nullptr;
    char* m_value = nullptr;
    XMLAttribute* m_next = nullptr;
    // Non-null: the node and its strings belong to this arena, which releases them.
    tvk::XMLArena* m_arena = nullptr;
};

// An element: name, value text (or children), attributes and children. A child without a name is
// a comment; lookups by name skip comments.
class XMLElement {
public:
    XMLElement() = default;
    // Copies both texts (either may be null).
    explicit XMLElement(const char* name, const char* value = nullptr);
    virtual ~XMLElement();
    XMLElement(const XMLElement&) = delete;
    XMLElement& operator=(const XMLElement&) = delete;

    // Reads an element from a zero-terminated text into this element, which must be empty; the
    // cursor is on the element's name (after '<'), `depth` is the element's nesting depth (the
    // root's is 0). Returns 0 or an error code; the cursor is left where reading stopped.
    virtual uint32_t Read(const char*& cursor, uint32_t flags, int depth);
    // Appends the element as a child at `depth` (d tabs before its tag; d >= 1).
    virtual uint32_t Write(std::string& text, uint32_t flags, int depth) const;

    const char* GetName() const { return m_name; }
    const char* GetValue() const { return m_value; }
    XMLElement* GetNextElement() const { return m_next; }
    XMLAttribute* GetFirstAttribute() const { return m_first_attribute; }
    XMLAttribute* GetLastAttribute() const { return m_last_attribute; }
    XMLElement* GetFirstElement() const { return m_first_child; }
    XMLElement* GetLastElement() const { return m_last_child; }

    // Appends the node, which must be heap-allocated and not in a tree; the element takes
    // ownership. Returns the node.
    XMLAttribute* InsertAttribute(XMLAttribute* attribute);
    XMLElement* InsertElement(XMLElement* element);

    // The first attribute (child) named exactly `name` after `after`, or from the first when
    // `after` is null; null when there is none.
    XMLAttribute* GetAttribute(const char* name, XMLAttribute* after = nullptr) const;
    XMLElement* GetElement(const char* name, XMLElement* after = nullptr) const;

    // Typed access to attribute values. Each returns false and leaves the output unchanged when the
    // attribute is missing.
    bool GetAttributeValue(const char* name, float& value) const;          // "%f"
    bool GetAttributeValue(const char* name, int& value) const;            // "%d"
    bool GetAttributeValue(const char* name, uint32_t& value) const;       // "%u"
    // True whenever the attribute exists; the value is true only for "true" in any case.
    bool GetAttributeValue(const char* name, bool& value) const;
    // A new copy of the text; the caller releases it with delete[].
    bool GetAttributeValue(const char* name, char*& value) const;
    // "%f,%f,%f" and "%f,%f": true, and the vector written, only when every component was read.
    bool GetAttributeValue(const char* name, VECTOR3& value) const;
    bool GetAttributeValue(const char* name, VECTOR2& value) const;
    // The index of the first of `count` words that equals the value (without case); false and
    // unchanged when none does.
    bool GetAttributeValue(const char* name, int& index, const char** table, int count) const;
    // The same over a null-terminated table.
    bool GetAttributeValue(const char* name, uint32_t& index, const char** table) const;
    // "a;b" sets min = a and max = b (both must be numbers); "a" sets both to a.
    bool GetAttributeRange(const char* name, float& min, float& max) const;
    // Words separated by blanks, after an optional leading '(': `flags` is cleared, then each word
    // sets bit i of the first table entry i that the word begins with (without case). Words that
    // match nothing are ignored; entries past bit 31 cannot be represented and are ignored.
    bool GetAttributeFlags(const char* name, uint32_t& flags, const char** table) const;

    // True without a "platform" attribute, else when its value admits the platform being saved
    // (`g_saving_platform`).
    bool IsElementOfCorrectPlatform() const;
    // The "path" of the first "resource" child of the first child named `name`; null when any
    // step is missing.
    const char* GetResourceFilename(const char* name) const;
    // Walks the "resource" children of the first child named `name` that pass the platform
    // filter: from its first child when `iterator` is null, else after `iterator`. Stores the
    // found element in `iterator` (null when none is left) and returns its "path" (null when it
    // has none).
    const char* GetResourcePath(const char* name, XMLElement*& iterator) const;

protected:
    // Empties the element: a heap element deletes its attributes, children and strings; an arena
    // element only lets go of them (its arena releases them).
    void Clear();
    // Writes "<name" and the attributes of the tag (shared by the document writer).
    void WriteTagOpen(std::string& text, uint32_t flags, int depth) const;
    // Deletes a node that a heap element owns (arena nodes are left to their arena).
    static void DestroyNode(XMLElement* node);
    // Appends `node` to the list running from `first` to `last` (linked through m_next).
    template <class Node>
    static void LinkLast(Node*& first, Node*& last, Node* node)
    {
        node->m_next = nullptr;
        if (last) last->m_next = node;
        else first = node;
        last = node;
    }
    // A heap node inserted below an arena element is handed to the arena, which deletes it.
    template <class Node>
    void AdoptIntoArena(Node* node) const;
    // Whether `Write` with these flags writes the child at all (comments only on request).
    static bool IsWritten(const XMLElement* child, uint32_t flags);

    friend class XMLClass;
    friend class tvk::XMLReader;

    char* m_name = nullptr;
    char* m_value = nullptr;
    XMLElement* m_next = nullptr;
    XMLAttribute* m_first_attribute = nullptr;
    XMLAttribute* m_last_attribute = nullptr;
    XMLElement* m_first_child = nullptr;
    XMLElement* m_last_child = nullptr;
    // Non-null: the node's strings and everything below it belong to this arena, which releases
    // them (a document's root is the document itself, but its strings are in the arena too).
    tvk::XMLArena* m_arena = nullptr;
};

// A comment: an element without a name whose value is the comment's text.
class XMLComment : public XMLElement {
public:
    XMLComment() = default;
    // Copies the text (may be null).
    explicit XMLComment(const char* text);

    // Reads "<!--text-->" at the cursor (which is on "<!--") into this comment.
    uint32_t Read(const char*& cursor, uint32_t flags, int depth) override;
    // Appends the comment when `flags` asks for comments: depth + 1 tabs, "<!--", text, "-->".
    uint32_t Write(std::string& text, uint32_t flags, int depth) const override;
};
