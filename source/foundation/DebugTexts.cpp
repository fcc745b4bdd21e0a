/*
 * Collects status texts in two static stores under one lock and draws both in Flush. The add
 * functions format first and take the lock only to store: per-frame texts become variable-length
 * records appended to a byte buffer, while global lines are separately allocated strings in a
 * growable pointer array. Flush measures the total height, draws the panel, then the global lines
 * and below them the records, and rewinds the buffer offset. FreeTexts releases both stores and
 * leaves them ready for new texts.
 */
#include "foundation/DebugTexts.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/DebugDraw.h"

char* DebugTexts::s_text_buffer = nullptr;
int32_t DebugTexts::s_text_buffer_size = 0;
int32_t DebugTexts::s_text_buffer_offset = 0;
char** DebugTexts::s_global_buffers = nullptr;
int32_t DebugTexts::s_global_buffers_count = 0;
DebugTexts* DebugTexts::s_instance = nullptr;

namespace {

constexpr COLOR kColors[6] = {
    COLOR(1.0f, 1.0f, 1.0f, 1.0f), COLOR(0.8f, 0.8f, 0.8f, 1.0f),  COLOR(1.0f, 0.0f, 0.0f, 1.0f),
    COLOR(1.0f, 1.0f, 0.4f, 1.0f), COLOR(1.0f, 0.5f, 0.25f, 1.0f), COLOR(0.0f, 1.0f, 0.0f, 1.0f),
};
constexpr COLOR kShadow(0.0f, 0.0f, 0.0f, 1.0f);
constexpr COLOR kPanel(0.0f, 0.0f, 0.0f, 0.5f);

// Texts come from any thread (a level's configuration script runs on the map-loading task) while
// the main thread draws and empties them.
std::mutex g_texts_lock;

// A record's colour index outside the table draws white.
const COLOR& ColorOf(int8_t index) { return index >= 0 && index < 6 ? kColors[index] : kColors[0]; }

}  // namespace

// Appends one record, growing the buffer first when it does not fit. The three header values are
// narrowed to signed bytes, so they must lie within -128 to 127.
void DebugTexts::StoreText(const DebugTextsParams& params, const char* text)
{
    std::lock_guard<std::mutex> hold(g_texts_lock);
    // Three header bytes plus the terminating zero: "fps" takes 7 bytes, of which the copy below
    // moves length - 3 = 4, the zero included.
    const int32_t length = int32_t(std::strlen(text)) + 4;
    if (s_text_buffer_offset + length > s_text_buffer_size) {
        // Grows in whole steps: a 7-byte record at offset 1020 of a 1024-byte buffer needs 1027,
        // so the size becomes 2048.
        int32_t size = s_text_buffer_size;
        while (s_text_buffer_offset + length > size) size += kBufferStep;
        char* grown = static_cast<char*>(std::malloc(size_t(size)));
        if (s_text_buffer_offset) std::memcpy(grown, s_text_buffer, size_t(s_text_buffer_offset));
        std::free(s_text_buffer);
        s_text_buffer = grown;
        s_text_buffer_size = size;
    }
    char* record = s_text_buffer + s_text_buffer_offset;
    record[0] = char(int8_t(params.color));
    record[1] = char(int8_t(params.scale));
    record[2] = char(int8_t(params.column));
    std::memcpy(record + 3, text, size_t(length - 3));
    s_text_buffer_offset += length;
}

void DebugTexts::AddV(const DebugTextsParams& params, const char* format, va_list args)
{
    if (!format) return;
    char text[kFormatBuffer];
    std::vsnprintf(text, sizeof text, format, args);
    StoreText(params, text);
}

void DebugTexts::Add(const DebugTextsParams& params, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddV(params, format, args);
    va_end(args);
}

void DebugTexts::Add(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddV(DebugTextsParams{}, format, args);
    va_end(args);
}

void DebugTexts::AddGlobal(int32_t index, const char* format, ...)
{
    if (!format || index < -1 || index >= kMaxGlobalSlots) return;
    va_list args;
    va_start(args, format);
    va_list measure;
    // Measuring consumes an argument list, so it runs on a copy and the original stays valid for
    // the real formatting.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        return;
    }
    char* text = static_cast<char*>(std::malloc(size_t(length) + 1));
    std::vsnprintf(text, size_t(length) + 1, format, args);
    va_end(args);

    std::lock_guard<std::mutex> hold(g_texts_lock);
    if (index == -1) {
        index = s_global_buffers_count;
        for (int32_t i = 0; i < s_global_buffers_count; ++i) {
            if (!s_global_buffers[i]) {
                index = i;
                break;
            }
        }
        // Reached when all 4096 slots are taken; the text is still owned here and must be freed.
        if (index >= kMaxGlobalSlots) {
            std::free(text);
            return;
        }
    }
    if (index >= s_global_buffers_count) {
        // calloc leaves skipped slots null, which marks them empty: index 5 with a count of 2
        // gives six slots, with 2 to 5 null until the text is stored.
        char** grown = static_cast<char**>(std::calloc(size_t(index) + 1, sizeof(char*)));
        if (s_global_buffers_count) std::memcpy(grown, s_global_buffers, size_t(s_global_buffers_count) * sizeof(char*));
        std::free(s_global_buffers);
        s_global_buffers = grown;
        s_global_buffers_count = index + 1;
    }
    std::free(s_global_buffers[index]);
    s_global_buffers[index] = text;
}

void DebugTexts::RemoveGlobal(int32_t index)
{
    std::lock_guard<std::mutex> hold(g_texts_lock);
    if (index < 0 || index >= s_global_buffers_count) return;
    std::free(s_global_buffers[index]);
    s_global_buffers[index] = nullptr;
}

// The lock is held across the seam's draw calls too, so a seam implementation must not add or
// remove texts from inside them.
void DebugTexts::Flush()
{
    std::lock_guard<std::mutex> hold(g_texts_lock);
    // The walk over the records: each holds its text length + 4 bytes.
    auto next = [](int32_t offset) { return offset + int32_t(std::strlen(s_text_buffer + offset + 3)) + 4; };

    float h = kTop;
    for (int32_t i = 0; i < s_global_buffers_count; ++i)
        if (s_global_buffers[i]) h += kLineHeight;
    for (int32_t at = 0; at < s_text_buffer_offset;) {
        const int32_t following = next(at);
        // The last record of a line decides its height, here and in the drawing pass below, so the
        // panel matches the lines. The end test comes first because there is no record to read at
        // the end offset. With two global lines and one record of scale 2, h is 48 + 28 + 28 = 104
        // and the panel ends at 109.
        if (following >= s_text_buffer_offset || s_text_buffer[following + 2] == 0)
            h += kLineHeight * float(int8_t(s_text_buffer[at + 1]));
        at = following;
    }

    if (tvk::DebugDrawSeam* seam = tvk::DebugDrawSeam::Installed()) {
        if (h != kTop) {
            const float w = float(seam->GetViewportWidth());
            const VECTOR2 corners[4] = {VECTOR2(7.0f, kTop), VECTOR2(w - 7.0f, kTop), VECTOR2(w - 7.0f, h + 5.0f),
                                        VECTOR2(7.0f, h + 5.0f)};
            seam->DrawQuad(corners, kPanel);
        }
        float y = kTop;
        for (int32_t i = 0; i < s_global_buffers_count; ++i) {
            const char* text = s_global_buffers[i];
            if (!text) continue;
            seam->DrawText(9.0f, y - 1.0f, 1.0f, text, kShadow);
            seam->DrawText(11.0f, y + 1.0f, 1.0f, text, kShadow);
            seam->DrawText(10.0f, y, 1.0f, text, kColors[0]);
            y += kLineHeight;
        }
        for (int32_t at = 0; at < s_text_buffer_offset;) {
            const char* record = s_text_buffer + at;
            const float x = float(int8_t(record[2])) * 5.0f + 10.0f;
            const float s = float(int8_t(record[1]));
            seam->DrawText(x - 1.0f, y - 1.0f, s, record + 3, kShadow);
            seam->DrawText(x + 1.0f, y + 1.0f, s, record + 3, kShadow);
            seam->DrawText(x, y, s, record + 3, ColorOf(int8_t(record[0])));
            at = next(at);
            if (at < s_text_buffer_offset && s_text_buffer[at + 2] == 0) y += kLineHeight * s;
        }
    }
    // Runs even with no seam installed, so undrawn texts do not pile up from frame to frame.
    s_text_buffer_offset = 0;
}

void DebugTexts::FreeTexts()
{
    std::lock_guard<std::mutex> hold(g_texts_lock);
    std::free(s_text_buffer);
    s_text_buffer = nullptr;
    // The size must drop to 0 with the buffer, or the next StoreText would write through the null
    // pointer.
    s_text_buffer_size = s_text_buffer_offset = 0;
    for (int32_t i = 0; i < s_global_buffers_count; ++i) std::free(s_global_buffers[i]);
    std::free(s_global_buffers);
    s_global_buffers = nullptr;
    s_global_buffers_count = 0;
}
