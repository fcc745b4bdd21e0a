// KeyBindings.h: key-binding sets (`csKeyBindings`) and their one global cache.
//
// A set maps action names to keys for one section of one binding file, a definition text file:
//
//   #gui
//   {
//       Accept = Enter, KeyButton
//       MouseHorizontal = MouseHorizontal, AxisRel
//   }
//
// Inside the section every command is one binding: the command name is the action, followed by
// exactly two parameters, the key name of the input interface's key-name table and the key type
// ("KeyPress", "KeyButton", "KeyToggle", "AxisRel", "AxisAbs", "InvAxisRel", "InvAxisAbs"), both
// without regard to case and at most 63 characters. Any other command is skipped. An action named
// again replaces the key and type of its first entry, which keeps its place and spelling.
//
// Sets are read once (`Create`) and kept in a cache in creation order for the life of the
// program; controllers and the GUI only keep pointers into it. A file or section name is
// normalised (lower case, '\' separators, doubled backslashes collapsed) and cached sets are
// found by both names. Main thread, except the start-up preload on the post-initialisation task
// while nothing else reads the cache.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "foundation/CaseFoldedIndex.h"

// The key type of a binding: how `GetActionState` reads its key.
enum eKeyType : int32_t {
    KeyTypeFromBinding = -1,  // as an argument only: the binding's own type
    KeyPress = 0,             // 1 while held
    KeyButton = 1,            // 1 in the poll the key went down
    KeyToggle = 2,            // flips on every press
    AxisRel = 3,              // the axis value x 1000
    AxisAbs = 4,              // always 0 on this platform
    InvAxisRel = 5,           // minus the axis value x 1000
    InvAxisAbs = 6,           // always 0
};

struct KeyBinding {
    std::string action;  // as written in the file
    int32_t key = -1;    // index of the key-name table
    eKeyType type = KeyPress;
};

class csKeyBindings {
public:
    // The longest names kept (file and section), and the longest key and type names read.
    static constexpr size_t kMaxNameLength = 259;
    static constexpr size_t kMaxParamLength = 63;

    // The cached set of the two names, or a new set read from the file and appended to the cache;
    // null when the file, the section or every binding in it is missing (nothing is cached then,
    // so a later call reads the file again).
    static csKeyBindings* Create(const char* file, const char* section);
    // The cached set of the two names; null when absent. Nothing is read.
    static csKeyBindings* Get(const char* file, const char* section);
    // The set at a cache position; null outside 0 .. count-1.
    static csKeyBindings* Get(int32_t index);
    static int32_t GetCount();
    // Destroys every cached set (shutdown, tests).
    static void DestroyAll();
    // Destroys the sets of files whose normalised name contains "work", keeping the others' order.
    static void HackDestroy();

    // The type of a key-type name, without regard to case; false when it names none.
    static bool ParseKeyType(const char* name, eKeyType& type);
    // The normalised form of a file or section name.
    static std::string NormalizeName(const char* name);

    // The index of the first binding whose action equals `action` without regard to case; -1.
    int32_t GetActionIndex(const char* action) const;
    // Null outside 0 .. count-1.
    const KeyBinding* GetBinding(int32_t index) const;
    int32_t GetBindingCount() const { return int32_t(m_bindings.size()); }
    const char* GetFileName() const { return m_file.c_str(); }
    const char* GetSectionName() const { return m_section.c_str(); }
    bool IsValid() const { return !m_bindings.empty(); }
    // Replaces the key and type of the action's entry, or appends one.
    void AddAction(const char* action, int32_t key, eKeyType type);
    // The profile's key choices leave the sets as the files have them.
    void OverwriteAction(const char*, int32_t) {}

    csKeyBindings(const std::string& file, const std::string& section);

private:
    // Reads the section's bindings from the file.
    void Read();

    std::vector<KeyBinding> m_bindings;
    // The actions' names: controllers ask for some thirty actions by name every frame.
    tvk::CaseFoldedIndex m_action_index;
    std::string m_file;
    std::string m_section;
};

namespace tvk {
// The key bound to the action in the set; -1 without a set or a binding.
int32_t KeyOfAction(const csKeyBindings* set, const char* action);
}  // namespace tvk
