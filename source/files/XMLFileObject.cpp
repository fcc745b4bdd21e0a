#include "files/XMLFileObject.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "base/Log.h"
#include "files/FileObject.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"

XMLFileObject::XMLFileObject(const char* name, bool)
{
    name = GetSafeString(name);
    m_file_name.reset(CopyString(name));
    NormalizePath(m_file_name.get());
    m_file_name_crc = CalcStringCRC32(m_file_name.get());

    FileObject file(name, FOM_READ);
    if (!file.IsValid()) return;

    // The whole file in one zero-filled block: a read that delivers fewer bytes than the size
    // promised leaves zeros, which end the text, never stale memory.
    uint32_t size = file.GetFileSize();
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(size) + 1]());
    int read = buffer && size ? file.Read(buffer.get(), size) : 0;
    size_t length = size_t(std::clamp<int64_t>(read, 0, size));

    auto xml = std::make_unique<XMLClass>();
    if (!buffer || xml->Read(std::string_view(buffer.get(), length), 0) != 0) {
        _LOG(0, 0, 0, "Invalid XML file: '%s'", name);
        return;
    }
    m_xml = std::move(xml);
}

XMLFileObject::~XMLFileObject() = default;
