// XMLFileObject: an XML file loaded through the virtual file system and parsed.
//
// The constructor does all the work: it keeps the file name normalised (lower case, '\'
// separators) with its CRC-32 name hash, reads the whole file through FileObject and parses it
// (comments dropped). `GetXML` is the document, or null when the file does not exist (silently)
// or does not parse (the log gets "Invalid XML file: '<name>'"); a partial tree is never kept.
#pragma once

#include <memory>

#include "files/XMLClass.h"
#include "base/Types.h"

class XMLFileObject {
public:
    // The bool argument has no effect.
    XMLFileObject(const char* name, bool);
    virtual ~XMLFileObject();
    XMLFileObject(const XMLFileObject&) = delete;
    XMLFileObject& operator=(const XMLFileObject&) = delete;

    const char* GetFileName() const { return m_file_name.get(); }
    uint32_t GetFileNameCRC() const { return m_file_name_crc; }
    XMLClass* GetXML() const { return m_xml.get(); }

private:
    std::unique_ptr<char[]> m_file_name;
    uint32_t m_file_name_crc = 0;
    std::unique_ptr<XMLClass> m_xml;
};
