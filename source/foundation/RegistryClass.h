// RegistryClass.h: one open key of the settings registry (platform/Registry.h).
//
// The game core reads its installed language from the value "Language" of one key. A key opened
// with `CreateKey` is made when missing and can be written; `OpenKey` opens an existing key
// read-only and never creates anything (the language lookup uses it, so that reading a setting
// never writes the registry). Opening closes the key opened before; the destructor closes the
// key. Failures answer false or 0 and leave no key open. Main thread only.
#pragma once

#include "base/Types.h"
#include "platform/Registry.h"

class RegistryClass {
public:
    RegistryClass() = default;
    virtual ~RegistryClass();
    RegistryClass(const RegistryClass&) = delete;
    RegistryClass& operator=(const RegistryClass&) = delete;

    // Opens the key at `path` under `root`, creating it when missing; stores the handle through
    // `key` when given. False when it cannot be opened or created.
    bool CreateKey(HKEY root, const char* path, HKEY* key);
    // Opens an existing key, read-only; false when it does not exist.
    bool OpenKey(HKEY root, const char* path, HKEY* key);
    // The number of bytes of the value read into the buffer; 0 when no key is open or the value
    // cannot be read (missing, or larger than the buffer). `type` (when given) receives its type.
    uint32_t QueryValue(const char* name, void* buffer, uint32_t size, uint32_t* type);
    // Writes a value into the open key; false without a key opened by CreateKey or when the
    // registry file could not be written.
    bool SetValue(const char* name, uint32_t type, const void* data, uint32_t size);
    void CloseKey();

    bool IsOpen() const { return m_open; }

private:
    HKEY m_key = nullptr;
    bool m_open = false;
};
