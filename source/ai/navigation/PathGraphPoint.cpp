// AIGraphPoint: packing helpers, the point's lists and its chunk record.
#include "ai/navigation/PathGraph.h"

#include <cmath>

#include "base/ByteOrder.h"
#include "objects/BaseObject.h"
#include "world/World.h"

namespace {

// Packed distances count tenths of a metre, so these limits are 65535 and 255 tenths, the largest
// values of a word and a byte.
constexpr float kMaxDistanceWord = 6553.5f;
constexpr float kMaxDistanceByte = 25.5f;
// 4095 quarter metres, the most that the upper 12 bits of a packed path length hold.
constexpr float kMaxPathLength = 1023.75f;
constexpr int kSlopeScale = 127;

// Fixed part of a version-17 record: position, radius, link count, bevels, object id, usage,
// object connection, path-length count.
constexpr int kRecordFixedBytes = 12 + 1 + 4 + 2 + 4 + 1 + 1 + 4;
// Target and distance take two bytes each, the link byte one.
constexpr int kLinkBytes = 5;
constexpr int kPathLengthBytes = 4;
// The first version whose records carry usage and object connection, and the oldest readable.
constexpr uint32_t kVersionWithUsage = 17;
constexpr uint32_t kOldestPointVersion = 15;

}  // namespace

uint16_t AIGraphPoint::PackDistanceWord(float metres)
{
    if (metres > kMaxDistanceWord) return 65535;
    if (!(metres > 0.0f)) return 0;  // negative or not a number
    // The fraction is cut off, not rounded: 1.27 m becomes 12 and reads as 1.2 m. The two checks
    // above keep the conversion within range.
    return uint16_t(metres * 10.0f);
}

uint8_t AIGraphPoint::PackDistanceByte(float metres)
{
    if (metres > kMaxDistanceByte) return 255;
    if (!(metres > 0.0f)) return 0;
    return uint8_t(metres * 10.0f);
}

int8_t AIGraphPoint::PackFloatChar(float slope)
{
    // Keeping only the low bits of trunc(slope x 127) would turn a steep slope into a wrong one.
    if (std::isnan(slope)) return 0;
    // A slope of 0.5 gives 63.5 and is kept as 63. Anything from 1 up is held at 127 and anything
    // from -1 down at -127, so both directions have the same range.
    const float scaled = std::trunc(slope * float(kSlopeScale));
    if (scaled >= float(kSlopeScale)) return int8_t(kSlopeScale);
    if (scaled <= -float(kSlopeScale)) return int8_t(-kSlopeScale);
    return int8_t(scaled);
}

uint32_t AIGraphPoint::PackGraphPathLength(float length, int index)
{
    if (!(length > 0.0f)) length = 0.0f;
    if (length > kMaxPathLength) length = kMaxPathLength;
    // The length sits in the top 12 bits in quarter metres, the index in the low 16. With 12.6 m
    // and index 7 the length part is 50, which unpacks to 12.5 m and 7. A negative index does not
    // survive: -1 comes back as 65535.
    return (uint32_t(length * 4.0f) << 20) | (uint32_t(index) & 0xFFFFu);
}

void AIGraphPoint::UnpackGraphPathLength(uint32_t packed, float& length, int& index)
{
    index = int(packed & 0xFFFFFu);
    length = float(packed >> 20) * 0.25f;
}

float AIGraphPoint::GetHeightAt(float x, float z) const
{
    // The height of the point's tilted plane at (x, z). Nothing limits it to the patch, so the
    // plane simply goes on beyond the radius.
    return m_position.y + UnpackFloatChar(m_bevel_z) * (z - m_position.z) +
           UnpackFloatChar(m_bevel_x) * (x - m_position.x);
}

int AIGraphPoint::GetObjConnectedPoint() const
{
    // The connection is a slot in the link list, not a point index. A slot past the end, or a
    // point without links, gives -1.
    if (int(m_obj_connection) >= GetLinkCount()) return -1;
    return GetLink(m_obj_connection).target;
}

void AIGraphPoint::SetObject(BaseObject* object)
{
    m_object = object;
    // Pointer and id are set together because only the id is saved; `UpdateObjectPtr` finds the
    // pointer again after loading.
    m_object_id = object ? object->GetID() : kNoObject;
}

void AIGraphPoint::UpdateObjectPtr()
{
    if (m_object_id == kNoObject) return;
    World* world = World::GetWorld();
    BaseObject* object = world ? world->GetObjectByID(m_object_id) : nullptr;
    if (object) m_object = object;
    else Lock();
}

void AIGraphPoint::CreateLinkList(int reserve)
{
    // The list is made on first use. No list and an empty list are different states, saved as -1
    // and 0, and loading restores each as it was.
    if (!m_links) m_links = std::make_unique<std::vector<AIGraphLink>>();
    if (reserve > 0) m_links->reserve(size_t(reserve));
}

int AIGraphPoint::AddLink(const AIGraphLink& link)
{
    CreateLinkList();
    m_links->push_back(link);
    return int(m_links->size()) - 1;
}

int AIGraphPoint::FindLink(int target) const
{
    for (int i = 0; i < GetLinkCount(); ++i)
        if (GetLink(i).target == target) return i;
    // With several links to the same target the lowest slot is returned, as `AddLink` does not
    // look for duplicates.
    return -1;
}

void AIGraphPoint::RemoveLink(int i)
{
    if (i < 0 || i >= GetLinkCount()) return;
    (*m_links)[size_t(i)] = m_links->back();
    // The last link has taken slot i, so the order changes and a slot number taken earlier may now
    // name another link.
    m_links->pop_back();
}

void AIGraphPoint::CreatePathLengthList(int reserve)
{
    if (!m_path_lengths) m_path_lengths = std::make_unique<std::vector<uint32_t>>();
    if (reserve > 0) m_path_lengths->reserve(size_t(reserve));
}

void AIGraphPoint::AddPathLength(uint32_t packed)
{
    CreatePathLengthList();
    m_path_lengths->push_back(packed);
}

int AIGraphPoint::SaveMeasure() const
{
    // Three links and two path lengths make 29 + 15 + 8 = 52 bytes. This has to follow any change
    // to `Save`.
    return kRecordFixedBytes + kLinkBytes * GetLinkCount() + kPathLengthBytes * GetPathLengthCount();
}

void AIGraphPoint::Save(tvk::ByteWriter& out) const
{
    out.f32(m_position.x);
    out.f32(m_position.y);
    out.f32(m_position.z);
    out.u8(m_radius);
    out.i32(m_links ? int32_t(m_links->size()) : -1);
    for (int i = 0; i < GetLinkCount(); ++i) {
        const AIGraphLink& link = GetLink(i);
        // Stored in 16 bits and read back as signed, so a target above 32767 would come back
        // negative and be refused by `Load`.
        out.u16(uint16_t(link.target));
        out.u16(link.distance);
        out.u8(link.link_byte);
    }
    out.u8(uint8_t(m_bevel_x));
    out.u8(uint8_t(m_bevel_z));
    out.u32(m_object_id);
    out.u8(m_usage);
    out.u8(m_obj_connection);
    out.i32(m_path_lengths ? int32_t(m_path_lengths->size()) : -1);
    for (int i = 0; i < GetPathLengthCount(); ++i) out.u32(GetPathLength(i));
}

namespace {

// A count of `unit`-byte entries read from outside data: -1 (no list) or one whose entries fit.
bool ListCountFits(int32_t count, size_t unit, const tvk::ByteReader& in)
{
    if (count < -1) return false;
    return count < 0 || size_t(count) <= in.remaining() / unit;
}

}  // namespace

int AIGraphPoint::Load(tvk::ByteReader& in, uint32_t version, int point_count)
{
    if (version < kOldestPointVersion) return -1;
    int32_t link_count = 0;
    if (!in.f32(m_position.x) || !in.f32(m_position.y) || !in.f32(m_position.z) || !in.u8(m_radius) ||
        !in.i32(link_count) || !ListCountFits(link_count, kLinkBytes, in))
        return -1;
    m_links.reset();
    if (link_count >= 0) {
        CreateLinkList(link_count);
        for (int32_t i = 0; i < link_count; ++i) {
            uint16_t target = 0;
            AIGraphLink link;
            // These reads need no check of their own, as the count was measured against the
            // remaining bytes.
            in.u16(target);
            in.u16(link.distance);
            in.u8(link.link_byte);
            link.target = int16_t(target);
            // Later code indexes the points with this value unchecked, so a target outside the
            // graph fails the whole load.
            if (link.target < 0 || link.target >= point_count) return -1;
            m_links->push_back(link);
        }
    }
    uint8_t bevel_x = 0, bevel_z = 0;
    in.u8(bevel_x);
    in.u8(bevel_z);
    m_bevel_x = int8_t(bevel_x);
    m_bevel_z = int8_t(bevel_z);
    in.u32(m_object_id);
    if (version >= kVersionWithUsage) {
        in.u8(m_usage);
        in.u8(m_obj_connection);
    } else {
        // Version 16 records lack these two bytes, so the fields get their neutral values instead
        // of keeping old ones.
        m_usage = 0;
        m_obj_connection = kNoConnection;
    }
    int32_t path_count = 0;
    if (!in.i32(path_count) || !ListCountFits(path_count, kPathLengthBytes, in)) return -1;
    m_path_lengths.reset();
    if (path_count >= 0) {
        CreatePathLengthList(path_count);
        for (int32_t i = 0; i < path_count; ++i) {
            uint32_t packed = 0;
            in.u32(packed);
            m_path_lengths->push_back(packed);
        }
    }
    // The unchecked reads above, such as the bevels and the object id, are judged here.
    return in.ok() ? 0 : -1;
}
