// GuiElement.h: the root of every GUI object and its attribute protocol.
//
// Pages, areas, texts, buttons, events and actions are `GuiElement`s: a name (looked up by its
// `CRC32NoCase` key, so without regard to the case of ASCII letters) and attributes. Attributes are
// the one channel through which GUI objects are configured and driven: the page loader passes
// every XML attribute by name, event commands read and write attributes of elements, and game
// code sets them by name. An attribute is identified by the `CRC32NoCase` of its name; each class
// handles the keys it owns in `SetAttributeVar` / `GetAttributeVar` and passes the rest to its
// base, whose own version answers false.
//
// Every element accepts "name" (readable), "platform" (the element is kept only when the text
// names "pc") and "version" (any value discards the element): whoever builds an element deletes it
// instead of attaching it when either flag is false.
#pragma once

#include <cstddef>
#include <memory>

#include "foundation/CRC32.h"
#include "base/Types.h"
#include "gui/GuiVariable.h"

// The key of an attribute or element name: its CRC-32 with a-z taken as A-Z.
constexpr uint32_t GuiKey(const char* name)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* c = name; *c; ++c) {
        const uint8_t byte = uint8_t(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        crc = (crc >> 8) ^ CRC32Table[(crc ^ byte) & 0xFFu];
    }
    return ~crc;
}
static_assert(GuiKey("visible") == 0x45F51643u);

// Characters (with the terminator) of the value buffers the GUI reads attributes into.
inline constexpr size_t kGuiValueSize = 256;

class GuiElement {
public:
    static constexpr uint32_t KEY_NAME = 0x68B693B2;
    static constexpr uint32_t KEY_PLATFORM = 0xFF614C87;
    static constexpr uint32_t KEY_VERSION = 0x80592DD9;

    GuiElement() = default;
    virtual ~GuiElement() = default;
    GuiElement(const GuiElement&) = delete;
    GuiElement& operator=(const GuiElement&) = delete;

    // By name: the key is the name's CRC32NoCase (styles keep the names themselves).
    virtual bool SetAttribute(const char* name, const char* value);
    virtual bool GetAttribute(const char* name, char* buffer, size_t size = kGuiValueSize);
    // A text value; the result of SetAttributeVar.
    virtual bool SetAttributeEx(uint32_t key, const char* value);
    // The value as text into the buffer (left as it was when the attribute cannot be read).
    virtual bool GetAttributeEx(uint32_t key, char* buffer, size_t size = kGuiValueSize);
    virtual bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only);
    virtual bool GetAttributeVar(uint32_t key, GuiVariable& value);
    // Drops cached text layouts.
    virtual void OnDestroyText() {}
    // The text content of the element's XML element.
    virtual void SetContent(const char*) {}

    const char* GetName() const { return m_name ? m_name.get() : nullptr; }
    uint32_t GetNameCRC() const { return m_name_key; }
    bool IsPlatform() const { return m_platform; }
    bool IsVersion() const { return m_version; }
    // Both flags set: the element is kept.
    bool IsAccepted() const { return m_platform && m_version; }
    void SetName(const char* name);

private:
    std::unique_ptr<char[]> m_name;
    uint32_t m_name_key = 0;
    bool m_platform = true;
    bool m_version = true;
};
