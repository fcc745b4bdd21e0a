/*
 * Holds at most one open registry key: opening by either route closes the previous key first,
 * reads and writes go through the held handle, and the destructor closes it.
 */
#include "foundation/RegistryClass.h"

namespace platform = tvk::platform;

RegistryClass::~RegistryClass()
{
    CloseKey();
}

bool RegistryClass::CreateKey(HKEY root, const char* path, HKEY* key)
{
    CloseKey();
    if (!platform::RegCreateKey(root, path, &m_key)) return false;
    m_open = true;
    if (key) *key = m_key;
    return true;
}

bool RegistryClass::OpenKey(HKEY root, const char* path, HKEY* key)
{
    CloseKey();
    if (!platform::RegOpenKey(root, path, &m_key)) return false;
    m_open = true;
    if (key) *key = m_key;
    return true;
}

uint32_t RegistryClass::QueryValue(const char* name, void* buffer, uint32_t size, uint32_t* type)
{
    if (!m_open || !buffer) return 0;
    // Goes in as the buffer's capacity and comes back as the byte count, so a value of zero length
    // answers 0 just like a failure.
    uint32_t read = size;
    if (platform::RegQueryValue(m_key, name, type, buffer, &read) != platform::RegResult::Ok) return 0;
    return read;
}

bool RegistryClass::SetValue(const char* name, uint32_t type, const void* data, uint32_t size)
{
    return m_open && platform::RegSetValue(m_key, name, type, data, size) == platform::RegResult::Ok;
}

void RegistryClass::CloseKey()
{
    if (m_open) platform::RegCloseKey(m_key);
    m_key = nullptr;
    m_open = false;
}
