// DialogFixtures: what the dialogue tests share: a text library of the dialogue's lines, a
// listener that records its events, and save-state streams.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "files/TextDatabase.h"
#include "files/TextLibraryWriter.h"
#include "foundation/scStream.h"
#include "objects/TransformObject.h"

namespace tvk::test {

// Text ids of the dialogue library.
inline constexpr uint32_t kText100 = 501;       // 100 characters, no separator
inline constexpr uint32_t kText20 = 502;        // 20 characters
inline constexpr uint32_t kTextTwoParts = 503;  // "[4.5]{2}" first part, separator, second part
inline constexpr uint32_t kTextSkip = 33;       // the skip hint's name of the interact key

// The library in g_textdatabase for the fixture's life.
class DialogLibrary {
public:
    DialogLibrary()
    {
        const std::vector<TextLibraryEntry> entries = {
            {kText100, "HUNDRED", std::u16string(100, u'a')},
            {kText20, "TWENTY", std::u16string(20, u'b')},
            {kTextTwoParts, "TWO_PARTS", u"[4.5]{2}Over here.{BR}{BR}Quickly now."},
            {kTextSkip, "SKIP", u"Skip"},
        };
        const std::vector<uint8_t> bytes = WriteTextLibrary(entries, 0);
        g_textdatabase = new TextDatabase;
        loaded = g_textdatabase->LoadFromMemory(bytes.data(), uint32_t(bytes.size()), 0, false);
    }
    ~DialogLibrary() { TextDatabase_FreeTextLibrary(); }
    DialogLibrary(const DialogLibrary&) = delete;
    DialogLibrary& operator=(const DialogLibrary&) = delete;
    bool loaded = false;
};

// A speaker or listener that records the events it is sent.
class DialogListener : public TransformObject {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event ? event : "");
        senders.push_back(sender);
        return handles;
    }
    std::vector<std::string> events;
    std::vector<scClass*> senders;
    bool handles = true;
};

// A stream over its own buffer. After writing, `Rewind` turns it into a reader of the first
// `size` bytes written, keeping its object, string and flag tables (as a checkpoint's loader
// restores them before the chunks are read).
class DialogStream {
public:
    explicit DialogStream(size_t size = 4096) : buffer(size) { stream.Initialize(buffer.data(), int(size), 0); }
    uint32_t Written() const { return stream.GetDataSize(); }
    void Rewind(uint32_t size)
    {
        if (!flags_kept) {
            flag_count = stream.GetFlagCursor();
            flags.assign(stream.GetFlagsPtr(), stream.GetFlagsPtr() + stream.GetFlagsSize());
            flags_kept = true;
        }
        stream.SetNumFlags(flag_count);
        std::copy(flags.begin(), flags.end(), stream.GetFlagsPtr());
        stream.Reset(size);
    }
    std::vector<uint8_t> buffer;
    scStream stream;

private:
    std::vector<uint8_t> flags;
    uint32_t flag_count = 0;
    bool flags_kept = false;
};

}  // namespace tvk::test
