// ClipperRecord.h: the arrays of the world clipper's records (its "WorldClipper" chunk with the
// cell and portal records), written to and read from a chunk file's open chunk, or from and to
// the game core's data streamer.
//
// While the data streamer is active the same byte sequence goes to it instead of the chunk file:
// a save sends it (`WriteData`) while the streamer captures, a load takes it (`ReadData`) while
// it plays back. Records are outside input: a reader fails for good at the first array that is
// missing or has another length than asked, and lists whose count the record gives are read only
// after that count is checked against what the source holds, so a bad count never allocates or
// reads beyond the data.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/Plane.h"
#include "foundation/math/Vector.h"

class DataStreamer;
class UChunkFile;

namespace tvk {

class ClipperRecordWriter {
public:
    explicit ClipperRecordWriter(UChunkFile* file);

    void Array(const void* data, int32_t size);
    void U32(uint32_t value);
    void Vector(const VECTOR3& value);
    void Flag(bool value);
    // The ids as one array (nothing for an empty list).
    void Ids(const std::vector<uint32_t>& ids);
    // The planes as one array (written even when empty).
    void Planes(const std::vector<PLANE>& planes);

private:
    UChunkFile* m_file;
    DataStreamer* m_streamer;
};

class ClipperRecordReader {
public:
    explicit ClipperRecordReader(UChunkFile* file);

    // Exactly `size` bytes as the next array; false (and failed from then on) otherwise.
    bool Array(void* out, int32_t size);
    bool U32(uint32_t& value);
    bool I32(int32_t& value);
    bool Vector(VECTOR3& value);
    bool Flag(bool& value);
    // `count` ids as one array of 4 x count bytes (none read for a count of 0).
    bool Ids(int32_t count, std::vector<uint32_t>& ids);
    // `count` planes (normal and distance) as one array of 16 x count bytes, read even for 0.
    bool Planes(int32_t count, std::vector<PLANE>& planes);
    // Whether the record has no further array (a chunk's end; the streamer never tells).
    bool AtEnd() const;
    bool Failed() const { return m_failed; }

private:
    // Reads `count` elements of `size` bytes as one array, checking the count first.
    bool Elements(int32_t count, int32_t size, std::vector<uint8_t>& bytes);

    UChunkFile* m_file;
    DataStreamer* m_streamer;
    bool m_failed = false;
};

}  // namespace tvk
