/*
 * Keeps keyed texture sections, moves them between file, editor and memory, and picks the section
 * for a particle's life. Loading runs in order: LoadPhase1 checks and reads the arrays with
 * coordinates in pixels, LoadPhase2 asks for the textures and converts what it can, and EndLoad
 * converts the rest once sizes are known. A row's first word is a 1-based index into m_refs, and
 * that reference's size and pending flag decide how the row's four coordinates are to be read.
 * Code that changes a row's reference, its size or its flag must therefore convert the coordinates
 * with it.
 */
#include "particles/TextureUV.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/TextureManager.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "particles/ColumnDescriptors.h"
#include "particles/Particle.h"

using tvk::particles::IntegerColumn;
using tvk::particles::NoLimits;
using tvk::particles::PickColumn;
using tvk::particles::TimeColumn;

TextureUV::SizeSource TextureUV::s_sizeSource = nullptr;

namespace {

// What the editor shows for a row without a texture.
constexpr char kDefaultTexture[] = "\\Materials\\common\\default.dds";
// The resource level of particle textures.
constexpr uint32_t kParticleTextureLevel = 1;
// Row words: the texture reference (index + 1, 0 for none), then x left, y up, x right, y down.
constexpr int kCoordWords = 4;

int32_t RefWord(const char* row) { return tvk::particles::RowInt(row, 0); }
float CoordWord(const char* row, int i) { return tvk::particles::RowFloat(row, 1 + i); }
void PutCoord(char* row, int i, float value) { tvk::particles::SetRowFloat(row, 1 + i, value); }

// x left and x right are horizontal (axis 0), y up and y down vertical (axis 1).
int AxisOf(int coordinate) { return coordinate % 2; }

}  // namespace

// Type 0 is the one code known here; another code gives null, which the caller has to handle.
DynamicDiscreteTUVValueHolder* DynamicDiscreteTUVValueHolder::CreateFromType(int type)
{
    return type == 0 ? new TextureUV : nullptr;
}

// The order is relied on elsewhere: column 1 is the texture, and SetRowElement and GetRowElement
// subtract 2 from a column to get its coordinate. The array is built once and shared by all
// holders.
ObjectParameter* TextureUV::ColumnType(int column)
{
    static ObjectParameter columns[] = {
        TimeColumn(),
        ObjectParameter("texture", "", nullptr, 0, "0", OPT_TEXT, nullptr, NoLimits()),
        IntegerColumn("x left", "0", NoLimits()),
        IntegerColumn("y up", "0", NoLimits()),
        IntegerColumn("x right", "0", NoLimits()),
        IntegerColumn("y down", "0", NoLimits()),
    };
    return PickColumn(columns, 6, column);
}

// Twenty bytes are the reference word and four floats. Zero in the first word means no texture.
void TextureUV::SetDefault(char* row) { std::memset(row, 0, 20); }

// The pointer leads into m_refs, so an AddRef, which may move the vector's elements, can leave it
// dangling. Look it up again after adding.
TextureUV::TextureRef* TextureUV::RefOf(const char* row)
{
    const int32_t index = RefWord(row) - 1;
    return index >= 0 && size_t(index) < m_refs.size() ? &m_refs[size_t(index)] : nullptr;
}

const char* TextureUV::TextureName(int row)
{
    if (row < 0 || row >= m_count) return "";
    const TextureRef* ref = RefOf(RowAt(row));
    return ref ? ref->name.c_str() : "";
}

bool TextureUV::IsPending(int row)
{
    if (row < 0 || row >= m_count) return false;
    const TextureRef* ref = RefOf(RowAt(row));
    return ref && ref->pending;
}

// Tries the texture record, then a size found earlier, then the size source. Both dimensions must
// be above zero, and on false the reference's size is left as it was.
bool TextureUV::ResolveSize(TextureRef& ref)
{
    if (ref.texture && ref.texture->width > 0 && ref.texture->height > 0) {
        ref.width = ref.texture->width;
        ref.height = ref.texture->height;
        return true;
    }
    if (ref.width > 0 && ref.height > 0) return true;
    uint32_t width = 0;
    uint32_t height = 0;
    if (s_sizeSource && s_sizeSource(ref.name.c_str(), width, height) && width > 0 && height > 0) {
        ref.width = width;
        ref.height = height;
        return true;
    }
    return false;
}

// Returns the 1-based index that goes into a row. Each call appends a new reference, even for a
// name already listed, so the indexes in other rows stay true. Without a texture manager the
// texture stays null and the size can still come from the size source.
int32_t TextureUV::AddRef(const char* name, bool inLoadingGroup)
{
    TextureRef ref;
    ref.name = name;
    if (TextureManager* textures = TextureManager::getInstance()) {
        if (g_is_editor_version || !inLoadingGroup) ref.texture = textures->load(name, kParticleTextureLevel, false);
        else ref.texture = textures->loadAsync(name, kParticleTextureLevel, Particle::s_actualLoadingGroupId, false);
    }
    m_refs.push_back(std::move(ref));
    return int32_t(m_refs.size());
}

// On a 256-pixel axis a stored 64/255 gives 64 again. The pending test comes before the size test
// because a pending value is a negated pixel, not a fraction.
float TextureUV::ToPixels(const TextureRef* ref, float value, int axis)
{
    if (!ref) return value;
    if (ref->pending) return -value;
    const uint32_t size = axis == 0 ? ref->width : ref->height;
    // Pixels are whole numbers: rounding makes a save give back the bytes that were loaded.
    return size > 1 ? std::round(value * float(size - 1)) : value;
}

// The inverse of ToPixels: pixel 64 on a 256-pixel axis becomes 64/255, about 0.251, or -64 while
// the texture is pending.
float TextureUV::FromPixels(const TextureRef* ref, float pixels, int axis)
{
    if (!ref) return pixels;
    if (ref->pending) return -pixels;
    const uint32_t size = axis == 0 ? ref->width : ref->height;
    return size > 1 ? pixels / float(size - 1) : pixels;
}

// Reads the count, keys, coordinates, name lengths and names, in the order Save writes them. The
// type code that Save puts first must already have been read. Returns -1 on any mismatch.
int TextureUV::LoadPhase1(UChunkFile* file, uint32_t)
{
    int32_t count = 0;
    if (!ReadCount(file, count) || !CountAccepted(count)) return -1;
    const int64_t wordBytes = int64_t(count) * 4;
    // Keeps the coordinate array, 16 bytes a row, within an int: 134217727 rows pass and 134217728
    // do not.
    if (wordBytes > INT32_MAX / kCoordWords) return -1;
    // The count is compared with the real array length before anything is allocated from it.
    if (file->GetCurrentArrayLength() != wordBytes) return -1;
    std::vector<float> keys(static_cast<size_t>(count));
    if (!tvk::particles::ReadWordArray(*file, keys.data(), size_t(wordBytes))) return -1;
    std::vector<float> coords(size_t(count) * kCoordWords);
    if (!tvk::particles::ReadWordArray(*file, coords.data(), coords.size() * 4)) return -1;
    std::vector<int32_t> lengths(static_cast<size_t>(count));
    if (!tvk::particles::ReadWordArray(*file, lengths.data(), size_t(wordBytes))) return -1;
    // Every name is followed by its terminator; together they fill the names array exactly.
    int64_t total = 0;
    for (int32_t length : lengths) {
        if (length < 0) return -1;
        // Lengths 3, 0 and 5 need 4 + 1 + 6 = 11 bytes. The 64-bit sum cannot wrap before it is
        // compared.
        total += int64_t(length) + 1;
    }
    if (total > INT32_MAX || file->GetCurrentArrayLength() != total || file->IsArraysFinished()) return -1;
    std::vector<char> names(static_cast<size_t>(total));
    if (total > 0 && !file->GetNextArray(names.data(), int(total))) return -1;
    if (total == 0) file->SkipNextArray();

    m_refs.clear();
    Resize(count);
    size_t at = 0;
    for (int32_t r = 0; r < count; ++r) {
        const size_t length = size_t(lengths[size_t(r)]);
        // The terminator must stand exactly at the stated length and no earlier, so the length and
        // the text agree.
        if (names[at + length] != '\0' || std::memchr(&names[at], '\0', length)) return -1;
        char* row = RowAt(r);
        SetDefault(row);
        m_keys[size_t(r)] = keys[size_t(r)];
        for (int i = 0; i < kCoordWords; ++i) PutCoord(row, i, coords[size_t(r) * kCoordWords + size_t(i)]);
        // A row with an empty name keeps the zero reference that SetDefault wrote.
        if (length > 0) {
            TextureRef ref;
            ref.name.assign(&names[at], length);
            m_refs.push_back(std::move(ref));
            const int32_t index = int32_t(m_refs.size());
            std::memcpy(row, &index, 4);
        }
        at += length + 1;
    }
    return 0;
}

int TextureUV::LoadPhase2()
{
    // The loaded coordinates are pixels; each texture is asked for once.
    std::vector<TextureRef> loaded;
    // The references are added again in their old order to an emptied list, so the indexes already
    // in the rows still match.
    loaded.swap(m_refs);
    for (TextureRef& ref : loaded) {
        const int32_t index = AddRef(ref.name.c_str(), true);
        TextureRef& fresh = m_refs[size_t(index - 1)];
        fresh.pending = !ResolveSize(fresh);
    }
    for (int r = 0; r < m_count; ++r) {
        char* row = RowAt(r);
        const TextureRef* ref = RefOf(row);
        // A row without a texture has no size to divide by and keeps its numbers as loaded.
        for (int i = 0; ref && i < kCoordWords; ++i) PutCoord(row, i, FromPixels(ref, CoordWord(row, i), AxisOf(i)));
    }
    Update(-1);
    return 0;
}

// References whose size is still unknown stay pending, and a later call tries them again. Those
// already converted are skipped, so no row is divided twice.
void TextureUV::EndLoad()
{
    for (size_t index = 0; index < m_refs.size(); ++index) {
        TextureRef& ref = m_refs[index];
        if (!ref.pending || !ResolveSize(ref)) continue;
        // Pending coordinates are negated pixels.
        ref.pending = false;
        for (int r = 0; r < m_count; ++r) {
            char* row = RowAt(r);
            if (RefWord(row) != int32_t(index + 1)) continue;
            // The minus turns the stored -64 back into pixel 64, and a 256-pixel axis then gives
            // 64/255. With the pending flag still set, FromPixels would only negate the value
            // again.
            for (int i = 0; i < kCoordWords; ++i) PutCoord(row, i, FromPixels(&ref, -CoordWord(row, i), AxisOf(i)));
        }
    }
}

// A row without a texture still writes a length of 0 and one terminator, which LoadPhase1 counts
// on: "a.dds" and an empty name give lengths 5 and 0 and 7 bytes of names.
int TextureUV::Save(UChunkFile* file, uint32_t)
{
    tvk::particles::WriteInt(*file, GetTypeID());
    tvk::particles::WriteInt(*file, m_count);
    tvk::particles::WriteWordArray(*file, m_keys.data(), size_t(m_count) * 4);
    std::vector<float> coords;
    std::vector<int32_t> lengths;
    std::vector<char> names;
    for (int r = 0; r < m_count; ++r) {
        char* row = RowAt(r);
        const TextureRef* ref = RefOf(row);
        for (int i = 0; i < kCoordWords; ++i) coords.push_back(ToPixels(ref, CoordWord(row, i), AxisOf(i)));
        const std::string name = ref ? ref->name : std::string();
        lengths.push_back(int32_t(name.size()));
        names.insert(names.end(), name.begin(), name.end());
        names.push_back('\0');
    }
    tvk::particles::WriteWordArray(*file, coords.data(), coords.size() * 4);
    tvk::particles::WriteWordArray(*file, lengths.data(), lengths.size() * 4);
    file->WriteArray(names.data(), int(names.size()));
    return 0;
}

void TextureUV::SetRowElement(char* row, int column, const char* text)
{
    if (column == 1) {
        // A new texture keeps the row's pixel coordinates.
        const TextureRef* old = RefOf(row);
        float pixels[kCoordWords];
        // The pixels are taken before AddRef, while the old reference is still valid. Pixel 64 on
        // a 256-pixel axis goes from 64/255 to 64/511 when the new texture has 512 pixels.
        for (int i = 0; i < kCoordWords; ++i) pixels[i] = ToPixels(old, CoordWord(row, i), AxisOf(i));
        int32_t index = 0;
        if (text && *text) {
            index = AddRef(text, false);
            TextureRef& ref = m_refs[size_t(index - 1)];
            ref.pending = !ResolveSize(ref);
        }
        std::memcpy(row, &index, 4);
        const TextureRef* ref = RefOf(row);
        for (int i = 0; i < kCoordWords; ++i) PutCoord(row, i, FromPixels(ref, pixels[i], AxisOf(i)));
        return;
    }
    if (column < 2 || column >= ColumnCnt()) return;
    const int i = column - 2;
    // Columns 2 to 5 map to coordinates 0 to 3, and the typed whole number is a pixel.
    PutCoord(row, i, FromPixels(RefOf(row), float(ObjectParameter::ConvertStringToInteger(text)), AxisOf(i)));
}

// The text buffer must hold kHolderCellSize characters, the limit to which a texture name is cut.
void TextureUV::GetRowElement(char* row, int column, char* text)
{
    if (!text) return;
    const TextureRef* ref = RefOf(row);
    if (column == 1) {
        std::snprintf(text, kHolderCellSize, "%s", ref ? ref->name.c_str() : kDefaultTexture);
        return;
    }
    if (column < 2 || column >= ColumnCnt()) return;
    const int i = column - 2;
    ObjectParameter::ConvertIntegerToString(int(ToPixels(ref, CoordWord(row, i), AxisOf(i))), text);
}

void TextureUV::GetVals(TEXTURE_STRUCT*& texture, float& x0, float& y0, float& x1, float& y1, float life)
{
    if (m_count == 0) {
        texture = nullptr;
        x0 = 0.0f;
        y0 = 0.0f;
        x1 = 1.0f;
        y1 = 1.0f;
        return;
    }
    const int i = FindKey(life);
    // The row in force is the one before the index FindKey gives, held to the first and last rows.
    // With three rows, indexes 0, 1, 2 and 3 pick rows 0, 0, 1 and 2. Sections switch at a key and
    // are not blended.
    const char* row = RowAt(i >= m_count ? m_count - 1 : (i == 0 ? 0 : i - 1));
    const TextureRef* ref = const_cast<TextureUV*>(this)->RefOf(row);
    texture = ref ? ref->texture : nullptr;
    x0 = CoordWord(row, 0);
    y0 = CoordWord(row, 1);
    x1 = CoordWord(row, 2);
    y1 = CoordWord(row, 3);
}
