/*
 * Looks up parsed template files by path checksum and parses a file on its first request.
 * getXMLClass searches the shared list and falls back to createNew, which adds only accepted
 * documents. The list owns the file objects, and callers borrow their roots.
 */
#include "actors/baTemplateManager.h"

#include <cstring>
#include <memory>

#include "base/Log.h"
#include "files/XMLClass.h"
#include "files/XMLFileObject.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"

Array<XMLFileObject*, 1, 1> baTemplateManager::s_temaplate_list;

XMLClass* baTemplateManager::getXMLClass(const char* path)
{
    if (!path) return nullptr;
    const size_t length = std::strlen(path);
    if (length > kMaxPathLength) {
        _LOG(0, 0, 0, "Actor/Animal xml path too long (%zu characters): \"%.64s...\"", length, path);
        return nullptr;
    }
    // The length check above leaves room for the terminator: 255 characters fill the 256 bytes
    // exactly.
    char normalised[kMaxPathLength + 1];
    std::memcpy(normalised, path, length + 1);
    NormalizePath(normalised);
    const uint32_t crc = CalcStringCRC32(normalised);
    for (int32_t i = 0; i < s_temaplate_list.GetCount(); ++i) {
        XMLFileObject* file = s_temaplate_list.GetData()[i];
        if (file->GetFileNameCRC() == crc) return file->GetXML();
    }
    return createNew(path);
}

XMLClass* baTemplateManager::createNew(const char* path)
{
    // Until the root is accepted the file is owned here, so a rejected one is deleted on return.
    std::unique_ptr<XMLFileObject> file(new XMLFileObject(path, false));
    XMLClass* root = file->GetXML();
    if (!root || !root->GetName() || std::strcmp(root->GetName(), "parameters") != 0) {
        _LOG(0, 0, 0, "Actor/Animal xml load failed: \"%s\"", path);
        return nullptr;
    }
    s_temaplate_list.Add(file.release());
    return root;
}

void baTemplateManager::releaseAll()
{
    for (int32_t i = 0; i < s_temaplate_list.GetCount(); ++i) delete s_temaplate_list.GetData()[i];
    s_temaplate_list.Clear();
}
