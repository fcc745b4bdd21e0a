/*
 * Keeps a stream's packages and records in maps, and reads and writes them as XML. Packages and
 * records come from two pools and are reached through m_packages, which reset walks to give them
 * back. Adding by name and looking up by name both normalize and hash the name, so they meet at
 * the same key. Calls without a package id work on the active package, which setActivePackage and
 * load choose and reset clears; while there is none, they add and find nothing.
 */
#include "files/ResourceStream.h"

#include <cstring>

#include "files/DataStreamer.h"
#include "files/FileObject.h"
#include "files/XMLFileObject.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"

namespace {

using NameBuffer = char[Stream::kNameBufferSize];

// Copies and normalizes a name; false for null or a name that does not fit the buffer.
bool NormalizedName(const char* name, NameBuffer& out)
{
    if (!name) return false;
    // The bound keeps the scan from running past 260 characters. At most 259 pass, which leaves
    // room for the terminator copied with them.
    size_t length = strnlen(name, sizeof out);
    if (length >= sizeof out) return false;
    std::memcpy(out, name, length + 1);
    NormalizePath(out);
    return true;
}

// A decimal integer with an optional sign, taken modulo 2^32 (so "3747951605" and "-547015691"
// give the same 32-bit value); no digits give 0.
uint32_t ParseDecimal(const char* text)
{
    if (!text) return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    uint32_t value = 0;
    // Unsigned arithmetic wraps, so "4294967297" gives 1, and "-1" gives 0 - 1 = 4294967295.
    // Parsing ends at the first character that is not a digit: "12x" gives 12.
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + uint32_t(*text - '0');
    return negative ? 0u - value : value;
}

// The record's attributes, each looked up after the one found before it.
constexpr const char* kRecordAttributes[] = {"id", "name", "nameCrc", "blockStart", "blockOffset", "size"};

}  // namespace

// The id is the hash of the name as given; unlike resource names, it is not normalized first.
Stream::Stream(const char* name, const char* indexPath)
    : m_id(CalcStringCRC32(name)),
      m_name(CopyString(GetSafeString(name))),
      m_path(CopyString(GetSafeString(indexPath))),
      m_packages(kPackageNodesPerChunk)
{
}

Stream::~Stream() { reset(); }

void Stream::reset()
{
    for (auto it = m_packages.Begin(); !it.IsEnd(); ++it) {
        Package* package = it.GetValue();
        for (auto record = package->resources.Begin(); !record.IsEnd(); ++record) {
            // A released record keeps its contents, so the name is freed here; otherwise it would
            // stay allocated while the record lies in the pool.
            record.GetValue()->name.reset();
            m_records.Release(record.GetValue());
        }
        package->resources.Clear();
        m_package_pool.Release(package);
    }
    m_packages.Clear();
    // The active package has just gone back to the pool, so a pointer kept here would lead later
    // calls to a released package.
    m_active_package = nullptr;
    m_next_id = 1;
}

Stream::Package* Stream::findPackage(uint32_t id) const
{
    auto it = m_packages.Find(id);
    return it.IsEnd() ? nullptr : it.GetValue();
}

void Stream::addPackage(uint32_t id)
{
    // A known id keeps its package and records, which lets load add to a package that already
    // exists.
    if (findPackage(id)) return;
    Package* package = m_package_pool.Allocate();
    package->id = id;
    package->resources.Clear();
    m_packages.Insert(id, package);
}

// An unknown id clears the earlier choice, so later calls cannot fall through to the previous
// package.
void Stream::setActivePackage(uint32_t id) { m_active_package = findPackage(id); }

Stream::ResourceInfo* Stream::newRecord(Package* package, uint32_t nameCrc)
{
    // Pooled records keep what their last use left in them.
    ResourceInfo* record = m_records.Allocate();
    *record = ResourceInfo();
    // The id stays 0 here: addResourceTo numbers the record itself, while load takes the number
    // from the file.
    record->nameCrc = nameCrc;
    package->resources.Insert(nameCrc, record);
    return record;
}

Stream::ResourceInfo* Stream::addResourceTo(Package* package, const char* name)
{
    NameBuffer normalized;
    if (!package || !NormalizedName(name, normalized)) return nullptr;
    ResourceInfo* record = newRecord(package, CalcStringCRC32(normalized));
    // The counter belongs to the stream, not to the package: in a fresh stream, one record added
    // to package 7 and then one to package 9 get 1 and 2. A refused name uses up no number,
    // because the checks come first.
    record->id = m_next_id++;
    record->name.reset(CopyString(normalized));
    return record;
}

Stream::ResourceInfo* Stream::addResource(const char* name) { return addResourceTo(m_active_package, name); }

Stream::ResourceInfo* Stream::addResource(const char* name, uint32_t packageId)
{
    return addResourceTo(findPackage(packageId), name);
}

Stream::ResourceInfo* Stream::getResInfo(const Package* package, uint32_t nameCrc)
{
    if (!package) return nullptr;
    auto it = package->resources.Find(nameCrc);
    return it.IsEnd() ? nullptr : it.GetValue();
}

Stream::ResourceInfo* Stream::getResInfo(const Package* package, const char* name)
{
    NameBuffer normalized;
    if (!package || !NormalizedName(name, normalized)) return nullptr;
    // The CRC alone decides the match; the name stored in the record is not compared.
    return getResInfo(package, CalcStringCRC32(normalized));
}

bool Stream::isResource(const char* name) const { return getResInfo(m_active_package, name) != nullptr; }
bool Stream::isResource(uint32_t nameCrc) const { return getResInfo(m_active_package, nameCrc) != nullptr; }

bool Stream::isResource(const char* name, uint32_t packageId) const
{
    return getResInfo(findPackage(packageId), name) != nullptr;
}

bool Stream::isResource(uint32_t nameCrc, uint32_t packageId) const
{
    return getResInfo(findPackage(packageId), nameCrc) != nullptr;
}

uint32_t Stream::getResourcePos(const char* name, uint32_t packageId) const
{
    const ResourceInfo* record = getResInfo(findPackage(packageId), name);
    return record ? record->id : kNoPosition;
}

uint32_t Stream::getResourcePos(uint32_t nameCrc, uint32_t packageId) const
{
    const ResourceInfo* record = getResInfo(findPackage(packageId), nameCrc);
    return record ? record->id : kNoPosition;
}

void Stream::prepareResource(const char* name) const
{
    const ResourceInfo* record = getResInfo(m_active_package, name);
    DataStreamer* streamer = DataStreamer::GetDataStreamer();
    if (record && streamer) streamer->SeekResource(record->blockStart, record->blockOffset);
}

bool Stream::load()
{
    XMLFileObject file(m_path.get(), false);
    const XMLClass* root = file.GetXML();
    // This check comes before any change to the index, so a refused file leaves packages, records
    // and the active package as they were.
    if (!root || !root->GetName() || std::strcmp(root->GetName(), "stream") != 0) return false;

    for (XMLElement* child = root->GetFirstElement(); child; child = child->GetNextElement()) {
        const XMLAttribute* packageId = child->GetName() && std::strcmp(child->GetName(), "package") == 0
                                            ? child->GetAttribute("id")
                                            : nullptr;
        // Other children, and a package without an id, are passed over without failing the load.
        if (!packageId) continue;
        uint32_t id = ParseDecimal(packageId->GetValue());
        addPackage(id);
        // The records below go into the active package, so it must be set before the inner loop.
        // Each package replaces the one before it, which leaves the last one active.
        m_active_package = findPackage(id);

        for (XMLElement* element = child->GetFirstElement(); element; element = element->GetNextElement()) {
            if (!element->GetName() || std::strcmp(element->GetName(), "resource") != 0) continue;
            const char* values[std::size(kRecordAttributes)];
            XMLAttribute* after = nullptr;
            bool complete = true;
            for (size_t i = 0; i < std::size(kRecordAttributes) && complete; ++i) {
                // The search goes on from the previous match, so the attributes must stand in the
                // order of kRecordAttributes. If name stood before id, looking for name after id
                // would find nothing, and the record would be skipped while the load goes on.
                after = element->GetAttribute(kRecordAttributes[i], after);
                complete = after != nullptr;
                if (complete) values[i] = GetSafeString(after->GetValue());
            }
            // A name no lookup could match (longer than a name buffer) is not kept.
            if (!complete || strnlen(values[1], kNameBufferSize) >= kNameBufferSize) continue;
            // The key is the CRC written in the file, not one computed from the name, so lookups
            // by name depend on the stored value.
            ResourceInfo* record = newRecord(m_active_package, ParseDecimal(values[2]));
            record->id = ParseDecimal(values[0]);
            record->name.reset(CopyString(values[1]));
            record->blockStart = ParseDecimal(values[3]);
            record->blockOffset = ParseDecimal(values[4]);
            record->size = ParseDecimal(values[5]);
        }
    }
    return true;
}

bool Stream::save(const char* path) const
{
    FileObject file(path, FOM_WRITE);
    if (!file.IsValid()) return false;
    file.PrintFmt("<?xml version=\"1.0\"?>\n");
    file.PrintFmt("<stream>\n");
    for (auto it = m_packages.Begin(); !it.IsEnd(); ++it) {
        const Package* package = it.GetValue();
        file.PrintFmt("\t<package id = \"%u\">\n", package->id);
        for (auto record = package->resources.Begin(); !record.IsEnd(); ++record) {
            const ResourceInfo& info = *record.GetValue();
            file.PrintFmt("\t\t<resource\n");
            // The names and order of these attributes must match kRecordAttributes, or load drops
            // the record.
            file.PrintFmt("\t\t\tid = \"%u\"\n", info.id);
            file.PrintFmt("\t\t\tname = \"%s\"\n", GetSafeString(info.name.get()));
            file.PrintFmt("\t\t\tnameCrc = \"%u\"\n", info.nameCrc);
            file.PrintFmt("\t\t\tblockStart = \"%u\"\n", info.blockStart);
            file.PrintFmt("\t\t\tblockOffset = \"%u\"\n", info.blockOffset);
            file.PrintFmt("\t\t\tsize = \"%u\"\n", info.size);
            file.PrintFmt("\t\t/>\n");
        }
        file.PrintFmt("\t</package>\n");
    }
    file.PrintFmt("</stream>\n");
    // A short write of any line fails the close as well.
    return file.Close();
}
