// RendererTextures.cpp: the device textures behind TEXTURE_STRUCT records (creation, loading from
// DDS images, locking, updates, compressed texels), the dynamic compressed textures and the
// texture commands.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "files/FileObject.h"
#include "files/TextureManager.h"
#include "files/rmAsyncJob.h"
#include "foundation/StringUtils.h"
#include "platform/gfx/DdsFile.h"
#include "platform/gfx/Dxt.h"
#include "render/Renderer.h"
#include "base/Log.h"

namespace {

using namespace tvk::gfx;

// These two numbers are the format codes that DoCreateTexture accepts in command->format; it turns
// each into a device format and refuses other values.
constexpr uint32_t kFormatL8 = 1;
constexpr uint32_t kFormatA8R8G8B8 = 4;
// CreateDynamicTexture writes this into the caller's slot before it tries anything. It can never
// pass a "slot < count" test, so the other slot methods ignore it.
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
// Saving platforms whose texture files carry their own extensions.
constexpr uint32_t kPs2Platform = 2;
constexpr uint32_t kWiiPlatform = 4;

// The word is put together byte by byte, lowest byte first, so neither alignment nor host byte
// order matters: bytes 11 22 33 44 (hex) give 0x44332211.
uint32_t ReadTexel(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Exact inverse of ReadTexel. An A8R8G8B8 word therefore lies in memory as blue, green, red,
// alpha.
void WriteTexel(uint8_t* p, uint32_t argb)
{
    p[0] = uint8_t(argb);
    p[1] = uint8_t(argb >> 8);
    p[2] = uint8_t(argb >> 16);
    p[3] = uint8_t(argb >> 24);
}

// Rectangle (x, y)-(x + w, y + h) rounded out to whole 4 x 4 blocks and kept inside the texture.
Rect BlockRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t width, uint32_t height)
{
    // The sums are made in 64 bits so that a huge x + w cannot wrap to a small edge. With x = 5
    // and w = 6 the range 5..11 grows to 4..12; in a texture 10 wide the right edge is then cut to
    // 10, so it need not be a multiple of 4.
    const uint64_t right = std::min<uint64_t>((uint64_t(x) + w + 3) & ~uint64_t(3), width);
    const uint64_t bottom = std::min<uint64_t>((uint64_t(y) + h + 3) & ~uint64_t(3), height);
    // A start beyond the texture is pulled back to its edge, which makes left equal right. Callers
    // test for that empty rectangle before they lock.
    return {int32_t(std::min(x & ~3u, width)), int32_t(std::min(y & ~3u, height)), int32_t(right), int32_t(bottom)};
}

}  // namespace

// The pointer is lent without a new reference. Null means either no record or a record that has no
// device texture.
tvk::gfx::BaseTexture* Renderer::RecordTexture(TEXTURE_STRUCT* record) const
{
    return record ? static_cast<BaseTexture*>(record->texture) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Creation and loading

TEXTURE_STRUCT* Renderer::CreateTexture(uint32_t width, uint32_t height, uint32_t format, uint32_t level,
                                        const char* name)
{
    TextureManager* textures = TextureManager::getInstance();
    if (!textures) return nullptr;
    // The record is claimed under the manager's lock before the command is posted, so that no
    // other caller (loading tasks create textures too) takes it, now or while the command waits.
    TEXTURE_STRUCT* record = textures->claim(level, name ? name : "", false);
    if (!record) return nullptr;
    // The size and format travel inside the command, because the device texture is made by
    // DoCreateTexture when the queue reaches it.
    if (RQ_COMMAND* command = TakeCommandSlot()) {
        command->handler = &Renderer::DoCreateTexture;
        command->target = record;
        command->width = width;
        command->height = height;
        command->format = format;
        PushCommandToQueue(command);
    }
    // After the wait the handler has run and the record can be used at once. The record is
    // returned even if DoCreateTexture gave up, so a non-null result does not prove that a device
    // texture exists.
    WaitForFlushAllCommands();
    return record;
}

void Renderer::DoCreateTexture(RQ_COMMAND* command)
{
    // Failure is the default: each early return below leaves 0, and 1 is set only once the record
    // holds its new texture.
    command->result = 0;
    TEXTURE_STRUCT* record = static_cast<TEXTURE_STRUCT*>(command->target);
    if (!m_device || !record) return;
    const Format format = command->format == kFormatL8          ? Format::L8
                          : command->format == kFormatA8R8G8B8 ? Format::A8R8G8B8
                                                               : Format::Unknown;
    if (format == Format::Unknown) return;
    Texture* texture = m_device->CreateTexture(command->width, command->height, 1, 0, format, Pool::Managed);
    if (!texture) return;
    // The old texture is released only after the new one exists, so a failed creation leaves the
    // record as it was. The record then takes over the reference that came with creation.
    if (BaseTexture* previous = RecordTexture(record)) previous->Release();
    record->texture = texture;
    record->width = command->width;
    record->height = command->height;
    command->result = 1;
}

void Renderer::DoLoadTexture(RQ_COMMAND* command)
{
    command->result = 0;
    TEXTURE_STRUCT* record = static_cast<TEXTURE_STRUCT*>(command->target);
    if (!m_device || !record || !command->source) return;
    // The poster refused (and named) images that do not read; the record's name is not the render
    // thread's to read, another thread may be freeing it.
    DdsImage image;
    if (!ReadDds(command->source, command->length, image) || image.kind == DdsImage::Kind::Volume) return;
    // 24-bit images are stored with an alpha byte; the device has no 24-bit textures.
    const Format format = image.format == Format::R8G8B8 ? Format::X8R8G8B8 : image.format;
    // The same count sizes the texture and bounds the fill loop, so no level of the new texture is
    // left unfilled.
    const uint32_t levels = LoadedLevelCount(image.levelCount);
    BaseTexture* texture = nullptr;
    if (image.kind == DdsImage::Kind::Cube)
        texture = m_device->CreateCubeTexture(image.width, levels, 0, format, Pool::Managed);
    else
        texture = m_device->CreateTexture(image.width, image.height, levels, 0, format, Pool::Managed);
    if (!texture) return;
    // Flat and cube images share this loop. The face number picks what to lock only for a cube.
    for (uint32_t face = 0; face < image.faceCount; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            const DdsImage::Level& source = image.at(face, level);
            LockedRect locked;
            const Result locking = image.kind == DdsImage::Kind::Cube
                                       ? static_cast<CubeTexture*>(texture)->LockRect(CubeFace(face), level, locked,
                                                                                      nullptr, 0)
                                       : static_cast<Texture*>(texture)->LockRect(level, locked, nullptr, 0);
            // A partly filled texture is dropped here. The record has not been touched yet, so it
            // keeps its earlier texture and size.
            if (locking != Result::Ok) {
                texture->Release();
                return;
            }
            // Rows and pitch are computed from the file's format, not the device's, since a 24-bit
            // image has 3 bytes per texel in the file and 4 in the texture.
            const uint32_t rows = FormatRows(image.format, source.height);
            const uint32_t sourcePitch = FormatPitch(image.format, source.width);
            // Rows are copied one at a time because the device's pitch may be larger than the
            // packed row of the file.
            for (uint32_t row = 0; row < rows; ++row) {
                uint8_t* out = static_cast<uint8_t*>(locked.bits) + size_t(row) * uint32_t(locked.pitch);
                const uint8_t* in = source.data + size_t(row) * sourcePitch;
                // Each 3-byte texel is widened to 4 with full alpha: file bytes 10 20 30 (hex)
                // become the word 0xFF302010.
                if (image.format == Format::R8G8B8) {
                    for (uint32_t x = 0; x < source.width; ++x)
                        WriteTexel(out + 4 * x, 0xFF000000u | in[3 * x] | in[3 * x + 1] << 8 | in[3 * x + 2] << 16);
                } else {
                    std::memcpy(out, in, sourcePitch);
                }
            }
            if (image.kind == DdsImage::Kind::Cube)
                static_cast<CubeTexture*>(texture)->UnlockRect(CubeFace(face), level);
            else
                static_cast<Texture*>(texture)->UnlockRect(level);
        }
    }
    // The swap waits until every face and level is filled, so the record never points to a
    // half-loaded texture.
    if (BaseTexture* previous = RecordTexture(record)) previous->Release();
    record->texture = texture;
    record->width = image.width;
    record->height = image.height;
    command->result = 1;
}

void Renderer::DoDestroyTexture(RQ_COMMAND* command)
{
    TEXTURE_STRUCT* record = static_cast<TEXTURE_STRUCT*>(command->target);
    // All stages are unbound before the release, so that none still refers to the texture when the
    // record gives up its reference. The stages are cleared even when there is no record.
    if (m_device)
        for (uint32_t stage = 0; stage < Device::kMaxStages; ++stage) m_device->SetTexture(stage, nullptr);
    if (!record) return;
    if (BaseTexture* texture = RecordTexture(record)) texture->Release();
    record->texture = nullptr;
    record->width = 0;
    record->height = 0;
    // Only now may the record have a new owner: every command for the old texture has run.
    record->setReleasePending(false);
}

void Renderer::DoFinalizeLoadTextureFromFile(rmAsyncJob* job)
{
    if (!job) return;
    TEXTURE_STRUCT* record = static_cast<TEXTURE_STRUCT*>(job->resource);
    void* data = reinterpret_cast<void*>(job->param1);
    // FinalizeLoadTextureFromMemory copies the data into its command, which is why the buffer can
    // be freed on the next line while the load may still be waiting.
    if (record && data) FinalizeLoadTextureFromMemory(record, data, uint32_t(job->param2), record->level);
    // The job's buffer must come from malloc, and this method ends its life whether or not a load
    // was posted. Clearing the parameters afterwards keeps a second run from using or freeing it
    // again.
    std::free(data);
    job->param1 = 0;
    job->param2 = 0;
}

RQ_COMMAND* Renderer::TakeCommandWithCopy(RQ_COMMAND::Handler handler, TEXTURE_STRUCT* record, const void* data,
                                          uint32_t size)
{
    // Null and empty input is refused here for the callers, which pass on what they were given and
    // only test the returned command.
    if (!record || !data || size == 0) return nullptr;
    // The command gets its own copy, so the caller's buffer need not outlive this call. The copy
    // is made before a slot is taken, so running out of memory never leaves a slot taken and
    // unused.
    void* copy = std::malloc(size);
    if (!copy) return nullptr;
    std::memcpy(copy, data, size);
    RQ_COMMAND* command = TakeCommandSlot();
    if (!command) {
        std::free(copy);
        return nullptr;
    }
    // The command is filled but not yet posted: the caller adds its remaining fields and then
    // calls PushCommandToQueue.
    command->handler = handler;
    command->target = record;
    command->source = copy;
    command->length = size;
    return command;
}

void Renderer::FinalizeLoadTextureFromMemory(TEXTURE_STRUCT* record, const void* data, uint32_t size, uint32_t)
{
    // Refused here, where the record is its loader's and may be named.
    DdsImage image;
    // A null record or null data passes this test on purpose of its first two conditions and is
    // turned away by TakeCommandWithCopy. DoLoadTexture reads the image again from the copy, under
    // the same conditions.
    if (record && data && (!ReadDds(data, size, image) || image.kind == DdsImage::Kind::Volume)) {
        LOG("renderer: texture \"%s\" cannot be made from its file", record->name.c_str());
        return;
    }
    if (RQ_COMMAND* command = TakeCommandWithCopy(&Renderer::DoLoadTexture, record, data, size))
        PushCommandToQueue(command);
}

void Renderer::DestroyTexture(TEXTURE_STRUCT* record, bool immediate)
{
    if (!record) return;
    // The device texture and its size are the render thread's: a load posted before may still be
    // waiting to write them. Off the render thread, and while the world is destroyed, the release
    // is posted behind that load and looks at the record only when it runs; the record is freed
    // at once but kept from new owners until then.
    tvk::RenderHostSeam* host = tvk::RenderHostSeam::Installed();
    const bool destructing = host && host->IsWorldDestructing();
    if (immediate && !destructing && !IsOffRenderThread()) {
        // The handler is run directly on a local command, so the texture is gone when this call
        // returns and nothing enters the queue.
        RQ_COMMAND command;
        command.target = record;
        DoDestroyTexture(&command);
    } else if (RQ_COMMAND* command = TakeCommandSlot()) {
        // The mark must be set before the push. The render thread may run DoDestroyTexture at
        // once, and a mark set after that would never be cleared, keeping the record from new
        // owners.
        record->setReleasePending(true);
        command->handler = &Renderer::DoDestroyTexture;
        command->target = record;
        PushCommandToQueue(command);
    }
    TextureManager::clearOwnFields(record);
}

void Renderer::ModifyTexturePlatformExtension(baseString& name)
{
    const char* extension = "dds";
    if (g_is_creating_stream && (g_saving_platform == kPs2Platform || g_saving_platform == kWiiPlatform)) {
        extension = g_saving_platform == kPs2Platform ? "pst" : "wit";
    } else if (name.Find("\\wii\\") != baseString::npos) {
        extension = "wit";
    }
    // The file name's extension is replaced (a name without one gets it); dots in folder names
    // are part of the folders.
    baseString folder, file, old;
    SplitPath(name, folder, file, old);
    name = folder + file + "." + extension;
}

// ---------------------------------------------------------------------------------------------
// Locking and updates

void Renderer::LockTexture(TEXTURE_STRUCT* record, void** data, uint32_t* size, uint32_t* pitch, bool readOnly)
{
    LockTexture(RecordTexture(record), data, size, pitch, readOnly);
}

void Renderer::LockTexture(BaseTexture* texture, void** data, uint32_t* size, uint32_t* pitch, bool readOnly)
{
    // The outputs are cleared before any test. The method returns nothing, so a null *data is how
    // a caller learns that the lock failed.
    if (data) *data = nullptr;
    if (size) *size = 0;
    if (pitch) *pitch = 0;
    // Only flat textures are handled; for a cube texture the outputs stay cleared.
    if (!texture || texture->GetType() != ResourceType::Texture) return;
    Texture* t = static_cast<Texture*>(texture);
    LockedRect locked;
    // Level 0 stays locked on return, and a successful call must be paired with UnlockTexture.
    if (t->LockRect(0, locked, nullptr, readOnly ? Lock::ReadOnly : 0) != Result::Ok) return;
    SurfaceDesc desc;
    t->GetLevelDesc(0, desc);
    if (data) *data = locked.bits;
    // The size counts whole pitches, so it includes any padding at the end of the rows. Code that
    // walks the texels must step by the pitch, not by the width.
    if (size) *size = uint32_t(locked.pitch) * FormatRows(desc.format, desc.height);
    if (pitch) *pitch = uint32_t(locked.pitch);
}

void Renderer::UnlockTexture(TEXTURE_STRUCT* record) { UnlockTexture(RecordTexture(record)); }

void Renderer::UnlockTexture(BaseTexture* texture)
{
    if (texture && texture->GetType() == ResourceType::Texture) static_cast<Texture*>(texture)->UnlockRect(0);
}

void Renderer::UpdateTexture(TEXTURE_STRUCT* record, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                             const uint8_t* source, uint32_t bytesPerTexel)
{
    // Only the render thread calls the device: a glyph cache made on a loading task fills its
    // texture through the queue, and waits for it, so that no later write of the render thread
    // can come before it.
    if (IsOffRenderThread()) {
        // The product is made in 64 bits and refused above UINT32_MAX, since the command's length
        // has 32 bits and a wrapped size would copy too little.
        const uint64_t size = uint64_t(width) * height * bytesPerTexel;
        RQ_COMMAND* command = size <= UINT32_MAX ? TakeCommandWithCopy(&Renderer::DoUpdateTexture, record, source,
                                                                       uint32_t(size))
                                                 : nullptr;
        if (!command) return;
        command->x = x;
        command->y = y;
        command->width = width;
        command->height = height;
        // The format field carries the bytes per texel for this command, and DoUpdateTexture hands
        // it back as such. It is not one of the format codes that DoCreateTexture reads.
        command->format = bytesPerTexel;
        PushCommandToQueue(command);
        WaitForFlushAllCommands();
        return;
    }
    BaseTexture* texture = RecordTexture(record);
    if (!texture || !source || texture->GetType() != ResourceType::Texture) return;
    if (bytesPerTexel != 1 && bytesPerTexel != 3 && bytesPerTexel != 4) return;
    Texture* t = static_cast<Texture*>(texture);
    // The loop below writes 4 bytes for each texel, so compressed textures and other texel sizes
    // are refused. UpdateCompressedTexture is the way into compressed ones.
    if (FormatBytes(t->GetFormat()) != 4 || IsCompressedFormat(t->GetFormat())) return;
    const Rect rect{int32_t(x), int32_t(y), int32_t(uint64_t(x) + width), int32_t(uint64_t(y) + height)};
    // A rectangle that reaches past the texture is refused whole, not clipped. The signed corners
    // above are put to use only after this test.
    if (uint64_t(x) + width > texture->GetWidth() || uint64_t(y) + height > texture->GetHeight()) return;
    LockedRect locked;
    if (t->LockRect(0, locked, &rect, 0) != Result::Ok) return;
    for (uint32_t row = 0; row < height; ++row) {
        // The locked bits begin at the rectangle's corner, not at the texture's, so rows and
        // columns count from 0 here.
        uint8_t* out = static_cast<uint8_t*>(locked.bits) + size_t(row) * uint32_t(locked.pitch);
        // The source holds just the rectangle, tightly packed: for a width of 10 and 3 bytes per
        // texel, row 2 begins at byte 60. UpdateCompressedTexture expects a full-size image
        // instead.
        const uint8_t* in = source + size_t(row) * width * bytesPerTexel;
        for (uint32_t column = 0; column < width; ++column, in += bytesPerTexel) {
            // One byte becomes alpha over white, so 80 (hex) gives 0x80FFFFFF. Three bytes are
            // taken as red, green, blue with full alpha, so 10 20 30 gives 0xFF102030. Four bytes
            // are copied in the order they have.
            if (bytesPerTexel == 1)
                WriteTexel(out + 4 * column, uint32_t(in[0]) << 24 | 0x00FFFFFFu);
            else if (bytesPerTexel == 3)
                WriteTexel(out + 4 * column, 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2]);
            else
                std::memcpy(out + 4 * column, in, 4);
        }
    }
    t->UnlockRect(0);
}

void Renderer::DoUpdateTexture(RQ_COMMAND* command)
{
    // This runs UpdateTexture a second time, now on the render thread, so the call skips the
    // queueing branch and writes to the device.
    UpdateTexture(static_cast<TEXTURE_STRUCT*>(command->target), command->x, command->y, command->width,
                  command->height, static_cast<const uint8_t*>(command->source), command->format);
}

void Renderer::UpdateTexture(TEXTURE_STRUCT* record, const uint8_t* source, uint32_t bytesPerTexel)
{
    if (record) UpdateTexture(record, 0, 0, record->width, record->height, source, bytesPerTexel);
}

uint32_t Renderer::GetTexturePixel(TEXTURE_STRUCT* record, uint32_t x, uint32_t y)
{
    BaseTexture* texture = RecordTexture(record);
    // The result 0 stands for every failure, but a fully transparent black texel reads as 0 too,
    // so callers cannot tell the two apart.
    if (!texture || texture->GetType() != ResourceType::Texture || FormatBytes(texture->GetFormat()) != 4 ||
        IsCompressedFormat(texture->GetFormat()))
        return 0;
    Texture* t = static_cast<Texture*>(texture);
    const Rect rect{int32_t(x), int32_t(y), int32_t(x + 1), int32_t(y + 1)};
    LockedRect locked;
    // The range tests come first and stop the evaluation, so the lock is tried only for a texel
    // inside the texture. No path returns here with the lock held.
    if (x >= t->GetWidth() || y >= t->GetHeight() || t->LockRect(0, locked, &rect, Lock::ReadOnly) != Result::Ok)
        return 0;
    const uint32_t texel = ReadTexel(static_cast<const uint8_t*>(locked.bits));
    t->UnlockRect(0);
    return texel;
}

void Renderer::UpdateCompressedTexture(TEXTURE_STRUCT* record, uint32_t x, uint32_t y, uint32_t width,
                                       uint32_t height, const uint8_t* source, uint32_t bytesPerTexel)
{
    // The device is called directly, without the hand-over to the queue that UpdateTexture has, so
    // this belongs on the render thread. The record needs no null test of its own: a null record
    // gives a null texture.
    BaseTexture* texture = RecordTexture(record);
    if (!texture || !source || texture->GetType() != ResourceType::Texture) return;
    if (bytesPerTexel != 1 && bytesPerTexel != 3 && bytesPerTexel != 4) return;
    Texture* t = static_cast<Texture*>(texture);
    const uint32_t fullWidth = record->width, fullHeight = record->height;
    // The smaller of the record's and the device's size limits the area, so the source is not read
    // past its end nor the texture written past its edge when the two differ.
    const Rect rect = BlockRect(x, y, width, height, std::min(fullWidth, t->GetWidth()), std::min(fullHeight, t->GetHeight()));
    if (rect.width() <= 0 || rect.height() <= 0) return;
    // The source is an image of the record's full size; its texels become A8R8G8B8 words.
    auto sourceTexel = [&](uint32_t sx, uint32_t sy) -> uint32_t {
        // The source is indexed with coordinates of the whole image, so x and y select a part of
        // it and do not shift where it begins.
        const uint8_t* p = source + (size_t(sy) * fullWidth + sx) * bytesPerTexel;
        if (bytesPerTexel == 1) return uint32_t(p[0]) << 24;
        // The first byte goes to the lowest place, so 10 20 30 (hex) gives 0xFF302010: the source
        // is in blue, green, red order here.
        if (bytesPerTexel == 3) return 0xFF000000u | p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        return ReadTexel(p);
    };
    LockedRect locked;
    if (t->LockRect(0, locked, &rect, 0) != Result::Ok) return;
    // A texture that is neither compressed nor 4 bytes per texel matches no branch below and is
    // unlocked unchanged.
    const Format format = t->GetFormat();
    if (IsCompressedFormat(format)) {
        const uint32_t blockBytes = FormatBytes(format);
        for (int32_t by = rect.top; by < rect.bottom; by += 4) {
            for (int32_t bx = rect.left; bx < rect.right; bx += 4) {
                uint32_t texels[16];
                for (uint32_t i = 0; i < 16; ++i) {
                    // Blocks that hang over the edge repeat the last column or row. In an image 10
                    // wide the block at 8 asks for columns 8, 9, 10 and 11 and gets 8, 9, 9 and 9.
                    const uint32_t sx = std::min<uint32_t>(uint32_t(bx) + i % 4, fullWidth - 1);
                    const uint32_t sy = std::min<uint32_t>(uint32_t(by) + i / 4, fullHeight - 1);
                    texels[i] = sourceTexel(sx, sy);
                }
                // For a compressed format the pitch is the distance between rows of blocks, so
                // texel offsets are divided by 4 before they are used. The rectangle's left and
                // top are multiples of 4, so the divisions are exact.
                uint8_t* block = static_cast<uint8_t*>(locked.bits) + size_t((by - rect.top) / 4) * uint32_t(locked.pitch) +
                                 size_t((bx - rect.left) / 4) * blockBytes;
                EncodeDxtBlock(format, texels, block);
            }
        }
    } else if (FormatBytes(format) == 4) {
        for (int32_t row = rect.top; row < rect.bottom; ++row)
            for (int32_t column = rect.left; column < rect.right; ++column)
                WriteTexel(static_cast<uint8_t*>(locked.bits) + size_t(row - rect.top) * uint32_t(locked.pitch) +
                               size_t(column - rect.left) * 4,
                           sourceTexel(uint32_t(column), uint32_t(row)));
    }
    t->UnlockRect(0);
}

void Renderer::UpdateCompressedTexture(TEXTURE_STRUCT* record, const uint8_t* source, uint32_t bytesPerTexel)
{
    if (record) UpdateCompressedTexture(record, 0, 0, record->width, record->height, source, bytesPerTexel);
}

uint32_t Renderer::GetCompressedTexturePixel(TEXTURE_STRUCT* record, uint32_t x, uint32_t y)
{
    BaseTexture* texture = RecordTexture(record);
    if (!texture || texture->GetType() != ResourceType::Texture || !IsCompressedFormat(texture->GetFormat()))
        return 0;
    Texture* t = static_cast<Texture*>(texture);
    if (x >= t->GetWidth() || y >= t->GetHeight()) return 0;
    // Compressed data is locked by whole blocks, so the rectangle is the block around the texel
    // and the locked bits begin with that block.
    const Rect rect = BlockRect(x, y, 1, 1, t->GetWidth(), t->GetHeight());
    LockedRect locked;
    if (t->LockRect(0, locked, &rect, Lock::ReadOnly) != Result::Ok) return 0;
    const uint8_t* block = static_cast<const uint8_t*>(locked.bits);
    // DXT3 and DXT5 keep the colour block after 8 bytes of alpha.
    if (t->GetFormat() != Format::DXT1) block += 8;
    // A colour block is two 16-bit 565 colours, low byte first, followed by 32 bits with a 2-bit
    // index for each of its 16 texels.
    const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    const uint32_t indices = ReadTexel(block + 4);
    t->UnlockRect(0);
    // Every block is read the four-colour way, whatever the order of its two colours.
    const uint32_t a = Expand565(c0), b = Expand565(c1);
    // The indices run row by row from the lowest bits. For x = 5, y = 2 the texel is number 2 * 4
    // + 1 = 9 in its block, so its index sits at bits 18 and 19.
    const uint32_t index = (indices >> (2 * ((y & 3) * 4 + (x & 3)))) & 3;
    if (index < 2) return index == 0 ? a : b;
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // Index 2 is two thirds of the first colour and index 3 two thirds of the second, with 1
        // added for rounding. Channel values 255 and 0 give 170 for index 2 and 85 for index 3.
        // Alpha is left out of the mix and stays 0xFF.
        const uint32_t mixed = index == 2 ? (2 * ca + cb + 1) / 3 : (ca + 2 * cb + 1) / 3;
        result |= mixed << shift;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Dynamic compressed textures

uint8_t* Renderer::CreateDynamicTexture(uint32_t* slot, uint32_t width, uint32_t height)
{
    if (slot) *slot = kNoSlot;
    if (!m_device || !slot || width == 0 || height == 0) return nullptr;
    for (uint32_t i = 0; i < kDynamicTextureCount; ++i) {
        DynamicTexture& entry = m_dynamicTextures[i];
        // A non-null texture is what marks a slot as taken; the first free one is used.
        if (entry.texture) continue;
        entry.texture = m_device->CreateTexture(width, height, 1, 0, Format::DXT1, Pool::Managed);
        if (!entry.texture) return nullptr;
        entry.width = width;
        entry.height = height;
        // The blocks are not initialised. The caller fills them through the returned pointer and
        // calls UpdateDynamicTexture to send them to the device. The slot owns the memory, so the
        // caller must not free it.
        entry.blocks.reset(new uint8_t[size_t(FormatLevelSize(Format::DXT1, width, height))]);
        *slot = i;
        return entry.blocks.get();
    }
    return nullptr;
}

void Renderer::UpdateDynamicTexture(uint32_t slot, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    if (slot >= kDynamicTextureCount) return;
    DynamicTexture& entry = m_dynamicTextures[slot];
    if (!entry.texture) return;
    const Rect rect = BlockRect(x, y, width, height, entry.width, entry.height);
    if (rect.width() <= 0 || rect.height() <= 0) return;
    LockedRect locked;
    if (entry.texture->LockRect(0, locked, &rect, 0) != Result::Ok) return;
    // The slot's memory holds the whole texture as rows of 8-byte blocks without padding. At a
    // width of 10 a row has 3 blocks, or 24 bytes.
    const uint32_t blocksWide = (entry.width + 3) / 4;
    // Rounding up keeps the last block when the right edge was cut to the texture: columns 4 to 10
    // of a texture 10 wide are 2 blocks, 16 bytes.
    const size_t rowBytes = size_t((rect.right - rect.left + 3) / 4) * 8;
    for (int32_t row = rect.top; row < rect.bottom; row += 4) {
        // With 3 blocks to a row, the block at column 4, row 4 starts at (1 * 3 + 1) * 8 = byte
        // 32.
        const uint8_t* from = entry.blocks.get() + (size_t(row / 4) * blocksWide + size_t(rect.left / 4)) * 8;
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t((row - rect.top) / 4) * uint32_t(locked.pitch), from,
                    rowBytes);
    }
    entry.texture->UnlockRect(0);
}

void Renderer::DeleteDynamicTexture(uint32_t slot)
{
    // The deletion is queued, so commands posted earlier can still use the texture. The slot stays
    // taken until the handler runs, but after this call the caller must no longer touch the
    // blocks, as they may go at any moment.
    RQ_COMMAND* command = TakeCommandSlot();
    if (!command) return;
    command->handler = &Renderer::DoDeleteDynamicTexture;
    // The width field carries the slot number for this command.
    command->width = slot;
    PushCommandToQueue(command);
}

void Renderer::DoDeleteDynamicTexture(RQ_COMMAND* command)
{
    // The range is tested here because ReleaseDynamicTexture indexes the array without a test.
    if (command->width >= kDynamicTextureCount) return;
    if (m_device)
        for (uint32_t stage = 0; stage < Device::kMaxStages; ++stage) m_device->SetTexture(stage, nullptr);
    ReleaseDynamicTexture(command->width);
}

void Renderer::ReleaseDynamicTexture(uint32_t slot)
{
    DynamicTexture& entry = m_dynamicTextures[slot];
    if (entry.texture) entry.texture->Release();
    // Clearing the pointer makes the slot free again for CreateDynamicTexture. Releasing a slot
    // that is already empty does no harm.
    entry.texture = nullptr;
    entry.blocks.reset();
    entry.width = entry.height = 0;
}

tvk::gfx::Texture* Renderer::GetDynamicTexture(uint32_t slot) const
{
    // The texture is lent without a new reference and is valid only until the slot is released. A
    // slot out of range and an empty slot both give null.
    return slot < kDynamicTextureCount ? m_dynamicTextures[slot].texture : nullptr;
}
