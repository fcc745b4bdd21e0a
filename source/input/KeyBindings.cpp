/*
 * Parses sections of definition files into action-to-key lists and keeps the non-empty ones in a
 * process-wide cache. Create looks for a cached set under the normalised names first and reads the
 * file only on a miss. Action lookups go through a case-folded index whose positions must match
 * those in the binding list. The cache holds sets by unique_ptr, so its growth moves no set, and
 * pointers handed out last until DestroyAll or HackDestroy removes the set.
 */
#include "input/KeyBindings.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "files/DefFileObject.h"
#include "foundation/StringUtils.h"
#include "platform/InputInterface.h"

namespace {

// Must keep the order of eKeyType from 0 up, because ParseKeyType casts the position found here to
// the enum: "AxisRel" at position 3 becomes AxisRel = 3.
constexpr const char* kKeyTypeNames[] = {"KeyPress", "KeyButton", "KeyToggle", "AxisRel",
                                         "AxisAbs",  "InvAxisRel", "InvAxisAbs"};

// The cache, in creation order; it owns the sets.
std::vector<std::unique_ptr<csKeyBindings>>& Cache()
{
    static std::vector<std::unique_ptr<csKeyBindings>> cache;
    return cache;
}

}  // namespace

std::string csKeyBindings::NormalizeName(const char* name)
{
    char buffer[kMaxNameLength + 1] = {};
    tvk::CopyTruncated(buffer, sizeof buffer, name);
    NormalizePath(buffer);
    return buffer;
}

bool csKeyBindings::ParseKeyType(const char* name, eKeyType& type)
{
    if (!name) return false;
    for (int32_t i = 0; i < int32_t(std::size(kKeyTypeNames)); ++i) {
        if (strcasecmp(name, kKeyTypeNames[i]) != 0) continue;
        type = eKeyType(i);
        return true;
    }
    return false;
}

csKeyBindings::csKeyBindings(const std::string& file, const std::string& section) : m_file(file), m_section(section) {}

csKeyBindings* csKeyBindings::Get(const char* file, const char* section)
{
    const std::string f = NormalizeName(file), s = NormalizeName(section);
    for (const auto& set : Cache())
        if (set->m_file == f && set->m_section == s) return set.get();
    return nullptr;
}

csKeyBindings* csKeyBindings::Get(int32_t index)
{
    return index >= 0 && index < GetCount() ? Cache()[size_t(index)].get() : nullptr;
}

int32_t csKeyBindings::GetCount() { return int32_t(Cache().size()); }

csKeyBindings* csKeyBindings::Create(const char* file, const char* section)
{
    if (csKeyBindings* cached = Get(file, section)) return cached;
    // The constructor stores names as given while Get compares normalised ones, so a set built
    // from raw names might not be found again.
    auto set = std::make_unique<csKeyBindings>(NormalizeName(file), NormalizeName(section));
    set->Read();
    if (!set->IsValid()) return nullptr;
    Cache().push_back(std::move(set));
    return Cache().back().get();
}

void csKeyBindings::DestroyAll() { Cache().clear(); }

void csKeyBindings::HackDestroy()
{
    auto& cache = Cache();
    // Later sets move down to fill the gaps, so cache positions obtained before this call may now
    // name another set.
    cache.erase(std::remove_if(cache.begin(), cache.end(),
                               [](const auto& set) { return set->m_file.find("work") != std::string::npos; }),
                cache.end());
}

void csKeyBindings::Read()
{
    DefFileObject file(m_file.c_str(), false);
    if (!file.IsValid() || !file.OpenSection(m_section.c_str())) return;
    while (file.OpenNextCommand()) {
        if (file.GetCommandParamCount() != 2) continue;
        char key_name[kMaxParamLength + 1] = {};
        char type_name[kMaxParamLength + 1] = {};
        if (!file.GetCommandParam(DFO_STRING, 0, key_name) || !file.GetCommandParam(DFO_STRING, 1, type_name)) continue;
        const int32_t key = InputInterface::GetKeyIndex(key_name);
        eKeyType type = KeyPress;
        // An unknown key or type name drops this command only, and reading goes on with the next
        // one.
        if (key < 0 || !ParseKeyType(type_name, type)) continue;
        AddAction(file.GetCommandName(), key, type);
    }
}

int32_t csKeyBindings::GetActionIndex(const char* action) const
{
    // The index yields positions and gets each spelling through this callback, so a position it
    // holds must exist in m_bindings.
    return m_action_index.Find(action, [this](int32_t i) { return m_bindings[size_t(i)].action.c_str(); });
}

const KeyBinding* csKeyBindings::GetBinding(int32_t index) const
{
    return index >= 0 && index < GetBindingCount() ? &m_bindings[size_t(index)] : nullptr;
}

void csKeyBindings::AddAction(const char* action, int32_t key, eKeyType type)
{
    if (!action) return;
    const int32_t index = GetActionIndex(action);
    if (index >= 0) {
        m_bindings[size_t(index)].key = key;
        m_bindings[size_t(index)].type = type;
        return;
    }
    m_bindings.push_back({action, key, type});
    // Runs once for each push_back and not on the replace path above, otherwise index positions
    // would drift from the list.
    m_action_index.Add(action);
}

namespace tvk {

int32_t KeyOfAction(const csKeyBindings* set, const char* action)
{
    // An unknown action gives index -1, which GetBinding turns into null, so both misses end in
    // the same -1.
    const KeyBinding* binding = set ? set->GetBinding(set->GetActionIndex(action)) : nullptr;
    return binding ? binding->key : -1;
}

}  // namespace tvk
